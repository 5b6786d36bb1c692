#pragma once
// The game server program set-up: the real server (net/testing's ServerProcess) started as a child
// process on 127.0.0.1 for each test, plain WebSocket, the cheap password hash and a database of its own,
// with other players as bare connections (net/testing's Peer) that the test drives itself. Two fixtures
// use it:
//  - OnlineScreenScene: the real online screen as the root of a scene tree on the headless platform with
//    the fixed-step clock; presses are injected pointer events;
//  - ServerMatch: two players, each with a connection, a headless platform and a game screen of its own,
//    who reach a match through the server's own account and room messages.
// Each test has a fresh user data folder. Without the program in the build the tests are skipped. The
// match records and the text collector of the scripted set-up (script_fixture.h) serve here too.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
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
#include "game/game_main.h"
#include "game/owner_mode.h"
#include "game/testing/scene_state.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "net/testing/peer.h"
#include "net/testing/server_process.h"
#include "online/online_match_driver.h"
#include "online/online_screen.h"
#include "online/online_store.h"
#include "online/tests/script_fixture.h"
#include "physics/physics_params.h"
#include "shot/shot_input.h"
#include "ui/app_fonts.h"

namespace online_testing {

using Peer = net_testing::Peer;

// The online screen against the game server program. A test starts the server (with options of its own)
// and the screen when it needs them; other players are Peers in `peers`, updated with every frame.
class OnlineScreenScene : public ::testing::Test {
protected:
    using V = online_testing::V;
    std::string data_dir;
    std::unique_ptr<ServerProcess> server;
    std::list<Peer> peers;  // other players, updated every frame
    int _logins = 0;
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
        peers.clear();
        server.reset();
        _data_dirs.clear();
    }

