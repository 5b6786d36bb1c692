/*
 * Themes are bundles of shared, immutable looks plus fonts and colours. plain() builds the default
 * bundle, and the global slot holds the theme used when no widget supplies one, creating the plain
 * one on first request. Looks draw themselves into a given rectangle and report where content
 * belongs inside it.
 */
#include "engine/widgets/widget_theme.h"

#include <algorithm>
#include <cmath>

#include "engine/font.h"

// The offset shifts the content without shrinking it: a 100 x 40 box with margins of 10 and an
// offset of (0, 2) gives x 10, y 12, width 80, height 20. Margins larger than the box give size 0,
// not a negative one.
Rect2f BoxLook::content_rect(Rect2f r) const {
    auto m = margins();
    Vec2f o = content_offset();
    return {r.x + m[0] + o.x, r.y + m[1] + o.y, std::max(0.0f, r.w - m[0] - m[2]),
            std::max(0.0f, r.h - m[1] - m[3])};
}

void FlatLook::draw(Canvas& canvas, Rect2f r) const {
    if (!pill) {
        canvas.draw_box(r, style);
        return;
    }
    // The radius depends on the rectangle, so it is set on a copy and the shared style stays
    // unchanged. A 60 x 27 box gets radius 13.
    BoxStyle s = style;
    s.set_radius(std::floor(std::min(r.w, r.h) / 2));
    canvas.draw_box(r, s);
}

Font* WidgetTheme::font_for(const std::string& variation) const { return font_ptr_for(variation).get(); }

// A variation that is unknown, or listed with a null font, falls back to the default font, which
// may itself be null.
std::shared_ptr<Font> WidgetTheme::font_ptr_for(const std::string& variation) const {
    if (!variation.empty()) {
        auto it = variation_fonts.find(variation);
        if (it != variation_fonts.end() && it->second) return it->second;
    }
    return font;
}

namespace {
std::shared_ptr<const BoxLook> flat(Color fill, Color border, float bw, float radius, float margin) {
    BoxStyle s = BoxStyle::filled(fill, radius);
    // A fully transparent border colour means no border at all, as the hovered popup item uses.
    if (border.a > 0) s.set_border(border, bw);
    return std::make_shared<FlatLook>(s, margin);
}
}  // namespace

std::shared_ptr<WidgetTheme> WidgetTheme::plain() {
    auto t = std::make_shared<WidgetTheme>();
    t->font = Font::default_font();
    const Color surface{0.12f, 0.16f, 0.2f, 1}, line{0.18f, 0.23f, 0.28f, 1}, gold{0.95f, 0.79f, 0.30f, 1};
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) t->button.text[i] = t->text;
    // Must follow the loop, which gives all states the normal text colour.
    t->button.text[static_cast<int>(ButtonState::DISABLED)] = t->muted.with_alpha(0.6f);
    auto normal = flat(surface, line, 2, 12, 16);
    auto hover = flat(surface.lightened(0.08f), line.lightened(0.2f), 2, 12, 16);
    auto pressed = flat(surface.darkened(0.2f), line, 2, 12, 16);
    auto disabled = flat(surface.with_alpha(0.45f), line.with_alpha(0.45f), 2, 12, 16);
    // The order is that of ButtonState, which indexes this array; PRESSED and HOVER_PRESSED share
    // one look.
    t->button.state = {normal, hover, pressed, pressed, disabled};
    auto ring = std::make_shared<FlatLook>(BoxStyle::outline(gold, 3, 14), 0);
    t->focus_ring = ring;
    t->button.focus = ring;
    t->field = flat(surface, line, 2, 14, 18);
    t->field_focus = flat(surface, gold, 2, 14, 18);
    t->field_read_only = flat(surface.darkened(0.3f), line, 2, 14, 18);
    t->panel = flat({0.09f, 0.11f, 0.15f, 1}, line, 2, 18, 16);
    t->popup = flat({0.09f, 0.11f, 0.15f, 1}, line, 2, 14, 8);
    t->popup_item_hover = flat(surface.lightened(0.06f), {0, 0, 0, 0}, 0, 10, 0);
    t->tab = flat(surface, line, 2, 12, 14);
    t->tab_selected = flat(surface.lightened(0.1f), gold, 3, 12, 14);
    t->check_box = flat(surface, line, 2, 6, 0);
    t->check_box_on = flat(gold, gold, 2, 6, 0);
    auto track = std::make_shared<FlatLook>(BoxStyle::filled(line), 0);
    track->pill = true;
    t->switch_track = track;
    auto track_on = std::make_shared<FlatLook>(BoxStyle::filled(gold.darkened(0.25f)), 0);
    track_on->pill = true;
    t->switch_track_on = track_on;
    return t;
}

namespace {
// The flag is separate from the pointer because global() fills in the plain theme by itself, and
// that does not count as configured.
struct GlobalSlot {
    std::shared_ptr<WidgetTheme> theme;
    bool configured = false;
};
GlobalSlot& slot() {
    static GlobalSlot s;
    return s;
}
}  // namespace

std::shared_ptr<WidgetTheme> WidgetTheme::global() {
    auto& s = slot();
    if (!s.theme) s.theme = plain();
    return s.theme;
}

void WidgetTheme::set_global(std::shared_ptr<WidgetTheme> theme) {
    auto& s = slot();
    // Read before the move below, which would leave the parameter null. Passing null reinstalls a
    // fresh plain theme and clears the mark.
    s.configured = theme != nullptr;
    s.theme = theme ? std::move(theme) : plain();
}

bool WidgetTheme::global_configured() { return slot().configured; }
