// AI brain: level tables, probe aims, cancel before and during think, the break, the pick, the
// error model and the leave score.
#include "ai/ai_brain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/worker.h"
#include "physics/physics_params.h"
#include "rules/match_state.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"

namespace {

constexpr double R = AiBrain::R;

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

std::shared_ptr<const PhysicsParams> game_params() {
    return std::make_shared<const PhysicsParams>(
        PhysicsParams::with_cloth(ClothLevels::params(ClothLevels::DEFAULT)));
}

}  // namespace

TEST(AiBrainTables, LevelsAndNames) {
    struct Row {
        int seeds, evals, think_ms, thick, combos;
        double position;
        const char* name;
    };
    const std::vector<Row> want = {{1, 50, 900, 3, 3, 0.0, "초보"},
                                   {2, 80, 1400, 4, 5, 0.0, "중수"},
                                   {2, 110, 2000, 7, 6, 0.0, "고수"},
                                   {3, 120, 2600, 8, 8, 0.15, "프로"},
                                   {3, 150, 2900, 8, 8, 0.25, "최강"}};
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(AiBrain::LEVELS[l].seeds, want[l].seeds);
        EXPECT_EQ(AiBrain::LEVELS[l].search_evals, want[l].evals);
        EXPECT_EQ(AiBrain::LEVELS[l].think_ms, want[l].think_ms);
        EXPECT_DOUBLE_EQ(AiBrain::LEVELS[l].position, want[l].position);
        EXPECT_EQ(AiBrain::thick(l).size(), static_cast<size_t>(want[l].thick));
        EXPECT_EQ(AiBrain::combos(l).size(), static_cast<size_t>(want[l].combos));
        EXPECT_EQ(AiBrain::level_name(l), want[l].name);
    }
    EXPECT_EQ(AiBrain::level_name(-3), "초보");
    EXPECT_EQ(AiBrain::level_name(9), "최강");
    EXPECT_EQ(AiBrain(9, 1).level, AiBrain::MAX);
    EXPECT_EQ(AiBrain(-2, 1).level, AiBrain::BEGINNER);
    EXPECT_EQ(AiBrain().level, AiBrain::INTERMEDIATE);
    AiBrain capped(AiBrain::MAX, 1);
    capped.think_ms_cap = 1000;
    EXPECT_EQ(capped.limit_ms(), 1000);
}

TEST(AiBrainProbe, AimsPerThickness) {
    // Cue at the origin, yellow 0.5 m ahead, red far off to the side.
    const auto balls = balls_at({{0, 0}, {0.5, 0}, {-0.6, 0.5}});
    // Levels 3 and 4 start with thickness 1.0: one aim, straight at the ball; then two per thickness.
    const auto aims = AiBrain::probe_aims(balls, 0, AiBrain::MAX, false);
    int yellow = 0, red = 0;
    for (const auto& a : aims) (a.ball == 1 ? yellow : red)++;
    EXPECT_EQ(yellow, 15);
    EXPECT_EQ(red, 15);
    ASSERT_FALSE(aims.empty());
    EXPECT_EQ(aims[0].ball, 1);
    EXPECT_DOUBLE_EQ(aims[0].aim, 0.0);
    // s = +1 turns clockwise: the first aim of thickness 0.875 is below the line of centres.
    EXPECT_LT(aims[1].aim, 0.0);
    EXPECT_GT(aims[2].aim, 0.0);
    EXPECT_NEAR(aims[1].aim, -std::round(std::asin(2 * R * 0.125 / 0.5) * 180 / M_PI * 100) / 100, 1e-9);
    // Level 0 has no full-ball thickness: two aims per thickness.
    EXPECT_EQ(AiBrain::probe_aims(balls, 0, AiBrain::BEGINNER, false).size(), 12u);
    // A ball nearer than the offset d gets no aim for that thickness: yellow at 0.05 m (centre distance
    // below 2R (1 - 0.125) = 0.0538 m) keeps only the thicker aims whose offset fits.
    const auto close = balls_at({{0, 0}, {0.05, 0}, {-0.6, 0.5}});
    int near_aims = 0;
    for (const auto& a : AiBrain::probe_aims(close, 0, AiBrain::MAX, false)) near_aims += a.ball == 1;
    EXPECT_EQ(near_aims, 1 + 2 * 6);
}

