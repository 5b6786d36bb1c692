/*
 * Draws the first screen over the game (title page, set-up page, menu, records and quit dialogs)
 * and the result panel after a match, and turns presses into calls on the AI player and the game.
 * The process step updates the canvas size and rebuilds a map from control names to rectangles out
 * of the current state; hit tests and drawing both read that map, so what is seen and what can be
 * pressed agree. Page and dialog flags choose what goes into the map, and whether the first screen
 * is up at all is decided by the AI player's dialog flag. Pressing a control mostly changes such
 * flags, and the next layout shows the result.
 */
#include "game/offline/ai_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "ai/daruv_skill.h"
#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/offline/ai_player.h"
#include "game/offline/result_panel.h"
#include "game/panels/settings_panel.h"
#include "game/screen_hooks.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/gem_style.h"

namespace {
// The order is the left to right order on the title page. An id is a key in several places:
// "card_" plus the id is the card's rectangle, the bare id is its button, and card_text,
// _draw_card and _press branch on it, so a new card needs a case in each.
constexpr std::array<const char*, 4> CARDS{"solo", "daruv", "lesson", "online"};

// Holds bare pointers, which is enough because card_text fills them from string literals that live
// as long as the program.
struct CardText {
    const char* title;
    const char* line1;
    const char* line2;
    const char* button;
    const char* kind;
};

// An id that matches none of the tests gets the online card's text.
CardText card_text(const std::string& id) {
    if (id == "solo") return {"혼자 연습", "흰 공·노란 공을", "번갈아 칩니다", "시작", "normal"};
    if (id == "daruv") return {"zu와 한 판", "AI 선수 zu가", "내 실력에 맞춰 칩니다", "대결", "action"};
    if (id == "lesson") return {"레슨", "권장 샷 · 되돌리기", "프로 샷 다시 보기", "시작", "normal"};
    return {"온라인 대전", "로비에서 방을 만들거나", "들어가서 사람과 칩니다", "들어가기", "normal"};
}

// A negative average means there is none yet and shows as a dash; 0 is a real average and shows as
// "0.000", 0.75 as "0.750".
std::string avg_text(double a) {
    if (a < 0) return "—";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", a);
    return buf;
}

// The point is the middle of the text's left edge, so callers can pass a button's centre height;
// the baseline is worked out from the font and size. x is rounded to a whole pixel.
void text_left(Canvas& c, const Font& f, std::string_view t, float size, Vec2f at_mid_left, Color col) {
    c.draw_text(f, {std::round(at_mid_left.x), AppSpace::baseline(f, size, at_mid_left.y)}, t, size, col);
}

}  // namespace

AiPanel::AiPanel() : Control("AiPanel") { set_mouse_filter(MouseFilter::STOP); }

void AiPanel::ready() {
    if (ai) {
        // The panel keeps its own copy of the choices. Presses change the copy, and the AI player
        // gets it when a match or lesson is started.
        sel_white = ai->human_white;
        target = ai->target_choice;
    }
    // Laid out at once, so that the frame it joins already shows it (and nothing under it).
    if (tree()) _canvas = tree()->canvas_size();
    set_rect({0, 0, _canvas.x, _canvas.y});
    if (ai && game) _layout();
}

// ---------------------------------------------------------------------------------------------
// State

bool AiPanel::first_screen_open() const { return ai && ai->dialog_open && game && !game->online; }

// A match with no shot done does not count, so the menu offers no way back to an untouched table.
bool AiPanel::match_in_progress() const { return game && !game->match_state.over && game->shots_done > 0; }

// The score being over is not enough: the game must also have reached its OVER state. The settings
// panel and the HUD's exit question take precedence, and the result comes back once they are gone.
bool AiPanel::result_shows() const {
    if (!ai || !game || game->online || ai->dialog_open) return false;
    if (!game->match_state.over || game->state != GameMain::OVER) return false;
    if (game->settings_panel && game->settings_panel->visible()) return false;
    if (game->hud && game->hud->exit_confirm) return false;
    return true;
}

// Closes one layer per call, the topmost first, and returns true if there was something to close.
// With the menu open on the title page the first call closes the menu and the second returns
// false, which leaves the step to the caller.
bool AiPanel::back() {
    if (!first_screen_open()) return false;
    if (quit_confirm) {
        quit_confirm = false;
        return true;
    }
    if (records_open) {
        records_open = false;
        return true;
    }
    if (_menu_open) {
        _menu_open = false;
        return true;
    }
    if (page != "title") {
        page = "title";
        return true;
    }
    return false;
}

