// The connection against a WebSocket server started on this machine inside the test: events, the
// resume with the held token, the client's own handling of "auth_ok", "kicked" and "bad_token", pings,
// reconnection, and addresses that must fail at once.
#include "net/online_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/net_messages.h"
#include "net/testing/script_server.h"

namespace {

using V = NetProtocol::Value;

// A loopback WebSocket server on its own thread; it records every text it gets and sends on request.
using TestServer = net_testing::ScriptServer;

// Updates the client with a tiny frame time until the condition holds (or two seconds pass).
template <class F>
bool pump(OnlineClient& c, F cond, double dt = 0.001) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        c.update(dt);
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

struct Log {
    std::vector<std::string> events;  // "connected", "disconnected", or "msg:<t>"
    int failed = 0;                   // attempts that ended without opening
    void watch(OnlineClient& c) {
        c.attempt_failed.connect([this] { ++failed; });
        c.connected.connect([this] { events.push_back("connected"); });
        c.disconnected.connect([this] { events.push_back("disconnected"); });
        c.message.connect([this](const V& m) { events.push_back("msg:" + Json::str(m, "t", "")); });
    }
    int count(const std::string& e) const {
        return static_cast<int>(std::count(events.begin(), events.end(), e));
    }
};

TEST(OnlineClient, ConnectedComesBeforeTheResumeWhichKeepsItsTypeAndToken) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    c.token = "T0";
    c.resume_extra = V{{"helper_mode", "owner"}, {"token", "evil"}, {"t", "login"}};
    c.connected.connect([&c] { EXPECT_TRUE(c.send(V{{"t", "hello_first"}})); });
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    ASSERT_TRUE(pump(c, [&] { return srv.texts().size() >= 2; }));
    const auto got = srv.texts();
    EXPECT_EQ(got[0], R"({"t":"hello_first"})");
    EXPECT_EQ(got[1], R"({"t":"resume","token":"T0","helper_mode":"owner"})");
    EXPECT_EQ(log.events, (std::vector<std::string>{"connected"}));
}

TEST(OnlineClient, OwnHandlingComesBeforeListenersAndFramesKeepTheirOrder) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    std::string token_seen = "?", token_after_bad = "?";
    c.message.connect([&](const V& m) {
        if (Json::str(m, "t", "") == "auth_ok") token_seen = c.token;
        if (Json::str(m, "t", "") == "error") token_after_bad = c.token;
    });
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    srv.say_text(R"({"t":"hello"})");
    srv.say_text("not json");
    srv.say_text(R"([1,2])");
    srv.say_text(R"({"t":"auth_ok","token":"NEW","login":"zu01"})");
    srv.say_text(R"({"t":"error","code":"bad_token"})");
    ASSERT_TRUE(pump(c, [&] { return log.count("msg:error") == 1; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"connected", "msg:hello", "msg:auth_ok", "msg:error"}));
    EXPECT_EQ(token_seen, "NEW");
    EXPECT_EQ(token_after_bad, "");
    EXPECT_EQ(c.login, "zu01");
    // No token held: nothing is sent until the first ping, ten seconds after opening.
    EXPECT_TRUE(srv.texts().empty());
    c.update(9.9);
    c.update(0.2);
    ASSERT_TRUE(pump(
        c, [&] { return !srv.texts().empty(); }, 0.0));
    EXPECT_EQ(srv.texts(), (std::vector<std::string>{R"({"t":"ping"})"}));
}

// A hostile server's long texts reach the client's own handling and every listener already cut.
TEST(OnlineClient, TextsArriveCutToTheirBounds) {
    TestServer srv;
    OnlineClient c;
    std::vector<V> got;
    c.message.connect([&](const V& m) { got.push_back(m); });
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    std::string chat, login;
    for (int i = 0; i < 104000; ++i) chat += "가";
    for (int i = 0; i < 100; ++i) login += "z";
    srv.say(V{{"t", "chat"}, {"scope", "lobby"}, {"from", "갑"}, {"text", chat}});
    srv.say(V{{"t", "auth_ok"}, {"token", "T"}, {"login", login}, {"nick", "갑"}});
    ASSERT_TRUE(pump(c, [&] { return got.size() == 2; }));
    EXPECT_EQ(NetProtocol::code_points(Json::str(got[0], "text", "")), NetMessages::CHAT_TEXT_BOUND);
    EXPECT_EQ(c.login, login.substr(0, NetMessages::NAME_BOUND));
}

