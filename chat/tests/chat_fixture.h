#pragma once
// A chat box in a real scene tree on the headless platform with the fixed-step clock, connected to a
// WebSocket server on this machine that speaks for the game server: it records what the box sends and
// answers through a script (chat relayed with the sender's nickname, the companion's thinking and answer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "chat/chat_box.h"
#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "engine/widgets/button.h"
#include "engine/widgets/line_edit.h"
#include "net/online_client.h"
#include "net/testing/script_server.h"
#include "ui/ui_theme.h"

namespace chat_test {

// A loopback WebSocket server on its own thread. Every text it gets is recorded; `script` (when set)
// turns one received message into the messages sent back.
using LoopbackServer = net_testing::ScriptServer;

// What the game server does with a chat line and a question: the line goes back to the room with the
// sender's nickname; a question gets "helper_thinking" for the room, then zu's answer.
inline LoopbackServer::Script game_server_script(const std::string& nick, const std::string& answer) {
    return [nick, answer](const Json::Value& m) {
        std::vector<Json::Value> out;
        const std::string t = Json::str(m, "t", "");
        if (t == "chat") {
            out.push_back({{"t", "chat"},
                           {"scope", Json::str(m, "scope", "")},
                           {"from", nick},
                           {"text", Json::str(m, "text", "")}});
        } else if (t == "helper_ask") {
            const std::string q =
                Json::str(m, "kind", "") == "quick"
                    ? NetProtocol::HELPER_QUICK[static_cast<size_t>(Json::integer(m, "quick", 0, 0, 3))]
                    : Json::str(m, "text", "");
            out.push_back({{"t", "helper_thinking"}, {"asker", nick}, {"question", q}});
            out.push_back({{"t", "helper_say"}, {"text", answer}, {"voice", "zu"}, {"voice_id", "daruv"}});
        }
        return out;
    };
}

// A fresh user data folder, removed at the end.
struct TempUserDir : engine_testing::TempUserDir {
    TempUserDir() : engine_testing::TempUserDir("carom-chat") {}
};

// The node that holds the box: it updates the connection every frame, hands it to the box, and answers
// the box's questions about the game on screen and its popup.
class HostNode : public Control, public ChatBoxHost {
public:
    HostNode() : Control("Host") { set_mouse_filter(MouseFilter::PASS); }
    OnlineClient* net = nullptr;
    bool vs_ai = false;
    int toggles = 0;
    OnlineClient* chat_client() const override { return net; }
    bool chat_vs_ai() const override { return vs_ai; }
    bool chat_toggle() override {
        ++toggles;
        return true;
    }
    void process(double dt) override {
        if (net) net->update(dt);
    }
};

}  // namespace chat_test

class ChatScene : public ::testing::Test {
protected:
    std::unique_ptr<chat_test::TempUserDir> dir;
    std::unique_ptr<chat_test::LoopbackServer> server;
    std::unique_ptr<OnlineClient> net;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    chat_test::HostNode* host = nullptr;
    ChatBox* box = nullptr;
    bool gl = false;  // draw through the offscreen OpenGL canvas (pictures)

    void SetUp() override {
        dir = std::make_unique<chat_test::TempUserDir>();
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        UiTheme::install();
    }
    void TearDown() override { stop(); }

    void stop() {
        tree.reset();
        box = nullptr;
        host = nullptr;
        if (platform) platform->shutdown();
        platform.reset();
        net.reset();
        server.reset();
    }

    // Starts a server and a connection to it (open when this returns).
    void connect() {
        server = std::make_unique<chat_test::LoopbackServer>();
        net = std::make_unique<OnlineClient>();
        net->connect_to(server->url());
        ASSERT_TRUE(pump_client([&] { return net->is_open() && server->accepted() > 0; }));
    }
    // Updates the connection alone (before the scene exists).
    template <class F>
    bool pump_client(F cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            net->update(0.001);
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }

    // Builds the scene: a host filling the canvas and the box inside it, set up by `setup` before it
    // enters the tree. The box gets the connection through its host (the online screen's way) unless the
    // setup gives it one.
    void start(const std::function<void(ChatBox&)>& setup, Rect2f rect = {100, 40, 900, 780}) {
        platform = engine_testing::start_headless(gl);
        if (gl && !platform) GTEST_SKIP() << "no offscreen GL context";
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto h = std::make_unique<chat_test::HostNode>();
        h->net = net.get();
        h->set_rect({0, 0, 1920, 864});
        auto b = std::make_unique<ChatBox>();
        b->screen = h.get();
        b->set_rect(rect);
        if (setup) setup(*b);
        box = h->add(std::move(b));
        host = h.get();
        tree->set_current_scene(std::move(h));
        frame(2);
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) platform->frame(*tree);
    }
    // Frames (each 1/60 s) until cond holds, giving the server thread time to answer; false after `max`.
    template <class F>
    bool run_until(F cond, int max = 600) {
        for (int i = 0; i < max; ++i) {
            if (cond()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return cond();
    }
    // Lets the press debounce pass.
    void settle() { frame(30); }

    void click(Control* c) {
        ASSERT_NE(c, nullptr);
        const Vec2f p = c->global_rect().center();
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        frame();
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    // Types into the box's field and presses Enter, as a player does.
    void type_and_enter(const std::string& text) {
        LineEdit* f = box->input_field();
        ASSERT_NE(f, nullptr);
        f->grab_focus();
        f->set_text("");
        tree->inject(InputEvent::text_input(text));
        frame();
        tree->inject(InputEvent::key_event(Key::ENTER, true));
        tree->inject(InputEvent::key_event(Key::ENTER, false));
        frame();
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& r : box->rows()) out.push_back(r.kind);
        return out;
    }
};
