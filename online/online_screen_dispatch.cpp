// The online screen's share of the server's messages: it keeps its records (profile, lobby, room, people,
// stats) current and decides which page follows. Other listeners (the chat box, a match driver, the match
// chat) hear the same messages after the screen and read the types that concern them.
#include <cstdio>

#include "chat/chat_box.h"
#include "engine/widgets/containers.h"
#include "game/offline/ai_records.h"
#include "game/owner_mode.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/people_panel.h"
#include "online/shown_text.h"

namespace {

void log_line(const std::string& text) {
    std::printf("[온라인] %s\n", text.c_str());
    std::fflush(stdout);
}

NetProtocol::Value object_or_empty(const NetProtocol::Value& j, const char* key) {
    const NetProtocol::Value& v = Json::get(j, key);
    return v.is_object() ? v : NetProtocol::Value::object();
}

}  // namespace

void OnlineScreen::_note(const Value& p) { AiRecords::note_server(p); }

void OnlineScreen::_on_connected() {
    _was_connected = true;
    _set_status("");
    if (_entry_connecting) {
        _entry_connecting = false;
        Message m = std::move(_pending);
        _pending = nullptr;
        if (!m.is_null() && client->send(m) && _pending_checking) _set_status("확인하는 중…");
    }
}

void OnlineScreen::_on_attempt_failed() {
    // A stored login whose server cannot be reached: the retries go on, but the page answers again, so
    // the player can go back or log in otherwise.
    if (_resume_wait) {
        _resume_wait = false;
        busy = false;
    }
}

void OnlineScreen::_on_disconnected() {
    busy = false;
    _resume_wait = false;
    const bool had_opened = _was_connected;
    _was_connected = false;
    if (_entry_connecting) {
        // The connection that an entry request opened never opened: its message is dropped.
        _entry_connecting = false;
        _pending = nullptr;
        _set_status("서버에 붙지 못했어요. 주소를 확인해 주세요", true);
        return;
    }
    if (client->auto_reconnect) {
        // A member's connection comes back by itself; in a match the driver and its panel show the loss.
        if (!game) _set_status(RETRY_TEXT, true);
        return;
    }
    // A connection that does not come back by itself (a guest's, or one the server closed): the entry
    // pages stay with what was typed (the login page keeps the text of the event that led there); any
    // other page and a match, where nothing can go on without the server, give way to the login page.
    if (!had_opened) return;
    if (!game && (page == "login" || page == "register")) {
        if (page == "register") _set_status(LOST_TEXT, true);
        return;
    }
    if (game) {
        _leave_game();
        _fit();
    }
    room = Value::object();
    _show_login();
    _set_status(LOST_TEXT, true);
}

