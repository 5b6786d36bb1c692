#pragma once
// An in-process server on 127.0.0.1 (any free port, plain WebSocket, a database in a fresh temporary
// folder, cheap password hashes, quick broadcasts) and the small steps the server tests repeat: entering,
// opening, finding and joining rooms, and starting a match between two members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai_brain.h"
#include "rules/shot_road.h"
#include "server/referee.h"
#include "server/server.h"
#include "server/tests/raw_client.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

using V = NetProtocol::Value;
using M = NetProtocol::Message;

inline std::string temp_dir() {
    std::string t = (std::filesystem::temp_directory_path() / "carom-server-test-XXXXXX").string();
    char* d = mkdtemp(t.data());
    return d ? std::string(d) : std::string();
}

inline ServerOptions test_options(const std::string& dir) {
    ServerOptions o = ServerOptions::for_tests();
    // This fixture keeps its own folder (the restart tests open the database after the server is gone).
    std::error_code ec;
    std::filesystem::remove_all(o.remove_dir_at_stop, ec);
    o.remove_dir_at_stop.clear();
    o.db_path = dir + "/server.db";
    o.min_target = 1;
    o.operator_code = "op-secret-1";
    return o;
}

struct TestServer {
    std::string dir = temp_dir();
    ServerOptions options = test_options(dir);
    std::unique_ptr<Server> server;