    // A new, empty user data folder from here on (the token file, "online.cfg" and the AI records
    // included), so that the cases of one test do not see what an earlier case stored. Folders given
    // out earlier are removed at the end of the test.
    void fresh_user_data() {
        _data_dirs.push_back(fresh_user_dir());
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
    // Frames of the other players' connections and of the screen.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            for (auto& p : peers) p.update();
            platform->frame(*tree);
        }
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
    // The first shown button whose text is `text`, on the screen or under `under`.
    Button* button_text(const std::string& text, Node* under = nullptr) const {
        std::function<Button*(Node*)> walk = [&](Node* n) -> Button* {
            if (!n->visible() || n->is_queued_for_deletion()) return nullptr;
            if (auto* b = dynamic_cast<Button*>(n); b && b->text() == text) return b;
            for (Node* c : n->children())
                if (Button* b = walk(c)) return b;
            return nullptr;
        };
        return scr ? walk(under ? under : scr) : nullptr;
    }
    // Texts of every shown label and button on the screen, in tree order; whether one of them is `text`;
    // all of them in one line (for failure messages).
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        if (scr) collect_texts(scr, out);
        return out;
    }
    bool shows(const std::string& text) const {
        for (const auto& t : texts())
            if (t == text) return true;
        return false;
    }
    std::string joined() const {
        std::string s;
        for (const auto& t : texts()) s += t + " | ";
        return s;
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
    // Settles, then clicks the button with this text (under `under` when given).
    void press(const std::string& text, Node* under = nullptr) {
        settle();
        Button* b = button_text(text, under);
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
        Peer p;
        std::string tok = p.register_account(url(), login, pw, nick);
        if (tok.empty())
            ADD_FAILURE() << "the server refused the account " << login << ": "
                          << Json::dump(p.last("error"));
        p.client.close();
        p.pump([&] { return !p.client.is_open(); }, 2000);
        return tok;
    }
    // ---- other players and the screen's own account ----
    // A new member with this nickname on a connection of its own, in the lobby once this returns.
    Peer& member(const std::string& nick) {
        Peer& p = peers.emplace_back(nick);
        p.client.connect_to(url());
        EXPECT_TRUE(run_until([&] { return p.client.is_open(); })) << "no connection for " << nick;
        p.send(
            NetMessages::register_account("peer" + std::to_string(++_logins), "password1", "normal", nick));
        EXPECT_TRUE(run_until([&] { return !p.of("lobby").empty(); })) << nick << " never reached the lobby";
        return p;
    }
    // A guest on a connection of its own, with the nickname the server gave it.
    Peer& guest_peer() {
        Peer& p = peers.emplace_back("");
        p.client.connect_to(url());
        EXPECT_TRUE(run_until([&] { return p.client.is_open(); }));
        p.send(NetMessages::guest());
        EXPECT_TRUE(run_until([&] { return !p.of("auth_ok").empty(); }));
        p.nick = Json::str(p.last("auth_ok"), "nick", "");
        return p;
    }
    // The peer asks for a room and waits until it is in it.
    void peer_room(Peer& p, const NetProtocol::Message& create) {
        const size_t before = p.of("room").size();
        p.send(create);
        ASSERT_TRUE(run_until([&] { return p.of("room").size() > before; })) << p.nick << " got no room";
    }
    // The screen registers a member with this nickname on its own connection and waits for the lobby.
    void screen_member(const std::string& nick) {
        scr->client->connect_to(url());
        ASSERT_TRUE(run_until([&] { return scr->client->is_open(); }));
        scr->client->send(
            NetMessages::register_account("mine" + std::to_string(++_logins), "password1", "normal", nick));
        ASSERT_TRUE(run_until([&] { return scr->page == "lobby" && !scr->lobby.empty(); }))
            << "page " << scr->page;
    }
    // The lobby page shows a card for every room the server has (the list follows the server's changes).
    bool lobby_shows_rooms(size_t n) {
        return run_until([&] {
            if (scr->page != "lobby") return false;
            size_t cards = 0;
            for (Node* c : scr->_root->children())
                if (c->name() == "RoomCard" && c->visible() && !c->is_queued_for_deletion()) ++cards;
            return cards == n;
        });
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

// A player of a match: a connection of its own (every message it got kept), and once the match starts a
// game screen on a headless platform with the match driver on that connection.
struct Player : Peer {
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;
    OnlineMatchDriver* drv = nullptr;

    // The game screen with a driver on the snapshot of this player's last match_start.
    void start_game(const std::function<void(OnlineMatchDriver&)>& fields,
                    const std::vector<std::string>& args) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto d = std::make_unique<OnlineMatchDriver>();
        d->setup(&client, Json::get(last("match_start"), "match"));
        d->my_nick = nick;
        if (fields) fields(*d);
        drv = d.get();
        auto scene = GameMain::make_scene(Args::from(args), std::move(d));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
    }
    void frame() {
        update();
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

// Two players, Alice and Bob, in matches on their game screens against the game server program.
class ServerMatch : public ::testing::Test {
protected:
    using V = online_testing::V;
    std::unique_ptr<engine_testing::TempUserDir> dir;
    std::unique_ptr<ServerProcess> server;
    Player alice, bob;
    // Options of the server program for the next start_server ("--shot-clock", "1", ...).
    std::vector<std::string> options{"--ai-think-ms", "300"};

    void SetUp() override {
        dir = fresh_user_dir();
        game_testing::reset_process_state();
        alice.nick = "앨리스";
        bob.nick = "밥돌이";
        if (!ServerProcess::available()) GTEST_SKIP() << "built without the game server program";
    }
    void TearDown() override {
        alice.stop();
        bob.stop();
        MusicPlayer::free_player();
        alice.client.close();
        bob.client.close();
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
        p.client.connect_to(server->url());
        ASSERT_TRUE(run_until([&] { return p.client.is_open(); }));
        p.client.send(NetMessages::register_account(login, "secret12", "normal", p.nick));
        ASSERT_TRUE(run_until([&] { return !p.of("lobby").empty() || !p.of("error").empty(); }))
            << "no lobby for " << login;
        ASSERT_TRUE(p.of("error").empty()) << Json::dump(p.last("error"));
    }
    // Alice opens a room (with extra settings through room_set steps), Bob joins, Alice starts.
    void match_between(const std::vector<std::string>& steps = {}) {
        ASSERT_NO_FATAL_FAILURE(enter(alice, "alice"));
        ASSERT_NO_FATAL_FAILURE(enter(bob, "bob"));
        alice.client.send(NetMessages::room_create_titled("시험 방"));
        ASSERT_TRUE(run_until([&] { return !alice.of("room").empty(); }));
        for (const auto& key : steps) {
            const size_t n = alice.of("room").size();
            alice.client.send(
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
        bob.client.send(NetMessages::room_join(room));
        ASSERT_TRUE(run_until([&] {
            return Json::boolean(Json::get(alice.last("room"), "room"), "can_start", false);
        })) << Json::dump(bob.last("error"));
        alice.client.send(NetMessages::room_start());
        ASSERT_TRUE(
            run_until([&] { return !alice.of("match_start").empty() && !bob.of("match_start").empty(); }));
    }
};

}  // namespace online_testing
