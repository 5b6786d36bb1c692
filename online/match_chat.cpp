// The match chat overlay: lines, their fading, the input strip, the line menu and the block action.
#include "online/match_chat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chat/block_list.h"
#include "chat/chat_box.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_match_driver.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/device.h"
#include "ui/gem_style.h"

namespace {

// An empty rectangle counts as nothing. Without these checks a missing strip at {0, 0, 0, 0} would
// stretch the union to the canvas corner.
Rect2f merge(Rect2f a, Rect2f b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.right(), b.right()), y1 = std::max(a.bottom(), b.bottom());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool blank(const std::string& s) { return NetProtocol::strip(s).empty(); }

// Top and bottom margins of 16, 84 for the two text rows, three buttons of 96 and two gaps of 16.
constexpr float MENU_H = 2 * 16 + 84 + 3 * 96 + 2 * 16;  // 436
constexpr float ITEM_W = 448, ITEM_H = 96;
// The first button starts at 16 + 84 = 100 and the next ones 96 + 16 = 112 further each. The last
// ends at 100 + 224 + 96 = 420, which leaves the 16 margin of MENU_H.
constexpr float ITEM_TOP = 100, ITEM_STEP = 112;
// These ids tie three places together: _layout() stores a rectangle under each, press() compares
// them and _draw_menu() looks them up again.
constexpr const char* ITEMS[3] = {"m:block", "m:report", "m:close"};

}  // namespace

MatchChat::MatchChat() : Control("MatchChat") {
    // Not a control for the pointer: the input hook does the hit checks.
    set_mouse_filter(MouseFilter::IGNORE);
}

MatchChat::~MatchChat() = default;

void MatchChat::ready() {
    if (tree()) set_rect({0, 0, tree()->canvas_size().x, tree()->canvas_size().y});
    // The text field: one line of at most 80 characters, no box of its own (the strip is drawn here).
    auto f = std::make_unique<LineEdit>("MatchChatField");
    // A copy of the global theme, so the colours set here do not change other widgets.
    auto th = std::make_shared<WidgetTheme>(*WidgetTheme::global());
    th->text = AppColors::FG;
    th->placeholder = AppColors::MUTED;
    th->muted = AppColors::MUTED;
    th->caret = AppColors::GOLD;
    f->set_theme(th);
    auto none = std::make_shared<FlatLook>(BoxStyle::filled(Color{0, 0, 0, 0}), 0);
    none->pad = {0, 0, 0, 0};
    f->set_looks(none, none, none);
    f->set_focus_ring_shown(false);
    f->set_font_size(FIELD_FS);
    f->set_max_length(MAX_LEN);
    f->set_text_color(AppColors::FG);
    f->set_placeholder_color(AppColors::MUTED);
    if (guest) {
        f->set_read_only(true);
        f->set_placeholder(ChatBox::GUEST_HINT);
    } else {
        f->set_placeholder(Device::keyboard_hints() ? "할 말 · Enter로 보내기" : "할 말");
    }
    f->text_submitted.connect(this, [this](const std::string& t) { send_text(t); });
    f->text_changed.connect(this, [this](const std::string&) { queue_redraw(); });
    _field = add(std::move(f));
    if (client) {
        // The handler captures this overlay, while the client is a separate object that may
        // outlive it. The expired token turns a late message into a no-op.
        std::weak_ptr<void> life = life_token();
        _listen = client->message.connect([this, life](const Json::Value& m) {
            if (!life.expired()) _on_message(m);
        });
    }
    if (game && game->hud) {
        // Chat mode makes the HUD keep room for the strip. Its layout runs at once so that
        // chat_input_rect is current when _layout() reads it.
        game->hud->chat_mode = true;
        game->hud->layout();
    }
    _update_shown();
}

// Undoes what ready() set up outside this object. A zero _listen means no connection, so a second
// call does not disconnect again.
void MatchChat::exit_tree() {
    if (client && _listen) client->message.disconnect(_listen);
    _listen = 0;
    if (game && game->hud) game->hud->chat_mode = false;
}

// ---------------------------------------------------------------------------------------------
// Lines and sending

void MatchChat::add_line(const std::string& who, const std::string& text, bool me, bool sys) {
    _lines.push_back({who, text, me, sys, Clock::main().msec()});
    // Keeps the newest KEEP lines. Dropping the first moves every index down by one, so the
    // selection moves too: 5 becomes 4. If the selected line itself was dropped, its menu closes.
    while (static_cast<int>(_lines.size()) > KEEP) {
        _lines.erase(_lines.begin());
        if (_sel == 0) {
            _close_menu();
        } else if (_sel > 0) {
            _sel -= 1;
        }
    }
    queue_redraw();
}