TEST(OnlineClient, ALostConnectionIsResumedEveryTwoSecondsUntilKicked) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    c.auto_reconnect = true;
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    srv.say_text(R"({"t":"auth_ok","token":"TK","login":"zu01"})");
    ASSERT_TRUE(pump(c, [&] { return c.token == "TK"; }));
    srv.drop();
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 1; }));
    c.update(1.0);
    EXPECT_EQ(srv.accepted(), 1);  // not yet: the retry waits two seconds
    c.update(1.0);
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    ASSERT_TRUE(pump(c, [&] { return !srv.texts().empty(); }));
    EXPECT_EQ(srv.texts().back(), R"({"t":"resume","token":"TK"})");
    EXPECT_EQ(srv.accepted(), 2);

    srv.say_text(R"({"t":"kicked"})");
    ASSERT_TRUE(pump(c, [&] { return log.count("msg:kicked") == 1; }));
    EXPECT_FALSE(c.auto_reconnect);
    srv.drop();
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 2; }));
    for (int i = 0; i < 5; ++i) c.update(2.0);
    EXPECT_EQ(srv.accepted(), 2);  // no retry after being kicked
}

TEST(OnlineClient, ForgetKeepsTheSocketAndCloseSaysBye) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    c.token = "T";
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return srv.texts().size() == 1; }));
    c.forget();
    EXPECT_TRUE(c.is_open());
    EXPECT_EQ(c.token, "");
    c.auto_reconnect = true;
    c.close();
    EXPECT_FALSE(c.auto_reconnect);
    // The server answers the close before its own reader hears of it, so wait for both ends.
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 1 && !srv.close_seen().empty(); }));
    EXPECT_EQ(srv.close_seen(), "1000 bye");
    EXPECT_FALSE(c.send(V{{"t", "ping"}}));
    for (int i = 0; i < 3; ++i) c.update(2.0);
    EXPECT_EQ(srv.accepted(), 1);
    EXPECT_EQ(log.failed, 0);  // it had opened
}

TEST(OnlineClient, AddressesThatFailAtOnce) {
    struct Case {
        const char* name;
        std::string url;
        bool reconnect;
        int disconnects;  // after a few updates
    };
    const std::vector<Case> cases = {
        {"wss without a pinned certificate", "wss://127.0.0.1:47800", false, 1},
        {"plain ws to another machine", "ws://192.0.2.1:47800", false, 1},
        {"no scheme", "127.0.0.1:47800", false, 1},
        {"bad port", "ws://127.0.0.1:99999", false, 1},
        {"with reconnect nothing is emitted", "wss://127.0.0.1:47800", true, 0},
    };
    for (const auto& c : cases) {
        OnlineClient cl;
        Log log;
        log.watch(cl);
        cl.auto_reconnect = c.reconnect;
        cl.connect_to(c.url);
        EXPECT_FALSE(cl.is_open()) << c.name;
        for (int i = 0; i < 4; ++i) cl.update(1.0);
        EXPECT_EQ(log.count("disconnected"), c.disconnects) << c.name;
        EXPECT_EQ(log.count("connected"), 0) << c.name;
        // Every attempt is told as failed, the retries too.
        if (c.reconnect) EXPECT_GE(log.failed, 2) << c.name;
        else EXPECT_EQ(log.failed, 1) << c.name;
    }
    EXPECT_EQ(OnlineClient::trusted_cert(), "");  // this build carries no certificate
}

TEST(OnlineClient, AServerThatIsDownPassesSilentlyWithReconnectOn) {
    std::string url;
    {
        TestServer srv;
        url = srv.url();
    }
    OnlineClient c;
    Log log;
    log.watch(c);
    c.connect_to(url);
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 1; }));  // refused, reconnect off
    c.auto_reconnect = true;
    c.connect_to(url);
    for (int i = 0; i < 200; ++i) {
        c.update(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log.count("disconnected"), 1);
    EXPECT_GE(log.failed, 4);  // the first refusal and the silent retries
    EXPECT_TRUE(OnlineClient::is_loopback_host("::1"));
    EXPECT_TRUE(OnlineClient::is_loopback_host("localhost"));
    EXPECT_FALSE(OnlineClient::is_loopback_host("example.com"));
}

}  // namespace
