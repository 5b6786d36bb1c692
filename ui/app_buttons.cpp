/*
 * Maps a button's kind, given as a string, to its colours and border, and builds the gem styles
 * from them. The same styles serve two ways: drawn directly into a rectangle, or set on a Button
 * for each of its states. No state is kept between calls.
 */
#include "ui/app_buttons.h"

#include "engine/widgets/button.h"

namespace {
struct KindLook {
    Color base, border;
    int width;
};
// An unknown kind is no error: it falls through to the plain surface look at the end.
KindLook look_of(std::string_view kind) {
    if (kind == "action") return {AppColors::ACTION, AppColors::lighten(AppColors::ACTION, 0.3f), 2};
    if (kind == "warn") return {AppColors::SURFACE_2, AppColors::WARN, 3};
    if (kind == "daruv") return {AppColors::DARUV_BG, AppColors::DARUV, 2};
    if (kind == "gold") return {AppColors::SURFACE_2, AppColors::GOLD, 3};
    if (kind == "brass") return {AppColors::BRASS, AppColors::BRASS_LO, 2};
    if (kind == "felt") return {AppColors::FELT, AppColors::BRASS, 4};
    if (kind == "felt_gold") return {AppColors::FELT, AppColors::GOLD, 4};
    return {AppColors::SURFACE_2, AppColors::LINE, 2};
}
}  // namespace

// Makes a new object on each call, so a caller may change its style without affecting other
// buttons.
std::shared_ptr<GemStyle> AppButtons::style(std::string_view kind, bool selected, bool pressed,
                                            bool enabled) {
    KindLook k = look_of(kind);
    auto s = std::make_shared<GemStyle>();
    s->base = k.base;
    s->border = k.border;
    s->border_w = k.width;
    s->glow = selected;
    s->pressed = pressed;
    s->dim = !enabled;
    return s;
}

void AppButtons::draw(Canvas& canvas, Rect2f r, std::string_view kind, bool selected, bool pressed,
                      bool enabled) {
    style(kind, selected, pressed, enabled)->draw(canvas, r);
}

std::shared_ptr<GemStyle> AppButtons::focus_ring() {
    auto s = std::make_shared<GemStyle>();
    s->ring_only = true;
    return s;
}

// Kinds not named here, such as "warn", "gold" and "felt_gold", use the general text colour.
Color AppButtons::text_color(std::string_view kind) {
    if (kind == "action") return AppColors::ACTION_FG;
    if (kind == "brass") return AppColors::BRASS_INK;
    if (kind == "daruv") return AppColors::DARUV;
    if (kind == "felt") return AppColors::CREAM;
    return AppColors::FG;
}

// Sets the looks once for the given kind and selection; call it again when either changes. The
// normal and hover states share one style object, as do the two pressed states, so a change to one
// shows in both.
void AppButtons::apply(Button& button, std::string_view kind, bool selected) {
    auto normal = style(kind, selected);
    auto pressed = style(kind, selected, true);
    button.set_look(ButtonState::NORMAL, normal);
    button.set_look(ButtonState::HOVER, normal);
    button.set_look(ButtonState::PRESSED, pressed);
    button.set_look(ButtonState::HOVER_PRESSED, pressed);
    // Passes false for selected, so a disabled button has no glow even when it is the selected
    // one.
    button.set_look(ButtonState::DISABLED, style(kind, false, false, false));
    button.set_focus_look(focus_ring());
    Color fg = text_color(kind);
    button.set_text_color_all(fg);
    // Comes after the colour for all states, so that the fainter disabled colour is the one that
    // stays.
    button.set_text_color(ButtonState::DISABLED, AppColors::a(fg, 0.6f));
}