// Cleans the text, gives up the field's focus whatever the outcome, then sends. No line is added
// on success: the player's own line appears when a chat message with their nick comes in through
// _on_message().
bool MatchChat::send_text(const std::string& t) {
    std::string s = NetProtocol::strip(t);
    for (char& ch : s)
        if (ch == '\n' || ch == '\r') ch = ' ';
    // The limit is applied here as well as in the field, because callers can pass text that did
    // not come from the field.
    s = NetProtocol::cut(s, MAX_LEN);
    if (_field) _field->release_focus();
    queue_redraw();
    if (!s.empty() && client && !guest) {
        if (client->send(NetMessages::match_chat(s))) {
            if (_field) _field->set_text("");
            return true;
        }
        // Not sent: the text stays in the field for another try, and a line says so.
        add_line("", client->is_open() ? "채팅을 보내지 못했어요" : "서버와 연결이 끊겨 보내지 못했어요",
                 false, true);
        return false;
    }
    // Reached for blank text, for guests and without a client. The field is cleared and nothing is
    // reported.
    if (_field) _field->set_text("");
    return false;
}

// Full strength for SHOW_SEC, then a straight fall to zero over FADE_SEC. At 3.25 seconds that is
// 1 - 0.25 / 0.5 = 0.5. The line whose menu is open does not fade, and an index out of range gives
// 0.
float MatchChat::line_alpha(int i) const {
    if (i < 0 || i >= static_cast<int>(_lines.size())) return 0.0f;
    if (_menu_open && i == _sel) return 1.0f;
    const double a = static_cast<double>(Clock::main().msec() - _lines[static_cast<size_t>(i)].t) / 1000.0;
    if (a <= SHOW_SEC) return 1.0f;
    return static_cast<float>(std::clamp(1.0 - (a - SHOW_SEC) / FADE_SEC, 0.0, 1.0));
}

// Walks from the newest line back and stops at LINES entries, then reverses them for drawing from
// top to bottom. Faded lines are skipped and do not end the walk, so an old line held by the open
// menu can still be found.
std::vector<int> MatchChat::shown_lines() const {
    std::vector<int> out;
    for (int i = static_cast<int>(_lines.size()) - 1; i >= 0 && static_cast<int>(out.size()) < LINES; --i)
        if (line_alpha(i) > 0.0f) out.push_back(i);
    std::reverse(out.begin(), out.end());
    return out;
}

void MatchChat::block_selected() {
    if (_sel < 0 || _sel >= static_cast<int>(_lines.size())) return;
    // A copy, because closing the menu resets _sel and the erase below destroys the line the name
    // came from.
    const std::string who = _lines[static_cast<size_t>(_sel)].who;
    _close_menu();
    if (!BlockList::add(who)) {
        // Nothing was stored: the sender's lines stay, and the band says why.
        std::printf("[온라인] 차단 목록을 저장하지 못했어요\n");
        std::fflush(stdout);
        if (game && game->hud) game->hud->show_band("차단 목록을 이 기기에 저장하지 못했어요", 2.0, "warn");
        queue_redraw();
        return;
    }
    // Erasing shifts the indexes, which is harmless because the selection was cleared above.
    // System lines stay even if their name field matches.
    std::erase_if(_lines, [&](const Line& l) { return !l.sys && l.who == who; });
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s 님을 차단했어요 (내 화면에서만 안 보여요)", who.c_str());
    add_line("", buf, false, true);
}

// The open flag and the selection are reset together, so no old index remains for a later menu.
void MatchChat::_close_menu() {
    _menu_open = false;
    _sel = -1;
}

void MatchChat::_on_message(const Json::Value& m) {
    const std::string t = Json::str(m, "t", "");
    if (t == "chat") {
        const auto c = NetMessages::Chat::from_json(m);
        // Chat messages of any other scope are ignored by this overlay.
        if (c.scope != "room") return;
        // The player's own nick is let through before the block list is asked, so an entry with
        // that name cannot hide their own lines.
        if (c.from != my_nick && BlockList::is_blocked(c.from)) return;
        add_line(c.from, c.text, c.from == my_nick);
    } else if (t == "error" && Json::str(m, "for", "") == "chat") {
        // The server's refusal of a chat message is shown in the HUD band, with a fixed text if it
        // sent none, and not as a chat line.
        if (game && game->hud)
            game->hud->show_band(Json::str(m, "msg", "채팅을 보내지 못했어요"), 2.0, "warn");
    }
}