void AiPanel::go_title() {
    page = "title";
    if (ai) ai->open_dialog(true);
}

void AiPanel::open_quit_confirm() {
    quit_confirm = true;
    // _press takes no answer to the question until this guard reports open, so the guard has to be
    // started whenever the question is put up.
    _quit_guard.start(Clock::main().msec());
}

// Moves one entry along TARGETS and stops at both ends. Just the sign of d counts, and 0 moves up.
void AiPanel::step_target(int d) {
    const auto& T = AiPlayer::TARGETS;
    auto it = std::find(T.begin(), T.end(), target);
    // A target that is not in the list is treated as if it were 10, so stepping up from it gives
    // the entry after 10. If 10 were missing too, the index would be the list's size, and the
    // clamp below brings it back into range.
    int i = it == T.end() ? static_cast<int>(std::find(T.begin(), T.end(), 10) - T.begin())
                          : static_cast<int>(it - T.begin());
    i = std::clamp(i + (d < 0 ? -1 : 1), 0, static_cast<int>(T.size()) - 1);
    target = T[i];
}

// ---------------------------------------------------------------------------------------------
// Per frame and layout

void AiPanel::process(double) {
    if (!ai || !game) return;
    // The settings were opened from the menu, which closed the first screen; it opens again once
    // the settings panel is no longer visible. This runs before the reset below, which would
    // otherwise see the dialog as closed in this frame.
    if (_settings_return && !(game->settings_panel && game->settings_panel->visible())) {
        _settings_return = false;
        ai->dialog_open = true;
    }
    // Whatever closed the first screen, its dialogs and page are reset while it is closed, so it
    // opens on the bare title page next time.
    if (!ai->dialog_open) {
        quit_confirm = false;
        _menu_open = false;
        records_open = false;
        page = "title";
    }
    // The release of the press that closed the panel went elsewhere: forget the held point, so no
    // button still looks pressed when the panel shows again.
    if (!first_screen_open() && !result_shows()) _held.reset();
    // Read again each frame, so a resized window is followed by the layout in the same step.
    if (tree()) _canvas = tree()->canvas_size();
    set_rect({0, 0, _canvas.x, _canvas.y});
    _layout();
}

// Looks up without inserting: an unknown id gives an empty rectangle and leaves the map as it was,
// which matters because covers_canvas and draw test whether the map is empty.
Rect2f AiPanel::_r(const std::string& id) const {
    auto it = _rects.find(id);
    return it == _rects.end() ? Rect2f{0, 0, 0, 0} : it->second;
}

// A control that was not laid out cannot be hit. _press relies on this for the menu's resume
// entry, which exists just during a match.
bool AiPanel::_hit(const std::string& id, Vec2f p) const {
    auto it = _rects.find(id);
    return it != _rects.end() && it->second.has_point(p);
}

// Tests the held point against the current rectangles, so the pressed look follows a finger that
// slides off a button or onto another one.
bool AiPanel::_pressed(const std::string& id) const { return _held && _hit(id, *_held); }

// Starts from an empty map so that no control of a page or dialog that has gone stays pressable.
// When neither the first screen nor the result is up, the map stays empty and draw does nothing.
void AiPanel::_layout() {
    _rects.clear();
    if (first_screen_open()) {
        if (page == "daruv") {
            // The set-up page is a block 1920 wide, centred: a canvas 2400 wide shifts it by 240,
            // one 1600 wide by -160.
            _layout_daruv(std::round((_canvas.x - 1920) / 2));
        } else {
            // The title page uses the full width and splits height beyond 864: a canvas 1080 high
            // gives a top of 108, one of 800 gives 0.
            _layout_title(std::round(std::max(0.0f, _canvas.y - 864) / 2));
        }
        _layout_dialogs();
    } else if (result_shows()) {
        // Without a HUD there is no table area to place the panel in, so an empty rectangle is
        // passed.
        const Rect2f area = game->hud ? game->hud->table_area : Rect2f{0, 0, 0, 0};
        _rects = ResultPanel::controls(ResultPanel::rect(_canvas, area, ai->vs_ai));
    }
}

