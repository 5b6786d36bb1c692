#include "engine/window.h"

#include <algorithm>
#include <cmath>

ContentMapping ContentMapping::compute(Vec2f win, Vec2f base, ContentAspect aspect) {
    ContentMapping m;
    if (base.x <= 0 || base.y <= 0) base = {1920, 864};
    if (win.x <= 0 || win.y <= 0) {
        m.canvas_size = base;
        m.scale = 1;
        return m;
    }
    float s = std::min(win.x / base.x, win.y / base.y);
    m.scale = s;
    if (aspect == ContentAspect::EXPAND) {
        // The whole base area fits; the canvas takes the spare side of the window.
        // Rounded to 1/100 unit so 1600 x 1200 reads 1920 x 1440, not 1919.9999 x 1440.
        m.canvas_size = {std::round(win.x / s * 100.0f) / 100.0f, std::round(win.y / s * 100.0f) / 100.0f};
        m.offset = {0, 0};
    } else {
        m.canvas_size = base;
        m.offset = {std::floor((win.x - base.x * s) * 0.5f), std::floor((win.y - base.y * s) * 0.5f)};
    }
    return m;
}
