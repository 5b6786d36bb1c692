/*
 * Checks the stroke table, the tip bias with its pull-back, and the simulation entry that uses
 * both. The simulation test compares StrokeType::simulate with a direct simulator call whose
 * biased tip height is written out by hand, so it does not rely on vert_for for the expected
 * result. break_layout supplies the balls and expect_same_shot compares the two outcomes.
 */
#include "shot/stroke_type.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(StrokeTypeTest, NamesAndIndexClamp) {
    const std::vector<std::pair<int, std::string>> cases{
        {0, "보통"}, {1, "밀기"}, {2, "끊어치기"}, {3, "부드럽게"}, {9, "부드럽게"}, {-1, "보통"},
    };
    for (const auto& [k, name] : cases) EXPECT_EQ(StrokeType::stroke_name(k), name) << k;
    EXPECT_EQ(StrokeType::info(9).speed_mul, 0.85);
    EXPECT_EQ(StrokeType::speed_mul(-4), 1.0);
}

// Repeats the table by value, so changing a figure in INFO means changing it here as well.
TEST(StrokeTypeTest, InfoRows) {
    struct Row {
        int kind;
        StrokeInfo info;
    };
    const std::vector<Row> rows{
        {StrokeType::NORMAL, {0.0, 1.0, 0.12, 0.06, 0.18, 0.3, 1.0}},
        {StrokeType::PUSH, {0.03, 1.05, 0.16, 0.3, 0.45, 0.4, 1.25}},
        {StrokeType::SNAP, {-0.05, 0.95, 0.08, 0.0, 0.18, 0.22, 0.7}},
        {StrokeType::SOFT, {0.0, 0.85, 0.22, 0.03, 0.25, 0.5, 0.8}},
    };
    for (const Row& r : rows) {
        const StrokeInfo& i = StrokeType::info(r.kind);
        EXPECT_EQ(i.vert_bias, r.info.vert_bias) << r.kind;
        EXPECT_EQ(i.speed_mul, r.info.speed_mul) << r.kind;
        EXPECT_EQ(i.strike_sec, r.info.strike_sec) << r.kind;
        EXPECT_EQ(i.follow_mps, r.info.follow_mps) << r.kind;
        EXPECT_EQ(i.follow_sec, r.info.follow_sec) << r.kind;
        EXPECT_EQ(i.practice_period, r.info.practice_period) << r.kind;
        EXPECT_EQ(i.practice_depth, r.info.practice_depth) << r.kind;
    }
}

TEST(StrokeTypeTest, NextCycles) {
    // A negative kind is cycled, not clamped first: -6 gives 3, whereas clamping it to 0 would
    // give 1.
    const std::vector<std::pair<int, int>> cases{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}, {-6, 3}};
    for (const auto& [k, want] : cases) EXPECT_EQ(StrokeType::next(k), want) << k;
}

TEST(StrokeTypeTest, VertBiasNeverTurnsALegalTipIntoAMiscue) {
    struct Case {
        const char* name;
        int kind;
        double side, vert, want;
    };
    // The safe radius is 0.749. In the case with side, (0.5, 0.54) lies inside at about 0.736, but
    // the bias makes it (0.5, 0.57), about 0.758. Side is kept and vert drops to sqrt(0.749 *
    // 0.749 - 0.25), about 0.558.
    const std::vector<Case> cases{
        {"push at the limit", StrokeType::PUSH, 0.0, 0.74, 0.749},
        {"snap at the limit", StrokeType::SNAP, 0.0, -0.74, -0.749},
        {"normal unchanged", StrokeType::NORMAL, 0.0, 0.74, 0.74},
        {"soft unchanged", StrokeType::SOFT, 0.2, -0.3, -0.3},
        {"push inside", StrokeType::PUSH, 0.1, 0.2, 0.23},
        {"snap inside", StrokeType::SNAP, 0.0, 0.3, 0.25},
        {"push with side", StrokeType::PUSH, 0.5, 0.54, std::sqrt(0.749 * 0.749 - 0.25)},
        // Already outside the safe radius: the bias stands.
        {"push from outside", StrokeType::PUSH, 0.0, 0.76, 0.79},
        {"snap across the centre", StrokeType::SNAP, 0.0, 0.02, -0.03},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StrokeType::vert_for(c.kind, c.side, c.vert), c.want, 1e-12) << c.name;
}

