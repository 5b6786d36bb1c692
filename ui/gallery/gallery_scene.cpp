/*
 * Builds two demonstration pages as widget trees. Each page function creates a PageRoot that
 * follows the canvas size, adds children at hand-placed rectangles and returns ownership of the
 * whole tree. On the first page GemSample paints buttons in fixed states, while the second uses
 * real Button widgets styled through AppButtons::apply. prime_widgets works on the second page
 * afterwards: it finds widgets by name, so those names must stay in step, then opens the dialog or
 * the menu and injects input.
 */
#include "ui/gallery/gallery_scene.h"

#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/popup_menu.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/tabs.h"
#include "engine/widgets/text_edit.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_info.h"
#include "ui/app_space.h"

namespace {
// A root widget that follows the canvas size.
class PageRoot : public Widget {
public:
    explicit PageRoot(std::string name) : Widget(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }
    void enter_tree() override { _fit(); }
    void notification(int what) override {
        if (what == Notify::WM_SIZE_CHANGED) _fit();
    }

private:
    void _fit() {
        // Outside a tree there is no canvas size to follow, so the call does nothing; enter_tree()
        // sets the rectangle once the root is attached.
        if (is_inside_tree()) set_rect({0, 0, tree()->canvas_size().x, tree()->canvas_size().y});
    }
};

// The parent takes ownership of the new label; the returned pointer is only for further setup,
// such as alignment or cutting.
Label* label(Node* parent, std::string text, Rect2f r, float size, Color c, std::string name = "") {
    auto* l = parent->add(std::make_unique<Label>(std::move(text), std::move(name)));
    l->set_rect(r);
    l->set_font_size(size);
    l->set_color(c);
    return l;
}

// Circles, arcs, a dashed polyline, a concave polygon and two panels, drawn directly on the canvas.
class Shapes : public Widget {
public:
    Shapes() : Widget("Shapes") { set_mouse_filter(MouseFilter::IGNORE); }

protected:
    void draw_widget(Canvas& c) override {
        // Panels: one with a drop shadow, one with a gold glow.
        BoxStyle shadow = BoxStyle::filled(AppColors::SURFACE, 18);
        shadow.set_border(AppColors::LINE, 2).set_shadow(AppColors::a(AppColors::BG, 0.9f), 16, {0, 6});
        c.draw_box({0, 0, 170, 110}, shadow);
        BoxStyle glow = BoxStyle::filled(AppColors::SURFACE_2, 18);
        glow.set_border(AppColors::GOLD, 3).set_shadow(AppColors::a(AppColors::GOLD, 0.55f), 14);
        c.draw_box({210, 0, 170, 110}, glow);
        // Circles and a ring.
        c.draw_circle({30, 190}, 28, AppColors::FG);
        c.draw_circle({100, 190}, 28, AppColors::GOLD);
        c.draw_circle({170, 190}, 28, AppColors::WARN, false, 4);
        // Arcs: a gauge and a dashed ring of ten arcs.
        c.draw_arc({260, 190}, 30, -3.14159f, 0.0f, AppColors::CLOTH_HI, 6);
        // Starts at angle 0, where the arc before it ends, so the two read as one gauge in two
        // colours.
        c.draw_arc({260, 190}, 30, 0.0f, 1.2f, AppColors::ACTION, 6);
        for (int k = 0; k < 10; ++k) {
            // Each tenth of the turn is half arc and half gap: a step of 0.628 radians with an arc
            // of 0.314.
            float a0 = k * 6.28318f / 10;
            c.draw_arc({345, 190}, 26, a0, a0 + 6.28318f / 20, AppColors::DARUV, 3);
        }
        // A dashed polyline.
        c.draw_dashed_polyline({{0, 290}, {70, 250}, {140, 310}, {210, 250}, {280, 310}, {380, 260}},
                               AppColors::ME, 4, 12, 8);
        // A concave polygon: a five-pointed star, and an arrow.
        std::vector<Vec2f> star;
        // Ten corners 36 degrees apart alternate between the outer radius 62 (even k) and the
        // inner radius 26 (odd k). Starting at -90 degrees puts the first tip at (70, 348),
        // straight above the centre, because y grows downward.
        for (int k = 0; k < 10; ++k) {
            float r = k % 2 ? 26.0f : 62.0f;
            float a = -1.5708f + k * 3.14159f / 5;
            star.push_back({70 + r * std::cos(a), 410 + r * std::sin(a)});
        }
        c.draw_polygon(star, AppColors::GOLD);
        c.draw_polygon(
            {{180, 370}, {300, 370}, {300, 345}, {370, 410}, {300, 475}, {300, 450}, {180, 450}, {220, 410}},
            AppColors::CLOTH);
    }
};
}  // namespace

