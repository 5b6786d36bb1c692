/*
 * Rounds layout values to whole units.
 */
#include "ui/app_space.h"

#include <cmath>

#include "engine/font.h"

Rect2f AppSpace::snap(Rect2f r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    // Rounding the ends rather than the size keeps rectangles that share an edge touching: x 0.4
    // with w 1.2 becomes 0 to 2.
    float x1 = std::round(r.x + r.w), y1 = std::round(r.y + r.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

float AppSpace::baseline(const Font& font, float size, float cy) {
    FontMetrics m = font.metrics(size);
    return std::round(cy + (m.ascent - m.descent) / 2.0f);
}