TEST(StrokeTypeTest, ParamsForCopiesEveryField) {
    // Fields are set on base after construction so that the loop can tell a copy of base from
    // parameters built afresh from the cloth.
    PhysicsParams base = PhysicsParams::with_cloth(ClothParams::slow());
    base.cushion_steps = 100;
    base.mu_cushion = 0.2;
    for (int k = 0; k < StrokeType::COUNT; ++k) {
        const PhysicsParams p = StrokeType::params_for(base, k);
        EXPECT_EQ(p.cloth.name, "slow");
        EXPECT_EQ(p.cushion_steps, 100);
        EXPECT_EQ(p.mu_cushion, 0.2);
        EXPECT_EQ(p.e_cushion, base.e_cushion);
        EXPECT_EQ(p.ball.mass, base.ball.mass);
        EXPECT_EQ(p.table.cushions.size(), 4u);
    }
}

// The break layout with the white ball to play.
std::vector<BallState> break_layout() {
    const std::array<Vec2, 3> pos{Vec2(-0.71, 0.1825), Vec2(-0.71, 0.0), Vec2(0.71, 0.0)};
    std::vector<BallState> balls(3);
    for (int i = 0; i < 3; ++i) {
        // The id equals the index, so cue id 0 below means the first position.
        balls[i].id = i;
        balls[i].pos = pos[i];
    }
    return balls;
}

void expect_same_shot(const ShotResult& a, const ShotResult& b) {
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    ASSERT_EQ(a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i) {
        EXPECT_EQ(a.events[i].type, b.events[i].type) << i;
        // Times are compared exactly: both runs should do the same arithmetic, so any difference
        // means that different inputs reached the simulator.
        EXPECT_EQ(a.events[i].time, b.events[i].time) << i;
        EXPECT_EQ(a.events[i].ball_a, b.events[i].ball_a) << i;
    }
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.frames.size(), b.frames.size());
    EXPECT_EQ(a.miscue, b.miscue);
}

// Each kind simulates as a direct shot with the biased vert, and the speed is passed on as given.
TEST(StrokeTypeTest, SimulateUsesBiasedVertAndGivenSpeed) {
    const BilliardSim sim;
    const auto balls = break_layout();
    // About 0.949 long, not a unit vector; the first event's speed of 3.0 below shows that this
    // length does not scale the shot.
    const Vec2 aim(0.9, -0.3);
    struct Case {
        int kind;
        double vert, sim_vert;
    };
    const std::vector<Case> cases{
        {StrokeType::NORMAL, 0.74, 0.74},
        {StrokeType::PUSH, 0.74, 0.749},
        {StrokeType::SNAP, -0.74, -0.749},
        {StrokeType::SOFT, 0.3, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ShotResult got = StrokeType::simulate(
            sim, balls, 0, {.stroke = c.kind, .speed = 3.0, .vert = c.vert, .dir = aim}, 0.0);
        // Gets the expected tip height directly, for example 0.749 for PUSH at 0.74, where the
        // plain bias would give 0.77.
        const ShotResult want = sim.simulate_shot(balls, 0, aim, 3.0, 0.0, c.sim_vert, 0.0, 0.0);
        expect_same_shot(got, want);
        EXPECT_FALSE(got.miscue);
        // Stops here on an empty list, since the next check reads the first event.
        ASSERT_FALSE(got.events.empty());
        EXPECT_NEAR(got.events[0].speed, 3.0, 1e-12);  // no speed factor applied here
        EXPECT_TRUE(got.frames.empty());
    }
    // A tip beyond the miscue limit stays a miscue, and frames are built when asked for.
    const ShotResult mis = StrokeType::simulate(
        sim, balls, 0, {.stroke = StrokeType::PUSH, .speed = 3.0, .vert = 0.9, .dir = aim}, 1.0 / 60);
    // The tip starts at 0.9, outside the safe radius, so vert_for leaves the biased 0.93 alone and
    // does not rescue the shot.
    EXPECT_TRUE(mis.miscue);
    EXPECT_FALSE(mis.frames.empty());
}

}  // namespace
