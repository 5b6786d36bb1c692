#pragma once
// The shot road: one shot struck from a table, judged by the three-cushion rules and, in a match, applied to
// it; with the physics of the three cloth levels, the break rack and the verdict of a turn that ran out. The
// game server plays every shot of a match through it, the AI search, the self-check's stroke table and the
// tools play theirs outside a match, and the game screen takes its two steps apart (struck when the roll
// starts, judged when it ends). Safe on any thread: nothing here is shared but the read-only physics
// parameters of the cloth levels.
#include <memory>
#include <vector>

#include "physics/ball_state.h"
#include "physics/billiard_sim.h"
#include "physics/physics_params.h"
#include "physics/shot_result.h"
#include "rules/match_state.h"
#include "rules/shot_verdict.h"
#include "shot/shot.h"

// What one shot did.
struct ShotOutcome {
    std::vector<BallState> before;  // the table it was struck from
    ShotResult result;
    ShotVerdict verdict;
    MatchState state;              // the match after the verdict was applied; its defaults outside a match
    std::vector<BallState> after;  // where the shot left the balls, at rest (ShotRoad::at_rest)
};

class ShotRoad {
public:
    ShotRoad() = delete;
    static constexpr double FRAME_DT = 1.0 / 60.0;  // frame spacing of a match's shots, s

    // The physics of a cloth level (0 fast, 1 normal, 2 slow; clamped), built once per process and shared.
    static std::shared_ptr<const PhysicsParams> params(int cloth);

    // The opening layout for the breaker's cue ball, the breaker's ball on the side of `side` (+1 or -1).
    static std::vector<BallState> rack(int breaker_cue, double side);

    // One shot outside a match: `shot` struck with ball cue_id from `before` on `sim`, frames every frame_dt
    // seconds (none for 0), judged for cue_id (is_break: the opening shot of a rack).
    static ShotOutcome play(const BilliardSim& sim, const std::vector<BallState>& before, int cue_id,
                            bool is_break, const Shot& shot, double frame_dt);

    // One shot of a match by the seat at the table of `state`, with that seat's cue ball, on the physics of
    // cloth level `cloth` and with frames every FRAME_DT (at least one: the table as it stands); the verdict
    // is applied to the match.
    static ShotOutcome play(const std::vector<BallState>& before, const MatchState& state, bool is_break,
                            int cloth, const Shot& shot);

    // The second step alone, for a shot struck before: `result` of ball cue_id from `before` judged and its
    // verdict applied to `state`.
    static ShotOutcome judge(ShotResult result, const std::vector<BallState>& before, int cue_id,
                             bool is_break, const MatchState& state);

    // Id, position and orientation of every ball where `result` left it, at rest: its last frame; without
    // frames the state at its end (identity orientations); without either (a result rebuilt from no frames)
    // the balls of `before`.
    static std::vector<BallState> at_rest(const ShotResult& result, const std::vector<BallState>& before);

    // The verdict of a turn whose clock ran out: no point, a foul, the turn passes.
    static ShotVerdict timeout_verdict();
};
