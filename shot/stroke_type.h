#pragma once
// The four stroke kinds and the stroke-aware entry into the simulator. A kind outside 0..3 is clamped.
#include <array>
#include <string>
#include <vector>

#include "physics/billiard_sim.h"
#include "shot/shot.h"

// Cue-animation and shot figures of one stroke kind.
struct StrokeInfo {
    double vert_bias;        // added to the tip's vert when the shot is simulated
    double speed_mul;        // factor on the bar speed and on the AI's planned speed
    double strike_sec;       // duration of the cue's forward stroke, s
    double follow_mps;       // speed of the follow-through, m/s
    double follow_sec;       // duration of the follow-through, s
    double practice_period;  // period of one practice stroke, s
    double practice_depth;   // factor on the practice stroke's depth
};

class StrokeType {
public:
    enum Kind { NORMAL = 0, PUSH = 1, SNAP = 2, SOFT = 3 };
    static constexpr int COUNT = 4;

    static constexpr std::array<const char*, COUNT> NAMES{"보통", "밀기", "끊어치기", "부드럽게"};
    static constexpr std::array<StrokeInfo, COUNT> INFO{{
        {0.0, 1.0, 0.12, 0.06, 0.18, 0.3, 1.0},     // NORMAL
        {0.03, 1.05, 0.16, 0.3, 0.45, 0.4, 1.25},   // PUSH
        {-0.05, 0.95, 0.08, 0.0, 0.18, 0.22, 0.7},  // SNAP
        {0.0, 0.85, 0.22, 0.03, 0.25, 0.5, 0.8},    // SOFT
    }};

    static int clamp_kind(int k);
    static std::string stroke_name(int k);
    static const StrokeInfo& info(int k);
    static int next(int k);  // (k + 1) mod 4
    static double speed_mul(int k);

    // The tip's vert with the kind's bias; the bias alone never pushes a legal tip past the miscue limit
    // (it is pulled back onto the safe radius, the default miscue limit less 0.001).
    static double vert_for(int k, double side, double vert);

    // A field-by-field copy of base; no kind changes a parameter.
    static PhysicsParams params_for(const PhysicsParams& base, int k);

    // `shot` struck on ball cue_id of `balls`, frames every frame_dt seconds (none for 0). Its stroke kind k
    // decides the simulator: NORMAL runs sim.simulate_shot unchanged; the other kinds run on a simulator
    // built on params_for(sim.params, k) with vert replaced by vert_for(k, side, vert). The aim is
    // shot.aim_dir(); the speed is used as given: the shot's maker includes the kind's speed factor
    // (ShotInput::speed_at, or the planned speed times speed_mul).
    static ShotResult simulate(const BilliardSim& sim, const std::vector<BallState>& balls, int cue_id,
                               const Shot& shot, double frame_dt);
};
