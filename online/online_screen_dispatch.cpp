// The online screen's share of the server's messages and the events of its connection. The router hands
// each message type to one handler in the file of its page (accounts, lobby, room, menus, stats, match),
// which keeps the screen's records (profile, lobby, room, people, stats) current and decides which page
// follows; errors are handled here. Other listeners (the chat box, a match driver, the match chat) hear
// the same messages after the screen and read the types that concern them.
#include "chat/chat_box.h"
#include "game/offline/ai_records.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/shown_text.h"

void OnlineScreen::_note(const Value& p) { AiRecords::note_server(p); }

OnlineScreen::Value OnlineScreen::_object_at(const Value& m, const char* key) {
    const Value& v = Json::get(m, key);
    return v.is_object() ? v : Value::object();
}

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
    // One line per type, as the server routes the requests; each handler sits in the file of its page.
    const std::string t = Json::str(m, "t", "");
    if (t == "auth_ok") return _on_auth_ok(m);
    if (t == "nick_ok") return _on_nick_ok(m);
    if (t == "error") return _on_error(m);
    if (t == "lobby") return _on_lobby(m);
    if (t == "room") return _on_room(m);
    if (t == "people") return _on_people(m);
    if (t == "invite") return _on_invite(m);
    if (t == "invite_ok") return _on_invite_ok(m);
    if (t == "room_kicked") return _on_room_kicked(m);
    if (t == "stats") return _on_stats(m);
    if (t == "account_deleted") return _on_account_deleted();
    if (t == "match_start") return _on_match_start(m);
    if (t == "match_end") return _on_match_end(m);
    if (t == "kicked") return _on_kicked(m);
    if (t == "shot_result") return _on_shot_result();
    // Any other type is for the listeners that hear the message after the screen (the chat box, the match
    // driver, the match chat), or for nobody.
}

void OnlineScreen::_on_error(const Value& m) {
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
}
