// The online screen's frame: theme, top bar, the lobby's chat line, the body with the page column, the
// people panel and the chat box; the widget builders of the pages, the press guard, the status line and
// the router that builds the page named by `page`.
#include <algorithm>
#include <cmath>

#include "chat/chat_box.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/scroll_area.h"
#include "game/game_main.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "ui/app_buttons.h"
#include "ui/app_fonts.h"
#include "ui/device.h"
#include "ui/screen_shape.h"
#include "ui/ui_theme.h"

namespace {

// The top bar's look: the panel colour with a line along the bottom edge only.
class BottomLineLook : public BoxLook {
public:
    // The line is drawn inside the box it is given, so a wider line takes room from the padding
    // and does not make the bar taller. Content must keep clear of it through the padding passed
    // in here.
    BottomLineLook(Color fill, Color line, float line_w, std::array<float, 4> pad)
        : _fill(fill), _line(line), _w(line_w), _pad(pad) {}
    void draw(Canvas& c, Rect2f r) const override {
        // The fill goes first and the line over it. For a box at y 0 with height 100 and a line of
        // 2, the strip covers 98 to 100.
        c.draw_box(r, BoxStyle::filled(_fill));
        c.draw_box({r.x, r.y + r.h - _w, r.w, _w}, BoxStyle::filled(_line));
    }
    std::array<float, 4> margins() const override { return _pad; }

private:
    Color _fill, _line;
    float _w;
    std::array<float, 4> _pad;
};

// An empty control that takes spare room along its box.
class Spacer : public Widget {
public:
    // Mouse events pass it by, so the empty stretch does not swallow presses. The direction it
    // grows in is set by _spacer().
    Spacer() : Widget("Spacer") { set_mouse_filter(MouseFilter::IGNORE); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Theme and frame

std::shared_ptr<WidgetTheme> OnlineScreen::_make_theme() const {
    auto t = UiTheme::make();
    t->font_size = FS;
    t->text = AppColors::FG;
    t->placeholder = DIM;
    t->caret = GOLD;
    auto normal = AppButtons::style("normal");
    auto pressed = AppButtons::style("normal", false, true);
    // One look serves the first two states and another the next two, so a button looks the same
    // within each pair. Only the last slot has a look of its own.
    t->button.state = {normal, normal, pressed, pressed, AppButtons::style("normal", false, false, false)};
    t->button.focus = AppButtons::focus_ring();
    // The loop paints each state, DISABLED included, so the muted colour has to be set after it.
    for (auto& c : t->button.text) c = AppColors::FG;
    t->button.text[static_cast<int>(ButtonState::DISABLED)] = AppColors::a(AppColors::MUTED, 0.6f);
    // The three field looks share the same measures and differ only in the line colour on focus,
    // so the text does not shift when a field gains or loses focus.
    t->field = ChatBox::box_style(AppColors::SURFACE_2, AppColors::LINE, 14, 2, 18);
    t->field_focus = ChatBox::box_style(AppColors::SURFACE_2, GOLD, 14, 2, 18);
    t->field_read_only = ChatBox::box_style(AppColors::SURFACE_2, AppColors::LINE, 14, 2, 18);
    t->panel = ChatBox::box_style(AppColors::SURFACE, AppColors::LINE, 18, 2, AppSpace::PAD);
    return t;
}

// Builds the empty shell and leaves the page column without content: after a second build the
// caller has to run _rebuild(), as _on_resize() does. The VBox stacks its children in the order
// they are added, so top bar, chat line and body must be built in that order.
void OnlineScreen::_build_frame() {
    if (_frame) {
        // A new frame after the portrait query flipped: the old one goes with everything in it.
        _frame->set_name("FrameGone");
        // Hidden at once, because queue_free() leaves the old frame in place for a while and it
        // would otherwise show together with the new one.
        _frame->hide();
        _frame->queue_free();
        _frame = nullptr;
        // _set_status() may run before the next page has made its label. With null here it only
        // stores the text and does not write to a label of the old frame.
        _status = nullptr;
    }
    // Made on the first build and shared by later frames.
    if (!_theme) _theme = _make_theme();
    // Outside a tree there is no canvas to ask, so a fixed size stands in until _on_resize() sets
    // the real one.
    const Vec2f sz = tree() ? tree()->canvas_size() : Vec2f{1920, 864};
    auto frame = std::make_unique<VBox>("Frame");
    frame->set_theme(_theme);
    frame->set_gap(0);
    frame->set_mouse_filter(MouseFilter::PASS);
    frame->set_rect({0, 0, sz.x, sz.y});
    // Taken before the move: the tree owns the frame from the next statement on, and this pointer
    // only refers to it.
    _frame = frame.get();
    // Above the background; a shown game screen stays the last child.
    add(std::move(frame), game ? game->index() : -1);

    // Top bar.
    auto bar = std::make_unique<PanelContainer>("TopBar");
    bar->set_look(
        std::make_shared<BottomLineLook>(AppColors::SURFACE, AppColors::LINE, 2,
                                         std::array<float, 4>{AppSpace::EDGE, 10, AppSpace::EDGE, 10}));
    bar->set_custom_minimum_size({0, TOP_H});
    bar->set_mouse_filter(MouseFilter::PASS);
    _top_bar = _frame->add(std::move(bar));
    HBox* top_row = _top_bar->add_new<HBox>("TopRow");
    top_row->set_gap(AppSpace::GAP);
    top_row->set_mouse_filter(MouseFilter::PASS);
    _back_btn = top_row->add_new<Button>("", "Back");
    _back_btn->set_custom_minimum_size({200, BTN_H});
    _back_btn->set_font_size(32);
    // Connected once per frame, not per page. _on_back() looks at `page` when the press comes, so
    // a page change needs no new connection; the right button works the same way.
    _back_btn->pressed.connect(this, [this] { _press([this] { _on_back(); }); });
    _title = top_row->add_new<Label>("", "Title");
    _title->set_font_size(44);
    AppFonts::as_title(*_title);
    _title->set_align(HAlign::CENTER, VAlign::CENTER);
    _title->set_cut(true);
    _title->set_h_expand(true);
    _right_btn = top_row->add_new<Button>("", "Right");
    _right_btn->set_custom_minimum_size({BTN_H, BTN_H});
    _right_btn->pressed.connect(this, [this] { _press([this] { _on_right(); }); });
    _right_icon = _right_btn->add_new<Icon>();
    // The icon is given its box by hand, so it has to follow each size change of the button to
    // keep covering it.
    _right_btn->resized.connect(this, [this] {
        _right_icon->set_rect({0, 0, _right_btn->size().x, _right_btn->size().y});
    });
    _right_btn->hide();

    _build_top_line();

    // Body.
    auto* margin = _frame->add_new<MarginContainer>(AppSpace::EDGE, "BodyMargin");
    margin->set_v_expand(true);
    margin->set_mouse_filter(MouseFilter::PASS);
    // Remembers the direction this body was built for. _on_resize() compares it with the window's
    // current one to tell whether the frame must be built again.
    _body_portrait = _portrait();
    _body = margin->add_new<BoxContainer>(_body_portrait, "Body");
    _body->set_gap(AppSpace::GAP);
    _body->set_mouse_filter(MouseFilter::PASS);
    _scroll = _body->add_new<ScrollArea>("Scroll");
    _scroll->set_h_expand(true);
    _scroll->set_v_expand(true);
    // The page column: the builders below add to it when they are given no parent, and _clear()
    // empties it.
    _root = _scroll->add_new<VBox>("Page");
    _root->set_gap(AppSpace::GAP);
    _root->set_mouse_filter(MouseFilter::PASS);

    auto panel = std::make_unique<PeoplePanel>();
    panel->set_name("People");
    panel->hide();
    panel->name_pressed.connect(this, [this](const Value& row, Rect2f r) { _show_name_menu(row, r); });
    people_panel = _body->add(std::move(panel));
    // The record outlives the panel, so a frame built after a flip shows the known people at once
    // without waiting for the server's next message.
    if (!people.empty()) people_panel->set_people(people);

    // A new box knows nothing of the session: nick, guest state and operator flag are copied from
    // the screen's records each time. A profile without the operator field counts as no operator.
    auto box = std::make_unique<ChatBox>();
    box->set_name("Chat");
    box->screen = this;
    box->client = client;
    box->my_login = my_nick;
    box->guest = guest;
    box->is_operator = Json::boolean(profile, "operator", false);
    box->set_portrait(_body_portrait);
    box->chat_said.connect(
        this, [this](const std::string& who, const std::string& text) { _mark_room_chat_unread(who, text); });
    // From here on a frame has both a people panel and a chat box. _set_top() relies on that, as
    // it checks only _frame before using them.
    chat = _body->add(std::move(box));
}

// The lobby's chat line: the companion button, send button and a counter beside one text field.
void OnlineScreen::_build_top_line() {
    auto line = std::make_unique<MarginContainer>(0, "TopLine");
    // The body's margin adds another EDGE below this line. Taking EDGE off here makes the whole
    // gap down to the page come to GROUP.
    line->set_margins(AppSpace::EDGE, AppSpace::GROUP, AppSpace::EDGE, AppSpace::GROUP - AppSpace::EDGE);
    line->set_mouse_filter(MouseFilter::PASS);
    line->hide();
    _top_line = _frame->add(std::move(line));
    _top_box = _top_line->add_new<PanelContainer>("TopBox");
    HBox* row = _top_box->add_new<HBox>("TopLineRow");
    row->set_gap(AppSpace::GAP);
    Label* icon = row->add_new<Label>("💬", "TopIcon");
    icon->set_font_size(32);
    _lobby_input = row->add_new<LineEdit>("lobby_input");
    _lobby_input->set_max_length(TOP_LINE_MAX);
    _lobby_input->set_font_size(30);
    _lobby_input->set_custom_minimum_size({0, BTN_H});
    _lobby_input->set_h_expand(true);
    // The field draws no box of its own; TopBox around it does, so that the counter and buttons
    // sit inside the same outline. That is why the focus signals below restyle the box and not the
    // field.
    auto none = std::make_shared<FlatLook>();
    _lobby_input->set_looks(none, none, none);
    _lobby_input->text_changed.connect(this, [this](const std::string&) { _top_refresh(); });
    _lobby_input->text_submitted.connect(this, [this](const std::string&) { _top_submit(false); });
    _lobby_input->focus_entered.connect(this, [this] { _top_box_style(true); });
    _lobby_input->focus_exited.connect(this, [this] { _top_box_style(false); });
    _top_count = row->add_new<Label>("", "TopCount");
    _top_count->set_font_size(24);
    _top_count->set_color(DIM);
    _lobby_send = row->add_new<Button>("➤", "lobby_send");
    _lobby_send->set_custom_minimum_size({96, 96});
    _lobby_send->set_font_size(34);
    _lobby_send->set_tooltip("보내기");
    // The two send buttons and Enter go straight to _top_submit(), not through _press(), so
    // neither `busy` nor the press guard holds back a chat line.
    _lobby_send->pressed.connect(this, [this] { _top_submit(false); });
    _lobby_daruv = row->add_new<Button>("zu에게", "lobby_daruv");
    _lobby_daruv->set_custom_minimum_size({170, 96});
    _lobby_daruv->set_font_size(26);
    ChatBox::style_button(*_lobby_daruv, AppColors::a(AppColors::DARUV, 0.8f), AppColors::DARUV);
    _lobby_daruv->pressed.connect(this, [this] { _top_submit(true); });
    // Both calls come last because they use the widgets made above: _top_refresh() checks only the
    // input for null, then touches the counter and both buttons.
    _top_box_style(false);
    _top_refresh();
}

void OnlineScreen::_top_box_style(bool focused) {
    if (!_top_box) return;
    // A guest's field is read-only, so focus does not turn its border gold: only a focused member
    // gets GOLD, all other cases get LINE.
    const bool member = !guest;
    const Color bg = member ? AppColors::SURFACE_2 : AppColors::SURFACE;
    const Color border = (focused && member) ? GOLD : AppColors::LINE;
    auto look = ChatBox::box_style(bg, border, 18, 2, 0);
    // Replaces the even padding from box_style() with an uneven one.
    look->pad = {20, 4, 10, 4};
    _top_box->set_look(look);
}

// Brings the whole line in step with the guest flag and the typed text. It runs on every text
// change and must also be called after `guest` changes, as nothing here watches that flag.
void OnlineScreen::_top_refresh() {
    if (!_lobby_input) return;
    if (guest) {
        _lobby_input->set_read_only(true);
        _lobby_input->set_placeholder(ChatBox::GUEST_HINT);
        _lobby_input->set_text("");
        _top_count->hide();
        _lobby_send->hide();
        _lobby_daruv->hide();
        return;
    }
    _lobby_input->set_read_only(false);
    _lobby_input->set_placeholder(Device::keyboard_hints() ? "로비에 할 말 · Enter로 보내기"
                                                           : "로비에 할 말");
    const std::string text = _lobby_input->text();
    // Counts code points, not bytes: "안녕" takes six bytes in UTF-8 but counts as 2.
    _top_count->set_text(std::to_string(NetProtocol::code_points(text)) + "/" + std::to_string(TOP_LINE_MAX));
    _top_count->show();
    _lobby_send->show();
    _lobby_daruv->show();
    // Text of spaces only counts as blank: three spaces show 3 in the counter, yet both buttons
    // stay disabled.
    const bool blank = NetProtocol::strip(text).empty();
    _lobby_send->set_disabled(blank);
    _lobby_daruv->set_disabled(blank);
}

void OnlineScreen::_top_submit(bool to_daruv) {
    if (!_lobby_input || guest || !chat) return;
    const std::string text = _lobby_input->text();
    // Enter reaches this method even while the buttons are disabled, so blank text has to be
    // turned away here too. The strip is only for the test; the text is passed on as typed.
    if (NetProtocol::strip(text).empty()) return;
    if (to_daruv) chat->ask_daruv(text);
    else chat->submit_text(text);
    _lobby_input->set_text("");
    // With the field empty again, this puts the counter back to 0 and disables both buttons.
    _top_refresh();
}

// ---------------------------------------------------------------------------------------------
// Builders

namespace {
// Lets a builder be called with a null parent to mean the page column.
Node* or_root(Node* parent, Node* root) { return parent ? parent : root; }
}  // namespace

// For running text: it wraps over as many lines as it needs. Use _line() where the text must stay
// on one line and be cut.
Label* OnlineScreen::_label(const std::string& text, float size, Color col, Node* parent) {
    auto l = std::make_unique<Label>(AppFonts::keep_all(text));
    l->set_font_size(size);
    l->set_color(col);
    l->set_wrap(true);
    l->set_h_expand(true);
    return or_root(parent, _root)->add(std::move(l));
}

Label* OnlineScreen::_line(const std::string& text, float size, Color col, Node* parent, HAlign align) {
    auto l = std::make_unique<Label>(text);
    l->set_font_size(size);
    l->set_color(col);
    l->set_cut(true);
    l->set_h_expand(true);
    l->set_align(align, VAlign::CENTER);
    return or_root(parent, _root)->add(std::move(l));
}

// Unlike the other builders it needs a real parent, since null does not fall back to the page
// column. It ignores the mouse, so a press on the word reaches the control it sits on.
Label* OnlineScreen::_word(Node* parent, const std::string& text, float size, Color col) {
    auto l = std::make_unique<Label>(text);
    l->set_font_size(size);
    l->set_color(col);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return parent->add(std::move(l));
}

LineEdit* OnlineScreen::_edit(const std::string& placeholder, const std::string& text, bool masked,
                              int longest, Node* parent) {
    auto e = std::make_unique<LineEdit>();
    e->set_placeholder(placeholder);
    e->set_masked(masked);
    e->set_max_length(longest);
    e->set_text(text);
    e->set_font_size(32);
    e->set_custom_minimum_size({0, BTN_H});
    e->set_h_expand(true);
    return or_root(parent, _root)->add(std::move(e));
}

LineEdit* OnlineScreen::_field(Node* parent, const std::string& caption, const std::string& placeholder,
                               const std::string& text, bool masked, int longest) {
    // Caption and field are added as two separate children, caption first, so the parent should be
    // a column; in a row they would stand side by side.
    _label(caption, 26, DIM, parent);
    return _edit(placeholder, text, masked, longest, parent);
}

Button* OnlineScreen::_button(const std::string& text, std::function<void()> action, Node* parent,
                              float least_w) {
    auto b = std::make_unique<Button>(text);
    b->set_custom_minimum_size({least_w, BTN_H});
    // A width of 0 or less means "stretch": the button then shares the spare room of its row. With
    // 200 it is at least 200 wide and does not ask for more.
    if (least_w <= 0) b->set_h_expand(true);
    // The action is moved into the connection and lives as long as it does, so what the action
    // captures must still be valid at a later press. The guard is asked anew on each press.
    b->pressed.connect(this, [this, action = std::move(action)] { _press(action); });
    return or_root(parent, _root)->add(std::move(b));
}

Button* OnlineScreen::_action(Button* b) {
    AppButtons::apply(*b, "action");
    b->set_text_color_all(AppColors::ACTION_FG);
    // Must follow set_text_color_all(), which would otherwise overwrite the faded colour.
    b->set_text_color(ButtonState::DISABLED, AppColors::a(AppColors::ACTION_FG, 0.6f));
    const Vec2f m = b->custom_minimum_size();
    // Raises the height to BTN_H at least and leaves the width as it was; a button that is already
    // taller keeps its height.
    b->set_custom_minimum_size({m.x, std::max(m.y, BTN_H)});
    return b;
}

Button* OnlineScreen::_outline(Button* b, Color border, Color text) {
    ChatBox::style_button(*b, border, text);
    return b;
}

HBox* OnlineScreen::_row(Node* parent) {
    auto r = std::make_unique<HBox>();
    r->set_gap(AppSpace::GAP);
    r->set_mouse_filter(MouseFilter::PASS);
    return or_root(parent, _root)->add(std::move(r));
}

Control* OnlineScreen::_spacer(Node* parent, bool vertical) {
    auto s = std::make_unique<Spacer>();
    // Grows along one axis only, so pass `vertical` to match the parent box.
    if (vertical) s->set_v_expand(true);
    else s->set_h_expand(true);
    return or_root(parent, _root)->add(std::move(s));
}

VBox* OnlineScreen::_card(Node* parent, float least_w, Color border, float margin) {
    auto p = std::make_unique<PanelContainer>();
    p->set_look(ChatBox::box_style(AppColors::SURFACE, border, 18, 2, margin));
    p->set_custom_minimum_size({least_w, 0});
    p->set_mouse_filter(MouseFilter::PASS);
    PanelContainer* panel = or_root(parent, _root)->add(std::move(p));
    VBox* col = panel->add_new<VBox>();
    col->set_gap(AppSpace::GAP);
    col->set_mouse_filter(MouseFilter::PASS);
    // Returns the inner column, not the panel, so callers add content directly. To hide or remove
    // the whole card they need the column's parent.
    return col;
}

// Goes into the page column without a choice of parent, and takes the spare height so that its row
// sits in the middle of what is left of the page.
HBox* OnlineScreen::_center_row() {
    auto c = std::make_unique<CenterContainer>("CenterRow");
    c->set_v_expand(true);
    c->set_mouse_filter(MouseFilter::PASS);
    CenterContainer* center = _root->add(std::move(c));
    HBox* row = center->add_new<HBox>();
    row->set_gap(AppSpace::GAP);
    row->set_mouse_filter(MouseFilter::PASS);
    return row;
}

Label* OnlineScreen::_status_label(Node* parent) {
    auto l = std::make_unique<Label>("", "Status");
    l->set_font_size(28);
    l->set_color(GOLD);
    l->set_align(HAlign::CENTER, VAlign::CENTER);
    l->set_wrap(true);
    l->set_h_expand(true);
    l->hide();
    // The newest label becomes the one _set_status() writes to; an earlier one on the same page
    // would no longer be updated.
    _status = or_root(parent, _root)->add(std::move(l));
    // A failed save's notice belongs to the page shown after it, and stays through that page's rebuilds.
    if (!_save_note.empty()) {
        // The first page built after the failure claims the note. If that is "lobby", building
        // "lobby" again keeps it, while building "login" next drops it.
        if (_save_note_page.empty()) _save_note_page = page;
        else if (_save_note_page != page) _save_note.clear();
    }
    // Making the label forgets the last page's message, so a text meant for the new page has to be
    // set after the page is shown, as _leave_room() does. The empty call below only brings up a
    // kept note.
    _status_text.clear();
    _status_error = false;
    if (!_save_note.empty()) _set_status("");
    return _status;
}

// ---------------------------------------------------------------------------------------------
// Press guard, status line, header, router

void OnlineScreen::_press(const std::function<void()>& action) {
    // `busy` is tested first, so a press made during a request does not use up the guard's turn. A
    // refused press is dropped, not kept for later.
    if (busy || !_press_guard.take(Clock::main().msec())) return;
    if (action) action();
}

void OnlineScreen::_set_status(const std::string& text, bool error) {
    _status_text = text;
    _status_error = error;
    if (!_status) return;
    // A save that failed is said under whatever else the line says.
    const bool note = !_save_note.empty() && (_save_note_page.empty() || _save_note_page == page);
    // With text "A" and note "B" the label reads "A" above "B"; with empty text it reads "B"
    // alone; without a note for this page it is just the text.
    const std::string shown = !note ? text : text.empty() ? _save_note : text + "\n" + _save_note;
    _status->set_text(AppFonts::keep_all(shown));
    // A note turns the whole label to the warning colour, even when the text beside it is an
    // ordinary message.
    _status->set_color(error || note ? AppColors::WARN : GOLD);
    _status->set_visible(!shown.empty());
    // A page taller than the window would hide a new message below the fold: bring it into view once
    // the page has been laid out.
    if (!shown.empty() && _scroll) {
        Label* label = _status;
        // The page may be cleared or the frame rebuilt before the deferred call runs. The token
        // has to be tested first, as `label` may be gone by then; the ancestor test then skips a
        // label that is not inside the current scroll area.
        std::weak_ptr<void> alive = label->life_token();
        call_deferred([this, label, alive] {
            if (!alive.expired() && _scroll && _scroll->is_ancestor_of(label)) _scroll->ensure_visible(label);
        });
    }
}

void OnlineScreen::_set_top(const std::string& title, const std::string& back, const std::string& right) {
    if (!_frame) return;
    // The top bar's buttons do something else on every page: a focus left on them by the last page's
    // press would let Enter do the new page's action (the lobby's back button leaves online play).
    if (_back_btn->has_focus()) _back_btn->release_focus();
    if (_right_btn->has_focus()) _right_btn->release_focus();
    _title->set_text(title);
    _back_btn->set_text(back);
    _back_btn->set_visible(!back.empty());
    // The same string picks the icon and is what _on_right() compares, so a new kind needs a
    // branch there. An empty string hides the button.
    _right_kind = right;
    _right_btn->set_visible(!right.empty());
    _right_icon->set_kind(right);
    _right_btn->set_tooltip(right == "stats" ? "내 기록" : right == "gear" ? "방 설정" : "");
    if (right == "gear") {
        ChatBox::style_button(*_right_btn, _room_set_open ? GOLD : AppColors::LINE, AppColors::FG);
    } else {
        // One button serves all pages, so the looks the gear gave it have to be taken off again
        // for the other kinds.
        for (int s = 0; s < BUTTON_STATE_COUNT; ++s)
            _right_btn->set_look(static_cast<ButtonState>(s), nullptr);
        _right_btn->set_focus_look(nullptr);
    }
    // Puts the shared parts back to a plain page: bar shown, chat line and people hidden, chat
    // input allowed. A page that wants it otherwise must say so after this call.
    _top_bar->show();
    _top_line->hide();
    people_panel->hide();
    chat->set_hide_input(false);
}

void OnlineScreen::_clear() {
    if (!_root) return;
    // Freed at the end of the frame (a press handler of the page may still be running); hidden and out of
    // layout until then.
    for (Node* c : std::vector<Node*>(_root->children())) {
        // The loop walks a copy of the child list, so changes to the real list meanwhile do not
        // disturb it.
        c->hide();
        c->queue_free();
    }
    // Nulled now, though the label lives a little longer, so that a message arriving before the
    // next page is built is not written to a hidden label.
    _status = nullptr;
    // Page fields belong to the page that was cleared.
    _login = _pw = _pw2 = _nick_edit = _invite_edit = _code_edit = _url = _edit_a = nullptr;
    _age = nullptr;
    // The scroll area outlives the page; without this the next page would open at the last one's
    // scroll position.
    if (_scroll) _scroll->set_scroll(0);
}

void OnlineScreen::_rebuild() {
    // A new page name needs a branch here, or a turn of the window would land the player on the
    // login page. It needs one in _on_back() too, where an unknown name does nothing.
    if (page == "login") _show_login();
    else if (page == "register") _show_register();
    else if (page == "lobby") _show_lobby();
    else if (page == "room") _show_room();
    else if (page == "create") _show_create();
    else if (page == "room_pw") _show_room_pw();
    else if (page == "stats") _show_stats();
    else if (page == "delete") _show_delete();
    else if (page == "nick") _show_nick(_nick_first);
    else _show_login();
}

void OnlineScreen::_on_back() {
    if (page == "login" || page == "lobby") _back_to_solo();
    else if (page == "register") _show_login();
    else if (page == "room") _leave_room();
    else if (page == "create" || page == "room_pw") _show_lobby();
    else if (page == "stats") _back_from_stats();
    else if (page == "delete") _show_stats();
    else if (page == "nick") {
        // On the first choice of a nick there is no earlier page to return to, so back means
        // logging out; a later change was reached from the stats page.
        if (_nick_first) _logout();
        else _show_stats();
    }
}

void OnlineScreen::_leave_room() {
    // The page stays as it is if the message went out, and also if sending failed on an open
    // connection. Only a failed send on a closed connection goes on to the lines below.
    if (client->send(NetMessages::room_leave()) || client->is_open()) return;  // the server's "lobby" follows
    // With the connection down the server has taken the player out of the room already: the lobby at
    // once, while the retries go on.
    _show_lobby();
    // Set after _show_lobby(), since building a status label clears the text.
    _set_status(client->auto_reconnect ? RETRY_TEXT : LOST_TEXT, true);
}

void OnlineScreen::_on_right() {
    if (page == "lobby" && _right_kind == "stats") {
        // Only asks; the page changes when the server's "stats" message reaches its handler.
        client->send(NetMessages::stats());
    } else if (page == "room" && _right_kind == "gear") {
        // Flipped before the rebuild, so that the page is drawn with the new state.
        _room_set_open = !_room_set_open;
        _show_room();
    }
}

void OnlineScreen::_back_from_stats() { _show_lobby(); }

// ---------------------------------------------------------------------------------------------
// Window

void OnlineScreen::_fit() {
    // Leaves the window alone while a game is shown, so a caller that ends a match has to call
    // _leave_game() first, as _on_disconnected() does.
    if (game || !tree() || !tree()->window()) return;
    ScreenShape::fit(*tree()->window());
}

bool OnlineScreen::_portrait() const {
    // Without a window the answer is landscape, which gives a body laid out in a row.
    if (!tree() || !tree()->window()) return false;
    return ScreenShape::portrait(*tree()->window());
}

void OnlineScreen::_on_resize() {
    if (game) return;
    // Comes before canvas_size() is read, since fitting the window may change the size the frame
    // must take.
    _fit();
    if (tree()) {
        const Vec2f sz = tree()->canvas_size();
        set_rect({0, 0, sz.x, sz.y});
        if (_frame) _frame->set_rect({0, 0, sz.x, sz.y});
    }
    // Only a change of direction costs a rebuild; any other resize keeps the widgets and what was
    // typed in them. _build_frame() stores the new direction, so the next resize in the same
    // direction stops here.
    if (_frame && _portrait() != _body_portrait) {
        _build_frame();
        _rebuild();
    }
}
