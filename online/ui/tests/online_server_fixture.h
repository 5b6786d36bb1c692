#pragma once
// The real online screen against the game server started in this process on 127.0.0.1 (plain WebSocket,
// a temporary database, the cheap password hash), with other players as bare connections that the test
// drives itself.
#include <list>

#include "online/net/net_messages.h"
#include "online/ui/tests/online_ui_fixture.h"
#include "server/server.h"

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
    std::unique_ptr<Server> game_server;
    std::list<Peer> peers;
    int _logins = 0;

    virtual void tune(ServerOptions& o) { (void)o; }
    void start_server() override {
        ServerOptions o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.plain = true;
        o.db_path = dir->path + "/server.db";
        o.hash_cost = Secrets::cheap();
        o.hash_threads = 1;
        o.workers = 2;
        o.quiet = true;
        o.lobby_every_sec = 0.02;
        o.people_every_sec = 0.02;
        o.addr_attempts_max = 1000;
        tune(o);
        game_server = std::make_unique<Server>(o);
        std::string err;
        ASSERT_TRUE(game_server->start(&err)) << err;
    }
    std::string server_url() const override { return game_server ? game_server->url() : "ws://127.0.0.1:1"; }
    void stop_server() override {
        peers.clear();
        if (game_server) game_server->stop();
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
