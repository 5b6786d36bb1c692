// The shot road: a shot played in a match like the game plays it, the two steps of the game screen against
// the one call, where the balls come to rest, and the verdict of a turn that ran out.
#include "rules/shot_road.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics/billiard_sim.h"
#include "rules/rule_judge_3c.h"
#include "shot/stroke_type.h"

namespace {

TEST(ShotRoad, PlaysLikeTheGameAndJudgesTheRightBall) {
    const auto rack = ShotRoad::rack(1, -1.0);
    ASSERT_EQ(rack.size(), 3u);
    EXPECT_DOUBLE_EQ(rack[1].pos.y, -0.1825);  // the breaker's ball on its side
    MatchState st = MatchState::create(10, {"a", "b"}, {0, 1});
    st.current = 1;  // yellow shoots
    Shot in;
    in.aim_deg = 3.0;
    in.speed = 2.5;
    in.stroke = 2;
    const auto o = ShotRoad::play(rack, st, true, 0, in);
    // The same shot through the game's own road on the same cloth.
    const BilliardSim sim(ShotRoad::params(0));
    const double a = 3.0 * M_PI / 180.0;
    const ShotResult direct = StrokeType::simulate(
        sim, rack, 1, {.stroke = 2, .speed = 2.5, .dir = Vec2(std::cos(a), std::sin(a))}, 1.0 / 60);
    ASSERT_EQ(o.result.frames.size(), direct.frames.size());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(o.after[i].pos.x, direct.frames.back().balls[i].pos.x);
    const ShotVerdict v = RuleJudge3C::judge_shot(direct.events, 1, direct.miscue, true);
    EXPECT_EQ(o.verdict.scored, v.scored);
    EXPECT_EQ(o.verdict.reason, v.reason);
    EXPECT_EQ(o.state.shots[1], 1);
    EXPECT_FALSE(o.result.frames.empty());
    EXPECT_EQ(o.before[1].pos.y, rack[1].pos.y);
}

// The game screen strikes when the roll starts and judges when it ends; the server plays in one call. Both
// give the same outcome for the same shot, a match's seat and a shot outside a match alike.
TEST(ShotRoad, TheTwoStepsGiveTheOneCallsOutcome) {
    const auto rack = ShotRoad::rack(0, 1.0);
    const BilliardSim sim(ShotRoad::params(1));
    MatchState st = MatchState::create(5, {"a", "b"}, {0, 1});
    st.current = 1;
    st.innings = {1, 1};
    struct Case {
        const char* name;
        Shot shot;
        bool is_break;
    };
    const Case cases[] = {
        {"soft stroke on the break", {.stroke = 3, .aim_deg = 2.0, .speed = 3.0, .side = 0.2}, true},
        {"push with elevation",
         {.stroke = 1, .aim_deg = -163.56, .speed = 5.5, .vert = 0.3, .elevation_deg = 6.0},
         false},
        {"a miscue", {.aim_deg = 40.0, .speed = 2.0, .side = 0.9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShotOutcome one = ShotRoad::play(rack, st, c.is_break, 1, c.shot);
        const ShotOutcome two = ShotRoad::judge(
            StrokeType::simulate(sim, rack, 1, c.shot, ShotRoad::FRAME_DT), rack, 1, c.is_break, st);
        const ShotOutcome free = ShotRoad::play(sim, rack, 1, c.is_break, c.shot, ShotRoad::FRAME_DT);
        for (const ShotOutcome* o : {&two, &free}) {
            ASSERT_EQ(o->result.events.size(), one.result.events.size());
            EXPECT_EQ(o->result.duration, one.result.duration);
            EXPECT_EQ(o->result.miscue, one.result.miscue);
            ASSERT_EQ(o->after.size(), one.after.size());
            for (size_t i = 0; i < one.after.size(); ++i) EXPECT_EQ(o->after[i].pos, one.after[i].pos);
            EXPECT_EQ(o->verdict.reason, one.verdict.reason);
            EXPECT_EQ(o->verdict.foul, one.verdict.foul);
        }
        EXPECT_EQ(two.state.shots, one.state.shots);
        EXPECT_EQ(two.state.current, one.state.current);
        EXPECT_EQ(one.state.shots[1], 1);                         // the seat at the table shot
        EXPECT_EQ(free.state.shots, (std::array<int, 2>{0, 0}));  // outside a match nothing was applied
    }
}

// Where the balls come to rest: the last frame, else the end of the result, else the table as it stood;
// always at rest.
TEST(ShotRoad, BallsAfterAShotWithAndWithoutFrames) {
    const auto rack = ShotRoad::rack(0, 1.0);
    const BilliardSim sim(ShotRoad::params(1));
    const Shot shot{.aim_deg = 8.0, .speed = 4.0, .side = -0.3};
    const ShotResult framed = StrokeType::simulate(sim, rack, 0, shot, ShotRoad::FRAME_DT);
    const ShotResult bare = StrokeType::simulate(sim, rack, 0, shot, 0.0);
    ASSERT_TRUE(bare.frames.empty());
    std::vector<BallState> moved = rack;
    moved[0].vel = {1.0, 0.0};  // a table whose balls still carry a velocity is put at rest
    struct Case {
        const char* name;
        const ShotResult* result;
        std::function<Vec2(int)> want;
        bool orientation_from_frames;
    };
    const Case cases[] = {
        {"frames", &framed, [&](int i) { return framed.frames.back().balls[i].pos; }, true},
        {"no frames", &bare,
         [&](int i) {
             const BallPhys b = bare.ball_at(i, bare.duration);
             return Vec2(b.px, b.py);
         },
         false},
        {"neither (rebuilt from nothing)", nullptr, [&](int i) { return rack[i].pos; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BallState> after = ShotRoad::at_rest(c.result ? *c.result : ShotResult(), moved);
        ASSERT_EQ(after.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(after[i].id, i);
            EXPECT_EQ(after[i].pos, c.want(i));
            EXPECT_EQ(after[i].vel, Vec2());
            EXPECT_EQ(after[i].motion, 0);
            if (c.orientation_from_frames) {
                EXPECT_EQ(after[i].orientation.w, framed.frames.back().balls[i].orientation.w);
            }
        }
    }
    // With or without frames the balls end on the same spots.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ShotRoad::at_rest(framed, rack)[i].pos, ShotRoad::at_rest(bare, rack)[i].pos);
}

TEST(ShotRoad, TimeoutPassesTheTurn) {
    MatchState st = MatchState::create(10, {"a", "b"}, {0, 1});
    const ShotVerdict v = ShotRoad::timeout_verdict();
    EXPECT_FALSE(v.scored);
    EXPECT_EQ(v.first_object_id, -1);
    st.apply(v);
    EXPECT_EQ(st.current, 1);
    EXPECT_EQ(st.scores[0], 0);
}

}  // namespace
