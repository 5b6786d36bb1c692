#pragma once
// Matches on real game screens against the game server started in this process on loopback: each
// player has a connection, a headless platform and a scene tree of its own, and every frame updates
// both. The players reach a match through the server's own account and room messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "game/game_main.h"
#include "game/owner_mode.h"
#include "game/testing/scene_state.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "net/testing/server_process.h"
#include "online/online_match_driver.h"
#include "online/tests/match_fixture.h"
#include "physics/physics_params.h"
#include "shot/shot_input.h"

struct Player {
    using V = Json::Value;
    std::string nick;
    std::unique_ptr<OnlineClient> client = std::make_unique<OnlineClient>();
    std::vector<V> got;  // every message received, in order
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;
    OnlineMatchDriver* drv = nullptr;

    Player() {
        client->message.connect([this](const V& m) { got.push_back(m); });
    }
    std::vector<V> of(const std::string& type) const {
        std::vector<V> out;
        for (const auto& m : got)
            if (Json::str(m, "t", "") == type) out.push_back(m);
        return out;
    }
    V last(const std::string& type) const {
        auto v = of(type);
        return v.empty() ? V() : v.back();
    }
    // The game screen with a driver on the snapshot of this player's last match_start.
    void start_game(const std::function<void(OnlineMatchDriver&)>& fields,
                    const std::vector<std::string>& args) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto d = std::make_unique<OnlineMatchDriver>();
        d->setup(client.get(), Json::get(last("match_start"), "match"));
        d->my_nick = nick;
        if (fields) fields(*d);
        drv = d.get();
        auto scene = GameMain::make_scene(Args::from(args), std::move(d));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
    }
    void frame() {
        client->update(1.0 / 60.0);
        if (tree) platform->frame(*tree);
    }
    void stop() {
        tree.reset();
        game = nullptr;
        drv = nullptr;
        if (platform) platform->shutdown();
        platform.reset();
    }
};

class ServerMatch : public ::testing::Test {
protected:
    using V = Json::Value;
    std::unique_ptr<match_test::TempUserDir> dir;
    std::unique_ptr<ServerProcess> server;
    Player alice, bob;
    // Options of the server program for the next start_server ("--shot-clock", "1", ...).
    std::vector<std::string> options{"--ai-think-ms", "300"};

    void SetUp() override {
        dir = std::make_unique<match_test::TempUserDir>();
        game_testing::reset_process_state();
        alice.nick = "앨리스";
        bob.nick = "밥돌이";
        if (!ServerProcess::available()) GTEST_SKIP() << "built without the game server program";
    }
    void TearDown() override {
        alice.stop();
        bob.stop();
        MusicPlayer::free_player();
        alice.client.reset();
        bob.client.reset();
        server.reset();
        PhysicsParams::override_e_cushion.store(-1.0);
        dir.reset();
    }
    void start_server() {
        server = std::make_unique<ServerProcess>(dir->path, options);
        ASSERT_TRUE(server->started()) << "the game server program did not start";
    }
    // Frames of both players (with a short real pause each) until pred holds; false once at least `max`
    // frames and `real` of real time have passed. The server keeps real time (an AI player shoots only
    // once the last shot has had the time to be shown, shot clocks and grace periods run) and a busy
    // machine answers late, so frames alone are no measure of a wait on it.
    static constexpr std::chrono::seconds REAL_WAIT{15};
    bool run_until(const std::function<bool()>& pred, int max = 6000, std::chrono::seconds real = REAL_WAIT) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < max || std::chrono::steady_clock::now() - start < real; ++i) {
            if (pred()) return true;
            alice.frame();
            bob.frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return pred();
    }
    // Frames only: what the screens do by themselves within that many frames.
    bool within_frames(const std::function<bool()>& pred, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            alice.frame();
            bob.frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return pred();
    }
    // Connects and registers a member; waits for its first lobby.
    void enter(Player& p, const std::string& login) {
        p.client->connect_to(server->url());
        ASSERT_TRUE(run_until([&] { return p.client->is_open(); }));
        p.client->send(NetMessages::register_account(login, "secret12", "normal", p.nick));
        ASSERT_TRUE(run_until([&] { return !p.of("lobby").empty() || !p.of("error").empty(); }))
            << "no lobby for " << login;
        ASSERT_TRUE(p.of("error").empty()) << Json::dump(p.last("error"));
    }
    // Alice opens a room (with extra settings through room_set steps), Bob joins, Alice starts.
    void match_between(const std::vector<std::string>& steps = {}) {
        ASSERT_NO_FATAL_FAILURE(enter(alice, "alice"));
        ASSERT_NO_FATAL_FAILURE(enter(bob, "bob"));
        alice.client->send(NetMessages::room_create_titled("시험 방"));
        ASSERT_TRUE(run_until([&] { return !alice.of("room").empty(); }));
        for (const auto& key : steps) {
            const size_t n = alice.of("room").size();
            alice.client->send(
                NetMessages::room_set(Json::get(Json::get(alice.last("room"), "room"), "settings"), key));
            ASSERT_TRUE(run_until([&] { return alice.of("room").size() > n; }));
        }
        ASSERT_TRUE(run_until([&] {
            for (const auto& l : bob.of("lobby"))
                if (!Json::get(l, "rooms").empty()) return true;
            return false;
        }));
        int room = -1;
        for (const auto& l : bob.of("lobby"))
            for (const auto& r : Json::get(l, "rooms")) room = Json::integer(r, "id", -1);
        bob.client->send(NetMessages::room_join(room));
        ASSERT_TRUE(run_until([&] {
            return Json::boolean(Json::get(alice.last("room"), "room"), "can_start", false);
        })) << Json::dump(bob.last("error"));
        alice.client->send(NetMessages::room_start());
        ASSERT_TRUE(
            run_until([&] { return !alice.of("match_start").empty() && !bob.of("match_start").empty(); }));
    }
};
