#pragma once
// The game screen: the root of the game scene, where the program starts and every shot is played.
// It owns the shot state machine, the one ShotInput that every input device writes, the three balls,
// the match, the simulator of the current cloth, and the per-frame update that feeds the table view
// and the HUD. Offline it simulates and judges each shot itself; online it plays back the results
// the online match driver hands over.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/shot_plan.h"
#include "ai/shot_search.h"
#include "engine/control.h"
#include "engine/core/args.h"
#include "engine/core/worker.h"
#include "engine/signal.h"
#include "game/assist_options.h"
#include "game/explain_line.h"
#include "game/online_driver.h"
#include "physics/billiard_const.h"
#include "physics/billiard_sim.h"
#include "physics/shot_result.h"
#include "rules/match_state.h"
#include "rules/shot_verdict.h"
#include "shot/shot_input.h"

// The parts the screen holds; each is included only where it is used.
class AiPlayer;
class BallPlace;
class Canvas;
class DaruvPanel;
class Hud;
class Overlay;
class PadInput;
class ProReplay;
class SettingsPanel;
class SoundBankNode;
class SoundSettingsPanel;
class TableView;
struct ProShot;

class GameMain : public Control {
public:
    enum S { LOADING = 0, AIM = 1, STRIKE = 2, ROLL = 3, JUDGE = 4, OVER = 5, PRACTICE = 6 };
    enum ViewSetting { AUTO = 0, FIXED = 1 };
    static constexpr std::array<const char*, 2> VIEW_NAMES{"자동", "고정"};

    static constexpr double R = BilliardConst::R;
    static constexpr Vec2 HALF{1.42, 0.71};
    static constexpr double FRAME_DT = 1.0 / 60.0;
    static constexpr double SHOT_SECONDS = 40.0;
    static constexpr double JUDGE_SECONDS = 1.6;
    static constexpr double TURN_POWER = 0.7;
    static constexpr double AIM_FOLLOW_TAU = 0.04;

    // Pointer and thickness presets.
    static constexpr double PICK_MIN_PX = 40.0;
    static constexpr double PICK_R_MUL = 2.5;
    static constexpr double CUE_DRAG_GAIN = 1.5;
    static constexpr double CUE_DRAG_DEAD = 4.0;
    static constexpr double AIM_HOLD_PX = 2.5;
    struct Thick {
        double f;
        int sign;
        const char* name;
    };
    static constexpr std::array<Thick, 7> THICK{{{1.0, +1, "정면"},
                                                 {0.75, +1, "3/4 왼쪽"},
                                                 {0.5, +1, "1/2 왼쪽"},
                                                 {0.25, +1, "1/4 왼쪽"},
                                                 {0.75, -1, "3/4 오른쪽"},
                                                 {0.5, -1, "1/2 오른쪽"},
                                                 {0.25, -1, "1/4 오른쪽"}}};
    static constexpr std::array<const char*, 7> THICK_NAMES{
        "정면", "3/4 왼쪽", "1/2 왼쪽", "1/4 왼쪽", "3/4 오른쪽", "1/2 오른쪽", "1/4 오른쪽"};

    // Undo.
    static constexpr int UNDO_MAX = 10;
    // Settings.
    static constexpr const char* SETTINGS_FILE = "u4_settings.cfg";
    static constexpr double CUSHION_E_MIN = 0.8;
    static constexpr double CUSHION_E_MAX = 0.98;
    // Preview and suggestions.
    static constexpr double PREVIEW_EVERY = 0.07;
    static constexpr double MIN_PREVIEW_POWER = 0.25;
    static constexpr std::array<Color, 3> SUGGEST_COLORS{Color{1.0f, 0.8f, 0.25f}, Color{0.5f, 1.0f, 0.55f},
                                                         Color{1.0f, 0.5f, 0.9f}};
    static constexpr Color MISS_GREY_PANEL{0.7f, 0.72f, 0.76f};
    static constexpr Color MISS_GREY_TABLE{0.75f, 0.77f, 0.8f};

    struct UndoSnapshot {
        std::vector<BallState> balls;
        double aim = 0, side = 0, vert = 0, elev = 0;
        double power = 0;  // on the planning curve, so a later change of power curve keeps the cue speed
        double bar = -1;   // the bar value itself, restored unchanged while the curve is the same
        bool bar_linear = false;
        int stroke = 0;
        MatchState match;
        int shots_done = 0;
    };
    struct TurnInput {
        double power = TURN_POWER;
        double elevation = 0;
        int stroke = 0;
    };
    struct Placed {
        std::array<Vec2, 3> pos{};
        int cue = 0;
        std::string name;
    };