void AiPanel::_layout_title(float top) {
    const float W = _canvas.x;
    _rects["menu"] = {W - 56 - 112, top + 36, 112, 84};
    // Four equal cards between margins of 56. For a width of 1920, cw = (1920 - 112 - 84) / 4 =
    // 431, the cards start at 56, 515, 974 and 1433, and the last ends at 1864, again 56 from the
    // edge.
    const float gap = 28, x0 = 56, cw = std::floor((W - 2 * x0 - 3 * gap) / 4), cy = top + 150, ch = 460;
    for (size_t i = 0; i < CARDS.size(); ++i) {
        const Rect2f card{x0 + i * (cw + gap), cy, cw, ch};
        _rects[std::string("card_") + CARDS[i]] = card;
        _rects[CARDS[i]] = {card.x + 36, card.y + ch - 32 - 88, card.w - 72, 88};
    }
    // The ball row is 888 wide: 144 for the label that _draw_ball_row puts on the left, then two
    // buttons of 360 with 24 between them. At a width of 1920 it runs from 516 to 1404.
    const float sx = std::round(W / 2 - 444), by = top + 640;
    _rects["white"] = {sx + 144, by, 360, 88};
    _rects["yellow"] = {sx + 528, by, 360, 88};
    if (_menu_open) {
        // The resume entry is added just while a match is under way, so the panel's height is not
        // fixed and is measured from y at the end: 292 with two entries above the quit button, 376
        // with three.
        const bool resume = match_in_progress();
        const float mw = 380, mx = W - 56 - mw, my = top + 132, eh = 76, pad = 16;
        float y = my + pad;
        std::vector<std::string> ids{"m_settings", "m_records"};
        if (resume) ids.push_back("m_resume");
        for (const auto& id : ids) {
            _rects[id] = {mx + pad, y, mw - 2 * pad, eh};
            y += eh + 8;
        }
        y += 16;  // the separator
        _rects["m_quit"] = {mx + pad, y, mw - 2 * pad, eh};
        y += eh + pad;
        _rects["mpanel"] = {mx, my, mw, y - my};
    }
    if (records_open) {
        const float w = 960, h = 600;
        const Rect2f d{std::round((W - w) / 2), std::round((_canvas.y - h) / 2), w, h};
        _rects["rdlg"] = d;
        _rects["r_close"] = {d.x + (w - 300) / 2, d.y + h - 32 - 84, 300, 84};
    }
}

void AiPanel::_layout_daruv(float ox) {
    _rects["back"] = {ox + 40, 32, 280, 84};
    _rects["ccard"] = {ox + 60, 150, 880, 650};
    // The right column is 760 wide, and its rows share both edges: 368 + 24 + 368 for the balls,
    // 640 + 120 for the arrows, and 760 for the start button.
    const float x0 = ox + 1040;
    _rects["white"] = {x0, 220, 368, 96};
    _rects["yellow"] = {x0 + 392, 220, 368, 96};
    _rects["t_minus"] = {x0, 420, 120, 110};
    _rects["t_plus"] = {x0 + 640, 420, 120, 110};
    _rects["start"] = {x0, 640, 760, 120};
    _rects["daruv"] = _rects["start"];
}

// Called after the page's own layout and adds to its map, because the page stays visible behind
// the question.
void AiPanel::_layout_dialogs() {
    if (!quit_confirm) return;
    const float w = 720, h = 330;
    const Rect2f d{std::round((_canvas.x - w) / 2), std::round((_canvas.y - h) / 2), w, h};
    _rects["qdlg"] = d;
    // Margins of 40 and a gap of 24 leave (720 - 104) / 2 = 308 for each button.
    const float bw = (w - 80 - 24) / 2;
    _rects["qno"] = {d.x + 40, d.y + h - 40 - 88, bw, 88};
    _rects["qyes"] = {d.x + 40 + bw + 24, d.y + h - 40 - 88, bw, 88};
}

// ---------------------------------------------------------------------------------------------
// Input

bool AiPanel::has_point(Vec2f local) const {
    // The first screen takes the pointer everywhere, also between its controls. The result panel
    // takes it just inside its own box, so the rest of the canvas stays usable.
    if (first_screen_open()) return true;
    if (result_shows()) return _hit("res", local);
    return false;
}

void AiPanel::gui_input(InputEvent& ev) {
    if (!has_point(ev.pos)) return;
    if (ev.type == InputType::MOUSE_BUTTON) {
        // Marked handled before the button is looked at, so a right or middle press does not reach
        // the table either.
        ev.handled = true;
        if (ev.button != MouseButton::LEFT) return;
        // Actions happen on the press; the release merely ends the pressed look.
        if (!ev.pressed) {
            _held.reset();
            return;
        }
        // Set before the guard is asked, so a press that the guard refuses still shows the button
        // as held but triggers nothing.
        _held = ev.pos;
        if (!_press_guard.take(Clock::main().msec())) return;
        _press(ev.pos);
    } else if (ev.type == InputType::MOUSE_MOTION) {
        // Dragging moves the pressed look and never triggers an action, since _press is called
        // from button presses alone.
        if (ev.button_mask & MouseButton::MASK_LEFT) _held = ev.pos;
        ev.handled = true;
    } else if (ev.type == InputType::MOUSE_WHEEL || ev.type == InputType::TOUCH ||
               ev.type == InputType::TOUCH_DRAG || ev.type == InputType::PINCH || ev.type == InputType::PAN) {
        // Zoom and pan gestures over the panel must not move the table hidden below it.
        ev.handled = true;
    }
}

