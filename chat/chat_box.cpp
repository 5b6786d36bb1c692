/*
 * Builds the chat panel, sends typed text to the server chat or to the companion, and turns server
 * messages into log rows. Text from Enter goes through _submit, which picks the way by the last
 * target, the connection and the text itself; answers come back through the client's message
 * signal to _on_message. The scope, guest flag and connection decide which controls show, and
 * _refresh_rows applies them again after a change. ready() builds the widgets before it connects
 * the client, so a message finds a log to go into. process() runs the timeouts of the error line
 * and of the waiting row.
 */
#include "chat/chat_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_players.h"
#include "chat/block_list.h"
#include "chat/chat_text.h"
#include "chat/daruv_persona.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/input_event.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/rich_label.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/text_edit.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/device.h"

namespace {

constexpr float BUBBLE_PAD_X = 16, BUBBLE_PAD_Y = 10, BUBBLE_R = 18;
constexpr float WAIT_PAD = 12, DOTS_W = 84, DOTS_H = 30, DOT_R = 7;

// True for the release as well as the press, so callers must look at ev.pressed. Mouse events
// marked emulated are left out because touches are accepted in their own right.
bool is_press(const InputEvent& ev) {
    return (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && !ev.emulated) ||
           ev.type == InputType::TOUCH;
}

// The format with its one "%s" replaced by a.
std::string fmt_s(const std::string& f, const std::string& a) {
    // Just the first "%s" is replaced and the inserted text is not scanned again, so a nickname
    // that itself holds "%s" appears as typed.
    const size_t at = f.find("%s");
    return at == std::string::npos ? f : f.substr(0, at) + a + f.substr(at + 2);
}

// Linear blend: k = 0 gives a and k = 1 gives b. k is not clamped, so the caller keeps it between
// 0 and 1.
Color mix(Color a, Color b, float k) {
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One row of the log. The full form draws a line of coloured runs (the name, two blanks, the body),
// wrapped across the width; the compact form draws a bubble at the left. Notices are one centred muted
// line in both forms, and the waiting row is a companion bubble with three dots.

class ChatBox::RowView : public Widget {
public:
    RowView(ChatBox* box, std::string kind, std::string who, std::string text)
        : Widget("ChatRow"), _box(box), kind(std::move(kind)), who(std::move(who)), text(std::move(text)) {
        _update_filter();
    }

    ChatBox* _box;
    std::string kind, who, text;

    // Changes the row in place, so it keeps its position in the log. The width has not changed, so
    // the cached width must be reset or _layout would return early with the old text's lines and
    // height.
    void become(std::string k, std::string w, std::string t) {
        kind = std::move(k), who = std::move(w), text = std::move(t);
        _cache_w = -1;
        _update_filter();
        layout_changed();
    }
    // A "chat" row of someone else opens the action row when pressed.
    bool pressable() const { return kind == "chat" && !who.empty() && who != _box->my_login; }
    // In the compact form a "me" row is own whatever its name. In the full form the name must be
    // the login or "나"; a "me" row with another name is drawn with that name.
    bool own() const { return kind == "me" && (_box->compact || who == _box->my_login || who == "나"); }
    void flash() { _flash_t = FLASH_SEC; }
    double flash_left() const { return _flash_t; }
    // The bubble's rectangle (compact rows and the waiting row), in row coordinates.
    Rect2f bubble() {
        _layout();
        return _bubble;
    }
    // During a flash k falls from 1 to 0, so the border starts in the text colour and fades back
    // to the companion's colour.
    Color bubble_border() const {
        if (kind == "daruv" && _flash_t > 0) {
            const float k = static_cast<float>(_flash_t / FLASH_SEC);
            return mix(AppColors::DARUV, AppColors::FG, k);
        }
        return kind == "daruv" || kind == "wait" ? AppColors::DARUV : AppColors::LINE;
    }
    // The extra width goes down in whole steps: k = 1 gives 2 + floor(2.5) = 4, k = 0.5 gives 2 +
    // floor(1.5) = 3, and k below 0.25 gives 2.
    float bubble_border_w() const {
        if (kind == "daruv" && _flash_t > 0) {
            const double k = _flash_t / FLASH_SEC;
            return 2.0f + static_cast<float>(std::floor(2.0 * k + 0.5));
        }
        return 2.0f;
    }

    // The height depends on the current width, so the layout is brought up to date here, in a
    // const method, hence the cast. The width is reported as 0 so that a long text wraps and does
    // not push the log wider.
    Vec2f minimum_size() const override {
        const_cast<RowView*>(this)->_layout();
        return {0, _height};
    }
    void process(double dt) override {
        if (_flash_t > 0) {
            _flash_t = std::max(0.0, _flash_t - dt);
            queue_redraw();
        }
        // The dots move with the box's _anim_t, which changes nothing in the row itself, so the
        // waiting row has to ask for a redraw each frame.
        if (kind == "wait") queue_redraw();
    }
    void gui_input(InputEvent& ev) override {
        // Events on other rows are left unhandled, so that they can go on to the widgets around
        // the row.
        if (!pressable() || !is_press(ev)) return;
        ev.handled = true;
        const bool down = ev.pressed;
        if (down) {
            _down = true;
            return;
        }
        // The action row opens on release, and just when the press began on this row and ends
        // inside it. Sliding off before letting go cancels it.
        if (!_down) return;
        _down = false;
        if (!has_point(ev.pos)) return;
        if (_box->_press()) _box->_show_actions(who);
    }

protected:
    void draw_widget(Canvas& c) override {
        _layout();
        const Font* f = _font();
        if (!f) return;
        const FontMetrics m = f->metrics(_fs);
        // Baseline offset that centres the glyph height in the line. With line height 40, ascent
        // 28 and descent 8 it is (40 + 28 - 8) / 2 = 30, which leaves 2 above and 2 below the 36
        // of glyph height.
        const float base_in_line = (m.line_height + m.ascent - m.descent) / 2;
        if (kind == "wait") {
            c.draw_box(_bubble,
                       BoxStyle::filled(AppColors::DARUV_BG, BUBBLE_R).set_border(AppColors::DARUV, 2));
            // The lit dot steps 0, 1, 2 and round again, one step per DOT_STEP. _start_waiting
            // sets _anim_t to zero, so a new wait begins with the left dot.
            const int lit = static_cast<int>(std::floor(_box->_anim_t / DOT_STEP)) % 3;
            const Vec2f o{_bubble.x + WAIT_PAD, _bubble.y + WAIT_PAD};
            for (int i = 0; i < 3; ++i) {
                // The centres fall at 7, 42 and 77 from the inner edge, so the outer dots just
                // touch the two ends of the 84 wide strip.
                const float x = o.x + DOT_R + i * (DOTS_W - 2 * DOT_R) / 2;
                c.draw_circle({x, o.y + DOTS_H / 2}, DOT_R,
                              i == lit ? AppColors::DARUV : AppColors::a(AppColors::DARUV, 0.35f));
            }
            return;
        }
        if (kind == "sys") {
            for (size_t i = 0; i < _lines.size(); ++i) {
                const float w = f->measure(_lines[i], _fs);
                const float y = std::round(_lh * static_cast<float>(i) + base_in_line);
                c.draw_text(*f, {std::round((size().x - w) / 2), y}, _lines[i], _fs, AppColors::MUTED);
            }
            return;
        }
        if (_box->compact) {
            BoxStyle s =
                BoxStyle::filled(kind == "daruv" ? AppColors::DARUV_BG : AppColors::SURFACE_2, BUBBLE_R);
            s.set_border(bubble_border(), bubble_border_w());
            c.draw_box(_bubble, s);
            for (size_t i = 0; i < _lines.size(); ++i) {
                const float y =
                    std::round(_bubble.y + BUBBLE_PAD_Y + _lh * static_cast<float>(i) + base_in_line);
                c.draw_text(*f, {_bubble.x + BUBBLE_PAD_X, y}, _lines[i], _fs, AppColors::FG);
            }
            return;
        }
        // A line of coloured runs: its label draws it.
    }

private:
    float _fs = FULL_FS, _lh = 0, _height = 0;
    // The width and form the layout was made for; -1 matches no real width and so forces a new
    // layout.
    float _cache_w = -1;
    bool _cache_compact = false;
    std::string _full;
    std::vector<std::string> _lines;
    // Child label that draws the full form; null until the first full-form layout makes it. The
    // row owns it through the widget tree.
    RichLabel* _rich = nullptr;
    Rect2f _bubble{0, 0, 0, 0};
    double _flash_t = 0.0;
    // Set while a press that began on this row waits for its release.
    bool _down = false;

    // Held for the row's whole life, so the raw pointer that _font() gives out stays valid.
    std::shared_ptr<Font> _body = AppFonts::body();
    const Font* _font() const { return _body.get(); }
    // Reads kind and who, so it must run again whenever they change, as the constructor and become
    // do.
    void _update_filter() { set_mouse_filter(pressable() ? MouseFilter::STOP : MouseFilter::PASS); }

    // What the row shows, wrapped for the current width.
    void _layout() {
        const float w = size().x;
        // Makes repeated calls from minimum_size, bubble and drawing cheap. Just the width and the
        // form are compared; a change of text is not noticed here.
        if (w == _cache_w && _cache_compact == _box->compact) return;
        _cache_w = w, _cache_compact = _box->compact;
        const Font* f = _font();
        _lines.clear();
        _bubble = {0, 0, 0, 0};
        _fs = _box->compact ? COMPACT_FS : FULL_FS;
        if (kind == "sys") _fs -= 2;
        _lh = f ? f->line_height(_fs) : _fs * 1.3f;
        if (kind == "wait") {
            // 84 + 24 by 30 + 24, so the waiting bubble is 108 x 54 whatever the width of the row.
            _bubble = {0, 0, DOTS_W + 2 * WAIT_PAD, DOTS_H + 2 * WAIT_PAD};
            _height = _bubble.h;
            return;
        }
        // A row that has not been given a size yet has width 0; wrapping still gets a positive
        // width.
        const float avail = std::max(w, 1.0f);
        if (kind == "sys") {
            _full = AppFonts::keep_all(text);
            _lines = f ? f->wrap(_full, _fs, avail) : std::vector<std::string>{_full};
            // An empty text still takes up one line, so the row keeps a height.
            if (_lines.empty()) _lines.push_back("");
            _height = std::ceil(_lh * static_cast<float>(_lines.size()));
            return;
        }
        if (_box->compact) {
            std::string shown;
            // The companion's name is left out when it is empty or plain "zu"; another speaker
            // text, such as one with the whisper mark, is put before the body.
            if (own()) shown = "나: " + text;
            else if (kind == "daruv") shown = who.empty() || who == "zu" ? text : who + " " + text;
            else shown = who.empty() ? text : who + ": " + text;
            _full = AppFonts::keep_all(shown);
            // For a row 600 wide the bubble may be 0.72 * 600 - 32 = 400, which leaves 368 for
            // text after the padding. Below a width of about 211 the floor of 120 takes over.
            const float max_w = std::max(120.0f, 0.72f * avail - 32.0f);
            const float inner = std::max(max_w - 2 * BUBBLE_PAD_X, 1.0f);
            _lines = f ? f->wrap(_full, _fs, inner) : std::vector<std::string>{_full};
            if (_lines.empty()) _lines.push_back("");
            float tw = 0;
            for (const std::string& l : _lines) tw = std::max(tw, f ? f->measure(l, _fs) : 0.0f);
            // The bubble shrinks to its longest line: a measured 100.3 becomes 101 + 32 = 133.
            // Rounding up keeps the last glyph inside the padding.
            const float bw = std::min(max_w, std::ceil(tw) + 2 * BUBBLE_PAD_X);
            const float bh = std::ceil(_lh * static_cast<float>(_lines.size())) + 2 * BUBBLE_PAD_Y;
            _bubble = {0, 0, bw, bh};
            _height = bh;
            return;
        }
        // The name in its colour, two blanks, the body; wrapped as one text across the width.
        std::vector<TextRun> runs;
        if (own()) {
            runs.push_back({"나", AppColors::ME});
        } else if (!who.empty()) {
            runs.push_back({AppFonts::keep_all(ChatText::shown_name(who)),
                            kind == "daruv" ? AppColors::DARUV : AppColors::GOLD});
        }
        const std::string body = AppFonts::keep_all(ChatText::shown_body(text));
        // The two blanks are added just when a name run stands before the body, so a row without a
        // name starts flush left.
        runs.push_back({runs.empty() ? body : "  " + body, AppColors::FG});
        if (!_rich) {
            _rich = add(std::make_unique<RichLabel>("Line"));
            _rich->set_font_size(FULL_FS);
        }
        _rich->set_runs(std::move(runs));
        // The width must be set before the height is asked for, because the wrapped height follows
        // from it. The old height is passed on meanwhile and replaced by the set_rect below.
        _rich->set_size({avail, _rich->size().y});
        _height = std::ceil(_rich->combined_minimum_size().y);
        _rich->set_rect({0, 0, avail, _height});
    }
};

// ---------------------------------------------------------------------------------------------
// Looks

std::shared_ptr<FlatLook> ChatBox::box_style(Color bg, Color border, float radius, float bw, float pad) {
    BoxStyle s = BoxStyle::filled(bg, radius);
    if (bw > 0) s.set_border(border, bw);
    return std::make_shared<FlatLook>(s, pad);
}

void ChatBox::style_button(Button& b) { style_button(b, AppColors::LINE, AppColors::FG); }

// A GOLD border stands for the selected look and leaves the border to AppButtons. Other colours
// replace the border of the normal look, 2 wide for LINE and 3 wide for an accent colour.
void ChatBox::style_button(Button& b, Color border, Color font_col) {
    const bool selected = border == AppColors::GOLD;
    auto make = [&](bool pressed, bool enabled) {
        auto s = AppButtons::style("normal", selected && enabled, pressed, enabled);
        if (!selected) {
            s->border = border;
            s->border_w = border == AppColors::LINE ? 2 : 3;
        }
        return s;
    };
    auto normal = make(false, true);
    auto pressed = make(true, true);
    b.set_look(ButtonState::NORMAL, normal);
    b.set_look(ButtonState::HOVER, normal);
    b.set_look(ButtonState::PRESSED, pressed);
    b.set_look(ButtonState::HOVER_PRESSED, pressed);
    b.set_look(ButtonState::DISABLED, make(false, false));
    b.set_focus_look(AppButtons::focus_ring());
    // The colour for all states goes first; the disabled state is then dimmed to 45 % of its
    // opacity on top of it.
    b.set_text_color_all(font_col);
    b.set_text_color(ButtonState::DISABLED, AppColors::a(font_col, font_col.a * 0.45f));
}

// ---------------------------------------------------------------------------------------------
// The block list and the persona file, reached through the box

std::vector<std::string> ChatBox::blocked_list() { return BlockList::list(); }
bool ChatBox::is_blocked(const std::string& nick) { return BlockList::is_blocked(nick); }
bool ChatBox::add_block(const std::string& nick) { return BlockList::add(nick); }
bool ChatBox::unblock(const std::string& nick) { return BlockList::remove(nick); }
std::string ChatBox::persona() { return DaruvPersona::persona(); }
bool ChatBox::persona_on() { return DaruvPersona::persona_on(); }
std::string ChatBox::daruv_mode() { return DaruvPersona::mode(); }

// ---------------------------------------------------------------------------------------------
// The box

ChatBox::ChatBox() : PanelContainer("ChatBox") {
    set_mouse_filter(MouseFilter::STOP);
    set_focus_ring_shown(false);
}

ChatBox::~ChatBox() {
    // The connected lambda holds this, so a client that lives longer than the box must not keep
    // it. After exit_tree _listened is null and nothing is disconnected twice.
    if (_listened) _listened->message.disconnect(_client_conn);
}

// The nearest ancestor that is a host wins; the screen member is the fallback when there is none
// above the box.
ChatBoxHost* ChatBox::_host() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* h = dynamic_cast<ChatBoxHost*>(n)) return h;
    return screen;
}

