// bench_server: carom-server as a child process against many simulated clients over loopback.
//   connections held   N WebSocket connections open at once, each entered as a guest
//   memory             the server's resident memory per idle connection
//   messages per second request/answer pairs ("lobby") from every connection at once
//   shot latency       p50/p99 from sending "shot" to receiving "shot_result", M matches playing at once
// Usage: bench_server [--connections N] [--matches M] [--seconds S] [--pause-ms P]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/net/net_protocol.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using V = NetProtocol::Value;
using M = NetProtocol::Message;

namespace {

long rss_kib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Child {
    pid_t pid = -1;
    int port = 0;
    std::string log;
    Child(const std::string& db, const std::string& log_path) : log(log_path) {
        pid = fork();
        if (pid == 0) {
            FILE* f = std::freopen(log_path.c_str(), "w", stdout);
            (void)f;
            execl(CAROM_SERVER_BIN, CAROM_SERVER_BIN, "--listen", "127.0.0.1:0", "--plain", "--db",
                  db.c_str(), "--hash-cost", "cheap", "--entry-limit", "1000000", "--msg-rate", "100000",
                  "--threads", "4", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(log_path);
            std::string l;
            while (std::getline(in, l)) {
                const size_t at = l.find("ws://127.0.0.1:");
                if (at != std::string::npos) port = std::atoi(l.c_str() + at + 15);
            }
        }
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int st = 0;
            waitpid(pid, &st, 0);
        }
    }
};

// One simulated player: a WebSocket on its own strand; `on` sees every message.
struct Bot : std::enable_shared_from_this<Bot> {
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buf;
    std::vector<std::shared_ptr<const std::string>> out;
    bool writing = false;
    std::function<void(Bot&, const V&, const std::string&)> on;
    int seat = -1;
    Clock::time_point sent;
    bool open = false;

    explicit Bot(asio::io_context& ioc) : ws(asio::make_strand(ioc)) {}

