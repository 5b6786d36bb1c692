#pragma once
// A budgeted search for scoring three-cushion shots near one base plan: a coarse grid of power and
// tip, a pattern search from the near misses, a safety measurement against small execution errors,
// and confirmation of the best plans with the exact simulator.
//
// Plain value object without randomness: the same balls, parameters and knobs evaluate the same
// plans in the same order, except where a budget in milliseconds cuts a stage short. `run` executes
// on one worker thread; while it runs another thread may only set `cancel` and call `progress()`.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ai/shot_plan.h"
#include "physics/ball_state.h"
#include "physics/billiard_const.h"
#include "physics/billiard_sim.h"
#include "physics/physics_params.h"
#include "physics/shot_result.h"
#include "physics/vec.h"
#include "rules/shot_road.h"

class ShotSearch {
public:
    static constexpr double R = BilliardConst::R;  // ball radius, m

    static constexpr std::array<double, 5> GRID_POWER{0.45, 0.55, 0.65, 0.75, 0.85};
    static constexpr std::array<double, 5> GRID_SIDE{-0.6, -0.3, 0.0, 0.3, 0.6};
    static constexpr std::array<double, 3> GRID_VERT{-0.4, 0.0, 0.35};
    // Starting steps of the pattern search: aim (deg), power, side, vert, elevation (deg).
    static constexpr std::array<double, 5> STEP0{0.2, 0.06, 0.15, 0.15, 3.0};
    static constexpr double STRONG_POWER = 0.72;
    static constexpr double STRONG_PENALTY = 1.0;
    struct Jitter {
        double aim, power, side, vert;
    };
    static constexpr std::array<Jitter, 12> JITTER{{
        {+0.15, 0, 0, 0},
        {-0.15, 0, 0, 0},
        {0, +0.04, 0, 0},
        {0, -0.04, 0, 0},
        {0, 0, +0.08, 0},
        {0, 0, -0.08, 0},
        {0, 0, 0, +0.08},
        {0, 0, 0, -0.08},
        {+0.1, +0.03, 0, 0},
        {-0.1, -0.03, 0, 0},
        {-0.1, 0, +0.06, 0},
        {+0.1, 0, -0.06, 0},
    }};
    // Budget fractions of the grid, the pattern search and the safety stage.
    static constexpr double F_GRID = 0.3;
    static constexpr double F_REFINE = 0.62;
    static constexpr double F_SAFETY = 0.9;

    // Knobs: set after construction and before run (fast_cushion_steps before setup).
    bool is_break = false;
    double aim_span_deg = 0.5;
    double power_min = 0.35;
    double power_max = 0.95;
    double side_max = 0.6;
    double vert_max = 0.5;
    double elev_max = 12.0;
    int max_evals = 320;
    int max_exact = 6;
    int64_t max_ms = 2000;
    int fast_cushion_steps = 100;
    int max_candidates = 3;
    int refine_seeds = 6;
    int refine_evals_per_seed = 28;
    int want_first = -1;

    // Results, read after run (after the worker is joined).
    std::vector<ShotPlan> candidates;  // confirmed scoring plans, exact, in confirmation order
    bool has_nearest = false;          // `nearest` is made only when no candidate was confirmed
    ShotPlan nearest;
    std::atomic<int> evals{0};  // fast simulations, safety variants included
    int exact_evals = 0;
    double elapsed_ms = 0.0;
    bool timed_out = false;
    ShotPlan base;
    std::atomic<bool> done{false};

    // Stop request; may be set from any thread at any time, never cleared by the search.
    std::atomic<bool> cancel{false};
    // A second stop flag owned by someone else (the brain forwards its own here); may be null.
    const std::atomic<bool>* outer_cancel = nullptr;

    ShotSearch() = default;
    ShotSearch(const ShotSearch&) = delete;
    ShotSearch& operator=(const ShotSearch&) = delete;

    void setup(const std::vector<BallState>& balls, int cue_id, const ShotPlan& base_plan,
               std::shared_ptr<const PhysicsParams> params);
    void setup(const std::vector<BallState>& balls, int cue_id, const ShotPlan& base_plan,
               const PhysicsParams& params);
    // The whole search; fills the results and sets done.
    void run();
    // 1.0 when done; otherwise max(evals / max_evals, elapsed / max_ms) clamped into 0..0.99.
    double progress() const;

    // Sets want_first, starts the clock if it has not started, and returns the fast evaluation of
    // plan as given (not clamped or snapped).
    ShotPlan eval_fast(const ShotPlan& plan, int first);
    // A new plan: the inputs of plan with its safety, evaluated exactly with path data.
    ShotPlan eval_exact(const ShotPlan& plan);

    // The first ball a cue ball moving from its position along the unit vector dir would touch; -1 none.
    static int first_ball_on_line(const std::vector<BallState>& balls, int cue_id, Vec2 dir);
    double comfort(const ShotPlan& p) const;
    static double rank_score(const ShotPlan& p);

    // The unit direction of an aim in degrees (Shot::dir_of, the direction a plan is struck along).
    static Vec2 aim_dir(double aim_deg);

private:
    bool _cancelled() const;
    double _elapsed() const;
    void _start_clock();
    // Out of budget for a stage with fraction f (sets timed_out when the time is spent).
    bool _out_of_budget(double f);
    // The plan played on the shot road from the search's balls (no frames) and judged.
    ShotOutcome _play(const BilliardSim& sim, const ShotPlan& p) const;
    void _score(ShotPlan& p, const ShotOutcome& o, bool with_path) const;
    // Index of the remembered plan of this key, evaluating it fast first when it is new.
    int _fast(const ShotPlan& p);
    ShotPlan _clamp_snap(const ShotPlan& p) const;
    void _measure_safety(ShotPlan& p);
    void _pattern_search();
    void _safety_stage();
    void _confirm();
    bool _rank_less(int a, int b) const;
    bool _comfort_less(int a, int b) const;
    bool _cost_less(int a, int b) const;

    std::vector<BallState> _balls;
    int _cue_id = 0;
    std::shared_ptr<const PhysicsParams> _params;
    std::unique_ptr<BilliardSim> _exact_sim;
    std::unique_ptr<BilliardSim> _fast_sim;
    std::atomic<int64_t> _start_ns{-1};
    std::vector<ShotPlan> _plans;                  // every fast-evaluated plan, in evaluation order
    std::unordered_map<std::string, int> _by_key;  // key -> index into _plans
    std::vector<int> _scoring;                     // indices of fast-scoring plans, in evaluation order
    int _next_order = 0;
};
