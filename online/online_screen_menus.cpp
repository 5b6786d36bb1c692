// The small dialogs over the online screen's pages: the person menu and the AI menu beside a pressed row
// of the people panel, the invitation box, and the operator's login-mode choice. They share one overlay:
// a dim backdrop over the whole screen holding one card; at most one is open at a time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ai/ai_players.h"
#include "chat/chat_box.h"
#include "engine/canvas.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "game/game_main.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_overlay.h"
#include "online/online_screen.h"
#include "online/shown_text.h"
#include "ui/ai_face.h"
#include "ui/app_fonts.h"

namespace {

// An unknown state gives an empty text, which lets _show_person_menu() leave the whole line out.
std::string where_text(const std::string& state) {
    if (state == "lobby") return "로비에 있어요";
    if (state == "room") return "방에 있어요";
    if (state == "match") return "경기 중이에요";
    return "";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The overlay

OnlineScreen::Backdrop::Backdrop() : Widget("Overlay") {
    set_mouse_filter(MouseFilter::STOP);
    set_focus_ring_shown(false);
}

// Runs each frame to follow the canvas size. The card's size is refitted each time as well, but
// its position is worked out only once, by the deferred _place().
void OnlineScreen::Backdrop::process(double dt) {
    Widget::process(dt);
    if (!tree()) return;
    const Vec2f sz = tree()->canvas_size();
    if (!(rect() == Rect2f{0, 0, sz.x, sz.y})) set_rect({0, 0, sz.x, sz.y});
    // The backdrop enters the tree before _overlay_card() gives it a card, so there can be nothing
    // to size yet.
    if (!card) return;
    _size_card();
    // Placement is deferred so that it measures the card with all its lines and buttons in, and
    // `_asked` keeps a second request from being queued before the first has run.
    if (!placed && !_asked) {
        _asked = true;
        call_deferred([this] { _place(); });
    }
}

void OnlineScreen::Backdrop::gui_input(InputEvent& ev) {
    // Emulated mouse presses are left out because the touch itself is already counted. Otherwise
    // one tap could count as two presses.
    const bool down = (ev.type == InputType::MOUSE_BUTTON && !ev.emulated) || ev.type == InputType::TOUCH;
    // Every event that gets here is marked handled, moves and releases included, not just the
    // press that closes the dialog.
    ev.handled = true;
    if (down && ev.pressed && on_outside) {
        // Called through a copy, because the handler closes this very overlay. The running
        // function then does not depend on the member staying alive or unchanged.
        auto close = on_outside;
        close();
    }
}

void OnlineScreen::Backdrop::draw_widget(Canvas& canvas) {
    canvas.draw_box({0, 0, size().x, size().y}, BoxStyle::filled(AppColors::DIM));
}

// The asked width is a minimum and the height is just what the content needs. With width 600, a
// content minimum of 480 x 300 gives 600 x 300, and one of 640 x 300 gives 640 x 300. The size is
// set only when it differs.
void OnlineScreen::Backdrop::_size_card() {
    const Vec2f m = card->combined_minimum_size();
    const Vec2f s{std::max(width, m.x), m.y};
    if (!(card->size() == s)) card->set_size(s);
}

void OnlineScreen::Backdrop::_place() {
    // This runs as a deferred call, so the overlay may have left the tree since it was asked for.
    if (!card || !tree()) return;
    // Twice: the width first, then the height that wrapped lines take at that width.
    Container::layout_tree(card);
    _size_card();
    Container::layout_tree(card);
    const Vec2f scr = tree()->canvas_size();
    const Vec2f cs = card->size();
    // Centred unless a row was given: a card of 800 x 600 on a canvas of 1000 x 1000 goes to (100,
    // 200).
    Vec2f p{(scr.x - cs.x) / 2, (scr.y - cs.y) / 2};
    if (beside) {
        const float edge = AppSpace::EDGE, gap = AppSpace::GAP;
        // The left side of the row is tried first. If edge were 20, gap 10 and width 400, a row at
        // x 700 would put the card at 290. A row at x 300 would give -110, which is below the
        // edge, so the card goes to the right of the row, held inside the screen.
        float x = row.x - width - gap;
        if (x < edge) x = std::clamp(row.right() + gap, edge, std::max(edge, scr.x - width - edge));
        // Centred on the row, then kept inside the margins. The inner std::max matters on a screen
        // smaller than the card: std::clamp needs an upper bound that is not below the lower one.
        const float y = std::clamp(row.center().y - cs.y / 2, edge, std::max(edge, scr.y - cs.y - edge));
        p = {x, y};
    }
    card->set_position({std::round(p.x), std::round(p.y)});
    // The card was created fully transparent, so the frames before it has its size and place show
    // only the dim backdrop.
    card->set_modulate({1, 1, 1, 1});
    placed = true;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

OnlineScreen::Backdrop* OnlineScreen::_open_overlay(const std::string& name) {
    // Closing first is what keeps the overlay single: `_overlay` holds one pointer, and each
    // dialog is opened through here.
    _close_overlay();
    auto b = std::make_unique<Backdrop>();
    b->set_name(name);
    // The overlay is a child of the screen and not of the frame, so it has to be handed the
    // frame's theme.
    if (_frame) b->set_theme(_frame->own_theme());
    if (tree()) {
        const Vec2f sz = tree()->canvas_size();
        // Sized at once, so it covers the screen before its first process() call.
        b->set_rect({0, 0, sz.x, sz.y});
        // Typing goes nowhere under the overlay.
        if (Control* f = tree()->focus_owner()) f->release_focus();
    }
    b->on_outside = [this] { _close_overlay(); };
    // Above the frame; a shown game screen stays on top.
    _overlay = add(std::move(b), game ? game->index() : -1);
    return _overlay;
}

// Gives the backdrop its card and returns the column to fill. Fill it in the same call, before the
// deferred placement measures it. A null `beside` centres the card. Otherwise the rectangle is
// copied, so the caller's own may go away afterwards.
VBox* OnlineScreen::_overlay_card(Backdrop* backdrop, float width, const Rect2f* beside) {
    auto card = std::make_unique<PanelContainer>("Card");
    card->set_look(ChatBox::box_style(AppColors::SURFACE, GOLD, 20, 3, AppSpace::DIALOG_PAD));
    card->set_mouse_filter(MouseFilter::STOP);
    card->set_custom_minimum_size({width, 0});
    card->set_modulate({1, 1, 1, 0});  // shown once placed
    backdrop->card = backdrop->add(std::move(card));
    backdrop->width = width;
    if (beside) {
        backdrop->beside = true;
        backdrop->row = *beside;
    }
    VBox* col = backdrop->card->add_new<VBox>("Content");
    col->set_gap(AppSpace::GAP);
    col->set_mouse_filter(MouseFilter::PASS);
    return col;
}

void OnlineScreen::_close_overlay() {
    if (!_overlay) return;
    // Hidden now, freed later: this is mostly called from a handler of a button inside the
    // overlay, and deleting at once would destroy that button while its handler runs. Clearing the
    // pointer makes a second close do nothing.
    _overlay->hide();
    _overlay->queue_free();
    _overlay = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Person and AI menus

void OnlineScreen::_show_name_menu(const Value& row, Rect2f rect) {
    // An AI row without an id falls through to the person menu, because the AI menu finds its
    // persona and sends its invitation by that id.
    if (Json::boolean(row, "ai", false) && !Json::str(row, "id", "").empty()) _show_ai_menu(row, rect);
    else _show_person_menu(row, rect);
}

// True only for a member in a waiting room with a free place, and only for someone else who is in
// the lobby and not a guest. A row without a state counts as being in the lobby.
bool OnlineScreen::can_invite(const Value& row) const {
    if (guest || page != "room" || !room.is_object() || room.empty()) return false;
    // The room as the record reader gives it (a damaged count reads as a full room).
    const NetMessages::RoomRecord r = NetMessages::RoomRecord::from_json(room);
    if (r.playing || r.count >= 2) return false;
    return Json::str(row, "state", "lobby") == "lobby" && !Json::boolean(row, "guest", false) &&
           !Json::boolean(row, "me", false);
}

bool OnlineScreen::can_invite_ai(const Value& row) const {
    (void)row;
    // Looks only at the viewer's side. Unlike a person, an AI can also be called from the lobby
    // page, with no room open. The row's own "can_invite" flag is applied by _show_ai_menu(),
    // which greys the button out instead of hiding it.
    if (guest) return false;
    if (page == "room") {
        const NetMessages::RoomRecord r = NetMessages::RoomRecord::from_json(room);
        return r.count <= 1 && !r.playing;
    }
    return page == "lobby";
}

void OnlineScreen::_show_person_menu(const Value& row, Rect2f rect) {
    // Two forms of the name are kept apart: the raw one goes to the server and the block list,
    // which must match it exactly, and the plain one is only for display.
    const std::string nick = Json::str(row, "nick", "");
    const std::string shown = ShownText::plain(nick);
    const std::string state = Json::str(row, "state", "lobby");
    const std::string title = ShownText::plain(Json::str(row, "room_title", ""));
    // Decided once, while the menu is being built. A room that fills up afterwards does not take
    // the button away.
    const bool invite = can_invite(row);
    Backdrop* b = _open_overlay("PersonMenu");
    VBox* col = _overlay_card(b, PERSON_MENU_W, &rect);
    Label* name = _line(shown, 44, AppColors::FG, col);
    name->set_name("Nick");
    AppFonts::as_title(*name);
    // Somebody in a match in a room called "연습" reads "경기 중이에요 · 연습". In the lobby a room title is
    // ignored even if the row carries one.
    std::string where = where_text(state);
    if (state != "lobby" && !title.empty()) where += " · " + title;
    if (!where.empty()) _label(where, 28, DIM, col)->set_name("Where");
    if (invite) {
        Button* inv = _action(_button(
            "✉ 내 방으로 부르기",
            [this, nick] {
                _close_overlay();
                client->send(NetMessages::invite(nick));
            },
            col));
        inv->set_name("Invite");
    }
    // Blocking works one way here: a name already blocked gets a disabled button, not one that
    // lifts the block.
    const bool blocked = ChatBox::is_blocked(nick);
    Button* block = _button(
        blocked ? "차단한 사람이에요" : "🚫 차단하기 (내 기기만)",
        [this, nick, shown] {
            _close_overlay();
            // The result is reported on the page's status line, which is why the menu is closed
            // first. A false return is shown as a failure to save the list.
            if (ChatBox::add_block(nick)) {
                _set_status(shown + " 님을 차단했어요 (내 화면에서만 · '내 기록'에서 풀 수 있어요)");
            } else {
                _set_status("차단 목록을 저장하지 못했어요", true);
            }
        },
        col);
    block->set_name("Block");
    _outline(block, AppColors::WARN, AppColors::WARN);
    block->set_disabled(blocked);
    _button(
        "닫기", [this] { _close_overlay(); }, col)
        ->set_name("Close");
}

void OnlineScreen::_show_ai_menu(const Value& row, Rect2f rect) {
    const std::string id = Json::str(row, "id", "");
    const AiPersona persona = AiPlayers::get_by_id(id);
    // A known persona's own name wins, and the row's text is used only for an id that is not known
    // here. The skill is tested separately, so a persona without one still takes the row's.
    const std::string name = !persona.empty() ? persona.name : ShownText::plain(Json::str(row, "nick", ""));
    std::string skill = persona.skill;
    if (skill.empty()) skill = ShownText::plain(Json::str(row, "skill", ""));
    const std::string state = Json::str(row, "state", "lobby");
    const bool invite = can_invite_ai(row);
    // A row without the flag leaves the button usable.
    const bool may = Json::boolean(row, "can_invite", true);

    Backdrop* b = _open_overlay("AiMenu");
    VBox* col = _overlay_card(b, AI_MENU_W, &rect);
    HBox* head = _row(col);
    head->set_name("Head");
    auto face = std::make_unique<AiFace>();
    face->set_ai_id(id);
    face->set_custom_minimum_size({88, 88});
    head->add(std::move(face));
    Label* n = _line(AiPlayers::shown(name), 40, AppColors::ai(id), head);
    n->set_name("Name");
    AppFonts::as_title(*n);
    // Any state other than "lobby" is shown as being in a match.
    _label("AI 선수 · 실력 " + skill + " · " + (state == "lobby" ? "로비에 있어요" : "경기 중이에요"), 28,
           DIM, col)
        ->set_name("Where");
    if (invite) {
        Button* inv = _action(_button(
            "✉ 내 방으로 부르기",
            [this, id] {
                _close_overlay();
                client->send(NetMessages::invite_ai(id));
            },
            col));
        inv->set_name("Invite");
        inv->set_disabled(!may);
    }
    _button(
        "닫기", [this] { _close_overlay(); }, col)
        ->set_name("Close");
}

// ---------------------------------------------------------------------------------------------
// Invitation box

void OnlineScreen::_on_invite(const Value& m) {
    const std::string from = Json::str(m, "from", "");
    // Dropped without a notice, and before _open_overlay(), so an ignored invitation does not
    // close a menu that is open. The block test takes the name as sent, the same form add_block()
    // was given.
    if (guest || game || ChatBox::is_blocked(from)) return;
    const int id = Json::integer(m, "room", -1);
    // The room's row in the last lobby list, when it is there.
    const Value* found = nullptr;
    const Value& rooms = Json::get(lobby, "rooms");
    if (rooms.is_array())
        for (const auto& r : rooms) {
            std::string why;
            const NetMessages::LobbyRoom row = NetMessages::LobbyRoom::from_json(r, &why);
            if (why.empty() && row.id == id) {
                // Points into the stored `lobby`, so it is good only during this call. The join
                // handler below keeps the id instead, since a later lobby message replaces that
                // record.
                found = &r;
                break;
            }
        }
    // The invitation's own title comes first, then the one in the list. If neither is there the
    // title line stays empty.
    std::string title = Json::str(m, "room_title", "");
    if (title.empty() && found) title = Json::str(*found, "title", "");
    title = ShownText::plain(title);

    Backdrop* b = _open_overlay("Invitation");
    VBox* col = _overlay_card(b, BOX_W);
    auto* center = col->add_new<CenterContainer>("HeadBox");
    HBox* head = center->add_new<HBox>("Head");
    head->set_gap(0);
    // Brackets in the name read as parentheses, so it cannot pass for markup.
    Label* who = _word(head, ShownText::no_brackets(from), 36, GOLD);
    who->set_name("From");
    AppFonts::as_title(*who);
    Label* says = _word(head, "님이 내 방으로 불러요", 36, AppColors::FG);
    AppFonts::as_title(*says);

    VBox* room_card = _card(col);
    room_card->parent()->set_name("RoomCard");
    _line(title, 32, GOLD, room_card)->set_name("RoomTitle");
    // Without a list row the details are left out, but the join button still works, as it needs
    // only the id from the invitation.
    if (found) {
        const NetMessages::LobbyRoom r = NetMessages::LobbyRoom::from_json(*found);
        char info[300];
        std::snprintf(info, sizeof info, "%d/2 · %d점 · 천 %s · %s", r.count,
                      Json::integer(r.settings, "target", 0, 0, 1000000),
                      _cloth_name(Json::str(r.settings, "cloth", "")).c_str(),
                      _shot_time_text(Json::integer(r.settings, "shot_time", 0, 0, 1000000)).c_str());
        _line(info, 26, DIM, room_card)->set_name("RoomInfo");
    }
    HBox* buttons = _row(col);
    Button* close = _button(
        "닫기", [this] { _close_overlay(); }, buttons);
    close->set_name("Close");
    // Sends the join directly and not through _join(), so the password page does not open from
    // here, even for a room listed as locked.
    Button* join = _action(_button(
        "들어가기",
        [this, id] {
            _close_overlay();
            client->send(NetMessages::room_join(id));
        },
        buttons));
    join->set_name("Join");
    close->set_custom_minimum_size({300, BTN_H});
    join->set_custom_minimum_size({300, BTN_H});
}

void OnlineScreen::_on_invite_ok(const Value& m) {
    _set_status(ShownText::plain(NetMessages::invite_ok_nick(m)) + " 님을 불렀어요");
}

// ---------------------------------------------------------------------------------------------
// Operator's login-mode choice

void OnlineScreen::_ask_login_mode() {
    // Read on opening, to give the current mode the gold outline.
    const std::string now = ChatBox::daruv_mode();
    Backdrop* b = _open_overlay("ModeChoice");
    VBox* col = _overlay_card(b, BOX_W);
    Label* t = _line("어떻게 들어갈까요?", 40, AppColors::FG, col, HAlign::CENTER);
    AppFonts::as_title(*t);
    _label("운영자 아이디에만 보여요 · 나중에 로비 채팅 칸에서도 바꿀 수 있어요", 26, DIM, col);
    HBox* cols = _row(col);
    struct Choice {
        const char* mode;
        const char* button;
        const char* line;
    };
    for (const Choice& c : {Choice{"owner", "주인으로", "zu가 주인님과만 · 주인용 모델"},
                            Choice{"normal", "일반 사용자로", "zu가 모두와 평소처럼"}}) {
        VBox* one = cols->add_new<VBox>(c.mode);
        one->set_gap(AppSpace::TIGHT);
        one->set_h_expand(true);
        one->set_mouse_filter(MouseFilter::PASS);
        // An own copy for the handler, because `c` refers to a list that is gone once the loop
        // ends.
        const std::string mode = c.mode;
        Button* btn = _button(
            c.button,
            [this, mode] {
                _close_overlay();
                // Compares with the mode at the moment of the press, not with `now`. Picking the
                // mode already in force just closes the box.
                if (mode != ChatBox::daruv_mode() && chat) chat->set_daruv_mode(mode);
            },
            one);
        btn->set_name("Choose");
        _outline(btn, mode == now ? GOLD : AppColors::LINE);
        _line(c.line, 24, DIM, one, HAlign::CENTER);
    }
}