void ChatBox::ready() {
    // A client set beforehand is kept; the screen's is taken just when there is none.
    if (screen && !client) client = screen->chat_client();
    _build();
    _connect_client();
}

void ChatBox::exit_tree() {
    if (_listened) _listened->message.disconnect(_client_conn);
    _listened = nullptr;
}

// Can be called again after client has changed: the old connection is dropped before the new one
// is made, so two clients never feed the same log. A null client just leaves the box unconnected.
void ChatBox::_connect_client() {
    if (_listened == client) return;
    if (_listened) _listened->message.disconnect(_client_conn);
    _listened = client;
    if (client) _client_conn = client->message.connect([this](const Json::Value& m) { _on_message(m); });
}

void ChatBox::_build() {
    // A rebuild starts from an empty log; the old column goes at the end of the frame.
    if (_col) {
        _col->hide();
        _col->queue_free();
    }
    _quick_btns.clear();
    // The two forms build different widgets. Clearing these pointers keeps the ones this form does
    // not build from pointing into the old column, and lets other code test them for null.
    _title = nullptr, _face = nullptr, _head_name = nullptr, _head_sub = nullptr, _close_btn = nullptr;
    _quick = nullptr;
    _grid_w = -1;

    set_look(box_style(AppColors::SURFACE, compact ? AppColors::DARUV : AppColors::LINE, 18, 2,
                       compact ? 16 : 14));
    auto col = std::make_unique<VBox>("Column");
    col->set_gap(12);
    _col = add(std::move(col));

    if (compact) {
        _build_daruv_head(_col);
    } else {
        _title = _col->add(std::make_unique<Label>("", "Title"));
        _title->set_color(AppColors::MUTED);
        _title->set_font_size(26);
        _title->set_cut(true);
    }

    // The log takes the spare height of the column, while the rows around it keep their own.
    // Widgets appear from top to bottom in the order they are added here.
    _log = _col->add(std::make_unique<ScrollArea>("Log"));
    _log->set_v_expand(true);
    _log->set_custom_minimum_size({0, LOG_MIN_H});
    _log_list = _log->add(std::make_unique<VBox>("Rows"));
    _log_list->set_gap(compact ? 10 : 8);

    _action_row = _col->add(std::make_unique<HBox>("Actions"));
    _action_row->set_gap(12);
    _action_row->hide();

    _error = _col->add(std::make_unique<Label>("", "Error"));
    _error->set_wrap(true);
    _error->set_color(AppColors::WARN);
    _error->set_font_size(24);
    _error->hide();
    _error_shown.clear();
    _error_t = 0;

    if (compact) _build_quick_grid(_col);
    _build_input_row(_col);

    _guest_note = _col->add(std::make_unique<Label>(AppFonts::keep_all(GUEST_NOTE), "GuestNote"));
    _guest_note->set_color(AppColors::MUTED);
    _guest_note->set_font_size(24);
    _guest_note->set_wrap(true);

    _op_row = _col->add(std::make_unique<HBox>("Operator"));
    _op_row->set_gap(12);

    // Must be set before the refresh below, since _refresh_rows and _refresh_input return at once
    // while it is false.
    _built = true;
    _set_target("");
    _update_title();
    _refresh_rows();
}

