/*
 * Paints a button look as a stack of translucent boxes. draw() either paints just a glowing ring
 * and returns, or lays down the body, a lower shade, two highlights and the edge, each over the
 * one before. It shifts only its own copy of the rectangle and leaves the style unchanged, so one
 * style can be drawn repeatedly.
 */
#include "ui/gem_style.h"

#include <algorithm>
#include <cmath>

void GemStyle::draw(Canvas& canvas, Rect2f r) const {
    const float a = dim ? 0.45f : 1.0f;
    // A negative radius asks for fully rounded ends: 164 by 72 gives 36.
    const float rad = radius < 0 ? std::floor(std::min(r.w, r.h) / 2) : radius;
    if (ring_only) {
        // The soft glow spreads 10 units outward from the ring. It is drawn as fading outlines rather than
        // a box shadow, which would also tint the inside of the ring and hide the control's own colour.
        const Rect2f ring_r = r.grow(4);
        for (int k = GLOW_STEPS; k >= 1; --k) {
            float spread = 10.0f * k / GLOW_STEPS;
            float fade = 1.0f - (k - 0.5f) / GLOW_STEPS;
            BoxStyle g;
            // Squaring the fade makes the outer outlines faintest, and the extra 0.5 of width
            // overlaps neighbours so no gaps show.
            g.set_border(AppColors::a(AppColors::GOLD, 0.45f * fade * fade), 10.0f / GLOW_STEPS + 0.5f);
            g.set_radius(rad + spread);
            canvas.draw_box(ring_r.grow(spread), g);
        }
        BoxStyle ring;
        ring.set_border(AppColors::GOLD, 3).set_radius(rad);
        canvas.draw_box(ring_r, ring);
        return;
    }
    // Done before any layer is painted, so they all move together.
    if (pressed) r.y += PRESS_DY;

    BoxStyle body = BoxStyle::filled(AppColors::a(pressed ? AppColors::darken(base, 0.12f) : base, a), rad);
    // Glow replaces the drop shadow; a dimmed look has neither.
    if (glow && !dim) body.set_shadow(AppColors::a(AppColors::GOLD, 0.5f), 12);
    else if (!pressed && !dim) body.set_shadow(AppColors::a(AppColors::BG, 0.65f), 5, {0, 3});
    canvas.draw_box(r, body);

    Rect2f lower{r.x, r.y + r.h / 2, r.w, r.h / 2};
    float lr = std::min(rad, lower.h);
    BoxStyle shade = BoxStyle::filled(AppColors::a(AppColors::darken(base, 0.18f), 0.4f * a));
    shade.set_radii(0, 0, lr, lr);
    canvas.draw_box(lower, shade);

    Color h = AppColors::lighten(base, 0.35f);
    // The highlight inset scales with the shorter side but never drops below 3: a height of 72
    // gives 4.32.
    float i = std::max(0.06f * std::min(r.w, r.h), 3.0f);
    Rect2f h1{r.x + i, r.y + 0.7f * i, r.w - 2 * i, 0.52f * r.h};
    canvas.draw_box(
        h1, BoxStyle::filled(AppColors::a(h, (pressed ? 0.06f : 0.11f) * a), std::min(h1.w, h1.h) / 2));
    Rect2f h2{r.x + 2.2f * i, r.y + i, r.w - 4.4f * i, 0.26f * r.h};
    canvas.draw_box(
        h2, BoxStyle::filled(AppColors::a(h, (pressed ? 0.05f : 0.09f) * a), std::min(h2.w, h2.h) / 2));

    BoxStyle edge;
    edge.set_border(AppColors::a(glow ? AppColors::GOLD : border, a),
                    static_cast<float>(glow ? std::max(border_w, 3) : border_w));
    edge.set_radius(rad);
    canvas.draw_box(r, edge);
}