TEST(AiBrainProbe, BreakProbesOnlyRed) {
    const auto p = MatchState::break_positions(0, 1.0);
    const auto rack = balls_at({p[0], p[1], p[2]});
    for (int l = 0; l < 5; ++l) {
        const auto aims = AiBrain::probe_aims(rack, 0, l, true);
        ASSERT_FALSE(aims.empty());
        for (const auto& a : aims) EXPECT_EQ(a.ball, 2);
    }
    // Red hidden behind yellow: on the break every line to red meets yellow first, so nothing is probed
    // and the plain plan comes back; outside the break yellow is probed.
    const auto hidden = balls_at({{0, 0}, {0.3, 0}, {0.6, 0}});
    EXPECT_TRUE(AiBrain::probe_aims(hidden, 0, AiBrain::MAX, true).empty());
    AiBrain b(AiBrain::BEGINNER, 1);
    b.break_shot = true;
    const ShotPlan plan = b.think(hidden, 0, game_params());
    EXPECT_EQ(b.last_evals, 0);
    EXPECT_DOUBLE_EQ(plan.power, 0.5);
    EXPECT_DOUBLE_EQ(plan.aim_deg, 0.0);
    EXPECT_FALSE(AiBrain::probe_aims(hidden, 0, AiBrain::MAX, false).empty());
}

TEST(AiBrainThink, CancelledBeforeThink) {
    const auto balls = balls_at({{-0.5, 0.2}, {0.4, -0.3}, {0.6, 0.4}});
    AiBrain b(AiBrain::MAX, 5);
    b.cancel = true;
    const ShotPlan plan = b.think(balls, 0, game_params(), 3);
    EXPECT_EQ(b.last_evals, 0);
    EXPECT_EQ(b.last_exact, 0);
    EXPECT_DOUBLE_EQ(plan.power, 0.5);
    EXPECT_EQ(plan.stroke, 3);
    // Aimed at the centre of the last ball other than the cue ball (red).
    EXPECT_NEAR(plan.aim_deg, std::atan2(0.2, 1.1) * 180.0 / M_PI, 0.006);
    EXPECT_FALSE(plan.scored);
    EXPECT_EQ(b.last_note, "득점 후보 0개 · 득점 길 못 찾음 — 가장 가까운 샷");
    EXPECT_TRUE(b.cancel);  // think never clears it

    // Only the cue ball on the table: the plain plan with aim 0.
    AiBrain lone(AiBrain::BEGINNER, 1);
    const ShotPlan p0 = lone.think(balls_at({{0.3, 0.1}}), 0, game_params());
    EXPECT_DOUBLE_EQ(p0.aim_deg, 0.0);
    EXPECT_DOUBLE_EQ(p0.power, 0.5);
}

TEST(AiBrainThink, CancelDuringThinkStopsTheRunningSearch) {
    const auto balls = balls_at({{-0.5, 0.2}, {0.4, -0.3}, {0.6, 0.4}});
    // A full think without limits, for comparison.
    AiBrain full(AiBrain::MAX, 5);
    full.unlimited_time = true;
    full.think(balls, 0, game_params());
    ASSERT_GT(full.last_evals, 100);

    AiBrain b(AiBrain::MAX, 5);
    b.unlimited_time = true;
    ShotPlan plan;
    Worker w;
    w.start([&] { plan = b.think(balls, 0, game_params()); });
    // Let it reach the probe or a seed search, then stop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    b.cancel = true;
    w.join();
    EXPECT_LT(b.last_evals, full.last_evals);
    EXPECT_FALSE(b.last_note.empty());
    EXPECT_TRUE(plan.power > 0.0);
}