void ChatBox::_build_input_row(VBox* col) {
    _input_row = col->add(std::make_unique<HBox>("InputRow"));
    _input_row->set_gap(12);
    _field = _input_row->add(std::make_unique<LineEdit>("Field"));
    _field->set_max_length(NetProtocol::HELPER_TEXT_MAX);
    _field->set_h_expand(true);
    _field->set_custom_minimum_size({0, BUTTON_H});
    _field->set_font_size(compact ? COMPACT_FS : FULL_FS);
    // Enter does not set a target itself: _submit follows the one chosen last, so it repeats the
    // way of the button pressed before.
    _field->text_submitted.connect(this, [this](const std::string&) {
        if (_press()) _submit();
    });
    auto button = [&](const char* text, const char* name) {
        Button* b = _input_row->add(std::make_unique<Button>(text, name));
        b->set_custom_minimum_size({compact ? 150.0f : 140.0f, BUTTON_H});
        b->set_font_size(compact ? COMPACT_FS : FULL_FS);
        return b;
    };
    // The two buttons swap roles between the forms: _send_btn asks the companion in the compact
    // form and sends chat in the full one, and _other_btn does the opposite. Code that shows or
    // disables them has to look at compact first.
    if (compact) {
        _send_btn = button("보내기", "Send");
        style_button(*_send_btn, AppColors::DARUV, AppColors::DARUV);
        _send_btn->pressed.connect(this, [this] {
            if (!_press()) return;
            // The target is set before the text goes out, so a later Enter goes to the companion
            // too and the field's hint shows it.
            _set_target("daruv");
            _ask_text(_field->text());
        });
        _other_btn = button("채팅", "Chat");
        style_button(*_other_btn);
        _other_btn->pressed.connect(this, [this] {
            if (!_press()) return;
            _set_target("chat");
            _send_chat(_field->text());
        });
    } else {
        _send_btn = button("보내기", "Send");
        style_button(*_send_btn);
        _send_btn->pressed.connect(this, [this] {
            if (!_press()) return;
            _set_target("chat");
            _send_chat(_field->text());
        });
        _other_btn = button("zu에게", "ToDaruv");
        style_button(*_other_btn, AppColors::DARUV, AppColors::DARUV);
        _other_btn->pressed.connect(this, [this] {
            if (!_press()) return;
            _set_target("daruv");
            _ask_text(_field->text());
        });
    }
}

