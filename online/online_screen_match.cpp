// The online screen's match hand-over (a fresh game screen with the match driver, shown inside the
// screen while the frame is hidden, and the way back to the room or the lobby) and the scripted online
// runs: the automatic lobby and room flows, the pictures taken at fixed moments, quitting after a
// number of results, and the exit status of a run that cannot go on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_match_driver.h"
#include "online/online_screen.h"

namespace {

void log_line(const std::string& text) {
    std::printf("[온라인] %s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

// Waits counted in frame time: each entry runs once its seconds have passed.
class OnlineScreen::ScriptClock : public Node {
public:
    ScriptClock() : Node("ScriptClock") { set_process_always(true); }
    void add(double secs, std::function<void()> fn) { _waits.push_back({secs, std::move(fn)}); }
    void process(double dt) override {
        std::vector<std::function<void()>> due;
        for (auto it = _waits.begin(); it != _waits.end();) {
            it->first -= dt;
            if (it->first <= 0.0) {
                due.push_back(std::move(it->second));
                it = _waits.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& f : due) f();
    }

private:
    std::vector<std::pair<double, std::function<void()>>> _waits;
};

// Pictures asked for during a frame are read back once that frame has been drawn. The platform's
// callback holds only a weak reference, so a freed screen leaves it passing on to the one before.
struct OnlineScreen::SnapState {
    std::vector<std::string> paths;
};

// ---------------------------------------------------------------------------------------------
// Hand-over

int OnlineScreen::_shown_match_id() const { return driver ? driver->match_id() : -1; }

int OnlineScreen::_results_seen() const { return driver ? driver->results_seen : 0; }

void OnlineScreen::_start_game(const Value& snapshot) {
    // 1-2. The driver with its connection, snapshot and fields.
    auto d = std::make_unique<OnlineMatchDriver>();
    d->setup(client, snapshot);
    d->bot = args.has("online-bot");
    d->is_operator = Json::boolean(profile, "operator", false);
    d->my_nick = my_nick;
    d->guest = guest;
    d->resign_after = args.get_int("online-resign-after", -1);
    // 3. Leaving comes back here.
    d->leave_requested.connect(this, [this] { _leave_game_to_room(); });
    driver = d.get();
    // 4. A fresh game screen with the driver set before it enters the tree; its start-up attaches it.
    std::unique_ptr<GameMain> g = GameMain::make_scene(args, std::move(d));
    game = g.get();
    // 5-6. The frame hides; the game screen is the last child, over the background and the frame.
    for (Node* c : children())
        if (c->name() == "Frame") c->hide();
    add(std::move(g));
    log_line("경기 시작 #" + std::to_string(_shown_match_id()));
    // 7. The first picture of the match.
    if (!_shots_dir.empty()) _snap_later("online_start", 3.0);
}

void OnlineScreen::_leave_game() {
    if (game) {
        GameMain* g = game;
        game = nullptr;
        driver = nullptr;
        // Out of sight at once; taken out of the tree after this frame's work, never inside the call
        // chain of its own button or message that asked to leave.
        g->hide();
        g->set_processing(false);
        std::weak_ptr<void> life = g->life_token();
        call_deferred([this, g, life] {
            if (life.expired() || g->parent() != this) return;
            std::unique_ptr<Node> owned = remove_child(g);
            owned.reset();
            // The game screen hands the back action to the program when it leaves; it is ours here.
            if (tree()) tree()->set_quit_on_go_back(false);
        });
    }
    for (Node* c : children())
        if (c->name() == "Frame") c->show();
}

void OnlineScreen::_leave_game_to_room() {
    // 1. Where the player asked to go, and whether a resignation on the way out could not be sent.
    const bool to_lobby = driver && driver->to_lobby;
    const bool unsent = driver && driver->resign_unsent;
    log_line(std::string("경기에서 나가기 · ") + (to_lobby ? "로비로" : "방으로"));
    // 2. The match goes; the window is fitted again for the pages.
    _leave_game();
    _fit();
    if (to_lobby) {
        // 3. The lobby at once, without waiting for the server.
        room = Value::object();
        if (client) client->send(NetMessages::room_leave());
        _show_lobby();
    } else if (room.is_object() && !room.empty()) {
        // 4. The room as the server's latest record has it.
        _show_room();
    } else {
        // 5. No room held: the server's lobby.
        if (client) client->send(NetMessages::lobby());
        _show_lobby();
    }
    // 6. Left while the connection is down: the page says so (the retries go on).
    if (client && !client->is_open()) _set_status(unsent ? RESIGN_UNSENT : RETRY_TEXT, true);
}

// The server's "match_start": a match is handed over when none is shown, and replaces the shown one when
// it is another match and not a resume (the driver takes a resumed snapshot itself).
void OnlineScreen::_on_match_start(const Value& m) {
    std::string err;
    const NetMessages::MatchStart s = NetMessages::MatchStart::from_json(m, &err);
    if (!err.empty()) {
        NetProtocol::log_drop("match_start", err);
        return;
    }
    const Value& snap = Json::get(m, "match");
    if (!game) {
        _start_game(snap);
    } else if (!s.resume && s.match.id != _shown_match_id()) {
        _leave_game();
        _start_game(snap);
    }
}

// The driver shows the end; the screen keeps the profile and, in a screenshot run, starts the end flow.
void OnlineScreen::_on_match_end(const Value& m) {
    if (Json::get(m, "profile").is_object()) {
        profile = Json::get(m, "profile");
        _note(profile);
    }
    if (!_shots_dir.empty()) _end_flow();
}

// The driver plays the result; a scripted run that has seen its count of results quits.
void OnlineScreen::_on_shot_result() {
    if (game && _quit_after > 0 && _results_seen() >= _quit_after) _snap_and_quit();
}

// ---------------------------------------------------------------------------------------------
// Scripted runs: the watch over a run that cannot go on

void OnlineScreen::_script_begin() {
    if (!_scripted()) return;
    // A password written into the argument was refused at start-up (where it was dropped).
    if (args.has("online-auto")) {
        const std::string v = args.get("online-auto");
        const size_t a = v.find(':');
        const size_t b = a == std::string::npos ? a : v.find(':', a + 1);
        const std::string written =
            a == std::string::npos ? "" : v.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        if (!args.has("online-guest")) {
            if (!written.empty()) return _script_failed("비밀번호가 명령줄에 있어 자동 로그인을 하지 않아요");
            if (!std::getenv("CAROM_ONLINE_PW"))
                return _script_failed("CAROM_ONLINE_PW 가 없어 자동 로그인을 할 수 없어요");
        }
    }
    // An entry whose input broke a rule was never sent: nothing will answer it.
    if (!busy && !_entry_connecting)
        return _script_failed("자동 로그인을 보내지 못했어요 (아이디나 비밀번호를 확인해 주세요)");
    if (!client) return;
    client->disconnected.connect([this, life = std::weak_ptr<void>(life_token())] {
        if (!life.expired()) _script_failed("서버에 붙지 못했거나 연결이 끊겨 자동 실행을 끝내요");
    });
    client->message.connect([this, life = std::weak_ptr<void>(life_token())](const Value& m) {
        if (life.expired() || Json::str(m, "t", "") != "error") return;
        const std::string for_type = Json::str(m, "for", "");
        const std::string code = Json::str(m, "code", "");
        // A refused login is followed by a registration; only that one failing ends the run.
        if (for_type == "login" && code == "bad_login" && !args.has("online-guest")) return;
        if (for_type == "login" || for_type == "register" || for_type == "guest" || code == "bad_token")
            _script_failed("들어가지 못했어요: " + Json::str(m, "msg", code));
    });
}

void OnlineScreen::_script_failed(const std::string& why) {
    log_line("자동 실행 실패 · " + why);
    if (tree()) tree()->quit(1);
}

void OnlineScreen::_after(double secs, std::function<void()> fn) {
    if (!_script_clock) _script_clock = add(std::make_unique<ScriptClock>());
    _script_clock->add(secs, std::move(fn));
}

// ---------------------------------------------------------------------------------------------
// Automatic lobby and room flows

void OnlineScreen::_auto_lobby() {
    if (_auto.size() < 3 || _auto_done || _auto_lobby_wait) return;
    if (!_auto_entered) {
        _auto_entered = true;
        if (!_shots_dir.empty()) {
            // The first lobby's picture, then the step; later lobbies wait for it.
            _auto_lobby_wait = true;
            _after(0.8, [this] {
                _snap("online_lobby");
                _auto_lobby_wait = false;
                _auto_lobby_step();
            });
            return;
        }
    }
    _auto_lobby_step();
}

void OnlineScreen::_auto_lobby_step() {
    if (_auto_done || game) return;
    std::string err;
    const NetMessages::Lobby l = NetMessages::Lobby::from_json(lobby, &err);
    for (const auto& r : l.rooms) {
        if (r.count < 2 && !r.locked && !r.playing) {
            _auto_done = true;
            log_line("자동 실행 · 방 #" + std::to_string(r.id) + " 에 들어가기");
            if (client) client->send(NetMessages::room_join(r.id));
            return;
        }
    }
    // No open room: a guest waits for the next lobby, a member opens one.
    if (guest) return;
    _auto_done = true;
    log_line("자동 실행 · 방 만들기");
    if (client) client->send(NetMessages::room_create_titled("시험 방"));
}

void OnlineScreen::_auto_room() {
    if (_auto.size() >= 3 && !_auto_started)
        log_line("자동 실행 · 방에 " + std::to_string(Json::integer(room, "count", 0, 0, 2)) + "명");
    if (_auto.size() >= 3 && Json::boolean(room, "can_start", false) && !_auto_started) {
        _auto_started = true;
        log_line("자동 실행 · 경기 시작");
        if (client) client->send(NetMessages::room_start());
    }
    if (!_shots_dir.empty() && !Json::boolean(room, "playing", false)) _snap_later("online_room", 0.6);
}

// ---------------------------------------------------------------------------------------------
// Pictures, the end of a match and quitting

std::string OnlineScreen::_snap_path(const std::string& name) const {
    // A relative folder lies under the working directory, never inside the application data. The login
    // id comes from the server: only the characters of a login id go into the name.
    const std::string id = client ? NetProtocol::file_name_part(client->login) : "";
    const std::string who = id.empty() ? "guest" : id;
    return (std::filesystem::absolute(_shots_dir) / (name + "_" + who + ".png")).string();
}

void OnlineScreen::_snap(const std::string& name) {
    if (_shots_dir.empty()) return;
    SceneTree* t = tree();
    Platform* p = t ? t->platform() : nullptr;
    if (!p || !p->has_gl()) {
        log_line("그림 없음: 이 실행에는 GL 그림이 없어요 (" + name + ")");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::absolute(_shots_dir), ec);
    const std::string path = _snap_path(name);
    if (!_snaps) {
        _snaps = std::make_shared<SnapState>();
        std::weak_ptr<SnapState> state = _snaps;
        auto prev = p->frame_drawn;
        p->frame_drawn = [state, p, prev] {
            if (prev) prev();
            const auto s = state.lock();
            if (!s || s->paths.empty()) return;
            const Image img = p->read_pixels();
            for (const auto& path : s->paths) {
                std::string err;
                if (img.empty() || !img.write_png(path, &err))
                    log_line("그림을 저장하지 못했어요: " + path + (err.empty() ? "" : " (" + err + ")"));
                else log_line("그림 " + path);
            }
            s->paths.clear();
        };
    }
    _snaps->paths.push_back(path);
    // A window leaves unchanged frames undrawn: the picture is taken from a frame drawn for it.
    t->request_redraw();
}

void OnlineScreen::_snap_later(const std::string& name, double delay) {
    _after(delay, [this, name] { _snap(name); });
}

void OnlineScreen::_login_snap() {
    _after(1.0, [this] {
        _show_register();
        if (_login) _login->set_text("시험아이디");
        if (_pw) _pw->set_text("123");
        if (_pw2) _pw2->set_text("123");
        // The password rule refuses it: the status line says so and nothing goes to the server.
        _send_auth("register");
        _after(0.5, [this] {
            _snap("online_login");
            _after(0.1, [this] {
                if (tree()) tree()->quit(0);
            });
        });
    });
}

void OnlineScreen::_end_flow() {
    _after(3.0, [this] { _end_picture(); });
}

void OnlineScreen::_end_picture() {
    // The result window opens once the last shot has been shown, which can take longer than the wait.
    if (driver && !driver->result_shown()) {
        _after(0.1, [this] { _end_picture(); });
        return;
    }
    _snap("online_end");
    // The picture is read once this frame has been drawn: leave in a later frame.
    _after(0.1, [this] {
        if (driver) driver->leave();
        _after(1.5, [this] {
            _snap("online_back_room");
            if (args.has("online-bot"))
                _after(0.1, [this] {
                    if (tree()) tree()->quit(0);
                });
        });
    });
}

void OnlineScreen::_snap_and_quit() {
    const std::string name = "online_after_" + std::to_string(_quit_after);
    _after(4.0, [this, name] {
        _snap(name);
        _after(0.1, [this] {
            log_line("결과 " + std::to_string(_results_seen()) + "개를 받아 끝내요 (기준 " +
                     std::to_string(_quit_after) + "개)");
            if (tree()) tree()->quit(0);
        });
    });
}
