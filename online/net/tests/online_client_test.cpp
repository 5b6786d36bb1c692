// The connection against a WebSocket server started on this machine inside the test: events, the
// resume with the held token, the client's own handling of "auth_ok", "kicked" and "bad_token", pings,
// reconnection, and addresses that must fail at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "online/net/online_client.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using V = NetProtocol::Value;

// A loopback WebSocket server on its own thread; it records every text it gets and sends on request.
class TestServer {
public:
    // Binding to port 0 lets the system pick a free port, which url() reads back. The acceptor
    // already listens when the constructor returns, so a client may connect at once.
    TestServer() : _acc(_ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        _accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    // The join comes last: handlers on the server thread capture this, so the thread has to end
    // before the members are destroyed.
    ~TestServer() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            _acc.close(ec);
            if (_ws) _ws->next_layer().close(ec);
        });
        _work.reset();
        _ioc.stop();
        _thread.join();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(_acc.local_endpoint().port()); }
    int accepted() const { return _accepted; }
    std::string close_seen() {
        std::lock_guard<std::mutex> l(_mu);
        return _close;
    }
    // Returns a copy made under the lock, because the server thread may append while the test
    // compares.
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> l(_mu);
        return _got;
    }
    // Posted so that the stream is written on the server thread, with the text copied because the
    // caller's string may be gone by then. Calls go out in the order they were made; before a
    // handshake has finished the text is dropped silently.
    void say(const std::string& text) {
        asio::post(_ioc, [this, text] {
            if (!_ws) return;
            beast::error_code ec;
            _ws->text(true);
            _ws->write(asio::buffer(text), ec);
        });
    }
    // Drops the connection without a closing handshake, as a lost network would.
    void drop() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            if (_ws) _ws->next_layer().close(ec);
        });
    }
    void stop_listening() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            _acc.close(ec);
        });
    }

private:
    // Each accepted socket re-arms the accept, so a reconnecting client finds the server waiting.
    // A stream becomes the current one only after its handshake, which is also when accepted()
    // rises; say() and drop() then act on the newest connection. Closing the acceptor ends the
    // chain through the error.
    void _accept() {
        _acc.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            auto w = std::make_shared<websocket::stream<tcp::socket>>(std::move(s));
            w->async_accept([this, w](beast::error_code ec2) {
                if (ec2) return;
                _ws = w;
                ++_accepted;
                _read(w);
            });
            _accept();
        });
    }
    // One read at a time, re-armed after each frame, keeps the recorded order. The handler holds
    // the stream and the buffer, so both outlive the pending read. A closing handshake is noted as
    // code and reason, as in "1000 bye"; after any error the loop ends.
    void _read(std::shared_ptr<websocket::stream<tcp::socket>> w) {
        auto buf = std::make_shared<beast::flat_buffer>();
        w->async_read(*buf, [this, w, buf](beast::error_code ec, size_t) {
            if (ec == websocket::error::closed) {
                std::lock_guard<std::mutex> l(_mu);
                _close = std::to_string(w->reason().code) + " " + std::string(w->reason().reason.c_str());
            }
            if (ec) return;
            {
                std::lock_guard<std::mutex> l(_mu);
                _got.push_back(beast::buffers_to_string(buf->data()));
            }
            _read(w);
        });
    }

    // Declared first so that it is destroyed last, after the acceptor and the stream that use it.
    asio::io_context _ioc;
    // Keeps run() from returning when no operation is pending; the destructor releases it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work{asio::make_work_guard(_ioc)};
    tcp::acceptor _acc;
    std::shared_ptr<websocket::stream<tcp::socket>> _ws;
    std::atomic<int> _accepted{0};
    std::mutex _mu;
    std::vector<std::string> _got;
    std::string _close;
    std::thread _thread;
};

// Updates the client with a tiny frame time until the condition holds (or two seconds pass).
template <class F>
bool pump(OnlineClient& c, F cond, double dt = 0.001) {
    // The deadline is real time, while dt is the time the client is told has passed. With the
    // default dt a full wait advances the client by at most about two seconds, as each round also
    // sleeps a millisecond.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        c.update(dt);
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, for a condition that came true during the final sleep.
    return cond();
}

struct Log {
    std::vector<std::string> events;  // "connected", "disconnected", or "msg:<t>"
    int failed = 0;                   // attempts that ended without opening
    void watch(OnlineClient& c) {
        c.attempt_failed.connect([this] { ++failed; });
        c.connected.connect([this] { events.push_back("connected"); });
        c.disconnected.connect([this] { events.push_back("disconnected"); });
        // A message without "t" is logged as "msg:".
        c.message.connect([this](const V& m) { events.push_back("msg:" + Json::str(m, "t", "")); });
    }
    int count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

TEST(OnlineClient, ConnectedComesBeforeTheResumeWhichKeepsItsTypeAndToken) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    c.token = "T0";
    // Two of the three extras collide with the resume's own keys; neither may replace the type or
    // the held token.
    c.resume_extra = V{{"helper_mode", "owner"}, {"token", "evil"}, {"t", "login"}};
    // Sending from inside the listener makes the order visible to the server: this frame can only
    // arrive first if the event is emitted before the resume goes out.
    c.connected.connect([&c] { EXPECT_TRUE(c.send(V{{"t", "hello_first"}})); });
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    ASSERT_TRUE(pump(c, [&] { return srv.received().size() >= 2; }));
    const auto got = srv.received();
    EXPECT_EQ(got[0], R"({"t":"hello_first"})");
    EXPECT_EQ(got[1], R"({"t":"resume","token":"T0","helper_mode":"owner"})");
    EXPECT_EQ(log.events, (std::vector<std::string>{"connected"}));
}