Button* ChatBox::quick_button(int k) const {
    if (k < 0 || k >= static_cast<int>(_quick_btns.size())) return nullptr;
    return _quick_btns[static_cast<size_t>(k)];
}

std::vector<Control*> ChatBox::row_controls() const {
    std::vector<Control*> out;
    if (!_log_list) return out;
    // Removed rows stay children until they are freed, so they are skipped here. Searching,
    // counting and trimming go through this list and so never meet a row that is on its way out.
    for (Node* n : _log_list->children())
        if (auto* r = dynamic_cast<RowView*>(n); r && !r->is_queued_for_deletion()) out.push_back(r);
    return out;
}

std::vector<ChatBox::Row> ChatBox::rows() const {
    std::vector<Row> out;
    for (Control* c : row_controls()) {
        auto* r = static_cast<RowView*>(c);
        out.push_back({r->kind, r->who, r->text});
    }
    return out;
}

// Null when nothing is waiting. _start_waiting adds a row just when this finds none, so it does
// not put a second one in the log.
ChatBox::RowView* ChatBox::_wait_row() const {
    for (Control* c : row_controls())
        if (auto* r = static_cast<RowView*>(c); r->kind == "wait") return r;
    return nullptr;
}

bool ChatBox::_own_row(const RowView& r) const { return r.own(); }

