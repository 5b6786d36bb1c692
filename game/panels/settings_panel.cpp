/*
 * Builds a full-screen settings page: a header, a column of tab buttons and one content area in
 * which a single page is visible at a time. The basic and advanced pages are made from rows whose
 * closures read a setting, step it and tell whether it may change now. A press goes through
 * _step(), which runs the closure, saves the game settings and calls refresh(), so what the page
 * shows is read back from the game after the change. The game pointer has to be set before
 * anything is built; until then _build() does nothing and refresh() tries again. The static
 * helpers for the frame, rows and steppers need no panel instance.
 */
#include "game/panels/settings_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "engine/widgets/scroll_area.h"
#include "game/game_main.h"
#include "game/game_sound.h"
#include "game/panels/daruv_panel.h"
#include "game/panels/pad_input.h"
#include "game/panels/sound_settings_panel.h"
#include "game/panels/view_switch.h"
#include "render/render_compat.h"
#include "shot/cloth_levels.h"
#include "shot/stroke_type.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_info.h"
#include "ui/app_space.h"
#include "ui/device.h"
#include "ui/ui_theme.h"

namespace {

// A plain filled box; the background stops the pointer, the header lets it through.
class Fill : public Control {
public:
    Fill(std::string name, Color fill, bool bottom_line)
        : Control(std::move(name)), _fill(fill), _line(bottom_line) {}
    void draw(Canvas& c) override {
        c.draw_rect({0, 0, size().x, size().y}, _fill);
        // Drawn after the fill and inside the box, so the line takes the lowest 2 units instead of
        // adding to the height.
        if (_line) c.draw_rect({0, size().y - 2, size().x, 2}, AppColors::LINE);
    }
    // The page's background over the whole screen hides what lies under the page.
    bool covers_canvas() const override {
        // A translucent fill lets the screen below show through, and outside a tree there is no
        // canvas size to compare with, so both answer no.
        if (_fill.a < 1.0f || !tree()) return false;
        const Transform2D t = global_transform();
        // With rotation or shear the bounding rectangle can be larger than the area really filled,
        // so the edge test below would claim too much.
        if (t.b != 0 || t.c != 0) return false;
        const Rect2f r = global_rect();
        const Vec2f cs = tree()->canvas_size();
        // An exact fit counts as covering; a gap at one edge is enough to answer no.
        return r.x <= 0 && r.y <= 0 && r.right() >= cs.x && r.bottom() >= cs.y;
    }

private:
    Color _fill;
    bool _line;
};

std::shared_ptr<FlatLook> content_look() {
    BoxStyle s = BoxStyle::filled(AppColors::SURFACE, 16);
    s.set_border(AppColors::LINE, 2);
    return std::make_shared<FlatLook>(s, 0);
}

// A vertical scroll area holding a margin of GROUP around a list with GAP between rows.
std::unique_ptr<ScrollArea> scroll_list(VBox** list_out) {
    auto sa = std::make_unique<ScrollArea>();
    auto margin = std::make_unique<MarginContainer>(AppSpace::GROUP);
    auto list = std::make_unique<VBox>();
    // The raw pointer is taken before the list is moved into the margin. It stays valid through
    // both moves, because only ownership changes hands, and lives as long as the returned scroll
    // area keeps its content.
    list->set_gap(SettingsPanel::GAP);
    *list_out = list.get();
    margin->add(std::move(list));
    sa->add(std::move(margin));
    return sa;
}

// The format must hold exactly one conversion for a double. Text over 63 characters is cut by
// snprintf rather than written past the buffer.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Same as fmt() for one int; a literal percent sign is written as %%, so "%d%%" with 30 gives
// "30%".
std::string fmt_i(const char* f, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SwitchButton and RowIcon

SettingsPanel::SwitchButton::SwitchButton() : Button("", "Switch") {
    // All states share one default look, because draw_widget() itself shows on, off and disabled;
    // only the focus ring comes from a look.
    auto none = std::make_shared<FlatLook>();
    for (int s = 0; s < BUTTON_STATE_COUNT; ++s) set_look(static_cast<ButtonState>(s), none);
    set_focus_look(AppButtons::focus_ring());
    set_custom_minimum_size({290, 96});
}

// Changes the picture only and emits nothing. A press does not flip the switch by itself either:
// _step() changes the setting and _apply_values() then hands the new state in here, so a refused
// press leaves the switch as it was.
void SettingsPanel::SwitchButton::set_on(bool v) {
    if (v == on) return;
    on = v;
    queue_redraw();
}

// The same size is set in the constructor, so the two have to change together. At this width the
// pill, its 8 margin and the 20 gap leave 290 - 8 - 132 - 20 = 130 for the word.
Vec2f SettingsPanel::SwitchButton::minimum_size() const { return {290, 96}; }

void SettingsPanel::SwitchButton::draw_widget(Canvas& c) {
    Button::draw_widget(c);
    const float alpha = disabled() ? 0.45f : 1.0f;
    // Dims the pill and the word together when disabled. The base drawing above is outside the
    // modulation, and the pop at the end must match this push on every path.
    c.push_modulate({1, 1, 1, alpha});
    const float pw = 132, ph = 64;
    const Rect2f pill{size().x - 8 - pw, (size().y - ph) / 2, pw, ph};
    BoxStyle st = BoxStyle::filled(on ? AppColors::GOLD : AppColors::SURFACE_2, ph / 2);
    st.set_border(on ? AppColors::GOLD : AppColors::LINE, 2);
    c.draw_box(pill, st);
    // The knob sits at the centre of a rounded end: half the height is 32, hence the offsets of 32
    // below, and the radius 32 - 9 = 23 leaves a rim of 9 around it.
    const float kr = ph / 2 - 9;
    const float cy = pill.y + ph / 2;
    const float kx = on ? pill.x + pw - 32 : pill.x + 32;
    c.draw_circle({kx, cy}, kr, on ? AppColors::BG : AppColors::MUTED);
    if (auto f = AppFonts::body()) {
        const std::string word = on ? "켜짐" : "꺼짐";
        const float w = f->measure(word, FS);
        // The word is right-aligned against the pill by its measured width, so its end stays 20
        // from the pill whichever word is shown.
        c.draw_text(*f, {pill.x - 20 - w, AppSpace::baseline(*f, FS, cy)}, word, FS,
                    on ? AppColors::GOLD : AppColors::MUTED);
    }
    c.pop_modulate();
}

SettingsPanel::RowIcon::RowIcon(std::string k) : Control("RowIcon"), kind(std::move(k)) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_custom_minimum_size({60, 96});
}

// The kinds are the icon names given in _make_rows(); an unknown kind draws nothing but still
// takes its 60 units in the row.
void SettingsPanel::RowIcon::draw(Canvas& c) {
    const Vec2f m = size() * 0.5f;
    const Color col = AppColors::FG;
    if (kind == "aim") {
        // Dashes 6 long every 10, the last one cut at the end of the 52-unit line.
        const float x0 = m.x - 26, x1 = m.x + 26;
        for (float x = x0; x < x1; x += 10) c.draw_line({x, m.y}, {std::min(x + 6, x1), m.y}, col, 3);
    } else if (kind == "ghost") {
        for (int i = 0; i < 12; ++i) {
            // Twelve arcs start 30 degrees apart and each spans 0.55 of that, 16.5 degrees, which
            // leaves gaps of 13.5 and gives a dashed circle.
            const float a0 = static_cast<float>(i * 2 * std::numbers::pi / 12);
            c.draw_arc(m, 15, a0, a0 + static_cast<float>(0.55 * 2 * std::numbers::pi / 12), col, 2.5f);
        }
    } else if (kind == "assist") {
        c.draw_polyline({{m.x - 26, m.y + 12}, {m.x, m.y - 12}, {m.x + 26, m.y + 12}}, col, 3);
    }
}

// ---------------------------------------------------------------------------------------------
// Static helpers

SettingsPanel::Chrome SettingsPanel::make_chrome(Control& host, const std::string& title_text) {
    // The host owns all the parts; the returned struct holds plain pointers that are good only
    // while the host keeps them. Nothing is placed or connected here: the caller runs
    // layout_chrome() and connects the close button.
    Chrome c;
    auto bg = std::make_unique<Fill>("Bg", AppColors::BG, false);
    bg->set_mouse_filter(MouseFilter::STOP);
    c.bg = host.add(std::move(bg));
    auto head = std::make_unique<Fill>("Head", AppColors::SURFACE, true);
    head->set_mouse_filter(MouseFilter::IGNORE);
    c.head = host.add(std::move(head));
    auto title = std::make_unique<Label>(title_text, "Title");
    title->set_font_size(FS_TITLE);
    title->set_color(AppColors::FG);
    title->set_align(HAlign::LEFT, VAlign::CENTER);
    title->set_cut(true);
    title->set_mouse_filter(MouseFilter::IGNORE);
    AppFonts::as_title(*title);
    c.title = host.add(std::move(title));
    c.close = host.add(make_button("닫기", {CLOSE_W, ROW_H}));
    auto content = std::make_unique<PanelContainer>("Content");
    content->set_look(content_look());
    content->set_clip_contents(true);
    c.content = host.add(std::move(content));
    return c;
}

// Can be run again on each size change, since the rectangles are computed from the size alone. A
// left_w of 0 means no side column.
void SettingsPanel::layout_chrome(Chrome& c, Vec2f size, float left_w) {
    const float W = size.x, H = size.y;
    auto put = [](Control* ctl, Rect2f r) {
        // Null parts are skipped, so a partly filled Chrome can be laid out too.
        if (ctl) ctl->set_rect(AppSpace::snap(r));
    };
    put(c.bg, {0, 0, W, H});
    put(c.head, {0, 0, W, HEAD_H});
    put(c.title, {AppSpace::EDGE + AppSpace::PAD, 0, std::max(W - 304, 100.0f), HEAD_H});
    put(c.close, {W - CLOSE_W - 16, (HEAD_H - ROW_H) / 2, CLOSE_W, ROW_H});
    // With a side column of 200 the content starts at 16 + 200 + 24 = 240, without one at 16. For
    // a width of 1000 that leaves 744 or 968, and a very small window still gets 100.
    const float x0 = 16 + (left_w > 0 ? left_w + 24 : 0);
    const float y0 = HEAD_H + 24;
    put(c.content, {x0, y0, std::max(W - 16 - x0, 100.0f), std::max(H - 16 - y0, 100.0f)});
}

void SettingsPanel::style_button(Button& b, float fs, bool selected) {
    b.set_font_size(fs);
    AppButtons::apply(b, "normal", selected);
    b.set_text_color_all(AppColors::FG);
    // Has to follow set_text_color_all(), which would otherwise put the full text colour on the
    // disabled state as well.
    b.set_text_color(ButtonState::DISABLED, AppColors::a(AppColors::MUTED, 0.5f));
}

std::unique_ptr<Button> SettingsPanel::make_button(const std::string& text, Vec2f minsize) {
    auto b = std::make_unique<Button>(text);
    b->set_custom_minimum_size(minsize);
    style_button(*b);
    return b;
}

// Returns the left part of a row. The text column expands, so controls the caller adds afterwards
// end up at the right. An empty icon or description adds no child at all.
std::unique_ptr<HBox> SettingsPanel::make_row(const std::string& label, const std::string& desc,
                                              const std::string& icon) {
    auto row = std::make_unique<HBox>("Row");
    row->set_gap(GAP);
    row->set_custom_minimum_size({0, ROW_H});
    row->set_h_expand(true);
    if (!icon.empty()) row->add(std::make_unique<RowIcon>(icon));
    auto col = std::make_unique<VBox>("Text");
    col->set_gap(4);
    col->set_alignment(BoxAlign::CENTER);
    col->set_h_expand(true);
    auto l = std::make_unique<Label>(label, "Label");
    l->set_font_size(FS);
    l->set_color(AppColors::FG);
    l->set_mouse_filter(MouseFilter::IGNORE);
    col->add(std::move(l));
    if (!desc.empty()) {
        // _populate() looks this label up by the name "Desc" to swap its text for a note, so the
        // name is part of the contract between the two.
        auto d = std::make_unique<Label>(AppFonts::keep_all(desc), "Desc");
        d->set_font_size(FS_DESC);
        d->set_color(AppColors::MUTED);
        d->set_wrap(true);
        d->set_mouse_filter(MouseFilter::IGNORE);
        col->add(std::move(d));
    }
    row->add(std::move(col));
    return row;
}

// Adds the three controls to the box, which owns them, and returns them in the order left, value,
// right; _populate() casts them by that position. The value label starts empty.
std::array<Control*, 3> SettingsPanel::add_stepper(HBox& box, std::function<void(int)> on_step) {
    auto left = make_button("◀", {ROW_H, ROW_H});
    auto value = std::make_unique<Label>("", "Value");
    value->set_font_size(FS);
    value->set_color(AppColors::FG);
    value->set_align(HAlign::CENTER, VAlign::CENTER);
    value->set_cut(true);
    value->set_custom_minimum_size({VAL_W, ROW_H});
    value->set_mouse_filter(MouseFilter::IGNORE);
    auto right = make_button("▶", {ROW_H, ROW_H});
    // Each closure holds its own copy of on_step, so the caller's function object need not outlive
    // this call. The button is its own connection owner.
    left->pressed.connect(left.get(), [on_step] { on_step(-1); });
    right->pressed.connect(right.get(), [on_step] { on_step(+1); });
    Button* l = box.add(std::move(left));
    Label* v = box.add(std::move(value));
    Button* r = box.add(std::move(right));
    return {l, v, r};
}

namespace {
// Loads the online settings file; one that is there but could not be read whole says so (a missing
// one is quiet). What could be read is kept.
void load_online_file(ConfigFile& f, const std::string& path) {
    if (f.load(path) || f.missing()) return;
    std::printf("[설정] %s 파일을 다 읽지 못했어요: %s\n", SettingsPanel::ONLINE_FILE, f.error().c_str());
    std::fflush(stdout);
}
}  // namespace

// A missing file or key reads as false, which means the bubbles are shown.
bool SettingsPanel::read_hide_bubbles() {
    ConfigFile f;
    load_online_file(f, Paths::user_file(ONLINE_FILE));
    return f.get_bool("daruv", "hide_bubbles", false);
}

// True only when the file was both read for update and saved. If the first fails the save is
// skipped, and either failure ends in the same log line with the file's own error.
bool SettingsPanel::write_hide_bubbles(bool hide) {
    ConfigFile f;
    const std::string path = Paths::user_file(ONLINE_FILE);
    // A missing file starts empty and every other section and key is kept; a file that is there but could
    // not be read whole is left as it is.
    bool saved = f.load_for_update(path);
    if (saved) {
        f.set_bool("daruv", "hide_bubbles", hide);
        saved = f.save(path);
    }
    if (saved) return true;
    std::printf("[설정] %s 저장 실패: %s\n", ONLINE_FILE, f.error().c_str());
    std::fflush(stdout);
    return false;
}

// ---------------------------------------------------------------------------------------------
// The panel

SettingsPanel::SettingsPanel() : Container("SettingsPanel") {
    set_mouse_filter(MouseFilter::STOP);
    set_theme(UiTheme::make());
}

void SettingsPanel::ready() {
    // Takes the parent's size before building; a parent that is not a Control leaves the rectangle
    // alone.
    if (auto* p = dynamic_cast<Control*>(parent())) set_rect({0, 0, p->size().x, p->size().y});
    _build();
}

// The live panel's value wins over the file, so the row agrees with what is on screen; the file is
// asked only when there is no such panel.
bool SettingsPanel::_hide_bubbles() const {
    if (game && game->_daruv_panel) return game->_daruv_panel->hide_bubbles;
    return read_hide_bubbles();
}

// With a live panel the flip goes through it, so its state and the setting change together.
// Without one the file is read, flipped and written. A file that cannot be read whole makes the
// write fail, and the notice appears.
void SettingsPanel::_toggle_bubbles() {
    bool saved = false;
    if (game && game->_daruv_panel) saved = game->_daruv_panel->_toggle_hide();
    else saved = write_hide_bubbles(!read_hide_bubbles());
    if (!saved) show_notice("말풍선 설정을 저장하지 못했어요");
}

// Makes the descriptions only, without controls; _populate() adds those. refresh() also calls this
// just to compare labels, so it must not change any setting. The closures capture plain pointers
// and read the game at the time they are called.
std::vector<SettingsPanel::Row> SettingsPanel::_make_rows() {
    std::vector<Row> rows;
    GameMain* g = game;
    if (!g) return rows;
    auto always = [] { return true; };
    auto assist_on = [g] { return !g->online && !g->is_lesson(); };
    auto add = [&rows](Row r) { rows.push_back(std::move(r)); };

    Row r;
    r = {};
    r.label = "천 속도", r.tab = "basic";
    r.val = [g] { return ClothLevels::level_name(g->cloth_level); };
    // Stops at the ends instead of wrapping: at level 0 the left button gives clamp(-1) = 0.
    r.step = [g](int d) { g->set_cloth_level(std::clamp(g->cloth_level + d, 0, ClothLevels::COUNT - 1)); };
    r.on = [g] { return g->online == nullptr; };
    add(r);

    r = {};
    r.label = "힘 곡선", r.tab = "advanced", r.desc = "힘 막대를 누를 때 커지는 빠르기";
    r.val = [] { return std::string(ShotInput::linear.load() ? "고르게" : "부드럽게"); };
    // The direction is ignored because there are two values: either button switches to the other
    // one. The other two-valued rows work the same way.
    r.step = [g](int) { g->set_power_curve(!ShotInput::linear.load()); };
    r.on = always;
    add(r);

    r = {};
    r.label = "스트로크", r.tab = "advanced", r.desc = "큐를 미는 길이";
    r.val = [g] { return StrokeType::stroke_name(g->input.stroke); };
    r.step = [g](int d) {
        const int n = static_cast<int>(StrokeType::NAMES.size());
        g->input.set_stroke(((g->input.stroke + d) % n + n) % n);
    };
    // The stroke can be changed only while aiming; in other states the buttons are disabled and
    // _step() refuses as well.
    r.on = [g] { return g->state == GameMain::AIM; };
    add(r);

    r = {};
    r.label = "예비 스트로크", r.tab = "advanced", r.desc = "치기 전에 큐를 흔드는 횟수";
    r.val = [g] { return g->practice_count == 0 ? std::string("꺼짐") : fmt_i("%d번", g->practice_count); };
    // Wraps through 0 to 3. The extra + 4 is needed because % keeps the sign in C++: from 0, a
    // step of -1 gives -1 % 4 = -1, then 3. The stroke and view rows wrap in the same manner.
    r.step = [g](int d) { g->practice_count = ((g->practice_count + d) % 4 + 4) % 4; };
    r.on = always;
    add(r);

    r = {};
    r.label = "시점", r.tab = "basic", r.desc = "고정: 당구대 가로 그대로 · 자동: 큐가 늘 화면 위쪽";
    r.val = [g] { return std::string(GameMain::VIEW_NAMES[std::clamp(g->view_setting, 0, 1)]); };
    r.step = [g](int d) {
        const int n = static_cast<int>(GameMain::VIEW_NAMES.size());
        g->set_view_setting(((g->view_setting + d) % n + n) % n);
    };
    r.on = always;
    add(r);

    struct Sw {
        const char* label;
        const char* icon;
        bool AssistOptions::*field;
    };
    for (const Sw& s :
         {Sw{"겨냥선", "aim", &AssistOptions::aim_line}, Sw{"그림자볼", "ghost", &AssistOptions::ghost_ball},
          Sw{"보조선", "assist", &AssistOptions::assist_line}}) {
        r = {};
        r.label = s.label, r.tab = "basic", r.icon = s.icon, r.kind = "switch";
        // Copied out of the loop variable, because the closures outlive both s and the temporary
        // list it refers to.
        auto field = s.field;
        r.state = [g, field] { return g->assist.*field; };
        r.step = [g, field](int) {
            // One flag is flipped on a copy and the whole set is handed over, so the change goes
            // through set_assist() and the other two flags keep their values.
            AssistOptions a = g->assist.copy();
            a.*field = !(a.*field);
            g->set_assist(a);
        };
        r.on = assist_on;
        add(r);
    }

    r = {};
    r.label = "zu 말풍선", r.tab = "basic";
    r.val = [this] { return std::string(_hide_bubbles() ? "숨김" : "보임"); };
    r.step = [this](int) { _toggle_bubbles(); };
    r.on = always;
    add(r);

    r = {};
    r.label = "쿠션 반발", r.tab = "advanced", r.num = true;
    // In an online game a fixed text stands in place of the local number, and the row cannot be
    // stepped.
    r.val = [g] { return g->online ? std::string("서버 기본값") : fmt("%.2f", g->cushion_e); };
    r.step = [g](int d) { g->set_cushion_e(g->cushion_e + 0.01 * d); };
    r.on = [g] { return g->online == nullptr; };
    add(r);

    GameViewSwitch* vs = nullptr;
    for (Node* ch : g->children())
        if (auto* s = dynamic_cast<GameViewSwitch*>(ch)) vs = s;
    // The row exists only while the switch allows it, so the number of rows can differ between two
    // calls; refresh() notices that and rebuilds.
    if (vs && vs->allowed) {
        r = {};
        r.label = "화면", r.tab = "advanced", r.desc = "PC에서만 3D", r.num = true;
        r.val = [vs] { return std::string(vs->is_3d ? "3D" : "2D"); };
        r.step = [this, vs](int) {
            // The refusal is explained in the row's own description, found by its label, so this
            // text must stay equal to r.label above.
            if (vs->toggle() == GameViewSwitch::Toggle::NO_3D) note_row("화면", GameViewSwitch::NO_3D_TEXT);
        };
        r.on = always;
        add(r);
    }

    if (RENDER_ROW_ON_PHONE || Device::keyboard_hints()) {
        r = {};
        r.label = "그리기 방식", r.tab = "advanced", r.desc = "화면에 줄이 생기면 바꿔 보기";
        r.val = [g] { return RenderCompat::label(g->render_mode); };
        r.step = [g](int d) { g->set_render_mode(RenderCompat::step(g->render_mode, d)); };
        r.on = always;
        add(r);
    }

    if (Device::keyboard_hints()) {
        r = {};
        r.label = "패드 무감 구역", r.tab = "advanced",
        r.desc = "게임패드 막대를 조금 밀어도 움직이지 않는 범위";
        r.num = true;
        // Returns a reference to the live layer's value, or to the game's stored one while there
        // is no layer. The choice is made anew at each call, so a layer that appears later is
        // picked up. The explicit return type matters: without it the lambda would return a copy
        // and the step would change nothing.
        auto dz = [g]() -> double& { return g->pad ? g->pad->deadzone : g->_pad_deadzone; };
        r.val = [dz] { return fmt_i("%d%%", static_cast<int>(std::lround(dz() * 100.0))); };
        r.step = [dz](int d) {
            // Rounds to a multiple of 0.05, so repeated steps do not gather error and an odd value
            // falls back on the grid: 0.32 stepped up is 0.37, 7.4 steps, giving 0.35. The clamp
            // then holds it at 0.15 to 0.6.
            double v = std::round((dz() + 0.05 * d) / 0.05) * 0.05;
            dz() = std::clamp(v, PadInput::DEADZONE_MIN, PadInput::DEADZONE_MAX);
        };
        r.on = always;
        add(r);
    }

    r = {};
    r.label = "목적구 자동 고르기", r.tab = "advanced", r.desc = "샷이 끝나면 맞히기 쉬운 목적구를 골라 줌";
    r.val = [g] { return std::string(g->auto_target_on ? "켬" : "끔"); };
    r.step = [g](int) { g->auto_target_on = !g->auto_target_on; };
    r.on = always;
    add(r);

    r = {};
    r.label = "패드 안내", r.tab = "advanced", r.desc = "게임패드 단추 안내";
    // Chosen at each call and returned by reference, for the same reasons as the dead zone above.
    auto guide = [g]() -> bool& { return g->pad ? g->pad->guide_open : g->_pad_guide; };
    r.val = [guide] { return std::string(guide() ? "보임" : "접음"); };
    r.step = [guide](int) { guide() = !guide(); };
    r.on = always;
    add(r);
    return rows;
}

void SettingsPanel::_build() {
    // Builds once. Without a game it returns before setting the flag, so a later call can still do
    // the work.
    if (_built || !game) return;
    _built = true;
    _chrome = make_chrome(*this, "설정");
    _chrome.close->pressed.connect(this, [this] { closed.emit(); });
    auto notice = std::make_unique<Label>("", "Notice");
    notice->set_font_size(FS_DESC);
    notice->set_color(AppColors::WARN);
    notice->set_align(HAlign::RIGHT, VAlign::CENTER);
    notice->set_cut(true);
    notice->set_mouse_filter(MouseFilter::IGNORE);
    _notice = add(std::move(notice));
    for (size_t i = 0; i < TABS.size(); ++i) {
        auto b = make_button(TAB_NAMES[i], {TAB_W, TAB_H});
        // A copy for the closure to own, since the handler runs long after the loop.
        const std::string t = TABS[i];
        b->set_name(std::string("Tab_") + t);
        b->pressed.connect(this, [this, t] { show_tab(t); });
        _tab_btns[t] = add(std::move(b));
    }
    // Only these two pages go into _lists, so _populate() empties and refills them and leaves the
    // sound and info pages alone.
    for (const char* t : {"basic", "advanced"}) {
        VBox* list = nullptr;
        auto sa = scroll_list(&list);
        sa->set_name(std::string("Page_") + t);
        _lists[t] = list;
        _pages[t] = _chrome.content->add(std::move(sa));
    }
    auto sp = std::make_unique<SoundSettingsPanel>();
    sp->embedded = true;
    sp->set_name("Page_sound");
    sound_page = _chrome.content->add(std::move(sp));
    // Without game sound the page is still added, but it gets no sound bank.
    if (game->sound) sound_page->setup(&game->sound->bank());
    sound_page->save_failed.connect(this, [this] { show_notice("소리 설정을 저장하지 못했어요"); });
    _pages["sound"] = sound_page;
    {
        VBox* list = nullptr;
        auto sa = scroll_list(&list);
        sa->set_name("Page_info");
        for (std::string_view line : AppInfo::NOTICE) {
            auto l = std::make_unique<Label>(AppFonts::keep_all(line));
            l->set_wrap(true);
            l->set_font_size(FS);
            l->set_color(AppColors::FG);
            list->add(std::move(l));
        }
        auto v = std::make_unique<Label>(AppInfo::version_text());
        v->set_font_size(FS_DESC);
        v->set_color(AppColors::MUTED);
        list->add(std::move(v));
        _pages["info"] = _chrome.content->add(std::move(sa));
    }
    // Rows come before show_tab(), which may look through them for a control to focus. The tab may
    // have been chosen before the build; show_tab() kept its name and applies it now.
    _populate();
    show_tab(tab);
    layout();
}

void SettingsPanel::_populate() {
    // Old rows are kept until the end of the frame: the press that led here may still be running.
    for (auto& [t, list] : _lists) {
        while (list->child_count() > 0) _old_rows.push_back(list->remove_child(list->child(0)));
    }
    // Rebuilding twice in one frame is fine: both sets gather in _old_rows and the first deferred
    // call clears them all.
    if (!_old_rows.empty()) call_deferred([this] { _old_rows.clear(); });
    _rows = _make_rows();
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& r = _rows[i];
        auto box = make_row(r.label, r.desc, r.icon);
        // The closures keep the index, not a reference to the row, because _rows is replaced as a
        // whole on a rebuild; _step() checks the range.
        const int idx = static_cast<int>(i);
        if (r.kind == "switch") {
            auto sw = std::make_unique<SwitchButton>();
            sw->pressed.connect(this, [this, idx] { _step(idx, +1); });
            r.sw = box->add(std::move(sw));
            // Both entries point to the one switch, so focus_first() can look at btns[0] without
            // asking for the kind of row.
            r.btns = {r.sw, r.sw};
        } else {
            auto parts = add_stepper(*box, [this, idx](int d) { _step(idx, d); });
            auto* l = static_cast<Button*>(parts[0]);
            auto* rr = static_cast<Button*>(parts[2]);
            r.value = static_cast<Label*>(parts[1]);
            if (r.num) AppFonts::as_number(*r.value);
            l->set_focus_neighbor(Side::RIGHT, rr);
            rr->set_focus_neighbor(Side::LEFT, l);
            r.btns = {l, rr};
        }
        r.box = box.get();
        // Null for a row without a description; code that writes notes has to check it.
        r.desc_label = box->find<Label>("Desc", true);
        auto it = _lists.find(r.tab);
        if (it != _lists.end()) it->second->add(std::move(box));
    }
}

