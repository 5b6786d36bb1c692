/*
 * Plays simulated shots from the break layout and checks the judge's verdicts against the events
 * the simulator reports. The helpers count cushions and find the second contact without using the
 * judge's code, so the fan test compares two separate readings of one shot. The fixture gives each
 * test its own simulator and a rack with ball 0 as the breaker's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "physics/billiard_sim.h"
#include "rules/match_state.h"
#include "rules/rule_judge_3c.h"

namespace {

// The index doubles as the ball id, so rack[2] is the red ball.
std::vector<BallState> layout(const std::array<Vec2, 3>& pos) {
    std::vector<BallState> balls(3);
    for (int i = 0; i < 3; ++i) {
        balls[i].id = i;
        balls[i].pos = pos[i];
    }
    return balls;
}

// Angles run from +x towards +y: 0 points up the table from the cue balls to the red's end.
Vec2 dir_deg(double deg) {
    const double a = deg * std::numbers::pi / 180.0;
    return Vec2(std::cos(a), std::sin(a));
}

// The limit is exclusive: a cushion at exactly the time of the second contact is not counted.
int cue_cushions(const ShotResult& r, int cue, double until) {
    int n = 0;
    for (const ShotEvent& e : r.events)
        if (e.type == ShotEvent::BALL_CUSHION && e.ball_a == cue && e.time < until) ++n;
    return n;
}

// Time of the cue ball's first contact with a ball other than `first`, or -1.
double second_contact(const ShotResult& r, int cue, int first) {
    // Takes the first match in list order, so it gives the earliest contact only when the events
    // are in time order; the judge sorts for itself.
    for (const ShotEvent& e : r.events) {
        if (e.type != ShotEvent::BALL_BALL) continue;
        if (e.ball_a != cue && e.ball_b != cue) continue;
        const int other = e.ball_a == cue ? e.ball_b : e.ball_a;
        if (other != first) return e.time;
    }
    return -1.0;
}

class JudgeSimTest : public ::testing::Test {
protected:
    const BilliardSim sim;
    const std::vector<BallState> rack = layout(MatchState::break_positions(0));
};

TEST_F(JudgeSimTest, StraightAtRedFromTheBreak) {
    const Vec2 aim = rack[2].pos - rack[0].pos;
    const ShotResult r = sim.simulate_shot(rack, 0, aim, 1.5, 0.0, 0.0, 0.0, 0.0);
    const ShotVerdict v = RuleJudge3C::judge_shot(r.events, 0, r.miscue, true);
    EXPECT_EQ(v.first_object_id, RuleJudge3C::RED_ID);
    EXPECT_FALSE(v.foul);
}

TEST_F(JudgeSimTest, BreakHittingYellowFirstIsAFoul) {
    // White starts at (-0.71, 0.1825) and yellow at (-0.71, 0), so a shot along -y meets yellow
    // first.
    const ShotResult r = sim.simulate_shot(rack, 0, Vec2(0.0, -1.0), 2.0, 0.0, 0.0, 0.0, 0.0);
    const ShotVerdict v = RuleJudge3C::judge_shot(r.events, 0, r.miscue, true);
    EXPECT_EQ(v.first_object_id, 1);
    EXPECT_TRUE(v.foul);
    EXPECT_FALSE(v.scored);
    EXPECT_EQ(v.reason, "초구는 빨간 공을 먼저 맞혀야 해서 반칙 (득점 아님)");
    // Outside a break the same shot is an ordinary one.
    const ShotVerdict plain = RuleJudge3C::judge_shot(r.events, 0, r.miscue);
    EXPECT_FALSE(plain.foul);
}

TEST_F(JudgeSimTest, MiscueIsAFoul) {
    const Vec2 aim = rack[2].pos - rack[0].pos;
    const ShotResult r = sim.simulate_shot(rack, 0, aim, 4.0, 0.76, 0.0, 0.0, 0.0);
    ASSERT_TRUE(r.miscue);
    // The judge tests the break rule before the miscue, so this reason appears only if the cue
    // ball touched red first or no ball at all.
    const ShotVerdict v = RuleJudge3C::judge_shot(r.events, 0, r.miscue, true);
    EXPECT_TRUE(v.foul);
    EXPECT_EQ(v.reason, "미스큐라서 반칙 (득점 아님)");
}

TEST_F(JudgeSimTest, ShotAwayFromTheBallsTouchesNone) {
    const ShotResult r = sim.simulate_shot(rack, 0, Vec2(-1.0, 0.0), 1.0, 0.0, 0.0, 0.0, 0.0);
    const ShotVerdict v = RuleJudge3C::judge_shot(r.events, 0, r.miscue);
    EXPECT_EQ(v.first_object_id, -1);
    EXPECT_EQ(v.reason, "공을 하나도 못 맞힘");
    EXPECT_GE(v.cushions_before_second, 1);
    // Without a second ball the judge counts all cue-ball cushions, hence a limit beyond the end
    // of the shot.
    EXPECT_EQ(v.cushions_before_second, cue_cushions(r, 0, 1e9));
}

// Over a fan of simulated shots the verdict agrees with the events: a point exactly when both object balls
// are touched with three cushions strictly before the second contact (no simulated contact lands in the tie
// window here), and at least one of the shots scores.
TEST_F(JudgeSimTest, FanOfShotsAgreesWithTheirEvents) {
    int scored = 0;
    for (int cue : {0, 1}) {
        const std::vector<BallState> balls = layout(MatchState::break_positions(cue));
        // 180 directions, three side values and two cue balls make 1080 shots.
        for (double deg = -180.0; deg < 180.0; deg += 2.0) {
            for (double side : {-0.4, 0.0, 0.4}) {
                const ShotResult r = sim.simulate_shot(balls, cue, dir_deg(deg), 3.5, side, 0.0, 0.0, 0.0);
                // Not judged as a break: otherwise touching the other cue ball first would be a
                // foul and could not score, whatever the cushions.
                const ShotVerdict v = RuleJudge3C::judge_shot(r.events, cue, r.miscue);
                ASSERT_FALSE(r.truncated);
                const double t2 = v.first_object_id >= 0 ? second_contact(r, cue, v.first_object_id) : -1.0;
                // t2 is -1 when either object ball was missed. Cushions at 0.5, 0.9 and 1.3 s with
                // the second contact at 1.6 s want a point; a contact at 1.1 s leaves two cushions
                // and wants none.
                const bool want = t2 >= 0.0 && cue_cushions(r, cue, t2) >= 3;
                EXPECT_EQ(v.scored, want)
                    << "cue " << cue << " aim " << deg << " side " << side << ": " << v.reason;
                if (v.scored) {
                    ++scored;
                    EXPECT_EQ(v.cushions_before_second, cue_cushions(r, cue, t2));
                    EXPECT_EQ(v.reason, "득점 (쿠션 " + std::to_string(v.cushions_before_second) + "번)");
                }
            }
        }
    }
    // If nothing scored, the loop would have compared only failures and never checked the scoring
    // branch.
    EXPECT_GT(scored, 0);
}

}  // namespace