// ---------------------------------------------------------------------------------------------
// Shown, layout and pointer

void MatchChat::_update_shown() {
    // Works out the state anew each frame: without a game or driver, under a modal, settings or
    // volume panel, in a replay or after the match has ended, the overlay is hidden.
    bool hide = !game || !drv;
    if (game) {
        if (game->hud && game->hud->modal_open()) hide = true;
        if (game->settings_panel && game->settings_panel->visible()) hide = true;
        if (game->vol_panel && game->vol_panel->visible()) hide = true;
        if (game->pro_replay) hide = true;
    }
    if (drv && drv->ended) hide = true;
    const bool was = _shown;
    _shown = !hide;
    // Runs only on the change from shown to hidden. A hidden field must not go on taking the keys,
    // and the menu should not be open when the overlay returns. The lines themselves are kept.
    if (was && !_shown) {
        if (_field) _field->release_focus();
        _close_menu();
    }
    set_visible(_shown);
    rects.visible = _shown;
}

bool MatchChat::_field_has_text() const { return _field && !blank(_field->text()); }

std::string MatchChat::_name_of(const Line& l) const {
    if (l.sys) return "";
    if (l.me) return "나";
    return l.who;
}

// The two spaces are the gap before the body and are measured here just as _draw_lines() adds
// them. The name gets at most 40% of the line: 360 of 900.
float MatchChat::_name_w(const Line& l, float tw) const {
    auto f = AppFonts::body();
    const std::string n = _name_of(l);
    if (!f || n.empty()) return 0.0f;
    return std::min(f->measure(n + "  ", FS), 0.4f * tw);
}

// Rebuilds each rectangle from the HUD's strip, the lines still visible and the menu state.
// process() runs it each frame, and input() and press() run it again so that hit checks do not use
// rectangles from before a line faded.
void MatchChat::_layout() {
    _areas.clear();
    const Hud* hud = game ? game->hud : nullptr;
    _input_rect = hud ? hud->chat_input_rect : Rect2f{};
    _send_rect = {};
    _field_rect = {};
    const bool strip = _input_rect.w > 0 && _input_rect.h > 0;
    if (strip && !guest) {
        // The send square sits at the right end. The field starts 64 in, after the icon, and stops
        // 96 before the square to leave room for the counter, but is at least 100 wide.
        _send_rect = {_input_rect.right() - AppSpace::BTN, _input_rect.y, AppSpace::BTN, AppSpace::BTN};
        const float x0 = _input_rect.x + 64;
        const float x1 = std::max(x0 + 100, _send_rect.x - 96);
        _field_rect = {x0, _input_rect.y, x1 - x0, _input_rect.h};
    }
    if (_field) {
        // A guest or a missing strip leaves _field_rect empty, so the field is hidden. For guests
        // _draw_strip() draws the hint in its place.
        _field->set_visible(_field_rect.w > 0);
        if (_field_rect.w > 0) _field->set_rect(_field_rect);
    }
    // Lines under the strip.
    const float right_edge = hud && hud->panel_rect.w > 0 ? hud->panel_rect.x : size().x;
    const float tw = std::min(TEXT_W_MAX, right_edge - AppSpace::TIGHT - AppSpace::GROUP);
    auto f = AppFonts::body();
    float y = (strip ? _input_rect.bottom() : 0.0f) + AppSpace::LINE;
    _win_rect = _input_rect;
    std::map<int, Rect2f> line_rects;
    for (int i : shown_lines()) {
        const Line& l = _lines[static_cast<size_t>(i)];
        const float body = f ? f->measure(l.text, FS) : 0.0f;
        // The extra 2 * 6 + 8 = 20 is the room for the outline and a small margin. A name of 100
        // and a body of 300 give 420; anything wider than tw is cut when drawn.
        const float w = std::min(tw, _name_w(l, tw) + body + 2 * OUTLINE + 8);
        const Rect2f r{AppSpace::TIGHT, y, w, LINE_H};
        line_rects[i] = r;
        // The number is the index into _lines, which press() and _draw_lines() read back from the
        // id.
        _areas.emplace_back("line:" + std::to_string(i), r);
        _win_rect = merge(_win_rect, r);
        y += LINE_H;
    }
    // The menu beside its line.
    _menu_rect = {};
    if (_menu_open && _sel >= 0 && _sel < static_cast<int>(_lines.size())) {
        // The selected line may not be among the last few shown. The menu then opens beside an
        // assumed rectangle just below them.
        Rect2f lr = line_rects.count(_sel) ? line_rects[_sel] : Rect2f{AppSpace::TIGHT, y, 200, LINE_H};
        // Keeps the menu 16 inside the right edge: on a canvas 1920 wide, x is at most 1920 - 480
        // - 16 = 1424.
        const float x = std::min(lr.right() + 16, size().x - MENU_W - 16);
        _menu_rect = AppSpace::snap({x, lr.y, MENU_W, MENU_H});
        for (int k = 0; k < 3; ++k)
            _areas.emplace_back(
                ITEMS[k], Rect2f{_menu_rect.x + 16, _menu_rect.y + ITEM_TOP + k * ITEM_STEP, ITEM_W, ITEM_H});
    } else if (_menu_open) {
        _close_menu();
    }
    // Copies the result into the struct that the game screen reads.
    rects.win_rect = _win_rect;
    rects.menu_open = _menu_open;
    rects.menu_rect = _menu_rect;
}

