// The lobby page: the count chip, one card per room of the last "lobby" message, the companion row for
// members, and the text tables the room pages and the invitation box share. Showing it sends nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "ai/ai_players.h"
#include "ai/daruv_skill.h"
#include "audio/music_player.h"
#include "chat/chat_box.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "online/shown_text.h"
#include "ui/app_fonts.h"

namespace {

// Runs one int through a printf pattern, so `f` must hold exactly one int conversion. Text longer
// than 159 bytes is cut by snprintf instead of running past the buffer.
std::string fmt(const char* f, int a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

// The room rows of a "lobby" message that can be read; one that cannot is skipped with one line.
std::vector<Json::Value> readable_rooms(const Json::Value& lobby) {
    // The rows are kept as raw JSON, not as the parsed record. The parse here only tests them, and
    // _lobby_room_card() parses each kept row again, relying on this filter and asking for no
    // error text.
    std::vector<Json::Value> out;
    const Json::Value& list = Json::get(lobby, "rooms");
    // Also the way out before the first "lobby" message, when there is no list to read yet.
    if (!list.is_array()) return out;
    for (const auto& r : list) {
        std::string why;
        NetMessages::LobbyRoom::from_json(r, &why);
        if (why.empty()) out.push_back(r);
        else std::printf("[온라인] 방 목록의 한 줄을 건너뜀: %s\n", why.c_str());
    }
    std::fflush(stdout);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared text tables

std::string OnlineScreen::_cloth_name(const std::string& cloth) {
    if (cloth == "fast") return "빠름";
    if (cloth == "normal") return "보통";
    if (cloth == "slow") return "느림";
    return "?";
}

std::string OnlineScreen::_shot_time_text(int seconds) {
    // Zero means no limit. The room cards read a missing shot time as 0, so such a room gets this
    // text too.
    if (seconds <= 0) return "샷 시간 무제한";
    return fmt("샷 %d초", seconds);
}

// Each ASSIST_KEYS entry pairs a settings key, k[0], with its label, k[1]. A key missing from the
// settings counts as on, so only an explicit false drops a label. With labels A, B, C and B
// switched off the result is "A·C".
std::string OnlineScreen::_assist_short(const Value& settings) {
    std::string out;
    for (const auto& k : ASSIST_KEYS) {
        if (!Json::boolean(settings, k[0], true)) continue;
        if (!out.empty()) out += "·";
        out += k[1];
    }
    return out.empty() ? "보조 그림 없음" : out;
}

// Steps through a list of choices and wraps round: with {10, 20, 30}, 20 gives 30, and 30 gives
// index (2 + 1) % 3 = 0, so 10. A value not in the list, say 45, restarts at 10, and an empty list
// leaves the value as it was. Entries should differ: the search stops at the first match, so a
// repeated value would keep the cycle from getting past it.
int OnlineScreen::_next_of(const std::vector<int>& list, int current) {
    if (list.empty()) return current;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == current) return list[(i + 1) % list.size()];
    return list.front();
}

std::string OnlineScreen::_next_of(const std::vector<std::string>& list, const std::string& current) {
    if (list.empty()) return current;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == current) return list[(i + 1) % list.size()];
    return list.front();
}

// ---------------------------------------------------------------------------------------------
// Lobby page

void OnlineScreen::_show_lobby() {
    // Page and room change before anything is built. can_invite() and can_invite_ai() read both,
    // so the people panel's menus judge by the lobby from here on.
    page = "lobby";
    room = Value::object();
    _room_chat_open = false;
    _room_set_open = false;
    _room_unread = false;
    _chat_btn = nullptr;
    _clear();
    MusicPlayer::want(is_inside_tree(), "lobby");
    _set_top("로비", "◀ 나가기", guest ? "" : "stats");
    if (chat) {
        chat->set_scope("lobby");
        chat->set_hide_input(true);
        chat->show();
    }
    if (_top_line) _top_line->show();
    _top_refresh();
    if (people_panel) people_panel->show();

    // Separates "nothing received yet" from "no rooms". Without it the page would claim there are
    // no rooms while the first message is still on its way.
    const bool arrived = lobby.is_object() && !lobby.empty();
    const std::vector<Value> rooms = readable_rooms(lobby);
    // The count is of the readable rows, so the number in the head matches the cards drawn below
    // it, even when the server's list held a damaged row.
    _lobby_head(static_cast<int>(rooms.size()));
    if (arrived && rooms.empty())
        _label("아직 방이 없어요. 방을 만들면 상대가 올 때까지 zu가 상대해 줘요.", 28, DIM);
    for (const auto& r : rooms) _lobby_room_card(r);
    if (!guest) _lobby_companion_card();
    _status_label();
}

// The server's "lobby": the record always; the page only from the entry pages, the lobby and room pages
// and the first-time nickname page, and never over a match.
void OnlineScreen::_on_lobby(const Value& m) {
    // Stored before the page test, so a list that comes in during a match is not lost:
    // _leave_game_to_room() may call _show_lobby() directly, which draws from this record.
    lobby = m;
    const Value& you = Json::get(m, "you");
    // A message without a profile object leaves the earlier profile in place.
    if (Json::get(you, "profile").is_object()) profile = Json::get(you, "profile");
    _note(profile);
    // On the room page this message moves the player out, since _show_lobby() empties the room
    // record. On a page not named here only the record changes, so the page in use is not torn
    // down.
    if (!game &&
        (page == "login" || page == "register" || page == "lobby" || page == "room" || _on_first_nick())) {
        _show_lobby();
        // The kept message goes in after _show_lobby(), because that call rebuilds the page with
        // its status line. It is emptied at once so the next lobby message does not show it again.
        if (!_flash.empty()) {
            _set_status(_flash, true);
            _flash.clear();
        }
        // Comes last so that a scripted run acts on, and takes its picture of, the finished page.
        // Without at least three `_auto` entries it returns at once.
        _auto_lobby();
    }
}

void OnlineScreen::_on_people(const Value& m) {
    people = m;
    if (people_panel) people_panel->set_people(m);
}

// The count chip and, for members, the creation button at the far end of the row.
void OnlineScreen::_lobby_head(int rooms) {
    HBox* head = _row();
    head->set_name("LobbyHead");
    auto chip_panel = std::make_unique<PanelContainer>("CountChip");
    chip_panel->set_look(ChatBox::box_style(AppColors::SURFACE, AppColors::LINE, 18, 2, 12));
    chip_panel->set_mouse_filter(MouseFilter::PASS);
    PanelContainer* chip = head->add(std::move(chip_panel));
    HBox* inner = chip->add_new<HBox>("Chip");
    inner->set_gap(AppSpace::TIGHT);
    inner->add(std::make_unique<CenterContainer>("DotBox"))
        ->add(std::make_unique<PeoplePanel::Dot>(AppColors::ME, 16));
    // Until the first message the chip says it is waiting, because a 0 here would read as a real
    // count.
    const bool arrived = lobby.is_object() && !lobby.empty();
    if (!arrived) {
        _word(inner, "인원 받는 중…", 28, DIM)->set_name("Waiting");
    } else {
        _word(inner, "접속", 28, AppColors::FG);
        Label* n =
            _word(inner, std::to_string(Json::integer(lobby, "online", 0, 0, 1000000)), 40, AppColors::FG);
        n->set_name("OnlineCount");
        AppFonts::as_number(*n);
        _word(inner, "명", 28, AppColors::FG);
        // With 3 rooms and 2 AI players the text is "방 3개 · AI 2". With no AI players the second
        // part is left off.
        std::string counts = fmt("방 %d개", rooms);
        const int ai = Json::integer(lobby, "ai", 0, 0, 1000000);
        if (ai > 0) counts += fmt(" · AI %d", ai);
        _word(head, counts, 28, DIM)->set_name("RoomCount");
    }
    if (!guest) {
        _spacer(head);
        Button* make = _button(
            "＋ 방 만들기", [this] { _show_create(); }, head, 280);
        make->set_name("CreateRoom");
        _action(make);
    }
}

void OnlineScreen::_lobby_room_card(const Value& raw) {
    const NetMessages::LobbyRoom r = NetMessages::LobbyRoom::from_json(raw);
    // The lobby shows a missing setting as 0 or "?".
    const int target = Json::integer(r.settings, "target", 0, 0, 1000000);
    const std::string cloth = Json::str(r.settings, "cloth", "");
    const int shot = Json::integer(r.settings, "shot_time", 0, 0, 1000000);

    VBox* card = _card(nullptr, 0, AppColors::LINE);
    card->parent()->set_name("RoomCard");
    HBox* row = _row(card);
    VBox* text = row->add_new<VBox>("Text");
    text->set_gap(AppSpace::LINE);
    text->set_h_expand(true);
    text->set_mouse_filter(MouseFilter::PASS);

    HBox* title_line = _row(text);
    title_line->set_gap(AppSpace::TIGHT);
    // The title comes from the server, so it passes through ShownText::plain(). The lock sign is
    // put in front afterwards and is therefore not part of the filtered text.
    Label* title = _line((r.locked ? "🔒 " : "") + ShownText::plain(r.title), 32, GOLD, title_line);
    title->set_name("RoomTitle");
    AppFonts::as_title(*title);
    auto icons = std::make_unique<AssistIcons>();
    icons->set_from(r.settings);
    // The tooltip names in words what the icons draw. Both read the same settings, so they must be
    // given the same record.
    icons->set_tooltip(_assist_short(r.settings));
    title_line->add(std::move(icons));

    // The host's name has no length limit here, so snprintf cuts the line at 399 bytes. A typical
    // line is "방장 (name) · 1/2 · 60점 · 천 보통 · 샷 40초".
    char info[400];
    std::snprintf(info, sizeof info, "방장 %s · %d/2 · %d점 · 천 %s · %s", ShownText::plain(r.host).c_str(),
                  r.count, target, _cloth_name(cloth).c_str(), _shot_time_text(shot).c_str());
    _line(info, 26, DIM, text)->set_name("RoomInfo");
    // Tested before `playing`, so an AI room carries this note even if it is also marked as
    // playing. An AI without a name is shown under DaruvSkill::NAME.
    if (r.ai) {
        const std::string name =
            r.ai_name.empty() ? std::string(DaruvSkill::NAME) : ShownText::plain(r.ai_name);
        _line(AiPlayers::with_wa(AiPlayers::shown(name)) + " 치는 중 · 들어가면 바로 대결", 26,
              AppColors::DARUV, text)
            ->set_name("RoomNote");
    } else if (r.playing) {
        _line("경기 중이에요", 26, DIM, text)->set_name("RoomNote");
    }

    // Copied out because the button's handler runs long after `r`, a local of this call, is gone.
    const int id = r.id;
    const bool locked = r.locked;
    Button* join = _button(
        r.ai ? "바로 대결" : "들어가기", [this, id, locked] { _join(id, locked); }, row, 220);
    join->set_name("Join");
    // Two players fill a room. A room with an AI in it stays open to join as long as its count is
    // below 2 and it is not marked as playing.
    join->set_disabled(r.count >= 2 || r.playing);
}

// Members: a game against the companion at once, in a room of the server's defaults.
void OnlineScreen::_lobby_companion_card() {
    VBox* card = _card(nullptr, 0, AppColors::DARUV);
    card->parent()->set_name("CompanionCard");
    HBox* row = _row(card);
    auto face = std::make_unique<ChatBox::DaruvFace>(AiPlayers::DEFAULT);
    face->set_custom_minimum_size({88, 88});
    row->add(std::make_unique<CenterContainer>("FaceBox"))->add(std::move(face));
    VBox* text = row->add_new<VBox>("Text");
    text->set_gap(AppSpace::LINE);
    text->set_h_expand(true);
    text->set_alignment(BoxAlign::CENTER);
    text->set_mouse_filter(MouseFilter::PASS);
    Label* t = _line("zu와 바로 한 판", 32, AppColors::DARUV, text);
    AppFonts::as_title(*t);
    _line("상대를 기다리는 동안 zu가 상대해 줘요", 26, DIM, text);
    // The press only sends the request and leaves the page alone. `client` is read when the button
    // is pressed, so it must be set for as long as this card can be used.
    Button* play = _button(
        "대결", [this] { client->send(NetMessages::room_create_titled("")); }, row, 220);
    play->set_name("PlayCompanion");
    _outline(play, AppColors::a(AppColors::DARUV, 0.8f), AppColors::DARUV);
}

void OnlineScreen::_join(int id, bool locked) {
    // Nothing is sent for a locked room yet: the id is parked in _join_room and the password page
    // opens. The flag is the one the card was built with, not a fresh look at the room.
    if (locked) {
        _join_room = id;
        _show_room_pw();
        return;
    }
    client->send(NetMessages::room_join(id));
}
