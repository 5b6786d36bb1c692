/*
 * Checks the verdicts of RuleJudge3C::judge_shot against hand-written event lists, so no physics
 * has to run. Small builders make one ShotEvent each, the rows of a table arrange them into shots,
 * and one parameterized test hands each row to the judge and compares the whole verdict. Ball 0 is
 * white, 1 is yellow and 2 is red. Times are in seconds and settle which cushions came before the
 * second ball; contacts with equal times fall back on their place in the list. Two plain tests add
 * a two-digit cushion count and the initial values of a verdict.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rule_judge_3c.h"

namespace {

// The strike is at time 0, earlier than the other events of the table. The judge must not depend
// on it: OutOfOrderScoring has it in the middle of the list, and OutOfOrderFirstBall leaves it
// out, yet both expect an ordinary verdict.
ShotEvent strike(int ball) {
    ShotEvent e;
    e.type = ShotEvent::CUE_STRIKE;
    e.time = 0.0;
    e.ball_a = ball;
    return e;
}
// Stores a and b as given, without sorting them. The rows pass the lower id first, so a cue ball
// with the higher id ends up in ball_b, and the judge has to look for it in both fields.
ShotEvent balls(double t, int a, int b) {
    ShotEvent e;
    e.type = ShotEvent::BALL_BALL;
    e.time = t;
    e.ball_a = a;
    e.ball_b = b;
    return e;
}
// The second argument is the ball, not the cushion: cushion(0.2, 2) is red touching cushion 0.
// Outside SCORING the rows leave id at 0, and repeated touches of that one cushion still count
// separately, as the three in CushionsBeforeFirstBallCount do.
ShotEvent cushion(double t, int ball, int id = 0) {
    ShotEvent e;
    e.type = ShotEvent::BALL_CUSHION;
    e.time = t;
    e.ball_a = ball;
    e.cushion = id;
    return e;
}
// Used by SCORING alone, at 2.0 s, after the deciding contact at 1.2 s. It puts an event that is
// neither a contact nor a strike into the list, and the count is still expected to be 3.
ShotEvent phase(double t, int ball, int motion) {
    ShotEvent e;
    e.type = ShotEvent::MOTION_CHANGE;
    e.time = t;
    e.ball_a = ball;
    e.motion = motion;
    return e;
}

// One row: the judge's input down to is_break, then the expected verdict. Rows are filled by
// position, and the four bools stand side by side, so swapping two of them would still compile and
// quietly change what is tested.
struct JudgeCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // In list order, which need not be time order.
    std::vector<ShotEvent> events;
    int cue;
    bool miscue;
    bool is_break;
    bool scored;
    bool foul;
    // The object ball the cue ball touched first by time, or -1 if it touched none. In
    // OutOfOrderFirstBall ball 2 is listed first at 0.8 s, but ball 1 at 0.5 s is expected.
    int first;
    // Cushions of the cue ball alone, up to the second object ball. Without a second ball all of
    // them count: NoBallTouched expects 2. A cushion tied with the second ball is left out, so
    // TiedCushionAfterThreeStillScores expects 3 and not 4.
    int cushions;
    std::string reason;
};

class JudgeTable : public ::testing::TestWithParam<JudgeCase> {};

// Uses EXPECT throughout, so one run shows each field that differs and not just the first. The
// reason is compared as exact text, which means that any change of wording in the judge has to be
// made in the table too.
TEST_P(JudgeTable, Verdict) {
    const JudgeCase& c = GetParam();
    const ShotVerdict v = RuleJudge3C::judge_shot(c.events, c.cue, c.miscue, c.is_break);
    EXPECT_EQ(v.scored, c.scored);
    EXPECT_EQ(v.foul, c.foul);
    EXPECT_EQ(v.first_object_id, c.first);
    EXPECT_EQ(v.cushions_before_second, c.cushions);
    EXPECT_EQ(v.reason, c.reason);  // byte for byte
}

// Cue ball 0: red at 0.1 s, cushions at 0.3, 0.5 and 0.9 s, yellow at 1.2 s.
const std::vector<ShotEvent> SCORING{strike(0),          balls(0.1, 0, 2),   cushion(0.3, 0, 2),
                                     cushion(0.5, 0, 0), cushion(0.9, 0, 3), balls(1.2, 0, 1),
                                     phase(2.0, 0, 0)};

// The half-microsecond and two-microsecond rows pin the tie window from both sides. With the
// second ball at 1.2 s and two cushions before it, a third cushion 0.5 µs away, earlier or later,
// counts as simultaneous and gets the tie reason; 2 µs later it is simply too late. The tie reason
// needs exactly that third cushion: with one cushion before the tie the row expects the plain "too
// few" reason. The lambda turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeTable,
    ::testing::Values(
        JudgeCase{"ThreeCushionsBeforeSecondBall", SCORING, 0, false, false, true, false, 2, 3,
                  "득점 (쿠션 3번)"},
        JudgeCase{"ThirdCushionHalfMicrosecondAfterSecondBall",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), cushion(0.5, 0), balls(1.2, 0, 1),
                   cushion(1.2 + 0.5e-6, 0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  2,
                  "세 번째 쿠션과 두 번째 공에 동시에 닿아 인정 안 됨 (먼저 닿은 쿠션 2번)"},
        JudgeCase{"ThirdCushionHalfMicrosecondBeforeSecondBall",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), cushion(0.5, 0), cushion(1.2 - 0.5e-6, 0),
                   balls(1.2, 0, 1)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  2,
                  "세 번째 쿠션과 두 번째 공에 동시에 닿아 인정 안 됨 (먼저 닿은 쿠션 2번)"},
        JudgeCase{"ThirdCushionTwoMicrosecondsAfterSecondBall",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), cushion(0.5, 0), balls(1.2, 0, 1),
                   cushion(1.2 + 2e-6, 0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  2,
                  "두 번째 공 전에 쿠션 2번뿐"},
        JudgeCase{"TiedCushionButTooFew",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), balls(1.2, 0, 1), cushion(1.2, 0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  1,
                  "두 번째 공 전에 쿠션 1번뿐"},
        JudgeCase{"TiedCushionAfterThreeStillScores",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), cushion(0.5, 0), cushion(0.9, 0),
                   balls(1.2, 0, 1), cushion(1.2, 0)},
                  0,
                  false,
                  false,
                  true,
                  false,
                  2,
                  3,
                  "득점 (쿠션 3번)"},
        JudgeCase{"NoCushionBeforeSecondBall",
                  {strike(0), balls(0.1, 0, 2), balls(0.4, 0, 1), cushion(0.9, 0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  0,
                  "두 번째 공 전에 쿠션 0번뿐"},
        JudgeCase{"CushionsBeforeFirstBallCount",
                  {strike(0), cushion(0.1, 0), cushion(0.2, 0), cushion(0.3, 0), balls(0.5, 0, 2),
                   balls(0.8, 0, 1)},
                  0,
                  false,
                  false,
                  true,
                  false,
                  2,
                  3,
                  "득점 (쿠션 3번)"},
        JudgeCase{"FirstBallAgainIsNoSecond",
                  {strike(0), balls(0.1, 0, 2), cushion(0.3, 0), cushion(0.5, 0), cushion(0.9, 0),
                   balls(1.2, 0, 2)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  3,
                  "두 번째 공을 못 맞힘"},
        JudgeCase{"ObjectBallHitsOtherObjectBall",
                  {strike(0), balls(0.1, 0, 2), balls(0.3, 1, 2), cushion(0.4, 0), cushion(0.6, 0),
                   cushion(0.8, 0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  3,
                  "두 번째 공을 못 맞힘"},
        JudgeCase{"NoBallTouched",
                  {strike(0), cushion(0.2, 0), cushion(0.7, 0), balls(0.9, 1, 2)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  -1,
                  2,
                  "공을 하나도 못 맞힘"},
        JudgeCase{"OtherBallsCushionsDoNotCount",
                  {strike(0), balls(0.1, 0, 2), cushion(0.2, 2), cushion(0.3, 2), cushion(0.4, 1),
                   cushion(0.5, 0), balls(0.9, 0, 1)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  1,
                  "두 번째 공 전에 쿠션 1번뿐"},
        // Yellow as cue ball: it is ball_b of a contact with white (the lower id comes first).
        JudgeCase{"YellowCueBallAsSecondOfPair",
                  {strike(1), balls(0.1, 1, 2), cushion(0.3, 1), cushion(0.5, 1), cushion(0.9, 1),
                   balls(1.2, 0, 1)},
                  1,
                  false,
                  false,
                  true,
                  false,
                  2,
                  3,
                  "득점 (쿠션 3번)"},
        // Contacts of one instant keep their list order.
        JudgeCase{"SameInstantKeepsListOrder",
                  {strike(0), balls(0.2, 0, 1), balls(0.2, 0, 2)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  1,
                  0,
                  "두 번째 공 전에 쿠션 0번뿐"},
        // Shuffled lists are judged as if ordered.
        JudgeCase{"OutOfOrderScoring",
                  {balls(1.2, 0, 1), cushion(0.9, 0), strike(0), cushion(0.3, 0), balls(0.1, 0, 2),
                   cushion(0.5, 0)},
                  0,
                  false,
                  false,
                  true,
                  false,
                  2,
                  3,
                  "득점 (쿠션 3번)"},
        JudgeCase{"OutOfOrderSecondBallBeforeThirdCushion",
                  {cushion(1.5, 0), balls(1.2, 0, 1), cushion(0.9, 0), balls(0.1, 0, 2), cushion(0.3, 0),
                   strike(0)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  2,
                  2,
                  "두 번째 공 전에 쿠션 2번뿐"},
        JudgeCase{"OutOfOrderFirstBall",
                  {balls(0.8, 0, 2), balls(0.5, 0, 1)},
                  0,
                  false,
                  false,
                  false,
                  false,
                  1,
                  0,
                  "두 번째 공 전에 쿠션 0번뿐"},
        // Fouls: the break rule outranks the miscue.
        JudgeCase{"BreakHittingYellowFirst",
                  {strike(0), balls(0.1, 0, 1), cushion(0.3, 0), cushion(0.5, 0), cushion(0.9, 0),
                   balls(1.2, 0, 2)},
                  0,
                  false,
                  true,
                  false,
                  true,
                  1,
                  3,
                  "초구는 빨간 공을 먼저 맞혀야 해서 반칙 (득점 아님)"},
        JudgeCase{"BreakMiscueHittingYellowFirst",
                  {strike(0), balls(0.1, 0, 1)},
                  0,
                  true,
                  true,
                  false,
                  true,
                  1,
                  0,
                  "초구는 빨간 공을 먼저 맞혀야 해서 반칙 (득점 아님)"},
        JudgeCase{"BreakMiscueHittingRedFirst",
                  {strike(0), balls(0.1, 0, 2)},
                  0,
                  true,
                  true,
                  false,
                  true,
                  2,
                  0,
                  "미스큐라서 반칙 (득점 아님)"},
        JudgeCase{"BreakScoringOffRed", SCORING, 0, false, true, true, false, 2, 3, "득점 (쿠션 3번)"},
        JudgeCase{"BreakTouchingNothing",
                  {strike(0), cushion(0.4, 0)},
                  0,
                  false,
                  true,
                  false,
                  false,
                  -1,
                  1,
                  "공을 하나도 못 맞힘"},
        JudgeCase{"MiscueOutranksScoring", SCORING, 0, true, false, false, true, 2, 3,
                  "미스큐라서 반칙 (득점 아님)"},
        JudgeCase{"MiscueTouchingNothing",
                  {strike(0)},
                  0,
                  true,
                  false,
                  false,
                  true,
                  -1,
                  0,
                  "미스큐라서 반칙 (득점 아님)"},
        JudgeCase{"EmptyEventList", {}, 0, false, false, false, false, -1, 0, "공을 하나도 못 맞힘"}),
    [](const ::testing::TestParamInfo<JudgeCase>& i) { return std::string(i.param.name); });

// Guards the number inside the reason against being fixed at 3 or cut to one digit.
TEST(JudgeTest, CountIsPrintedInTheReason) {
    std::vector<ShotEvent> ev{strike(0), balls(0.1, 0, 2)};
    // Cushions at 0.2, 0.3 and so on up to 1.3 s, so all twelve come before the second ball at 2.0
    // s and none falls into a tie.
    for (int i = 0; i < 12; ++i) ev.push_back(cushion(0.2 + 0.1 * i, 0));
    ev.push_back(balls(2.0, 0, 1));
    // Leaves is_break at its default. Red is touched first here, so the break rule could not
    // change the verdict either way.
    const ShotVerdict v = RuleJudge3C::judge_shot(ev, 0, false);
    EXPECT_TRUE(v.scored);
    EXPECT_EQ(v.cushions_before_second, 12);
    EXPECT_EQ(v.reason, "득점 (쿠션 12번)");
}

// A verdict nobody has filled in must read as "nothing happened": no point, no foul, no ball
// touched. The value -1 matters, because 0 is the id of a real ball.
TEST(JudgeTest, DefaultVerdict) {
    const ShotVerdict v;
    EXPECT_FALSE(v.scored);
    EXPECT_EQ(v.reason, "");
    EXPECT_EQ(v.first_object_id, -1);
    EXPECT_EQ(v.cushions_before_second, 0);
    EXPECT_FALSE(v.foul);
}

}  // namespace
