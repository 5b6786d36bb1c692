#pragma once
// The real online screen in a scene tree on the fixed-step clock, connected to a WebSocket server on this
// machine that the test scripts: it records every message the screen sends and sends what the test tells
// it to. A fresh user data folder per test holds "online.cfg" (the block list among it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
#include "net/online_client.h"
#include "net/testing/script_server.h"
#include "online/online_screen.h"
#include "ui/app_fonts.h"

namespace online_ui_test {

using V = Json::Value;

// A fresh user data folder, removed again at the end.
struct TempUserDir : engine_testing::TempUserDir {
    TempUserDir() : engine_testing::TempUserDir("carom-online") {}
};

// A loopback WebSocket server on its own thread, one connection at a time (a new one replaces the old).
using ScriptServer = net_testing::ScriptServer;

// Texts of every label and button under a node, in tree order (hidden ones left out).
inline void collect_texts(const Node* n, std::vector<std::string>& out) {
    if (!n->visible()) return;
    if (auto* l = dynamic_cast<const Label*>(n)) out.push_back(AppFonts::plain(l->text()));
    if (auto* b = dynamic_cast<const Button*>(n)) out.push_back(b->text());
    for (const Node* c : n->children()) collect_texts(c, out);
}

}  // namespace online_ui_test

class OnlineScreenTest : public ::testing::Test {
protected:
    using V = online_ui_test::V;
    std::unique_ptr<online_ui_test::TempUserDir> dir;
    std::unique_ptr<online_ui_test::ScriptServer> server;
    std::unique_ptr<HeadlessPlatform> platform;  // only for pictures
    std::unique_ptr<SceneTree> tree;
    OnlineScreen* screen = nullptr;

    // Pictures: the screen drawn on an offscreen GL canvas of the design size.
    virtual bool want_gl() const { return false; }
    // The server the screen talks to: the scripted one unless a fixture starts another.
    virtual void start_server() { server = std::make_unique<online_ui_test::ScriptServer>(); }
    virtual std::string server_url() const { return server->url(); }
    virtual void stop_server() { server.reset(); }
    // Runs once a frame before the tree's frame (other connections of a test).
    virtual void on_frame() {}

    void SetUp() override {
        dir = std::make_unique<online_ui_test::TempUserDir>();
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        start_server();
        tree = std::make_unique<SceneTree>();
        if (want_gl()) {
            platform = engine_testing::start_headless(true);
            if (!platform) GTEST_SKIP() << "no offscreen GL context";
            platform->attach(*tree);
        }
        auto s = std::make_unique<OnlineScreen>(Args::from({"--online-server=" + server_url()}));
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
        stop_server();
        dir.reset();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            on_frame();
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
        screen->client->connect_to(server_url());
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
        online_ui_test::collect_texts(under ? under : screen, out);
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