    // user_args: the command-line user arguments; online: the online match driver, or null offline.
    explicit GameMain(Args user_args = {}, std::unique_ptr<OnlineDriver> online = nullptr);
    ~GameMain() override;

    // Builds the whole game scene: this screen with its TableView child.
    static std::unique_ptr<GameMain> make_scene(Args user_args,
                                                std::unique_ptr<OnlineDriver> online = nullptr);

    void ready() override;
    void process(double dt) override;
    // Phase-one input (every event, before any control): touch counting and the pointer log. A small
    // child node forwards it here, since the field `input` is the screen's shot input.
    void _on_any_input(InputEvent& ev);
    void unhandled_input(InputEvent& ev) override;
    void notification(int what) override;
    void exit_tree() override;

    // ---- core -------------------------------------------------------------------------------
    bool input_locked() const;
    void fire(double p);
    void restart();
    void _skip_practice();
    int cue_id() const;
    BallState* ball_by_id(int id);
    const BallState* ball_by_id(int id) const;
    Vec2f screen_of(Vec2 m) const;
    Vec2 meters_at(Vec2f screen) const;
    bool is_portrait() const;
    bool cue_view_on() const { return view_setting == AUTO; }
    Vec2 disp_dir() const;
    int me_index() const;
    std::string end_text() const;
    void _restore_turn_input();
    // What the online match driver asks of the screen. back_to_aim: aiming at once, the result being
    // played (if any) dropped with its sounds, the HUD enabled and the aim preview redrawn. enter_over: the
    // end of the match (the end jingle and the end text on the HUD).
    void back_to_aim();
    void enter_over();
    // The point where a ray from p along d meets the limit of ball-centre positions.
    static Vec2 wall_point(Vec2 p, Vec2 d);
    // Centre of the ball in slot i of a simulated result at time t.
    static Vec2 ball_pos_at(const ShotResult& r, int slot, double t) {
        BallPhys b = r.ball_at(slot, t);
        return {b.px, b.py};
    }

    // ---- pointer, keys, commands ------------------------------------------------------------
    void _on_button(const std::string& id);
    std::vector<int> object_ids() const;
    void select_target(int id);
    void cycle_thickness(int step);
    template <class F>
    void _if_aim(F&& f) {
        if (state == AIM && !input_locked()) f();
    }
    void on_back();
    void request_exit();
    void do_exit();
    void quit_app();
    void open_settings(const std::string& tab = "basic");
    // Angle of thickness preset i at ball id, degrees.
    double thick_angle(int id, int i) const;
    // The object ball a press at a screen point picks, or -1.
    int pick_at(Vec2f screen) const;
    double ball_r_screen() const;

    // ---- undo, rack, lessons ----------------------------------------------------------------
    bool can_undo() const;
    void undo_shot();
    void _push_undo();
    int undo_count() const;
    void _new_rack();
    void set_break_side(double side);
    bool is_break_shot() const;
    bool is_lesson() const;
    void set_lesson(bool on);
    void open_place();
    void close_place(bool play);
    void place_again();
    void set_place_cue(int id);
    void place_reset();
    void place_apply(const std::array<Vec2, 3>& pos, int cue);
    void place_changed();
    void sound_tick();
    void set_layout(const std::array<Vec2, 3>& pos);
    void open_pro_replay();
    void load_pro_shot(const ProShot& s);
    void _on_pro_closed(std::optional<ProShot> retry);

    // ---- settings, assists, owner tools -------------------------------------------------------
    void _load_settings();
    bool _save_settings();
    void set_cloth_level(int level);
    void set_cushion_e(double e);
    void _apply_cloth();
    void set_power_curve(bool linear);
    void set_view_setting(int v);
    void cycle_practice();
    void set_render_mode(int mode);
    void set_assist(const AssistOptions& o);
    void set_owner_tools(bool on);
    void toggle_phys();
    std::vector<ExplainLine> physics_lines(bool plan_only = false, const ShotPlan* plan = nullptr) const;
    static std::vector<ExplainLine> lines_from_json(const Json::Value& list) {
        return ExplainLine::lines_from_json(list);
    }
    void _update_phys_view(double dt);

    // ---- preview and suggestions --------------------------------------------------------------
    void draw_overlay(Canvas& c);
    void _update_preview();
    void set_suggest_enabled(bool on);
    void start_suggest();
    void _poll_suggest();
    void apply_suggest(int i);
    void close_suggest();
    bool _input_is(const ShotPlan& plan) const;

