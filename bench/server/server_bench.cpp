// bench_server: carom-server as a child process against many simulated clients over loopback.
//   connections held   N WebSocket connections open at once, each entered as a guest
//   memory             the server's resident memory per idle connection
//   messages per second request/answer pairs ("lobby") from every connection at once
//   shot latency       p50/p99 from sending "shot" to receiving "shot_result", M matches playing at once
//   guest flood        a member's round trip ("stats") while one address enters as a guest again and
//                      again, against a fresh server with the default limits
// Every figure is taken over plain WebSocket or, with --tls, over TLS. The simulated clients come from
// many loopback addresses (127.x.y.z), a few dozen each, as real players would.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/net_protocol.h"

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using V = NetProtocol::Value;
using M = NetProtocol::Message;

namespace {

// The kernel prints the VmRSS figure in kB, so the number is KiB as it stands. The label is six
// characters long; atol skips the blanks after it and stops at the unit. A process that is gone
// has no such file, the loop ends at once and -1 comes back.
long rss_kib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

const char* USAGE =
    "bench_server [--connections N] [--matches M] [--seconds S] [--pause-ms P] [--flood-seconds F] [--tls]\n"
    "  --connections N    idle connections held at once, each entered as a guest (1000)\n"
    "  --matches M        matches playing at once for the shot latency (200)\n"
    "  --seconds S        how long the matches play (20)\n"
    "  --pause-ms P       longest pause before each shot (1000)\n"
    "  --flood-seconds F  how long one address floods guest entries (5; 0: no flood)\n"
    "  --tls              every connection over TLS (wss://) instead of plain WebSocket\n"
    "  --help             this text\n";

// Owns one server process for as long as the object lives: the constructor starts it and waits for
// its port, the destructor ends it. A port still 0 after construction means the server did not
// come up, so callers check that before they connect.
struct Child {
    pid_t pid = -1;
    int port = 0;
    std::string log;
    // extra: the server's limits for this run (none: the defaults).
    Child(const std::string& dir, const std::string& name, bool tls, const std::vector<std::string>& extra)
        : log(dir + "/" + name + ".log") {
        // Port 0 lets the kernel pick a free port, so runs do not collide, but the number must
        // then be read back from the log. The strings are built before the fork, so the child
        // process has its own copy of them.
        std::vector<std::string> args{
            CAROM_SERVER_BIN, "--listen", "127.0.0.1:0", "--db", dir + "/" + name + ".db",
            "--hash-cost",    "cheap",    "--threads",   "4"};
        if (tls) {
            args.insert(args.end(), {"--cert", dir + "/server.crt", "--key", dir + "/server.key"});
        } else {
            args.push_back("--plain");
        }
        args.insert(args.end(), extra.begin(), extra.end());
        pid = fork();
        if (pid == 0) {
            // The redirected standard output survives execv, so what the server prints lands in
            // the log that the parent searches for the port.
            FILE* f = std::freopen(log.c_str(), "w", stdout);
            (void)f;
            // execv wants writable char pointers ended by a null one. They point into the strings
            // of args, which must stay unchanged until the call.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(CAROM_SERVER_BIN, argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and stdio buffers
            // copied from the parent, which would otherwise run or be flushed a second time.
            _exit(127);
        }
        // Polls up to 500 times 10 ms, about 5 s, and reads the log from its start each time. The
        // loop ends early once a port is found; a server that died at once still costs the full
        // wait.
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(log);
            std::string l;
            while (std::getline(in, l)) {
                const size_t at = l.find("://127.0.0.1:");
                if (at != std::string::npos) port = std::atoi(l.c_str() + at + 13);
            }
        }
    }
    ~Child() {
        // A failed fork leaves pid at -1, and kill(-1) would signal every process this user may
        // signal, hence the test. waitpid leaves no zombie and returns after the server has ended,
        // so its files can be removed afterwards.
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
        }
    }
};

// The source address of simulated client i: `per` clients share one loopback address.
asio::ip::address source_address(int i, int per) {
    const int k = i / std::max(1, per);
    return asio::ip::make_address_v4(static_cast<asio::ip::address_v4::uint_type>(
        (127u << 24) | ((10u + k / 62500u) << 16) | (((k / 250u) % 250u + 1u) << 8) | (k % 250u + 1u)));
}