// Neither _build() nor _populate() fills in values, so new rows stay blank until this runs. It
// writes to the controls only and steps nothing.
void SettingsPanel::_apply_values() {
    for (Row& r : _rows) {
        // A row without a condition counts as enabled.
        const bool en = r.on ? r.on() : true;
        if (r.kind == "switch") {
            if (r.sw) {
                r.sw->set_on(r.state && r.state());
                r.sw->set_disabled(!en);
            }
        } else {
            if (r.value) {
                r.value->set_text(r.val ? r.val() : "");
                r.value->set_color(en ? AppColors::FG : AppColors::MUTED);
            }
            for (Button* b : r.btns)
                if (b) b->set_disabled(!en);
        }
    }
}

void SettingsPanel::refresh() {
    if (!_built) _build();
    if (!_built) return;
    std::vector<Row> fresh = _make_rows();
    bool same = fresh.size() == _rows.size();
    // Labels are compared in order. Rebuilding replaces the controls, including the one just
    // pressed or focused, so it is done only when the set of rows differs; otherwise the fresh
    // list is dropped and the old closures stay in use.
    for (size_t i = 0; same && i < fresh.size(); ++i) same = fresh[i].label == _rows[i].label;
    if (!same) _populate();
    _apply_values();
    if (sound_page) sound_page->refresh();
    layout();
}

