// The referee's plain part: reading a "shot" message, the break rack, a shot judged like the game
// judges it, and the verdict of a turn that ran out.
#include <gtest/gtest.h>

#include "ai/ai_brain.h"
#include "physics/billiard_sim.h"
#include "rules/rule_judge_3c.h"
#include "server/referee.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

using M = NetProtocol::Message;

M good_shot() {
    M m = NetProtocol::shot_input(
        {.stroke = 1, .aim_deg = 10.0, .speed = 3.0, .side = 0.1, .vert = -0.2, .elevation_deg = 5.0}, 0.6);
    m["t"] = "shot";
    m["seq"] = 4;
    return m;
}

TEST(ServerReferee, ReadsShotMessages) {
    struct Case {
        const char* name;
        std::function<void(M&)> change;
        std::string error;  // "" when the shot is taken
        int seq;
    };
    const Case cases[] = {
        {"good", [](M&) {}, "", 4},
        {"no seq", [](M& m) { m.erase("seq"); }, "샷 순서 번호가 없어요", -1},
        {"seq a text", [](M& m) { m["seq"] = "4"; }, "샷 순서 번호가 잘못됐어요", -1},
        {"seq negative", [](M& m) { m["seq"] = -1; }, "샷 순서 번호가 잘못됐어요", -1},
        {"seq real truncates", [](M& m) { m["seq"] = 4.9; }, "", 4},
        {"missing speed", [](M& m) { m.erase("speed"); }, "샷 값 'speed' 가 없어요", 4},
        {"speed zero", [](M& m) { m["speed"] = 0.0; }, "힘이 범위를 벗어났어요", 4},
        {"tip too far", [](M& m) { m["side"] = 1.5; }, "당점이 범위를 벗어났어요", 4},
        {"stroke 4", [](M& m) { m["stroke"] = 4; }, "스트로크 종류가 잘못됐어요", 4},
        {"break side a text", [](M& m) { m["break_side"] = "left"; }, "브레이크 방향이 잘못됐어요", 4},
    };
    for (const Case& c : cases) {
        M m = good_shot();
        c.change(m);
        const auto a = Referee::read_shot(NetProtocol::decode(NetProtocol::encode(m)));
        EXPECT_EQ(a.error, c.error) << c.name;
        EXPECT_EQ(a.seq, c.seq) << c.name;
    }
    M m = good_shot();
    m["break_side"] = -0.3;
    m["power"] = 7.0;
    const auto a = Referee::read_shot(NetProtocol::decode(NetProtocol::encode(m)));
    ASSERT_TRUE(a.break_side.has_value());
    EXPECT_EQ(*a.break_side, -1.0);
    EXPECT_EQ(a.input.shot.stroke, 1);
    EXPECT_DOUBLE_EQ(a.input.power, 1.0);  // shown only, kept in range
}

TEST(ServerReferee, PlaysLikeTheGameAndJudgesTheRightBall) {
    const auto rack = Referee::rack(1, -1.0);
    ASSERT_EQ(rack.size(), 3u);
    EXPECT_DOUBLE_EQ(rack[1].pos.y, -0.1825);  // the breaker's ball on its side
    MatchState st = MatchState::create(10, {"a", "b"}, {0, 1});
    st.current = 1;  // yellow shoots
    Referee::Input in;
    in.shot.aim_deg = 3.0;
    in.shot.speed = 2.5;
    in.shot.stroke = 2;
    const auto o = Referee::play(rack, st, true, 0, in);
    // The same shot through the game's own road on the same cloth.
    const BilliardSim sim(Referee::params(0));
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

TEST(ServerReferee, TimeoutPassesTheTurn) {
    MatchState st = MatchState::create(10, {"a", "b"}, {0, 1});
    const ShotVerdict v = Referee::timeout_verdict();
    EXPECT_FALSE(v.scored);
    EXPECT_EQ(v.first_object_id, -1);
    st.apply(v);
    EXPECT_EQ(st.current, 1);
    EXPECT_EQ(st.scores[0], 0);
}

}  // namespace
