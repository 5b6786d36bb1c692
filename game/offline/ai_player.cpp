/*
 * Runs the offline side of the game screen: the chosen mode, zu's strength for a match and zu's
 * turns. Each frame, process moves a phase machine from IDLE through THINK, AIM and PAUSE to SHOT
 * and back to IDLE. A worker thread runs the brain on copied balls and leaves its plan in _job,
 * which is read after the worker is joined. The brain is shared with that thread, so stop_search
 * must come before anything that replaces or retunes it. Settings and records are written only
 * when _save is on.
 */
#include "game/offline/ai_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ai/ai_players.h"
#include "ai/daruv_skill.h"
#include "engine/core/angle.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/offline/ai_panel.h"
#include "game/screen_hooks.h"
#include "render/table_view.h"
#include "shot/shot_input.h"

// The brain stays null until configure or choose makes it, so code that can run earlier tests the
// pointer first.
AiPlayer::AiPlayer()
    : Node("AiPlayer"),
      level(DaruvSkill::level_for()),
      skill_target(DaruvSkill::START_AVG),
      settings_path(Paths::user_file(SETTINGS_FILE)) {}

AiPlayer::~AiPlayer() {
    // The worker reads the brain; it must end before the brain goes.
    if (brain) brain->cancel.store(true);
    // _job is declared after _worker and is therefore destroyed before it, so without this join a
    // late search could write its plan into a dead member.
    if (_worker) _worker->join();
}

int AiPlayer::valid_target(int t) {
    // A listed target such as 15 comes back as it is; an unlisted one such as 12 becomes 10.
    return std::find(TARGETS.begin(), TARGETS.end(), t) != TARGETS.end() ? t : 10;
}

// ---------------------------------------------------------------------------------------------
// Configuration and modes

void AiPlayer::configure(const Args& args) {
    const bool autoplay = ScreenHooks::self_check();
    if (!autoplay) {
        ConfigFile f;
        // A missing file is normal on a first start and stays silent. After a failed load the
        // getters below still run, and their defaults fill whatever is absent.
        if (!f.load(settings_path) && std::filesystem::exists(settings_path)) {
            std::printf("[zu] %s 일부를 읽지 못해 기본값을 써요: %s\n", settings_path.c_str(),
                        f.error().c_str());
            std::fflush(stdout);
        }
        human_white = f.get_bool(SETTINGS_SECTION, "human_white", true);
        vs_ai = f.get_bool(SETTINGS_SECTION, "vs_ai", false);
        // The file may hold any number, so the target passes the same check as one from the set-up
        // page.
        target_choice = valid_target(f.get_int(SETTINGS_SECTION, "target", 10));
    }
    _save = !autoplay;
    // A scripted run reads the records as usual but never writes them: it must leave the player's
    // files as it found them.
    records.save_enabled = _save;
    // Arguments are applied after the saved settings and override them. A negative seed means that
    // no fixed seed was given.
    _seed = args.get_int("ai-seed", -1);
    // This is a prefix test: any value that begins with "ai" turns the match on, and any other
    // value turns it off, whatever was saved.
    if (args.has("vs")) vs_ai = args.get("vs").rfind("ai", 0) == 0;
    if (args.has("lesson") || (args.has("vs") && args.get("vs") == "lesson")) {
        lesson = true;
        vs_ai = false;
    }
    if (args.has("ai-white")) human_white = false;
    dialog_open = !autoplay && !args.has("vs");
    _make_brain();
}

void AiPlayer::_make_brain() {
    // Assigning here destroys the old brain, so no worker may still be thinking with it. Every
    // negative seed is passed on as -1.
    brain = std::make_unique<AiBrain>(level, _seed >= 0 ? _seed : -1);
    DaruvSkill::apply(*brain, skill_target, DaruvSkill::PHONE_THINK_MS, records.daruv_corr());
}

void AiPlayer::_save_settings() {
    if (!_save) return;
    ConfigFile f;
    f.set_bool(SETTINGS_SECTION, "vs_ai", vs_ai);
    f.set_bool(SETTINGS_SECTION, "human_white", human_white);
    f.set_int(SETTINGS_SECTION, "target", target_choice);
    if (!f.save(settings_path)) {
        std::printf("[zu] %s 저장 실패: %s\n", settings_path.c_str(), f.error().c_str());
        std::fflush(stdout);
    }
}

