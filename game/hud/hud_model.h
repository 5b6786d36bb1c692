#pragma once
// The playing screen's control layer without the engine: every display field, the layout of the canvas
// for any landscape size, the registry of button rectangles with its visibility and activity rules, and
// the pointer logic (claim, presses with debounce, the exit guard, menu swallowing, the near-miss margin
// of the arrow buttons, auto-repeat and the drags on tip, elevation and power). The Hud control
// (hud.h) adds the scene-tree wiring, the button(id) signal and the drawing.
//
// Times: debounce and the exit guard read a millisecond clock (now_ms, the frame clock by default);
// auto-repeat and the countdowns run on the frame time handed to frame().
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/geom.h"
#include "ui/press_guard.h"

class ShotInput;
struct MatchState;

// One row of the suggestion panel: one or two text lines and the row's colour.
struct HudSuggestRow {
    std::vector<std::string> lines;
    Color color{1, 1, 1, 1};
};

class HudModel {
public:
    // Layout constants, canvas units unless a unit is named.
    static constexpr Rect2f TABLE_RECT{144, 50, 672,
                                       372};  // table frame in map pixels; only its size is used
    static constexpr float WOOD_MP = 22;
    static constexpr float BAND_H = 52;
    static constexpr float TIP_R = 60;
    static constexpr float PANEL_W = 376;
    static constexpr float SCORE_W = 112, TIMER_W = 128, AIM_VALUE_W = 136;
    static constexpr float MENU_W = 420;
    static constexpr float BUBBLE_MIN_W = 200;
    static constexpr float FINE_GROW = 8;
    static constexpr double REPEAT_DELAY = 0.35, REPEAT_SLOW = 0.1, REPEAT_FAST = 0.05,
                            REPEAT_FAST_AFTER = 1.5;
    static constexpr int64_t DEBOUNCE_MS = 100;
    static constexpr int64_t EXIT_GUARD_MS = 350;
    static constexpr double BAND_SEC = 1.5;
    static constexpr double TIMER_WARN = 10;
    static constexpr float SG_ROW_H = 96;
    static constexpr std::array<Color, 3> BALL_COLORS{Color::hex(0xf2efe6), Color::hex(0xf5ba1a),
                                                      Color::hex(0xd8342c)};
    // Right-panel content height and the least panel height.
    static constexpr float PANEL_CONTENT_H = 632;
    static constexpr float PANEL_MIN_H = 824;
    static constexpr const char* EXIT_TEXT_DEFAULT = "경기를 끝내고 나갈까요?";

    HudModel();
    virtual ~HudModel() = default;

    // ---- Fields written by other parts ----
    ShotInput* input = nullptr;               // the game screen's one shot input; drags write it
    const MatchState* match_state = nullptr;  // the match shown in the score box
    bool enabled = true;                      // shot controls usable
    double time_total = 0;                    // length of the shot clock, s; 0 = no clock
    double time_left = 0;                     // time left on the shot clock, s
    int me_index = -1;                        // the local player's index, -1 when both play here
    bool my_turn = true;
    bool lesson = false;
    bool owner_tools = false;
    bool system_view_on = false;
    bool phys_on = false;
    bool break_open = false;
    double break_side = 1.0;  // +1 break from the left, -1 from the right
    bool undo_on = true;
    int undo_count = 0;
    bool suggest_enabled = true;
    bool suggest_open = false;
    bool suggest_busy = false;
    double suggest_progress = 0;
    std::string suggest_title;
    std::vector<HudSuggestRow> suggest_rows;
    bool suggest_bottom = false;
    std::vector<int> target_balls;       // the two object balls in ascending id order, or empty
    int target_sel = -1;                 // the chosen target ball or -1
    std::map<int, Vec2f> target_screen;  // object balls' canvas points (2D aiming only)
    float ball_r_px = 12;
    bool placing = false;
    bool place_active = false;
    std::string place_layout_name;  // " " for a layout without a name, "" when none
    bool chat_mode = false;
    std::string busy_text;
    int exit_focus = 0;               // 0 "exit:no", 1 "exit:yes"
    std::string view_label = "고정";  // not drawn
    bool power_linear = false;        // not drawn
    bool portrait = false;            // always false

    // ---- Layout results ----
    Rect2f table_area, panel_rect, row_rect, bottom_rect, slot_rect, score_rect, timer_rect, band_rect;
    Rect2f daruv_rect, daruv_bubble_rect, chat_input_rect, top_rect, menu_rect, exit_rect, suggest_rect;
    Vec2f tip_c{0, 0};
    float tip_r = TIP_R;
    Rect2f elev_r, pow_r;

    // ---- Dialog and band state ----
    bool menu_open = false;
    bool exit_confirm = false;
    std::string exit_text = EXIT_TEXT_DEFAULT;
    std::string exit_sub;
    std::string band_text;
    std::string band_kind = "info";
    double band_t = 0;
    std::string message;
    double message_t = 0;

