/*
 * Picks an object ball for the player when the game comes back to aiming after a judged shot. The
 * search runs on a worker thread over copied values, while process looks at it each frame and
 * handles the outcome on its own thread. The result fields are written by the worker and read
 * after the join, which is why they need no lock. A finished search is applied if the table and
 * the aim are still as they were at its start.
 */
#include "game/panels/auto_target.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/clock.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "ui/device.h"

AutoTarget::~AutoTarget() { _stop(); }

void AutoTarget::ready() {
    game = dynamic_cast<GameMain*>(parent());
    // The screen builds its arguments and loads its settings during its own start-up, after this.
    call_deferred([this] { _setup(); });
}

void AutoTarget::_setup() {
    if (_set_up || !game) return;
    _set_up = true;
    if (game->args.has("no-autotarget")) enabled = false;
    if (game->args.has("autotarget")) game->auto_target_on = true;
}

void AutoTarget::process(double) {
    if (!game || !enabled || !_set_up) return;
    const int st = game->state;
    // The start hangs on the change from JUDGE to AIM, so a start that _start turns down is not
    // tried again in the next frame.
    if (game->auto_target_on && st == GameMain::AIM && _prev_state == GameMain::JUDGE && game->shots_done > 0)
        _start();
    _prev_state = st;
    if (_worker && !_given_up && (!game->auto_target_on || Clock::main().msec() - _start_ms > LIMIT_MS)) {
        // Cancelling is a request; the thread is joined further down once it has ended, so the
        // frame does not wait. Until then _worker stays set and blocks a new search.
        _brain->cancel.store(true);
        _given_up = true;
        if (game->hud) game->hud->busy_text.clear();
    }
    if (_worker && !_worker->is_alive()) {
        _worker->join();
        _worker.reset();
        if (game->hud) game->hud->busy_text.clear();
        if (!_given_up) _apply();
        _given_up = false;
        _brain.reset();
    }
}

void AutoTarget::_start() {
    if (_worker || game->input_locked() || game->match_state.is_over()) return;
    auto copy = std::make_shared<std::vector<BallState>>();
    for (const BallState& b : game->balls) {
        BallState c;
        c.id = b.id;
        c.pos = b.pos;
        copy->push_back(c);
    }
    _brain = std::make_unique<AiBrain>(Device::is_mobile() ? BRAIN_LEVEL_MOBILE : BRAIN_LEVEL, 1);
    _brain->break_shot = game->is_break_shot();
    _result.reset();
    _start_shots = game->shots_done;
    _start_aim = game->input.aim_deg;
    _start_cue = game->cue_id();
    _start_ms = Clock::main().msec();
    _given_up = false;
    if (game->hud) game->hud->busy_text = "목적구 찾는 중…";
    // The worker gets a plain pointer, so _brain must outlive the thread; process resets it after
    // the join.
    AiBrain* brain = _brain.get();
    auto params = game->sim.params;
    const int cue = _start_cue;
    const int stroke = game->input.stroke;
    _worker = std::make_unique<Worker>();
    _worker->start([this, brain, copy, params, cue, stroke] {
        const auto t0 = std::chrono::steady_clock::now();
        _result = brain->think(*copy, cue, params, stroke);
        last_ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count());
    });
}

void AutoTarget::_apply() {
    GameMain& g = *game;
    if (g.state != GameMain::AIM || g.shots_done != _start_shots || g.cue_id() != _start_cue) return;
    // A changed aim or a target already chosen means the player has acted, and the late result is
    // dropped.
    if (std::fabs(g.input.aim_deg - _start_aim) > 1e-6 || g.input_locked() || g.target_id != -1) return;
    const int cue = g.cue_id();
    int pick = -1;
    if (_result && _result->first_id >= 0 && _result->first_id != cue) pick = _result->first_id;
    if (pick < 0) {
        // Without a usable first ball from the search, the object ball nearest the cue ball is
        // taken: of distances 0.4 and 0.9 the first wins, and on a tie the earlier id stays.
        const BallState* cb = g.ball_by_id(cue);
        double best = 1e30;
        for (int id : g.object_ids()) {
            const BallState* b = g.ball_by_id(id);
            if (!b || !cb) continue;
            const double d = std::hypot(b->pos.x - cb->pos.x, b->pos.y - cb->pos.y);
            if (d < best) {
                best = d;
                pick = id;
            }
        }
    }
    if (pick < 0) return;
    g.select_target(pick);
    const char* name = BALL_NAMES[static_cast<size_t>(std::clamp(pick, 0, 2))];
    if (g.hud) g.hud->show_message(std::string("목적구 자동 선택: ") + name, 1.6);
    std::string safety;
    if (_result && _result->scored && _result->safety >= 0) {
        char buf[64];
        // A safety of 0.734 is printed as 73%; a negative one is left out.
        std::snprintf(buf, sizeof buf, " (득점 길 안전도 %d%%)",
                      static_cast<int>(std::lround(_result->safety * 100.0)));
        safety = buf;
    }
    std::printf("[자동 목적구] %s%s · %d ms\n", name, safety.c_str(), last_ms);
    std::fflush(stdout);
}

// Waits until the search returns, because the thread still uses this object. A second call finds
// no worker and does nothing, so leaving the tree and then being destroyed is fine.
void AutoTarget::_stop() {
    if (_worker) {
        if (_brain) _brain->cancel.store(true);
        _worker->join();
        _worker.reset();
    }
}

void AutoTarget::exit_tree() { _stop(); }