Button* SettingsPanel::tab_button(const std::string& name) const {
    auto it = _tab_btns.find(name);
    return it == _tab_btns.end() ? nullptr : it->second;
}

// An unknown name falls back to "basic". Choosing a tab, even the current one, also clears row
// notes and puts the descriptions back in their muted colour.
void SettingsPanel::show_tab(const std::string& name) {
    tab = std::find(TABS.begin(), TABS.end(), name) != TABS.end() ? name : "basic";
    if (!_built) return;
    for (Row& r : _rows) {
        if (r.note.empty()) continue;
        r.note.clear();
        if (r.desc_label) {
            r.desc_label->set_text(AppFonts::keep_all(r.desc));
            r.desc_label->set_color(AppColors::MUTED);
        }
    }
    for (auto& [t, page] : _pages) page->set_visible(t == tab);
    for (auto& [t, b] : _tab_btns) style_button(*b, FS, t == tab);
    if (tab == "sound" && sound_page) sound_page->refresh();
    // Focus is taken only when the page is on screen, so choosing a tab in advance does not pull
    // it away from another control.
    if (is_visible_in_tree()) focus_first();
}

// Picks the tab's first row that can be used now. Testing the first button is enough, as both
// buttons of a stepper are enabled or disabled together. A page with no usable row, such as info,
// gives the focus to its tab button.
void SettingsPanel::focus_first() {
    if (!_built) return;
    if (tab == "sound" && sound_page) {
        sound_page->focus_first();
        return;
    }
    Control* target = nullptr;
    for (Row& r : _rows) {
        if (r.tab != tab || !r.btns[0]) continue;
        if (!r.btns[0]->disabled()) {
            target = r.btns[0];
            break;
        }
    }
    if (!target) target = tab_button(tab);
    if (!target) return;
    // The grab runs later, and a rebuild may have destroyed the control by then, so the token is
    // checked before the pointer is used.
    auto life = target->life_token();
    call_deferred([target, life] {
        if (!life.expired()) target->grab_focus();
    });
}

