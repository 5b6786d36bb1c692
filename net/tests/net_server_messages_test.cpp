// What the server writes is what the client reads: each record and message built by the server's
// writers goes through the client's own readers and comes back whole.
#include "net/net_server_messages.h"

#include <gtest/gtest.h>

#include "net/net_messages.h"

namespace {

using NSM = NetServerMessages;
using V = NetProtocol::Value;

// Goes through the encoded text and back, so the readers get a freshly parsed value and anything
// the encoding drops or alters shows up in the checks.
V wire(const NetProtocol::Message& m) { return NetProtocol::decode(NetProtocol::encode(m)); }

TEST(NetServerMessages, SnapshotAndMatchMessagesReadBack) {
    NSM::Snapshot s;
    s.id = 123456;
    s.you = 1;
    s.seq = 7;
    s.settings.target = 15;
    s.settings.cloth = "slow";
    s.settings.chat = false;
    s.shot_time = 40;
    s.vs_ai = true;
    s.ai_id = "qman";
    s.break_pending = false;
    s.time_left = 12.5;
    s.cloth = 2;
    s.state = MatchState::create(15, {"나", "큐맨(AI)"}, {0, 1});
    s.state.scores = {3, 4};
    s.state.current = 1;
    // Gives three distinct positions, x running about -0.5, -0.1, 0.3 and y 0, 0.1, 0.2, so
    // swapped balls or coordinates can't pass for each other.
    for (int i = 0; i < 3; ++i) {
        BallState b;
        b.id = i;
        b.pos = Vec2(-0.5 + 0.4 * i, 0.1 * i);
        s.balls.push_back(b);
    }
    s.away = {false, true};
    std::string err;
    // The second argument of match_start is what must come back as the resume flag. The reader
    // reports trouble through err, which is checked before any field is looked at.
    const auto start =
        NetMessages::MatchStart::from_json(wire(NSM::match_start(NSM::snapshot(s), true)), &err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_TRUE(start.resume);
    const auto& m = start.match;
    EXPECT_EQ(m.id, 123456);
    EXPECT_EQ(m.you, 1);
    EXPECT_EQ(m.seq, 7);
    EXPECT_EQ(m.shot_time, 40);
    EXPECT_FALSE(m.settings.chat);
    EXPECT_EQ(m.settings.target, 15);
    EXPECT_EQ(m.ai_id, "qman");
    EXPECT_FALSE(m.break_pending);
    EXPECT_DOUBLE_EQ(m.time_left, 12.5);
    EXPECT_EQ(m.cloth, 2);
    EXPECT_EQ(m.state.scores[1], 4);
    EXPECT_EQ(m.state.player_names[1], "큐맨(AI)");
    // The count is asserted, not just expected, because the next line indexes the third ball and a
    // shorter list would be read out of range.
    ASSERT_EQ(m.balls.size(), 3u);
    // Exact equality on a double: the position in a snapshot must survive the text form without
    // any rounding.
    EXPECT_EQ(m.balls[2].pos.x, s.balls[2].pos.x);
    EXPECT_TRUE(m.away[1]);

    // A winner of -1 has to keep its sign through the text. No profile is handed to match_end
    // here, so the reader must report that there is none.
    const auto end = NetMessages::MatchEnd::from_json(wire(NSM::match_end(9, s.state, -1, "기권")), &err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_EQ(end.match, 9);
    EXPECT_EQ(end.winner, -1);
    EXPECT_EQ(end.reason, "기권");
    EXPECT_FALSE(end.has_profile);
}

TEST(NetServerMessages, ShotResultReadsBackWithExactAfter) {
    std::vector<BallState> before(3), after(3);
    ShotResult r;
    // Frames fall at 0, 1/60, 2/60 and 3/60 of a second, which is why the duration set below is
    // 3/60. Each ball moves 0.01 in x per frame, so every frame differs from the last.
    for (int f = 0; f < 4; ++f) {
        ShotFrame fr;
        fr.t = f / 60.0;
        for (int i = 0; i < 3; ++i) {
            BallState b;
            b.id = i;
            b.pos = Vec2(0.123456789 * i + 0.01 * f, -0.2);
            fr.balls.push_back(b);
        }
        r.frames.push_back(fr);
    }
    r.duration = 3 / 60.0;
    for (int i = 0; i < 3; ++i) {
        before[static_cast<size_t>(i)].id = after[static_cast<size_t>(i)].id = i;
        before[static_cast<size_t>(i)].pos = Vec2(-0.5 + 0.3 * i, 0.3);
        // Copies the resting positions from the last frame, so the exact comparison further down
        // has one and the same double on both sides.
        after[static_cast<size_t>(i)].pos = r.frames.back().balls[static_cast<size_t>(i)].pos;
    }
    ShotVerdict v;
    v.scored = true;
    v.reason = "득점";
    v.first_object_id = 2;
    v.cushions_before_second = 3;
    NSM::Input in;
    in.shot.aim_deg = -12.25;
    in.shot.speed = 4.5;
    in.shot.stroke = 3;
    in.power = 0.61;
    const MatchState st = MatchState::create(10, {"a", "b"}, {0, 1});
    std::string err;
    const auto got = NetMessages::ShotResultMsg::from_json(
        wire(NSM::shot_result(5, 8, 1, 30, in, before, r, after, v, st)), &err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_EQ(got.match, 5);
    EXPECT_EQ(got.seq, 8);
    EXPECT_EQ(got.by, 1);
    EXPECT_EQ(got.shot_time, 30);
    EXPECT_EQ(got.shot.stroke, 3);
    EXPECT_DOUBLE_EQ(got.power, 0.61);
    ASSERT_EQ(got.result.frames.size(), 4u);
    // The last frame holds the exact positions; earlier frames are quantised to 0.1 mm.
    EXPECT_EQ(got.result.frames.back().balls[1].pos.x, after[1].pos.x);
    // The tolerance is half a step of 0.0001. Rounded to the nearest step, 0.123456789 becomes
    // 0.1235, off by about 0.000043, which passes; cut down to 0.1234 it would be off by about
    // 0.000057 and fail.
    EXPECT_NEAR(got.result.frames[0].balls[1].pos.x, 0.123456789, 0.00005);
    EXPECT_TRUE(got.verdict.scored);
    EXPECT_EQ(got.verdict.first_object_id, 2);
}

TEST(NetServerMessages, LobbyRoomPeopleAndProfileReadBack) {
    NSM::LobbyRoom row;
    row.id = 3;
    row.title = "즐거운 한 판";
    row.locked = true;
    row.host = "방장";
    row.count = 1;
    row.ai = true;
    row.ai_name = "zu";
    NSM::Profile p;
    p.nick = "나";
    p.games = 4;
    p.average = 0.75;
    p.recent.push_back({0.5, "zu", "승"});
    std::string err;
    // The profile travels inside the lobby message, and its presence there is what has_profile
    // reports.
    const auto lobby = NetMessages::Lobby::from_json(wire(NSM::lobby({row}, 12, 4, NSM::profile(p))), &err);
    ASSERT_TRUE(err.empty()) << err;
    ASSERT_EQ(lobby.rooms.size(), 1u);
    EXPECT_EQ(lobby.rooms[0].title, "즐거운 한 판");
    EXPECT_TRUE(lobby.rooms[0].locked);
    EXPECT_TRUE(lobby.rooms[0].ai);
    EXPECT_EQ(lobby.online, 12);
    EXPECT_TRUE(lobby.has_profile);
    EXPECT_EQ(lobby.you.games, 4);
    ASSERT_EQ(lobby.you.recent.size(), 1u);
    EXPECT_EQ(lobby.you.recent[0].r, "승");

    NSM::RoomRecord rec;
    rec.title = "방";
    rec.you_host = true;
    rec.count = 2;
    rec.can_start = true;
    rec.seats = {"나", "zu(AI)"};
    // The room message carries its record under the "room" key, and this reader takes the record
    // itself, so it is pulled out of the message first.
    const auto room = NetMessages::RoomRecord::from_json(Json::get(wire(NSM::room(rec)), "room"), &err);
    ASSERT_TRUE(err.empty()) << err;
    EXPECT_EQ(room.seats[1], "zu(AI)");
    EXPECT_TRUE(room.can_start);

    NSM::Person me;
    me.nick = "나";
    me.me = true;
    me.state = "room";
    me.room_title = "방";
    NSM::AiRow ai;
    ai.id = "dia";
    ai.nick = "다이아";
    ai.games = 2;
    ai.state = "match";
    const auto people = NetMessages::People::from_json(wire(NSM::people({me}, {ai}, 30)));
    // No error string was passed to this reader, so the asserted count is what guards the indexing
    // below.
    ASSERT_EQ(people.people.size(), 1u);
    EXPECT_TRUE(people.people[0].me);
    // The total is passed separately from the list: 30 comes back although only one person is
    // listed.
    EXPECT_EQ(people.total, 30);
    ASSERT_EQ(people.ai.size(), 1u);
    EXPECT_EQ(people.ai[0].games, 2);
    EXPECT_EQ(people.ai[0].skill, "");
}

}  // namespace
