// The online screen's start-up, its stored login and server address, the per-frame update of the
// connection, and the device's back action.
#include "online/online_screen.h"

#include <cstdio>
#include <cstdlib>

#include "chat/chat_box.h"
#include "engine/canvas.h"
#include "engine/core/paths.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "game/screen_hooks.h"
#include "net/online_client.h"
#include "online/online_store.h"
#include "online/online_widgets.h"

namespace {

// The fixed part of the diagnostic lines of this screen.
void log_line(const std::string& text) {
    std::printf("[온라인] %s\n", text.c_str());
    std::fflush(stdout);
}

std::vector<std::string> split_colons(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t c = s.find(':', start);
        out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return out;
}

}  // namespace

OnlineScreen::OnlineScreen(Args user_args) : Widget("OnlineScreen"), args(std::move(user_args)) {
    set_mouse_filter(MouseFilter::PASS);
    set_focus_ring_shown(false);
}

OnlineClientOwner::~OnlineClientOwner() = default;

OnlineScreen::~OnlineScreen() = default;

std::unique_ptr<OnlineScreen> OnlineScreen::make_scene(Args user_args) {
    return std::make_unique<OnlineScreen>(std::move(user_args));
}

void OnlineScreen::register_scene(Args user_args) {
    ScreenHooks::make_online_scene() = [user_args]() -> std::unique_ptr<Node> {
        return make_scene(user_args);
    };
}

// ---------------------------------------------------------------------------------------------
// Start-up

void OnlineScreen::_read_args() {
    _shots_dir = args.get("online-shots", "");
    _quit_after = args.get_int("online-quit-after", -1);
    _auto.clear();
    if (args.has("online-auto")) {
        _auto = split_colons(args.get("online-auto"));
        // The password of a scripted login comes from the environment, never from the command line,
        // where every user of the machine could read it.
        if (_auto.size() >= 2) {
            if (!_auto[1].empty()) {
                log_line(
                    "online-auto 에 비밀번호를 쓰지 마세요: 아이디::흐름 으로 쓰고 비밀번호는 "
                    "CAROM_ONLINE_PW 로 주세요");
                _auto[1].clear();
            } else if (const char* pw = std::getenv("CAROM_ONLINE_PW")) {
                _auto[1] = pw;
            }
        }
    } else if (args.has("online-guest")) {
        _auto = {"", "", "방"};
    }
}

void OnlineScreen::ready() {
    if (_started) return;
    _started = true;
    SceneTree* t = tree();
    // The back action is ours while this screen lives: Escape and the device's back go back a page.
    if (t) {
        _prev_quit_on_back = t->quit_on_go_back();
        t->set_quit_on_go_back(false);
    }
    // 1. Arguments.
    _read_args();
    // 2. The whole window, the pointer passed on to the children; the background is drawn by the screen.
    const Vec2f sz = t ? t->canvas_size() : Vec2f{1920, 864};
    set_rect({0, 0, sz.x, sz.y});
    _last_canvas = sz;
    // 3. The connection.
    _client_owned = std::make_unique<OnlineClient>();
    client = _client_owned.get();
    client->resume_extra = Value::object();
    client->resume_extra["helper_mode"] = ChatBox::daruv_mode();
    client->message.connect([this](const Value& m) { _on_message(m); });
    client->connected.connect([this] { _on_connected(); });
    client->disconnected.connect([this] { _on_disconnected(); });
    client->attempt_failed.connect([this] { _on_attempt_failed(); });
    if (t) t->size_changed.connect(this, [this] { _on_resize(); });
    // 4. Window and frame.
    _fit();
    _build_frame();
    // 5. The stored token (a token left in online.cfg by an earlier version moves to the token file).
    std::string err;
    if (!OnlineStore::move_legacy_token(&err)) log_line("로그인 정보를 옮기지 못했어요: " + err);
    std::string token = OnlineStore::read_token();
    if (token.empty()) {
        // The legacy key could not be moved: still usable from where it is.
        ConfigFile cfg = OnlineStore::load();
        token = NetProtocol::strip(cfg.get_string(OnlineStore::SECTION, OnlineStore::LEGACY_TOKEN_KEY, ""));
    }
    if (_auto.size() >= 2) token.clear();
    // 6. The login page.
    _show_login();
    // 7. What start-up does next.
    if (!token.empty()) {
        client->token = token;
        client->auto_reconnect = true;
        busy = true;
        _resume_wait = true;
        _set_status("서버에 붙는 중…");
        client->connect_to(_server_url());
    } else if (args.has("online-guest")) {
        _guest_in();
    } else if (_auto.size() >= 2) {
        if (_login) _login->set_text(_auto[0]);
        if (_pw) _pw->set_text(_auto[1]);
        _send_auth("login");
    } else if (!_shots_dir.empty()) {
        _login_snap();
    }
    _script_begin();
}

void OnlineScreen::process(double dt) {
    if (client) client->update(dt);
    const Vec2f sz = tree() ? tree()->canvas_size() : size();
    if (!game && (sz.x != _last_canvas.x || sz.y != _last_canvas.y)) {
        _last_canvas = sz;
        set_rect({0, 0, sz.x, sz.y});
        if (_frame) _frame->set_rect({0, 0, sz.x, sz.y});
    }
}

