/*
 * Runs a shot through the billiard simulator with its stroke kind applied. Table lookups go
 * through clamp_kind, so a kind of 9 reads the last row instead of running past the array. Only
 * the tip height changes between kinds here.
 */
#include "shot/stroke_type.h"

#include <algorithm>
#include <cmath>
#include <memory>

int StrokeType::clamp_kind(int k) { return std::clamp(k, 0, COUNT - 1); }

std::string StrokeType::stroke_name(int k) { return NAMES[clamp_kind(k)]; }

const StrokeInfo& StrokeType::info(int k) { return INFO[clamp_kind(k)]; }

int StrokeType::next(int k) {
    // The remainder takes the sign of its left operand, so -6 gives -5 % 4 = -1, which is lifted
    // to 3.
    const int n = (k + 1) % COUNT;
    return n < 0 ? n + COUNT : n;
}

double StrokeType::speed_mul(int k) { return info(k).speed_mul; }

double StrokeType::vert_for(int k, double side, double vert) {
    // The safe radius stays just inside the default miscue limit; fixed on first use (thread-safe).
    static const double safe = PhysicsParams().miscue_limit - 0.001;
    double v = vert + info(k).vert_bias;
    // Only a tip that started inside is pulled back, with side kept: PUSH at (0, 0.74) reaches
    // 0.77 and returns to 0.749.
    if (std::hypot(side, vert) <= safe && std::hypot(side, v) > safe)
        v = std::copysign(std::sqrt(std::max(safe * safe - side * side, 0.0)), v);
    return v;
}

PhysicsParams StrokeType::params_for(const PhysicsParams& base, int /*k*/) { return base.copy(); }

ShotResult StrokeType::simulate(const BilliardSim& sim, const std::vector<BallState>& balls, int cue_id,
                                const Shot& shot, double frame_dt) {
    const int k = clamp_kind(shot.stroke);
    const Vec2 aim = shot.aim_dir();
    if (k == NORMAL)
        return sim.simulate_shot(balls, cue_id, aim, shot.speed, shot.side, shot.vert, shot.elevation_deg,
                                 frame_dt);
    // A simulator without parameters falls back to the defaults.
    const PhysicsParams base = sim.params ? *sim.params : PhysicsParams();
    const BilliardSim stroke_sim(std::make_shared<const PhysicsParams>(params_for(base, k)));
    return stroke_sim.simulate_shot(balls, cue_id, aim, shot.speed, shot.side,
                                    vert_for(k, shot.side, shot.vert), shot.elevation_deg, frame_dt);
}
