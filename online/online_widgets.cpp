/*
 * Draws three small widgets from lines, boxes and circles worked out from the widget's current
 * size. Icon picks its drawing by a kind string, AssistIcons puts one glyph or three in equal
 * shares of its width, and Ball fits a disc or a ring in its box. set_kind and set_from ask for a
 * redraw themselves; a plain write to the public fields of AssistIcons or Ball does not.
 */
#include "online/online_widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas.h"

// ---------------------------------------------------------------------------------------------
// Icon

OnlineScreen::Icon::Icon(std::string kind) : Widget("Icon"), _kind(std::move(kind)) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_focus_ring_shown(false);
}

void OnlineScreen::Icon::set_kind(std::string kind) {
    _kind = std::move(kind);
    queue_redraw();
}

void OnlineScreen::Icon::draw_widget(Canvas& c) {
    const Vec2f m{size().x / 2, size().y / 2};
    if (_kind == "stats") {
        // Three bars standing on a base line, the group centred.
        constexpr float BAR_W = 10, STEP = 13, BASE_W = 44, BASE_T = 2;
        constexpr std::array<float, 3> H{16, 30, 22};
        constexpr std::array<Color, 3> COL{AppColors::DARUV, AppColors::GOLD, AppColors::CLOTH_HI};
        // Bars stand up from base_y and the base line hangs below it. Rounding keeps their edges
        // off half units when the height is odd: 45 high gives 22.5 + 16 = 38.5, rounded to 39.
        const float base_y = std::round(m.y + (H[1] + BASE_T) / 2);
        for (int i = 0; i < 3; ++i) {
            const float cx = m.x + STEP * static_cast<float>(i - 1);
            c.draw_box({cx - BAR_W / 2, base_y - H[i], BAR_W, H[i]}, BoxStyle::filled(COL[i]));
        }
        c.draw_box({m.x - BASE_W / 2, base_y, BASE_W, BASE_T}, BoxStyle::filled(AppColors::FG));
    } else if (_kind == "gear") {
        // Eight teeth, one every 45 degrees, from radius 10 to 19. Their inner ends lie within the
        // disc of radius 13, so no gap shows between tooth and disc.
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4;
            const Vec2f d{std::cos(a), std::sin(a)};
            c.draw_line({m.x + d.x * 10, m.y + d.y * 10}, {m.x + d.x * 19, m.y + d.y * 19}, AppColors::FG, 6);
        }
        c.draw_circle(m, 13, AppColors::FG);
        // The hole is painted, not cut out: it must come last, and it looks open only on a
        // SURFACE_2 background.
        c.draw_circle(m, 5.5f, AppColors::SURFACE_2);
    }
}

// ---------------------------------------------------------------------------------------------
// AssistIcons

OnlineScreen::AssistIcons::AssistIcons() : Widget("AssistIcons") {
    set_mouse_filter(MouseFilter::PASS);
    set_focus_ring_shown(false);
}

void OnlineScreen::AssistIcons::set_from(const Json::Value& settings) {
    // The order here is the glyph index that draw_widget uses.
    on = {Json::boolean(settings, "aim_line", true), Json::boolean(settings, "ghost_ball", true),
          Json::boolean(settings, "assist_line", true)};
    queue_redraw();
}

Vec2f OnlineScreen::AssistIcons::minimum_size() const {
    const Vec2f own = custom_minimum_size();
    return {std::max(own.x, LEAST.x), std::max(own.y, LEAST.y)};
}

Vec2f OnlineScreen::AssistIcons::glyph_center(int i) const {
    // At 150 wide with all three shown, a share is (150 - 12) / 3 = 46 and the centres fall at x
    // 29, 75 and 121. With one shown, i is ignored and the centre is 6 + 138 / 2 = 75.
    const int n = only < 0 ? 3 : 1;
    const int slot = only < 0 ? i : 0;
    const float share = (size().x - 12) / static_cast<float>(n);
    return {6 + share * (static_cast<float>(slot) + 0.5f), size().y / 2};
}

void OnlineScreen::AssistIcons::draw_widget(Canvas& c) {
    if (!plain) c.draw_box({0, 0, size().x, size().y}, BoxStyle::outline(AppColors::LINE, 2, 12));
    for (int i = 0; i < 3; ++i) {
        if (only >= 0 && i != only) continue;
        const Vec2f m = glyph_center(i);
        const bool lit = on[static_cast<size_t>(i)];
        const Color col = lit ? AppColors::FG : AppColors::a(AppColors::MUTED, 0.55f);
        if (i == 0) {
            // Four dashes 5 long, one every 9 units.
            const float x0 = m.x - (3 * 9 + 5) / 2.0f;
            for (int k = 0; k < 4; ++k) {
                const float x = x0 + 9.0f * static_cast<float>(k);
                c.draw_line({x, m.y}, {x + 5, m.y}, col, 3);
            }
        } else if (i == 1) {
            // A dashed circle: ten arcs, each a twentieth of a turn.
            const float turn = 2 * std::numbers::pi_v<float>;
            for (int k = 0; k < 10; ++k) {
                const float a0 = turn * static_cast<float>(k) / 10;
                c.draw_arc(m, 9, a0, a0 + turn / 20, col, 2.5f);
            }
        } else {
            c.draw_polyline({{m.x - 15, m.y + 7}, {m.x, m.y - 7}, {m.x + 15, m.y + 7}}, col, 3);
        }
        if (!lit) c.draw_line({m.x - 16, m.y + 9}, {m.x + 16, m.y - 9}, AppColors::WARN, 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Ball

OnlineScreen::Ball::Ball() : Widget("Ball") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_focus_ring_shown(false);
}

// A 40 by 60 box gives 40 / 2 - 2 = 18. With a side of 4 or less the result is zero or negative,
// and draw_widget then draws nothing.
float OnlineScreen::Ball::radius() const { return std::min(size().x, size().y) / 2 - 2; }

void OnlineScreen::Ball::draw_widget(Canvas& c) {
    const float r = radius();
    if (r <= 0) return;
    const Vec2f m{size().x / 2, size().y / 2};
    if (empty) {
        c.draw_circle(m, r, AppColors::LINE, false, 3);
        return;
    }
    c.draw_circle(m, r, col);
    // The highlight's centre is about 0.47 r from the middle; with its own 0.3 r it ends near 0.77
    // r, inside the disc at every size.
    c.draw_circle({m.x - 0.32f * r, m.y - 0.34f * r}, 0.3f * r, AppColors::a(AppColors::FG, 0.35f));
}
