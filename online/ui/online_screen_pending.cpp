// Stand-ins for the online screen's match hand-over and scripted runs, which are built in their own file,
// so the other pages can be used and tested meanwhile. A stand-in goes as soon as the file with the real
// member lands.
#include <cstdio>

#include "online/chat/chat_box.h"
#include "online/net/online_client.h"
#include "online/ui/online_screen.h"
#include "online/ui/people_panel.h"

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
