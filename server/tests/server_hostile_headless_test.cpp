// Hostile input over loopback: broken frames get an error naming the request (or none), oversized
// frames and floods (of messages or of bare frames) cost the sender its connection, only whole messages
// keep a connection from idling out, the other players are served throughout, and the limits hold against
// guesses sent in parallel: logins, password hashes in flight and room passwords. Texts others read lose
// their control characters.
#include <chrono>
#include <map>
#include <thread>

#include "server/tests/server_fixture.h"

namespace {

TEST(ServerHostile, BrokenFramesAreAnsweredAndNothingBreaks) {
    TestServer ts;
    RawClient good(ts.port());
    enter(good, "calm1", "조용이");
    RawClient bad(ts.port());
    enter(bad, "rude2", "거친이");
    struct Case {
        const char* name;
        std::string frame;
        const char* code;
        const char* for_type;
    };
    const std::string huge = "1" + std::string(400, '0');
    const Case cases[] = {
        {"not JSON", "{\"t\":\"chat\",", "bad_message", ""},
        {"NaN literal", "{\"t\":\"shot\",\"aim_deg\":NaN}", "bad_message", ""},
        {"a list", "[1,2,3]", "bad_message", ""},
        {"no type", "{\"scope\":\"lobby\"}", "bad_message", ""},
        {"type not a text", "{\"t\":5}", "bad_message", ""},
        {"unknown type", "{\"t\":\"teleport\"}", "unknown_type", "teleport"},
        {"chat text a number", "{\"t\":\"chat\",\"scope\":\"lobby\",\"text\":42}", "bad_field", "chat"},
        {"number past any real", "{\"t\":\"room_join\",\"room\":" + huge + "}", "bad_message", ""},
        {"room id huge", "{\"t\":\"room_join\",\"room\":1e300}", "bad_field", "room_join"},
        {"room id negative", "{\"t\":\"room_join\",\"room\":-3}", "bad_field", "room_join"},
        {"room id a text", "{\"t\":\"room_join\",\"room\":\"1\"}", "bad_field", "room_join"},
        {"settings a list", "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":[1]}", "bad_field",
         "room_create"},
        {"target huge", "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":{\"target\":1e308}}",
         "bad_settings", "room_create"},
        {"target far below", "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":{\"target\":-1e300}}",
         "bad_settings", "room_create"},
        {"target past a long", "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":{\"target\":1e19}}",
         "bad_settings", "room_create"},
        {"shot clock huge", "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":{\"shot_time\":1e300}}",
         "bad_settings", "room_create"},
        {"shot clock past an int",
         "{\"t\":\"room_create\",\"title\":\"x\",\"settings\":{\"shot_time\":-3e9}}", "bad_settings",
         "room_create"},
        {"shot outside a match", "{\"t\":\"shot\",\"aim_deg\":0,\"seq\":0}", "no_match", "shot"},
        {"quick index huge", "{\"t\":\"helper_ask\",\"kind\":\"quick\",\"quick\":1e300}", "bad_field",
         "helper_ask"},
        {"over-long chat", "{\"t\":\"chat\",\"scope\":\"lobby\",\"text\":\"" + std::string(3000, 'x') + "\"}",
         "too_long", "chat"},
        {"nested deep", std::string(200, '[') + std::string(200, ']'), "bad_message", ""},
        {"password not a text", "{\"t\":\"login\",\"login\":\"abc\",\"pw\":[1]}", "bad_field", "login"},
    };
    for (const Case& c : cases) {
        bad.send_text(c.frame);
        auto e = bad.wait("error", 3.0);
        ASSERT_TRUE(e.has_value()) << c.name;
        EXPECT_EQ(Json::str(*e, "code"), c.code) << c.name;
        EXPECT_EQ(Json::str(*e, "for"), c.for_type) << c.name;
    }
    EXPECT_FALSE(bad.closed());
    // The calm player is still served.
    good.send(msg("stats"));
    EXPECT_TRUE(good.wait("stats").has_value());
}

// The server's count of connections once the closes it has answered have reached its hub (a client
// sees its close before the hub hears of it), or as it stands after two seconds.
int settled_connections(TestServer& ts, int expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ts.server->connections() != expected && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ts.server->connections();
}

TEST(ServerHostile, OversizedFrameAndFloodCloseTheSenderOnly) {
    TestServer ts([](ServerOptions& o) {
        o.max_frame = 4096;
        o.msg_rate = 20.0;
        o.msg_burst = 30.0;
    });
    RawClient good(ts.port());
    enter(good, "calm1", "조용이");
    {
        RawClient big(ts.port());
        ASSERT_TRUE(big.wait("hello").has_value());
        big.send_text("{\"t\":\"chat\",\"scope\":\"lobby\",\"text\":\"" + std::string(10000, 'y') + "\"}");
        EXPECT_TRUE(big.wait_closed(3.0));
    }
    {
        RawClient flood(ts.port());
        ASSERT_TRUE(flood.wait("hello").has_value());
        for (int i = 0; i < 200 && !flood.closed(); ++i) flood.send(msg("ping"));
        EXPECT_TRUE(flood.wait_closed(3.0));
    }
    good.send(msg("stats"));
    EXPECT_TRUE(good.wait("stats").has_value());
    EXPECT_EQ(settled_connections(ts, 1), 1);
}

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ServerHostile, FloodsOfControlAndContinuationFramesCloseTheSender) {
    TestServer ts([](ServerOptions& o) {
        o.msg_rate = 20.0;
        o.msg_burst = 30.0;
    });
    RawClient good(ts.port());
    enter(good, "calm1", "조용이");
    struct Case {
        const char* name;
        std::string bytes;
    };
    using F = RawClient;
    const Case cases[] = {
        {"pings", times(F::frame(0x9, true, ""), 200)},
        {"pings with a payload", times(F::frame(0x9, true, "are you there"), 200)},
        {"pongs", times(F::frame(0xA, true, ""), 200)},
        {"empty continuations", F::frame(0x1, false, "") + times(F::frame(0x0, false, ""), 200)},
        {"a message in one-byte pieces", F::frame(0x1, false, "{") + times(F::frame(0x0, false, " "), 200)},
    };
    for (const Case& c : cases) {
        RawClient flood(ts.port());
        ASSERT_TRUE(flood.wait("hello").has_value()) << c.name;
        flood.send_raw(c.bytes);
        EXPECT_TRUE(flood.wait_closed(3.0)) << c.name;
    }
    good.send(msg("stats"));
    EXPECT_TRUE(good.wait("stats").has_value());
    EXPECT_EQ(settled_connections(ts, 1), 1);
}

TEST(ServerHostile, OnlyWholeMessagesKeepAConnectionFromIdlingOut) {
    TestServer ts([](ServerOptions& o) { o.idle_sec = 1.0; });
    struct Case {
        const char* name;
        std::string first, every;  // sent once, then every quarter of a second
        bool stays;
    };
    using F = RawClient;
    const Case cases[] = {
        {"pings", "", F::frame(0x9, true, ""), false},
        {"pongs", "", F::frame(0xA, true, ""), false},
        {"empty continuations", F::frame(0x1, false, ""), F::frame(0x0, false, ""), false},
        {"a message that never ends", F::frame(0x1, false, "{"), F::frame(0x0, false, " "), false},
        {"whole messages", "", F::frame(0x1, true, "{\"t\":\"ping\"}"), true},
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const Case& c : cases) {
        clients.push_back(std::make_unique<RawClient>(ts.port()));
        ASSERT_TRUE(clients.back()->wait("hello").has_value()) << c.name;
        if (!c.first.empty()) clients.back()->send_raw(c.first);
    }
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (size_t k = 0; k < clients.size(); ++k)
            if (!clients[k]->closed()) clients[k]->send_raw(cases[k].every);
    }
    for (size_t k = 0; k < clients.size(); ++k)
        EXPECT_EQ(!clients[k]->closed(), cases[k].stays) << cases[k].name;
}

TEST(ServerHostile, IdleConnectionIsDropped) {
    TestServer ts([](ServerOptions& o) { o.idle_sec = 1.0; });
    RawClient quiet(ts.port());
    ASSERT_TRUE(quiet.wait("hello").has_value());
    EXPECT_TRUE(quiet.wait_closed(4.0));
}

// Answers of one request type from many connections, counted by their type and error code.
std::map<std::string, int> answers(std::vector<std::unique_ptr<RawClient>>& clients, double sec = 5.0) {
    std::map<std::string, int> n;
    for (auto& c : clients) {
        std::optional<V> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(sec);
        while (!got && std::chrono::steady_clock::now() < end) {
            if (c->sees("auth_ok", 0.0)) got = c->wait("auth_ok", 0.0);
            else if (c->sees("error", 0.02)) got = c->wait("error", 0.0);
        }
        if (!got) ++n["(none)"];
        else if (Json::str(*got, "t") == "auth_ok") ++n["auth_ok"];
        else ++n[Json::str(*got, "code")];
    }
    return n;
}

std::vector<std::unique_ptr<RawClient>> connections(int port, int count) {
    std::vector<std::unique_ptr<RawClient>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<RawClient>(port));
        EXPECT_TRUE(out.back()->wait("hello").has_value());
    }
    return out;
}