TEST(AiBrainThink, FindsConfirmedShotAndReports) {
    const auto p = MatchState::break_positions(0, 1.0);
    const auto rack = balls_at({p[0], p[1], p[2]});
    AiBrain b(AiBrain::INTERMEDIATE, 1);
    b.unlimited_time = true;
    b.break_shot = true;
    const ShotPlan plan = b.think(rack, 0, game_params());
    EXPECT_GT(b.last_evals, 0);
    if (plan.scored) {
        EXPECT_TRUE(plan.exact);
        EXPECT_EQ(plan.first_id, 2);
        EXPECT_EQ(b.last_note.rfind("득점 후보 ", 0), 0u);
        EXPECT_NE(b.last_note.find("안전도 "), std::string::npos);
    }
    EXPECT_GT(b.last_ms, 0.0);
}

TEST(AiBrainThink, FirstSeedSearchRunsWhenTheLimitIsSpent) {
    const auto balls = balls_at({{-0.5, 0.2}, {0.4, -0.3}, {0.6, 0.4}});
    AiBrain b(AiBrain::BEGINNER, 1);
    b.think_ms_cap = 1;  // the probe stops after its first aim, the limit is spent at once
    b.think(balls, 0, game_params());
    EXPECT_GT(b.last_exact, 0);  // the seed search confirmed something or made its nearest
}

TEST(AiBrainError, MaxDrawsNothing) {
    AiBrain b(AiBrain::MAX, 7);
    Rng ref(7);
    ShotPlan p;
    p.aim_deg = 12.3456;
    p.power = 0.777;
    p.side = 0.7;
    p.vert = 0.5;  // beyond the tip limit
    p.elevation_deg = 3.3;
    p.stroke = 2;
    p.scored = true;
    p.safety = 1.0;
    const ShotPlan e = b.with_error(p);
    EXPECT_DOUBLE_EQ(e.aim_deg, 12.35);
    EXPECT_DOUBLE_EQ(e.power, 0.78);
    EXPECT_LE(std::hypot(e.side, e.vert), ShotInput::tip_limit() + 0.01);
    EXPECT_DOUBLE_EQ(e.side, std::round(0.7 * 0.74 / std::hypot(0.7, 0.5) * 100) / 100);
    EXPECT_DOUBLE_EQ(e.elevation_deg, 3.3);
    EXPECT_EQ(e.stroke, 2);
    EXPECT_FALSE(e.scored);
    EXPECT_DOUBLE_EQ(e.safety, -1.0);
    EXPECT_EQ(b.rng.next_u64(), ref.next_u64());  // no draw was made
}

TEST(AiBrainError, SigmasAndDraws) {
    ShotPlan scored;
    scored.scored = true;
    scored.safety = 0.75;
    ShotPlan miss;
    miss.safety = 0.75;
    struct Case {
        int level;
        double m0;
        const ShotPlan* plan;
        double aim, pow, tip;
    };
    const double k0 = std::pow(0.1 / 0.85, 1.2);
    const std::vector<Case> cases = {
        {AiBrain::BEGINNER, -1, &scored, 0.5, 0.05, 0.1},
        {AiBrain::PRO, -1, &scored, 0.075, 0.012, 0.025},
        {AiBrain::MAX, -1, &scored, 0, 0, 0},
        {AiBrain::MAX, 2.0, &scored, 0.2, 0.032, 0.066},  // skill_m0 overrides even MAX; factor 1 at 0.75
        {AiBrain::MAX, 2.0, &miss, 0.1 * 2 * k0, 0.016 * 2 * k0, 0.033 * 2 * k0},
    };
    for (const Case& c : cases) {
        AiBrain b(c.level, 1);
        b.skill_m0 = c.m0;
        const AiBrain::Sigma s = b.error_sigma(*c.plan);
        EXPECT_NEAR(s.aim, c.aim, 1e-12);
        EXPECT_NEAR(s.power, c.pow, 1e-12);
        EXPECT_NEAR(s.tip, c.tip, 1e-12);
    }
    // The draws follow the generator in the order aim, power, side, vert.
    AiBrain b(AiBrain::BEGINNER, 11);
    Rng ref(11);
    ShotPlan p;
    p.aim_deg = 10;
    p.power = 0.6;
    const ShotPlan e = b.with_error(p);
    const double da = ref.gauss(0, 0.5), dp = ref.gauss(0, 0.05), ds = ref.gauss(0, 0.1),
                 dv = ref.gauss(0, 0.1);
    EXPECT_DOUBLE_EQ(e.aim_deg, std::round((10 + da) * 100) / 100);
    EXPECT_DOUBLE_EQ(e.power, std::round(std::clamp(0.6 + dp, 0.05, 1.0) * 100) / 100);
    EXPECT_DOUBLE_EQ(e.side, std::round(ds * 100) / 100 + 0.0);
    EXPECT_DOUBLE_EQ(e.vert, std::round(dv * 100) / 100 + 0.0);
}