// One simulated player: a WebSocket (plain or TLS) on its own strand; `on` sees every message and
// `on_closed` the end of a connection that had opened.
struct Bot : std::enable_shared_from_this<Bot> {
    // Assigned directly only before start(), while no read is running; after that it is replaced
    // through set_on(). The string is the message's "t" field, already taken out.
    std::function<void(Bot&, const V&, const std::string&)> on;
    std::function<void()> on_closed;
    // The player's own number in the current match, taken from "match_start"; it tells its turns
    // and its own shot results from the opponent's. -1 until a match starts.
    int seat = -1;
    // When the last "shot" or "stats" went out. It is written and read on the bot's strand, so it
    // needs no lock, but it holds one time only: a bot must have one such request open at a time
    // for the round trip to be right.
    Clock::time_point sent;
    // Atomic because main counts the open connections from its own thread while the strand sets
    // and clears this.
    std::atomic<bool> open{false};

    virtual ~Bot() = default;
    virtual asio::any_io_executor executor() = 0;
    // Connects from `from` to the server and opens the WebSocket; done(false) when any step fails.
    virtual void start(const asio::ip::address& from, int port, std::function<void(bool)> done) = 0;
    // Any thread: closes the TCP connection at once.
    virtual void drop() = 0;
    virtual void send(const M& m) = 0;
    // Any thread: the handler is changed on the bot's own strand, never under a running read.
    void set_on(std::function<void(Bot&, const V&, const std::string&)> f) {
        // The change takes effect when the strand reaches it, not when set_on returns, so the old
        // handler can still run for a moment. A null function mutes the bot: read() goes on
        // emptying the socket but no longer decodes.
        asio::post(executor(),
                   [self = shared_from_this(), f = std::move(f)]() mutable { self->on = std::move(f); });
    }
};

// The buffer, the queue and the writing flag belong to the strand, so they carry no lock. Each
// pending operation holds a shared pointer to the bot, so a connected bot lives on through its
// open read even when its maker lets go of it.
template <class Stream>
struct BotOn : Bot {
    websocket::stream<Stream> ws;
    beast::flat_buffer buf;
    std::vector<std::shared_ptr<const std::string>> out;
    bool writing = false;

    template <class... A>
    explicit BotOn(A&&... a) : ws(std::forward<A>(a)...) {}

    // Works only on a bot owned by a shared_ptr, as BotMaker makes them, and not from inside the
    // constructor.
    std::shared_ptr<BotOn> me() { return std::static_pointer_cast<BotOn>(shared_from_this()); }
    asio::any_io_executor executor() override { return ws.get_executor(); }

    void start(const asio::ip::address& from, int port, std::function<void(bool)> done) override {
        auto self = me();
        beast::error_code ec;
        // The socket is opened by hand so that it can be bound to the client's own source address
        // before connecting; port 0 leaves the local port to the kernel. Without the bind the
        // clients would all come from one address and share its limits.
        auto& sock = beast::get_lowest_layer(ws).socket();
        sock.open(tcp::v4(), ec);
        if (!ec) sock.bind(tcp::endpoint(from, 0), ec);
        // The failure is posted rather than called here, so on every path done runs later on an io
        // thread and never inside start().
        if (ec) {
            asio::post(ws.get_executor(), [done] { done(false); });
            return;
        }
        // One deadline of 30 s covers the TCP connect and, with TLS, its handshake too, since
        // nothing sets it again before ws_handshake.
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(ws).async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            [self, done](beast::error_code ec2) {
                if (ec2) return done(false);
                self->after_connect(done);
            });
    }
    void after_connect(std::function<void(bool)> done);
    void ws_handshake(std::function<void(bool)> done) {
        auto self = me();
        // Lifts the connect deadline. Left in place it would also apply to the later reads and end
        // a connection that is merely quiet.
        beast::get_lowest_layer(ws).expires_never();
        ws.async_handshake("127.0.0.1", "/", [self, done](beast::error_code ec) {
            if (ec) return done(false);
            // Set before the first read starts, because the failure of a read is what clears it
            // and reports on_closed. A connection that fails earlier reports through done(false)
            // instead.
            self->open = true;
            // 64u << 20 is 67,108,864 bytes, or 64 MiB. A longer message fails the read and so
            // ends the connection.
            self->ws.read_message_max(64u << 20);
            self->read();
            done(true);
        });
    }
    void drop() override {
        asio::post(ws.get_executor(), [self = me()] {
            beast::error_code ec;
            beast::get_lowest_layer(self->ws).socket().close(ec);
        });
    }
    // Keeps one read running: the next starts after the handler has returned, so a bot sees its
    // messages one at a time and in order. The buffer is emptied before the handler runs, as the
    // next message would otherwise be appended to this one.
    void read() {
        auto self = me();
        ws.async_read(buf, [self](beast::error_code ec, size_t) {
            if (ec) {
                self->open = false;
                if (self->on_closed) self->on_closed();
                return;
            }
            const std::string text = beast::buffers_to_string(self->buf.data());
            self->buf.consume(self->buf.size());
            if (self->on) {
                const V m = NetProtocol::decode(text);
                self->on(*self, m, Json::str(m, "t"));
            }
            self->read();
        });
    }
    // Any thread.
    void send(const M& m) override {
        // Encoded on the caller's thread, then queued on the strand, since a WebSocket stream
        // allows one write at a time. The shared pointer keeps the text alive until its write is
        // done.
        auto text = std::make_shared<const std::string>(NetProtocol::encode(m));
        asio::post(ws.get_executor(), [self = me(), text] {
            self->out.push_back(text);
            if (!self->writing) self->write();
        });
    }
    // Runs on the strand and calls itself after each finished write until the queue is empty.
    // send() starts it only when writing is false, so two writes never overlap. After a write
    // error the chain stops with writing still true, and later messages just stay queued.
    void write() {
        if (out.empty()) {
            writing = false;
            return;
        }
        writing = true;
        auto text = out.front();
        out.erase(out.begin());
        // The clock starts when the message is handed to the stream, so time spent in the bot's
        // own queue is not counted. The closing quote in the search text keeps longer types that
        // begin the same way from matching.
        if (text->find("\"t\":\"shot\"") != std::string::npos ||
            text->find("\"t\":\"stats\"") != std::string::npos)
            sent = Clock::now();
        ws.text(true);
        ws.async_write(asio::buffer(*text), [self = me(), text](beast::error_code ec, size_t) {
            if (ec) return;
            self->write();
        });
    }
};

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Plain TCP needs no step of its own before the WebSocket handshake. Both specializations must
// stand before BotMaker, whose make_shared calls instantiate the class.
template <>
void BotOn<PlainStream>::after_connect(std::function<void(bool)> done) {
    ws_handshake(std::move(done));
}

