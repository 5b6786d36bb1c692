// Hostile input over loopback: broken frames get an error naming the request (or none), oversized
// frames and floods (of messages or of bare frames) cost the sender its connection, only whole messages
// keep a connection from idling out, and the other players are served throughout.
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
    EXPECT_EQ(ts.server->connections(), 1);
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
    EXPECT_EQ(ts.server->connections(), 1);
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
    for (size_t k = 0; k < clients.size(); ++k) EXPECT_EQ(!clients[k]->closed(), cases[k].stays) << cases[k].name;
}

TEST(ServerHostile, IdleConnectionIsDropped) {
    TestServer ts([](ServerOptions& o) { o.idle_sec = 1.0; });
    RawClient quiet(ts.port());
    ASSERT_TRUE(quiet.wait("hello").has_value());
    EXPECT_TRUE(quiet.wait_closed(4.0));
}

}  // namespace