    explicit TestServer(const std::function<void(ServerOptions&)>& tweak = {}) {
        if (tweak) tweak(options);
        start();
    }
    ~TestServer() {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void start() {
        server = std::make_unique<Server>(options);
        std::string err;
        EXPECT_TRUE(server->start(&err)) << err;
    }
    int port() const { return server->port(); }
};

inline M msg(const char* t) {
    M m = M::object();
    m["t"] = t;
    return m;
}

// A registration whose password is "secret-" and the login id.
inline M register_msg(const std::string& login, const std::string& nick, const std::string& code = "") {
    M m = msg("register");
    m["login"] = login;
    m["pw"] = "secret-" + login;
    m["helper_mode"] = "normal";
    m["nick"] = nick;
    m["age14"] = true;
    if (!code.empty()) m["code"] = code;
    return m;
}

// Registers a member and waits for "auth_ok"; the token comes back.
inline std::string enter(RawClient& c, const std::string& login, const std::string& nick,
                         const std::string& code = "") {
    c.send(register_msg(login, nick, code));
    auto ok = c.wait("auth_ok");
    EXPECT_TRUE(ok.has_value()) << "no auth_ok for " << login;
    return ok ? Json::str(*ok, "token") : std::string();
}

inline M login_msg(const std::string& id, const std::string& pw) {
    M m = msg("login");
    m["login"] = id;
    m["pw"] = pw;
    m["helper_mode"] = "normal";
    return m;
}

inline M guest_msg() {
    M m = msg("guest");
    m["age14"] = true;
    return m;
}

inline std::optional<V> login(RawClient& c, const std::string& id, const std::string& pw) {
    c.send(login_msg(id, pw));
    std::optional<V> ok = c.wait("auth_ok", 3.0);
    return ok;
}

// The login again on a new connection with the token an earlier entry gave.
inline M resume_msg(const std::string& token) {
    M m = msg("resume");
    m["token"] = token;
    return m;
}

// ---- rooms ----
// A room of this title and password ("" for an open room) with a target and a shot clock (0: none).
inline M room_create_msg(const std::string& title, const std::string& pw = "", int target = 10,
                         int shot_time = 0) {
    M m = msg("room_create");
    m["title"] = title;
    m["pw"] = pw;
    m["settings"] = {{"target", target}, {"shot_time", shot_time}};
    return m;
}

// Joining a room, with its password when one is given.
inline M room_join_msg(int room, const std::optional<std::string>& pw = std::nullopt) {
    M m = msg("room_join");
    m["room"] = room;
    if (pw) m["pw"] = *pw;
    return m;
}

// The host asks for a room and waits for it; the "room" message, none when it did not come.
inline std::optional<V> open_room(RawClient& host, const M& create) {
    host.send(create);
    return host.wait("room");
}

// Joins a room and waits for it; the "room" message, none when it did not come.
inline std::optional<V> join_room(RawClient& c, int room,
                                  const std::optional<std::string>& pw = std::nullopt) {
    c.send(room_join_msg(room, pw));
    return c.wait("room");
}

// The id of the room of this title in a lobby message, -1 when it is not listed.
inline int room_id_in(const V& lobby, const std::string& title) {
    for (const auto& r : Json::get(lobby, "rooms"))
        if (Json::str(r, "title") == title) return Json::integer(r, "id", -1);
    return -1;
}

// Waits for a lobby that lists the room of this title; its id, -1 when none did within ten seconds.
inline int find_room(RawClient& c, const std::string& title) {
    for (int i = 0; i < 40; ++i) {
        auto l = c.wait("lobby", 0.25);
        if (l && room_id_in(*l, title) >= 0) return room_id_in(*l, title);
    }
    return -1;
}

// Sends a request and gives the "code" and "for" of the error that answers it ("" for both when none).
inline std::pair<std::string, std::string> refusal(RawClient& c, const M& request, double sec = 5.0) {
    c.send(request);
    const std::optional<V> e = c.wait("error", sec);
    return e ? std::pair(Json::str(*e, "code"), Json::str(*e, "for")) : std::pair<std::string, std::string>();
}
using Refusal = std::pair<std::string, std::string>;

// A room of two members with the given target and shot clock, started; gives the seat of each.
struct TwoSeats {
    int a_seat = -1, b_seat = -1;
    V a_snap, b_snap;
};
inline TwoSeats start_match(RawClient& a, RawClient& b, int target = 1, int shot_time = 0) {
    static int rooms = 0;
    const std::string title = "시합" + std::to_string(++rooms);
    EXPECT_TRUE(open_room(a, room_create_msg(title, "", target, shot_time)).has_value());
    const int id = find_room(b, title);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(join_room(b, id).has_value());
    a.send(msg("room_start"));
    TwoSeats s;
    auto sa = a.wait("match_start"), sb = b.wait("match_start");
    EXPECT_TRUE(sa && sb);
    if (!sa || !sb) return s;
    s.a_snap = Json::get(*sa, "match");
    s.b_snap = Json::get(*sb, "match");
    s.a_seat = Json::integer(s.a_snap, "you", -1);
    s.b_seat = Json::integer(s.b_snap, "you", -1);
    return s;
}

// Two members, mina1 and jisu2, on connections of their own, and the seats of their match once it starts.
struct Pair {
    RawClient a, b;
    TwoSeats seats;
    explicit Pair(int port) : a(port), b(port) {}
    RawClient& seat(int s) { return seats.a_seat == s ? a : b; }
    // Both enter and start a match with this target and shot clock; false when it did not begin.
    bool enter_and_start(int target = 5, int shot_time = 0) {
        enter(a, "mina1", "미나");
        enter(b, "jisu2", "지수");
        seats = start_match(a, b, target, shot_time);
        return seats.a_seat >= 0;
    }
};

inline M shot(const NetServerMessages::Input& in, int seq) {
    M m = NetProtocol::shot_input(in.shot, in.power);
    m["t"] = "shot";
    m["seq"] = seq;
    return m;
}

// A soft shot that touches nothing: it never scores.
inline NetServerMessages::Input miss_shot() {
    NetServerMessages::Input in;
    in.shot.aim_deg = 90.0;
    in.shot.speed = 0.4;
    in.power = 0.2;
    return in;
}

// A break that scores on the normal cloth from the rack on the +1 side (found once by the AI's search and
// checked by the referee).
inline std::optional<NetServerMessages::Input> scoring_break() {
    static std::optional<NetServerMessages::Input> found;
    static bool tried = false;
    if (tried) return found;
    tried = true;
    const auto rack = ShotRoad::rack(0, 1.0);
    for (int seed = 1; seed <= 6 && !found; ++seed) {
        AiBrain b(AiBrain::MAX, seed);
        b.break_shot = true;
        const ShotPlan p = b.think(rack, 0, ShotRoad::params(1));
        NetServerMessages::Input in;
        in.shot = p.shot();
        in.power = 0.5;
        const auto o = ShotRoad::play(rack, MatchState::create(1, {"a", "b"}, {0, 1}), true, 1, in.shot);
        if (o.verdict.scored) found = in;
    }
    return found;
}