// ---- gem samples

GemSample::GemSample(std::string kind, int state, std::string text)
    : Widget("gem_" + kind + "_" + state_id(state)),
      _kind(std::move(kind)),
      _state(state),
      _text(std::move(text)) {
    // The sample is a picture of a state, so it takes no pointer input, and its own focus ring is
    // off because draw_widget paints the ring for FOCUSED.
    set_mouse_filter(MouseFilter::IGNORE);
    set_focus_ring_shown(false);
}

const char* GemSample::state_id(int s) {
    static const char* ids[] = {"normal", "pressed", "selected", "disabled", "focused"};
    // The array follows the order of the state enum. Clamping gives an out-of-range state the
    // nearest valid id: -1 gives "normal" and 9 gives "focused".
    return ids[std::clamp(s, 0, STATE_COUNT - 1)];
}
// Same order and clamping as state_id(); these are the column headings of the kit page.
const char* GemSample::state_label(int s) {
    static const char* names[] = {"보통", "눌림", "선택", "꺼짐", "초점"};
    return names[std::clamp(s, 0, STATE_COUNT - 1)];
}

Rect2f GemSample::label_rect() const {
    // The flags must match those in draw_widget, or the text would be placed for a different look
    // than the one painted. FOCUSED sets none of them and so gets the plain look.
    auto st = AppButtons::style(_kind, _state == SELECTED, _state == PRESSED, _state != DISABLED);
    return st->content_rect({0, 0, size().x, size().y});
}

void GemSample::draw_widget(Canvas& canvas) {
    Rect2f r{0, 0, size().x, size().y};
    AppButtons::draw(canvas, r, _kind, _state == SELECTED, _state == PRESSED, _state != DISABLED);
    // Painted after the button so that the ring lies on top of it.
    if (_state == FOCUSED) AppButtons::focus_ring()->draw(canvas, r);
    const Font* f = font();
    // Without a font the button body stays, just without its text.
    if (!f) return;
    float fs = font_size();
    Rect2f lr = label_rect();
    // Cut first and measured afterwards, so the centring uses the width of the text that is really
    // drawn.
    std::string t = f->cut(_text, fs, lr.w);
    float w = f->measure(t, fs);
    Color c = AppButtons::text_color(_kind);
    if (_state == DISABLED) c = AppColors::a(c, 0.6f);
    // Both coordinates are whole units: a label area at x 12, 100 wide, with text 61 wide gives
    // 31.5, rounded to 32.
    canvas.draw_text(*f, {std::round(lr.x + (lr.w - w) / 2), AppSpace::baseline(*f, fs, lr.y + lr.h / 2)}, t,
                     fs, c);
}

// Kinds are compared exactly; "normal" and any unknown kind fall through to the last text.
const char* GalleryScene::kind_label(std::string_view kind) {
    if (kind == "action") return "쏘기";
    if (kind == "warn") return "나가기";
    if (kind == "daruv") return "zu에게";
    if (kind == "gold") return "금빛";
    if (kind == "brass") return "놋쇠";
    if (kind == "felt") return "펠트";
    if (kind == "felt_gold") return "금빛 펠트";
    return "확인";
}

// ---- kit page

