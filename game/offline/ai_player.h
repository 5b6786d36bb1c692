#pragma once
// The offline mode controller of the game screen: which offline game is played (solo practice, a match
// against zu, or lessons), whether the first screen is open, the AI settings file, zu's strength for
// each match, zu's turns, and the record of each finished match against zu.
//
// zu's turn goes through the same shot road as the player's: the brain thinks on a worker thread over
// copies of the balls and the simulator's parameters, then the controls of the one shot input move to
// the plan and the shot is started with the game screen's fire.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai_brain.h"
#include "ai/shot_plan.h"
#include "engine/core/args.h"
#include "engine/core/worker.h"
#include "engine/node.h"
#include "game/offline/ai_records.h"
#include "rules/match_state.h"

class GameMain;
class AiPanel;

class AiPlayer : public Node {
public:
    static constexpr const char* SETTINGS_FILE = "ai_settings.cfg";
    static constexpr const char* SETTINGS_SECTION = "ai";
    static constexpr double MIN_THINK = 0.8;
    static constexpr double AIM_SEC = 0.8;
    static constexpr double PAUSE_SEC = 0.3;
    static constexpr std::array<int, 7> TARGETS{5, 8, 10, 15, 20, 25, 30};
    static constexpr double TURN_BAND_SEC = 1.5;
    enum P { IDLE = 0, THINK = 1, AIM = 2, PAUSE = 3, SHOT = 4 };

    AiPlayer();
    ~AiPlayer() override;

    GameMain* game = nullptr;
    bool vs_ai = false;
    bool lesson = false;
    int level;
    bool human_white = true;
    bool dialog_open = false;
    int target_choice = 10;
    int match_target = 0;
    bool firing = false;
    int phase = IDLE;
    double phase_t = 0.0;
    AiRecords records;
    std::unique_ptr<AiBrain> brain;
    ShotPlan plan;
    ShotPlan think_plan;
    int last_think_ms = 0;
    double skill_target;
    AiPanel* panel = nullptr;
    // Where the AI settings live (the user data folder's file unless a test points elsewhere).
    std::string settings_path;

    // Applies the saved settings and the arguments and makes zu's brain; runs before the first match.
    void configure(const Args& args);
    // Lesson mode as decided by configure (the game screen enters it at start-up).
    bool wants_lesson() const { return lesson; }
    // A new match against zu with zu's strength for it.
    MatchState new_match(int target);
    bool is_ai_turn() const;
    bool locks_input() const { return dialog_open || is_ai_turn(); }
    int ai_cue_id() const { return human_white ? 1 : 0; }
    int human_index() const { return human_white ? 0 : 1; }
    void choose(bool p_vs_ai, bool p_human_white);
    void choose_daruv(bool p_human_white, int target);
    void choose_lesson(bool p_human_white);
    void rematch();
    // Opens the first screen when forced, or in AIM or OVER.
    void open_dialog(bool force = false);
    void open_first_screen() { open_dialog(false); }
    std::string status_text() const;
    // Cancels and joins a running search and gives back a raised practice count.
    void stop_search();
    void stop_think() { stop_search(); }
    // The aim a fraction k of the way from start to target along the shorter arc, in [-180, 180).
    static double arc_aim(double start, double target, double k);
    // A target of the set-up page's list, else 10.
    static int valid_target(int t);
    // Whether the AI settings and the records may be written (off in the self-check run).
    bool saving() const { return _save; }

    void ready() override;
    void process(double dt) override;
    void exit_tree() override;

private:
    std::unique_ptr<Worker> _worker;
    std::optional<ShotPlan> _job;
    double _start_aim = 0, _start_power = 0, _start_side = 0, _start_vert = 0, _start_elev = 0;
    int _saved_practice = -1;
    bool _recorded = false;
    int64_t _seed = -1;
    bool _judge_seen = false;
    bool _save = true;
    std::unique_ptr<AiPanel> _panel_pending;

    void _make_brain();
    void _save_settings();
    void _set_phase(int p);
    void _record_check();
    void _start_turn();
    void _take_plan();
    void _aim_step();
    void _fire();
    void _give_back_practice();
};
