/*
 * Lets the AI play a recorded layout: start hands the search to a worker thread, and poll, called
 * from the main thread, collects the plan once the worker has ended, adds the execution error and
 * simulates the result. stop cancels and joins. The worker writes into returned and uses _brain
 * through plain pointers, so both must stay in place until the join; the text functions then
 * report plan, res and thick.
 */
#include "lesson/pro_ai_try.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/clock.h"
#include "lesson/pro_shots.h"
#include "physics/billiard_sim.h"
#include "physics/cloth_params.h"
#include "rules/rule_judge_3c.h"
#include "shot/stroke_type.h"

std::shared_ptr<const PhysicsParams> ProAiTry::params() {
    return std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothParams::fast()));
}

bool ProAiTry::start(const ProShotRecord& shot) {
    // A finished worker that poll has not collected still counts as running.
    if (_worker) return false;
    busy = true;
    forget();
    returned.reset();
    _brain = std::make_unique<AiBrain>(LEVEL, -1);
    _started_ms = Clock::main().msec();
    AiBrain* brain = _brain.get();
    std::optional<ShotPlan>* out = &returned;
    const int cue = std::clamp(shot.cue, 0, 1);
    _worker = std::make_unique<Worker>();
    _worker->start([brain, out, balls = shot.start_balls(), cue, p = params()] {
        *out = brain->think(balls, cue, p, StrokeType::NORMAL);
    });
    return true;
}

void ProAiTry::stop() {
    if (_worker) {
        if (_brain) _brain->cancel.store(true);
        _worker->join();
        _worker.reset();
    }
    busy = false;
}

bool ProAiTry::poll(const ProShotRecord& shot, bool* no_plan) {
    if (no_plan) *no_plan = false;
    // Checking is_alive first keeps the join below from blocking the frame.
    if (!_worker || _worker->is_alive()) return false;
    _worker->join();
    _worker.reset();
    busy = false;
    if (!returned || !_brain) {
        if (no_plan) *no_plan = true;
        return false;
    }
    // returned keeps the plan without the error, so result_text can tell a shaky stroke from a
    // search that found no scoring path.
    ShotPlan p = _brain->with_error(*returned);
    const int cue = std::clamp(shot.cue, 0, 1);
    const BilliardSim sim(params());
    // The 1/60 here matches the 60 frames per second at which the replay viewer reads the result.
    res = StrokeType::simulate(sim, shot.start_balls(), cue, p.shot(), 1.0 / 60.0);
    plan = p;
    thick = first_thickness(*res, cue);
    return true;
}

int64_t ProAiTry::elapsed_ms() const { return Clock::main().msec() - _started_ms; }

double ProAiTry::speed() const { return plan ? plan->shot().speed : 0.0; }

double ProAiTry::first_thickness(const ShotResult& r, int cue_id) {
    const ShotEvent* hit = nullptr;
    for (const ShotEvent& e : r.events) {
        if (e.type == ShotEvent::BALL_BALL && (e.ball_a == cue_id || e.ball_b == cue_id)) {
            hit = &e;
            break;
        }
    }
    if (!hit) return -1.0;
    const int other = hit->ball_a == cue_id ? hit->ball_b : hit->ball_a;
    if (other < 0) return -1.0;
    auto at = [&](int slot, double t) {
        BallPhys b = r.ball_at(slot, t);
        return Vec2{b.px, b.py};
    };
    const Vec2 c1 = at(cue_id, hit->time);
    // The travel direction comes from the last 0.01 s before contact; a hit at time 0 leaves no
    // movement and ends in -1 below.
    const Vec2 c0 = at(cue_id, std::max(0.0, hit->time - 0.01));
    const Vec2 o = at(other, hit->time);
    const Vec2 d = c1 - c0;
    const Vec2 n = o - c1;
    if (d.length() < 1e-6 || n.length() < 1e-6) return -1.0;
    // s is the sine of the angle between travel and the line of centres: head-on gives 0 and
    // thickness 1, 30 degrees gives 0.5 and thickness 0.5, and a graze nears thickness 0.
    const double s = d.cross(n) / (d.length() * n.length());
    return std::clamp(1.0 - std::fabs(s), 0.0, 1.0);
}

std::string ProAiTry::result_text(int cue_id) const {
    if (!res) return "";
    ShotVerdict v = RuleJudge3C::judge_shot(res->events, cue_id, res->miscue, false);
    if (v.scored) return "득점";
    std::string s = "놓침 — " + v.reason;
    if (returned && returned->scored) s += " (고른 길은 득점이었는데 치는 흔들림으로 놓침)";
    else s += " (득점 길을 못 찾아 가장 가까운 샷)";
    return s;
}

std::string ProAiTry::info_line(int cue_id) const {
    char buf[320];
    // busy is tested first because start has already cleared plan.
    if (busy) {
        std::snprintf(buf, sizeof buf, "%s 이 배치를 보고 샷을 고르는 중… %.1f초", "AI",
                      static_cast<double>(elapsed_ms()) / 1000.0);
        return buf;
    }
    if (!plan) return "";
    char th[64];
    if (thick >= 0.0) std::snprintf(th, sizeof th, "두께 %.2f", thick);
    else std::snprintf(th, sizeof th, "공을 못 맞힘");
    std::snprintf(buf, sizeof buf, "%s: 당점 옆 %+.2f · 위아래 %+.2f   %s   속도 %.1f m/s   큐 기울기 %.0f°",
                  "AI", plan->side, plan->vert, th, speed(), plan->elevation_deg);
    return std::string(buf) + "   → " + result_text(cue_id);
}
