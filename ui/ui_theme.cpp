/*
 * Builds the look that the widgets share out of the palette, the theme fonts and the gem button
 * styles. make() fills a new theme on each call, taking its button looks from AppButtons and most
 * of its flat boxes from the local helper. install() calls make() once, registers the result as
 * the global theme and hands the same object to every later caller.
 */
#include "ui/ui_theme.h"

#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {
std::shared_ptr<const BoxLook> box(Color fill, Color border, float bw, float radius,
                                   std::array<float, 4> pad) {
    BoxStyle s = BoxStyle::filled(fill, radius);
    // A transparent or zero-width border is left out altogether, as for the popup's hover row,
    // which passes both.
    if (border.a > 0 && bw > 0) s.set_border(border, bw);
    auto l = std::make_shared<FlatLook>(s, 0);
    l->pad = pad;
    return l;
}
}  // namespace

std::shared_ptr<WidgetTheme> UiTheme::make() {
    auto t = std::make_shared<WidgetTheme>();
    t->font = AppFonts::body();
    t->variation_fonts[AppFonts::TITLE] = AppFonts::title();
    t->variation_fonts[AppFonts::NUMBER] = AppFonts::number();
    t->font_size = 32;
    t->text = AppColors::FG;
    t->muted = AppColors::MUTED;
    t->placeholder = AppColors::MUTED;
    t->caret = AppColors::GOLD;
    t->accent = AppColors::GOLD;
    t->selection = AppColors::a(AppColors::CLOTH_HI, 0.55f);
    t->composition = AppColors::GOLD;
    t->backdrop = AppColors::DIM;
    t->scrollbar = AppColors::a(AppColors::MUTED, 0.45f);

    auto normal = AppButtons::style("normal");
    auto pressed = AppButtons::style("normal", false, true);
    // Hovering has no look of its own: the first two slots share one style object and the next two
    // share another, so editing one through its pointer would change its twin.
    t->button.state = {normal, normal, pressed, pressed, AppButtons::style("normal", false, false, false)};
    t->button.focus = AppButtons::focus_ring();
    t->focus_ring = AppButtons::focus_ring();
    for (auto& c : t->button.text) c = AppColors::FG;
    // Must follow the loop, which has just set every state's text to the normal colour.
    t->button.text[static_cast<int>(ButtonState::DISABLED)] = AppColors::a(AppColors::MUTED, 0.6f);

    // Text fields: SURFACE_2 box, LINE border (GOLD when focused), radius 14, border 2, margin 18.
    t->field = box(AppColors::SURFACE_2, AppColors::LINE, 2, 14, {18, 18, 18, 18});
    t->field_focus = box(AppColors::SURFACE_2, AppColors::GOLD, 2, 14, {18, 18, 18, 18});
    t->field_read_only = box(AppColors::SURFACE, AppColors::LINE, 2, 14, {18, 18, 18, 18});
    t->panel = box(AppColors::SURFACE, AppColors::LINE, 2, 18, {16, 16, 16, 16});
    // Built by hand because box() has no way to add a shadow.
    auto popup = std::make_shared<FlatLook>(BoxStyle::filled(AppColors::SURFACE, 16), 0);
    popup->style.set_border(AppColors::LINE, 2).set_shadow(AppColors::a(AppColors::BG, 0.65f), 10, {0, 4});
    popup->pad = {8, 8, 8, 8};
    t->popup = popup;
    t->popup_item_hover = box(AppColors::SURFACE_2, {0, 0, 0, 0}, 0, 12, {20, 12, 20, 12});
    t->tab = box(AppColors::SURFACE, AppColors::LINE, 2, 14, {24, 12, 24, 12});
    t->tab_selected = box(AppColors::SURFACE_2, AppColors::GOLD, 3, 14, {24, 12, 24, 12});
    t->check_box = box(AppColors::SURFACE_2, AppColors::LINE, 2, 8, {0, 0, 0, 0});
    t->check_box_on = box(AppColors::GOLD, AppColors::GOLD, 2, 8, {0, 0, 0, 0});
    auto track = std::make_shared<FlatLook>(BoxStyle::filled(AppColors::LINE), 0);
    track->pill = true;
    t->switch_track = track;
    auto track_on =
        std::make_shared<FlatLook>(BoxStyle::filled(AppColors::darken(AppColors::GOLD, 0.25f)), 0);
    track_on->pill = true;
    t->switch_track_on = track_on;
    return t;
}

std::shared_ptr<WidgetTheme> UiTheme::install() {
    // Holds the theme for the rest of the run. Later calls skip set_global as well, so they do not
    // put this theme back if another has become global since.
    static std::shared_ptr<WidgetTheme> installed;
    if (!installed) {
        installed = make();
        WidgetTheme::set_global(installed);
    }
    return installed;
}
