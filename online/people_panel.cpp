/*
 * Turns the last "people" message into a scrolling list of pressable rows. set_people copies the
 * message's rows and total into the panel, and _fill clears the list and builds it anew from those
 * copies. A message that comes before ready() is only stored; _build, run once from ready(), ends
 * with the first _fill and so shows it. A press goes from the row's own signal to _pressed, which
 * filters it and passes it on through name_pressed. The labels, tags and holders laid over a row
 * ignore the pointer, so the button under them gets the press.
 */
#include "online/people_panel.h"

#include <algorithm>
#include <cstdio>

#include "ai/ai_players.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_area.h"
#include "online/shown_text.h"
#include "ui/ai_face.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"

namespace {

constexpr float ROW_PAD = 8;
constexpr int COUNT_MAX = 1000000;

// A border with zero alpha or zero width is left out altogether, so callers pass zeros for a look
// without one.
std::shared_ptr<FlatLook> flat(Color fill, Color border, float bw, float radius, std::array<float, 4> pad) {
    BoxStyle s = BoxStyle::filled(fill, radius);
    if (border.a > 0 && bw > 0) s.set_border(border, bw);
    auto l = std::make_shared<FlatLook>(s, 0);
    l->pad = pad;
    return l;
}

std::unique_ptr<Label> text_label(const std::string& text, float size, Color col, bool title = false) {
    auto l = std::make_unique<Label>(text);
    l->set_font_size(size);
    l->set_color(col);
    l->set_mouse_filter(MouseFilter::IGNORE);
    if (title) AppFonts::as_title(*l);
    return l;
}

// A centred holder, so a small pill keeps its own height inside a row.
std::unique_ptr<CenterContainer> centred(std::unique_ptr<Control> c) {
    auto box = std::make_unique<CenterContainer>("Centred");
    box->set_mouse_filter(MouseFilter::IGNORE);
    box->add(std::move(c));
    return box;
}

// fmt must hold exactly one %d and no other conversion, since the compiler cannot check a format
// passed in as a variable. The result is cut at 95 bytes, which counts UTF-8 bytes and not
// letters.
std::string format_count(const char* fmt, int n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

// The object rows of a list field; anything else is skipped with one line.
std::vector<Json::Value> object_rows(const Json::Value& msg, const char* key) {
    std::vector<Json::Value> out;
    const Json::Value& list = Json::get(msg, key);
    // A missing list and a field of another type both end here as an empty list, without a log
    // line.
    if (!list.is_array()) return out;
    int skipped = 0;
    for (const auto& e : list) {
        if (e.is_object()) out.push_back(e);
        else ++skipped;
    }
    if (skipped > 0) std::printf("[온라인] 접속자 목록: 읽을 수 없는 줄 %d개 건너뜀 (%s)\n", skipped, key);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// States

Color PeoplePanel::dot_color(const std::string& state) {
    if (state == "lobby") return AppColors::ME;
    if (state == "room") return AppColors::GOLD;
    if (state == "match") return AppColors::ACTION;
    return AppColors::MUTED;
}

std::string PeoplePanel::where_word(const std::string& state) {
    if (state == "lobby") return "로비";
    if (state == "room") return "방";
    if (state == "match") return "경기 중";
    return "";
}

// ---------------------------------------------------------------------------------------------
// Small parts

PeoplePanel::Dot::Dot(Color c, float size) : Control("Dot"), col(c) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_custom_minimum_size({size, size});
}

void PeoplePanel::Dot::draw(Canvas& canvas) {
    const float d = std::min(size().x, size().y);
    if (d <= 0) return;
    canvas.draw_circle(size() * 0.5f, d * 0.5f, col);
}

std::unique_ptr<PanelContainer> PeoplePanel::Tag::make(const std::string& text, Color col) {
    auto tag = std::make_unique<PanelContainer>("Tag");
    tag->set_look(flat({0, 0, 0, 0}, AppColors::a(col, 0.8f), 2, 14, {10, 0, 10, 0}));
    tag->set_mouse_filter(MouseFilter::IGNORE);
    tag->add(text_label(text, 20, col));
    return tag;
}

// The base class is initialised before the members, so the nickname is read from record before
// record is moved into _record. Reading it in the constructor's body would have to go through
// _record.
PeoplePanel::Row::Row(Json::Value record, bool own, float min_h)
    : Button(Json::str(record, "nick", ""), "Row"), _record(std::move(record)), _own(own) {
    set_font_size(1);
    set_text_color_all({0, 0, 0, 0});
    set_focusable(FocusMode::NONE);
    set_custom_minimum_size({0, min_h});
    set_h_expand(true);
    const std::array<float, 4> pad{ROW_PAD, ROW_PAD, ROW_PAD, ROW_PAD};
    auto none = flat({0, 0, 0, 0}, {0, 0, 0, 0}, 0, 12, pad);
    auto lit = flat(AppColors::SURFACE_2, AppColors::LINE, 2, 12, pad);
    auto mine = flat(AppColors::SURFACE_2, {0, 0, 0, 0}, 0, 12, pad);
    // Each button state needs its look. The player's own row gets the same one for all of them, so
    // it does not react to the pointer; another row lights up in the three hover and pressed
    // states and has no fill or border in the rest.
    for (int s = 0; s < BUTTON_STATE_COUNT; ++s) {
        const auto st = static_cast<ButtonState>(s);
        const bool hot =
            st == ButtonState::HOVER || st == ButtonState::PRESSED || st == ButtonState::HOVER_PRESSED;
        set_look(st, own ? mine : (hot ? lit : none));
    }
    auto content = std::make_unique<HBox>("Content");
    content->set_gap(12);
    content->set_mouse_filter(MouseFilter::IGNORE);
    _content = add(std::move(content));
}

// Derived from the content, because the button's own text is only the hidden nickname. Content 48
// high, such as the face of an AI row, gives 48 + 2 * 8 = 64, which equals AI_ROW_H; taller
// content makes the row grow.
Vec2f PeoplePanel::Row::minimum_size() const {
    const Vec2f in = _content ? _content->combined_minimum_size() : Vec2f{0, 0};
    return {in.x + 2 * ROW_PAD, in.y + 2 * ROW_PAD};
}

// Fits the content box to the row on each frame, so it follows any change of the row's size. A row
// of 400 by 80 gives the content 384 by 64 at (8, 8); a row smaller than its padding gives a size
// of 0, not a negative one.
void PeoplePanel::Row::process(double dt) {
    Button::process(dt);
    if (!_content) return;
    const Rect2f r{ROW_PAD, ROW_PAD, std::max(0.0f, size().x - 2 * ROW_PAD),
                   std::max(0.0f, size().y - 2 * ROW_PAD)};
    // Set only on a change, so a row at rest does not set its content's rectangle again every
    // frame.
    if (!(_content->rect() == r)) _content->set_rect(r);
}

// ---------------------------------------------------------------------------------------------
// The panel

PeoplePanel::PeoplePanel() {
    set_name("PeoplePanel");
    set_look(flat(AppColors::SURFACE, AppColors::LINE, 2, 18, {14, 14, 14, 14}));
    set_custom_minimum_size({MIN_W, 0});
    set_v_expand(true);
}

// The _built check keeps a second ready() from adding a second column to the panel.
void PeoplePanel::ready() {
    PanelContainer::ready();
    if (!_built) _build();
}

void PeoplePanel::set_people(const Json::Value& message) {
    _people = object_rows(message, "people");
    _ai_rows = object_rows(message, "ai");
    // The mark goes into the panel's own copy, and from there into the row's record, which is how
    // a listener of name_pressed tells an AI row from a person.
    for (auto& a : _ai_rows) a["ai"] = true;
    // Must come after _people is filled, since the number of readable person rows is the default.
    _total = Json::integer(message, "total", static_cast<int>(_people.size()), 0, COUNT_MAX);
    if (_built) _fill();
}

// In list order, people before AI players. The cast leaves out what else the list holds: the
// "More" line, the divider and the AI heading. Empty until _build has run.
std::vector<PeoplePanel::Row*> PeoplePanel::rows() const {
    std::vector<Row*> out;
    if (!_list) return out;
    for (Node* n : _list->children())
        if (auto* r = dynamic_cast<Row*>(n)) out.push_back(r);
    return out;
}

void PeoplePanel::_build() {
    _built = true;
    auto col = std::make_unique<VBox>("Column");
    col->set_gap(AppSpace::TIGHT);
    VBox* c = add(std::move(col));

    auto head = std::make_unique<HBox>("Head");
    head->set_gap(AppSpace::TIGHT);
    auto h = text_label("", 30, AppColors::FG, true);
    h->set_name("Heading");
    h->set_h_expand(true);
    h->set_cut(true);
    _heading = head->add(std::move(h));
    head->add(text_label("별명만 보여요", 22, AppColors::MUTED));
    c->add(std::move(head));

    auto scroll = std::make_unique<ScrollArea>("Scroll");
    scroll->set_v_expand(true);
    auto list = std::make_unique<VBox>("List");
    list->set_gap(4);
    _list = scroll->add(std::move(list));
    _scroll = c->add(std::move(scroll));

    auto legend = std::make_unique<HBox>("Legend");
    legend->set_gap(AppSpace::TIGHT);
    for (const char* st : {"lobby", "room", "match"}) {
        legend->add(std::make_unique<Dot>(dot_color(st), 14));
        auto w = text_label(where_word(st), 22, AppColors::MUTED);
        legend->add(std::move(w));
        // Compared as a std::string, because != on two char pointers would compare addresses. The
        // last entry gets no gap after it.
        if (std::string(st) != "match") {
            auto gap = std::make_unique<Control>("Gap");
            gap->set_custom_minimum_size({AppSpace::TIGHT, 0});
            gap->set_mouse_filter(MouseFilter::IGNORE);
            legend->add(std::move(gap));
        }
    }
    _legend = c->add(std::move(legend));
    // Shows whatever set_people stored before the panel was built, or the waiting text.
    _fill();
}

void PeoplePanel::_fill() {
    if (!_list) return;
    // A count needs at least one person row or a total above zero. The word before it changes when
    // AI players are listed, as the number covers people only and the AI heading below has its
    // own.
    if (!_people.empty() || _total > 0)
        _heading->set_text(std::string(_ai_rows.empty() ? "접속자" : "사람") + format_count(" %d명", _total));
    else _heading->set_text("접속자 받는 중…");
    _legend->set_visible(_ai_rows.empty());

    while (_list->child_count() > 0) _list->remove_child(_list->child(_list->child_count() - 1));

    // The list is empty at this point, and the order of the add calls from here on is the order on
    // screen.
    for (const auto& p : _people) _list->add(_person_row(p));
    // The message may carry fewer rows than its total: 50 rows with a total of 120 give a line for
    // the other 70. A total equal to or below the number of rows gives no line.
    const int rest = _total - static_cast<int>(_people.size());
    if (rest > 0) {
        auto more = text_label(format_count("그 밖에 %d명", rest), 22, AppColors::MUTED);
        more->set_name("More");
        _list->add(std::move(more));
    }
    if (!_ai_rows.empty()) {
        auto line = std::make_unique<PanelContainer>("Divider");
        line->set_look(flat(AppColors::LINE, {0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}));
        line->set_custom_minimum_size({0, 2});
        line->set_mouse_filter(MouseFilter::IGNORE);
        _list->add(std::move(line));
        auto head = std::make_unique<HBox>("AiHead");
        head->set_gap(AppSpace::TIGHT);
        head->set_mouse_filter(MouseFilter::IGNORE);
        head->add(text_label(format_count("AI 선수 %d명", static_cast<int>(_ai_rows.size())), 30,
                             AppColors::FG, true));
        head->add(centred(Tag::make("AI", AppColors::FG)));
        _list->add(std::move(head));
        for (const auto& a : _ai_rows) _list->add(_ai_row(a));
    }
    queue_redraw();
}

std::unique_ptr<PeoplePanel::Row> PeoplePanel::_person_row(const Json::Value& rec) {
    const bool me = Json::boolean(rec, "me", false);
    const bool guest = Json::boolean(rec, "guest", false);
    const std::string state = Json::str(rec, "state", "lobby");
    // The title comes from the server, so it is cleaned before it is joined to the state word. The
    // record given to the row keeps the text as it was sent.
    const std::string title = ShownText::plain(Json::str(rec, "room_title", ""));
    auto row = std::make_unique<Row>(rec, me, ROW_H);
    Row* r = row.get();
    // The raw pointer stays good while the unique_ptr is handed on to the list, because moving the
    // owner does not move the row itself.
    r->pressed.connect(this, [this, r] { _pressed(r); });
    HBox* box = r->content();
    box->add(std::make_unique<Dot>(dot_color(state), 16));

    auto col = std::make_unique<VBox>("Text");
    col->set_gap(2);
    col->set_alignment(BoxAlign::CENTER);
    col->set_h_expand(true);
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto line = std::make_unique<HBox>("Name");
    line->set_gap(AppSpace::TIGHT);
    line->set_mouse_filter(MouseFilter::IGNORE);
    auto nick = text_label(ShownText::plain(Json::str(rec, "nick", "")), 28,
                           me ? AppColors::GOLD : AppColors::FG, true);
    nick->set_name("Nick");
    line->add(std::move(nick));
    if (me) line->add(centred(Tag::make("나", AppColors::GOLD)));
    if (guest) line->add(centred(Tag::make("손님", AppColors::MUTED)));
    col->add(std::move(line));
    std::string where = where_word(state);
    // State "room" with title "A" reads "방 · A". In the lobby a title is left out even when the
    // record has one, and without a title the state word stands alone.
    if (state != "lobby" && !title.empty()) where += " · " + title;
    auto w = text_label(where, 22, AppColors::MUTED);
    w->set_name("Where");
    w->set_cut(true);
    w->set_h_expand(true);
    col->add(std::move(w));
    box->add(std::move(col));
    return row;
}

// Built with own = false, so a press on an AI row is always passed to the press guard. Unlike a
// person row it holds everything on one line: dot, face, name, state.
std::unique_ptr<PeoplePanel::Row> PeoplePanel::_ai_row(const Json::Value& rec) {
    const std::string id = Json::str(rec, "id", "");
    const std::string state = Json::str(rec, "state", "lobby");
    const int games = Json::integer(rec, "games", 0, 0, COUNT_MAX);
    auto row = std::make_unique<Row>(rec, false, AI_ROW_H);
    Row* r = row.get();
    r->pressed.connect(this, [this, r] { _pressed(r); });
    HBox* box = r->content();
    box->add(std::make_unique<Dot>(dot_color(state), 16));
    auto face = std::make_unique<AiFace>();
    face->set_ai_id(id);
    face->ring = 2;
    face->set_custom_minimum_size({48, 48});
    box->add(std::move(face));
    // Cleaned first, so that AiPlayers::shown works on the text without control characters.
    auto name = text_label(AiPlayers::shown(ShownText::plain(Json::str(rec, "nick", ""))), 28,
                           AppColors::ai(id), true);
    name->set_name("Nick");
    name->set_cut(true);
    name->set_h_expand(true);
    box->add(std::move(name));
    std::string where = where_word(state);
    // The number of games is added only from two up: 3 games read "경기 중 · 3판", while 1 or a
    // missing number leaves the state word alone.
    if (state == "match" && games > 1) where += format_count(" · %d판", games);
    auto w = text_label(where, 22, AppColors::MUTED);
    w->set_name("Where");
    box->add(std::move(w));
    return row;
}

// The order of the checks matters: a press on the player's own row returns before the guard is
// asked, so it does not use up the 400 ms interval and a press on another row right after it still
// counts.
void PeoplePanel::_pressed(Row* row) {
    if (!row || row->own()) return;
    if (!_press_guard.take(Clock::main().msec())) return;
    // The listener may rebuild the list and free this row: take what it reports first.
    const Json::Value rec = row->record();
    const Rect2f rect = row->global_rect();
    // Stays the last statement, and works on the copies: row may be gone once the listeners have
    // run.
    name_pressed.emit(rec, rect);
}
