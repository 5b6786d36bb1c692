/*
 * Works out where each control of a billiard shot HUD sits for the current canvas, decides which
 * controls show and react, and turns pointer input into button events or shot settings. layout()
 * rebuilds the rectangles and the ordered button list; hit testing then filters that list by
 * visibility and activity, so a button can be registered without being on screen. A gesture runs
 * from press() through move() to release(), sharing the drag kind, the held button and the swallow
 * flag. frame() runs the countdowns, repeats held fine-adjust buttons, and lays out again when the
 * canvas size or the layout key differs from the last layout.
 */
#include "game/hud/hud_model.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "shot/shot_input.h"

namespace {

// Spacing scale (the UI kit's values).
constexpr double M = 16, PAD = 16, PAD_ROW = 8, ROW = 112, BTN = 96, GAP = 16, GROUP = 24;
constexpr double DIALOG_PAD = 32, TIGHT = 8, FIRE_MAX = 120;

struct R {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

Rect2f plain(R r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
            static_cast<float>(r.h)};
}

// Rounds to the nearest whole unit, halves upward. The small bias keeps values that are exactly a half
// in real numbers (the centred table at 1920 x 1080 has its top at 64.5) from going either way with the
// last bit of floating-point error.
double rnd(double v) { return std::floor(v + 0.5 + 1e-7); }

// Position and far corner rounded to whole units.
Rect2f snapped(R r) {
    // Both corners are rounded and the size is taken from them, so rectangles that share an edge
    // still share it afterwards. With x = 10.4 and w = 10.4 the corners become 10 and 21, giving a
    // width of 11, where rounding the width itself would give 10.
    double x0 = rnd(r.x), y0 = rnd(r.y);
    double x1 = rnd(r.x + r.w), y1 = rnd(r.y + r.h);
    return plain({x0, y0, x1 - x0, y1 - y0});
}

// substr() limits the count to what is there, so a string shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

HudModel::HudModel() {
    // The clock is a replaceable callable. _now() reads 0 if it has been emptied.
    now_ms = [] { return Clock::main().msec(); };
}

float HudModel::table_scale_in(Rect2f r) { return std::min(r.w / TABLE_RECT.w, r.h / TABLE_RECT.h); }

// Flags that change which controls share the bottom row or how wide they are. frame() compares
// them with the key stored by the last layout; canvas size is compared separately.
std::array<bool, 5> HudModel::_current_key() const {
    return {lesson, break_open, place_active, time_total > 0 && !lesson, chat_mode};
}

void HudModel::layout() {
    const Vec2f canvas = _layout_canvas();
    // The floor of 1 keeps the arithmetic off an empty canvas. frame() applies the same floor
    // before comparing sizes; otherwise a zero-sized canvas would look changed on each frame.
    const double W = std::max(1.0, static_cast<double>(canvas.x));
    const double H = std::max(1.0, static_cast<double>(canvas.y));
    const double TW = TABLE_RECT.w, TH = TABLE_RECT.h;
    _buttons.clear();
    portrait = false;
    top_rect = {0, 0, static_cast<float>(W), 0};
    const double px = W - PANEL_W - M;

    // Bottom row.
    std::vector<std::pair<std::string, Rect2f>> row_ids;
    // Top of the bottom row. For H = 1080 this is 1080 - 16 - 112 = 952, and the buttons, inset by
    // 8, start at 960.
    const double by = H - M - ROW;
    const double bty = by + PAD_ROW;
    double x = M;
    const Rect2f menu_btn = snapped({M, bty, BTN, BTN});
    x += BTN + GAP;
    score_rect = snapped({x, by, SCORE_W, ROW});
    x += SCORE_W;
    // The timer's rectangle is set even when no clock is shown. Only the advance of x depends on
    // the clock, so without it the aiming group moves left into that space.
    timer_rect = snapped({x + GAP, by, TIMER_W, ROW});
    _clock_shown = time_total > 0 && !lesson;
    if (_clock_shown) x += GAP + TIMER_W;
    x += GROUP;
    const double aim_w = 2 * 8 + 4 * BTN + 4 * GAP + AIM_VALUE_W;  // 600
    bottom_rect = snapped({x, by, aim_w, ROW});
    const double ax = x + 8;
    // Offsets follow from the button pitch of 96 + 16 = 112: two buttons at 0 and 112, the value
    // field from 224 to 360, then buttons at 376 and 488. They are literals, so a change to BTN,
    // GAP or AIM_VALUE_W must be carried over here.
    const std::array<std::pair<const char*, double>, 4> aims{
        {{"aim+1.0", ax}, {"aim+0.1", ax + 112}, {"aim-0.1", ax + 376}, {"aim-1.0", ax + 488}}};
    const double sx = x + aim_w + GROUP;
    const double slot_right = px - GROUP;
    slot_rect = snapped({sx, by, slot_right - sx, ROW});
    row_rect = snapped({M, by, slot_right - M, ROW});
    daruv_rect = snapped({sx, bty, BTN, BTN});
    const double c0 = sx + BTN + GAP;
    const double rest = slot_right - c0;
    bool has_bubble = false;
    R bubble;
    if (break_open) {
        const int n = (lesson || owner_tools) ? 3 : 2;
        // The n buttons and the n - 1 gaps between them fill the rest of the slot exactly.
        const double bw = (rest - GAP * (n - 1)) / n;
        const char* ids[3] = {"break_l", "break_r", "suggest"};
        for (int i = 0; i < n; ++i)
            row_ids.emplace_back(ids[i], snapped({c0 + i * (bw + GAP), bty, bw, BTN}));
    } else if (lesson || owner_tools) {
        row_ids.emplace_back("undo", snapped({c0, bty, BTN, BTN}));
        row_ids.emplace_back("suggest", snapped({c0 + 112, bty, BTN, BTN}));
        double after = c0 + 224;
        if (owner_tools) {
            row_ids.emplace_back("phys", snapped({c0 + 224, bty, BTN, BTN}));
            after = c0 + 336;
        }
        // Whatever width the tool buttons leave goes either to the place-again button or to the
        // bubble, never to both.
        const R restr{after, bty, slot_right - after, BTN};
        if (place_active) row_ids.emplace_back("place:again", snapped(restr));
        else has_bubble = true, bubble = restr;
    } else {
        has_bubble = true;
        bubble = {c0, bty, rest, BTN};
    }
    const bool bubble_in_row = has_bubble && bubble.w >= BUBBLE_MIN_W;

    // Chat input line.
    chat_input_rect = chat_mode ? snapped({TIGHT, TIGHT, px - GROUP - TIGHT, BTN}) : Rect2f{};

    // Table area: the table fills the height above the band and the bottom row, or the width when that
    // is the tighter limit (then it is centred in a taller area).
    const double tw = px - GROUP - M;
    const double wood = WOOD_MP;
    double e = (by - 12 - BAND_H + wood * M / TH) / (1 - wood / TH);
    if (tw / TW < (e - M) / TH) e = by - 12 - BAND_H + wood * tw / TW;
    R area{M, M, tw, e - M};
    if (chat_mode) {
        // The chat's input strip never covers the table (a ball frozen at the top rail must show): the
        // area starts below the strip and holds the table exactly, at the largest scale whose bottom
        // rail ends no lower than without the strip, so the band stays clear of the bottom row.
        const double top = static_cast<double>(chat_input_rect.y) + chat_input_rect.h + TIGHT;
        // Scale the table would have without the strip; it fixes the rail position that the
        // reduced table must not pass.
        const double s0 = std::min(area.w / TW, area.h / TH);
        const double rail = area.cy() + TH / 2 * s0 - wood * s0;  // inner edge of the bottom rail
        // Solves top + (TH - wood) * s1 = rail, which puts the inner edge of the bottom rail back
        // where it was. The width still caps the scale, and the lower bound of 0 covers a canvas
        // so short that the strip reaches past the rail.
        const double s1 = std::max(0.0, std::min(tw / TW, (rail - top) / (TH - wood)));
        // With the height set to TH * s1, the scale taken from this area below comes out as s1
        // again and no vertical slack remains.
        area = {M, top, tw, TH * s1};
    }
    table_area = plain(area);
    const double s = std::min(area.w / TW, area.h / TH);
    // The table is centred in its area, so when the width is the limit its top lies below the top
    // of the area.
    const double table_top = area.cy() - TH / 2 * s;
    const double table_bottom = area.cy() + TH / 2 * s;
    // The band starts 4 units below the inner edge of the bottom rail, so it overlaps the wood and
    // not the playing surface.
    const R band{area.x, table_bottom - wood * s + 4, area.w, BAND_H};
    band_rect = plain(band);

    // Right panel.
    std::vector<std::pair<std::string, Rect2f>> panel_ids;
    {
        double top = rnd(table_top);
        const double hi = H - M - PANEL_MIN_H;
        // The panel lines up with the table's top but moves up if it would otherwise be shorter
        // than PANEL_MIN_H. On a very short canvas hi falls below M; std::clamp requires ordered
        // bounds, so that case takes M directly.
        top = hi >= M ? std::clamp(top, M, hi) : M;
        const R panel{px, top, PANEL_W, H - M - top};
        panel_rect = snapped(panel);
        const double inner = panel.h - 2 * PAD;
        // The fire button gets the height left after the fixed content and four minimum gaps, held
        // between 96 and 120. Any height beyond that widens the four gaps on the next line.
        const double f = std::clamp(inner - PANEL_CONTENT_H - 4 * GAP, BTN, FIRE_MAX);
        const double g = std::max(GAP, std::floor((inner - PANEL_CONTENT_H - f) / 4));
        const double x0 = px + PAD, x1 = px + PANEL_W - PAD, cx = (x0 + x1) / 2;
        const double y0 = top + PAD;
        const Rect2f ty_up = snapped({cx - BTN / 2, y0, BTN, BTN});
        // The centre is rounded before the side buttons are placed from it, so the circle and the
        // buttons beside it stay aligned on whole units.
        const double tcx = rnd(cx), tcy = rnd(y0 + BTN + GAP + TIP_R);
        tip_c = {static_cast<float>(tcx), static_cast<float>(tcy)};
        tip_r = TIP_R;
        const Rect2f tx_l = snapped({x0, tcy - BTN / 2, BTN, BTN});
        const Rect2f tx_r = snapped({x1 - BTN, tcy - BTN / 2, BTN, BTN});
        const double ty_dn_y = tcy + TIP_R + GAP;
        const Rect2f ty_dn = snapped({cx - BTN / 2, ty_dn_y, BTN, BTN});
        const double ey = ty_dn_y + BTN + g;
        elev_r = snapped({x0, ey, 120, BTN});
        // 208 is two buttons and the gap between them (96 + 16 + 96), which puts both elevation
        // buttons to the right of their bar. The power bar sits between its buttons instead.
        const Rect2f el_dn = snapped({x1 - 208, ey, BTN, BTN});
        const Rect2f el_up = snapped({x1 - BTN, ey, BTN, BTN});
        const double py = ey + BTN + g;
        const Rect2f pw_dn = snapped({x0, py, BTN, BTN});
        pow_r = snapped({x0 + 112, py, 120, BTN});
        const Rect2f pw_up = snapped({x1 - BTN, py, BTN, BTN});
        const double ty = py + BTN + g;
        const int k = lesson ? 3 : 2;
        const double inner_w = x1 - x0;
        // Outside a lesson only the two target buttons share the width. The "place" rectangle is
        // still registered and then starts one gap beyond the inner right edge, but _visible()
        // hides it there.
        const double tgw = (inner_w - GAP * (k - 1)) / k;
        const double fy = ty + BTN + g;
        // The bottom is pinned to the panel's padding, so the fire button takes up what flooring
        // the gaps left over.
        const Rect2f fire = snapped({x0, fy, inner_w, panel.bottom() - PAD - fy});
        panel_ids = {{"ar:ty+", ty_up},
                     {"ar:tx-", tx_l},
                     {"ar:tx+", tx_r},
                     {"ar:ty-", ty_dn},
                     {"ar:el-", el_dn},
                     {"ar:el+", el_up},
                     {"ar:pw-", pw_dn},
                     {"ar:pw+", pw_up},
                     {"tgt:0", snapped({x0, ty, tgw, BTN})},
                     {"tgt:1", snapped({x0 + (tgw + GAP), ty, tgw, BTN})},
                     {"place", snapped({x0 + 2 * (tgw + GAP), ty, tgw, BTN})},
                     {"fire", fire}};
    }

    // The companion's bubble: in the row when wide enough, else on the right of the band line.
    if (bubble_in_row) {
        daruv_bubble_rect = snapped(bubble);
    } else {
        const double c = area.cx() + 340;
        daruv_bubble_rect = snapped({c, band.y, area.right() - c - GAP, BAND_H});
    }

    // Menu: at the left edge, its bottom one gap above the bottom row; the last item set apart.
    const auto items = _menu_items();
    const int n = static_cast<int>(items.size());
    // There are n - 2 ordinary gaps plus a double one before the last item. Four items need 32 +
    // 384 + 32 + 32 = 480 units; the third ends at 336 and the last starts at 368, which leaves
    // the 32 between them.
    const double mh = 2 * PAD + n * BTN + (n - 2) * GAP + 2 * GAP;
    const R menu{M, by - GAP - mh, MENU_W, mh};
    menu_rect = snapped(menu);
    std::vector<std::pair<std::string, Rect2f>> menu_ids;
    for (int i = 0; i < n; ++i) {
        const double iy = i == n - 1 ? menu.bottom() - PAD - BTN : menu.y + PAD + i * (BTN + GAP);
        menu_ids.emplace_back(items[i].first, snapped({menu.x + PAD, iy, MENU_W - 2 * PAD, BTN}));
    }

    // Exit confirmation, centred on the table area.
    const double ew = std::min(area.w - 2 * DIALOG_PAD, 760.0);
    const R exit{area.cx() - ew / 2, area.cy() - 150, ew, 300};
    exit_rect = snapped(exit);
    // 64 is the padding of both sides and 16 the gap between the buttons. At the full width of 760
    // each button is (760 - 80) / 2 = 340 wide.
    const double ebw = (ew - 64 - 16) / 2;
    const double eby = exit.bottom() - 32 - ROW;
    const Rect2f exit_no = snapped({exit.x + 32, eby, ebw, ROW});
    const Rect2f exit_yes = snapped({exit.x + 32 + ebw + 16, eby, ebw, ROW});

    // Suggestion panel: its entries go first and are not snapped.
    if (suggest_open) {
        const double pw = std::min(900.0, area.w - 80);
        // At least one row is counted, so an empty list still leaves the panel room for a line.
        const int k = std::max(static_cast<int>(suggest_rows.size()), 1);
        const double ph = 70 + k * (SG_ROW_H + 8) + 6;
        const double top = suggest_bottom ? area.bottom() - 20 - ph : area.y + 20;
        const R sg{area.cx() - pw / 2, top, pw, ph};
        suggest_rect = plain(sg);
        // _hit() returns the first match in the list, so registering these before the other
        // buttons lets the open panel win over anything it covers. All three row buttons are added
        // whatever the number of rows; _visible() hides the surplus.
        _add("sg:close", plain({sg.right() - 150, sg.y + 8, 138, 54}));
        for (int i = 0; i < 3; ++i)
            _add("sg:" + std::to_string(i),
                 plain({sg.x + 12, sg.y + 70 + i * (SG_ROW_H + 8), pw - 24, SG_ROW_H}));
    } else {
        suggest_rect = {};
    }

    _add("menu", menu_btn);
    for (auto& a : aims) _add(a.first, snapped({a.second, bty, BTN, BTN}));
    for (auto& r : row_ids) _buttons.push_back(r);
    for (auto& r : panel_ids) _buttons.push_back(r);
    for (auto& r : menu_ids) _buttons.push_back(r);
    _add("exit:no", exit_no);
    _add("exit:yes", exit_yes);

    // Remembering the floored size and the key lets frame() skip the layout until one of them
    // changes.
    _layout_size = {static_cast<float>(W), static_cast<float>(H)};
    _layout_key = _current_key();
}

// Both layout() and press() walk this list, looking rectangles up by id. The last entry is the one
// set apart in the menu. The placing and system-view flags change only labels, so they need no new
// layout.
std::vector<std::pair<std::string, std::string>> HudModel::_menu_items() const {
    if (lesson) {
        return {{"m:continue", "계속하기"},
                {"place:menu", placing ? "공 놓기 그만" : "공 놓기"},
                {"system", system_view_on ? "시스템 보기 ✓" : "시스템 보기"},
                {"pro", "프로 샷"},
                {"m:settings", "설정"},
                {"exit", "나가기"}};
    }
    return {{"m:continue", "계속하기"}, {"m:settings", "설정"}, {"m:sound", "소리"}, {"exit", "나가기"}};
}

// Gives the rectangle whether or not the button is visible. An unknown id yields an empty
// rectangle; is_registered() tells the two cases apart.
Rect2f HudModel::button_rect(std::string_view id) const {
    for (auto& b : _buttons)
        if (b.first == id) return b.second;
    return {};
}

bool HudModel::is_registered(std::string_view id) const {
    for (auto& b : _buttons)
        if (b.first == id) return true;
    return false;
}

std::vector<std::string> HudModel::visible_ids() const {
    std::vector<std::string> out;
    for (auto& b : _buttons)
        if (_visible(b.first)) out.push_back(b.first);
    return out;
}

// The order of the tests matters. The exit dialog hides everything but its own two buttons, and
// the exact ids and longer prefixes are settled before the general cases. Ids that no test names,
// such as the aiming buttons and "fire", are visible whenever the dialog is closed.
bool HudModel::_visible(std::string_view id) const {
    const bool exit_btn = id == "exit:no" || id == "exit:yes";
    if (exit_confirm) return exit_btn;
    if (exit_btn) return false;
    const bool lesson_item = id == "system" || id == "pro" || id == "place:menu";
    if (id == "exit" || starts_with(id, "m:") || (lesson && lesson_item)) return menu_open;
    if (lesson_item) return false;
    // The choice of target is offered only when there are exactly two candidates.
    if (starts_with(id, "tgt:")) return target_balls.size() == 2;
    if (id == "place") return lesson;
    if (id == "place:again") return lesson && place_active && !break_open;
    if (starts_with(id, "break")) return break_open;
    if (id == "undo") return (lesson || owner_tools) && undo_on && !break_open;
    if (id == "suggest") return (lesson || owner_tools) && suggest_enabled;
    if (id == "phys") return owner_tools && !break_open;
    if (id == "sg:close") return suggest_open;
    if (starts_with(id, "sg:")) {
        if (!suggest_open || suggest_busy) return false;
        const std::string_view num = id.substr(3);
        // At most three digits are accepted, so the number cannot overflow. "sg:2" gives k = 2 and
        // is visible only with three or more rows.
        if (num.empty() || num.size() > 3) return false;
        int k = 0;
        for (char c : num) {
            if (c < '0' || c > '9') return false;
            k = k * 10 + (c - '0');
        }
        return k < static_cast<int>(suggest_rows.size());
    }
    return true;
}

// Tells whether a visible button reacts. Navigation and dialog buttons work even while shot input
// is disabled; whatever is not named here, including aiming, fire and the suggestion rows, follows
// the enabled flag.
bool HudModel::_button_active(std::string_view id) const {
    if (id == "system") return lesson;
    if (starts_with(id, "break")) return break_open;
    if (id == "undo") return undo_count > 0;
    if (id == "sg:close" || id == "exit" || id == "menu" || id == "exit:no" || id == "exit:yes" ||
        starts_with(id, "m:") || id == "pro" || id == "place:menu")
        return true;
    if (id == "suggest") return enabled && !suggest_busy;
    if (id == "phys") return true;
    return enabled;
}

// Tests the whole ball and not just its centre: the canvas is shrunk by the radius and the HUD
// areas are grown by it. A ball of radius 10 centred 5 units from the canvas edge therefore counts
// as hidden. The answer reflects the last layout.
bool HudModel::ball_hidden(Vec2f p) const {
    const float r = ball_r_px;
    const Rect2f inner{r, r, _layout_size.x - 2 * r, _layout_size.y - 2 * r};
    if (!inner.has_point(p)) return true;
    return panel_rect.grow(r).has_point(p) || row_rect.grow(r).has_point(p) ||
           button_rect("menu").grow(r).has_point(p);
}

// ---- Operations ----

void HudModel::show_band(const std::string& text, double seconds, const std::string& kind) {
    band_text = text;
    band_kind = kind;
    band_t = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
}

void HudModel::show_message(const std::string& text, double seconds) {
    message = text;
    // A zero or negative time is kept as it is; the next frame() then clears the text.
    message_t = std::isfinite(seconds) ? seconds : 0.0;
    // The warning style is picked by the opening words (miscue, time exceeded), so rewording those
    // messages also changes how they are classed.
    const bool warn = starts_with(text, "미스큐") || starts_with(text, "시간 초과");
    show_band(text, message_t, warn ? "warn" : "info");
}

void HudModel::open_menu() {
    menu_open = true;
    // The item list depends on the mode, so the menu's rectangles are refreshed as it opens.
    layout();
}

void HudModel::open_exit_confirm(const std::string& text, const std::string& sub) {
    exit_text = text;
    exit_sub = sub;
    exit_confirm = true;
    exit_focus = 0;
    menu_open = false;
    // Presses are ignored until this guard opens, so the tap that brought up the dialog cannot
    // also answer it.
    _exit_guard.start(_now());
}

void HudModel::set_suggest(const std::string& title, const std::vector<HudSuggestRow>& rows) {
    suggest_title = title;
    suggest_rows = rows;
    // The panel's height, and its top when docked at the bottom, depend on the number of rows.
    layout();
}

std::string HudModel::band_line_text() const {
    if (band_t > 0 && !band_text.empty()) return band_text;
    // A running band with empty text shows nothing and holds back the busy text until its time
    // ends.
    if (band_t > 0) return "";
    return busy_text;
}

float HudModel::band_alpha() const {
    // Fully opaque until the last third of a second, then a linear fade: 0.1 s left gives 0.3.
    if (band_t > 0) return static_cast<float>(std::min(1.0, 3 * band_t));
    return 0.85f;
}

// ---- Pointer ----

int64_t HudModel::_now() const { return now_ms ? now_ms() : 0; }

void HudModel::_emit(const std::string& id) {
    if (on_button) on_button(id);
}

// Tells whether a pointer at p belongs to the HUD. The areas count as a whole, including gaps
// between buttons and disabled buttons, so a near miss does not reach the table.
bool HudModel::claims(Vec2f p) const {
    if (modal_open() || _swallow) return true;
    if (panel_rect.has_point(p) || row_rect.has_point(p) || button_rect("menu").has_point(p)) return true;
    return suggest_open && suggest_rect.has_point(p);
}

// Exact hits come first, in registration order. The bars and the tip circle are checked next,
// because the enlarged margins of the neighbouring fine-adjust buttons would otherwise take
// presses meant for a drag. An empty result means no button.
std::string HudModel::_hit(Vec2f p) const {
    for (auto& b : _buttons)
        if (b.second.has_point(p) && _visible(b.first) && _button_active(b.first)) return b.first;
    const bool near_tip = p.distance_to(tip_c) <= 1.12f * tip_r;
    if (pow_r.has_point(p) || elev_r.has_point(p) || near_tip) return "";
    for (auto& b : _buttons)
        if (starts_with(b.first, "ar:") && _visible(b.first) && _button_active(b.first) &&
            b.second.grow(FINE_GROW).has_point(p))
            return b.first;
    return "";
}

bool HudModel::press(Vec2f p) {
    // Every path below consumes the press; this flag lets release() report that the release
    // belongs here too.
    _took_press = true;
    if (exit_confirm) {
        const bool guard_over = _exit_guard.open(_now());
        for (const char* id : {"exit:no", "exit:yes"}) {
            if (button_rect(id).has_point(p)) {
                if (guard_over) _emit(id);
                return true;
            }
        }
        // A press outside the dialog counts as declining, but only once the guard is over. The
        // dialog is not closed here; the id is just passed on.
        if (!exit_rect.has_point(p) && guard_over) _emit("exit:no");
        return true;
    }
    if (menu_open) {
        // The press may close the menu, so this keeps the rest of the gesture with the HUD until
        // release().
        _swallow = true;
        for (auto& item : _menu_items()) {
            if (button_rect(item.first).has_point(p)) {
                // Closed before the event goes out, so the handler sees the menu shut and its own
                // changes to that state are not overwritten.
                menu_open = false;
                _emit(item.first);
                return true;
            }
        }
        // A press on the menu's padding or between items leaves it open.
        if (button_rect("menu").has_point(p) || !menu_rect.has_point(p)) menu_open = false;
        return true;
    }
    const std::string hit = _hit(p);
    if (!hit.empty()) {
        // Set before the guard is asked, so a press it refuses still owns the gesture although it
        // emits nothing.
        _drag = Drag::BUTTON;
        if (!_press_guard.take(hit, _now())) return true;
        _pressed_id = hit;
        if (hit == "menu") {
            open_menu();
            return true;
        }
        // Only the aiming and fine-adjust buttons repeat. The first event goes out right away;
        // frame() adds the later ones.
        if (starts_with(hit, "aim") || starts_with(hit, "ar:")) {
            _held_id = hit;
            _held_t = 0;
            _repeat_acc = 0;
        }
        _emit(hit);
        return true;
    }
    if (!enabled) return true;
    // Uses the same 12 % margin as _hit(), so a press that was kept from the buttons near the
    // circle does start a tip drag.
    if (p.distance_to(tip_c) <= 1.12f * tip_r) _drag = Drag::TIP;
    else if (elev_r.has_point(p)) _drag = Drag::ELEVATION;
    else if (pow_r.has_point(p)) _drag = Drag::POWER;
    // The value jumps to the pressed point at once, without waiting for a move.
    if (_drag != Drag::NONE) _apply_drag(p);
    return true;
}

bool HudModel::move(Vec2f p) {
    if (_drag == Drag::TIP || _drag == Drag::ELEVATION || _drag == Drag::POWER) {
        _apply_drag(p);
        return true;
    }
    return _drag == Drag::BUTTON || _swallow;
}

bool HudModel::release(Vec2f p) {
    (void)p;
    // The release of a press the HUD took is the HUD's; the release of a press made elsewhere (an aiming
    // drag from the table that ends over the panel) goes on to whoever took that press.
    const bool mine = _took_press;
    _took_press = false;
    _drag = Drag::NONE;
    _held_id.clear();
    _held_t = 0;
    _repeat_acc = 0;
    _pressed_id.clear();
    _swallow = false;
    return mine;
}

// Offset from the centre in units of the radius, with y flipped so that up is positive, rounded to
// hundredths. For centre (100, 100) and radius 50, the point (125, 80) gives 0.5 and 0.4. The
// radius must not be zero, and results beyond 1 are not clamped here.
std::array<double, 2> HudModel::tip_value_at(Vec2f p, Vec2f centre, float radius) {
    const double vx = (static_cast<double>(p.x) - centre.x) / radius;
    const double vy = (static_cast<double>(p.y) - centre.y) / radius;
    return {std::round(vx * 100) / 100, std::round(-vy * 100) / 100};
}

double HudModel::elevation_at(float x, Rect2f bar) {
    // The usable track is inset by 8 units at each end, so the bar must be wider than 16. The
    // result is rounded to steps of 0.5.
    const double t = std::clamp((static_cast<double>(x) - bar.x - 8) / (bar.w - 16.0), 0.0, 1.0);
    return std::round(t * ShotInput::ELEV_MAX * 2) / 2;
}

double HudModel::power_at(float x, Rect2f bar) {
    // Inset by 6 units at each end and not rounded: on a bar 120 wide, 60 units in gives 54 / 108
    // = 0.5.
    return std::clamp((static_cast<double>(x) - bar.x - 6) / (bar.w - 12.0), 0.0, 1.0);
}

void HudModel::_apply_drag(Vec2f p) {
    // Without an input object the drag is still tracked but changes nothing.
    if (!input) return;
    switch (_drag) {
        case Drag::TIP: {
            const auto v = tip_value_at(p, tip_c, tip_r);
            input->set_tip(v[0], v[1]);
            break;
        }
        case Drag::ELEVATION: input->set_elevation(elevation_at(p.x, elev_r)); break;
        case Drag::POWER: input->set_power(power_at(p.x, pow_r)); break;
        default: break;
    }
}

void HudModel::frame(double dt) {
    // A non-finite or negative step would corrupt the running sums, so it counts as no time
    // passing.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    const Vec2f canvas = _layout_canvas();
    const Vec2f size{std::max(1.0f, canvas.x), std::max(1.0f, canvas.y)};
    if (size.x != _layout_size.x || size.y != _layout_size.y) layout();
    // Countdowns end when what is left is only the rounding error of summed frame times.
    constexpr double END_EPS = 1e-9;
    // The text is tested as well as the time, so a message shown with no time left is still
    // cleared.
    if (message_t > 0 || !message.empty()) {
        message_t -= dt;
        if (message_t <= END_EPS) message.clear();
    }
    band_t = band_t - dt > END_EPS ? band_t - dt : 0.0;
    if (_current_key() != _layout_key) layout();
    if (!_held_id.empty()) {
        // Sums of frame times carry rounding error: a small tolerance keeps 21 frames of 1/60 s at
        // exactly 0.35 s (not beyond it) and six of them at one 0.1 s step.
        constexpr double EPS = 1e-9;
        _held_t += dt;
        // Time starts to accumulate only in frames past the delay. At 60 frames per second that is
        // from frame 22, so the first repeat comes with frame 27, at 0.45 s.
        if (_held_t > REPEAT_DELAY + EPS) _repeat_acc += dt;
        const double interval = _held_t < REPEAT_FAST_AFTER - EPS ? REPEAT_SLOW : REPEAT_FAST;
        // The handler may end or change the hold while the event is being sent. The copy keeps the
        // id valid during the call, and comparing it with _held_id stops the loop in that case. A
        // long frame otherwise emits several repeats to catch up.
        const std::string id = _held_id;
        while (_repeat_acc >= interval - EPS && _held_id == id) {
            _repeat_acc -= interval;
            _emit(id);
        }
    }
}
