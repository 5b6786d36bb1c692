/*
 * Takes a shot from simulation to verdict: the result goes through settle, which adds the table
 * before, the balls at rest and the ruling, and in a match judge then applies that ruling to a
 * copy of the state. Both play overloads end in settle, so a shot is ruled on the same way in and
 * out of a match.
 */
#include "rules/shot_road.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "rules/rule_judge_3c.h"
#include "shot/cloth_levels.h"
#include "shot/stroke_type.h"

namespace {

// Everything of an outcome but the match: the table before, the balls after and the verdict.
void settle(ShotOutcome& o, const std::vector<BallState>& before, int cue_id, bool is_break) {
    // o.result must already be filled in, because both the resting balls and the verdict are read
    // from it.
    o.before = before;
    o.after = ShotRoad::at_rest(o.result, before);
    o.verdict = RuleJudge3C::judge_shot(o.result.events, cue_id, o.result.miscue, is_break);
}

}  // namespace

std::shared_ptr<const PhysicsParams> ShotRoad::params(int cloth) {
    static std::once_flag once;
    static std::array<std::shared_ptr<const PhysicsParams>, ClothLevels::COUNT> cache;
    // Concurrent first callers wait here until all levels are built, so the read below needs no
    // lock.
    std::call_once(once, [] {
        for (int i = 0; i < ClothLevels::COUNT; ++i)
            cache[static_cast<size_t>(i)] =
                std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothLevels::params(i)));
    });
    return cache[static_cast<size_t>(ClothLevels::clamp_level(cloth))];
}

std::vector<BallState> ShotRoad::rack(int breaker_cue, double side) {
    const auto pos = MatchState::break_positions(breaker_cue, side);
    std::vector<BallState> balls(3);
    for (int i = 0; i < 3; ++i) {
        balls[static_cast<size_t>(i)].id = i;
        balls[static_cast<size_t>(i)].pos = pos[static_cast<size_t>(i)];
    }
    return balls;
}

ShotOutcome ShotRoad::play(const BilliardSim& sim, const std::vector<BallState>& before, int cue_id,
                           bool is_break, const Shot& shot, double frame_dt) {
    ShotOutcome o;
    o.result = StrokeType::simulate(sim, before, cue_id, shot, frame_dt);
    settle(o, before, cue_id, is_break);
    return o;
}

ShotOutcome ShotRoad::play(const std::vector<BallState>& before, const MatchState& state, bool is_break,
                           int cloth, const Shot& shot) {
    // apply clamps the seat the same way, so the ball struck here belongs to the seat that gets
    // the point.
    const int seat = std::clamp(state.current, 0, 1);
    const int cue = state.cue_ball_ids[static_cast<size_t>(seat)];
    const BilliardSim sim(params(cloth));
    ShotResult result = StrokeType::simulate(sim, before, cue, shot, FRAME_DT);
    if (result.frames.empty()) {
        // Every result of a match carries at least one frame: the table as it stands.
        ShotFrame f;
        f.t = 0.0;
        f.balls = before;
        result.frames.push_back(std::move(f));
    }
    return judge(std::move(result), before, cue, is_break, state);
}

ShotOutcome ShotRoad::judge(ShotResult result, const std::vector<BallState>& before, int cue_id,
                            bool is_break, const MatchState& state) {
    ShotOutcome o;
    o.result = std::move(result);
    settle(o, before, cue_id, is_break);
    o.state = state;
    o.state.apply(o.verdict);
    return o;
}

std::vector<BallState> ShotRoad::at_rest(const ShotResult& result, const std::vector<BallState>& before) {
    // Declared outside the branches because from may point into it until the loop below is done.
    std::vector<BallState> end;
    const std::vector<BallState>* from = &before;
    if (!result.frames.empty()) from = &result.frames.back().balls;
    else if (end = result.state_at(result.duration); !end.empty()) from = &end;
    std::vector<BallState> out;
    out.reserve(from->size());
    for (const BallState& b : *from) {
        // Only id, position and orientation are carried over; the rest keeps the defaults of a new
        // BallState, which is what puts the ball at rest.
        BallState s;
        s.id = b.id;
        s.pos = b.pos;
        s.orientation = b.orientation;
        out.push_back(s);
    }
    return out;
}

// Applied to a running match, this counts as a shot, clears the run and passes the turn, or ends
// the match if seat 1 was on its equalising inning.
ShotVerdict ShotRoad::timeout_verdict() {
    ShotVerdict v;
    v.scored = false;
    v.reason = "샷 시간 초과";
    v.first_object_id = -1;
    v.cushions_before_second = 0;
    v.foul = true;
    return v;
}