std::unique_ptr<Widget> GalleryScene::kit_page() {
    auto root = std::make_unique<PageRoot>("Gallery");
    // Stays valid after the return, since that moves the owning pointer and not the widget.
    Widget* r = root.get();
    auto* title = label(r, "카롬 UI 도구 모음", {32, 12, 900, 64}, 44, AppColors::FG, "Title");
    AppFonts::as_title(*title);
    label(r, AppInfo::version_text(), {700, 24, 380, 44}, 24, AppColors::MUTED, "Version")
        ->set_align(HAlign::RIGHT);
    // Columns step by 176 with buttons 164 wide, leaving gaps of 12; rows step by 88 with a height
    // of 72, leaving 16. The last column ends at 200 + 4 * 176 + 164 = 1068, clear of the notice
    // column at 1110.
    const float x0 = 200, col_w = 176, bw = 164, y0 = 136, row_h = 88, bh = 72;
    for (int s = 0; s < GemSample::STATE_COUNT; ++s) {
        auto* h = label(r, GemSample::state_label(s), {x0 + s * col_w, 88, bw, 40}, 26, AppColors::MUTED,
                        std::string("head_") + GemSample::state_id(s));
        h->set_align(HAlign::CENTER);
    }
    // The bound is the size of AppButtons::KINDS and has to change with it, or a row is missed or
    // read past the end.
    for (int k = 0; k < 8; ++k) {
        std::string kind(AppButtons::KINDS[k]);
        label(r, kind, {32, y0 + k * row_h, 160, bh}, 24, AppColors::MUTED, "kind_" + kind);
        for (int s = 0; s < GemSample::STATE_COUNT; ++s) {
            auto* g = r->add(std::make_unique<GemSample>(kind, s, kind_label(kind)));
            g->set_rect({x0 + s * col_w, y0 + k * row_h, bw, bh});
            g->set_font_size(28);
        }
    }
    // Right side: notice lines in a narrow column.
    const float rx = 1110;
    auto* nh = label(r, "알려 드려요", {rx, 88, 380, 44}, 30, AppColors::GOLD, "NoticeTitle");
    AppFonts::as_title(*nh);
    auto* col = r->add(std::make_unique<VBox>("Notice"));
    col->set_rect({rx, 140, 370, 700});
    col->set_gap(12);
    for (std::size_t i = 0; i < AppInfo::NOTICE.size(); ++i) {
        // keep_all() joins the letters of Korean words, so the wrapped lines break at spaces and
        // not inside a word.
        auto* l = col->add(
            std::make_unique<Label>(AppFonts::keep_all(AppInfo::NOTICE[i]), "notice" + std::to_string(i)));
        l->set_wrap(true);
        l->set_font_size(24);
        l->set_color(AppColors::FG);
    }
    auto* cut = label(r, "세 쿠션 대회 결승전 다시 보기 - 마지막 이닝의 뒤돌리기와 되돌아오기 모음",
                      {1510, 88, 390, 48}, 34, AppColors::FG, "LongTitle");
    // The title is much longer than its 390 units at size 34, so it shows how cut text looks.
    cut->set_cut(true);
    AppFonts::as_title(*cut);
    auto* shapes = r->add(std::make_unique<Shapes>());
    // The fixed coordinates in Shapes are local and reach about 380 by 475, which this rectangle
    // holds.
    shapes->set_rect({1510, 170, 390, 500});
    return root;
}

// ---- widgets page

namespace {
// A button that shows the focused look while the real focus sits in the text field being composed.
class FocusShownButton : public Button {
public:
    using Button::Button;

protected:
    void draw_widget(Canvas& canvas) override {
        Button::draw_widget(canvas);
        // Drawn over the normal button whether or not it has the focus; a button without a focus
        // look gets nothing extra.
        if (const BoxLook* fl = focus_look()) fl->draw(canvas, {0, 0, size().x, size().y});
    }
};

// Adds the caption first and then the field, so the caption stands above it in the column. The
// name goes to the field itself, while the caption gets the "_caption" suffix, so a search by name
// finds the field.
LineEdit* field(VBox* col, const std::string& caption, const std::string& name,
                const std::string& placeholder) {
    auto* c = col->add(std::make_unique<Label>(caption, name + "_caption"));
    c->set_font_size(26);
    c->set_color(AppColors::MUTED);
    auto* e = col->add(std::make_unique<LineEdit>(name));
    e->set_placeholder(placeholder);
    // Only the height is demanded here; the zero leaves the width to the column.
    e->set_custom_minimum_size({0, AppSpace::BTN});
    return e;
}
}  // namespace