    void start(int port, std::function<void(bool)> done) {
        auto self = shared_from_this();
        beast::get_lowest_layer(ws).async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            [self, done](beast::error_code ec) {
                if (ec) return done(false);
                self->ws.async_handshake("127.0.0.1", "/", [self, done](beast::error_code ec2) {
                    if (ec2) return done(false);
                    self->open = true;
                    self->ws.read_message_max(64u << 20);
                    self->read();
                    done(true);
                });
            });
    }
    void read() {
        auto self = shared_from_this();
        ws.async_read(buf, [self](beast::error_code ec, size_t) {
            if (ec) {
                self->open = false;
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
    // Any thread: the handler is changed on the bot's own strand, never under a running read.
    void set_on(std::function<void(Bot&, const V&, const std::string&)> f) {
        asio::post(ws.get_executor(),
                   [self = shared_from_this(), f = std::move(f)]() mutable { self->on = std::move(f); });
    }
    // Any thread.
    void send(const M& m) {
        auto text = std::make_shared<const std::string>(NetProtocol::encode(m));
        asio::post(ws.get_executor(), [self = shared_from_this(), text] {
            self->out.push_back(text);
            if (!self->writing) self->write();
        });
    }
    void write() {
        if (out.empty()) {
            writing = false;
            return;
        }
        writing = true;
        auto text = out.front();
        out.erase(out.begin());
        if (text->find("\"t\":\"shot\"") != std::string::npos) sent = Clock::now();
        ws.text(true);
        ws.async_write(asio::buffer(*text), [self = shared_from_this(), text](beast::error_code ec, size_t) {
            if (ec) return;
            self->write();
        });
    }
};

M msg(const char* t) {
    M m = M::object();
    m["t"] = t;
    return m;
}

double pct(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * v.size())) - 1);
    return v[i];
}

template <class F>
bool wait_until(F cond, double sec) {
    const auto end = Clock::now() + std::chrono::duration<double>(sec);
    while (Clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

}  // namespace

int main(int argc, char** argv) {
    int connections = 1000, matches = 200, pause_ms = 1000;
    double seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--connections") connections = std::atoi(argv[i + 1]);
        else if (a == "--matches") matches = std::atoi(argv[i + 1]);
        else if (a == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (a == "--pause-ms") pause_ms = std::atoi(argv[i + 1]);
    }
    // Both ends of every connection live on this machine: raise the open-file limit for this run only.
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    const rlim_t want = static_cast<rlim_t>(connections + 2 * matches) * 2 + 256;
    if (rl.rlim_cur < want) {
        rl.rlim_cur = std::min(want, rl.rlim_max);
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("carom-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    Child server(dir + "/bench.db", dir + "/server.log");
    if (server.port == 0) {
        std::printf("carom-server did not start (log %s)\n", server.log.c_str());
        return 1;
    }
    asio::io_context ioc;
    auto work = asio::make_work_guard(ioc);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { ioc.run(); });

    // 1. Connections held, and memory per idle connection.
    const long base_kib = rss_kib(server.pid);
    std::vector<std::shared_ptr<Bot>> bots;
    std::atomic<int> opened{0}, failed{0}, entered{0}, answers{0};
    for (int i = 0; i < connections; ++i) {
        auto b = std::make_shared<Bot>(ioc);
        b->on = [&](Bot&, const V&, const std::string& t) {
            if (t == "lobby") ++answers;
            if (t == "auth_ok") ++entered;
        };
        b->start(server.port, [&](bool ok) { ok ? ++opened : ++failed; });
        bots.push_back(b);
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
    for (auto& b : bots) b->send(msg("lobby"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double msg_sec = std::chrono::duration<double>(Clock::now() - t0).count();
    const int pairs = answers.load();
    pumping = false;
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
        static thread_local std::mt19937 rng(std::random_device{}());
        std::uniform_real_distribution<double> aim(-180, 180), sp(1.5, 6.0);
        auto self = me.shared_from_this();
        auto t = std::make_shared<asio::steady_timer>(me.ws.get_executor());
        std::uniform_int_distribution<int> wait(0, std::max(0, pause_ms));
        t->expires_after(std::chrono::milliseconds(wait(rng)));
        const double a = aim(rng), s = sp(rng);
        t->async_wait([self, t, seq, a, s, &shots, &playing](const boost::system::error_code&) {
            if (!playing) return;
            M m = NetProtocol::shot_input(a, s, 0.0, 0.0, 0.0, 0, 0.5);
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
    for (int i = 0; i < 2 * matches; ++i) {
        auto b = std::make_shared<Bot>(ioc);
        const int match = i / 2;
        const bool host = i % 2 == 0;
        b->on = [&, match, host](Bot& me, const V& m, const std::string& t) {
            if (t == "auth_ok" && host) {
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
                auto timer = std::make_shared<asio::steady_timer>(me.ws.get_executor());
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
                me.send(msg("room_start"));
            } else if (t == "error" && Json::str(m, "for") != "invite") {
                std::printf("error for %s: %s\n", Json::str(m, "for").c_str(), Json::str(m, "msg").c_str());
            }
        };
        players.push_back(b);
    }
    std::atomic<int> popen{0};
    for (size_t i = 0; i < players.size(); ++i) {
        players[i]->start(server.port, [&, i](bool ok) {
            if (!ok) return;
            ++popen;
            M r = msg("register");
            r["login"] = "bench" + std::to_string(i);
            r["pw"] = "benchpass";
            r["nick"] = "b" + std::to_string(i);
            r["age14"] = true;
            players[i]->send(r);
        });
    }
    wait_until([&] { return in_room >= matches; }, 60);
    wait_until([&] { return started >= 2 * matches; }, 60);
    {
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
        lat = lat_ms;
    }
    const long match_kib = rss_kib(server.pid);

    std::printf("\n| figure | value | goal |\n|---|---|---|\n");
    std::printf("| connections held at once | %d of %d | 1000 |\n", held, connections);
    std::printf("| server memory, no connection | %ld KiB | |\n", base_kib);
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

    for (auto& b : bots) b->set_on(nullptr);
    for (auto& b : players) b->set_on(nullptr);
    work.reset();
    ioc.stop();
    for (auto& t : threads) t.join();
    bots.clear();
    players.clear();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
