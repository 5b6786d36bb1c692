// Shot search: the budgets, the first ball on a line, the cost of a wrong first ball, progress and
// the self-check layout (break layout, aim -74.6 deg) that must give a confirmed scoring shot.
#include "ai/shot_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/billiard_sim.h"
#include "physics/physics_params.h"
#include "rules/match_state.h"
#include "rules/rule_judge_3c.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

constexpr double R = ShotSearch::R;

std::vector<BallState> balls_at(const std::vector<Vec2>& pos) {
    std::vector<BallState> out;
    for (size_t i = 0; i < pos.size(); ++i) {
        BallState b;
        b.id = static_cast<int>(i);
        b.pos = pos[i];
        out.push_back(b);
    }
    return out;
}

std::vector<BallState> break_layout() {
    const auto p = MatchState::break_positions(0, 1.0);
    return balls_at({p[0], p[1], p[2]});
}

PhysicsParams game_params() { return PhysicsParams::with_cloth(ClothLevels::params(ClothLevels::DEFAULT)); }

ShotPlan self_check_base() {
    ShotPlan base;
    base.aim_deg = -74.6;
    base.power = ShotInput::bar_to_plan(0.5);
    return base;
}

// Plays a plan exactly as the game does and judges it.
ShotVerdict play(const std::vector<BallState>& balls, int cue, const ShotPlan& p, const PhysicsParams& params,
                 bool is_break = false) {
    BilliardSim sim(params);
    const ShotResult r = StrokeType::simulate(sim, balls, cue, p.shot(), 0.0);
    return RuleJudge3C::judge_shot(r.events, cue, r.miscue, is_break);
}

}  // namespace

TEST(FirstBallOnLine, Cases) {
    struct Case {
        const char* what;
        std::vector<Vec2> pos;  // ball 0 is the cue ball
        Vec2 dir;
        int want;
    };
    const std::vector<Case> cases = {
        {"straight ahead", {{0, 0}, {0.5, 0}, {-0.5, 0.3}}, {1, 0}, 1},
        {"nearer of two on the line", {{0, 0}, {0.8, 0}, {0.4, 0.01}}, {1, 0}, 2},
        {"exactly 2R off the line is missed", {{0, 0}, {0.5, 2 * R}, {-0.5, 0.3}}, {1, 0}, -1},
        {"just inside 2R is met", {{0, 0}, {0.5, 2 * R - 1e-6}, {-0.5, 0.3}}, {1, 0}, 1},
        {"level with the cue ball", {{0, 0}, {0.0, 0.05}, {-0.5, 0.3}}, {1, 0}, -1},
        {"behind the cue ball", {{0, 0}, {-0.4, 0}, {-0.5, 0.3}}, {1, 0}, -1},
        {"equal contact distance: earlier in the list", {{0, 0}, {0.5, 0.02}, {0.5, -0.02}}, {1, 0}, 1},
        {"nothing there", {{0, 0}, {0.5, 0.5}, {-0.5, 0.3}}, {1, 0}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShotSearch::first_ball_on_line(balls_at(c.pos), 0, c.dir), c.want) << c.what;
    // A missing cue ball looks from the origin.
    std::vector<BallState> no_cue = balls_at({{9, 9}, {0.3, 0}});
    no_cue.erase(no_cue.begin());
    EXPECT_EQ(ShotSearch::first_ball_on_line(no_cue, 0, {1, 0}), 1);
}

TEST(ShotSearchRanking, ComfortAndRankScore) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    ShotPlan p;
    p.aim_deg = -74.6 + 0.5;
    p.power = 0.85;
    p.side = 0.3;
    p.vert = -0.4;
    p.elevation_deg = 2.0;
    p.safety = 0.5;
    EXPECT_NEAR(s.comfort(p), 0.5 + 0.2 + 0.1 + 0.02, 1e-9);
    EXPECT_NEAR(ShotSearch::rank_score(p), 0.5 - 0.13, 1e-9);
    p.power = 0.7;
    EXPECT_DOUBLE_EQ(ShotSearch::rank_score(p), 0.5);
}

// The self-check layout: capped at one evaluation nothing is confirmed and the nearest miss is set;
// with the default budget at least one candidate comes back and candidate 1 scores when played.
TEST(ShotSearchSelfCheck, OneEvaluationGivesNearest) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    s.is_break = false;
    s.max_evals = 1;
    s.run();
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.evals, 1);
    EXPECT_TRUE(s.candidates.empty());
    ASSERT_TRUE(s.has_nearest);
    EXPECT_TRUE(s.nearest.exact);
    EXPECT_FALSE(s.nearest.scored);
    EXPECT_FALSE(s.nearest.path.empty());
    EXPECT_EQ(s.nearest.final_pos.size(), 3u);
    EXPECT_EQ(s.exact_evals, 1);
    EXPECT_DOUBLE_EQ(s.progress(), 1.0);
}