void ChatBox::_scroll_later() {
    if (_log) _log->scroll_to_end();
}

void ChatBox::_trim_log() {
    std::vector<Control*> rs = row_controls();
    // Removes from the front, the oldest rows first: with MAX_LINES + 2 rows, i = 0 and i = 1 pass
    // the test. Adding on the left side avoids size() - MAX_LINES, which would wrap round in a
    // short log.
    for (size_t i = 0; i + MAX_LINES < rs.size(); ++i) {
        rs[i]->hide();
        rs[i]->queue_free();
    }
}

// Needs a built log; add_line and _start_waiting check that before they call it.
ChatBox::RowView* ChatBox::_append_row(const std::string& kind, const std::string& who,
                                       const std::string& text) {
    RowView* r = _log_list->add(std::make_unique<RowView>(this, kind, who, text));
    // The waiting row stays the last row.
    if (RowView* w = _wait_row(); w && w != r) _log_list->move_child(w, -1);
    _trim_log();
    _scroll_later();
    return r;
}

void ChatBox::_clear_log() {
    for (Control* c : row_controls()) {
        c->hide();
        c->queue_free();
    }
}

// Lines that come before the box is built are dropped, not kept for later.
void ChatBox::add_line(const std::string& who, const std::string& text, const std::string& kind) {
    if (!_built || !_log_list) return;
    _append_row(kind, who, text);
}