void SettingsPanel::_step(int i, int d) {
    if (i < 0 || i >= static_cast<int>(_rows.size())) return;
    // A press the guard turns down ends here, before anything is changed, saved or redrawn.
    if (!_step_guard.take(i, Clock::main().msec())) return;
    Row& r = _rows[static_cast<size_t>(i)];
    // Asked again at the time of the press, because the game may have changed since the buttons
    // were last enabled.
    if (r.on && !r.on()) return;
    if (r.step) r.step(d);
    // The changed value stays in effect when saving fails; only the notice tells of it. A notice
    // raised by the step itself would be replaced by this one, as there is one notice line.
    if (game && !game->_save_settings()) show_notice("설정을 저장하지 못했어요");
    // Must come last: it may replace _rows, and r would then refer to a row that is gone.
    refresh();
}

// A new text replaces the one showing and starts the full time again.
void SettingsPanel::show_notice(const std::string& text) {
    _notice_text = text;
    _notice_t = NOTICE_SEC;
    if (_notice) _notice->set_text(text);
}

// Shows the text in place of the description until show_tab() restores it. The note is stored even
// for a row with no description label, and an unknown label does nothing.
void SettingsPanel::note_row(const std::string& label, const std::string& text) {
    for (Row& r : _rows) {
        if (r.label != label) continue;
        r.note = text;
        if (r.desc_label) {
            r.desc_label->set_text(AppFonts::keep_all(text));
            r.desc_label->set_color(AppColors::GOLD);
        }
    }
}

