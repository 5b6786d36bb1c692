// The pages of one room: the password page of a locked room, the creation page, and the room page with
// its seats, the host's controls, the settings grid and the chat toggle. None of them changes the room
// here: each control sends one message, and the server's next "room" rebuilds the room page.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "chat/chat_box.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "game/assist_options.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "online/shown_text.h"
#include "ui/app_fonts.h"

namespace {

// The format must take exactly one int: "%d초" with 40 gives "40초". Text longer than 159 bytes is
// cut to fit the buffer.
std::string fmt(const char* f, int a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

// Copies a fixed array into a vector, so that lists of different lengths share one type for the
// steppers and _next_of().
std::vector<int> as_list(const auto& a) { return std::vector<int>(a.begin(), a.end()); }

std::vector<std::string> cloth_list() {
    std::vector<std::string> v;
    for (const char* c : OnlineScreen::CLOTH_ORDER) v.emplace_back(c);
    return v;
}

// The room record's settings with the room page's defaults for what is missing.
struct RoomView {
    // The constructor assigns every field again, so its fallback arguments decide what a missing
    // setting becomes. A new default has to go there, not just here.
    int target = 10;
    std::string cloth = "normal";
    int shot_time = 60;
    bool chat = true;
    std::array<bool, 3> assists{true, true, true};
    explicit RoomView(const Json::Value& s) {
        // Nothing here ties the number to TARGETS, nor shot_time below to SHOT_TIMES, so the
        // labels and _next_of() can meet a value that is in neither list.
        target = Json::integer(s, "target", 10, 0, 1000000);
        cloth = Json::str(s, "cloth", "normal");
        shot_time = Json::integer(s, "shot_time", 60, 0, 1000000);
        chat = Json::boolean(s, "chat", true);
        // Slot i follows the order of ASSIST_KEYS, where [i][0] is the key in the record and
        // [i][1] the caption on the buttons. The grid and the creation page index by the same
        // order.
        for (size_t i = 0; i < 3; ++i) assists[i] = Json::boolean(s, OnlineScreen::ASSIST_KEYS[i][0], true);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Room password page

void OnlineScreen::_show_room_pw() {
    page = "room_pw";
    _clear();
    _set_top("비밀방", "◀ 로비");
    if (chat) chat->hide();  // its scope stays, so the lobby's log survives
    HBox* center = _center_row();
    VBox* card = _card(center, 640);
    card->parent()->set_name("PasswordCard");
    _label("방 비밀번호를 넣어 주세요", FS, AppColors::FG, card);
    LineEdit* pw = _edit("비밀번호", "", true, NetMessages::ROOM_PW_MAX, card);
    pw->set_name("RoomPassword");
    // The button lives and dies with the field, on this page.
    const auto join_room = [this, pw] {
        // The password goes out exactly as typed: neither trimmed nor checked, possibly empty.
        client->send(NetMessages::room_join(_join_room, pw->text()));
    };
    Button* join = _action(_button("들어가기", join_room, card));
    join->set_name("JoinLocked");
    // Enter in the field presses "들어가기", through the same press guard.
    pw->text_submitted.connect(this, [this, join_room](const std::string&) { _press(join_room); });
    _status_label(card);
}

// ---------------------------------------------------------------------------------------------
// Room creation page

void OnlineScreen::_show_create() {
    page = "create";
    _clear();
    _set_top("방 만들기", "◀ 로비");
    if (chat) chat->hide();
    HBox* center = _center_row();
    VBox* card = _card(center, 1100);
    card->parent()->set_name("CreateCard");

    LineEdit* title =
        _field(card, "방 이름 (20자까지)", my_nick + "님의 방", "", false, NetMessages::ROOM_TITLE_MAX);
    title->set_name("RoomTitle");
    HBox* tips = _row(card);
    tips->set_name("Tips");
    _word(tips, "추천", 26, DIM);
    for (const char* tip : ROOM_NAME_TIPS) {
        const std::string t = tip;
        // The button keeps its own copy of the tip, and the field it writes to sits in the same
        // card. A press replaces whatever was typed as the title.
        Button* b = _button(
            t, [title, t] { title->set_text(t); }, tips, 0);
        b->set_font_size(26);
    }

    HBox* values = _row(card);
    values->set_name("Values");
    // A stepper: caption, "◀", the value in the number font, "▶"; it stops at both ends. A step rewrites
    // the value alone, so what is typed in the fields stays.
    auto stepper = [this, values](const std::string& caption, const std::vector<int>& list, int* value,
                                  std::function<std::string(int)> text) {
        VBox* col = values->add_new<VBox>("Stepper");
        col->set_gap(AppSpace::TIGHT);
        col->set_mouse_filter(MouseFilter::PASS);
        _label(caption, 26, DIM, col);
        HBox* row = _row(col);
        row->set_gap(AppSpace::TIGHT);
        // The first text comes from the member behind the pointer, not from the start of the list,
        // so a choice made earlier shows again when the page is rebuilt.
        Label* shown = _word(row, text(*value), 40, AppColors::FG);
        shown->set_name("Value");
        shown->set_align(HAlign::CENTER, VAlign::CENTER);
        shown->set_custom_minimum_size({150, BTN_H});
        AppFonts::as_number(*shown);
        // The list and the formatter are captured by copy because the stepper call has returned
        // long before a press. The value pointer has to outlive the buttons, which is why the
        // calls below pass members of the screen.
        auto step = [list, value, text, shown](int d) {
            size_t i = 0;
            while (i < list.size() && list[i] != *value) ++i;
            // A value that is not in the list counts as the first entry. With the list 10, 20, 30
            // and the value 15, "▶" gives 20 and "◀" does nothing, so 15 stays on show until a
            // step succeeds.
            if (i == list.size()) i = 0;
            // The index is signed so that stepping left from entry 0 gives -1, which the range
            // test below catches before the cast back to size_t.
            const int j = static_cast<int>(i) + d;
            if (j < 0 || j >= static_cast<int>(list.size())) return;
            *value = list[static_cast<size_t>(j)];
            shown->set_text(text(*value));
        };
        Button* left = _button(
            "◀", [step] { step(-1); }, row, BTN_H);
        left->set_name("Prev");
        // The left button can only be made after the value label, since its handler needs that
        // label. Moving it to index 0 restores the reading order "◀", value, "▶".
        row->move_child(left, 0);
        _button(
            "▶", [step] { step(+1); }, row, BTN_H)
            ->set_name("Next");
    };
    stepper("목표 점수", as_list(TARGETS), &_create_target, [](int v) { return std::to_string(v); });
    // Zero or less reads as "무제한"; 40 reads as "40초".
    stepper("샷 시간", as_list(SHOT_TIMES), &_create_shot,
            [](int v) { return v <= 0 ? std::string("무제한") : fmt("%d초", v); });
    VBox* pw_col = values->add_new<VBox>("PasswordColumn");
    pw_col->set_gap(AppSpace::TIGHT);
    pw_col->set_h_expand(true);
    pw_col->set_mouse_filter(MouseFilter::PASS);
    LineEdit* pw = _field(pw_col, "비밀번호 (선택)", "비우면 누구나", "", true, NetMessages::ROOM_PW_MAX);
    pw->set_name("RoomPassword");

    HBox* switches = _row(card);
    switches->set_name("Switches");
    for (size_t i = 0; i < ASSIST_KEYS.size(); ++i) {
        // These act at once, outside the press guard.
        auto b = std::make_unique<Button>("", ASSIST_KEYS[i][0]);
        b->set_custom_minimum_size({300, BTN_H});
        b->set_align(1);
        b->set_font_size(28);
        // The switch row takes ownership here; the raw pointer stays usable for the handlers
        // below, which are connected to the button itself.
        Button* btn = switches->add(std::move(b));
        auto icon = std::make_unique<AssistIcons>();
        icon->only = static_cast<int>(i);
        icon->plain = true;
        // The icon lies on top of the button, so it must let the mouse through or a press on it
        // would not reach the button.
        icon->set_mouse_filter(MouseFilter::IGNORE);
        AssistIcons* ic = btn->add(std::move(icon));
        // The icon is placed by hand: 16 from the left edge, 60 wide and as tall as the button, so
        // it has to be placed again whenever the button's size changes.
        btn->resized.connect(btn, [btn, ic] { ic->set_rect({16, 0, 60, btn->size().y}); });
        // Caption, outline and icon are all derived from _create_opts[i] in this one place, so
        // they cannot disagree after a toggle.
        auto paint = [this, btn, ic, i] {
            const bool on = _create_opts[i];
            btn->set_text(std::string(ASSIST_KEYS[i][1]) + " " + AssistOptions::on_off(on));
            _outline(btn, on ? GOLD : AppColors::LINE, on ? AppColors::FG : DIM);
            ic->on[i] = on;
            ic->queue_redraw();
        };
        // The button was made with an empty caption, so this first call gives it its text and
        // colours.
        paint();
        btn->pressed.connect(btn, [this, i, paint] {
            _create_opts[i] = !_create_opts[i];
            paint();
        });
    }
    _spacer(switches);
    // The handler reads the fields, both stepper values and the three switches at the moment of
    // the press, so it sends what the page then shows.
    Button* make = _action(_button(
        "만들기",
        [this, title, pw] {
            // Both texts as typed; an empty title leaves the name to the server.
            client->send(NetMessages::room_create(title->text(), pw->text(), _create_target, _create_shot,
                                                  _create_opts[0], _create_opts[1], _create_opts[2]));
        },
        switches, 240));
    make->set_name("Create");
    _status_label(card);
}

// ---------------------------------------------------------------------------------------------
// Room page

void OnlineScreen::_show_room() {
    // Builds the whole page from the stored room record and the two view flags _room_chat_open and
    // _room_set_open. It sends nothing itself, so it can be run again at any time to show a
    // changed flag.
    page = "room";
    _clear();
    // The old toggle belonged to the page just cleared. Null keeps _refresh_chat_btn() away from
    // it until _room_bottom() makes the new one.
    _chat_btn = nullptr;
    const bool locked = Json::boolean(room, "locked", false);
    const RoomView v(Json::get(room, "settings"));
    // The title is server text and goes through ShownText::plain(); the lock mark is added outside
    // that call. A record without a title shows "방".
    _set_top((locked ? "🔒 " : "") + ShownText::plain(Json::str(room, "title", "방")), "◀ 로비", "gear");
    if (chat) {
        chat->set_scope("room", v.chat);
        chat->set_visible(_room_chat_open);
    }
    // Chat and people panel take turns: exactly one of them is asked to be visible, depending on
    // _room_chat_open.
    if (people_panel) people_panel->set_visible(!_room_chat_open);
    // Opening the chat counts as reading it. The flag must be dropped here, or the toggle would
    // show "채팅 •" again as soon as the chat is closed.
    if (_room_chat_open) _room_unread = false;

    if (_room_set_open) _room_settings_grid();
    else _room_seats();
    _room_bottom();
    _status_label();
}

// The server's "room" replaces the room page from any page, but not a match.
void OnlineScreen::_on_room(const Value& m) {
    // The record is stored even during a match, so the room page built afterwards starts from the
    // latest state. Only the page change and _auto_room() are held back.
    room = _object_at(m, "room");
    if (!game) {
        _show_room();
        _auto_room();
    }
}

// A kick from the room: its notice waits for the lobby page that the server's next "lobby" builds.
void OnlineScreen::_on_room_kicked(const Value& m) {
    // With an empty object the room readers fall back to their defaults, for instance "you_host"
    // to false, so no host rights linger from the old room.
    room = Value::object();
    _flash = ShownText::plain(NetMessages::room_kicked_msg(m));
}

// Draws two seats whatever the record holds: a missing, short or malformed "seats" array simply
// gives empty seats.
void OnlineScreen::_room_seats() {
    const bool host = Json::boolean(room, "you_host", false);
    const std::string host_nick = Json::str(room, "host", "");
    const Value& seats = Json::get(room, "seats");
    HBox* row = _center_row();
    row->set_name("Seats");
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            Label* vs = _word(row, "VS", 44, DIM);
            vs->set_align(HAlign::CENTER, VAlign::CENTER);
            AppFonts::as_title(*vs);
        }
        std::string nick;
        // The array test must come before the size and index, because the value is whatever the
        // server sent.
        if (seats.is_array() && static_cast<int>(seats.size()) > i)
            nick = Json::as_str(seats[static_cast<size_t>(i)], "");
        const bool empty = nick.empty();
        // Seats are told apart by nick alone. The empty test comes first, so that a vacant seat
        // does not pass for one's own while my_nick is empty.
        const bool own = !empty && nick == my_nick;
        VBox* card = _card(row, 520, own ? GOLD : AppColors::LINE, AppSpace::GROUP);
        card->parent()->set_name(i == 0 ? "Seat0" : "Seat1");
        card->set_alignment(BoxAlign::CENTER);
        auto ball = std::make_unique<Ball>();
        ball->col = i == 0 ? AppColors::FG : GOLD;
        ball->empty = empty;
        ball->set_custom_minimum_size({96, 96});
        card->add(std::make_unique<CenterContainer>("BallBox"))->add(std::move(ball));
        Label* name = _line(empty ? "빈자리" : ShownText::plain(nick), 44, empty ? DIM : AppColors::FG, card,
                            HAlign::CENTER);
        name->set_name("Nick");
        AppFonts::as_title(*name);
        std::vector<std::string> parts;
        // The average comes from the player's own profile, which _on_stats() fills, so it can
        // appear on the player's own seat but not on the opponent's. Guests and a profile not yet
        // received get no average.
        if (own && !guest && !profile.empty()) {
            char avg[64];
            std::snprintf(avg, sizeof avg, "애버리지 %.3f", Json::num(profile, "average", 0.0));
            parts.emplace_back(avg);
        }
        if (!empty && nick == host_nick) parts.emplace_back("방장");
        if (empty) parts.emplace_back("상대를 기다리는 중…");
        // The parts are joined with " · ": an average of 0.5 on the host's own seat reads "애버리지
        // 0.500 · 방장". An occupied seat with no parts gets no second line.
        if (!parts.empty()) {
            std::string sub;
            for (const auto& p : parts) sub += (sub.empty() ? "" : " · ") + p;
            _line(sub, 26, DIM, card, HAlign::CENTER)->set_name("Sub");
        }
        // The host can send away the other player but not themselves. The message carries the nick
        // as the server gave it, not the plain form drawn above, so that the server can match it.
        if (host && !empty && !own) {
            Button* kick = _button(
                "내보내기", [this, nick] { client->send(NetMessages::room_kick(nick)); }, card);
            kick->set_name("Kick");
            _outline(kick, AppColors::WARN, AppColors::WARN);
        }
    }
}

void OnlineScreen::_room_settings_grid() {
    const bool host = Json::boolean(room, "you_host", false);
    const RoomView v(Json::get(room, "settings"));
    VBox* card = _card();
    card->parent()->set_name("SettingsGrid");
    Label* head = _line(host ? "방 설정" : "방 설정 (방장만 바꿀 수 있어요)", 32, AppColors::FG, card);
    AppFonts::as_title(*head);
    auto* grid = card->add_new<GridContainer>(3, "Grid");
    grid->set_gaps(AppSpace::GAP, AppSpace::GAP);
    grid->set_h_expand(true);
    // Each button holds a copy of its change, fixed when the page is built. With chat on, the chat
    // button sends false, and a second press before the server's next "room" sends false again
    // rather than toggling back. An assist index of -1 means a plain setting without the on/off
    // outline.
    auto add = [&](const std::string& name, const std::string& text, Value change, int assist) {
        Button* b = _button(
            text, [this, change] { _room_set(change); }, grid);
        b->set_name(name);
        // Guests of the room see the same grid with the current values, but cannot press it.
        b->set_disabled(!host);
        if (assist >= 0) {
            const bool on = v.assists[static_cast<size_t>(assist)];
            _outline(b, on ? GOLD : AppColors::LINE, on ? AppColors::FG : DIM);
        }
    };
    add("target", fmt("목표 점수 %d점", v.target), {{"target", _next_of(as_list(TARGETS), v.target)}}, -1);
    add("cloth", "천 " + _cloth_name(v.cloth), {{"cloth", _next_of(cloth_list(), v.cloth)}}, -1);
    add("shot_time", _shot_time_text(v.shot_time),
        {{"shot_time", _next_of(as_list(SHOT_TIMES), v.shot_time)}}, -1);
    add("chat", "채팅 " + AssistOptions::on_off(v.chat), {{"chat", !v.chat}}, -1);
    for (size_t i = 0; i < ASSIST_KEYS.size(); ++i) {
        const char* key = ASSIST_KEYS[i][0];
        add(key, std::string(ASSIST_KEYS[i][1]) + " " + AssistOptions::on_off(v.assists[i]),
            {{key, !v.assists[i]}}, static_cast<int>(i));
    }
}

void OnlineScreen::_room_bottom() {
    const bool host = Json::boolean(room, "you_host", false);
    const bool playing = Json::boolean(room, "playing", false);
    const bool can_start = Json::boolean(room, "can_start", false);
    const Value& settings = Json::get(room, "settings");
    const RoomView v(settings);
    HBox* row = _row();
    row->set_name("RoomBottom");
    VBox* left = row->add_new<VBox>("StateColumn");
    left->set_gap(AppSpace::LINE);
    left->set_h_expand(true);
    left->set_alignment(BoxAlign::CENTER);
    left->set_mouse_filter(MouseFilter::PASS);
    // The tests run in order, so a running match hides the other texts. One case stays empty on
    // purpose of the test below: a host who can start gets no state line.
    std::string state;
    Color state_col = DIM;
    // The comma joins both assignments into one statement, so the colour changes only together
    // with this text.
    if (playing) state = "경기 중이에요", state_col = GOLD;
    else if (host && !can_start) state = "상대가 들어오면 시작할 수 있어요";
    else if (!host) state = "방장이 시작하면 경기가 열려요";
    if (!state.empty()) _line(state, 28, state_col, left)->set_name("StateLine");
    HBox* summary = _row(left);
    summary->set_name("Summary");
    summary->set_gap(AppSpace::TIGHT);
    char text[300];
    // snprintf cuts a summary longer than 299 bytes, which bounds a long cloth name from the
    // server.
    std::snprintf(text, sizeof text, "%d점 · 천 %s · %s ·", v.target, _cloth_name(v.cloth).c_str(),
                  _shot_time_text(v.shot_time).c_str());
    _word(summary, text, 26, DIM)->set_name("SummaryText");
    auto icons = std::make_unique<AssistIcons>();
    icons->set_from(settings);
    icons->set_tooltip(_assist_short(settings));
    summary->add(std::move(icons));

    // Made without a caption; _refresh_chat_btn() below supplies it, so the wording is decided in
    // one place.
    _chat_btn = _button(
        "",
        [this] {
            // The flag also decides the people panel and the unread mark, so the whole page is
            // rebuilt instead of only showing or hiding the chat.
            _room_chat_open = !_room_chat_open;
            _show_room();
        },
        row, 220);
    _chat_btn->set_name("ChatToggle");
    // The token must be taken from the same button as the pointer, since _refresh_chat_btn()
    // relies on it to tell whether that button still exists.
    _chat_btn_life = _chat_btn->life_token();
    _refresh_chat_btn();
    if (host && !playing) {
        Button* start = _action(_button(
            "시작", [this] { client->send(NetMessages::room_start()); }, row, 220));
        start->set_name("Start");
        // The host sees the button even while the seat opposite is empty; it is enabled by the
        // server's "can_start", not by counting seats here.
        start->set_disabled(!can_start);
    }
}

void OnlineScreen::_refresh_chat_btn() {
    // Chat lines can arrive when no toggle exists. The null test covers a page under construction,
    // the token a button destroyed along with its page.
    if (!_chat_btn || _chat_btn_life.expired()) return;
    // An open chat outranks the unread mark; the dot can appear only while the chat is closed.
    _chat_btn->set_text(_room_chat_open ? "채팅 닫기" : _room_unread ? "채팅 •" : "채팅");
}

// Sends just the settings handed in, such as {"chat": false}, not the full set. The page keeps its
// old values until the server answers.
void OnlineScreen::_room_set(const Value& settings) {
    Message m = Message::object();
    m["t"] = "room_set";
    m["settings"] = Message(settings);
    client->send(m);
}

// A chat line that the chat box showed: while the room's chat is closed it marks the toggle.
void OnlineScreen::_mark_room_chat_unread(const std::string&, const std::string&) {
    // Lines shown on other pages must not mark the room's toggle, and an open chat has nothing
    // unread.
    if (page != "room" || _room_chat_open) return;
    _room_unread = true;
    _refresh_chat_btn();
}