// One guard is shared by the rows, the buttons and Enter, so a refused press is dropped whichever
// control received it.
bool ChatBox::_press() { return _press_guard.take(Clock::main().msec()); }

// Match chat travels under the server's "room" scope. Sending and the filter in _on_chat both use
// this name, so they agree.
std::string ChatBox::_server_scope() const { return scope == "match" ? "room" : scope; }

bool ChatBox::in_room_like() const { return scope == "room" || scope == "match"; }

// A match box takes the companion's messages even while it is hidden; in other scopes it must be
// visible on screen.
bool ChatBox::visible_for_helper() const { return scope == "match" || is_visible_in_tree(); }

bool ChatBox::_can_chat() const { return !scope.empty() && chat_enabled && client && client->is_open(); }

bool ChatBox::_vs_daruv() const {
    if (!compact) return false;
    for (Node* n = parent(); n; n = n->parent())
        if (auto* h = dynamic_cast<ChatBoxHost*>(n)) return h->chat_vs_ai();
    return false;
}

// Without a client, or with an empty message, nothing is sent and nothing is reported.
void ChatBox::_send(const nlohmann::ordered_json& m) {
    if (client && !m.empty()) client->send(m);
}

// Waiting for the companion, and its answer in the waiting row's place.

void ChatBox::_daruv_line(const std::string& who, const std::string& text) {
    // The waiting row can be gone while _waiting is still true, for example after a rebuild
    // emptied the log. The answer is then added as a new row and the waiting state is ended
    // separately.
    RowView* w = _wait_row();
    if (_waiting && w) {
        // The waiting row itself becomes the answer.
        w->become("daruv", who, text);
        _waiting = false;
        if (_face) _face->set_glow(false);
        if (compact) w->flash();
        _scroll_later();
        return;
    }
    add_line(who, text, "daruv");
    if (_waiting) _set_waiting(false);
}

void ChatBox::_start_waiting() {
    if (_built && !_wait_row()) _append_row("wait", "", "");
    if (!_waiting) {
        _waiting = true;
        _anim_t = 0.0;
        if (_face && compact) _face->set_glow(true);
    }
    // Outside the test above on purpose: a second question during a wait restarts the timeout but
    // leaves the row and its dots running as they are.
    _wait_t = 0.0;
}

void ChatBox::_set_waiting(bool on) {
    if (on) {
        _start_waiting();
        return;
    }
    // The state is cleared even when no waiting row is found, so the call does no harm if nothing
    // was waiting.
    if (RowView* w = _wait_row()) {
        w->hide();
        w->queue_free();
    }
    _waiting = false;
    if (_face) _face->set_glow(false);
}

// ---------------------------------------------------------------------------------------------
// Scope, guest, operator, size

void ChatBox::set_scope(const std::string& s, bool enabled) {
    // Setting the same scope again keeps the log and a running wait; a new scope drops both, so
    // lines of one room do not show in another. An empty scope hides the box.
    if (s != scope) {
        scope = s;
        _clear_log();
        _set_waiting(false);
    }
    chat_enabled = enabled;
    set_visible(!s.empty());
    _update_title();
    if (s == "room" && !enabled) add_line("", CHAT_OFF_LINE, "sys");
    _refresh_rows();
}

void ChatBox::set_guest(bool on) {
    if (on == guest) return;
    guest = on;
    // The rebuild empties the log. Before the first build just the flag is stored, and _build
    // reads it later.
    if (_built) _build();
}

void ChatBox::set_operator(bool on) {
    is_operator = on;
    _refresh_rows();
}

void ChatBox::set_portrait(bool portrait) {
    _portrait = portrait;
    // Upright, the box takes the full width and at least 560 of height; sideways, it is at least
    // 620 wide and takes the full height.
    set_custom_minimum_size(portrait ? Vec2f{0, 560} : Vec2f{620, 0});
    set_h_expand(portrait);
    set_v_expand(!portrait);
}