void SettingsPanel::process(double dt) {
    Container::process(dt);
    // Zero or less means no notice is running, so the label is cleared once, on the frame the time
    // runs out.
    if (_notice_t <= 0.0) return;
    _notice_t -= dt;
    if (_notice_t > 0.0) return;
    _notice_text.clear();
    if (_notice) _notice->set_text("");
}

void SettingsPanel::layout() {
    if (auto* p = dynamic_cast<Control*>(parent())) {
        const Vec2f ps = p->size();
        // A parent smaller than 1 has no usable size yet and is ignored. The rectangle is set only
        // on a real difference, so a layout at an unchanged size does not set it again.
        if (ps.x >= 1 && ps.y >= 1 && !(ps == size())) set_rect({0, 0, ps.x, ps.y});
    }
    if (!_built) return;
    layout_chrome(_chrome, size(), TAB_W);
    if (_notice) {
        // Between the title and the close button, ending a gap before the button.
        const float x0 = AppSpace::EDGE + AppSpace::PAD + 200, x1 = size().x - CLOSE_W - 16 - AppSpace::GROUP;
        _notice->set_rect(AppSpace::snap({x0, 0, std::max(x1 - x0, 0.0f), HEAD_H}));
    }
    for (size_t i = 0; i < TABS.size(); ++i) {
        Button* b = tab_button(TABS[i]);
        if (b)
            b->set_rect({AppSpace::EDGE, HEAD_H + AppSpace::GROUP + static_cast<float>(i) * (TAB_H + GAP),
                         TAB_W, TAB_H});
    }
}

// While the page is visible it takes all keys that reach it, releases and unrelated keys included,
// so they do not go on to the game. Escape and Back are left unhandled for whoever closes the
// page.
void SettingsPanel::unhandled_input(InputEvent& ev) {
    if (ev.type != InputType::KEY || !is_visible_in_tree()) return;
    if (ev.key == Key::ESCAPE || ev.key == Key::BACK) return;
    ev.handled = true;
    // The controls move the focus among themselves; a key that reaches here found none of ours holding
    // it (the rows were rebuilt, or a press landed beside them), so the focus comes back to the tab.
    const bool nav = ev.key == Key::TAB || ev.key == Key::UP || ev.key == Key::DOWN || ev.key == Key::LEFT ||
                     ev.key == Key::RIGHT || ev.key == Key::ENTER || ev.key == Key::KP_ENTER ||
                     ev.key == Key::SPACE;
    if (!ev.pressed || !nav || !tree()) return;
    Control* f = tree()->focus_owner();
    // Walks up from the focused control: if this panel is among its ancestors, the focus is
    // already inside and stays there. With nothing focused the loop does not run and the focus is
    // brought back.
    for (Node* n = f; n; n = n->parent())
        if (n == this) return;
    focus_first();
}