// The order matters: the search ends before the brain is replaced, and the mode, the colour and
// the closed dialog are in place before the game restarts. Going to IDLE drops any half-finished
// turn, so the next process call decides afresh whose turn it is.
void AiPlayer::choose(bool p_vs_ai, bool p_human_white) {
    stop_search();
    if (game && game->is_lesson()) game->set_lesson(false);
    vs_ai = p_vs_ai;
    level = DaruvSkill::level_for();
    human_white = p_human_white;
    dialog_open = false;
    _make_brain();
    _save_settings();
    _set_phase(IDLE);
    if (game) {
        game->restart();
        if (game->view) game->view->set_balls(game->balls);
    }
}

void AiPlayer::choose_daruv(bool p_human_white, int target) {
    // Set before choose, because choose writes target_choice to the settings file.
    target_choice = valid_target(target);
    // From now on new_match plays to this number rather than to the one passed to it.
    match_target = target_choice;
    choose(true, p_human_white);
}

void AiPlayer::choose_lesson(bool p_human_white) {
    // choose leaves lesson mode if it is on, so lesson mode has to be switched on after it.
    choose(false, p_human_white);
    if (game) game->set_lesson(true);
}

void AiPlayer::rematch() {
    if (lesson) choose_lesson(human_white);
    else choose(vs_ai, human_white);
}

void AiPlayer::open_dialog(bool force) {
    if (!game) return;
    // Unless forced, a request during a rolling or judged shot is ignored. Once the dialog is
    // open, process drops a turn that has not been fired yet.
    if (!force && game->state != GameMain::AIM && game->state != GameMain::OVER) return;
    dialog_open = true;
    game->close_suggest();
}

MatchState AiPlayer::new_match(int target) {
    // The brain is about to change; no search may read it meanwhile.
    stop_search();
    // The names follow the ball ids {0, 1} below: the side that plays white comes first, in
    // agreement with human_index and ai_cue_id.
    const std::string daruv = AiPlayers::shown(DaruvSkill::NAME);
    std::array<std::string, 2> names =
        human_white ? std::array<std::string, 2>{"나", daruv} : std::array<std::string, 2>{daruv, "나"};
    // Lets _record_check record the coming match once.
    _recorded = false;
    if (brain) {
        // The strength is set anew for each match: an estimate from the player's record gives the
        // target average, and the stored correction goes into the brain together with it.
        const double est = DaruvSkill::estimate(records.skill_info());
        skill_target = DaruvSkill::match_target(est, &brain->rng);
        DaruvSkill::apply(*brain, skill_target, DaruvSkill::PHONE_THINK_MS, records.daruv_corr());
        level = brain->level;
        std::printf("[zu] 상대 짐작 %.3f → 이번 판 목표 %.3f (m0 %.2f, 기기 보정 %.2f)\n", est, skill_target,
                    brain->skill_m0, records.daruv_corr());
        std::fflush(stdout);
    }
    // A target picked on the set-up page wins: with match_target 10, a call with 20 still plays to
    // 10. The argument counts only while nothing has been picked.
    return MatchState::create(match_target > 0 ? match_target : target, names, {0, 1});
}

bool AiPlayer::is_ai_turn() const {
    if (!vs_ai || !game) return false;
    const MatchState& m = game->match_state;
    if (m.over) return false;
    // current is clamped so that it can always index the two cue balls.
    return m.cue_ball_ids[std::clamp(m.current, 0, 1)] == ai_cue_id();
}

// ---------------------------------------------------------------------------------------------
// Scene tree

void AiPlayer::ready() {
    // A panel that is already there means ready ran before; a second one must not be added.
    if (panel || !game) return;
    // The first screen goes above everything the game screen holds, so it is added once this frame's
    // other children are in place.
    _panel_pending = std::make_unique<AiPanel>();
    _panel_pending->ai = this;
    _panel_pending->game = game;
    panel = _panel_pending.get();
    // _panel_pending owns the panel until this call hands it to the game. The raw pointer in panel
    // stays valid through the move, as the object itself does not move.
    call_deferred([this] {
        if (_panel_pending && game) game->add(std::move(_panel_pending));
    });
}

void AiPlayer::exit_tree() { stop_search(); }

