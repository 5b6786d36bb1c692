#pragma once
// The real online screen against the game server program, started for each test on 127.0.0.1 (plain
// WebSocket, a fresh database, the cheap password hash), with other players as bare connections that the
// test drives itself. Without the program in the build the tests are skipped.
#include <filesystem>
#include <fstream>
#include <list>

#include "net/net_messages.h"
#include "net/testing/server_process.h"
#include "online/tests/online_ui_fixture.h"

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
    std::unique_ptr<ServerProcess> game_server;
    std::list<Peer> peers;
    int _logins = 0;

    void start_server() override {
        if (!ServerProcess::available()) GTEST_SKIP() << "built without the game server program";
        const std::string db = dir->path + "/server";
        std::filesystem::create_directories(db);
        // Many entries and connections from this one address in a test.
        game_server = std::make_unique<ServerProcess>(
            db, std::vector<std::string>{"--entry-limit", "100000", "--max-per-address", "1000"});
        std::ifstream log(db + "/server.log");
        ASSERT_TRUE(game_server->started())
            << "the game server did not start: " << std::string(std::istreambuf_iterator<char>(log), {});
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
        p.send(
            NetMessages::register_account("peer" + std::to_string(++_logins), "password1", "normal", nick));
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
        screen->client->send(
            NetMessages::register_account("mine" + std::to_string(++_logins), "password1", "normal", nick));
        ASSERT_TRUE(until([&] { return screen->page == "lobby" && !screen->lobby.empty(); }))
            << "page " << screen->page;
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
