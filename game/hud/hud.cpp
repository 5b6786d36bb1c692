#include "game/hud/hud.h"

#include <algorithm>
#include <cmath>

#include "engine/font.h"
#include "engine/input_event.h"
#include "engine/scene_tree.h"
#include "ui/app_colors.h"

Hud::Hud() : Control("Hud") {
    // Points the HUD does not take, and events it leaves alone, go on to the table view and the game
    // screen's own pointer handling.
    set_mouse_filter(MouseFilter::PASS);
}

void Hud::_emit(const std::string& id) {
    HudModel::_emit(id);
    button.emit(id);
}

Vec2f Hud::_layout_canvas() const {
    const Vec2f s = size();
    return s.x > 0 && s.y > 0 ? s : HudModel::_layout_canvas();
}

void Hud::enter_tree() {
    if (tree()) {
        const Vec2f c = tree()->canvas_size();
        if (c.x > 0 && c.y > 0) set_size(c);
    }
    layout();
}

void Hud::process(double dt) {
    // The HUD covers the whole canvas.
    if (tree()) {
        const Vec2f c = tree()->canvas_size();
        if (c.x > 0 && c.y > 0 && (c.x != size().x || c.y != size().y)) set_size(c);
    }
    frame(dt);
}

bool Hud::has_point(Vec2f local) const { return claims(local); }

void Hud::gui_input(InputEvent& ev) {
    if (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT) {
        if (ev.pressed ? press(ev.pos) : release(ev.pos)) ev.handled = true;
    } else if (ev.type == InputType::MOUSE_MOTION) {
        if (move(ev.pos)) ev.handled = true;
    }
}

std::string Hud::fit_text(const Font& font, std::string_view text, float size, float room) {
    // Widths grow with the number of code points kept, so the longest beginning that fits with "…" is
    // found by halving: a few measurements of short texts, however long the text is.
    const std::u32string cps = Utf8::decode(text);
    const size_t n = cps.size();
    const auto prefix = [&](size_t k) { return Utf8::encode(cps.substr(0, k)); };
    // A text of about a line's length is measured whole: most fit. A longer one is measured by doubling
    // beginnings until one is too wide on its own, so it is never measured whole unless it fits.
    constexpr size_t WHOLE = 256;
    size_t too_wide = n;  // a length whose beginning is too wide without "…"
    for (size_t k = WHOLE; k < n; k *= 2)
        if (font.measure(prefix(k), size) > room) {
            too_wide = k;
            break;
        }
    if (too_wide == n && font.measure(text, size) <= room) return std::string(text);
    const std::string ell = Utf8::encode(Utf8::ELLIPSIS);
    // The longest k below too_wide (and below n) whose beginning fits with "…"; at least 1.
    size_t lo = 1, hi = std::min(too_wide, n);
    if (hi <= 1) return prefix(1) + ell;
    hi -= 1;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo + 1) / 2;
        if (font.measure(prefix(mid) + ell, size) <= room) lo = mid;
        else hi = mid - 1;
    }
    return prefix(lo) + ell;
}

float Hud::score_font_size(const Font& font, const std::string& left, const std::string& right, float width) {
    float size = 52;
    while (size > 30 && font.measure(left, size) + 22 + font.measure(right, size) > width) size -= 2;
    return size;
}

int Hud::clock_seconds(double time_left) {
    if (!std::isfinite(time_left) || time_left <= 0) return 0;
    return static_cast<int>(std::ceil(time_left - 1e-9));
}

Hud::BandLook Hud::band_look(std::string_view kind) {
    if (kind == "score") return {AppColors::GOLD, AppColors::GOLD, AppColors::SURFACE};
    if (kind == "daruv") return {AppColors::DARUV, AppColors::DARUV, AppColors::DARUV_BG};
    if (kind == "warn") return {AppColors::WARN, AppColors::WARN, AppColors::SURFACE};
    return {AppColors::FG, AppColors::LINE, AppColors::SURFACE};
}