TEST(ShotSearchSelfCheck, DefaultBudgetFindsScoringShot) {
    const PhysicsParams params = game_params();
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), params);
    s.max_ms = 1000000;  // count-bound, so the result does not depend on machine load
    s.run();
    ASSERT_GE(s.candidates.size(), 1u) << "evals " << s.evals << " exact " << s.exact_evals;
    EXPECT_FALSE(s.has_nearest);
    EXPECT_LE(s.evals, s.max_evals + 12 * 9);
    for (const ShotPlan& c : s.candidates) {
        EXPECT_TRUE(c.scored);
        EXPECT_TRUE(c.exact);
        EXPECT_GE(c.safety, 0.0);
        EXPECT_LE(std::fabs(c.aim_deg - (-74.6)), 0.5 + 1e-9);
        EXPECT_FALSE(c.route.empty());
        EXPECT_GE(c.path.size(), 3u);
    }
    const ShotVerdict v = play(break_layout(), 0, s.candidates[0], params);
    EXPECT_TRUE(v.scored) << v.reason;
}

// max_evals 50: the grid stops at 15 evaluations (the base and 14 grid points, all at power 0.45).
TEST(ShotSearchBudget, SmallCapsStopEveryStage) {
    struct Case {
        int max_evals;
        int grid_evals;  // evaluations made before the pattern search
    };
    for (const Case c : std::vector<Case>{{50, 15}, {10, 3}, {2, 1}}) {
        ShotSearch s;
        s.setup(break_layout(), 0, self_check_base(), game_params());
        s.max_evals = c.max_evals;
        s.max_ms = 1000000;
        s.refine_seeds = 0;  // keeps the evaluations of the grid alone in view
        s.run();
        // Safety variants may be added after the grid, but never past the 0.9 stage budget plus one
        // measurement of twelve.
        EXPECT_GE(s.evals, c.grid_evals) << c.max_evals;
        EXPECT_LE(s.evals, static_cast<int>(std::floor(c.max_evals * 0.9)) + 12 + 1) << c.max_evals;
        EXPECT_TRUE(s.done);
        EXPECT_TRUE(!s.candidates.empty() || s.has_nearest);
    }
    // Which grid points were met: the 14th (power 0.45, side 0.6, vert 0) is remembered, so asking for
    // it again simulates nothing; the 15th (vert 0.35) and the first at power 0.55 were never evaluated.
    ShotSearch g;
    g.setup(break_layout(), 0, self_check_base(), game_params());
    g.max_evals = 50;
    g.max_ms = 1000000;
    g.refine_seeds = 0;
    g.run();
    auto grid_point = [](double pw, double sd, double vt) {
        ShotPlan p = self_check_base();
        p.aim_deg = -74.6;
        p.power = pw;
        p.side = sd;
        p.vert = vt;
        return p;
    };
    struct Point {
        double pw, sd, vt;
        bool met;
    };
    for (const Point& pt : std::vector<Point>{{0.45, -0.6, -0.4, true},
                                              {0.45, 0.6, 0.0, true},
                                              {0.45, 0.6, 0.35, false},
                                              {0.55, -0.6, -0.4, false}}) {
        const int before = g.evals;
        g.eval_fast(grid_point(pt.pw, pt.sd, pt.vt), g.want_first);
        EXPECT_EQ(g.evals - before, pt.met ? 0 : 1) << pt.pw << " " << pt.sd << " " << pt.vt;
    }
}

TEST(ShotSearchBudget, MaxEvalsOneEvaluatesOnlyTheBase) {
    // A base that scores: one fast evaluation, confirmed as the one candidate with safety 0.
    const PhysicsParams params = game_params();
    ShotSearch finder;
    finder.setup(break_layout(), 0, self_check_base(), params);
    finder.max_ms = 1000000;
    finder.run();
    ASSERT_FALSE(finder.candidates.empty());
    const ShotPlan good = finder.candidates[0].copy();

    ShotSearch s;
    s.setup(break_layout(), 0, good, params);
    s.want_first = finder.want_first;
    s.aim_span_deg = 0.5;
    s.max_evals = 1;
    s.run();
    EXPECT_EQ(s.evals, 1);
    ASSERT_EQ(s.candidates.size(), 1u);
    EXPECT_EQ(s.candidates[0].key(), good.key());
    EXPECT_DOUBLE_EQ(s.candidates[0].safety, 0.0);
    EXPECT_FALSE(s.has_nearest);

    // A base that scores still runs the grid.
    ShotSearch g;
    g.setup(break_layout(), 0, good, params);
    g.want_first = finder.want_first;
    g.max_evals = 50;
    g.max_ms = 1000000;
    g.refine_seeds = 0;
    g.run();
    EXPECT_GE(g.evals, 15);
    EXPECT_FALSE(g.candidates.empty());
}