// Wrong passwords sent at once on many connections: each counts as it starts, so no more than the limit
// are tried, and the right password sent behind them is refused too.
TEST(ServerHostile, ParallelPasswordGuessesCountAsTheyStart) {
    TestServer ts([](ServerOptions& o) {
        o.login_fail_max = 5;
        o.addr_attempts_max = 1000;
        o.hash_jobs_max = 1000;
        o.hash_jobs_per_addr = 1000;
    });
    {
        RawClient owner(ts.port());
        enter(owner, "target1", "표적");
    }
    auto guessers = connections(ts.port(), 29);
    for (size_t i = 0; i + 1 < guessers.size(); ++i)
        guessers[i]->send(login_msg("target1", "guess-" + std::to_string(i)));
    guessers.back()->send(login_msg("target1", "secret-target1"));
    auto n = answers(guessers);
    EXPECT_EQ(n["bad_login"], 5);
    EXPECT_EQ(n["rate_limited"], 24);
    EXPECT_EQ(n["auth_ok"], 0);
}

// Password hashes in flight are bounded overall and per address; beyond, the entry is answered "busy"
// at once, and the slots come back when the hashes end.
TEST(ServerHostile, PasswordHashesInFlightAreBounded) {
    struct Case {
        const char* name;
        int overall, per_addr, accepted;
    };
    const Case cases[] = {
        {"per address", 32, 4, 4},
        {"overall", 3, 100, 3},
    };
    for (const Case& c : cases) {
        TestServer ts([&](ServerOptions& o) {
            o.hash_cost = Secrets::production();  // slow enough to be in flight together
            o.hash_jobs_max = c.overall;
            o.hash_jobs_per_addr = c.per_addr;
        });
        auto clients = connections(ts.port(), 8);
        for (size_t i = 0; i < clients.size(); ++i)
            clients[i]->send(login_msg("nobody" + std::to_string(i), "whatever"));
        auto n = answers(clients, 20.0);
        EXPECT_EQ(n["bad_login"], c.accepted) << c.name;
        EXPECT_EQ(n["busy"], 8 - c.accepted) << c.name;
        EXPECT_EQ(refusal(*clients[0], login_msg("nobody9", "whatever"), 20.0), Refusal("bad_login", "login"))
            << c.name;
    }
}

