// Stand-ins for the online screen's lobby and room pages, person menus and invitations, and for its match
// hand-over and scripted runs, which are built in their own files. Each stand-in gives the page its
// header and frame state and nothing more, so the account pages can be used and tested meanwhile.
// A stand-in goes as soon as the file with the real member lands.
#include <cstdio>

#include "online/chat/chat_box.h"
#include "online/net/online_client.h"
#include "online/ui/online_screen.h"
#include "online/ui/people_panel.h"

// ---- lobby and rooms ----

void OnlineScreen::_show_lobby() {
    page = "lobby";
    room = Value::object();
    _clear();
    _set_top("로비", "◀ 나가기", guest ? "" : "stats");
    if (_top_line) _top_line->show();
    if (people_panel) people_panel->show();
    if (chat) {
        chat->set_scope("lobby");
        chat->set_hide_input(true);
    }
    _top_refresh();
    _status_label();
}

void OnlineScreen::_show_room() {
    page = "room";
    _clear();
    const bool locked = Json::boolean(room, "locked", false);
    _set_top(std::string(locked ? "🔒 " : "") + Json::str(room, "title", "방"), "◀ 로비", "gear");
    if (chat) chat->set_scope("room", Json::boolean(Json::get(room, "settings"), "chat", true));
    _status_label();
}

void OnlineScreen::_show_create() {
    page = "create";
    _clear();
    _set_top("방 만들기", "◀ 로비");
    if (chat) chat->hide();
    _status_label();
}

void OnlineScreen::_show_room_pw() {
    page = "room_pw";
    _clear();
    _set_top("비밀방", "◀ 로비");
    if (chat) chat->hide();
    _status_label();
}

void OnlineScreen::_on_invite(const Value&) {}
void OnlineScreen::_open_mode_choice() {}
void OnlineScreen::_on_person_pressed(const Value&, Rect2f) {}
void OnlineScreen::_mark_room_chat_unread(const std::string&, const std::string&) {}

// ---- match hand-over and scripted runs ----

void OnlineScreen::_start_game(const Value&) {
    std::printf("[온라인] 경기 화면은 아직 붙지 않았어요\n");
    std::fflush(stdout);
}
void OnlineScreen::_leave_game() {}
void OnlineScreen::_leave_game_to_room() {}
void OnlineScreen::_auto_lobby() {}
void OnlineScreen::_auto_room() {}
void OnlineScreen::_snap(const std::string&) {}
void OnlineScreen::_snap_later(const std::string&, double) {}
void OnlineScreen::_login_snap() {}
void OnlineScreen::_end_flow() {}
void OnlineScreen::_snap_and_quit() {}
int OnlineScreen::_shown_match_id() const { return -1; }
int OnlineScreen::_results_seen() const { return 0; }
