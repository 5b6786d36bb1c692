#pragma once
// The pro shot replay viewer: a full-screen layer over the game screen in lesson mode that shows the
// recorded shots one at a time. It plays the system's own simulation of the shown shot on the game
// screen's table view (with a lead-in in which the cue closes on the ball), draws the tracked real
// balls over it, and lets the player pause, rewind, scrub, slow down, switch the cushion friction,
// step between shots, watch the AI try the same layout, or close with "내가 쳐 보기" to play the shot.
// While it is open it alone drives the table view and takes every key, gamepad and pointer event.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/control.h"
#include "game/lesson_parts.h"
#include "lesson/pro_ai_try.h"
#include "lesson/pro_shots.h"
#include "ui/press_guard.h"

class GameMain;
class TableViewInterface;
class ProReplayLayer;
struct OverlayItem;

class ProReplayViewer : public ProReplay {
public:
    static constexpr double AIM_T = 1.0;
    static constexpr double END_HOLD = 1.0;
    static constexpr std::array<double, 3> SPEEDS{1.0, 0.5, 0.25};
    static constexpr std::array<const char*, 3> SPEED_NAMES{"보통 빠르기", "천천히 ½", "아주 천천히 ¼"};
    static constexpr std::array<Color, 3> BALL_COLS{Color{0.97f, 0.96f, 0.92f}, Color{1.0f, 0.82f, 0.15f},
                                                    Color{1.0f, 0.32f, 0.28f}};
    static constexpr int DEBOUNCE_MS = 250;
    static constexpr double REPEAT_DELAY = 0.35;
    static constexpr double REPEAT_EVERY = 0.12;
    static constexpr double REWIND_STEP = 1.0;
    static constexpr float TOP_H = 84.0f;
    static constexpr float SIDE_W = 196.0f;
    static constexpr double TIMELINE_MAX = 10.0;
    static const char* cushion_name(const std::string& key);

    ProReplayViewer();
    ~ProReplayViewer() override;

    // Set by the game screen before the viewer enters the tree; taken from the parent when left empty.
    GameMain* game = nullptr;
    TableViewInterface* view = nullptr;

    std::vector<std::string> files;
    std::optional<ProShotRecord> shot;
    std::string key = "0.14";
    std::optional<ShotResult> res;
    double t = -AIM_T;
    bool playing = false;
    int speed_i = 0;
    std::string mode = "pro";
    ProAiTry ai;
    int camera_mode_kept = -1;

    // ---- operations ----
    void load_index(int i);
    void restart();
    void set_cushion(const std::string& k);
    double end_time() const;
    const ShotResult* cur_res() const;
    double real_t() const;
    void close(bool retry = false);
    void do_cmd(const std::string& id);
    bool closed_done() const { return _closed; }

    // ---- AI try ----
    bool ai_busy() const { return ai.busy; }
    void start_ai();
    void _ai_stop();
    void _ai_poll();
    double ai_speed() const { return ai.speed(); }
    std::string ai_result_text() const;

    // ---- screen ----
    // The rectangle of a command's button in the viewer's coordinates (empty when not shown).
    Rect2f button_rect(const std::string& id) const;
    // The label lines of a command's button.
    std::vector<std::string> button_lines(const std::string& id) const;
    // Which button the layout shows, in drawing order.
    std::vector<std::string> visible_buttons() const;
    Rect2f timeline_rect() const;
    std::string title_text() const;
    std::string grade_text() const;
    std::vector<std::string> info_lines() const;
    std::string time_text() const;
    // The real track as 3D overlay items (table metres).
    std::vector<OverlayItem> overlay_items() const;
    Vec2f canvas_size() const;
    bool has_shot() const { return shot.has_value() && res.has_value(); }

    // The last commands carried out (at most 64), oldest first.
    std::vector<std::string> log;

    void ready() override;
    void process(double dt) override;
    void input(InputEvent& ev) override;
    void exit_tree() override;

private:
    friend class ProReplayLayer;
    void _fetch();
    void _show();
    void _fit_view();
    void _on_pointer(InputEvent& ev);
    void _on_key(const InputEvent& ev);
    void _on_pad(const InputEvent& ev);
    bool _accept(const std::string& id, bool pointer);
    void _scrub_to(float x);
    static std::string _pad_cmd(int button);
    static std::string _key_cmd(int key);

    ProReplayLayer* _layer = nullptr;
    std::map<std::string, ShotResult> _cache;
    PressGuards<std::string> _ptr_guard{DEBOUNCE_MS}, _key_guard{DEBOUNCE_MS};
    std::string _held;  // the command whose button the pointer holds
    double _hold_t = 0.0;
    double _hold_acc = 0.0;
    bool _scrubbing = false;
    Vec2f _down_at{0, 0};
    bool _closed = false;
    // The table view's framing when the viewer opened, given back at closing: the viewer frames the
    // table between its columns, title bar and timeline.
    struct KeptFit {
        Rect2f frame;
        float zoom = 1.0f;
        Vec2f center;
    };
    std::optional<KeptFit> _kept_fit;
    Vec2f _fit_for{-1, -1};
};
