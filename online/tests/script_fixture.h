#pragma once
// The scripted set-up: a WebSocket server on this machine that the test scripts (net/testing's
// ScriptServer) stands in for the game server. It records every message the client sends and says what
// the test tells it to, so a test sees one side of the protocol exactly. Two fixtures use it:
//  - OnlineScreenTest: the real online screen in a scene tree on the fixed-step clock, connected to it;
//  - MatchScene: a match on the real game screen with the online match driver on a connection to it,
//    built exactly as the online screen builds it, with the test playing the server's side of each shot.
// Each test has a fresh user data folder ("online.cfg" and the block list among it). The match records
// below (a rack, a snapshot, a refereed shot) are what the server would write; tests of the online screen
// against the game server program use them too.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "engine/canvas.h"
#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/owner_mode.h"
#include "game/testing/scene_state.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "net/testing/script_server.h"
#include "online/online_match_driver.h"
#include "online/online_screen.h"
#include "physics/physics_params.h"
#include "rules/rule_judge_3c.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"
#include "ui/app_fonts.h"

namespace online_testing {

using V = Json::Value;

// A loopback WebSocket server on its own thread, one connection at a time (a new one replaces the old).
using ScriptServer = net_testing::ScriptServer;

// A fresh user data folder for a test of the online folder, removed again at the end.
inline std::unique_ptr<engine_testing::TempUserDir> fresh_user_dir() {
    return std::make_unique<engine_testing::TempUserDir>("carom-online");
}

// Texts of every label and button under a node, in tree order (hidden ones left out).
inline void collect_texts(const Node* n, std::vector<std::string>& out) {
    if (!n->visible()) return;
    if (auto* l = dynamic_cast<const Label*>(n)) out.push_back(AppFonts::plain(l->text()));
    if (auto* b = dynamic_cast<const Button*>(n)) out.push_back(b->text());
    for (const Node* c : n->children()) collect_texts(c, out);
}

// ---------------------------------------------------------------------------------------------
// Match records as the server writes them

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

// ---------------------------------------------------------------------------------------------
// The online screen against the scripted server, both started for each test

class OnlineScreenTest : public ::testing::Test {
protected:
    using V = online_testing::V;
    std::unique_ptr<engine_testing::TempUserDir> dir;
    std::unique_ptr<ScriptServer> server;
    std::unique_ptr<HeadlessPlatform> platform;  // only for pictures
    std::unique_ptr<SceneTree> tree;
    OnlineScreen* screen = nullptr;

    // Pictures: the screen drawn on an offscreen GL canvas of the design size.
    virtual bool want_gl() const { return false; }

    void SetUp() override {
        dir = fresh_user_dir();
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        server = std::make_unique<ScriptServer>();
        tree = std::make_unique<SceneTree>();
        if (want_gl()) {
            platform = engine_testing::start_headless(true);
            if (!platform) GTEST_SKIP() << "no offscreen GL context";
            platform->attach(*tree);
        }
        auto s = std::make_unique<OnlineScreen>(Args::from({"--online-server=" + server->url()}));
        screen = s.get();
        tree->set_current_scene(std::move(s));
        frame(2);
    }
    void TearDown() override {
        tree.reset();
        screen = nullptr;
        if (platform) platform->shutdown();
        platform.reset();
        MusicPlayer::free_player();
        server.reset();
        dir.reset();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            if (platform) {
                platform->frame(*tree);
                continue;
            }
            Clock::main().tick();
            tree->step(Clock::FIXED_DT);
        }
    }
    // Runs frames until the condition holds, for at most two seconds of real time (the server runs on
    // its own thread); a few frames more so that deferred placements and layouts have run.
    bool until(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (cond()) {
                frame(2);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }
    // The server says m; frames run until the screen has had it.
    void say(const V& m) {
        int seen = 0;
        const int id = screen->client->message.connect([&seen](const V&) { ++seen; });
        server->say(m);
        EXPECT_TRUE(until([&] { return seen > 0; })) << "never arrived: " << Json::dump(m);
        screen->client->message.disconnect(id);
    }
    // The screen connected to the server and logged in as a member (or a guest) with this nickname.
    void enter(const std::string& nick = "나야", bool as_guest = false, V profile = V::object()) {
        screen->client->connect_to(server->url());
        ASSERT_TRUE(until([&] { return screen->client->is_open(); })) << "no connection";
        if (!profile.contains("nick")) profile["nick"] = nick;
        say({{"t", "auth_ok"},
             {"token", as_guest ? "" : "TK"},
             {"login", as_guest ? "" : "me01"},
             {"guest", as_guest},
             {"nick", nick},
             {"profile", profile}});
    }
    void lobby_msg(const V& rooms, int online = 3, int ai = 0) {
        say({{"t", "lobby"}, {"rooms", rooms}, {"online", online}, {"ai", ai}});
    }
    // Messages of a type that the screen sent, waiting up to two seconds for at least `n`.
    std::vector<V> sent(const std::string& t, size_t n = 1) {
        until([&] { return server->received(t).size() >= n; });
        return server->received(t);
    }
    // Frames for a short real-time wait, so that anything sent meanwhile has reached the server.
    void settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < end) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Nothing of this type arrives within that wait.
    bool nothing_sent(const std::string& t) {
        settle();
        return server->received(t).empty();
    }
    // Lets the screen's press interval pass, so the next press is taken.
    void pass_press_gap() { Clock::main().advance_frames(30); }

