#pragma once
// The real online screen as the root of a scene tree on the headless platform with the fixed-step clock,
// a fresh user data folder per test, and the game server program started on loopback with a database of
// its own. Presses are injected pointer events; a `Peer` is a second connection that plays
// another player (or prepares an account) through the server's own messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "chat/chat_box.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "game/owner_mode.h"
#include "game/testing/scene_state.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "net/testing/server_process.h"
#include "online/online_screen.h"
#include "online/online_store.h"
#include "ui/app_fonts.h"

namespace online_test {

using V = Json::Value;

// A connection of its own, with every message it got.
struct Peer {
    OnlineClient client;
    std::vector<V> got;
    Peer() {
        client.message.connect([this](const V& m) { got.push_back(m); });
    }
    void update() { client.update(1.0 / 60.0); }
    bool pump(const std::function<bool()>& cond, int ms = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            update();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }
    int count(const std::string& t) const {
        int n = 0;
        for (const auto& m : got) n += Json::str(m, "t", "") == t;
        return n;
    }
    V last(const std::string& t) const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (Json::str(*it, "t", "") == t) return *it;
        return V();
    }
    // Connects and registers an account; its token, or "" when the server refused.
    std::string register_account(const std::string& url, const std::string& login, const std::string& pw,
                                 const std::string& nick) {
        client.connect_to(url);
        if (!pump([&] { return client.is_open(); })) return "";
        const size_t before = got.size();
        client.send(NetMessages::register_account(login, pw, "normal", nick));
        pump([&] {
            for (size_t i = before; i < got.size(); ++i) {
                const std::string t = Json::str(got[i], "t", "");
                if (t == "auth_ok" || t == "error") return true;
            }
            return false;
        });
        return client.token;
    }
};

}  // namespace online_test

class OnlineScreenScene : public ::testing::Test {
protected:
    using V = Json::Value;
    std::string data_dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    OnlineScreen* scr = nullptr;
    int servers_started = 0;
    std::vector<V> heard;  // every message the screen's connection got, after the screen handled it
    std::vector<std::unique_ptr<engine_testing::TempUserDir>>
        _data_dirs;  // every user data folder of this test

    void SetUp() override {
        fresh_user_data();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("CAROM_ONLINE_PW");
        OwnerMode::set_process_args({}, {});
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        // Presses are guarded by 400 ms since the last one taken (0 at start): begin past that.
        Clock::main().advance_frames(60);
    }
    void TearDown() override {
        stop();
        server.reset();
        _data_dirs.clear();
    }

    // A new, empty user data folder from here on (the token file, "online.cfg" and the AI records
    // included), so that the cases of one test do not see what an earlier case stored. Folders given
    // out earlier are removed at the end of the test.
    void fresh_user_data() {
        _data_dirs.push_back(std::make_unique<engine_testing::TempUserDir>("carom-online"));
        data_dir = _data_dirs.back()->path;
    }

    // ---- the game server ----
    // The server program with these further options ("--invite-code-env", "NAME", ...), on a database of
    // its own for each start.
    void start_server(const std::vector<std::string>& options = {}) {
        if (!ServerProcess::available()) GTEST_SKIP() << "built without the game server program";
        const std::string dir = data_dir + "/server" + std::to_string(++servers_started);
        std::filesystem::create_directories(dir);
        server = std::make_unique<ServerProcess>(dir, options);
        ASSERT_TRUE(server->started()) << "the game server program did not start";
    }
    std::string url() const { return server ? server->url() : ""; }