std::unique_ptr<Widget> GalleryScene::widgets_page() {
    auto root = std::make_unique<PageRoot>("Widgets");
    Widget* r = root.get();
    auto* title = label(r, "위젯 모음", {32, 12, 600, 64}, 44, AppColors::FG, "Title");
    AppFonts::as_title(*title);

    // Left: the form.
    auto* card = r->add(std::make_unique<PanelContainer>("Form"));
    card->set_rect({32, 88, 640, 760});
    auto* col = card->add(std::make_unique<VBox>("FormColumn"));
    col->set_gap(8);
    auto* id = field(col, "아이디", "login_id", "아이디를 넣어 주세요");
    id->set_text("zu_player");
    auto* pw = field(col, "비밀번호", "login_pw", "비밀번호");
    pw->set_masked(true);
    pw->set_text("billiard3");
    auto* nick = field(col, "별명 (한글 조합 중)", "nick", "별명");
    // The two characters set next leave room under this limit for the syllables that prime_widgets
    // types.
    nick->set_max_length(12);
    nick->set_text("당구");
    auto* empty = field(col, "방 제목", "room_title", "비워 두면 자동으로 정해져요");
    (void)empty;
    auto* ro = field(col, "서버 (읽기 전용)", "server", "");
    ro->set_text("wss://localhost:47800");
    ro->set_read_only(true);
    auto* toggles = col->add(std::make_unique<HBox>("Toggles"));
    toggles->set_gap(24);
    auto* cb = toggles->add(std::make_unique<CheckBox>("조준선", "aim_line"));
    cb->set_checked(true, false);
    toggles->add(std::make_unique<CheckBox>("고스트 공", "ghost_ball"));
    auto* sw = toggles->add(std::make_unique<Switch>("음악", "music"));
    sw->set_checked(true, false);

    // Middle: buttons in every state, and the popup's anchor.
    auto* bcol = r->add(std::make_unique<VBox>("ButtonColumn"));
    bcol->set_rect({712, 88, 420, 760});
    bcol->set_gap(16);
    // The name does more than identify the button: the loop below compares it to give
    // "btn_focused" the FocusShownButton class, "btn_menu" the selected look and "btn_disabled"
    // the disabled state. Renaming an entry means changing those comparisons too.
    struct B {
        const char* name;
        const char* text;
        const char* kind;
    };
    const B bs[] = {{"btn_normal", "보통", "normal"},   {"btn_pressed", "누르는 중", "normal"},
                    {"btn_disabled", "꺼짐", "normal"}, {"btn_focused", "초점 (패드)", "normal"},
                    {"btn_action", "쏘기", "action"},   {"btn_menu", "사람 메뉴 ▶", "gold"}};
    for (const auto& b : bs) {
        std::unique_ptr<Button> btn = std::string(b.name) == "btn_focused"
                                          ? std::make_unique<FocusShownButton>(b.text, b.name)
                                          : std::make_unique<Button>(b.text, b.name);
        btn->set_custom_minimum_size({0, 88});
        AppButtons::apply(*btn, b.kind, std::string(b.name) == "btn_menu");
        // add() takes over the button and leaves btn empty, so later changes go through p.
        Button* p = bcol->add(std::move(btn));
        if (std::string(b.name) == "btn_disabled") p->set_disabled(true);
    }

    // Right: a scroll list of 40 rows.
    auto* lh = label(r, "방 목록", {1172, 88, 400, 44}, 30, AppColors::GOLD, "ListTitle");
    AppFonts::as_title(*lh);
    auto* area = r->add(std::make_unique<ScrollArea>("RoomList"));
    area->set_rect({1172, 140, 716, 708});
    auto* list = area->add(std::make_unique<VBox>("Rows"));
    list->set_gap(8);
    // The text varies with i: points run from 5 to 30 in steps of 5, and every third room has a
    // free place. Row 7 gives 5 + 1 * 5 = 10 points, and 7 % 3 = 1 makes it a full room.
    for (int i = 1; i <= 40; ++i) {
        auto* row = list->add(std::make_unique<PanelContainer>("row" + std::to_string(i)));
        auto* l = row->add(std::make_unique<Label>("방 " + std::to_string(i) + " · 3쿠션 " +
                                                       std::to_string(5 + i % 6 * 5) + "점 · " +
                                                       (i % 3 ? "2/2명" : "1/2명 · 들어갈 수 있어요"),
                                                   "row_label"));
        l->set_font_size(26);
        l->set_cut(true);
        l->set_custom_minimum_size({0, 40});
    }

    // The popup menu beside the gold button, and a confirmation dialog over the list.
    auto* menu = r->add(std::make_unique<PopupMenu>("PersonMenu"));
    menu->add_item("귓속말 보내기", 1);
    menu->add_item("친구로 추가", 2);
    menu->add_item("차단하기", 3);
    menu->add_item("신고하기 (준비 중)", 4, true);
    auto* dlg = r->add(std::make_unique<ConfirmDialog>(
        AppFonts::keep_all("정말 방을 나갈까요? 진행 중인 경기는 기권으로 끝나요."), "나가기", "남기"));
    // Covers the upper 400 units of the room list, leaving the form and the button column in view.
    // The card width of 600 fits inside the 716 available.
    dlg->set_area({1172, 140, 716, 400});
    dlg->set_card_width(600);
    // The touch that prime_widgets puts on "btn_pressed" falls outside this area and must not
    // close the dialog.
    dlg->set_close_on_outside(false);
    AppButtons::apply(*dlg->yes_button(), "warn");
    AppButtons::apply(*dlg->no_button(), "normal");
    dlg->yes_button()->set_custom_minimum_size({0, 88});
    dlg->no_button()->set_custom_minimum_size({0, 88});
    return root;
}