// Blocks until the worker has ended, so the caller may change the brain afterwards. The phase is
// left alone; choose and process set IDLE themselves.
void AiPlayer::stop_search() {
    if (_worker) {
        if (brain) brain->cancel.store(true);
        _worker->join();
        _worker.reset();
    }
    _give_back_practice();
}

void AiPlayer::_give_back_practice() {
    // -1 means that no count is held back, which makes repeated calls harmless.
    if (_saved_practice >= 0 && game) game->practice_count = _saved_practice;
    _saved_practice = -1;
}

void AiPlayer::_set_phase(int p) {
    phase = p;
    // Each phase measures its time from its own start, so phase changes go through here.
    phase_t = 0.0;
}

// ---------------------------------------------------------------------------------------------
// zu's turn

void AiPlayer::process(double dt) {
    if (!game || game->state == GameMain::LOADING) return;
    _record_check();
    phase_t += dt;
    // While the first screen is open no turn goes on; a fired shot plays out.
    if (dialog_open && (phase == THINK || phase == AIM || phase == PAUSE)) {
        // SHOT is left out of this test because its balls are already moving. After the dialog
        // closes, IDLE starts the turn again with a new search.
        stop_search();
        _set_phase(IDLE);
        return;
    }
    switch (phase) {
        case IDLE:
            if (game->state == GameMain::AIM && is_ai_turn() && !dialog_open) _start_turn();
            break;
        case THINK:
            // Joining a worker that has ended does not hold up the frame, and it makes the
            // thread's write to _job visible here.
            if (_worker && !_worker->is_alive()) {
                _worker->join();
                _worker.reset();
            }
            // A search that ends after 0.2 s still waits until 0.8 s have passed; a longer one is
            // taken as soon as it is done.
            if (!_worker && phase_t >= MIN_THINK && _job) {
                _take_plan();
                _set_phase(AIM);
            }
            break;
        case AIM:
            _aim_step();
            if (phase_t >= AIM_SEC) {
                ShotInput& in = game->input;
                // Sets the plan's values directly, free of the rounding left by the eased steps.
                // The stroke is not eased and is set only here.
                in.set_aim_deg(plan.aim_deg);
                in.set_power(ShotInput::plan_to_bar(plan.power));
                in.set_tip(plan.side, plan.vert);
                in.set_elevation(plan.elevation_deg);
                in.set_stroke(plan.stroke);
                _set_phase(PAUSE);
            }
            break;
        case PAUSE:
            if (phase_t >= PAUSE_SEC) _fire();
            break;
        case SHOT:
            if (game->state == GameMain::ROLL) _give_back_practice();
            // The state is not yet JUDGE while the balls roll, so the turn ends only after JUDGE
            // has been seen and left, or when the match is over.
            if (game->state == GameMain::JUDGE) _judge_seen = true;
            if ((_judge_seen && game->state != GameMain::JUDGE) || game->state == GameMain::OVER) {
                _give_back_practice();
                _set_phase(IDLE);
            }
            break;
        default: _set_phase(IDLE); break;
    }
}

void AiPlayer::_record_check() {
    const MatchState& m = game->match_state;
    if (!vs_ai || !m.over || _recorded) return;
    // Marked before the tools test, so a match that is not recorded is not looked at again in
    // every frame.
    _recorded = true;
    // A match in which undo, suggestions or the physics lines helped is not recorded.
    if (game->tools_used) return;
    // Must come before add_game: this changes the correction in memory only, and add_game then
    // saves it with the result.
    records.note_daruv(m, 1 - human_index(), skill_target);
    records.add_game(m, human_index());
}

void AiPlayer::_start_turn() {
    game->close_suggest();
    std::vector<BallState> copy;
    copy.reserve(game->balls.size());
    // Only the id and position are copied; all other fields keep their defaults. The worker never
    // reads the live balls.
    for (const BallState& b : game->balls) {
        BallState c;
        c.id = b.id;
        c.pos = b.pos;
        copy.push_back(c);
    }
    // A cancelled search may have left a plan behind, which THINK would otherwise take for this
    // turn's.
    _job.reset();
    // stop_search leaves the flag raised, so it has to be cleared before the next search.
    brain->cancel.store(false);
    brain->break_shot = game->is_break_shot();
    // The shared pointer keeps these parameters alive for as long as the worker uses them.
    std::shared_ptr<const PhysicsParams> params = game->sim.params;
    const int cue = ai_cue_id();
    const int stroke = game->input.stroke;
    AiBrain* b = brain.get();
    _worker = std::make_unique<Worker>();
    // The thread holds a plain pointer to the brain and writes _job through this, so both must
    // outlive it; stop_search and the destructor see to that.
    _worker->start([this, b, copy = std::move(copy), params, cue, stroke] {
        ShotPlan p = b->think(copy, cue, params, stroke);
        _job = p;
    });
    _set_phase(THINK);
    if (game->hud) {
        const MatchState& m = game->match_state;
        // The human's score comes first whatever the colours: 7 for the human and 12 for zu reads
        // "7 : 12".
        const int h = human_index();
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s 차례  %d : %d", AiPlayers::shown(DaruvSkill::NAME).c_str(),
                      m.scores[h], m.scores[1 - h]);
        game->hud->show_band(buf, TURN_BAND_SEC, "daruv");
    }
}