// An unknown id gives an empty rectangle, so the menu's ids are found only after a _layout() with
// the menu open.
Rect2f MatchChat::area(const std::string& id) const {
    for (const auto& [k, r] : _areas)
        if (k == id) return r;
    return {};
}

bool MatchChat::hits(Vec2f p) const {
    if (!_shown) return false;
    if (_menu_open && _menu_rect.has_point(p)) return true;
    if (_send_rect.w > 0 && _send_rect.has_point(p)) return true;
    // For a player the strip counts except over the field, so that press goes on to the LineEdit
    // and can focus it. A guest has no field, and the whole strip takes the press.
    if (_input_rect.has_point(p) && (guest || !(_field_rect.w > 0 && _field_rect.has_point(p)))) return true;
    for (const auto& [k, r] : _areas)
        if (k.rfind("line:", 0) == 0 && r.has_point(p)) return true;
    return false;
}

void MatchChat::input(InputEvent& ev) {
    if (!_shown) return;
    // Escape is taken only while the field has the focus, so otherwise it reaches the game as
    // usual.
    if (ev.type == InputType::KEY && ev.pressed && ev.key == Key::ESCAPE && _field && _field->has_focus()) {
        _field->release_focus();
        ev.handled = true;
        return;
    }
    const bool mouse_press =
        ev.type == InputType::MOUSE_BUTTON && ev.pressed && ev.button == MouseButton::LEFT;
    // Only the first finger counts; further touches pass through.
    const bool touch_press = ev.type == InputType::TOUCH && ev.pressed && ev.index == 0;
    if (!mouse_press && !touch_press) return;
    _layout();
    if (hits(ev.pos)) {
        // The touch itself is only kept from the table; the pointer press made from it acts.
        if (mouse_press) press(ev.pos);
        ev.handled = true;
        return;
    }
    // This press closes the menu but is not marked as handled, so it also reaches whatever lies
    // beneath.
    if (mouse_press && _menu_open) _close_menu();
    // A press elsewhere than in the field takes the focus from it, so the keys are the game's again.
    if (mouse_press && _field && _field->has_focus() && !_field_rect.has_point(ev.pos))
        _field->release_focus();
}

// Checks the send square first, then the stored areas, where the first match ends the search. With
// a blank field the send square takes the press and does nothing.
void MatchChat::press(Vec2f p) {
    _layout();
    if (_send_rect.w > 0 && _send_rect.has_point(p)) {
        if (_field_has_text()) send_text(_field->text());
        return;
    }
    for (const auto& [id, r] : _areas) {
        if (!r.has_point(p)) continue;
        if (id.rfind("line:", 0) == 0) {
            // "line:12" gives 12. The index fits _lines because _layout() has just built the areas
            // from it.
            const int i = std::stoi(id.substr(5));
            const Line& l = _lines[static_cast<size_t>(i)];
            // Only the other player's lines can be selected. A press on an own or system line
            // leaves an open menu as it is.
            if (!l.me && !l.sys) {
                _sel = i;
                _menu_open = true;
            }
        } else if (id == "m:block") {
            block_selected();
        } else if (id == "m:close") {
            _close_menu();
        }
        queue_redraw();
        return;
    }
    // A press inside the menu but beside its buttons keeps it open.
    if (_menu_open && !_menu_rect.has_point(p)) _close_menu();
    queue_redraw();
}

