#pragma once
// The ball placement editor of the lessons: a full-screen control over the HUD with which the player drags
// the three balls anywhere on the table, picks the cue ball, goes back to the break layout, saves the
// layout and loads saved ones, then plays from it or leaves without keeping it. It owns no balls: it moves
// the game screen's own records and asks the game screen for every other change.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/lesson_parts.h"
#include "lesson/layout_store.h"

class GameMain;
class Hud;
class LineEdit;
class Font;

class BallPlaceEditor : public BallPlace {
public:
    static constexpr float LIFT = 64.0f;
    static constexpr double LIFT_SEC = 0.08;
    static constexpr double SNAP_SEC = 0.18;
    static constexpr float PICK_MIN = 48.0f;
    static constexpr double EPS = 0.0005;
    static constexpr int PAGE = 8;
    // How far past the cushions a dragged ball may go (it is refused there).
    static constexpr double OUT_MARGIN = 0.04;

    BallPlaceEditor();

    // Set before the editor enters the tree; when left unset, taken from the parent game screen (the
    // store then on the screen's layouts file).
    GameMain* game = nullptr;
    Hud* hud = nullptr;
    std::shared_ptr<LayoutStore> store;

    // Drag state.
    int drag_id = -1;
    Vec2 drag_from{0, 0};
    double lift = 0.0;
    Vec2f last_pt{0, 0};
    std::string fault;
    int snap_id = -1;
    double snap_t = 0.0;

    // Dialog state.
    bool list_open = false;
    int list_sel = 0;
    int list_page = 0;
    bool confirm_delete = false;
    bool renaming = false;
    LineEdit* name_field = nullptr;

    void enter_tree() override;
    void process(double dt) override;
    void gui_input(InputEvent& ev) override;
    bool has_point(Vec2f local) const override;
    void draw(Canvas& canvas) override;

    void back() override;
    void press_button(const std::string& id);
    int pick_ball(Vec2f p) const;
    void move_to(int id, Vec2 m);
    void drop();
    std::string why_bad(int id, Vec2 m) const;
    bool save_current();
    void load_item(int i);
    // Rectangle of a shown button id (empty when not shown), as of the last rebuild.
    Rect2f button_rect(const std::string& id) const;
    Rect2f card_rect(int k) const;
    int pages() const;
    // Rebuilds the button table from the HUD's layout and the dialog state.
    void rebuild();
    const std::vector<std::pair<std::string, Rect2f>>& buttons() const { return _buttons; }
    const std::string& pressed_id() const { return _pressed; }
    // The hint on the band line ("" while a band message shows).
    std::string hint_text() const;
    // Pointer handling in editor coordinates (also what gui_input calls).
    void on_press(Vec2f p);
    void on_motion(Vec2f p);
    void on_release(Vec2f p);
    void do_rename();

    // Rectangles of the layers (editor coordinates).
    Rect2f list_box() const;
    Rect2f dialog_box() const;

private:
    std::vector<std::pair<std::string, Rect2f>> _buttons;
    std::string _pressed;
    bool _down = false;
    Canvas* _cv = nullptr;

    void _ensure_parts();
    void _band(const std::string& text, double sec, const std::string& kind);
    void _write_failed();
    void _open_rename();
    void _close_rename();
    std::string _layer_prefix() const;
    Vec2f _size() const;

    // Drawing (ball_place_draw.cpp).
    void _draw_toolbar();
    void _draw_hint();
    void _draw_marks();
    void _draw_list();
    void _draw_confirm();
    void _draw_rename();
    void _button(const std::string& id, const std::string& label, const std::string& kind,
                 bool selected = false, float size = 30);
    void _text_in(const Font& f, const std::string& t, float size, Rect2f r, Color col, int align = 0);
    void _icon(const std::string& id, Vec2f c, float s, Color col);
    void _thumb(Rect2f r, const LayoutRecord& rec);
    void _ball(Vec2f c, float r, int id);
    void _dim();
    static bool begins_icon(const std::string& id);
};
