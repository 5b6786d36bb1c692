#pragma once
// The gamepad layer: one transparent control over the whole game screen. The left stick or the D-pad
// aims, the right stick moves the cue tip, the triggers change the power, holding A for 300 ms fires,
// and the screen's dialogs (exit confirmation, HUD menu, suggestion panel, first screen with its menu,
// records and quit confirmation) are stepped through with a drawn focus frame. In the settings panel B
// or Start closes it. It takes no pointer input, never marks an event handled, and draws nothing until
// a gamepad has been seen.
//
// The same dialog navigation serves the keyboard (dialog_key): the game screen hands it the keys that
// no control took, and the layer draws its focus frame once a key has moved or pressed in a dialog.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/core/geom.h"
#include "ui/press_guard.h"

class GameMain;

class PadInput : public Control {
public:
    static constexpr int HOLD_FIRE_MS = 300;
    static constexpr double DEADZONE_DEFAULT = 0.3;
    static constexpr double DEADZONE_MIN = 0.15, DEADZONE_MAX = 0.6;
    static constexpr int BTN_DEBOUNCE_MS = 120;
    static constexpr int NAV_DEBOUNCE_MS = 90;
    static constexpr int REPEAT_DELAY_MS = 350;
    static constexpr int REPEAT_MS = 100;
    static constexpr double STICK_TAU = 0.04;
    static constexpr double AIM_RATE_MIN = 3.0, AIM_RATE_MAX = 40.0;
    static constexpr double AIM_RAMP_S = 2.5;
    static constexpr double TIP_RATE = 0.7;
    static constexpr double POWER_RATE = 0.3;
    static constexpr double TRIG_ON = 0.3;
    // Stick navigation in the dialogs: threshold, first repeat after 350 + 150 ms, then every 250 ms.
    static constexpr double NAV_STICK = 0.6;
    static constexpr int NAV_FIRST_MS = 500, NAV_REPEAT_MS = 250;
    // The focus frame stands this far outside the focused control, clear of a chosen button's gold ring.
    static constexpr float FOCUS_GAP = 12, FOCUS_W = 4;
    // Height of the hint bar of the dialogs.
    static constexpr float HINT_H = 52;

    PadInput();

    GameMain* game = nullptr;
    bool active = false;
    double deadzone = DEADZONE_DEFAULT;
    bool guide_open = true;
    int focus = 0;
    double fire_progress = 0.0;
    std::string last_ctx = "play";

    // The current context: "vol", "exit", "menu", "ai", "suggest" or "play".
    std::string ctx() const;
    // The focusable ids of a modal context, in focus order ("result": the result panel's buttons, which
    // only the keyboard steps through; the gamepad's A hold restarts there).
    std::vector<std::string> _rows(const std::string& c) const;

    // One key that no control took, while a dialog is open: the arrows and Tab (Shift+Tab back) move the
    // focus, Enter and Space press the focused control. True when the key was the dialog's; the table's
    // keys are never taken, and Escape stays the screen's back action.
    bool dialog_key(const InputEvent& ev);
    // The dialog context of the keyboard: a modal context ("suggest" while the suggestion panel is open),
    // "result" while the result panel shows, or "".
    std::string key_ctx() const;

    void ready() override;
    void input(InputEvent& ev) override;
    void process(double dt) override;
    void draw(Canvas& canvas) override;

private:
    struct Repeat {
        bool on = false;
        int64_t start = 0;
        int64_t last = 0;
    };
    bool _allowed() const;
    void _press(int button, int64_t now);
    void _press_play(int button, int64_t now);
    void _press_modal(const std::string& c, int button);
    void _press_vol(int button);
    void _move_focus(const std::string& c, int d);
    void _side(const std::string& c, int d);
    void _activate(const std::string& c);
    void _play_update(double dt, int64_t now);
    void _hold_fire(int64_t now);
    void _stick_nav(const std::string& c, int64_t now);
    Vec2f _read_stick(int ax, int ay, int& above);
    Rect2f _focus_rect(const std::string& c) const;
    // Where the hint bar of width w goes in context c: clear of every control that takes presses.
    Rect2f _hint_rect(const std::string& c, float w) const;
    // The first screen's control id of a row ("pair" is the chosen ball's button) and its rectangle.
    std::string _ai_id(const std::string& row) const;
    Rect2f _ai_rect(const std::string& id) const;
    // Which of the first screen's dialogs is open over its page: "quit", "records", "menu" or "".
    std::string _ai_sub() const;
    void _tab(const std::string& c, int d);

    std::array<float, 6> _axis{};
    std::array<bool, 16> _held{};
    // One per button: NAV_DEBOUNCE_MS on the d-pad, BTN_DEBOUNCE_MS on the others.
    std::vector<PressGuard> _press_guard;
    std::array<Repeat, 16> _rep{};
    std::array<Repeat, 2> _trig{};  // L2, R2
    double _aim_f = 0.0;
    Vec2f _tip_f{0, 0};
    int _above_l = 0, _above_r = 0;
    int64_t _aim_hold_ms = 0;
    double _aim_acc = 0.0;
    int64_t _a_down = -1;
    bool _a_acted = false;
    std::string _prev_ctx = "play";
    std::string _prev_sub;
    bool _keys = false;  // the latest dialog step came from the keyboard
    int _nav_dir = -1;   // 0 left, 1 right, 2 up, 3 down
    int64_t _nav_first = 0, _nav_last = 0;
    int _nav_steps = 0;
    int64_t _prev_ms = -1;
};
