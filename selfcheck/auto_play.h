#pragma once
// The scripted self-check run of the live game screen. Switched on by the argument "autoplay" and added
// by the game screen after the bake (see self_check.h), it drives the screen through injected pointer, touch,
// key and gamepad events and direct calls on its members, prints one line per check ("  ok   ..." / "  FAIL
// ..."), optionally writes PNG snapshots of the window, and ends the program with status 1 when any check
// failed, else 0.
//
// The script is one sequence of steps that waits on frames: it runs on a stack of its own (a
// cooperative fibre on the main thread) that the node resumes once per frame, so every wait lets the
// game screen update and draw, and injected events are handled before the script resumes. A watchdog
// on the frame time ends a run that stops making progress, as a failure.
#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geom.h"
#include "engine/image.h"
#include "engine/input_event.h"
#include "game/screen_hooks.h"
#include "physics/ball_state.h"

class Hud;
class Platform;
class TableView;

class AutoPlayRun : public AutoPlay {
public:
    AutoPlayRun();
    ~AutoPlayRun() override;
    static std::unique_ptr<AutoPlay> create();

    void ready() override;
    void process(double dt) override;

    // Run signature: the state compared before and after an action.
    struct Sig {
        std::array<Vec2, 3> pos{};
        std::array<Quat, 3> ori{};
        std::array<int, 2> scores{0, 0};
        std::array<int, 2> innings{0, 0};
        int current = 0;
        double aim = 0, side = 0, vert = 0, elev = 0, power = 0;
        int stroke = 0;
        int shots = 0;
    };

    std::string shots_dir;
    int fails = 0;
    int64_t _t0 = 0;
    bool was_portrait_at_start = false;
    // Frame time waited by the script so far, and the watchdog's limit on it (seconds).
    double waited_s = 0.0;
    double watchdog_s = 900.0;

    // ---- building blocks ------------------------------------------------------------------
    bool _check(bool ok, const std::string& what);
    void _frames(int n);
    bool _wait_state(int s, double max_s = 60.0);
    void _real_wait(int64_t ms);
    void _wait_seconds(double s);  // frame time
    Vec2f _win(Vec2f v);
    // One pointer or touch event in window pixels into the platform's input path.
    void _push(const InputEvent& px_event);
    void _mouse(Vec2f pos, bool pressed, bool moved = false, Vec2f rel = {0, 0});
    void _drag(const std::vector<Vec2f>& path);
    void _click(Vec2f pos);
    void _click_id(const std::string& id);
    void _menu_pick(const std::string& id);
    void _key(int code, bool shift = false, int times = 1, int mods = 0);
    void _ctrl_z();
    void _touch(int index, Vec2f pos, bool pressed);
    void _touch_drag(int index, Vec2f pos, Vec2f rel);
    void _joy_axis(int axis, float v);
    void _joy_btn(int b, bool pressed);
    void _pad_tap(int b, int64_t hold_ms = 60);
    void _pad_hold_axis(int axis, float v, int64_t ms);
    void _snap(const std::string& name, const std::string& prefix = "u4_");
    Vec2f _pointer_for(double angle_deg, double dist = 0.9);
    void _aim_to(double target, double base_angle);
    void _check_up(const std::string& tag);
    void _check_roll(const std::string& tag);
    void _fire_wait_aim();
    Sig _sig() const;
    void _say(const std::string& line);
    std::string orientation_word() const;

    // ---- suites ---------------------------------------------------------------------------
    void _run();
    // The suites in their run order, each with the name that the argument "suites" (a comma-separated
    // list; absent: every suite) picks it by, so that one run can be shared out over several processes.
    struct Suite {
        const char* id;
        void (AutoPlayRun::*run)();
    };
    static const std::array<Suite, 18> SUITES;
    std::vector<std::string> _suites;  // the names asked for, empty for all
    bool _read_suites(const std::string& list);
    bool _wanted(std::string_view id) const;
    void _input_tests();         // [시험 7]
    void _mouse_shot();          // [시험 1]
    void _key_shot();            // [시험 2]
    void _cue_view_tests();      // [시험 4]
    void _pinch_tests();         // [시험 3]
    void _stroke_tests();        // [시험 6]
    void _undo_tests();          // [시험 10] undo
    void _target_tests();        // [시험 11]
    void _assist_tests();        // assist drawing options
    void _miscue_test();         // miscue line
    void _practice_tests();      // [시험 8]
    void _cloth_tests();         // [시험 12]
    void _layout_tests();        // [시험 13]
    void _power_curve_tests();   // [시험 14]
    void _pad_tests();           // [시험 15]
    void _suggest_tests();       // [시험 9]
    void _ai_tests();            // [시험 10] against the AI
    void _rotate_window_test();  // [시험 5]
    std::vector<std::string> _layout_problems(const Hud& h);
    void _settings_step(int row, int d);

    // Accessors the suites share.
    Hud* hud() const;
    TableView* view() const;
    Vec2f screen_size() const;
    Vec2 ball_pos(int id) const;

private:
    struct Fiber;
    std::unique_ptr<Fiber> _fiber;
    bool _done = false;
    int _exit_code = 0;
    bool _diag = false;
    double _base_angle = 0.0;
    std::array<int, 2> _start_scores{0, 0};
    std::array<int, 2> _start_innings{0, 0};
    bool _snap_wanted = false;
    Image _snap_img;
    bool _snap_note_said = false;
    Platform* _hooked = nullptr;
    bool _passthrough = false;
    std::function<void()> _prev_hook;

    void _yield();
    static void _entry(unsigned lo, unsigned hi);
    void _finish();
};

// printf-style formatting of check texts.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt_pt(Vec2f p);  // "(x, y)" in whole pixels
std::string fmt_list(const std::array<int, 2>& v);
int pct(double v);
// a - b in degrees, folded into [-180, 180).
double angle_delta(double a, double b);