    // Where an accepted press or an auto-repeat step goes (the Hud turns it into its button signal).
    std::function<void(const std::string&)> on_button;
    // The millisecond clock for debounce and the exit guard.
    std::function<int64_t()> now_ms;

    // ---- Operations ----
    // Lays out for the canvas size (a size below 1 counts as 1).
    void layout();
    void set_canvas_size(Vec2f size) { _canvas = size; }
    Vec2f canvas_size() const { return _canvas; }
    // min(width / 672, height / 372): the scale at which the table frame fits r.
    static float table_scale_in(Rect2f r);
    void show_band(const std::string& text, double seconds = BAND_SEC, const std::string& kind = "info");
    void show_message(const std::string& text, double seconds = 2.0);
    bool modal_open() const { return menu_open || exit_confirm; }
    void open_menu();
    void close_menu() { menu_open = false; }
    void open_exit_confirm(const std::string& text, const std::string& sub = "");
    void close_exit_confirm() { exit_confirm = false; }
    void set_suggest(const std::string& title, const std::vector<HudSuggestRow>& rows);
    // The id's rectangle; empty when the id is not registered.
    Rect2f button_rect(std::string_view id) const;
    Vec2f button_center(std::string_view id) const { return button_rect(id).center(); }
    bool is_registered(std::string_view id) const;
    std::vector<std::string> visible_ids() const;
    bool _visible(std::string_view id) const;
    bool _button_active(std::string_view id) const;
    // (id, label) of the menu's items in order.
    std::vector<std::pair<std::string, std::string>> _menu_items() const;
    Vec2f tip_center() const { return tip_c; }
    Rect2f elev_rect() const { return elev_r; }
    Rect2f pow_rect() const { return pow_r; }
    // p is off the canvas or under the right panel, the bottom row or the menu button (ball radius margin).
    bool ball_hidden(Vec2f p) const;
    // The registry in its order.
    const std::vector<std::pair<std::string, Rect2f>>& buttons() const { return _buttons; }
    // Whether the layout shows the clock (time_total > 0 outside a lesson), as of the last layout.
    bool clock_shown() const { return _clock_shown; }

    // ---- Pointer (canvas points) ----
    // Whether the HUD takes pointer input at p.
    bool claims(Vec2f p) const;
    // A primary-button press (at a point it claims), a move and a release. Each returns whether the HUD
    // consumed it: every press, moves during a drag or while swallowing, the release of its own press.
    bool press(Vec2f p);
    bool move(Vec2f p);
    bool release(Vec2f p);
    // One frame of dt seconds: relayout on a size or key change, countdowns, auto-repeat.
    void frame(double dt);

    // Press state for drawing and tests.
    enum class Drag { NONE, BUTTON, TIP, ELEVATION, POWER };
    Drag drag() const { return _drag; }
    const std::string& pressed_id() const { return _pressed_id; }
    const std::string& held_id() const { return _held_id; }
    bool swallowing() const { return _swallow; }

    // Band drawing helpers: the text on the band line now ("" when none) and its strength.
    std::string band_line_text() const;
    float band_alpha() const;

    // Drag mappings (points to values), shared with tests.
    // (side, vert) of a point on the tip control, right and up positive, each rounded to 0.01.
    static std::array<double, 2> tip_value_at(Vec2f p, Vec2f centre, float radius);
    static double elevation_at(float x, Rect2f bar);  // degrees, rounded to 0.5
    static double power_at(float x, Rect2f bar);      // 0..1, not rounded

protected:
    virtual void _emit(const std::string& id);
    // The canvas size the layout uses: the size last given to set_canvas_size (the Hud uses its own size).
    virtual Vec2f _layout_canvas() const { return _canvas; }

private:
    Vec2f _canvas{1920, 864};
    std::vector<std::pair<std::string, Rect2f>> _buttons;
    // Layout memory: size and key at the last layout.
    Vec2f _layout_size{-1, -1};
    std::array<bool, 5> _layout_key{};
    bool _clock_shown = false;
    std::array<bool, 5> _current_key() const;

    // Press state.
    PressGuards<std::string> _press_guard{DEBOUNCE_MS};
    Drag _drag = Drag::NONE;
    std::string _held_id;
    double _held_t = 0;
    double _repeat_acc = 0;
    std::string _pressed_id;
    bool _swallow = false;
    bool _took_press = false;
    PressGuard _exit_guard{EXIT_GUARD_MS, 0};  // from the exit dialog's opening

    void _add(const std::string& id, Rect2f r) { _buttons.emplace_back(id, r); }
    std::string _hit(Vec2f p) const;
    void _apply_drag(Vec2f p);
    int64_t _now() const;
};