void GalleryScene::prime_widgets(SceneTree& tree, Widget& page, int stage) {
    // The code below reads positions with global_rect(), so the containers must have placed their
    // children first. A widget that is not found is skipped without an error.
    Container::layout_tree(&page);
    if (stage == 1) {
        auto* menu = page.find<PopupMenu>("PersonMenu");
        auto* anchor = page.find<Button>("btn_menu");
        if (menu && anchor) menu->popup_beside(anchor->global_rect(), false);
        if (auto* list = page.find<ScrollArea>("RoomList")) list->set_scroll(180);
        // Keeps the second call from opening the dialog and sending the touch and the text again.
        return;
    }
    // Any stage other than 1 comes here, not just 0.
    if (auto* dlg = page.find<ConfirmDialog>("Confirm")) dlg->open();
    // A finger held down on one button: its pressed state (a touch leaves the keyboard focus where it is).
    if (auto* pressed = page.find<Button>("btn_pressed"))
        tree.inject(InputEvent::touch(0, pressed->global_rect().center(), true));
    // Korean typed into the nickname field, the last syllable still being composed.
    if (auto* nick = page.find<LineEdit>("nick")) {
        // Typed text goes to the focused widget, so the focus has to be taken before the events
        // are sent.
        nick->grab_focus();
        tree.inject(InputEvent::text_input("왕"));
        // The two edits are steps of one composition, the second replacing the first. No text
        // input follows, so the syllable stays uncommitted, unlike the one before it.
        tree.inject(InputEvent::text_edit("ㅈ", 1, 0));
        tree.inject(InputEvent::text_edit("주", 1, 0));
    }
}