// The TLS handshake has to finish before the WebSocket one can travel over it; a failure here ends
// the start with done(false).
template <>
void BotOn<TlsStream>::after_connect(std::function<void(bool)> done) {
    auto self = me();
    ws.next_layer().async_handshake(ssl::stream_base::client, [self, done](beast::error_code ec) {
        if (ec) return done(false);
        self->ws_handshake(done);
    });
}

// Makes bots of one kind: plain, or TLS trusting any certificate (both ends are this machine's).
struct BotMaker {
    // Four threads run this context, so each bot gets a strand of its own, which keeps its
    // handlers from running at the same time. A null tls pointer selects the plain kind.
    asio::io_context& ioc;
    ssl::context* tls = nullptr;
    std::shared_ptr<Bot> operator()() const {
        if (tls) return std::make_shared<BotOn<TlsStream>>(asio::make_strand(ioc), *tls);
        return std::make_shared<BotOn<PlainStream>>(asio::make_strand(ioc));
    }
};

M msg(const char* t) {
    M m = M::object();
    m["t"] = t;
    return m;
}

// Nearest rank, on a copy because it sorts. With 50 values p = 0.99 gives ceil(49.5) - 1 = 49, the
// largest, and p = 0.5 gives index 24. p must be above 0; an empty list gives 0.
double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1);
    return v[i];
}

