// The referee's reading of a "shot" message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "server/referee.h"

namespace {

using M = NetProtocol::Message;

// A valid shot with number 4. Each case makes one change to a fresh copy, so that change alone
// explains the error.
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
        // -1 when the number itself cannot be used. When another field is wrong it is still 4, so
        // a refusal can say which shot it answers.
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
        // The message goes through encode and decode first, so the referee reads it in the form it
        // has after crossing the network.
        const auto a = Referee::read_shot(NetProtocol::decode(NetProtocol::encode(m)));
        EXPECT_EQ(a.error, c.error) << c.name;
        EXPECT_EQ(a.seq, c.seq) << c.name;
    }
    M m = good_shot();
    // Only the sign of a break side counts: -0.3 is read as -1.0. The power of 7.0 is not refused
    // either but cut to 1.0, unlike the speed, where a value out of range is an error.
    m["break_side"] = -0.3;
    m["power"] = 7.0;
    const auto a = Referee::read_shot(NetProtocol::decode(NetProtocol::encode(m)));
    ASSERT_TRUE(a.break_side.has_value());
    EXPECT_EQ(*a.break_side, -1.0);
    EXPECT_EQ(a.input.shot.stroke, 1);
    EXPECT_DOUBLE_EQ(a.input.power, 1.0);  // shown only, kept in range
}

}  // namespace