    // ---- fields ---------------------------------------------------------------------------------
    int state = LOADING;
    double state_t = 0.0;
    double play_t = 0.0;
    double playback_speed = 1.0;
    Args args;
    ShotInput input;
    std::vector<BallState> balls;
    MatchState match_state;
    BilliardSim sim;
    std::optional<ShotResult> res;
    ShotVerdict last_verdict;
    bool has_verdict = false;
    bool last_miscue = false;
    int shots_done = 0;
    bool time_limit_on = false;
    double time_left = SHOT_SECONDS;
    int practice_count = 2;
    bool undo_on = true;
    bool tools_used = false;
    bool owner_tools = false;
    int view_setting = FIXED;

    TableView* view = nullptr;
    Overlay* overlay = nullptr;
    Hud* hud = nullptr;
    SoundBankNode* sound = nullptr;
    SettingsPanel* settings_panel = nullptr;
    SoundSettingsPanel* vol_panel = nullptr;
    AiPlayer* ai = nullptr;
    PadInput* pad = nullptr;
    DaruvPanel* _daruv_panel = nullptr;
    OnlineDriver* online = nullptr;
    ProReplay* pro_replay = nullptr;
    BallPlace* place_editor = nullptr;

    double _disp_deg = 0.0;
    double _strike_gap0 = 0.0;
    Vec2f _fit_key{-1, -1};
    Rect2f _fit_area{-1, -1, 0, 0};  // the HUD's table area the table view was last fitted to
    std::map<int, TurnInput> _turn_mem;
    std::string _turn_key;
    bool _turn_seen = false;
    double _last_fire_power = TURN_POWER;
    std::vector<std::string> evlog;
    int64_t _frame = 0;

    // pointer state
    bool _aiming = false;
    double _drag_accum = 0.0;
    bool _drag_live = false;
    Vec2f _last_pt;
    std::set<int> _touches;
    int _touch_count = 0;
    int target_id = -1;
    int _thick_idx = 0;
    double _target_hl = 0.0;
    int64_t _back_ms = -10000;

    // undo, rack, lessons
    std::vector<UndoSnapshot> _history;
    double break_side = 1.0;
    std::optional<Placed> placed;
    struct PlaceSnap {
        std::vector<BallState> balls;
        int current = 0;
    };
    std::optional<PlaceSnap> _place_snap;
    int _place_view = -1;
    std::string layout_store_path;
    std::optional<AssistOptions> lesson_prev_assist;
    int _pro_last = 0;

    // settings
    std::string settings_path;
    bool settings_test = false;
    int cloth_level = 1;
    double cushion_e = 0.9;
    int render_mode = 0;
    bool auto_target_on = false;
    // Gamepad settings read before the gamepad layer exists (it is added one step after start-up).
    double _pad_deadzone = 0.3;
    bool _pad_guide = true;
    AssistOptions assist;
    std::vector<ExplainLine> phys_lines;
    std::vector<ExplainLine> remote_lines;
    double _phys_sent_t = 0.0;
    std::string _phys_sent_key;

    // preview
    bool _preview_dirty = true;
    double _preview_cd = 0.0;
    bool _ghost_ok = false;
    Vec2 _aim_end;
    std::vector<Vec2> _path;
    std::vector<Vec2> _path_hits;

    // suggestions
    bool suggest_enabled = true;
    int suggest_eval_cap = -1;
    std::shared_ptr<ShotSearch> suggest_search;
    std::vector<ShotPlan> suggest_plans;
    std::optional<ShotPlan> suggest_nearest;
    std::optional<ShotPlan> suggest_applied;
    std::unique_ptr<Worker> _suggest_worker;
    bool _suggest_discard = false;
    int64_t _suggest_started_ms = 0;

    // Emitted on every state change (tests and the self-check run watch it).
    Signal<int> state_changed;

private:
    void _enter(int s);
    void _new_match();
    void _start_roll();
    void _end_roll();
    void _after_judge();
    void _time_out();
    void _enter_over();
    void _play_end_jingle();
    void _seed_turn_input();
    void _remember_turn_input();
    int _turn_slot(int player) const;
    double _rest_gap() const;
    double _practice_gap(double t) const;
    void _show_cue_at_gap(double gap);
    void _show_frame(double t);
    void _fit_table();
    void _feed_hud();
    void _turn_band();
    void _aim_at_screen(Vec2f p);
    void _on_key(const InputEvent& ev);
    void _log_pointer(const InputEvent& ev);
    void _on_baked();
    void _finish_startup();
    void _apply_render_mode();
    void _apply_args();
    std::string _mode_text() const;

    std::unique_ptr<OnlineDriver> _online_owned;
    bool _started = false;
    bool _baked_seen = false;
};
