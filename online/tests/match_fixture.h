#pragma once
// A match on the real game screen, on the headless platform with the fixed-step clock, whose server
// side is played by the test through a WebSocket server on loopback: the test reads what the client
// sent and says what the server says. The game screen is built exactly as the online screen builds it
// (the driver set before the screen enters the tree), and the connection is updated every frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/owner_mode.h"
#include "game/testing/scene_state.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "net/testing/script_server.h"
#include "online/online_match_driver.h"
#include "physics/physics_params.h"
#include "rules/rule_judge_3c.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace match_test {

using V = Json::Value;

// A WebSocket server on 127.0.0.1 on its own thread: the latest connection is the one it talks to.
using ScriptServer = net_testing::ScriptServer;

// A fresh user data folder, removed again at the end.
struct TempUserDir : engine_testing::TempUserDir {
    TempUserDir() : engine_testing::TempUserDir("carom-match") {}
};

// The break layout of a match: seat 0 breaks with white.
inline std::vector<BallState> rack(double side = 1.0) {
    const auto pos = MatchState::break_positions(0, side);
    std::vector<BallState> out;
    for (int i = 0; i < 3; ++i) {
        BallState b;
        b.id = i;
        b.pos = pos[i];
        out.push_back(b);
    }
    return out;
}

inline MatchState names_state(const std::string& a = "앨리스", const std::string& b = "밥", int target = 10) {
    return MatchState::create(target, {a, b}, {0, 1});
}

// A match snapshot as the server writes it.
inline V snapshot(int id, int you, int seq, const MatchState& st, const std::vector<BallState>& balls,
                  const V& settings = V::object(), bool vs_ai = false) {
    NetProtocol::Message m = NetProtocol::Message::object();
    m["id"] = id;
    m["you"] = you;
    m["seq"] = seq;
    m["settings"] = NetProtocol::Message(settings);
    m["vs_ai"] = vs_ai;
    m["cloth"] = 1;
    m["state"] = NetProtocol::match_to_json(st);
    m["balls"] = NetProtocol::balls_to_json(balls);
    return V::parse(NetProtocol::encode(m));
}

// The server's side of one shot: simulated on the normal cloth from the input, judged, applied.
struct Refereed {
    V msg;
    MatchState after_state;
    std::vector<BallState> after;
};

inline Refereed referee(int match, int seq, int by, const V& input, const std::vector<BallState>& before,
                        MatchState st, bool is_break) {
    BilliardSim sim(std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothLevels::params(1))));
    const Shot shot{.stroke = Json::integer(input, "stroke", 0),
                    .aim_deg = Json::num(input, "aim_deg", 0.0),
                    .speed = Json::num(input, "speed", 1.0),
                    .side = Json::num(input, "side", 0.0),
                    .vert = Json::num(input, "vert", 0.0),
                    .elevation_deg = Json::num(input, "elev", 0.0)};
    const int cue = st.cue_ball_ids[st.current];
    ShotResult r = StrokeType::simulate(sim, before, cue, shot, 1.0 / 60.0);
    ShotVerdict v = RuleJudge3C::judge_shot(r.events, cue, r.miscue, is_break);
    st.apply(v);
    std::vector<BallState> after = r.frames.back().balls;
    NetProtocol::Message m = NetProtocol::Message::object();
    m["t"] = "shot_result";
    m["match"] = match;
    m["seq"] = seq;
    m["by"] = by;
    m["input"] = NetProtocol::Message(input);
    m["before"] = NetProtocol::balls_to_json(before);
    m["result"] = NetProtocol::result_to_json(r);
    m["after"] = NetProtocol::balls_to_json(after);
    m["verdict"] = NetProtocol::verdict_to_json(v);
    m["state"] = NetProtocol::match_to_json(st);
    return {V::parse(NetProtocol::encode(m)), st, after};
}

// A shot input record.
inline V shot_input(double aim, double power = 0.5, double side = 0.0, double vert = 0.0) {
    return V::parse(NetProtocol::encode(NetProtocol::shot_input(
        {.aim_deg = aim, .speed = ShotInput::bar_speed(power), .side = side, .vert = vert}, power)));
}

}  // namespace match_test

class MatchScene : public ::testing::Test {
protected:
    using V = Json::Value;
    std::unique_ptr<match_test::TempUserDir> dir;
    std::unique_ptr<match_test::ScriptServer> server;
    std::unique_ptr<OnlineClient> client;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;
    OnlineMatchDriver* drv = nullptr;
    std::vector<int> states;  // every state change of the game screen
    bool gl = false;          // draw through the offscreen OpenGL canvas (pictures)

    void SetUp() override {
        dir = std::make_unique<match_test::TempUserDir>();
        game_testing::reset_process_state();
        server = std::make_unique<match_test::ScriptServer>();
        client = std::make_unique<OnlineClient>();
        client->connect_to(server->url());
        ASSERT_TRUE(pump([&] { return client->is_open() && server->accepted() == 1; }))
            << "no loopback connection";
    }
    void TearDown() override {
        tree.reset();
        game = nullptr;
        drv = nullptr;
        if (platform) platform->shutdown();
        platform.reset();
        MusicPlayer::free_player();
        client.reset();
        server.reset();
        PhysicsParams::override_e_cushion.store(-1.0);
        dir.reset();
    }

    // Updates the connection alone until pred holds (real time, at most two seconds).
    bool pump(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            client->update(0.001);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

    // Builds the game screen with a driver on this snapshot and runs until it aims.
    void start(const V& snap, const std::function<void(OnlineMatchDriver&)>& fields = {},
               const std::vector<std::string>& args = {"--practice=0", "--speed=8"}) {
        platform = engine_testing::start_headless(gl);
        if (!platform) GTEST_SKIP() << "no offscreen GL context";
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto d = std::make_unique<OnlineMatchDriver>();
        d->setup(client.get(), snap);
        if (fields) fields(*d);
        drv = d.get();
        auto scene = GameMain::make_scene(Args::from(args), std::move(d));
        game = scene.get();
        game->state_changed.connect([this](int s) { states.push_back(s); });
        tree->set_current_scene(std::move(scene));
        ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 600)) << "never aimed";
        frame(2);
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            client->update(1.0 / 60.0);
            platform->frame(*tree);
        }
    }
    // Frames (with a short real pause each, so that loopback messages arrive) until pred holds.
    bool run_until(const std::function<bool()>& pred, int max) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return pred();
    }
    // Waits (in frames) until the server has received n messages of a type.
    bool wait_sent(const std::string& type, size_t n = 1) {
        return run_until([&] { return server->received(type).size() >= n; }, 600);
    }
    // Says a message and runs frames until the client has taken it in.
    void say(const V& m, const std::function<bool()>& until = {}) {
        int seen = 0;
        const int id = client->message.connect([&](const V&) { ++seen; });
        server->say(m);
        run_until([&] { return seen > 0; }, 600);
        client->message.disconnect(id);
        if (until) {
            ASSERT_TRUE(run_until(until, 3000));
        }
    }
    void press_at(Vec2f p) {
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        frame();
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    // Fires the current input through the HUD's fire button.
    void click_fire() {
        const Rect2f r = game->hud->button_rect("fire");
        ASSERT_GT(r.w, 0.0f);
        press_at(r.center());
    }
    std::vector<BallState> balls() const { return game->balls; }
};
