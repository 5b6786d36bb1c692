// Rooms, invitations, chat and the companion over loopback.
#include <chrono>
#include <thread>

#include "ai/daruv_lines.h"
#include "server/tests/server_fixture.h"

namespace {

TEST(ServerRooms, LockedRoomRefusesAWrongPasswordAndTakesTheRightOne) {
    TestServer ts;
    RawClient host(ts.port()), guest(ts.port()), third(ts.port());
    enter(host, "host1", "방장님");
    enter(guest, "guest2", "손오공");
    enter(third, "third3", "셋째");
    // The password has spaces at both ends and in the middle, which the cases below use to show
    // that it is compared exactly, without trimming.
    M create = room_create_msg("비밀 방", " 12 34 ", 10, 40);
    create["aim_line"] = false;
    auto room = open_room(host, create);
    ASSERT_TRUE(room.has_value());
    const V& rec = Json::get(*room, "room");
    EXPECT_TRUE(Json::boolean(rec, "locked", false));
    EXPECT_TRUE(Json::boolean(rec, "you_host", false));
    // One person alone cannot start; the same field is checked again once the guest is in.
    EXPECT_FALSE(Json::boolean(rec, "can_start", true));
    EXPECT_FALSE(Json::boolean(Json::get(rec, "settings"), "aim_line", true));
    EXPECT_EQ(Json::integer(Json::get(rec, "settings"), "shot_time", 0), 40);
    const int id = find_room(guest, "비밀 방");
    ASSERT_GE(id, 0);

    struct Case {
        const char* name;
        std::optional<std::string> pw;
        const char* answer;
    };
    // The order matters: the accepted password comes last, because it puts the guest in the room,
    // and the rest of the test needs them there.
    const Case cases[] = {
        {"no password", std::nullopt, "error"},
        {"trimmed password", std::string("12 34"), "error"},
        {"wrong password", std::string("1234"), "error"},
        {"exact password", std::string(" 12 34 "), "room"},
    };
    for (const Case& c : cases) {
        guest.send(room_join_msg(id, c.pw));
        auto got = guest.wait(c.answer);
        ASSERT_TRUE(got.has_value()) << c.name;
        if (std::string(c.answer) == "error") {
            EXPECT_EQ(Json::str(*got, "code"), "bad_room_pw") << c.name;
        }
    }
    // The host hears of the newcomer and may start now; a full room refuses a third person.
    std::optional<V> hr;
    // Earlier room messages may still be queued for the host, so up to five are read until one
    // shows two people.
    for (int i = 0; i < 5; ++i) {
        hr = host.wait("room");
        if (hr && Json::integer(Json::get(*hr, "room"), "count", 0) == 2) break;
    }
    ASSERT_TRUE(hr.has_value());
    EXPECT_TRUE(Json::boolean(Json::get(*hr, "room"), "can_start", false));
    // The third player sends the right password, so the full room is the only reason left to
    // refuse.
    third.send(room_join_msg(id, " 12 34 "));
    auto full = third.wait("error");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(Json::str(full.value(), "code"), "full");

    // Only the host changes settings; a kicked player is told and gets the lobby.
    M set = msg("room_set");
    set["settings"] = {{"target", 15}};
    guest.send(set);
    auto not_host = guest.wait("error");
    ASSERT_TRUE(not_host.has_value());
    EXPECT_EQ(Json::str(*not_host, "code"), "not_host");
    // The host has the right to change settings, so this refusal is about the value: 7 is not an
    // accepted target. The guest's 15 was refused for the sender, not for the number.
    set["settings"] = {{"target", 7}};
    host.send(set);
    EXPECT_EQ(Json::str(*host.wait("error"), "code"), "bad_settings");
    M kick = msg("room_kick");
    kick["nick"] = "손오공";
    host.send(kick);
    auto kicked = guest.wait("room_kicked");
    ASSERT_TRUE(kicked.has_value());
    EXPECT_FALSE(Json::str(*kicked, "msg").empty());
    EXPECT_TRUE(guest.wait("lobby").has_value());
}

TEST(ServerRooms, InvitationLetsTheInvitedInWithoutThePassword) {
    TestServer ts;
    RawClient host(ts.port()), friend_(ts.port());
    enter(host, "host1", "방장님");
    enter(friend_, "pal22", "친구");
    ASSERT_TRUE(open_room(host, room_create_msg("친구만", "zzz")).has_value());
    M inv = msg("invite");
    inv["nick"] = "친구";
    host.send(inv);
    auto ok = host.wait("invite_ok");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(Json::str(*ok, "nick"), "친구");
    auto got = friend_.wait("invite");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(Json::str(*got, "from"), "방장님");
    EXPECT_EQ(Json::str(*got, "room_title"), "친구만");
    // The room was opened with a password and none is given here; the invitation alone opens the
    // door.
    auto room = join_room(friend_, Json::integer(*got, "room", -1));
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(Json::get(Json::get(*room, "room"), "seats")[1], "친구");
    // Inviting someone who is not in the lobby is refused.
    host.send(inv);
    auto busy = host.wait("error");
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(Json::str(*busy, "for"), "invite");
}

TEST(ServerRooms, ChatReachesItsScopeOnly) {
    TestServer ts;
    RawClient l1(ts.port()), l2(ts.port()), r1(ts.port()), r2(ts.port());
    enter(l1, "lob1", "로비일");
    enter(l2, "lob2", "로비이");
    enter(r1, "room1", "방일");
    enter(r2, "room2", "방이");
    ASSERT_TRUE(open_room(r1, room_create_msg("수다방")).has_value());
    const int id = find_room(r2, "수다방");
    ASSERT_GE(id, 0);
    ASSERT_TRUE(join_room(r2, id).has_value());
    // Messages left from setting up are dropped, so the first chat each client sees below is one
    // sent by this test.
    for (RawClient* c : {&l1, &l2, &r1, &r2}) c->forget();

    M lobby_line = msg("chat");
    lobby_line["scope"] = "lobby";
    lobby_line["text"] = "  안녕하세요  ";
    // Both lines are sent before anyone reads, so a line that reached the wrong group would show
    // up as a second chat in the loops below.
    l1.send(lobby_line);
    M room_line = msg("chat");
    room_line["scope"] = "room";
    room_line["text"] = "한 판 해요";
    r1.send(room_line);
    for (RawClient* c : {&l1, &l2}) {
        auto got = c->wait("chat");
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(Json::str(*got, "scope"), "lobby");
        EXPECT_EQ(Json::str(*got, "from"), "로비일");
        // The text arrives without the spaces around it, and the sender gets the line back like
        // everyone else in the scope.
        EXPECT_EQ(Json::str(*got, "text"), "안녕하세요");
        EXPECT_FALSE(c->sees("chat", 0.1));
    }
    for (RawClient* c : {&r1, &r2}) {
        auto got = c->wait("chat");
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(Json::str(*got, "scope"), "room");
        EXPECT_EQ(Json::str(*got, "from"), "방일");
        EXPECT_FALSE(c->sees("chat", 0.1));
    }
    // Lobby chat from inside a room, an over-long text and room chat switched off are refused.
    r2.send(lobby_line);
    EXPECT_EQ(Json::str(*r2.wait("error"), "for"), "chat");
    M long_line = msg("chat");
    long_line["scope"] = "lobby";
    long_line["text"] = std::string(500, 'a');
    l2.send(long_line);
    EXPECT_EQ(Json::str(*l2.wait("error"), "code"), "too_long");
    M off = msg("room_set");
    off["settings"] = {{"chat", false}};
    r1.send(off);
    // Waiting for the changed room first makes sure the switch is in force before the next line is
    // sent; otherwise the line could still get through.
    ASSERT_TRUE(r2.wait("room").has_value());
    r2.send(room_line);
    EXPECT_EQ(Json::str(*r2.wait("error"), "code"), "chat_off");
}

TEST(ServerRooms, CompanionAnswersThinkingThenSaying) {
    TestServer ts;
    RawClient a(ts.port());
    enter(a, "asker1", "묻는이");
    // The helper's status arrives after entering without being asked for.
    ASSERT_TRUE(a.wait("helper_status").has_value());
    M ask = msg("helper_ask");
    ask["kind"] = "quick";
    // A quick question is sent as an index into HELPER_QUICK, and the server puts the text back
    // into the helper_thinking reply.
    ask["quick"] = 0;
    ask["linear"] = false;
    a.send(ask);
    auto th = a.wait("helper_thinking");
    ASSERT_TRUE(th.has_value());
    EXPECT_EQ(Json::str(*th, "question"), NetProtocol::HELPER_QUICK[0]);
    auto say = a.wait("helper_say");
    ASSERT_TRUE(say.has_value());
    // No table in the lobby: the companion says it cannot see one.
    EXPECT_EQ(Json::str(*say, "text"), DaruvLines::NO_INFO);

    // In a match against the companion it answers from a search on the table.
    M create = msg("room_create");
    create["title"] = "";
    a.send(create);
    ASSERT_TRUE(a.wait("match_start").has_value());
    ask["quick"] = 3;
    a.send(ask);
    ASSERT_TRUE(a.wait("helper_thinking").has_value());
    // This answer needs a search on the table, so it gets a longer wait than the lobby answer.
    auto answer = a.wait("helper_say", 10.0);
    ASSERT_TRUE(answer.has_value());
    // rfind with position 0 can match only at the very start, so this checks the opening of the
    // answer and leaves the rest free, since it depends on the position.
    EXPECT_EQ(Json::str(*answer, "text").rfind("힘은 ", 0), 0u) << Json::str(*answer, "text");
    EXPECT_EQ(Json::str(*answer, "voice_id"), "daruv");
    M bad = msg("helper_ask");
    bad["kind"] = "quick";
    bad["quick"] = 9;
    a.send(bad);
    EXPECT_EQ(Json::str(*a.wait("error"), "for"), "helper_ask");
}

TEST(ServerRooms, InvitedAiSitsUntilAPersonComesAndPlaysAtOnce) {
    TestServer ts;
    RawClient host(ts.port()), visitor(ts.port());
    enter(host, "host1", "방장님");
    enter(visitor, "visit2", "구경꾼");
    M inv = msg("invite_ai");
    inv["ai"] = "dia";
    host.send(inv);  // from the lobby: a room of the host's own with the AI player in it
    auto room = host.wait("room");
    ASSERT_TRUE(room.has_value());
    const V& rec = Json::get(*room, "room");
    EXPECT_EQ(Json::get(rec, "seats")[1], "다이아(AI)");
    // The AI player takes a seat but is not counted as a person: count is 1 and yet can_start is
    // true, unlike a room where one person sits alone.
    EXPECT_EQ(Json::integer(rec, "count", 0), 1);
    EXPECT_TRUE(Json::boolean(rec, "can_start", false));
    // The lobby shows an open AI room; whoever joins takes the AI player's seat and the match starts.
    std::optional<V> row;
    // Lobbies are read until one lists an AI room, up to 40 waits of 0.25 s. The row is copied out
    // because the message it came from is gone after each pass.
    for (int i = 0; i < 40 && !row; ++i) {
        auto l = visitor.wait("lobby", 0.25);
        if (l)
            for (const auto& r : Json::get(*l, "rooms"))
                if (Json::boolean(r, "ai", false)) row = r;
    }
    ASSERT_TRUE(row.has_value());
    // The lobby row gives the plain name, while the seat in the room adds "(AI)" to it.
    EXPECT_EQ(Json::str(*row, "ai_name"), "다이아");
    EXPECT_FALSE(Json::boolean(*row, "playing", true));
    visitor.send(room_join_msg(Json::integer(*row, "id", -1)));
    // Nobody sent room_start: the visitor's joining starts the match by itself.
    auto a = host.wait("match_start"), b = visitor.wait("match_start");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(Json::boolean(Json::get(*a, "match"), "vs_ai", true));
    // Two people now play each other, so vs_ai is false and the two snapshots must name different
    // seats.
    EXPECT_NE(Json::integer(Json::get(*a, "match"), "you", -1),
              Json::integer(Json::get(*b, "match"), "you", -1));
    M bad = msg("invite_ai");
    bad["ai"] = "nobody";
    visitor.send(bad);
    EXPECT_EQ(Json::str(*visitor.wait("error"), "code"), "no_ai");
}

TEST(ServerRooms, OwnerModeKeepsTheCompanionForItsOwner) {
    TestServer ts;
    RawClient player(ts.port()), boss(ts.port());
    enter(player, "plain1", "보통이");
    ASSERT_TRUE(player.wait("helper_status").has_value());
    M mode = msg("helper_mode");
    mode["mode"] = "owner";
    // The same mode message is used twice, first by an ordinary player and then by the operator,
    // so only the sender decides the outcome.
    player.send(mode);
    EXPECT_EQ(Json::str(*player.wait("error"), "code"), "not_operator");
    enter(boss, "boss1", "주인장", "op-secret-1");
    boss.send(mode);
    // The operator made the change, but the other player must hear of it too, without asking.
    auto st = player.wait("helper_status");
    ASSERT_TRUE(st.has_value());
    EXPECT_TRUE(Json::boolean(*st, "owner", false));
    M ask = msg("helper_ask");
    ask["kind"] = "chat";
    ask["text"] = "당점 어디 줘?";
    player.send(ask);
    EXPECT_EQ(Json::str(*player.wait("error"), "code"), "owner_mode");
    boss.send(ask);
    auto say = boss.wait("helper_say");
    ASSERT_TRUE(say.has_value());
    // The same question that was refused to the player is answered for the owner, and as a
    // whisper.
    EXPECT_TRUE(Json::boolean(*say, "whisper", false));
    // The owner leaves: the companion talks with everyone again.
    boss.drop();
    auto back = player.wait("helper_status");
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(Json::boolean(*back, "owner", true));
}

TEST(ServerRooms, RoomChangesReachEveryoneConcerned) {
    TestServer ts;
    RawClient host(ts.port()), mate(ts.port()), watcher(ts.port());
    enter(host, "host1", "방장님");
    enter(mate, "mate2", "짝꿍");
    enter(watcher, "watch3", "구경꾼");
    const auto lobby_count = [&](const std::string& title) {
        // The count of the room in the watcher's latest lobby, -1 when it is not listed.
        int count = -1;
        // Reads lobbies until none comes for 0.1 s, or 20 at most, so the last one wins and older
        // queued lists do not decide the answer.
        for (int i = 0; i < 20; ++i) {
            auto l = watcher.wait("lobby", 0.1);
            if (!l) break;
            // Reset for every lobby: a room that was in an earlier list but not in the latest must
            // give -1, not its old count.
            count = -1;
            for (const auto& r : Json::get(*l, "rooms"))
                if (Json::str(r, "title") == title) count = Json::integer(r, "count", 0);
        }
        return count;
    };
    ASSERT_TRUE(open_room(host, room_create_msg("모여라")).has_value());
    EXPECT_EQ(lobby_count("모여라"), 1);
    const int id = find_room(mate, "모여라");
    ASSERT_GE(id, 0);
    auto joined = join_room(mate, id);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(Json::integer(Json::get(*joined, "room"), "count", 0), 2);
    EXPECT_EQ(lobby_count("모여라"), 2);
    // The people list says where everyone is.
    std::optional<V> people;
    // The same draining as for the lobby, keeping the last people list, since earlier ones may
    // predate the join.
    for (int i = 0; i < 20; ++i) {
        auto p = watcher.wait("people", 0.1);
        if (!p) break;
        people = p;
    }
    ASSERT_TRUE(people.has_value());
    EXPECT_EQ(Json::integer(*people, "total", 0), 3);
    // The first row is the person who receives the list, here the watcher.
    EXPECT_TRUE(Json::boolean(Json::get(*people, "people")[0], "me", false));
    for (const auto& row : Json::get(*people, "people"))
        if (Json::str(row, "nick") == "짝꿍") {
            EXPECT_EQ(Json::str(row, "state"), "room");
            EXPECT_EQ(Json::str(row, "room_title"), "모여라");
        }
    // Leaving: the leaver gets the lobby, the one who stays a room of one, now as its host.
    host.forget();
    host.send(msg("room_leave"));
    EXPECT_TRUE(host.wait("lobby").has_value());
    auto left = mate.wait("room");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(Json::integer(Json::get(*left, "room"), "count", 0), 1);
    // The room outlives its host: the role passes to the one who stays, who learns it from this
    // message.
    EXPECT_TRUE(Json::boolean(Json::get(*left, "room"), "you_host", false));
    EXPECT_FALSE(host.sees("room", 0.1));
    mate.send(msg("room_leave"));
    EXPECT_TRUE(mate.wait("lobby").has_value());
    // With the last person gone the room disappears from the lobby instead of staying at a count
    // of 0.
    EXPECT_EQ(lobby_count("모여라"), -1);
}

TEST(ServerRooms, AKickedPlayerGetsOneLobbyAndThenOnlyRealChanges) {
    TestServer ts;
    RawClient host(ts.port()), guest(ts.port());
    enter(host, "host1", "방장님");
    enter(guest, "guest2", "손오공");
    ASSERT_TRUE(open_room(host, room_create_msg("내보낼 방")).has_value());
    const int id = find_room(guest, "내보낼 방");
    ASSERT_GE(id, 0);
    ASSERT_TRUE(join_room(guest, id).has_value());
    // Gives the target this room shows in a lobby, or -1 when the lobby does not list it, so a
    // missing room cannot pass for an unchanged one.
    const auto target_in = [&](const V& lobby) {
        for (const auto& r : Json::get(lobby, "rooms"))
            if (Json::integer(r, "id", -1) == id)
                return Json::integer(Json::get(r, "settings"), "target", -1);
        return -1;
    };

    guest.forget();
    M kick = msg("room_kick");
    kick["nick"] = "손오공";
    host.send(kick);
    ASSERT_TRUE(guest.wait("room_kicked").has_value());
    auto first = guest.wait("lobby");
    ASSERT_TRUE(first.has_value());
    // The first lobby after the kick shows the room with its target of 10. That value marks the
    // old state in the checks that follow.
    EXPECT_EQ(target_in(*first), 10);
    // The kick also set off the regular lobby broadcast; give it many of its intervals. The kicked
    // player has that lobby already, so the next lobby it gets is the one a real change brings.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    M set = msg("room_set");
    set["settings"] = {{"target", 15}};
    host.send(set);
    // A repeat of the unchanged lobby would be read here first and show 10; reading 15 proves that
    // nothing was sent in between.
    auto next = guest.wait("lobby");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(target_in(*next), 15) << "an unchanged lobby was sent again";
    // Asking for the lobby is always answered, unchanged or not.
    guest.send(msg("lobby"));
    auto asked = guest.wait("lobby");
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(target_in(*asked), 15);
    // One request brings one answer, and no broadcast follows it, since the content has not
    // changed.
    EXPECT_FALSE(guest.sees("lobby", 0.2));
}

}  // namespace
