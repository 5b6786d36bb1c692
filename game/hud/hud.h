#pragma once
// The HUD: the game screen's full-screen control layer above the table view. One self-drawn control
// holding only the shot input and the match record it is given; it lays the canvas out, draws every
// control of the playing screen itself, turns pointer presses into button(id) and writes the shot input
// directly on drags of the tip control, the elevation bar and the power bar. Everything but the scene-tree
// wiring and the drawing lives in HudModel (hud_model.h).
#include <string>
#include <string_view>

#include "engine/control.h"
#include "engine/signal.h"
#include "game/hud/hud_model.h"

class Canvas;
class Font;

class Hud : public Control, public HudModel {
public:
    Hud();

    // The shot input field, not the input phase of the node.
    using HudModel::input;
    // The visibility rule of a button id (the node's own visibility is visible()).
    using HudModel::_visible;

    // Every accepted press of a registered id except "menu", every auto-repeat step, and the gamepad
    // layer's menu, exit and suggestion choices.
    Signal<std::string> button;

    void enter_tree() override;
    void process(double dt) override;
    void gui_input(InputEvent& ev) override;
    bool has_point(Vec2f local) const override;
    void draw(Canvas& canvas) override;

    // A filled triangle whose tip lies 0.85 s from c in the direction ("L", "R", "U", anything else down)
    // and whose base corners lie 0.85 s behind c and s to either side. Valid only while the HUD draws.
    void _tri(Vec2f c, std::string_view dir, float s, Color col);

    // ---- Text and number rules of the drawing, shared with tests ----
    // text, or its longest beginning (by code point, at least one kept) that fits room at size with "…"
    // appended. A few measurements of short texts, whatever the text's length.
    static std::string fit_text(const Font& font, std::string_view text, float size, float room);
    // The score size: 52, less 2 at a time (not below 30) until both numbers and the 22-unit gap fit width.
    static float score_font_size(const Font& font, const std::string& left, const std::string& right,
                                 float width);
    // Seconds shown on the clock: rounded up, never below 0.
    static int clock_seconds(double time_left);
    // The clock warns on the local player's turn with TIMER_WARN seconds or less left.
    static bool clock_warns(double time_left, bool my_turn) { return my_turn && time_left <= TIMER_WARN; }
    struct BandLook {
        Color text, border, fill;
    };
    // Colours of a band kind; any unknown kind looks like "info".
    static BandLook band_look(std::string_view kind);

protected:
    void _emit(const std::string& id) override;
    // The HUD lays out its own rectangle (the whole canvas once it is in the tree).
    Vec2f _layout_canvas() const override;

private:
    Canvas* _cv = nullptr;

    // Drawing parts (hud_draw.cpp).
    struct Skin {
        Color ink;
        float dy = 0;
        Rect2f r;
    };
    Skin _skin(std::string_view id, std::string_view kind, bool selected);
    bool _shown(std::string_view id) const;
    void _tri_toward(Vec2f c, Vec2f dir, float s, Color col);
    void _chevron(Vec2f c, std::string_view shape, float s, Color col);
    void _wood_panel(Rect2f r);
    void _ball_icon(Vec2f c, float r, int id, float alpha = 1);
    void _text_centered(const Font& font, std::string_view text, float size, Rect2f r, Color col,
                        float dy = 0);
    void _draw_panel();
    void _draw_tip();
    void _draw_elevation();
    void _draw_power();
    void _draw_targets();
    void _draw_fire();
    void _draw_menu_button();
    void _draw_score();
    void _draw_clock();
    void _draw_aim_row();
    void _draw_slot_buttons();
    void _draw_break_buttons();
    void _draw_layout_chip();
    void _draw_band();
    void _draw_edge_arrows();
    void _draw_suggest();
    void _draw_menu();
    void _draw_exit();
};