    // ---- the scene ----
    // The online screen with these user arguments; with `via_arg` every connection uses the server by
    // the argument "online-server".
    void start(std::vector<std::string> args = {}, bool via_arg = true) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        if (via_arg && server) args.push_back("--online-server=" + url());
        auto s = OnlineScreen::make_scene(Args::from(args));
        scr = s.get();
        // Start-up runs as the screen enters the tree; no frame has run yet.
        tree->set_current_scene(std::move(s));
        scr->client->message.connect([this](const V& m) { heard.push_back(m); });
    }
    void stop() {
        game_testing::free_scene(tree, platform);
        scr = nullptr;
        heard.clear();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) platform->frame(*tree);
    }
    // Frames (with a little real time each, for the server's threads) until pred holds; false once at
    // least `max` frames and REAL_WAIT of real time have passed (a busy machine answers late).
    static constexpr auto REAL_WAIT = std::chrono::seconds(15);
    bool run_until(const std::function<bool()>& pred, int max = 3000) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < max || std::chrono::steady_clock::now() - start < REAL_WAIT; ++i) {
            if (pred()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return pred();
    }
    // Past the press guard.
    void settle() { frame(static_cast<int>(OnlineScreen::PRESS_GAP_MS * 60 / 1000) + 2); }
    int heard_count(const std::string& t) const {
        int n = 0;
        for (const auto& m : heard) n += Json::str(m, "t", "") == t;
        return n;
    }

    // ---- controls ----
    template <class T = Control>
    T* find(const std::string& name) const {
        return scr ? scr->find<T>(name) : nullptr;
    }
    Button* button_named(const std::string& name) const { return find<Button>(name); }
    // The first shown button whose text is `text`, in the page column.
    Button* button_text(const std::string& text) const {
        std::function<Button*(Node*)> walk = [&](Node* n) -> Button* {
            if (!n->visible() || n->is_queued_for_deletion()) return nullptr;
            if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
            for (Node* c : n->children())
                if (Button* b = walk(c)) return b;
            return nullptr;
        };
        return scr ? walk(scr) : nullptr;
    }
    void click(Control* c) {
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->is_visible_in_tree());
        const Vec2f p = c->global_rect().center();
        tree->inject(InputEvent::mouse_motion(p, {1, 0}));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    // Settles, then clicks the button with this text.
    void press(const std::string& text) {
        settle();
        Button* b = button_text(text);
        ASSERT_NE(b, nullptr) << "no button " << text;
        click(b);
    }
    void key(int k) {
        tree->inject(InputEvent::key_event(k, true));
        tree->inject(InputEvent::key_event(k, false));
        frame();
    }
    static void type(LineEdit* e, const std::string& text) {
        ASSERT_NE(e, nullptr);
        e->set_text(text);
    }
    std::string status() const {
        return scr && scr->_status && scr->_status->visible() ? AppFonts::plain(scr->_status->text()) : "";
    }
    bool status_is_error() const {
        const Color c = scr->_status->color();
        return c.r == AppColors::WARN.r && c.g == AppColors::WARN.g && c.b == AppColors::WARN.b;
    }
    std::string title() const { return scr->_title ? scr->_title->text() : ""; }

    // ---- files ----
    std::string user_file(const std::string& name) const { return data_dir + "/carom/" + name; }
    void write_file(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(data_dir + "/carom");
        std::ofstream(user_file(name), std::ios::binary) << text;
    }
    std::string read_file(const std::string& name) const {
        std::ifstream in(user_file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool file_exists(const std::string& name) const { return std::filesystem::exists(user_file(name)); }
    int file_mode(const std::string& name) const {
        struct stat st {};
        return ::stat(user_file(name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }

    // ---- logging in ----
    // Registers an account through a peer connection and closes it again; the token.
    std::string make_account(const std::string& login, const std::string& pw, const std::string& nick) {
        online_test::Peer p;
        std::string tok = p.register_account(url(), login, pw, nick);
        if (tok.empty())
            ADD_FAILURE() << "the server refused the account " << login << ": "
                          << Json::dump(p.last("error"));
        p.client.close();
        p.pump([&] { return !p.client.is_open(); }, 2000);
        return tok;
    }
    // Logs in through the login page and waits for the lobby page.
    void login_as(const std::string& id, const std::string& pw) {
        // A busy screen (a stored login being resumed) drops the press without a word: say so here
        // rather than waiting for a lobby that cannot come.
        ASSERT_FALSE(scr->busy) << "the screen is busy before the login; status: " << status();
        type(scr->_login, id);
        type(scr->_pw, pw);
        press("로그인");
        ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << "status: " << status();
    }
};