void OnlineScreen::exit_tree() {
    if (tree()) tree()->set_quit_on_go_back(_prev_quit_on_back);
}

void OnlineScreen::notification(int what) {
    if (what == Notify::WM_CLOSE_REQUEST) {
        if (client) client->close();
    } else if (what == Notify::WM_GO_BACK) {
        _back_action();
    }
}

void OnlineScreen::unhandled_input(InputEvent& ev) {
    if (ev.type == InputType::KEY && ev.pressed && !ev.echo && ev.key == Key::ESCAPE) {
        if (game) return;  // a match takes its own back action
        ev.handled = true;
        _back_action();
    }
}

void OnlineScreen::_back_action() {
    if (game || !_frame) return;
    // An open overlay (a menu, the invitation box, the mode choice) lies over the page: back closes it,
    // and only a back with none open is the page's.
    if (_overlay) {
        _press([this] { _close_overlay(); });
        return;
    }
    if (!_back_btn->visible()) return;
    _press([this] { _on_back(); });
}

void OnlineScreen::draw_widget(Canvas& canvas) {
    canvas.draw_box({0, 0, size().x, size().y}, BoxStyle::filled(AppColors::BG));
}

OnlineClient* OnlineScreen::chat_client() const { return client; }

// ---------------------------------------------------------------------------------------------
// Server address

std::string OnlineScreen::normalize_url(const std::string& raw) {
    std::string s = NetProtocol::strip(raw);
    if (s.empty()) return NetProtocol::DEFAULT_URL;
    if (s.rfind("ws://", 0) != 0 && s.rfind("wss://", 0) != 0) {
        const bool tls = NetProtocol::DEFAULT_URL.rfind("wss://", 0) == 0;
        s = (tls ? "wss://" : "ws://") + s;
    }
    const size_t sep = s.find("://");
    const size_t auth_start = sep + 3;
    const size_t slash = s.find('/', auth_start);
    const std::string scheme = s.substr(0, auth_start);
    const std::string authority =
        s.substr(auth_start, slash == std::string::npos ? std::string::npos : slash - auth_start);
    const std::string path = slash == std::string::npos ? "" : s.substr(slash);
    bool has_port;
    if (!authority.empty() && authority[0] == '[') has_port = authority.find("]:") != std::string::npos;
    else has_port = authority.find(':') != std::string::npos;
    return scheme + authority + (has_port ? "" : ":" + std::to_string(NetProtocol::DEFAULT_PORT)) + path;
}

std::string OnlineScreen::_server_url() const {
    if (args.has("online-server")) return args.get("online-server");
    std::string raw;
    if (_url) raw = NetProtocol::strip(_url->text());
    if (raw.empty()) raw = _url_text;
    if (raw.empty()) raw = _saved("url", NetProtocol::DEFAULT_URL);
    return normalize_url(raw);
}

std::string OnlineScreen::_saved(const std::string& key, const std::string& def) const {
    if (!Paths::exists(OnlineStore::path())) return def;
    ConfigFile cfg = OnlineStore::load();
    if (!cfg.has(OnlineStore::SECTION, key)) return def;
    std::string v = cfg.get_string(OnlineStore::SECTION, key, def);
    if (key == "url") {
        const std::string stripped = NetProtocol::strip(v);
        for (const auto& old : NetProtocol::OLD_DEFAULT_URLS)
            if (stripped == old) return NetProtocol::DEFAULT_URL;
    }
    return v;
}

bool OnlineScreen::_save() {
    if (!_auto.empty()) return true;
    ConfigFile cfg;
    std::string load_err;
    // A file that is there but could not be read whole keeps everything it holds; only the token is stored.
    const bool whole = OnlineStore::load_for_update(cfg, &load_err);
    if (!args.has("online-server")) {
        if (_url) cfg.set_string(OnlineStore::SECTION, "url", NetProtocol::strip(_url->text()));
        else if (!_url_text.empty()) cfg.set_string(OnlineStore::SECTION, "url", _url_text);
    }
    cfg.set_string(OnlineStore::SECTION, "login", client ? client->login : "");
    std::string err;
    bool ok = OnlineStore::write_token(client ? client->token : "", &err);
    if (ok) cfg.erase(OnlineStore::SECTION, OnlineStore::LEGACY_TOKEN_KEY);
    else log_line("로그인 정보를 저장하지 못했어요: " + err);
    std::string err2;
    if (!whole) {
        log_line(std::string(OnlineStore::FILE_NAME) + " 을(를) 다 읽지 못해 그대로 두었어요: " + load_err);
        ok = false;
    } else if (!OnlineStore::save(cfg, &err2)) {
        log_line(std::string(OnlineStore::FILE_NAME) + " 을(를) 저장하지 못했어요: " + err2);
        ok = false;
    }
    // The page that follows a save (the lobby after a login, the login page after a logout) is often
    // built in the same frame: the notice waits for it and stays on it.
    if (ok) {
        _save_note.clear();
    } else {
        _save_note = SAVE_FAILED;
        _save_note_page.clear();
    }
    _set_status(_status_text, _status_error);
    return ok;
}