TEST(OnlineClient, OwnHandlingComesBeforeListenersAndFramesKeepTheirOrder) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    // The "?" tells a listener that never ran from one that saw an empty token.
    std::string token_seen = "?", token_after_bad = "?";
    c.message.connect([&](const V& m) {
        if (Json::str(m, "t", "") == "auth_ok") token_seen = c.token;
        if (Json::str(m, "t", "") == "error") token_after_bad = c.token;
    });
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    srv.say(R"({"t":"hello"})");
    // Text that is no JSON, then JSON that is no object: neither may produce an event or end the
    // connection, so five frames give three messages.
    srv.say("not json");
    srv.say(R"([1,2])");
    srv.say(R"({"t":"auth_ok","token":"NEW","login":"zu01"})");
    srv.say(R"({"t":"error","code":"bad_token"})");
    // The error is sent last, so once it is logged the earlier frames have been handled too.
    ASSERT_TRUE(pump(c, [&] { return log.count("msg:error") == 1; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"connected", "msg:hello", "msg:auth_ok", "msg:error"}));
    EXPECT_EQ(token_seen, "NEW");
    EXPECT_EQ(token_after_bad, "");
    EXPECT_EQ(c.login, "zu01");
    // No token held: nothing is sent until the first ping, ten seconds after opening.
    EXPECT_TRUE(srv.received().empty());
    // 9.9 and 0.2 add up to 10.1 seconds, just past the ping interval. The pump below passes a dt
    // of 0.0, so the client's clock stands still while the frame travels and no second ping can
    // fall due.
    c.update(9.9);
    c.update(0.2);
    ASSERT_TRUE(pump(c, [&] { return !srv.received().empty(); }, 0.0));
    EXPECT_EQ(srv.received(), (std::vector<std::string>{R"({"t":"ping"})"}));
}

TEST(OnlineClient, ALostConnectionIsResumedEveryTwoSecondsUntilKicked) {
    TestServer srv;
    OnlineClient c;
    Log log;
    log.watch(c);
    c.auto_reconnect = true;
    c.connect_to(srv.url());
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    srv.say(R"({"t":"auth_ok","token":"TK","login":"zu01"})");
    ASSERT_TRUE(pump(c, [&] { return c.token == "TK"; }));
    srv.drop();
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 1; }));
    c.update(1.0);
    EXPECT_EQ(srv.accepted(), 1);  // not yet: the retry waits two seconds
    c.update(1.0);
    ASSERT_TRUE(pump(c, [&] { return c.is_open(); }));
    ASSERT_TRUE(pump(c, [&] { return !srv.received().empty(); }));
    EXPECT_EQ(srv.received().back(), R"({"t":"resume","token":"TK"})");
    EXPECT_EQ(srv.accepted(), 2);

    srv.say(R"({"t":"kicked"})");
    ASSERT_TRUE(pump(c, [&] { return log.count("msg:kicked") == 1; }));
    EXPECT_FALSE(c.auto_reconnect);
    srv.drop();
    ASSERT_TRUE(pump(c, [&] { return log.count("disconnected") == 2; }));
    // Ten seconds of client time, room for five retries if reconnecting were still on.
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
    // With a token held the resume goes out on opening, so one received text shows that the
    // connection is up.
    ASSERT_TRUE(pump(c, [&] { return srv.received().size() == 1; }));
    c.forget();
    EXPECT_TRUE(c.is_open());
    EXPECT_EQ(c.token, "");
    // Switched on only so that close() can be seen switching it off.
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
        // Expected count of "disconnected" events: one when the client gives up, none while it
        // keeps retrying.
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
        // Set before connect_to(), since these attempts fail at once and the setting decides
        // whether that is reported.
        cl.auto_reconnect = c.reconnect;
        cl.connect_to(c.url);
        EXPECT_FALSE(cl.is_open()) << c.name;
        // Four seconds of client time, enough for at least one retry at the two-second interval;
        // with the first attempt that makes two failures.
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
        // The server lives only in this block, so the address stays well formed but nobody listens
        // there any more.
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
    // 200 steps of 0.05 make ten seconds of client time, while the short sleeps give each refusal
    // real time to arrive.
    for (int i = 0; i < 200; ++i) {
        c.update(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log.count("disconnected"), 1);
    EXPECT_GE(log.failed, 4);  // the first refusal and the silent retries
    // The IPv6 loopback is given without the brackets it has in a URL.
    EXPECT_TRUE(OnlineClient::is_loopback_host("::1"));
    EXPECT_TRUE(OnlineClient::is_loopback_host("localhost"));
    EXPECT_FALSE(OnlineClient::is_loopback_host("example.com"));
}

}  // namespace