TEST(AiBrainError, SkillMultiplier) {
    struct Case {
        double safety, factor;
    };
    for (const Case& c : std::vector<Case>{{0, 0.0767},
                                           {0.25, 0.3448},
                                           {0.5, 0.6584},
                                           {0.75, 1.0},
                                           {1.0, 1.3626},
                                           {-1.0, 0.0767},
                                           {3.0, 1.3626}})
        EXPECT_NEAR(AiBrain::skill_m(1.0, c.safety), c.factor, 1e-4) << c.safety;
    EXPECT_DOUBLE_EQ(AiBrain::skill_m(2.0, 0.75, 0.5, 5.0), 2.0);
    EXPECT_DOUBLE_EQ(AiBrain::skill_m(2.0, 0.0, 0.5, 5.0), 0.5);
    EXPECT_DOUBLE_EQ(AiBrain::skill_m(10.0, 1.0, 0.5, 5.0), 5.0);
}

TEST(AiBrainPick, PositionValue) {
    struct Case {
        const char* what;
        std::map<int, Vec2> pos;
        double want;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0.0},
        {"good leave", {{0, {0, 0}}, {1, {0.5, 0}}, {2, {0.5, 0.4}}}, 1.0},
        {"cue on the cushion", {{0, {1.42 - R - 0.01, 0}}, {1, {0.5, 0}}, {2, {0.5, 0.4}}}, 0.7},
        {"frozen to a ball", {{0, {0, 0}}, {1, {2 * R + 0.005, 0}}, {2, {0.5, 0.4}}}, 0.35},
        {"object ball on the cushion", {{0, {0, 0}}, {1, {0.5, 0.71 - R - 0.01}}, {2, {0.5, 0.0}}}, 0.9},
        {"objects too far apart", {{0, {0, 0}}, {1, {-1.0, 0}}, {2, {0.5, 0.0}}}, 0.75},
        {"missing cue reads as the origin", {{1, {0.5, 0}}, {2, {0.5, 0.4}}}, 1.0},
        {"one object ball", {{0, {0, 0}}, {1, {0.5, 0}}}, 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(AiBrain::position_value(c.pos, 0), c.want, 1e-12) << c.what;
}

TEST(AiBrainPick, LeaveOnlyCountsFromPro) {
    ShotPlan a;
    a.safety = 0.5;
    a.power = 0.6;
    a.final_pos = {{0, {1.42 - R - 0.01, 0}}, {1, {0.5, 0}}, {2, {0.5, 0.4}}};  // poor leave
    ShotPlan b = a;
    b.final_pos = {{0, {0, 0}}, {1, {0.5, 0}}, {2, {0.5, 0.4}}};  // good leave
    ShotPlan strong = b;
    strong.power = 0.9;  // penalised 0.18
    strong.safety = 0.6;
    struct Case {
        int level;
        std::vector<ShotPlan> cands;
        int want;
    };
    const std::vector<Case> cases = {
        {AiBrain::BEGINNER, {a, b}, 0}, {AiBrain::ADVANCED, {a, b}, 0},      {AiBrain::PRO, {a, b}, 1},
        {AiBrain::MAX, {a, b}, 1},      {AiBrain::BEGINNER, {strong, a}, 1},  // 0.6 - 0.18 < 0.5
        {AiBrain::BEGINNER, {b, a}, 0},                                       // equal scores: the earlier
        {AiBrain::MAX, {}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(AiBrain::pick_index(c.cands, c.level, 0), c.want) << c.level;
}