// Polls every 5 ms on the calling thread, so cond should read atomics that the io threads change.
// The last check after the deadline catches a condition that came true during the final sleep.
template <class F>
bool wait_until(F cond, double sec) {
    const auto end = Clock::now() + std::chrono::duration<double>(sec);
    while (Clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

// The defaults for options not given. USAGE repeats the numbers in its text, so the two must be
// changed together.
struct Args {
    int connections = 1000, matches = 200, pause_ms = 1000;
    double seconds = 20, flood_seconds = 5;
    bool tls = false, help = false;
};

// Reads the command line; false with a message for an unknown option or a bad value.
bool parse_args(int argc, char** argv, Args& a, std::string& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        if (o == "--help" || o == "-h") {
            a.help = true;
            continue;
        }
        if (o == "--tls") {
            a.tls = true;
            continue;
        }
        // Takes the next argument and moves i past it, so the outer loop does not read the value
        // as an option. On failure it fills err and leaves the target alone.
        const auto number = [&](double lo, double hi, double& to) {
            if (i + 1 >= argc) {
                err = o + " needs a value";
                return false;
            }
            const std::string v = argv[++i];
            char* end = nullptr;
            const double d = std::strtod(v.c_str(), &end);
            // strtod accepts an empty text as 0 and stops quietly at the "x" of "10x", so both are
            // tested. The range test is negated as a whole because a NaN fails every comparison
            // and would slip through d < lo || d > hi.
            if (v.empty() || *end != '\0' || !(d >= lo && d <= hi)) {
                err = o + " takes a number from " + std::to_string(static_cast<long>(lo)) + " to " +
                      std::to_string(static_cast<long>(hi)) + ": " + v;
                return false;
            }
            to = d;
            return true;
        };
        double d = 0;
        if (o == "--connections") {
            // Whole-number options are read as a double and cut, so 2.9 becomes 2; the two
            // durations in seconds are stored directly and keep their fraction.
            if (!number(1, 100000, d)) return false;
            a.connections = static_cast<int>(d);
        } else if (o == "--matches") {
            if (!number(0, 5000, d)) return false;
            a.matches = static_cast<int>(d);
        } else if (o == "--seconds") {
            if (!number(0, 3600, a.seconds)) return false;
        } else if (o == "--pause-ms") {
            if (!number(0, 60000, d)) return false;
            a.pause_ms = static_cast<int>(d);
        } else if (o == "--flood-seconds") {
            if (!number(0, 3600, a.flood_seconds)) return false;
        } else {
            err = "unknown option: " + o;
            return false;
        }
    }
    return true;
}

// Runs carom-server --make-cert into dir; false when it did not make the pair.
bool make_cert(const std::string& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::freopen("/dev/null", "w", stdout);
        (void)f;
        execl(CAROM_SERVER_BIN, CAROM_SERVER_BIN, "--make-cert", dir.c_str(), "--name", "bench.local",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // Both tests are needed: the exit status means something only after a normal exit, not after a
    // signal. A binary that could not be run ends with 127 and so counts as failed.
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Guest entries from one address, one after another, each staying connected, while a member asks for
// the record every 50 ms: the member's round trips before and during the flood.
struct FloodFigures {
    // refused counts error answers as well as connections closed before any answer, while
    // not_connected counts attempts that never opened. When member_in is false the flood did not
    // run and the other figures stay empty.
    std::vector<double> quiet_ms, flood_ms;
    int entered = 0, refused = 0, not_connected = 0;
    double sec = 0;
    bool member_in = false;
};

// The handlers run on the io threads and capture this function's locals by reference, so they have
// to be finished or detached before it returns. The steps after the flood do that in order: lanes
// end, probing ends, handlers are cleared, connections dropped.
FloodFigures guest_flood(const BotMaker& make, int port, double flood_sec) {
    FloodFigures f;
    std::mutex mu;
    // Points at the list that takes the next round trip. The probe handler reads it on an io
    // thread, so both the switch and the push happen under mu.
    std::vector<double>* into = &f.quiet_ms;
    std::atomic<bool> probing{true}, flooding{false};
    std::atomic<int> member_in{0}, entered{0}, refused{0}, not_connected{0}, lanes{0};
    auto member = make();
    // "auth_ok" starts the probe and each "stats" answer schedules the next one 50 ms later. So
    // one request is open at a time, me.sent belongs to the answer just received, and a slow
    // server gets fewer probes rather than a pile of them.
    member->on = [&](Bot& me, const V&, const std::string& t) {
        if (t == "auth_ok") ++member_in;
        if (t == "auth_ok" || t == "stats") {
            if (t == "stats") {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - me.sent).count();
                std::lock_guard<std::mutex> l(mu);
                into->push_back(ms);
            }
            if (!probing) return;
            auto self = me.shared_from_this();
            // The timer is captured by its own handler; without that it would be destroyed at the
            // end of this block and the wait cancelled.
            auto timer = std::make_shared<asio::steady_timer>(me.executor());
            timer->expires_after(std::chrono::milliseconds(50));
            timer->async_wait([self, timer](const boost::system::error_code&) { self->send(msg("stats")); });
        }
    };
    member->start(asio::ip::make_address("127.77.0.1"), port, [&](bool ok) {
        if (!ok) return;
        M r = msg("register");
        r["login"] = "floodwatch";
        r["pw"] = "benchpass";
        r["nick"] = "지켜보기";
        r["age14"] = true;
        member->send(r);
    });
    if (!wait_until([&] { return member_in > 0; }, 10)) return f;
    f.member_in = true;
    // The quiet phase: 2 s with 50 ms between probes gives at most about 40 samples to compare
    // against.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    {
        std::lock_guard<std::mutex> l(mu);
        into = &f.flood_ms;
    }
    // 40 lanes from one address, each: connect, enter as a guest and stay, again (at most 3000 held);
    // a connection the server refuses is tried again 20 ms later.
    const auto flooder = asio::ip::make_address("127.66.0.1");
    std::vector<std::shared_ptr<Bot>> held;
    // One step of a lane. The lanes have no threads; each is a chain of callbacks that either
    // calls lane() again or counts itself out of lanes here. Every path must do exactly one of the
    // two, or the final wait for lanes == 0 goes wrong.
    std::function<void()> lane = [&]() {
        if (!flooding || entered + refused >= 3000) {
            --lanes;
            return;
        }
        auto b = make();
        // Shared by the two handlers below: the first to set it decides the outcome. A guest who
        // gets an error and is then disconnected is counted once and moves the lane on once.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        b->on = [&, answered](Bot& me, const V&, const std::string& t) {
            if (t != "auth_ok" && t != "error") return;
            if (answered->exchange(true)) return;
            if (t == "auth_ok") {
                ++entered;
                std::lock_guard<std::mutex> l(mu);
                held.push_back(me.shared_from_this());
            } else {
                ++refused;
            }
            lane();
        };
        b->on_closed = [&, answered] {
            if (answered->exchange(true)) return;
            ++refused;
            lane();
        };
        // A failed start does not reach on_closed, which reports only connections that had opened,
        // so the retry here is the lane's single continuation. The captured b keeps the bot alive
        // while it connects.
        b->start(flooder, port, [&, b](bool ok) {
            if (!ok) {
                ++not_connected;
                auto timer = std::make_shared<asio::steady_timer>(b->executor());
                timer->expires_after(std::chrono::milliseconds(20));
                timer->async_wait([&, timer](const boost::system::error_code&) { lane(); });
                return;
            }
            M g = msg("guest");
            g["age14"] = true;
            b->send(g);
        });
    };
    flooding = true;
    const auto t0 = Clock::now();
    for (int i = 0; i < 40; ++i) {
        // Counted before the call, since lane() may count itself out at once.
        ++lanes;
        lane();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(flood_sec));
    flooding = false;
    f.sec = std::chrono::duration<double>(Clock::now() - t0).count();
    wait_until([&] { return lanes == 0; }, 10);
    // The 200 ms are longer than the 50 ms probe timer, which leaves a probe already scheduled
    // time to fire and be answered before the member's handler is removed.
    probing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    member->set_on(nullptr);
    member->drop();
    {
        std::lock_guard<std::mutex> l(mu);
        for (auto& b : held) {
            b->set_on(nullptr);
            b->drop();
        }
    }
    f.entered = entered;
    f.refused = refused;
    f.not_connected = not_connected;
    std::lock_guard<std::mutex> l(mu);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    std::string err;
    if (!parse_args(argc, argv, a, err)) {
        std::printf("bench_server: %s\n%s", err.c_str(), USAGE);
        return 2;
    }
    if (a.help) {
        std::printf("%s", USAGE);
        return 0;
    }
    const int connections = a.connections, matches = a.matches, pause_ms = a.pause_ms;
    const double seconds = a.seconds;
    // Both ends of every connection live on this machine: raise the open-file limit for this run only.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    // Room for both ends of each connection plus some spare: the defaults give (1000 + 400 + 100)
    // * 2 + 256 = 3256. Only the soft limit is raised, up to the hard one. This has to come before
    // the server starts, because a child process inherits the limit.
    const rlim_t want = static_cast<rlim_t>(connections + 2 * matches + 100) * 2 + 256;
    if (rl.rlim_cur < want) {
        rl.rlim_cur = std::min(want, rl.rlim_max);
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("carom-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    if (a.tls && !make_cert(dir)) {
        std::printf("carom-server --make-cert failed in %s\n", dir.c_str());
        return 1;
    }
    // Optional so that this server can be ended with reset() before the flood, while main goes on.
    std::optional<Child> server_child;
    server_child.emplace(dir, "bench", a.tls,
                         std::vector<std::string>{"--entry-limit", "1000000", "--msg-rate", "100000"});
    Child& server = *server_child;
    // This return leaves the directory in place, so the log named in the message can still be
    // read.
    if (server.port == 0) {
        std::printf("carom-server did not start (log %s)\n", server.log.c_str());
        return 1;
    }
    asio::io_context ioc;
    // Without the guard run() would return as soon as nothing is pending, for example before the
    // first connection, and the threads would end.
    auto work = asio::make_work_guard(ioc);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { ioc.run(); });
    ssl::context client_tls(ssl::context::tls_client);
    client_tls.set_verify_mode(ssl::verify_none);
    const BotMaker make{ioc, a.tls ? &client_tls : nullptr};
    // 20 simulated clients a loopback address: well inside the limits per address.
    constexpr int PER_ADDRESS = 20;

    // 1. Connections held, and memory per idle connection.
    const long base_kib = rss_kib(server.pid);
    std::vector<std::shared_ptr<Bot>> bots;
    std::atomic<int> opened{0}, failed{0}, entered{0}, answers{0};
    for (int i = 0; i < connections; ++i) {
        auto b = make();
        b->on = [&](Bot&, const V&, const std::string& t) {
            if (t == "lobby") ++answers;
            if (t == "auth_ok") ++entered;
        };
        b->start(source_address(i, PER_ADDRESS), server.port, [&](bool ok) { ok ? ++opened : ++failed; });
        bots.push_back(b);
        // A pause of 20 ms after every 100 connections spreads the openings; 1000 of them take at
        // least 200 ms.
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Failures count too, so a few refused connections do not hold this up for the full 30 s.
    wait_until([&] { return opened + failed >= connections; }, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long idle_kib = rss_kib(server.pid);
    for (auto& b : bots) {
        M g = msg("guest");
        g["age14"] = true;
        b->send(g);
    }
    wait_until([&] { return entered >= opened; }, 30);
    wait_until([&] { return answers >= opened; }, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long guest_kib = rss_kib(server.pid);
    // Counted after the entries and the waits, so connections closed in the meantime are left out.
    int held = 0;
    for (auto& b : bots) held += b->open ? 1 : 0;

    // 2. Messages per second: every connection asks for the lobby and asks again at each answer.
    answers = 0;
    std::atomic<bool> pumping{true};
    for (auto& b : bots)
        b->set_on([&](Bot& me, const V&, const std::string& t) {
            if (t != "lobby") return;
            ++answers;
            if (pumping) me.send(msg("lobby"));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = Clock::now();
    // One request per connection starts the loop, and the handler sends the next at each answer.
    // The figure is therefore the rate with one request open per connection, not a fixed load.
    for (auto& b : bots) b->send(msg("lobby"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double msg_sec = std::chrono::duration<double>(Clock::now() - t0).count();
    const int pairs = answers.load();
    pumping = false;
    // Lets the last answers arrive before the handlers go. These connections stay open, so the
    // matches below are played with all of them idle in the background.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto& b : bots) b->set_on(nullptr);

    // 3. Shot latency with many matches at once: members in pairs, each match shooting whenever its turn
    // comes, after a pause of up to pause_ms.
    std::vector<std::shared_ptr<Bot>> players;
    std::mutex lat_mu;
    std::vector<double> lat_ms;
    std::atomic<int> started{0}, in_room{0}, shots{0}, results{0};
    std::atomic<bool> playing{true};
    const auto shoot = [&](Bot& me, int seq) {
        // One generator per thread, because players' handlers run on four threads at once and
        // mt19937 must not be shared without a lock.
        static thread_local std::mt19937 rng(std::random_device{}());
        std::uniform_real_distribution<double> aim(-180, 180), sp(1.5, 6.0);
        auto self = me.shared_from_this();
        auto t = std::make_shared<asio::steady_timer>(me.executor());
        std::uniform_int_distribution<int> wait(0, std::max(0, pause_ms));
        t->expires_after(std::chrono::milliseconds(wait(rng)));
        const double a = aim(rng), s = sp(rng);
        t->async_wait([self, t, seq, a, s, &shots, &playing](const boost::system::error_code&) {
            // Looked at when the pause is over, so shots scheduled before the end of the
            // measurement are not sent after it.
            if (!playing) return;
            M m = NetProtocol::shot_input(Shot{.aim_deg = a, .speed = s}, 0.5);
            m["t"] = "shot";
            m["seq"] = seq;
            m["break_side"] = 1.0;
            ++shots;
            self->send(m);
        });
    };
    const std::function<void(Bot&, int)> invite = [](Bot& host, int match) {
        M inv = msg("invite");
        inv["nick"] = "b" + std::to_string(2 * match + 1);
        host.send(inv);
    };
    const auto register_msg = [](int i) {
        M r = msg("register");
        r["login"] = "bench" + std::to_string(i);
        r["pw"] = "benchpass";
        r["nick"] = "b" + std::to_string(i);
        r["age14"] = true;
        return r;
    };
    for (int i = 0; i < 2 * matches; ++i) {
        auto b = make();
        const int match = i / 2;
        const bool host = i % 2 == 0;
        // The whole script of a player. After registering, the host creates a room, invites its
        // partner while alone in it, and starts once can_start is set; the partner just joins.
        // From "match_start" on, each side looks at "current" in the state and shoots when it is
        // its own seat.
        b->on = [&, i, match, host](Bot& me, const V& m, const std::string& t) {
            if (t == "error" && Json::str(m, "for") == "register" && Json::str(m, "code") == "busy") {
                // The server bounds the password hashes in flight: try again shortly, as a client would.
                auto self = me.shared_from_this();
                auto timer = std::make_shared<asio::steady_timer>(me.executor());
                // Waits between 100 ms and 233 ms (i % 20 = 19), so the players turned away
                // together do not all come back at the same moment.
                timer->expires_after(std::chrono::milliseconds(100 + 7 * (i % 20)));
                timer->async_wait([self, timer, i, &register_msg](const boost::system::error_code&) {
                    self->send(register_msg(i));
                });
            } else if (t == "auth_ok" && host) {
                M c = msg("room_create");
                c["title"] = "bench" + std::to_string(match);
                c["pw"] = "";
                c["settings"] = {{"target", 30}, {"shot_time", 0}};
                me.send(c);
            } else if (t == "room" && host) {
                const V& r = Json::get(m, "room");
                if (Json::integer(r, "count", 0) == 1 && !Json::boolean(r, "playing", false)) {
                    ++in_room;
                    invite(me, match);
                } else if (Json::boolean(r, "can_start", false)) {
                    me.send(msg("room_start"));
                }
            } else if (t == "invite" && !host) {
                M j = msg("room_join");
                j["room"] = Json::integer(m, "room", -1);
                me.send(j);
            } else if (t == "error" && host && Json::str(m, "for") == "invite") {
                // The partner has not entered yet: ask again a little later.
                auto self = me.shared_from_this();
                auto timer = std::make_shared<asio::steady_timer>(me.executor());
                timer->expires_after(std::chrono::milliseconds(100));
                timer->async_wait([self, timer, match, &invite](const boost::system::error_code&) {
                    invite(*self, match);
                });
            } else if (t == "match_start") {
                const V& s = Json::get(m, "match");
                me.seat = Json::integer(s, "you", -1);
                ++started;
                if (Json::integer(Json::get(s, "state"), "current", -1) == me.seat)
                    shoot(me, Json::integer(s, "seq", 0));
            } else if (t == "shot_result") {
                ++results;
                // Only the shooter records a time: the opponent's sent belongs to an earlier shot
                // of its own.
                if (Json::integer(m, "by", -1) == me.seat) {
                    const double ms =
                        std::chrono::duration<double, std::milli>(Clock::now() - me.sent).count();
                    std::lock_guard<std::mutex> l(lat_mu);
                    lat_ms.push_back(ms);
                }
                const V& st = Json::get(m, "state");
                if (!Json::boolean(st, "over", false) && Json::integer(st, "current", -1) == me.seat)
                    shoot(me, Json::integer(m, "seq", 0) + 1);
            } else if (t == "match_end" && host && playing) {
                // The host starts another match in the same room, which keeps the load up when
                // matches finish before the time is over.
                me.send(msg("room_start"));
            } else if (t == "error" && Json::str(m, "for") != "invite") {
                std::printf("error for %s: %s\n", Json::str(m, "for").c_str(), Json::str(m, "msg").c_str());
            }
        };
        players.push_back(b);
    }
    std::atomic<int> popen{0};
    // Started in a second loop because the callbacks index players from the io threads, so the
    // vector must have stopped growing. The addresses go on after those of the idle connections.
    for (size_t i = 0; i < players.size(); ++i) {
        players[i]->start(source_address(connections + static_cast<int>(i), PER_ADDRESS), server.port,
                          [&, i](bool ok) {
                              if (!ok) return;
                              ++popen;
                              players[i]->send(register_msg(static_cast<int>(i)));
                          });
    }
    wait_until([&] { return in_room >= matches; }, 60);
    wait_until([&] { return started >= 2 * matches; }, 60);
    {
        // Drops the times taken while matches were still being set up, so the figures cover the
        // measured period only.
        std::lock_guard<std::mutex> l(lat_mu);
        lat_ms.clear();
    }
    const auto s0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    playing = false;
    const double shot_sec = std::chrono::duration<double>(Clock::now() - s0).count();
    std::vector<double> lat;
    {
        std::lock_guard<std::mutex> l(lat_mu);
        // Copied under the lock, since results still on their way can be added to lat_ms after
        // playing is cleared.
        lat = lat_ms;
    }
    const long match_kib = rss_kib(server.pid);

    std::printf("\n%s\n| figure | value | goal |\n|---|---|---|\n",
                a.tls ? "TLS (wss://)" : "plain WebSocket (ws://)");
    std::printf("| connections held at once | %d of %d | 1000 |\n", held, connections);
    std::printf("| server memory, no connection | %ld KiB | |\n", base_kib);
    // Growth over the empty server, shared among the opened connections: from 20,000 to 60,000 KiB
    // with 1000 open gives 40.0 KiB each.
    std::printf("| memory per idle connection (open, not entered) | %.1f KiB | < 100 KiB |\n",
                opened > 0 ? double(idle_kib - base_kib) / opened : 0.0);
    std::printf("| memory per idle connection (entered as a guest) | %.1f KiB | < 100 KiB |\n",
                opened > 0 ? double(guest_kib - base_kib) / opened : 0.0);
    std::printf("| request/answer pairs per second (%d connections) | %.0f | |\n", held, pairs / msg_sec);
    std::printf("| matches playing at once | %d | 200 |\n", started.load() / 2);
    std::printf("| shots refereed in %.0f s | %zu (%.1f per second) | |\n", shot_sec, lat.size(),
                lat.size() / shot_sec);
    std::printf("| shot -> shot_result p50 | %.1f ms | |\n", pct(lat, 0.50));
    std::printf("| shot -> shot_result p99 | %.1f ms | < 50 ms |\n", pct(lat, 0.99));
    std::printf("| shot -> shot_result max | %.1f ms | |\n",
                lat.empty() ? 0.0 : *std::max_element(lat.begin(), lat.end()));
    std::printf("| server memory with all of it | %ld KiB | |\n", match_kib);
    std::printf("(pause before each shot: up to %d ms)\n", pause_ms);
    std::fflush(stdout);

    // The handlers refer to main's locals and would still answer messages, so they are removed
    // before the server goes down.
    for (auto& b : bots) b->set_on(nullptr);
    for (auto& b : players) b->set_on(nullptr);
    for (auto& b : bots) b->on_closed = nullptr;
    for (auto& b : players) b->on_closed = nullptr;
    server_child.reset();

    // 4. A guest flood from one address against a fresh server with the default limits.
    if (a.flood_seconds > 0) {
        // Lives in this block only, so the flood's server has ended before the io threads stop and
        // the directory is removed.
        Child flood_server(dir, "flood", a.tls, {});
        if (flood_server.port == 0) {
            std::printf("carom-server did not start for the flood (log %s)\n", flood_server.log.c_str());
        } else {
            const FloodFigures f = guest_flood(make, flood_server.port, a.flood_seconds);
            if (!f.member_in) std::printf("the member of the flood case did not enter\n");
            std::printf(
                "\n| guest flood from one address (%.0f s, 40 at once, each guest staying, at most 3000) | "
                "value |\n|---|---|\n",
                f.sec);
            std::printf("| guest entries accepted (and held) | %d (%.0f per second) |\n", f.entered,
                        f.sec > 0 ? f.entered / f.sec : 0.0);
            std::printf("| guest entries refused or closed | %d |\n", f.refused);
            std::printf("| connections refused at opening (tried again after 20 ms) | %d |\n",
                        f.not_connected);
            std::printf("| member round trip (\"stats\") before the flood p50 / p99 | %.1f / %.1f ms |\n",
                        pct(f.quiet_ms, 0.5), pct(f.quiet_ms, 0.99));
            std::printf(
                "| member round trip during the flood p50 / p99 / max | %.1f / %.1f / %.1f ms (%zu) |\n",
                pct(f.flood_ms, 0.5), pct(f.flood_ms, 0.99),
                f.flood_ms.empty() ? 0.0 : *std::max_element(f.flood_ms.begin(), f.flood_ms.end()),
                f.flood_ms.size());
            std::fflush(stdout);
        }
    }
    // stop() makes run() return even with reads still pending. The bots are released after the
    // join, when no thread can be inside their handlers, and while the context they belong to
    // still exists.
    work.reset();
    ioc.stop();
    for (auto& t : threads) t.join();
    bots.clear();
    players.clear();
    std::error_code ec;
    // The error_code form does not throw, so a leftover file cannot turn a finished run into a
    // failure.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