void AiPlayer::_take_plan() {
    think_plan = *_job;
    // think_plan keeps what the brain chose; plan, with the error added, is what gets aimed and
    // fired. Call this only after the worker is joined, since it reads the brain's results.
    plan = brain->with_error(think_plan);
    last_think_ms = static_cast<int>(std::lround(brain->last_ms));
    const ShotInput& in = game->input;
    // The controls' present positions are the starting points for _aim_step.
    _start_aim = in.aim_deg;
    _start_power = in.power;
    _start_side = in.side;
    _start_vert = in.vert;
    _start_elev = in.elevation_deg;
    std::printf(
        "[zu %s] %d ms · 샷 %d번 미리 쳐 봄 · %s → 조준 %.2f° 힘 %d%% 옆 %+.2f 위 %+.2f 기울기 %.1f°\n",
        AiBrain::level_name(brain->level).c_str(), last_think_ms, brain->last_evals + brain->last_exact,
        brain->last_note.c_str(), plan.aim_deg, static_cast<int>(std::lround(plan.power * 100.0)), plan.side,
        plan.vert, plan.elevation_deg);
    std::fflush(stdout);
}

double AiPlayer::arc_aim(double start, double target, double k) {
    // From 170 to -170 the wrapped difference is 20, not -340, so k = 0.5 gives 180, which wraps
    // to -180.
    return wrap180(start + k * wrap180(target - start));
}

void AiPlayer::_aim_step() {
    const double s = std::clamp(phase_t / AIM_SEC, 0.0, 1.0);
    // Eases in and out: a quarter of the time gives k = 0.156, half gives 0.5, and the movement
    // starts and ends at rest.
    const double k = s * s * (3.0 - 2.0 * s);
    ShotInput& in = game->input;
    in.set_aim_deg(arc_aim(_start_aim, plan.aim_deg, k));
    in.set_tip(_start_side + k * (plan.side - _start_side), _start_vert + k * (plan.vert - _start_vert));
    in.set_elevation(_start_elev + k * (plan.elevation_deg - _start_elev));
    // Power is eased on the bar's scale, so the plan's power is converted first.
    in.set_power(_start_power + k * (ShotInput::plan_to_bar(plan.power) - _start_power));
}

void AiPlayer::_fire() {
    _saved_practice = game->practice_count;
    // The count is at least 2 during the call: 0 becomes 2 and 5 stays 5. The old value returns
    // once the balls roll, the shot ends or the search is stopped.
    game->practice_count = std::max(game->practice_count, 2);
    // Raised only for the length of the fire call.
    firing = true;
    game->fire(ShotInput::plan_to_bar(plan.power));
    firing = false;
    _judge_seen = false;
    if (game->state == GameMain::AIM) {
        // The shot did not start (the screen refused it): give the turn another go.
        _give_back_practice();
        _set_phase(IDLE);
        return;
    }
    _set_phase(SHOT);
}

std::string AiPlayer::status_text() const {
    const std::string name = DaruvSkill::NAME;
    switch (phase) {
        case THINK: {
            // Three steps a second cycle through one to three dots: 0.5 s shows two, 1.0 s shows
            // one again.
            const int dots = 1 + static_cast<int>(std::floor(phase_t * 3.0)) % 3;
            return name + " · 생각 중" + std::string(static_cast<size_t>(dots), '.');
        }
        case AIM:
        case PAUSE: return name + " · 조준 중";
        case SHOT: return (game && game->state == GameMain::JUDGE) ? "" : name + " · 샷";
        default: return "";
    }
}