void ChatBox::set_hide_input(bool on) {
    _hide_input = on;
    _refresh_input();
}

void ChatBox::show_error(const std::string& s) {
    if (!_error) return;
    // The text is kept as given, because the label holds a version prepared for wrapping;
    // error_text returns this one. A new error replaces the old and starts the time again, and an
    // empty text hides the line at once.
    _error_shown = s;
    if (s.empty()) {
        _error->hide();
        _error_t = 0;
        return;
    }
    _error->set_text(AppFonts::keep_all(s));
    _error->show();
    _error_t = ERROR_SEC;
}

std::string ChatBox::error_text() const { return _error && _error->visible() ? _error_shown : ""; }

// ---------------------------------------------------------------------------------------------
// Input row, target, buttons

void ChatBox::_set_target(const std::string& target) {
    _last_target = target;
    if (!_field) return;
    // An empty target means the form's default: the companion in the compact form, chat in the
    // full one. The Enter hint still tests the raw target, so it appears just after an explicit
    // choice.
    const std::string eff = target.empty() ? (compact ? "daruv" : "chat") : target;
    std::string ph;
    if (guest) {
        ph = GUEST_HINT;
    } else if (eff == "daruv") {
        ph = AiPlayers::name_of(voice_id.empty() ? std::string(AiPlayers::DEFAULT) : voice_id) + "에게 할 말";
        if (compact && Device::keyboard_hints() && !target.empty()) ph += " (Enter)";
    } else {
        ph = "할 말";
        if (compact && Device::keyboard_hints() && !target.empty()) ph += " (Enter = 채팅)";
    }
    _field->set_placeholder(ph);
}

void ChatBox::_refresh_input() {
    if (!_built) return;
    _input_row->set_visible(!_hide_input);
    _guest_note->set_visible(guest && _hide_input);
    _field->set_read_only(guest);
    if (guest) _field->set_text("");
    // Setting the same target again works the placeholder out anew, since the guest flag or the
    // voice may have changed.
    _set_target(_last_target);
}

void ChatBox::_refresh_rows() {
    if (!_built) return;
    if (compact) {
        _send_btn->set_visible(!guest);
        // When chat is not possible the compact form hides its chat button, and it also does so in
        // a game against the AI. The full form keeps the button in place but disables it.
        _other_btn->set_visible(!scope.empty() && !guest && _can_chat() && !_vs_daruv());
    } else {
        _send_btn->set_visible(!scope.empty() && !guest);
        _send_btn->set_disabled(!_can_chat());
        _other_btn->set_visible(!guest);
    }
    _refresh_input();
    _refresh_operator_row();
}

void ChatBox::_submit() {
    const std::string text = _field ? _field->text() : "";
    const std::string eff = _last_target.empty() ? (compact ? "daruv" : "chat") : _last_target;
    // Chat is used just when it is possible, the target is chat and the text is not addressed to
    // the companion; otherwise the companion is asked. With a closed connection even a "chat"
    // target therefore goes to _ask_text.
    if (!_can_chat() || eff == "daruv" || ChatText::to_companion(text)) _ask_text(text);
    else _send_chat(text);
}

// For text that does not come from Enter or a button: the last target is neither read nor changed,
// and blank text is ignored.
void ChatBox::submit_text(const std::string& text) {
    const std::string t = NetProtocol::strip(text);
    if (t.empty()) return;
    if (!_can_chat() || ChatText::to_companion(t)) _ask_text(t);
    else _send_chat(t);
}

// The field is emptied just when its own text, prepared the same way, equals what was sent. A line
// sent through submit_text therefore leaves a different half-typed text in place.
void ChatBox::_send_chat(const std::string& text) {
    const std::string t = ChatText::outgoing(text, NetProtocol::HELPER_TEXT_MAX);
    if (t.empty() || !_can_chat()) return;
    _send(NetMessages::chat(_server_scope(), t));
    // No local echo: the own line comes back from the server.
    if (_field && ChatText::outgoing(_field->text(), NetProtocol::HELPER_TEXT_MAX) == t) _field->set_text("");
}

// ---------------------------------------------------------------------------------------------
// Action row and blocking