void MatchChat::process(double) {
    // Follows the canvas size each frame, so a resized window needs no separate handling.
    if (tree()) set_rect({0, 0, tree()->canvas_size().x, tree()->canvas_size().y});
    _update_shown();
    if (!_shown) {
        // _layout() is skipped while hidden, so the published menu flag has to be cleared here.
        rects.menu_open = false;
        return;
    }
    _layout();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void MatchChat::_outlined(Canvas& c, Vec2f pos, const std::string& text, Color col, float alpha) {
    auto f = AppFonts::body();
    if (!f || text.empty()) return;
    const Color dark = AppColors::a(AppColors::BG, 0.85f * alpha);
    static constexpr float D = 2.5f;
    static constexpr Vec2f OFFS[8] = {{-D, 0},
                                      {D, 0},
                                      {0, -D},
                                      {0, D},
                                      {-D * 0.7f, -D * 0.7f},
                                      {D * 0.7f, -D * 0.7f},
                                      {-D * 0.7f, D * 0.7f},
                                      {D * 0.7f, D * 0.7f}};
    // Eight dark copies around the text form its outline. The diagonal offsets are 2.5 * 0.7 =
    // 1.75 on each axis, about 2.5 in length, so the ring is equally thick all round.
    for (Vec2f o : OFFS) c.draw_text(*f, {pos.x + o.x, pos.y + o.y}, text, FS, dark);
    // Multiplies by the colour's own alpha, so a translucent colour stays translucent at full
    // strength.
    c.draw_text(*f, pos, text, FS, AppColors::a(col, col.a * alpha));
}

// The menu is drawn last so that it covers lines it overlaps.
void MatchChat::draw(Canvas& c) {
    if (!_shown) return;
    _draw_strip(c);
    _draw_lines(c);
    if (_menu_open) _draw_menu(c);
}

void MatchChat::_draw_strip(Canvas& c) {
    if (_input_rect.w <= 0 || _input_rect.h <= 0) return;
    auto f = AppFonts::body();
    if (!f) return;
    const bool focused = _field && _field->has_focus();
    c.draw_box(_input_rect, BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.92f), 18)
                                .set_border(focused ? AppColors::GOLD : AppColors::LINE, 2));
    const float cy = _input_rect.center().y;
    c.draw_text(*f, {_input_rect.x + 16, AppSpace::baseline(*f, 32, cy)}, "💬", 32, AppColors::FG);
    if (guest) {
        const float x = _input_rect.x + 64;
        const std::string t =
            Hud::fit_text(*f, ChatBox::GUEST_HINT, FIELD_FS, std::max(1.0f, _input_rect.right() - x - 16));
        c.draw_text(*f, {x, AppSpace::baseline(*f, FIELD_FS, cy)}, t, FIELD_FS, AppColors::MUTED);
        return;
    }
    // The counter between the field and the send square.
    char buf[32];
    // Counts code points, not bytes: "안녕" is 2 although it takes 6 bytes in UTF-8.
    std::snprintf(buf, sizeof buf, "%d/%d", _field ? NetProtocol::code_points(_field->text()) : 0, MAX_LEN);
    const float cw = f->measure(buf, 24);
    const float room = _send_rect.x - _field_rect.right();
    // Centres the counter in the gap; text wider than the gap starts at the field's edge and does
    // not run back into it.
    c.draw_text(*f, {_field_rect.right() + std::max(0.0f, (room - cw) / 2), AppSpace::baseline(*f, 24, cy)},
                buf, 24, AppColors::MUTED);
    // The same test as in press(), so the button looks active exactly when a press would try to
    // send.
    const bool on = _field_has_text();
    // Drawn 8 smaller on each side than _send_rect, while the full square still takes presses.
    AppButtons::draw(c, _send_rect.grow(-8), on ? "action" : "normal", false, false, on);
    const float sw = f->measure("➤", 34);
    c.draw_text(*f, {_send_rect.center().x - sw / 2, AppSpace::baseline(*f, 34, _send_rect.center().y)}, "➤",
                34, on ? AppButtons::text_color("action") : AppColors::a(AppColors::MUTED, 0.6f));
}

