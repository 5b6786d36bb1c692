#pragma once
// The real online screen against the game server program, started for each test on 127.0.0.1 (plain
// WebSocket, a fresh database, the cheap password hash), with other players as bare connections that the
// test drives itself. Without the program in the build the tests are skipped.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <list>

#include "online/net/net_messages.h"
#include "online/ui/tests/online_ui_fixture.h"

extern char** environ;

namespace online_ui_test {

// A port that was free a moment ago on 127.0.0.1.
inline int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The game server program with its output in a log file beside its database; ended with SIGTERM.
class ServerProcess {
public:
    ServerProcess(const std::string& dir, const std::vector<std::string>& extra) : log_path(dir + "/server.log") {
#ifdef CAROM_SERVER_BIN
        port = free_port();
        if (port <= 0) return;
        std::vector<std::string> args{CAROM_SERVER_BIN, "--listen", "127.0.0.1:" + std::to_string(port), "--plain",
                                      "--db", dir + "/server.db", "--hash-cost", "cheap", "--workers", "2",
                                      "--entry-limit", "100000"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid, CAROM_SERVER_BIN, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
#else
        (void)extra;
#endif
    }
    ~ServerProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port); }
    std::string log() const {
        std::ifstream in(log_path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Up once a connection opens (two seconds at most).
    bool wait_up() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pid > 0 && std::chrono::steady_clock::now() < end) {
            OnlineClient probe;
            probe.connect_to(url());
            for (int k = 0; k < 100 && !probe.is_open(); ++k) {
                probe.update(0.001);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (probe.is_open()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t pid = -1;
    int port = -1;
    std::string log_path;
};

}  // namespace online_ui_test

// Another player: one connection, every message it got kept in order.
class Peer {
public:
    using V = Json::Value;
    explicit Peer(std::string nick_) : nick(std::move(nick_)) {
        c.message.connect([this](const V& m) { got.push_back(m); });
    }
    OnlineClient c;
    std::string nick;
    std::vector<V> got;
    void update() { c.update(Clock::FIXED_DT); }
    std::vector<V> of(const std::string& t) const {
        std::vector<V> out;
        for (const auto& m : got)
            if (Json::str(m, "t", "") == t) out.push_back(m);
        return out;
    }
    V last(const std::string& t) const {
        auto all = of(t);
        return all.empty() ? V() : all.back();
    }
    void send(const NetProtocol::Message& m) { c.send(m); }
};

class ServerScreenTest : public OnlineScreenTest {
protected:
    std::unique_ptr<online_ui_test::ServerProcess> game_server;
    std::list<Peer> peers;
    int _logins = 0;

    // Extra arguments of the server program.
    virtual std::vector<std::string> server_args() const { return {}; }
    void start_server() override {
#ifndef CAROM_SERVER_BIN
        GTEST_SKIP() << "built without the game server program";
#endif
        const std::string db = dir->path + "/server";
        std::filesystem::create_directories(db);
        game_server = std::make_unique<online_ui_test::ServerProcess>(db, server_args());
        ASSERT_TRUE(game_server->wait_up()) << "the game server did not start: " << game_server->log();
    }
    std::string server_url() const override { return game_server ? game_server->url() : "ws://127.0.0.1:1"; }
    void stop_server() override {
        peers.clear();
        game_server.reset();
    }
    void on_frame() override {
        for (auto& p : peers) p.update();
    }

    // A new member with this nickname on a connection of its own, in the lobby once this returns.
    Peer& member(const std::string& nick) {
        Peer& p = peers.emplace_back(nick);
        p.c.connect_to(server_url());
        EXPECT_TRUE(until([&] { return p.c.is_open(); })) << "no connection for " << nick;
        p.send(NetMessages::register_account("peer" + std::to_string(++_logins), "password1", "normal", nick));
        EXPECT_TRUE(until([&] { return !p.of("lobby").empty(); })) << nick << " never reached the lobby";
        return p;
    }
    Peer& guest_peer() {
        Peer& p = peers.emplace_back("");
        p.c.connect_to(server_url());
        EXPECT_TRUE(until([&] { return p.c.is_open(); }));
        p.send(NetMessages::guest());
        EXPECT_TRUE(until([&] { return !p.of("auth_ok").empty(); }));
        p.nick = Json::str(p.last("auth_ok"), "nick", "");
        return p;
    }
    // The screen registers a member with this nickname and waits for the lobby page.
    void screen_member(const std::string& nick) {
        screen->client->connect_to(server_url());
        ASSERT_TRUE(until([&] { return screen->client->is_open(); }));
        screen->client->send(NetMessages::register_account("mine" + std::to_string(++_logins), "password1", "normal", nick));
        ASSERT_TRUE(until([&] { return screen->page == "lobby" && !screen->lobby.empty(); })) << "page " << screen->page;
    }
    // The peer asks for a room and waits until it is in it.
    void peer_room(Peer& p, const NetProtocol::Message& create) {
        const size_t before = p.of("room").size();
        p.send(create);
        ASSERT_TRUE(until([&] { return p.of("room").size() > before; })) << p.nick << " got no room";
    }
    // The lobby page shows a card for every room the server has (the list follows the server's changes).
    bool lobby_shows_rooms(size_t n) {
        return until([&] {
            if (screen->page != "lobby") return false;
            size_t cards = 0;
            for (Node* c : screen->_root->children())
                if (c->name() == "RoomCard" && c->visible() && !c->is_queued_for_deletion()) ++cards;
            return cards == n;
        });
    }
};