// Wrong room passwords are limited per address and per room: past the limit even the right one is not
// tried.
TEST(ServerHostile, RoomPasswordGuessesAreLimited) {
    struct Case {
        const char* name;
        int per_addr, per_room, wrong;
    };
    const Case cases[] = {
        {"per address", 5, 20, 5},
        {"per room", 100, 3, 3},
    };
    for (const Case& c : cases) {
        TestServer ts([&](ServerOptions& o) {
            o.room_pw_fails_addr = c.per_addr;
            o.room_pw_fails_room = c.per_room;
        });
        RawClient host(ts.port()), guesser(ts.port());
        enter(host, "host01", "방주인");
        enter(guesser, "guess1", "짐작이");
        M create = msg("room_create");
        create["title"] = "잠긴 방";
        create["pw"] = "4321";
        ASSERT_TRUE(open_room(host, create).has_value());
        const int room = find_room(guesser, "잠긴 방");
        ASSERT_GE(room, 0) << c.name;
        for (int i = 0; i < c.wrong; ++i) {
            EXPECT_EQ(refusal(guesser, room_join_msg(room, std::to_string(1000 + i))),
                      Refusal("bad_room_pw", "room_join"))
                << c.name << " " << i;
        }
        EXPECT_EQ(refusal(guesser, room_join_msg(room, "4321")), Refusal("rate_limited", "room_join"))
            << c.name;
    }
}

// Controls, bidirectional overrides, zero-width characters and line breaks never reach other readers of
// a chat line or a room title.
TEST(ServerHostile, ChatAndRoomTitlesLoseControlCharacters) {
    TestServer ts;
    RawClient a(ts.port()), b(ts.port());
    enter(a, "sender1", "보내는이");
    enter(b, "reader1", "읽는이");
    ASSERT_TRUE(b.wait("lobby").has_value());
    const std::string nasty =
        std::string("안") + '\0' + "녕\u001b[31m\u202E하\u200B세\u2060요\n다음\r\n줄\u0085끝\u007f\uFEFF";
    M chat = msg("chat");
    chat["scope"] = "lobby";
    chat["text"] = nasty;
    a.send(chat);
    auto line = b.wait("chat");
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(Json::str(*line, "text"), "안녕[31m하세요 다음 줄 끝");
    // Nothing but controls is an empty line.
    chat["text"] = "\u202E\u001b\u200B";
    EXPECT_EQ(refusal(a, chat), Refusal("empty", "chat"));

    M create = msg("room_create");
    create["title"] = "\u202E방\t이\u0007름";
    create["pw"] = "";
    auto room = open_room(a, create);
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(Json::str(Json::get(*room, "room"), "title"), "방 이름");
}

}  // namespace
