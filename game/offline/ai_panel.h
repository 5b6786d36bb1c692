#pragma once
// The first screen of the game screen: the title page with the four mode cards, the ball choice and the
// ☰ menu (settings, records, back into an unfinished match, quit); the set-up page of a match against
// zu; and the result panel at the end of an offline match. One self-drawn full-canvas control above
// everything else the game screen holds, with a registry of control rectangles rebuilt every frame.
// While the first screen is open it is opaque and takes every pointer press; while the result panel
// shows it takes presses inside that panel only; otherwise presses pass to the game screen.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/control.h"
#include "ui/press_guard.h"

class AiPlayer;
class GameMain;
class Canvas;

class AiPanel : public Control {
public:
    static constexpr int64_t PRESS_GAP_MS = 150;
    static constexpr int64_t QUIT_GUARD_MS = 350;
    static constexpr const char* TITLE_FIRST = "큐빛";
    static constexpr const char* TITLE_GOLD = "쓰리쿠션";

    AiPanel();

    AiPlayer* ai = nullptr;
    GameMain* game = nullptr;
    bool sel_white = true;
    std::string page = "title";  // "title" or "daruv"
    int target = 10;
    bool records_open = false;
    bool quit_confirm = false;
    PressGuard _quit_guard{QUIT_GUARD_MS, 0};  // from the quit dialog's opening
    PressGuard _press_guard{PRESS_GAP_MS, 0};  // the first gap counts from the clock's start
    std::optional<Vec2f> _held;
    bool _settings_return = false;
    std::map<std::string, Rect2f> _rects;

    // ---- the game screen's back chain ----
    bool quit_confirm_open() const { return quit_confirm; }
    void close_quit_confirm() { quit_confirm = false; }
    bool menu_open() const { return _menu_open; }
    void set_menu_open(bool on) { _menu_open = on; }
    void close_menu() { _menu_open = false; }
    // One step back while the first screen is open: quit confirmation, records, menu, set-up page.
    bool back();

    void go_title();
    void open_quit_confirm();
    void step_target(int d);
    // Acts on a press at a canvas point (no debounce of its own).
    void _press(Vec2f p);

    // Whether the first screen's menu may offer the way back into the match.
    bool match_in_progress() const;
    // Whether the result panel shows now.
    bool result_shows() const;
    bool first_screen_open() const;

    void ready() override;
    void process(double dt) override;
    void gui_input(InputEvent& ev) override;
    bool has_point(Vec2f local) const override;
    void draw(Canvas& canvas) override;
    // The first screen paints the whole canvas: nothing under it is drawn while it is open.
    bool covers_canvas() const override;

private:
    bool _menu_open = false;
    Vec2f _canvas{1920, 864};

    void _layout();
    void _layout_title(float top);
    void _layout_daruv(float ox);
    void _layout_dialogs();
    void _open_settings();
    void _online();
    bool _hit(const std::string& id, Vec2f p) const;
    bool _pressed(const std::string& id) const;
    Rect2f _r(const std::string& id) const;

    void _draw_title(Canvas& c);
    void _draw_card(Canvas& c, const std::string& id);
    void _draw_ball_row(Canvas& c);
    void _draw_menu(Canvas& c);
    void _draw_records(Canvas& c);
    void _draw_quit(Canvas& c);
    void _draw_daruv(Canvas& c);
};