void ChatBox::_show_actions(const std::string& who) {
    if (!_action_row) return;
    // queue_free does not remove the old buttons at once, so they are hidden first; otherwise they
    // would share the row with the new ones for a moment.
    for (Node* n : _action_row->children()) {
        if (auto* c = dynamic_cast<Control*>(n)) c->hide();
        n->queue_free();
    }
    auto button = [&](const std::string& text, const char* name) {
        Button* b = _action_row->add(std::make_unique<Button>(text, name));
        b->set_custom_minimum_size({0, BUTTON_H});
        b->set_font_size(compact ? COMPACT_FS : FULL_FS);
        b->set_h_expand(true);
        return b;
    };
    Button* blk = button(fmt_s("%s 차단", who), "Block");
    style_button(*blk, AppColors::WARN, AppColors::FG);
    // The name is captured by value, because the row that was pressed may be trimmed from the log
    // while this button is still showing.
    blk->pressed.connect(this, [this, who] {
        if (_press()) block(who);
    });
    Button* rep = button("신고", "Report");
    style_button(*rep);
    rep->pressed.connect(this, [this] {
        if (_press()) show_error(REPORT_LINE);
    });
    Button* cls = button("닫기", "Close");
    style_button(*cls);
    cls->pressed.connect(this, [this] {
        if (_press() && _action_row) _action_row->hide();
    });
    _action_row->show();
}

// The notice is added just after the name has been stored. Rows already in the log stay; the
// filter applies to messages that arrive later.
void ChatBox::block(const std::string& who) {
    const bool ok = add_block(who);
    if (_action_row) _action_row->hide();
    if (!ok) {
        show_error("차단 목록을 이 기기에 저장하지 못했어요");
        return;
    }
    add_line("", fmt_s("%s 님을 차단했어요 (내 화면에서만 안 보임 · '내 기록'에서 풀 수 있어요)", who),
             "sys");
}

// ---------------------------------------------------------------------------------------------
// Frames and messages

void ChatBox::process(double dt) {
    PanelContainer::process(dt);
    // A positive _error_t means an error is showing; at zero the label is hidden and the stored
    // text cleared together.
    if (_error_t > 0) {
        _error_t -= dt;
        if (_error_t <= 0) {
            _error_t = 0;
            if (_error) _error->hide();
            _error_shown.clear();
        }
    }
    if (_waiting) {
        _wait_t += dt;
        _anim_t += dt;
        // Gives up on an answer that does not come. The time counts from the latest
        // _start_waiting.
        if (_wait_t >= WAIT_MAX_SEC) _set_waiting(false);
    }
    if (compact) _fit_quick_columns();
}

// Dispatches on "t"; a message without it, or with a type not listed here, is ignored.
void ChatBox::_on_message(const Json::Value& m) {
    const std::string t = Json::str(m, "t", "");
    if (t == "chat") {
        _on_chat(m);
    } else if (t == "helper_thinking") {
        if (!visible_for_helper()) return;
        const auto h = NetMessages::HelperThinking::from_json(m);
        // A blocked player's question is their text like their chat, and is dropped as theirs is; the
        // companion's answer still comes.
        if (in_room_like() && !is_blocked(h.asker))
            add_line(h.asker, h.question, h.asker == my_login ? "me" : "chat");
        _start_waiting();
    } else if (t == "helper_say") {
        if (!visible_for_helper()) return;
        const auto h = NetMessages::HelperSay::from_json(m);
        std::string speaker = AiPlayers::shown(h.voice);
        if (h.whisper) speaker += " (귓속말)";
        // Kept before the line is added, so a listener of daruv_said, which fires last, finds both
        // the voice and the row in place.
        _last_voice_id = h.voice_id;
        _daruv_line(speaker, h.text);
        daruv_said.emit(h.text);
    } else if (t == "helper_status") {
        const auto h = NetMessages::HelperStatus::from_json(m);
        // A status that repeats the known state adds no line. Resting is told before owner mode
        // when both hold, and a return to neither just updates the title.
        if (h.resting != _resting || h.owner != _owner_now) {
            _resting = h.resting;
            _owner_now = h.owner;
            if (_resting) add_line("", "zu는 지금 쉬는 중이에요", "sys");
            else if (_owner_now) add_line("", "주인 모드 — zu는 주인님과만 이야기해요", "sys");
        }
        _update_title();
    } else if (t == "error") {
        const auto e = NetMessages::Error::from_json(m);
        // Errors about other requests are left alone here. Of the two handled, just a failed
        // helper_ask ends the wait, since a refused chat line says nothing about a pending answer.
        if (e.for_type != "chat" && e.for_type != "helper_ask") return;
        if (!visible_for_helper()) return;
        show_error(e.msg.value_or("잘못됐어요"));
        if (e.for_type == "helper_ask") _set_waiting(false);
    }
}

void ChatBox::_on_chat(const Json::Value& m) {
    const auto c = NetMessages::Chat::from_json(m);
    // The block test comes last because it reads the list from the file; messages of another scope
    // are dropped before that.
    if (scope.empty() || c.scope != _server_scope() || is_blocked(c.from)) return;
    add_line(c.from, c.text, c.from == my_login ? "me" : "chat");
    chat_said.emit(c.from, c.text);
}