void MatchChat::_draw_lines(Canvas& c) {
    auto f = AppFonts::body();
    if (!f) return;
    const Hud* hud = game ? game->hud : nullptr;
    const float right_edge = hud && hud->panel_rect.w > 0 ? hud->panel_rect.x : size().x;
    // Must stay the same formula as in _layout(), because the name's share is taken from tw in
    // both places.
    const float tw = std::min(TEXT_W_MAX, right_edge - AppSpace::TIGHT - AppSpace::GROUP);
    for (const auto& [id, r] : _areas) {
        if (id.rfind("line:", 0) != 0) continue;
        const int i = std::stoi(id.substr(5));
        const Line& l = _lines[static_cast<size_t>(i)];
        const float a = line_alpha(i);
        if (_menu_open && i == _sel)
            c.draw_box(
                r,
                BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.85f), 10).set_border(AppColors::GOLD, 2));
        const float base = AppSpace::baseline(*f, FS, r.center().y);
        float x = r.x + OUTLINE + 4;
        const float inner = r.w - 2 * OUTLINE - 8;
        if (l.sys) {
            _outlined(c, {x, base}, Hud::fit_text(*f, l.text, FS, std::max(1.0f, inner)), AppColors::MUTED,
                      a);
            continue;
        }
        // The cap follows _name_w(): with tw at 600 the name gets 240, and a longer one is
        // shortened to fit.
        const std::string name = Hud::fit_text(*f, _name_of(l), FS, std::min(NAME_W_MAX, 0.4f * tw));
        _outlined(c, {x, base}, name, l.me ? AppColors::ME : AppColors::GOLD, a);
        // Moves past the name and its gap. With a name of 100 and an inner width of 400, the body
        // below gets 400 - 100 + 2 = 302 for a measured 300.
        x += f->measure(name + "  ", FS);
        // The line was made as wide as its name and body: a little slack keeps rounding from cutting it.
        const float rest = r.x + OUTLINE + 4 + inner - x + 2;
        _outlined(c, {x, base}, Hud::fit_text(*f, l.text, FS, std::max(1.0f, rest)), AppColors::FG, a);
    }
}

void MatchChat::_draw_menu(Canvas& c) {
    auto f = AppFonts::body();
    if (!f || _sel < 0 || _sel >= static_cast<int>(_lines.size())) return;
    const Line& l = _lines[static_cast<size_t>(_sel)];
    const Rect2f m = _menu_rect;
    c.draw_box(m, BoxStyle::filled(AppColors::SURFACE, 18).set_border(AppColors::LINE, 2));
    const float inner = m.w - 32;
    c.draw_text(*f, {m.x + 16, m.y + 16 + 34}, Hud::fit_text(*f, l.who, 32, inner), 32, AppColors::GOLD);
    // The baselines lie at 50 and 90 from the top, so both rows stay above the first button at
    // 100.
    c.draw_text(*f, {m.x + 16, m.y + 16 + 34 + 40}, Hud::fit_text(*f, "\"" + l.text + "\"", 26, inner), 26,
                AppColors::MUTED);
    struct Item {
        const char* id;
        const char* label;
        const char* caption;
        const char* kind;
        bool enabled;
    };
    static constexpr Item ITEMS_DRAWN[3] = {{"m:block", "차단하기", "내 기기만", "warn", true},
                                            {"m:report", "신고하기", "준비 중", "normal", false},
                                            {"m:close", "닫기", "", "normal", true}};
    for (const Item& it : ITEMS_DRAWN) {
        // The rectangle comes from the last _layout(), so the drawn button and the area that takes
        // the press are the same.
        const Rect2f r = area(it.id);
        AppButtons::draw(c, r, it.kind, false, false, it.enabled);
        const Color ink = it.enabled ? AppButtons::text_color(it.kind) : AppColors::a(AppColors::MUTED, 0.6f);
        const float lw = f->measure(it.label, 32);
        const bool cap = it.caption[0] != '\0';
        // Label and caption are centred as one block. A label of 120 and a caption of 60 with its
        // gap of 16 make 196, so drawing starts 98 left of the centre.
        const float cap_w = cap ? f->measure(it.caption, 22) + 16 : 0.0f;
        const float x = r.center().x - (lw + cap_w) / 2;
        c.draw_text(*f, {x, AppSpace::baseline(*f, 32, r.center().y)}, it.label, 32, ink);
        if (cap)
            c.draw_text(*f, {x + lw + 16, AppSpace::baseline(*f, 22, r.center().y)}, it.caption, 22,
                        AppColors::a(ink, 0.75f));
    }
}