// Tests the layers in turn and returns after the one that is up, so a press on a dialog cannot
// also reach a card behind it. A new dialog needs its place in this order as well as in draw and
// back.
void AiPanel::_press(Vec2f p) {
    if (!ai || !game || game->online) return;
    // 1. Only the result panel is up.
    if (!ai->dialog_open) {
        if (!result_shows()) return;
        if (_hit("r_home", p)) go_title();
        else if (_hit("r_again", p)) ai->rematch();
        return;
    }
    // 2. The quit confirmation.
    if (quit_confirm) {
        if (!_quit_guard.open(Clock::main().msec())) return;
        if (_hit("qyes", p)) {
            quit_confirm = false;
            game->quit_app();
        } else if (_hit("qno", p) || !_hit("qdlg", p)) {
            // A press outside the box counts as "no"; one inside the box but beside the buttons
            // leaves the question open.
            quit_confirm = false;
        }
        return;
    }
    // 3. The set-up page of a match against zu.
    if (page == "daruv") {
        if (_hit("back", p)) {
            page = "title";
        } else if (_hit("white", p)) {
            sel_white = true;
        } else if (_hit("yellow", p)) {
            sel_white = false;
        } else if (_hit("t_minus", p)) {
            step_target(-1);
        } else if (_hit("t_plus", p)) {
            step_target(+1);
        } else if (_hit("start", p)) {
            // The page is put back before the match starts, so the set-up page is not what shows
            // when the first screen next opens.
            page = "title";
            ai->choose_daruv(sel_white, target);
        }
        return;
    }
    // 4. The records dialog.
    if (records_open) {
        // Closes on its button or on a press outside the box; presses elsewhere inside it are
        // swallowed.
        if (_hit("r_close", p) || !_hit("rdlg", p)) records_open = false;
        return;
    }
    // 5. The menu closes on any press.
    if (_menu_open) {
        // The flag is cleared first, yet the entries can still be hit below, because the
        // rectangles stay in the map until the next _layout. A press outside the menu closes it
        // and does nothing else.
        _menu_open = false;
        if (_hit("m_settings", p)) _open_settings();
        else if (_hit("m_records", p)) records_open = true;
        else if (_hit("m_resume", p)) ai->dialog_open = false;
        else if (_hit("m_quit", p)) open_quit_confirm();
        return;
    }
    if (_hit("menu", p)) {
        _menu_open = true;
        return;
    }
    if (_hit("white", p)) {
        sel_white = true;
        return;
    }
    if (_hit("yellow", p)) {
        sel_white = false;
        return;
    }
    for (const char* id : CARDS) {
        // The whole card acts like its button.
        if (!_hit(std::string("card_") + id, p) && !_hit(id, p)) continue;
        const std::string c = id;
        if (c == "solo") {
            ai->choose(false, sel_white);
        } else if (c == "daruv") {
            page = "daruv";
            // Read afresh on entry, so a target that was stepped to and then abandoned with the
            // back button is forgotten. The ball choice is shared with the title page and is kept.
            target = ai->target_choice;
        } else if (c == "lesson") {
            ai->choose_lesson(sel_white);
        } else {
            _online();
        }
        return;
    }
}

// Closing the dialog hides the first screen while the settings are up; the flag tells process to
// bring it back afterwards.
void AiPanel::_open_settings() {
    _settings_return = true;
    ai->dialog_open = false;
    game->open_settings("basic");
}