void OnlineScreen::_on_message(const Value& m) {
    const std::string t = Json::str(m, "t", "");
    if (t == "auth_ok") {
        busy = false;
        _resume_wait = false;
        const NetMessages::AuthOk a = NetMessages::AuthOk::from_json(m);
        guest = a.guest;
        client->auto_reconnect = !guest;
        profile = a.profile.is_object() ? a.profile : Value::object();
        _note(profile);
        my_nick = a.nick;
        const bool op = Json::boolean(profile, "operator", false);
        if (chat) {
            chat->my_login = my_nick;
            chat->set_guest(guest);
            chat->set_operator(op);
        }
        if (!guest && !OwnerMode::remember(op)) log_line("운영자 표시를 online.cfg 에 저장하지 못했어요");
        if (op && !_mode_asked) {
            _mode_asked = true;
            call_deferred([this] { _ask_login_mode(); });
        }
        if (!guest) _save();
        _top_box_style(false);
        _top_refresh();
        if (a.need_nick && !game) _show_nick(true);
    } else if (t == "nick_ok") {
        const NetMessages::NickOk n = NetMessages::NickOk::from_json(m);
        if (n.nick) my_nick = *n.nick;
        if (chat) chat->my_login = my_nick;
        if (n.has_profile && n.profile.is_object()) {
            profile = n.profile;
            _note(profile);
            stats_view = profile;
            _mine = true;
        }
        if (!game && page == "nick" && !_nick_first) {
            _show_stats();
            _set_status("별명을 '" + ShownText::plain(my_nick) + "'(으)로 바꿨어요");
        }
    } else if (t == "error") {
        busy = false;
        _resume_wait = false;
        const std::string code = Json::str(m, "code", "");
        const std::string for_type = Json::str(m, "for", "");
        const bool has_msg = Json::get(m, "msg").is_string();
        const std::string msg = ShownText::plain(Json::str(m, "msg", ""));
        if (code == "bad_token") {
            client->auto_reconnect = false;
            _save();
            if (game) _leave_game();
            if (page != "login") _show_login();
            _set_status("다시 로그인해 주세요", true);
        } else if (for_type == "login" && code == "bad_login" && _auto.size() >= 2) {
            call_deferred([this] { _send_auth("register"); });
        } else if (for_type == "shot") {
            // the match driver's
        } else if (for_type == "chat" || for_type == "helper_ask") {
            if (chat) chat->show_error(has_msg ? msg : "잘못됐어요");
        } else {
            _set_status(has_msg ? msg : "잘못됐어요", true);
        }
    } else if (t == "lobby") {
        lobby = m;
        const Value& you = Json::get(m, "you");
        if (Json::get(you, "profile").is_object()) profile = Json::get(you, "profile");
        _note(profile);
        if (!game && (page == "login" || page == "register" || page == "lobby" || page == "room" ||
                      _on_first_nick())) {
            _show_lobby();
            if (!_flash.empty()) {
                _set_status(_flash, true);
                _flash.clear();
            }
            _auto_lobby();
        }
    } else if (t == "room") {
        room = object_or_empty(m, "room");
        if (!game) {
            _show_room();
            _auto_room();
        }
    } else if (t == "people") {
        people = m;
        if (people_panel) people_panel->set_people(m);
    } else if (t == "invite") {
        _on_invite(m);
    } else if (t == "invite_ok") {
        _set_status(ShownText::plain(NetMessages::invite_ok_nick(m)) + " 님을 불렀어요");
    } else if (t == "room_kicked") {
        room = Value::object();
        _flash = ShownText::plain(NetMessages::room_kicked_msg(m));
    } else if (t == "stats") {
        stats_view = object_or_empty(m, "stats");
        _mine = Json::boolean(m, "mine", true);
        if (_mine) {
            profile = stats_view;
            _note(profile);
        }
        if (!game) _show_stats();
    } else if (t == "account_deleted") {
        client->forget();
        client->auto_reconnect = false;
        _save();
        if (game) _leave_game();
        _show_login();
        _set_status("탈퇴했어요. 계정과 기록을 모두 지웠어요.");
    } else if (t == "match_start") {
        std::string err;
        const NetMessages::MatchStart s = NetMessages::MatchStart::from_json(m, &err);
        if (!err.empty()) {
            NetProtocol::log_drop(t, err);
            return;
        }
        const Value& snap = Json::get(m, "match");
        if (!game) {
            _start_game(snap);
        } else if (!s.resume && s.match.id != _shown_match_id()) {
            _leave_game();
            _start_game(snap);
        }
    } else if (t == "match_end") {
        if (Json::get(m, "profile").is_object()) {
            profile = Json::get(m, "profile");
            _note(profile);
        }
        if (!_shots_dir.empty()) _end_flow();
    } else if (t == "kicked") {
        busy = false;
        _resume_wait = false;
        if (game) _leave_game();
        _show_login();
        _set_status(ShownText::plain(NetMessages::kicked_msg(m)), true);
    } else if (t == "shot_result") {
        if (game && _quit_after > 0 && _results_seen() >= _quit_after) _snap_and_quit();
    }
}
