#pragma once
// Chooses a shot for a cue ball within a time limit: probes aims at each object ball with a few
// fixed power and tip combinations, runs one ShotSearch around each of the most promising aims and
// picks among the confirmed candidates by robustness, power and the leave. with_error turns the
// chosen plan into the shot actually played by adding a human-like execution error.
//
// think runs on one worker thread; another thread may only set `cancel` meanwhile.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ai/shot_plan.h"
#include "ai/shot_search.h"
#include "engine/core/rng.h"
#include "physics/ball_state.h"
#include "physics/billiard_const.h"
#include "physics/physics_params.h"
#include "physics/vec.h"

class AiBrain {
public:
    enum Level { BEGINNER = 0, INTERMEDIATE = 1, ADVANCED = 2, PRO = 3, MAX = 4 };
    static constexpr int LEVEL_COUNT = 5;

    struct LevelRow {
        int seeds;
        int search_evals;
        double err_aim;  // degrees
        double err_pow;
        double err_tip;
        double position;
        int think_ms;
    };
    static constexpr std::array<LevelRow, LEVEL_COUNT> LEVELS{{
        {1, 50, 0.5, 0.05, 0.1, 0.0, 900},
        {2, 80, 0.17, 0.025, 0.05, 0.0, 1400},
        {2, 110, 0.12, 0.02, 0.04, 0.0, 2000},
        {3, 120, 0.075, 0.012, 0.025, 0.15, 2600},
        {3, 150, 0.0, 0.0, 0.0, 0.25, 2900},
    }};
    static constexpr std::array<const char*, LEVEL_COUNT> LEVEL_NAMES{"초보", "중수", "고수", "프로", "최강"};

    struct Combo {
        double power, side, vert;
    };
    struct Sigma {
        double aim, power, tip;
    };
    static constexpr Sigma SKILL_BASE{0.1, 0.016, 0.033};
    static constexpr double SKILL_K = 1.2;
    static constexpr double R = BilliardConst::R;

    // Contact thicknesses and (power, side, vert) combinations probed at a level (clamped into 0..4).
    static std::span<const double> thick(int level);
    static std::span<const Combo> combos(int level);

    int level = INTERMEDIATE;
    double skill_m0 = -1.0;
    double skill_m_lo = 0.0;
    double skill_m_hi = 99.0;
    int think_ms_cap = -1;
    Rng rng;
    std::atomic<bool> cancel{false};
    bool break_shot = false;
    // Test and measurement aid: no time limits at all, only the evaluation budgets, so that a seeded
    // think gives the same plan however loaded the machine is.
    bool unlimited_time = false;

    double last_ms = 0.0;
    int last_evals = 0;
    int last_exact = 0;
    std::string last_note;

    explicit AiBrain(int level = INTERMEDIATE, int64_t seed = -1);
    AiBrain(const AiBrain&) = delete;
    AiBrain& operator=(const AiBrain&) = delete;

    static std::string level_name(int l);

    ShotPlan think(const std::vector<BallState>& balls, int cue_id,
                   std::shared_ptr<const PhysicsParams> params, int stroke = 0);
    ShotPlan think(const std::vector<BallState>& balls, int cue_id, const PhysicsParams& params,
                   int stroke = 0);

    ShotPlan with_error(const ShotPlan& plan);
    static double position_value(const std::map<int, Vec2>& final_pos, int cue_id);
    static double skill_m(double m0, double safety, double lo = 0.0, double hi = 99.0);
    Sigma error_sigma(const ShotPlan& plan) const;

    // One probe aim: the aim (degrees, snapped to 0.01) and the ball it is meant to meet first.
    struct ProbeAim {
        double aim;
        int ball;
    };
    // The aims think probes, in probe order: for each object ball (on the break only red) and each
    // thickness of the level, one aim for a full ball and two (both sides) otherwise; an aim whose line
    // meets another ball first, or whose offset does not fit the distance, is left out.
    static std::vector<ProbeAim> probe_aims(const std::vector<BallState>& balls, int cue_id, int level,
                                            bool break_shot);

    // The pick among confirmed candidates: safety less the strong-power penalty, plus the level's
    // leave weight times position_value when that weight is above 0; the first strictly highest
    // wins. -1 when there is no candidate.
    static int pick_index(const std::vector<ShotPlan>& candidates, int level, int cue_id);

    // The level's time limit of think, lowered to think_ms_cap when that is positive.
    int limit_ms() const;
};