TEST(ShotSearchBudget, CancelledBeforeRunStillEvaluatesTheBase) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    s.cancel = true;
    s.run();
    EXPECT_EQ(s.evals, 1);
    EXPECT_EQ(s.exact_evals, 0);
    EXPECT_TRUE(s.candidates.empty());
    EXPECT_FALSE(s.has_nearest);
    EXPECT_TRUE(s.done);
}

TEST(ShotSearchBudget, ForwardedCancelStopsLikeItsOwn) {
    std::atomic<bool> outer{true};
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    s.outer_cancel = &outer;
    s.run();
    EXPECT_EQ(s.evals, 1);
    EXPECT_EQ(s.exact_evals, 0);
    EXPECT_FALSE(s.has_nearest);
    EXPECT_FALSE(s.cancel);  // the search's own flag is left alone
}

TEST(ShotSearchBudget, TimeBudgetSetsTimedOut) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    s.max_ms = 0;
    s.run();
    EXPECT_TRUE(s.timed_out);
    EXPECT_EQ(s.evals, 1);
    EXPECT_TRUE(s.done);
}

TEST(ShotSearchEval, WrongFirstBallCostsNine) {
    // Straight at yellow: the cue ball meets yellow first.
    const std::vector<BallState> balls = balls_at({{-0.5, 0}, {0.0, 0}, {0.6, 0.4}});
    ShotSearch s;
    ShotPlan base;
    s.setup(balls, 0, base, game_params());
    EXPECT_EQ(s.want_first, 1);
    ShotPlan p;
    p.power = 0.6;
    const ShotPlan any = s.eval_fast(p, -1);
    EXPECT_EQ(any.first_id, 1);
    EXPECT_LT(any.cost, 9.0);
    ShotPlan q = p.copy();
    q.vert = 0.01;  // a new key
    const ShotPlan wrong = s.eval_fast(q, 2);
    EXPECT_EQ(wrong.first_id, 1);
    EXPECT_DOUBLE_EQ(wrong.cost, 9.0);
    EXPECT_FALSE(wrong.scored);
    // The same key again is not simulated again.
    const int n = s.evals;
    const ShotPlan again = s.eval_fast(q, 2);
    EXPECT_EQ(s.evals, n);
    EXPECT_EQ(again._order, wrong._order);
    // A shot that misses every ball costs 10.
    ShotPlan away;
    away.aim_deg = 180.0;
    away.power = 0.3;
    EXPECT_DOUBLE_EQ(s.eval_fast(away, -1).cost, 10.0);
}

TEST(ShotSearchEval, ExactEvaluationCarriesSafetyAndPath) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    ShotPlan p = self_check_base();
    p.safety = 0.25;
    p.cost = 1.0;
    const ShotPlan e = s.eval_exact(p);
    EXPECT_TRUE(e.exact);
    EXPECT_DOUBLE_EQ(e.safety, 0.25);
    EXPECT_EQ(e._order, -1);
    EXPECT_GE(e.path.size(), 3u);
    EXPECT_LE(e.path.size(), 401u);
    EXPECT_EQ(s.exact_evals, 1);
    // Not deduplicated.
    s.eval_exact(p);
    EXPECT_EQ(s.exact_evals, 2);
}

TEST(ShotSearchProgress, NeverOneBeforeDone) {
    ShotSearch s;
    s.setup(break_layout(), 0, self_check_base(), game_params());
    EXPECT_LT(s.progress(), 1.0);
    s.max_evals = 0;  // denominators at least 1
    s.max_ms = 0;
    EXPECT_LE(s.progress(), 0.99);
    EXPECT_GE(s.progress(), 0.0);
}

TEST(ShotSearchSetup, ClampsBaseElevationAndKeepsInputsOnly) {
    ShotSearch s;
    ShotPlan b = self_check_base();
    b.elevation_deg = 45.0;
    b.scored = true;
    b.cost = 0.0;
    s.setup(break_layout(), 0, b, game_params());
    EXPECT_DOUBLE_EQ(s.base.elevation_deg, 30.0);
    EXPECT_FALSE(s.base.scored);
    EXPECT_TRUE(std::isinf(s.base.cost));
}