    // ---- finding things ----
    template <class T = Control>
    T* find(const std::string& name, const Node* under = nullptr) const {
        return (under ? under : static_cast<const Node*>(screen))->find<T>(name);
    }
    Button* button(const std::string& text, const Node* under = nullptr) const {
        std::function<Button*(const Node*)> walk = [&](const Node* n) -> Button* {
            if (!n->visible()) return nullptr;
            if (auto* b = dynamic_cast<const Button*>(n); b && b->text() == text)
                return const_cast<Button*>(b);
            for (const Node* c : n->children())
                if (Button* f = walk(c)) return f;
            return nullptr;
        };
        return walk(under ? under : screen);
    }
    std::vector<std::string> texts(const Node* under = nullptr) const {
        std::vector<std::string> out;
        collect_texts(under ? under : screen, out);
        return out;
    }
    bool shows(const std::string& text, const Node* under = nullptr) const {
        for (const auto& t : texts(under))
            if (t == text) return true;
        return false;
    }
    std::string joined(const Node* under = nullptr) const {
        std::string s;
        for (const auto& t : texts(under)) s += t + " | ";
        return s;
    }
    void click(const Control* c) {
        ASSERT_NE(c, nullptr);
        const Vec2f p = c->global_rect().center();
        tree->inject(InputEvent::mouse_motion(p, {0, 0}));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame(2);
    }
    void click_at(Vec2f p) {
        tree->inject(InputEvent::mouse_motion(p, {0, 0}));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame(2);
    }
    // Presses a button by its text after the press interval has passed.
    void press(const std::string& text, const Node* under = nullptr) {
        pass_press_gap();
        Button* b = button(text, under);
        ASSERT_NE(b, nullptr) << "no button " << text << " in: " << joined(under);
        click(b);
    }
    void type(LineEdit* e, const std::string& text) {
        ASSERT_NE(e, nullptr);
        click(e);
        tree->inject(InputEvent::text_input(text));
        frame();
    }
};

// ---------------------------------------------------------------------------------------------
// A match on the game screen whose connection the scripted server answers

class MatchScene : public ::testing::Test {
protected:
    using V = online_testing::V;
    std::unique_ptr<engine_testing::TempUserDir> dir;
    std::unique_ptr<ScriptServer> server;
    std::unique_ptr<OnlineClient> client;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;
    OnlineMatchDriver* drv = nullptr;
    std::vector<int> states;  // every state change of the game screen
    bool gl = false;          // draw through the offscreen OpenGL canvas (pictures)

    void SetUp() override {
        dir = fresh_user_dir();
        game_testing::reset_process_state();
        server = std::make_unique<ScriptServer>();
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

}  // namespace online_testing