void AiPanel::_online() {
    auto& make_online = ScreenHooks::make_online_scene();
    // The hook may be empty, and without a tree there is no scene to change; both cases fall
    // through to the message below.
    if (make_online && tree()) {
        // The game screen is freed with the scene; zu's search must not outlive it.
        ai->stop_search();
        tree()->change_scene(make_online());
        return;
    }
    // Only a program that registered no online scene gets here (tests of the game screen alone).
    std::printf("[첫 화면] 온라인 화면이 등록되지 않았어요\n");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool AiPanel::covers_canvas() const {
    static_assert(AppColors::BG.a == 1.0f, "the first screen's background is opaque");
    // True just when draw fills the whole current canvas with the background. After a resize the
    // stored size is out of date until process runs, so the answer is false for that moment and
    // whatever lies below is not taken as hidden.
    return !_rects.empty() && ai && game && ai->dialog_open && position() == Vec2f{0, 0} && tree() &&
           _canvas == tree()->canvas_size();
}

void AiPanel::draw(Canvas& c) {
    if (_rects.empty() || !ai || !game) return;
    // The map is not empty here, so with the dialog closed it holds the result panel's controls.
    // An index of -1 stands for a match without the AI player.
    if (!ai->dialog_open) {
        ResultPanel::draw(
            c, _rects,
            ResultPanel::texts(game->match_state, ai->vs_ai ? ai->human_index() : -1, &ai->records),
            _pressed("r_home"), _pressed("r_again"));
        return;
    }
    // From here on, things are painted from back to front: background, page, menu or records, and
    // the quit question over everything.
    c.draw_box({0, 0, _canvas.x, _canvas.y}, BoxStyle::filled(AppColors::BG));
    if (page == "daruv") {
        _draw_daruv(c);
    } else {
        _draw_title(c);
        if (_menu_open) _draw_menu(c);
        if (records_open) _draw_records(c);
    }
    if (quit_confirm) _draw_quit(c);
}

void AiPanel::_draw_title(Canvas& c) {
    // Must stay the same formula as in _layout, or the heading drifts away from the controls below
    // it.
    const float top = std::round(std::max(0.0f, _canvas.y - 864) / 2);
    if (auto f = AppFonts::title()) {
        // The space is part of the first run, so the advance that draw_text returns already
        // contains the gap before the gold part.
        const std::string first = std::string(TITLE_FIRST) + " ";
        const float size = 60, base = top + 100;
        const float adv = c.draw_text(*f, {56, base}, first, size, AppColors::FG);
        c.draw_text(*f, {56 + adv, base}, TITLE_GOLD, size, AppColors::GOLD);
    }
    // The ☰ button.
    const Rect2f m = _r("menu");
    const bool mp = _pressed("menu");
    AppButtons::draw(c, m, "normal", _menu_open, mp);
    // The bars are drawn apart from the button and must be moved with it when it is pressed.
    const float dy = mp ? GemStyle::PRESS_DY : 0;
    for (int i = -1; i <= 1; ++i) {
        const float y = m.center().y + i * 14 + dy;
        c.draw_line({m.center().x - 22, y}, {m.center().x + 22, y}, AppColors::FG, 5);
    }
    for (const char* id : CARDS) _draw_card(c, id);
    _draw_ball_row(c);
}

void AiPanel::_draw_card(Canvas& c, const std::string& id) {
    const Rect2f r = _r("card_" + id);
    const bool daruv = id == "daruv";
    c.draw_box(r, BoxStyle::filled(AppColors::SURFACE, 28)
                      .set_border(daruv ? AppColors::DARUV : AppColors::LINE, daruv ? 3 : 2)
                      .set_shadow(AppColors::a({0, 0, 0, 1}, 0.35f), 18, {0, 6}));
    const CardText t = card_text(id);
    const Vec2f ic{r.center().x, r.y + 110};
    if (id == "solo") {
        PanelDraw::ball(c, {ic.x - 40, ic.y}, 42, 0);
        PanelDraw::ball(c, {ic.x + 40, ic.y}, 42, 1);
    } else if (daruv) {
        PanelDraw::face(c, ic, 58);
    } else if (id == "lesson") {
        const Rect2f b{ic.x - 80, ic.y - 50, 160, 100};
        c.draw_box(b, BoxStyle::filled(AppColors::CLOTH, 10).set_border(AppColors::WOOD_HI, 5));
        // Three lines of text on a board, each 26 shorter than the one above: 116, 90 and 64.
        for (int i = 0; i < 3; ++i) {
            const float y = b.y + 28 + i * 22;
            c.draw_line({b.x + 22, y}, {b.x + b.w - 22 - i * 26, y}, AppColors::a(AppColors::FG, 0.85f), 4);
        }
    } else {
        const float R = 56;
        c.draw_circle(ic, R, AppColors::CLOTH);
        const Color ln = AppColors::a(AppColors::lighten(AppColors::CLOTH, 0.55f), 0.9f);
        c.draw_circle(ic, R, ln, false, 3);
        c.draw_line({ic.x - R, ic.y}, {ic.x + R, ic.y}, ln, 3);
        c.draw_line({ic.x, ic.y - R}, {ic.x, ic.y + R}, ln, 3);
        // The globe's two curved meridians: half ellipses from the top to the bottom in 24 steps.
        // A factor of 0.5 bulges 28 to the right, -0.5 the same to the left.
        for (float k : {0.5f, -0.5f}) {
            std::vector<Vec2f> pts;
            for (int i = 0; i <= 24; ++i) {
                const float a = -std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float> * i / 24.0f;
                pts.push_back({ic.x + k * R * std::cos(a), ic.y + R * std::sin(a)});
            }
            c.draw_polyline(pts, ln, 3);
        }
        for (float yy : {-0.5f, 0.5f}) {
            // Half the circle's width at that height, so the line ends on the rim: for 0.5 it is
            // 56 * sqrt(0.75), about 48.5.
            const float hw = R * std::sqrt(1 - yy * yy);
            c.draw_line({ic.x - hw, ic.y + yy * R}, {ic.x + hw, ic.y + yy * R}, ln, 3);
        }
    }
    if (auto f = AppFonts::title())
        PanelDraw::text_centered(c, *f, t.title, 42, {r.x, r.y + 186, r.w, 56},
                                 daruv ? AppColors::DARUV : AppColors::FG);
    if (auto f = AppFonts::body()) {
        PanelDraw::text_centered(c, *f, t.line1, 27, {r.x, r.y + 244, r.w, 38}, AppColors::MUTED);
        PanelDraw::text_centered(c, *f, t.line2, 27, {r.x, r.y + 280, r.w, 38}, AppColors::MUTED);
    }
    // The pressed look belongs to the button: holding the card elsewhere starts the same action
    // but does not sink the button.
    PanelDraw::button(c, _r(id), t.button, t.kind, false, _pressed(id));
}

// Serves both pages, since both layouts provide "white" and "yellow". The label on the left is for
// the title page; _draw_daruv writes its own above the row.
void AiPanel::_draw_ball_row(Canvas& c) {
    const Rect2f w = _r("white"), y = _r("yellow");
    if (page == "title")
        if (auto f = AppFonts::body())
            text_left(c, *f, "내 공", 32, {w.x - 144, w.center().y}, AppColors::MUTED);
    const std::array<std::pair<const char*, Rect2f>, 2> rows{{{"흰 공 (초구)", w}, {"노란 공", y}}};
    for (int i = 0; i < 2; ++i) {
        const Rect2f r = rows[i].second;
        // Row 0 is white and row 1 yellow, so exactly one is selected: with sel_white false, row 0
        // compares true with false and row 1 false with false.
        const bool sel = (i == 0) == sel_white;
        const bool pr = _pressed(i == 0 ? "white" : "yellow");
        AppButtons::draw(c, r, "normal", sel, pr);
        const float dy = pr ? GemStyle::PRESS_DY : 0;
        if (auto f = AppFonts::body()) {
            const float size = 32;
            const float tw = f->measure(rows[i].first, size);
            // Ball (28), gap (14) and text are centred as one group. For text 200 wide the group
            // is 242, so it starts 121 left of the centre and the text 42 after that.
            const float total = 28 + 14 + tw;
            const float x = r.center().x - total / 2;
            PanelDraw::ball(c, {x + 14, r.center().y + dy}, 14, i);
            c.draw_text(*f, {std::round(x + 42), AppSpace::baseline(*f, size, r.center().y) + dy},
                        rows[i].first, size, sel ? AppColors::FG : AppColors::MUTED);
        }
    }
}

void AiPanel::_draw_menu(Canvas& c) {
    c.draw_box({0, 0, _canvas.x, _canvas.y}, BoxStyle::filled(AppColors::DIM));
    const Rect2f m = _r("menu");
    // Painted a second time, over the dimming, so that the button that opened the menu stays
    // bright.
    AppButtons::draw(c, m, "normal", true, false);
    for (int i = -1; i <= 1; ++i) {
        const float y = m.center().y + i * 14;
        c.draw_line({m.center().x - 22, y}, {m.center().x + 22, y}, AppColors::FG, 5);
    }
    const Rect2f p = _r("mpanel");
    c.draw_box(p, BoxStyle::filled(AppColors::SURFACE, 22)
                      .set_border(AppColors::LINE, 2)
                      .set_shadow(AppColors::a({0, 0, 0, 1}, 0.5f), 20, {0, 8}));
    const std::array<std::pair<const char*, const char*>, 3> rows{
        {{"m_settings", "설정"}, {"m_records", "내 기록"}, {"m_resume", "경기로 돌아가기"}}};
    // Follows what _layout_title laid out, so the resume entry appears under the same condition as
    // its rectangle.
    for (const auto& [id, label] : rows)
        if (_rects.count(id)) PanelDraw::button(c, _r(id), label, "normal", false, _pressed(id), 32);
    const Rect2f q = _r("m_quit");
    c.draw_line({p.x + 24, q.y - 12}, {p.x + p.w - 24, q.y - 12}, AppColors::LINE, 2);
    AppButtons::draw(c, q, "warn", false, _pressed("m_quit"));
    if (auto f = AppFonts::body())
        PanelDraw::text_centered(c, *f, "앱 끄기", 32, q, AppColors::WARN,
                                 _pressed("m_quit") ? GemStyle::PRESS_DY : 0);
}

void AiPanel::_draw_records(Canvas& c) {
    c.draw_box({0, 0, _canvas.x, _canvas.y}, BoxStyle::filled(AppColors::DIM));
    const Rect2f d = _r("rdlg");
    c.draw_box(d, BoxStyle::filled(AppColors::SURFACE, 28)
                      .set_border(AppColors::LINE, 2)
                      .set_shadow(AppColors::a({0, 0, 0, 1}, 0.5f), 24, {0, 8}));
    if (auto f = AppFonts::title())
        PanelDraw::text_centered(c, *f, "내 기록", 48, {d.x, d.y + 28, d.w, 64}, AppColors::FG);
    if (auto f = AppFonts::body())
        PanelDraw::text_centered(c, *f, "zu와 한 판 · 이 기기에서 친 판", 28, {d.x, d.y + 96, d.w, 40},
                                 AppColors::DARUV);
    const AiRecords& rec = ai->records;
    const std::array<std::pair<std::string, std::string>, 3> tiles{
        {{"전적", rec.record_text()},
         {"애버리지", avg_text(rec.average())},
         {"하이런", std::to_string(rec.get_value("human_high_run"))}}};
    // What is left of the dialog's width after both paddings and the two gaps, split into three
    // equal tiles.
    const float pad = AppSpace::DIALOG_PAD, tw = (d.w - 2 * pad - 2 * AppSpace::GAP) / 3;
    for (int i = 0; i < 3; ++i)
        PanelDraw::tile(c, {d.x + pad + i * (tw + AppSpace::GAP), d.y + 160, tw, 150}, tiles[i].first,
                        tiles[i].second);
    if (auto f = AppFonts::body()) {
        PanelDraw::text_centered(c, *f, "온라인 대전 기록은 로그인한 뒤", 26, {d.x, d.y + 336, d.w, 36},
                                 AppColors::MUTED);
        PanelDraw::text_centered(c, *f, "로비의 '내 기록'에서 볼 수 있어요.", 26, {d.x, d.y + 372, d.w, 36},
                                 AppColors::MUTED);
    }
    PanelDraw::button(c, _r("r_close"), "닫기", "normal", false, _pressed("r_close"));
}

void AiPanel::_draw_quit(Canvas& c) {
    c.draw_box({0, 0, _canvas.x, _canvas.y}, BoxStyle::filled(AppColors::DIM));
    const Rect2f d = _r("qdlg");
    c.draw_box(d, BoxStyle::filled(AppColors::SURFACE, 28)
                      .set_border(AppColors::WARN, 3)
                      .set_shadow(AppColors::a({0, 0, 0, 1}, 0.5f), 24, {0, 8}));
    if (auto f = AppFonts::title())
        PanelDraw::text_centered(c, *f, "게임을 끌까요?", 46, {d.x, d.y + 44, d.w, 80}, AppColors::FG);
    PanelDraw::button(c, _r("qno"), "아니오", "normal", false, _pressed("qno"));
    PanelDraw::button(c, _r("qyes"), "예, 끄기", "warn", false, _pressed("qyes"));
}

void AiPanel::_draw_daruv(Canvas& c) {
    const Rect2f back = _r("back");
    const bool bp = _pressed("back");
    AppButtons::draw(c, back, "normal", false, bp);
    const float dy = bp ? GemStyle::PRESS_DY : 0;
    const Vec2f tc{back.x + 44, back.center().y + dy};
    c.draw_polygon({{tc.x - 12, tc.y}, {tc.x + 10, tc.y - 14}, {tc.x + 10, tc.y + 14}}, AppColors::FG);
    if (auto f = AppFonts::body())
        text_left(c, *f, "처음으로", 32, {back.x + 72, back.center().y + dy}, AppColors::FG);
    // The same shift as in _layout, which keeps the heading centred over the block of controls.
    const float ox = std::round((_canvas.x - 1920) / 2);
    if (auto f = AppFonts::title())
        PanelDraw::text_centered(c, *f, "zu와 한 판", 48, {ox, 36, 1920, 76}, AppColors::DARUV);

    // zu's card.
    const Rect2f cc = _r("ccard");
    c.draw_box(cc, BoxStyle::filled(AppColors::SURFACE, 28).set_border(AppColors::DARUV, 3));
    PanelDraw::face(c, {cc.x + 170, cc.y + 170}, 110);
    const float nx = cc.x + 320;
    if (auto f = AppFonts::title())
        text_left(c, *f, DaruvSkill::NAME, 72, {nx, cc.y + 120}, AppColors::DARUV);
    const Rect2f pill{nx, cc.y + 180, 170, 52};
    c.draw_box(pill, BoxStyle::filled(AppColors::DARUV_BG, 26).set_border(AppColors::DARUV, 2));
    if (auto f = AppFonts::body()) {
        PanelDraw::text_centered(c, *f, "AI 선수", 26, pill, AppColors::DARUV);
        const float size = 32;
        float x = cc.x + 60;
        const float b1 = cc.y + 350, b2 = cc.y + 400;
        c.draw_text(*f, {x, b1}, "“실력에 맞춰 칠게요.", size, AppColors::FG);
        // One sentence in two colours: draw_text returns the advance of each run, and the next run
        // starts there.
        x += c.draw_text(*f, {x, b2}, "요즘 애버리지면 ", size, AppColors::FG);
        x += c.draw_text(*f, {x, b2}, "비슷한 세기", size, AppColors::GOLD);
        c.draw_text(*f, {x, b2}, "로 갑니다!”", size, AppColors::FG);
        text_left(c, *f, "나와 zu", 28, {cc.x + 60, cc.y + 470}, AppColors::MUTED);
        text_left(c, *f, "내 애버리지", 28, {cc.x + 480, cc.y + 470}, AppColors::MUTED);
    }
    const AiRecords& rec = ai->records;
    if (auto n = AppFonts::number()) {
        const float base = cc.y + 580;
        float x = cc.x + 60;
        x += c.draw_text(*n, {x, base}, std::to_string(rec.wins()), 72, AppColors::FG);
        // The word starts 6 after the number, and the 12 added to its advance covers that 6 plus
        // another 6 before the next number.
        if (auto f = AppFonts::body()) x += c.draw_text(*f, {x + 6, base}, "승 ", 34, AppColors::MUTED) + 12;
        x += c.draw_text(*n, {x, base}, std::to_string(rec.losses()), 72, AppColors::FG);
        if (auto f = AppFonts::body()) c.draw_text(*f, {x + 6, base}, "패", 34, AppColors::MUTED);
        c.draw_text(*n, {cc.x + 480, base}, avg_text(rec.average()), 72, AppColors::FG);
    }

    // The right side: ball, target, start.
    const Rect2f w = _r("white");
    if (auto f = AppFonts::body()) {
        text_left(c, *f, "내 공", 32, {w.x, w.y - 36}, AppColors::MUTED);
        text_left(c, *f, "목표 점수", 32, {w.x, _r("t_minus").y - 36}, AppColors::MUTED);
    }
    _draw_ball_row(c);
    for (const char* id : {"t_minus", "t_plus"}) {
        const Rect2f r = _r(id);
        const bool pr = _pressed(id);
        AppButtons::draw(c, r, "normal", false, pr);
        const Vec2f m{r.center().x, r.center().y + (pr ? GemStyle::PRESS_DY : 0)};
        // Mirrors one triangle for both arrows. With -1 the tip lies 16 to the left of the centre
        // and the flat side 12 to the right.
        const float s = std::string(id) == "t_minus" ? -1.0f : 1.0f;
        c.draw_polygon({{m.x + s * 16, m.y}, {m.x - s * 12, m.y - 20}, {m.x - s * 12, m.y + 20}},
                       AppColors::FG);
    }
    // The target is centred in the space between the arrow buttons, 520 wide with the layout
    // above.
    const Rect2f tm = _r("t_minus"), tp = _r("t_plus");
    if (auto n = AppFonts::number())
        PanelDraw::text_centered(c, *n, std::to_string(target), 72,
                                 {tm.x + tm.w, tm.y, tp.x - tm.x - tm.w, tm.h}, AppColors::GOLD);
    PanelDraw::button(c, _r("start"), "경기 시작", "action", false, _pressed("start"), 40);
}
