/*
 * Drives MatchState with ready-made verdicts and checks scores, innings, turns and the end of a
 * match. The builders hit, miss and foul stand in for a judge, and a table of shot strings replays
 * whole matches through apply(). The state decides by itself whose shot each verdict belongs to,
 * so the order of the calls is the whole input. The remaining tests cover initial values, the
 * average and the positions of the balls at the break.
 */
#include "rules/match_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ShotVerdict hit() {
    ShotVerdict v;
    v.scored = true;
    return v;
}
// A default verdict is neither scored nor foul, which apply() takes as a miss.
ShotVerdict miss() { return ShotVerdict{}; }
// Costs the shooter no points: in MFM the foul moves the turn on just as the misses do.
ShotVerdict foul() {
    ShotVerdict v;
    v.foul = true;
    v.reason = "시간 초과";
    return v;
}

// A record is playable without create(). The first player's inning is already open, hence innings
// 1 and 0; the other player's first one is counted when the turn arrives.
TEST(MatchStateTest, NewRecordHoldsTheDefaults) {
    MatchState m;
    EXPECT_EQ(m.target_points, 30);
    EXPECT_EQ(m.player_names[0], "\xed\x94\x8c\xeb\xa0\x88\xec\x9d\xb4\xec\x96\xb4 1");  // "플레이어 1"
    EXPECT_EQ(m.player_names[1], "\xed\x94\x8c\xeb\xa0\x88\xec\x9d\xb4\xec\x96\xb4 2");
    EXPECT_EQ(m.cue_ball_ids, (std::array<int, 2>{0, 1}));
    EXPECT_EQ(m.innings, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(m.current, 0);
    EXPECT_FALSE(m.last_chance);
    EXPECT_FALSE(m.is_over());
    EXPECT_EQ(m.winner(), -1);
}

// Uses the swapped cue balls {1, 0} so that a seat and a ball id cannot be confused: seat 0 is at
// the table but plays ball 1.
TEST(MatchStateTest, CreateCopiesTargetNamesAndCuesOnly) {
    MatchState m = MatchState::create(12, {"가", "나"}, {1, 0});
    EXPECT_EQ(m.target_points, 12);
    EXPECT_EQ(m.player_names[0], "가");
    EXPECT_EQ(m.player_names[1], "나");
    EXPECT_EQ(m.cue_ball_ids, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(m.scores, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(m.innings, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(m.current, 0);
    EXPECT_EQ(m.cue_ball_ids[m.current], 1);
}

// A match played shot by shot ('S' scored, 'M' missed, 'F' foul), each shot by whoever is at the table.
struct SequenceCase {
    const char* name;
    int target;
    const char* shots;
    std::array<int, 2> scores;
    std::array<int, 2> innings;
    // The turn is not passed once the match is over. After SSM with target 2 the last miss belongs
    // to seat 1, and current stays 1.
    int current;
    // Set when the breaker reaches the target, and it stays set after the equalising inning has
    // ended.
    bool last_chance;
    bool over;
    // -1 means both "still playing" and "draw"; only the over field tells them apart.
    int winner;
    std::array<int, 2> shots_taken;
    std::array<int, 2> high_run;
};

class MatchSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(MatchSequence, EndsInTheExpectedState) {
    const SequenceCase& c = GetParam();
    MatchState m = MatchState::create(c.target, {"A", "B"}, {0, 1});
    // Any letter other than S and F plays as a miss, so a typing error in a row goes unnoticed
    // here.
    for (const char* s = c.shots; *s; ++s) m.apply(*s == 'S' ? hit() : *s == 'F' ? foul() : miss());
    EXPECT_EQ(m.scores, c.scores);
    EXPECT_EQ(m.innings, c.innings);
    EXPECT_EQ(m.current, c.current);
    EXPECT_EQ(m.last_chance, c.last_chance);
    EXPECT_EQ(m.is_over(), c.over);
    EXPECT_EQ(m.winner(), c.winner);
    EXPECT_EQ(m.shots, c.shots_taken);
    EXPECT_EQ(m.high_run, c.high_run);
}

// SMSMMS with target 2, traced: A scores and misses, B scores and misses, A misses, B scores. That
// gives 1:2 after two innings and three shots each, and B wins without an equalising inning
// because A opened the match. High runs stay at 1, since each miss ends a run.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MatchSequence,
    ::testing::Values(
        // The breaker reaches the target: the other player gets the equalising inning.
        SequenceCase{"BreakerReachesTarget", 2, "SS", {2, 0}, {1, 1}, 1, true, false, -1, {2, 0}, {2, 0}},
        SequenceCase{"Draw", 2, "SSSS", {2, 2}, {1, 1}, 1, true, true, -1, {2, 2}, {2, 2}},
        SequenceCase{
            "BreakerWinsAfterEqualisingMiss", 2, "SSM", {2, 0}, {1, 1}, 1, true, true, 0, {2, 1}, {2, 0}},
        SequenceCase{
            "EqualisingInningFallsShort", 3, "SSSSM", {3, 1}, {1, 1}, 1, true, true, 0, {3, 2}, {3, 1}},
        SequenceCase{"FoulEndsEqualisingInning", 1, "SF", {1, 0}, {1, 1}, 1, true, true, 0, {1, 1}, {1, 0}},
        // The second player reaching the target first ends the match at once.
        SequenceCase{"SecondPlayerFirst", 2, "MSS", {0, 2}, {1, 1}, 1, false, true, 1, {1, 2}, {0, 2}},
        SequenceCase{
            "SecondPlayerAfterInnings", 2, "SMSMMS", {1, 2}, {2, 2}, 1, false, true, 1, {3, 3}, {1, 1}},
        // Misses and fouls pass the turn and open a new inning.
        SequenceCase{"MissesPassTurn", 10, "MFM", {0, 0}, {2, 2}, 1, false, false, -1, {2, 1}, {0, 0}},
        SequenceCase{"RunsAndHighRun", 10, "SSMSSSMS", {3, 3}, {2, 1}, 0, false, false, -1, {4, 4}, {2, 3}},
        // Nothing changes after the match is over, not even the shot counts.
        SequenceCase{"ApplyAfterOver", 2, "MSSSSMM", {0, 2}, {1, 1}, 1, false, true, 1, {1, 2}, {0, 2}},
        SequenceCase{"ApplyAfterDraw", 1, "SSSM", {1, 1}, {1, 1}, 1, true, true, -1, {1, 1}, {1, 1}}),
    [](const ::testing::TestParamInfo<SequenceCase>& i) { return std::string(i.param.name); });

// The run drops to 0 on a miss while the high run keeps its 2.
TEST(MatchStateTest, RunCountsTheShotJustAppliedAndResetsOnMiss) {
    MatchState m = MatchState::create(10, {"A", "B"}, {0, 1});
    m.apply(hit());
    m.apply(hit());
    EXPECT_EQ(m.run[0], 2);
    m.apply(miss());
    EXPECT_EQ(m.run[0], 0);
    EXPECT_EQ(m.high_run[0], 2);
}

// Sets the fields directly, as no played match is needed: 3 points in 2 innings give 1.5.
TEST(MatchStateTest, AverageIsScorePerInning) {
    MatchState m;
    m.scores = {3, 5};
    m.innings = {2, 0};
    EXPECT_DOUBLE_EQ(m.average(0), 1.5);
    EXPECT_DOUBLE_EQ(m.average(1), 0.0);  // no inning yet
    EXPECT_DOUBLE_EQ(m.average(2), 0.0);  // not a seat
}

struct BreakCase {
    int starter;
    double side;
    std::array<Vec2, 3> pos;
};

// Only the sign of side counts, and zero goes with the positive side: -0.3 gives -0.1825, while
// 0.0 and 5.0 give 0.1825. The starter picks which of balls 0 and 1 is moved off the middle line;
// red stays put. Positions are indexed by ball id.
TEST(MatchStateTest, BreakPositions) {
    const std::vector<BreakCase> cases{
        {0, 1.0, {Vec2(-0.71, 0.1825), Vec2(-0.71, 0.0), Vec2(0.71, 0.0)}},
        {1, -1.0, {Vec2(-0.71, 0.0), Vec2(-0.71, -0.1825), Vec2(0.71, 0.0)}},
        {0, 0.0, {Vec2(-0.71, 0.1825), Vec2(-0.71, 0.0), Vec2(0.71, 0.0)}},
        {0, -0.3, {Vec2(-0.71, -0.1825), Vec2(-0.71, 0.0), Vec2(0.71, 0.0)}},
        {1, 5.0, {Vec2(-0.71, 0.0), Vec2(-0.71, 0.1825), Vec2(0.71, 0.0)}},
    };
    for (const BreakCase& c : cases) {
        const auto got = MatchState::break_positions(c.starter, c.side);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, c.pos[i].x)
                << "starter " << c.starter << " side " << c.side << " ball " << i;
            EXPECT_DOUBLE_EQ(got[i].y, c.pos[i].y)
                << "starter " << c.starter << " side " << c.side << " ball " << i;
        }
    }
    const auto def = MatchState::break_positions();
    EXPECT_DOUBLE_EQ(def[0].y, 0.1825);
}

}  // namespace
