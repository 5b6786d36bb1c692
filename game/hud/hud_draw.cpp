// What the HUD draws every frame from its fields and layout rectangles, back to front.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/canvas.h"
#include "engine/font.h"
#include "game/hud/hud.h"
#include "rules/match_state.h"
#include "shot/shot_input.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/gem_style.h"

namespace {
// The felt inset, the clock's warning box and the room for the clock digits are all measured from
// this width, so they move together when it changes.
constexpr float WOOD_FRAME = 6;  // frame width of the wood panels

// f must consume exactly one double. A result longer than 63 characters is cut short, because
// snprintf is told the buffer size.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// substr clamps its count, so an s shorter than p simply compares unequal; an empty p matches
// everything.
bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Works on its own copy and strips spaces and tabs only; a string of nothing else comes back
// empty.
std::string trim(std::string s) {
    const auto sp = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && sp(s.front())) s.erase(s.begin());
    while (!s.empty() && sp(s.back())) s.pop_back();
    return s;
}

Color fade(Color c, float a) { return AppColors::a(c, c.a * a); }

}  // namespace

// ---- Small drawing parts ----

// A button is drawn only while it is registered by the layout and visible by its rule.
bool Hud::_shown(std::string_view id) const { return is_registered(id) && _visible(id); }

// With c = (100, 100), dir = (1, 0) and s = 10 the tip is at (108.5, 100) and the base corners are
// at (91.5, 110) and (91.5, 90). The length of dir does not matter, as it is normalized first.
void Hud::_tri_toward(Vec2f c, Vec2f dir, float s, Color col) {
    // The canvas pointer is set only while draw() runs, so a call at another time does nothing.
    if (!_cv) return;
    Vec2f d = dir.normalized();
    // A zero direction would put all three corners on c, so the triangle points left instead.
    if (d.x == 0 && d.y == 0) d = {-1, 0};
    const Vec2f n{-d.y, d.x};
    const Vec2f tip = c + d * (0.85f * s);
    const Vec2f back = c - d * (0.85f * s);
    _cv->draw_polygon({tip, back + n * s, back - n * s}, col);
}

void Hud::_tri(Vec2f c, std::string_view dir, float s, Color col) {
    // Canvas y grows downward, so {0, 1} is down and "U" needs a negative y.
    Vec2f d{0, 1};
    if (dir == "L") d = {-1, 0};
    else if (dir == "R") d = {1, 0};
    else if (dir == "U") d = {0, -1};
    _tri_toward(c, d, s, col);
}

// One chevron ("L", "R", "U", "D") or two side by side ("LL", "RR").
void Hud::_chevron(Vec2f c, std::string_view shape, float s, Color col) {
    // Only the first letter picks the direction and only the length picks the count, so "LL" is
    // the doubled form of "L".
    if (!_cv || shape.empty()) return;
    const int n = shape.size() >= 2 ? 2 : 1;
    const char k = shape[0];
    Vec2f d{0, 1};
    if (k == 'L') d = {-1, 0};
    else if (k == 'R') d = {1, 0};
    else if (k == 'U') d = {0, -1};
    const Vec2f perp{-d.y, d.x};
    // The stroke follows the size but stays at least 4 wide: s = 20 gives 5.6, and below about s =
    // 14.3 the floor takes over.
    const float w = std::max(4.0f, s * 0.28f);
    for (int i = 0; i < n; ++i) {
        // A pair is shifted by equal amounts behind and ahead of c, so it stays centred: at s = 18
        // the two centres lie 7.56 to either side along the direction. A single chevron is not
        // shifted.
        const float off = n == 2 ? (i == 0 ? -0.42f : 0.42f) * s : 0.0f;
        const Vec2f cc = c + d * off;
        const Vec2f tip = cc + d * (0.35f * s);
        const Vec2f a = cc - d * (0.35f * s) + perp * (0.7f * s);
        const Vec2f b = cc - d * (0.35f * s) - perp * (0.7f * s);
        _cv->draw_polyline({a, tip, b}, col, w);
    }
}

// A button in the HUD's wood-and-brass skin. Returns its ink colour and the pressed offset.
Hud::Skin Hud::_skin(std::string_view id, std::string_view kind, bool selected) {
    // Callers must add dy to whatever they draw on the button, or the content would stay put while
    // the face moves under the press. The rectangle is returned too, so they need not look it up
    // again.
    Skin sk;
    sk.r = button_rect(id);
    const bool active = _button_active(id);
    const bool pressed = pressed_id() == id;
    std::string_view drawn = kind;
    // "normal" picks its material by shape: a button up to 1.25 times as wide as high is brass, a
    // wider one felt. At a height of 64 the change comes just above a width of 80. Kinds other
    // than "normal" and "gold" pass through unchanged.
    if (kind == "normal") drawn = sk.r.w <= 1.25f * sk.r.h ? "brass" : "felt";
    else if (kind == "gold") drawn = "felt_gold";
    AppButtons::draw(*_cv, sk.r, drawn, selected, pressed, active);
    sk.ink = drawn == "brass" ? AppColors::BRASS_INK : AppColors::FG;
    // Ink is dimmed after it is chosen, so an inactive button keeps its material's colour at alpha
    // 0.35.
    if (!active) sk.ink = AppColors::a(sk.ink, 0.35f);
    sk.dy = pressed ? GemStyle::PRESS_DY : 0;
    return sk;
}

// Painted in layers: the framed wood body with its shadow, a light strip along the top edge, then
// the felt inside the frame. The felt must come last, since it covers the middle of the body.
void Hud::_wood_panel(Rect2f r) {
    // The corner radius is held to half the shorter side, so a panel 20 high gets 10 instead of
    // 18.
    const float rad = std::min(18.0f, std::min(r.w, r.h) / 2);
    BoxStyle body = BoxStyle::filled(AppColors::WOOD_MID, rad);
    body.set_border(AppColors::WOOD_DK, WOOD_FRAME);
    body.set_shadow(AppColors::a(AppColors::BG, 0.55f), 8, {0, 3});
    _cv->draw_box(r, body);
    BoxStyle hi = BoxStyle::filled(AppColors::a(AppColors::WOOD_HI, 0.8f));
    // Only the top corners are rounded, to follow the body's outline; the strip's lower edge meets
    // the felt in a straight line.
    hi.set_radii(rad, rad, 0, 0);
    _cv->draw_box({r.x, r.y, r.w, WOOD_FRAME}, hi);
    // The felt loses the frame width on each side, and its radius shrinks by the same amount (18
    // becomes 12) so both curves stay concentric. A panel 12 or less in either direction is all
    // frame and gets no felt.
    const Rect2f in = r.grow(-WOOD_FRAME);
    if (in.w > 0 && in.h > 0)
        _cv->draw_box(in, BoxStyle::filled(AppColors::FELT, std::max(0.0f, rad - WOOD_FRAME)));
}

// Every layer takes alpha into account, including the shadow, so a dimmed ball fades as a whole.
// All offsets and most widths scale with r, which lets the same code draw the small menu icons and
// the large tip control.
void Hud::_ball_icon(Vec2f c, float r, int id, float alpha) {
    // The id is clamped before it is used as an index, so an id outside 0 to 2 takes the nearest
    // valid colour instead of reading past the table.
    const Color col = BALL_COLORS[std::clamp(id, 0, 2)];
    BoxStyle disc = BoxStyle::filled(fade(col, alpha), r);
    disc.set_shadow(AppColors::a(AppColors::BG, 0.55f * alpha), std::max(2.0f, r * 0.35f), {0, r * 0.15f});
    _cv->draw_box({c.x - r, c.y - r, 2 * r, 2 * r}, disc);
    // Shade toward the lower right, a highlight at the upper left, a darker rim.
    _cv->draw_circle(c + Vec2f(r * 0.18f, r * 0.2f), r * 0.72f,
                     fade(AppColors::darken(col, 0.12f), 0.5f * alpha));
    // This disc covers the upper left of the darker one below it, leaving a crescent of shade at
    // the lower right. Swapping the two would hide the lit side.
    _cv->draw_circle(c + Vec2f(-r * 0.12f, -r * 0.14f), r * 0.62f, fade(col, 0.6f * alpha));
    _cv->draw_circle(c + Vec2f(-r * 0.36f, -r * 0.4f), r * 0.24f, AppColors::a({1, 1, 1, 1}, 0.55f * alpha));
    // The rim is an outline at least 1 unit wide: r = 10 would give 0.8 and is raised to 1, while
    // r = 30 gives 2.4.
    _cv->draw_circle(c, r, fade(AppColors::darken(col, 0.35f), 0.8f * alpha), false,
                     std::max(1.0f, r * 0.08f));
}

void Hud::_text_centered(const Font& font, std::string_view text, float size, Rect2f r, Color col, float dy) {
    // The text keeps 4 units clear on each side and is shortened with "…" if it needs more. The
    // room is at least 1, so a very narrow rectangle still passes a positive value.
    const std::string t = fit_text(font, text, size, std::max(1.0f, r.w - 8));
    // The shortened text is measured, not the one passed in; otherwise a cut label would sit off
    // centre.
    const float w = font.measure(t, size);
    const float base = AppSpace::baseline(font, size, r.center().y) + dy;
    _cv->draw_text(font, {r.center().x - w / 2, base}, t, size, col);
}

// ---- The layers ----

void Hud::draw(Canvas& canvas) {
    // The drawing parts below use input, match_state and the canvas without checking them, so this
    // test has to come before any of them runs.
    if (!input || !match_state) return;
    _cv = &canvas;
    // 1. the right panel
    _draw_panel();
    // 2. tip control, elevation row, power row, target row, fire button
    _draw_tip();
    _draw_elevation();
    _draw_power();
    _draw_targets();
    _draw_fire();
    // 3. menu button, score box, clock box
    _draw_menu_button();
    _draw_score();
    _draw_clock();
    // 4. the aim group
    _draw_aim_row();
    // 5. lesson and owner-tool buttons
    if (lesson || owner_tools) _draw_slot_buttons();
    // 6. the break side
    if (break_open) _draw_break_buttons();
    // 7. layout chip, band, edge arrows
    _draw_layout_chip();
    _draw_band();
    _draw_edge_arrows();
    // 8. suggestions
    if (suggest_open) _draw_suggest();
    // 9. the menu over a dimmed canvas
    if (menu_open) _draw_menu();
    // 10. the exit confirmation
    if (exit_confirm) _draw_exit();
    // The pointer is valid for this call only. Clearing it makes the helpers that check it return
    // at once outside drawing instead of using an old canvas.
    _cv = nullptr;
}

void Hud::_draw_panel() { _wood_panel(panel_rect); }

// The tip control is the cue ball seen large, and everything on it is placed in fractions of
// tip_r, so it scales with the layout.
void Hud::_draw_tip() {
    const Vec2f c = tip_c;
    const float r = tip_r;
    _ball_icon(c, r, 0);
    // The veil lies over the ball but under the cross, the limit ring and the dot, so the chosen
    // tip point stays readable while input is disabled.
    if (!enabled) _cv->draw_circle(c, r, AppColors::a(AppColors::BG, 0.45f));
    const Color cross = AppColors::a(AppColors::BG, 0.22f);
    _cv->draw_line({c.x - r, c.y}, {c.x + r, c.y}, cross, 2);
    _cv->draw_line({c.x, c.y - r}, {c.x, c.y + r}, cross, 2);
    // The ring is drawn 0.01 of the radius outside the tip limit, so a dot at the limit has its
    // centre just inside the line.
    _cv->draw_circle(c, static_cast<float>(ShotInput::tip_limit() + 0.01) * r, AppColors::WARN, false, 2);
    // side and vert are fractions of the ball radius, and vert counts upward while canvas y counts
    // downward, hence the minus. With r = 100, side = 0.3 and vert = 0.2 put the dot 30 right of
    // and 20 above the centre.
    const Vec2f dot = c + Vec2f(static_cast<float>(input->side), static_cast<float>(-input->vert)) * r;
    // The white disc goes first and leaves a 2.5-unit ring around the coloured dot, so the dot
    // stands out against the ball.
    _cv->draw_circle(dot, 9, {1, 1, 1, 1});
    _cv->draw_circle(dot, 6.5f, BALL_COLORS[2]);
    const std::pair<const char*, const char*> arrows[] = {
        {"ar:tx-", "L"}, {"ar:tx+", "R"}, {"ar:ty+", "U"}, {"ar:ty-", "D"}};
    for (auto& [id, shape] : arrows) {
        if (!_shown(id)) continue;
        Skin sk = _skin(id, "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), shape, 20, sk.ink);
    }
}

void Hud::_draw_elevation() {
    const Rect2f b = elev_r;
    // Nearly every colour of the bar goes through fade with this value, so the whole picture dims
    // together when input is disabled. The arrow buttons get their look from _skin instead.
    const float a = enabled ? 1.0f : 0.45f;
    BoxStyle bar = BoxStyle::filled(fade(AppColors::FELT_DK, a), 14);
    bar.set_border(fade(AppColors::BRASS_LO, a), 2);
    _cv->draw_box(b, bar);
    // Side view: the cloth, a ball on it and the cue leaving it, steeper with the elevation.
    const float cloth_y = b.bottom() - 14;
    _cv->draw_line({b.x + 8, cloth_y}, {b.right() - 8, cloth_y}, fade(AppColors::CLOTH_HI, a), 3);
    const float br = 13;
    // The ball's centre is its radius plus 1.5 above the cloth line; 1.5 is half that line's width
    // of 3, so the ball rests on its upper edge.
    const Vec2f ball{b.x + 62, cloth_y - br - 1.5f};
    _cv->draw_circle(ball, br, fade(BALL_COLORS[0], a));
    _cv->draw_circle(ball, br, fade(AppColors::darken(BALL_COLORS[0], 0.35f), a), false, 1.5f);
    // The drawn angle exaggerates the real one: 0 degrees is drawn at 12 and 10 degrees at 27, so
    // small changes show. Starting at 12 also keeps sin(ang) above zero for the division below.
    // The printed number is the real elevation.
    const float ang =
        static_cast<float>(12.0 + 1.5 * std::clamp(input->elevation_deg, 0.0, ShotInput::ELEV_MAX)) *
        std::numbers::pi_v<float> / 180.0f;
    // Both parts are negative, so the cue runs from the ball toward the upper left.
    const Vec2f dir{-std::cos(ang), -std::sin(ang)};
    // The cue as long as the bar leaves room for, so it stays inside at every elevation.
    const float reach = std::min((ball.x - b.x - 6) / std::cos(ang), (ball.y - b.y - 6) / std::sin(ang));
    const Vec2f from = ball + dir * (br + 3);
    // The cue starts br + 3 = 16 away from the ball's centre, so that much is taken off the reach.
    // The floor of 8 keeps a stub visible in a very low bar.
    const float len = std::max(8.0f, reach - br - 3);
    _cv->draw_line(from, from + dir * len, fade(AppColors::BRASS_HI, a), 5);
    // Repaints the first 5 units next to the ball as the cue's tip, so it must follow the shaft.
    _cv->draw_line(from, from + dir * 5, fade(AppColors::CREAM, a), 5);
    if (auto f = AppFonts::number()) {
        const std::string t = fmt("%.1f°", input->elevation_deg);
        const float size = 24;
        // The number is right-aligned, so its width has to be measured each time; its right end
        // stays put as digits come and go.
        const float w = f->measure(t, size);
        _cv->draw_text(*f, {b.right() - 10 - w, b.y + 32}, t, size, fade(AppColors::CREAM, a));
    }
    if (_shown("ar:el-")) {
        Skin sk = _skin("ar:el-", "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), "D", 20, sk.ink);
    }
    if (_shown("ar:el+")) {
        Skin sk = _skin("ar:el+", "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), "U", 20, sk.ink);
    }
}

void Hud::_draw_power() {
    const Rect2f b = pow_r;
    const float a = enabled ? 1.0f : 0.45f;
    BoxStyle bar = BoxStyle::filled(fade(AppColors::FELT_DK, a), 14);
    bar.set_border(fade(AppColors::BRASS_LO, a), 2);
    _cv->draw_box(b, bar);
    // Clamped here so that a power outside 0 to 1 cannot push the fill or the handle out of the
    // bar.
    const float p = static_cast<float>(std::clamp(input->power, 0.0, 1.0));
    // The fill keeps 6 units clear at both ends. A bar 252 wide at power 0.5 has a track of 240
    // and a fill of 120.
    const float x0 = b.x + 6, len = (b.w - 12) * p;
    const float y0 = b.center().y - 16, h = 32;
    // A fill of half a unit or less is left out; the handle below is still drawn and marks zero
    // power.
    if (len > 0.5f) {
        const Color lo = fade(AppColors::BRASS_LO, a);
        const Color hi = fade(AppColors::BRASS.lerp(AppColors::BRASS_HI, p), a);
        // Colours belong to corners in the order given: the two left corners are dark, the two
        // right ones light. The light end itself brightens from BRASS to BRASS_HI as power rises.
        _cv->draw_polygon_colors({{x0, y0}, {x0 + len, y0}, {x0 + len, y0 + h}, {x0, y0 + h}},
                                 {lo, hi, hi, lo});
    }
    BoxStyle handle = BoxStyle::filled(fade({1, 1, 1, 1}, a), 3);
    handle.set_shadow(AppColors::a(AppColors::BG, 0.5f * a), 3, {0, 1});
    // The handle is 6 wide and centred on the end of the fill. At zero power it covers 3 to 9
    // units from the bar's left edge, and at full power the mirror image on the right, so it stays
    // within the bar's width.
    _cv->draw_box({x0 + len - 3, y0 - 8, 6, h + 16}, handle);
    if (_shown("ar:pw-")) {
        Skin sk = _skin("ar:pw-", "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), "D", 20, sk.ink);
    }
    if (_shown("ar:pw+")) {
        Skin sk = _skin("ar:pw+", "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), "U", 20, sk.ink);
    }
}

void Hud::_draw_targets() {
    for (int i = 0; i < 2; ++i) {
        const std::string id = "tgt:" + std::to_string(i);
        // The size test guards the index below. With fewer than two target balls neither button is
        // drawn, even if its id is shown.
        if (!_shown(id) || static_cast<int>(target_balls.size()) < 2) continue;
        const int ball = target_balls[i];
        Skin sk = _skin(id, "normal", ball == target_sel);
        // The icon takes 0.29 of the button's height, up to a radius of 30: a height of 80 gives
        // 23.2, and the cap applies from about 103.
        const float r = std::min(0.29f * sk.r.h, 30.0f);
        _ball_icon(sk.r.center() + Vec2f(0, sk.dy), r, ball, _button_active(id) ? 1.0f : 0.45f);
    }
    if (_shown("place")) {
        Skin sk = _skin("place", "normal", placing);
        // Three balls spaced 2.15 r apart span 6.3 r, so a seventh of the width would nearly fill
        // the button and 7.2 leaves some margin. A width of 72 gives r = 10 and a row of 63. From
        // 108 on the radius stays at 15.
        const float r = std::min(sk.r.w / 7.2f, 15.0f);
        const Vec2f c = sk.r.center() + Vec2f(0, sk.dy);
        const float a = _button_active("place") ? 1.0f : 0.45f;
        for (int k = 0; k < 3; ++k) _ball_icon(c + Vec2f((k - 1) * 2.15f * r, 0), r, k, a);
    }
}

// Drawn without asking _shown, as the fire button is a fixed part of the screen. The ring goes
// under it and reaches 5 units beyond it, so it has to be painted first.
void Hud::_draw_fire() {
    const Rect2f r = button_rect("fire");
    // Ringed in wood and brass.
    BoxStyle ring = BoxStyle::filled(AppColors::WOOD_DK, std::min(r.w, r.h) / 2 + 5);
    ring.set_border(AppColors::BRASS, 3);
    _cv->draw_box(r.grow(5), ring);
    Skin sk = _skin("fire", "action", false);
    // Without the title font the button still appears, only unlabelled; the other text here
    // depends on its font in the same way.
    if (auto f = AppFonts::title()) _text_centered(*f, "치기", 44, sk.r, sk.ink, sk.dy);
}

// Runs a second time from _draw_menu, which paints over the first result, so it must depend on
// nothing but the current fields.
void Hud::_draw_menu_button() {
    Skin sk = _skin("menu", "normal", menu_open);
    const Vec2f c = sk.r.center() + Vec2f(0, sk.dy);
    if (menu_open) {
        _cv->draw_line(c + Vec2f(-18, -18), c + Vec2f(18, 18), sk.ink, 7);
        _cv->draw_line(c + Vec2f(-18, 18), c + Vec2f(18, -18), sk.ink, 7);
    } else {
        // Bars 44 wide and 7 high with centres 14 apart; subtracting 3.5, half the height, puts
        // the middle one exactly on the button's centre.
        for (int i = -1; i <= 1; ++i) {
            BoxStyle bar = BoxStyle::filled(sk.ink, 3);
            _cv->draw_box({c.x - 22, c.y + i * 14 - 3.5f, 44, 7}, bar);
        }
    }
}

void Hud::_draw_score() {
    const MatchState& m = *match_state;
    // The box needs both player names and a match still running; otherwise not even the panel is
    // drawn.
    const int names = (!m.player_names[0].empty() ? 1 : 0) + (!m.player_names[1].empty() ? 1 : 0);
    if (m.over || names < 2) return;
    _wood_panel(score_rect);
    auto f = AppFonts::number();
    if (!f) return;
    // The local player's score goes on the left. An me_index other than 0 or 1 means there is no
    // such player here, and player 0 takes the left.
    const int left_i = me_index == 0 || me_index == 1 ? me_index : 0;
    const int right_i = 1 - left_i;
    // Gold marks the local player, or the player whose turn it is when there is no local one. With
    // me_index 1 the left number is scores[1] in gold; with me_index -1 and current 1 the order is
    // 0, 1 and the right one is gold.
    const int gold_i = me_index == 0 || me_index == 1 ? me_index : std::clamp(m.current, 0, 1);
    const std::string ls = std::to_string(m.scores[left_i]);
    const std::string rs = std::to_string(m.scores[right_i]);
    // One size serves both numbers, so a long score shrinks the short one with it and they keep a
    // common baseline.
    const float size = score_font_size(*f, ls, rs, score_rect.w - 16);
    // The number not in gold dims only when input is disabled and it is not the local player's
    // turn.
    const float other_a = enabled || my_turn ? 1.0f : 0.55f;
    const Color lc = left_i == gold_i ? AppColors::GOLD : AppColors::a(AppColors::CREAM, other_a);
    const Color rc = right_i == gold_i ? AppColors::GOLD : AppColors::a(AppColors::CREAM, other_a);
    const float lw = f->measure(ls, size), rw = f->measure(rs, size);
    // Both numbers and the 22-unit gap are centred as one block. Widths of 50 and 30 make 102, so
    // drawing starts 51 left of the centre, and unequal scores shift the colon away from the
    // middle.
    const float x = score_rect.center().x - (lw + 22 + rw) / 2;
    const float base = AppSpace::baseline(*f, size, score_rect.center().y);
    _cv->draw_text(*f, {x, base}, ls, size, lc);
    const float cs = size - 12;
    const float cw = f->measure(":", cs);
    // The colon is centred 11 units into the gap. It is 12 smaller than the digits and so needs a
    // baseline of its own to sit at the same middle height.
    _cv->draw_text(*f, {x + lw + 11 - cw / 2, AppSpace::baseline(*f, cs, score_rect.center().y)}, ":", cs,
                   AppColors::MUTED);
    _cv->draw_text(*f, {x + lw + 22, base}, rs, size, rc);
}

void Hud::_draw_clock() {
    if (!clock_shown() || match_state->over) return;
    _wood_panel(timer_rect);
    const bool warn = clock_warns(time_left, my_turn);
    // The digits and the clock face share this colour, which the warning branch may still replace,
    // so both are drawn after it.
    Color col = my_turn ? AppColors::CREAM : AppColors::a(AppColors::MUTED, 0.6f);
    if (warn) {
        BoxStyle box = BoxStyle::filled(AppColors::BG, 10);
        box.set_border(AppColors::WARN, 3);
        // The warning box sits 8 units inside the panel's edge, 2 clear of the wood frame, and
        // covers felt only.
        _cv->draw_box(timer_rect.grow(-WOOD_FRAME - 2), box);
        col = AppColors::WARN;
    }
    // A clock face with two hands, then the seconds.
    const Vec2f ic{timer_rect.x + 34, timer_rect.center().y};
    _cv->draw_circle(ic, 15, col, false, 3.5f);
    // The hands are a fixed picture and do not follow the time; only the digits change.
    _cv->draw_line(ic, ic + Vec2f(0, -9), col, 3);
    _cv->draw_line(ic, ic + Vec2f(7, 0), col, 3);
    if (auto f = AppFonts::number()) {
        const std::string t = std::to_string(clock_seconds(time_left));
        const float size = 44;
        // The digits are centred between the clock face and the frame, not in the whole panel. For
        // a panel 160 wide starting at 0 the room runs from 56 to 150, and digits 50 wide start at
        // 78.
        const float room_x = ic.x + 22, room_w = timer_rect.right() - WOOD_FRAME - 4 - room_x;
        const float w = f->measure(t, size);
        _cv->draw_text(*f, {room_x + (room_w - w) / 2, AppSpace::baseline(*f, size, timer_rect.center().y)},
                       t, size, col);
    }
}

void Hud::_draw_aim_row() {
    _wood_panel(bottom_rect);
    // The ids with a plus get chevrons to the left and those with a minus to the right; the
    // doubled form marks the 1.0 step. Placement comes from the layout, not from the order here.
    const std::pair<const char*, const char*> aims[] = {
        {"aim+1.0", "LL"}, {"aim+0.1", "L"}, {"aim-0.1", "R"}, {"aim-1.0", "RR"}};
    for (auto& [id, shape] : aims) {
        if (!_shown(id)) continue;
        Skin sk = _skin(id, "normal", false);
        _chevron(sk.r.center() + Vec2f(0, sk.dy), shape, 18, sk.ink);
    }
    if (auto f = AppFonts::number()) {
        const Rect2f a = button_rect("aim+0.1"), b = button_rect("aim-0.1");
        // The angle is written in the gap between the two inner buttons, which relies on the
        // layout keeping "aim+0.1" to the left of "aim-0.1". Their rectangles are used even when
        // the buttons are not shown.
        const Rect2f room{a.right(), bottom_rect.y, b.x - a.right(), bottom_rect.h};
        _text_centered(*f, fmt("%.1f°", input->aim_deg), 42, room,
                       AppColors::a(AppColors::CREAM, enabled ? 1.0f : 0.45f));
    }
}

void Hud::_draw_slot_buttons() {
    if (_shown("undo")) {
        Skin sk = _skin("undo", "normal", false);
        const Vec2f c = sk.r.center() + Vec2f(0, sk.dy);
        // A circular arrow turning back: most of a circle, its head at the upper left (the count
        // goes to the upper right).
        const float a0 = -std::numbers::pi_v<float> * 0.8f;
        // The arc runs from -144 degrees through 270 degrees to 126. With y downward that is
        // clockwise from the upper left, so the open quarter lies at the left.
        _cv->draw_arc(c, 22, a0, a0 + std::numbers::pi_v<float> * 1.5f, sk.ink, 6);
        const Vec2f end = c + Vec2f(std::cos(a0), std::sin(a0)) * 22;
        // The head sits at the arc's start and points against the sweep: the tangent of growing
        // angle is (-sin, cos), and this is its negative. Changing a0 therefore turns the head
        // along with the arc.
        _tri_toward(end, {std::sin(a0), -std::cos(a0)}, 10, sk.ink);
        if (undo_count > 0) {
            if (auto f = AppFonts::number()) {
                const std::string t = std::to_string(undo_count);
                const float w = f->measure(t, 22);
                _cv->draw_text(*f, {sk.r.right() - 9 - w, sk.r.y + 24 + sk.dy}, t, 22, sk.ink);
            }
        }
    }
    if (_shown("suggest")) {
        const Rect2f r = button_rect("suggest");
        // While a search runs the button keeps its active look even if _button_active says
        // otherwise, so the progress on it stays readable. That is why it is drawn directly
        // instead of through _skin.
        const bool drawn_active = _button_active("suggest") || suggest_busy;
        const bool pressed = pressed_id() == "suggest";
        AppButtons::draw(*_cv, r, "felt_gold", false, pressed, drawn_active);
        const float dy = pressed ? GemStyle::PRESS_DY : 0;
        const Vec2f c = r.center() + Vec2f(0, dy);
        if (suggest_busy) {
            const float p = static_cast<float>(std::clamp(suggest_progress, 0.0, 1.0));
            const Rect2f track{r.x + 14, c.y + 14, r.w - 28, 8};
            _cv->draw_box(track, BoxStyle::filled(AppColors::a(AppColors::BG, 0.6f), 4));
            if (p > 0)
                _cv->draw_box({track.x, track.y, track.w * p, track.h}, BoxStyle::filled(AppColors::GOLD, 4));
            if (auto f = AppFonts::number()) {
                // Rounded to the nearest whole percent, so 0.666 reads 67%. The value was clamped
                // above, which keeps the text between 0% and 100%.
                const std::string t = std::to_string(static_cast<int>(std::lround(p * 100))) + "%";
                const float w = f->measure(t, 28);
                _cv->draw_text(*f, {c.x - w / 2, c.y + 2}, t, 28, AppColors::GOLD);
            }
        } else {
            // A light bulb.
            const Color g = drawn_active ? AppColors::GOLD : AppColors::a(AppColors::GOLD, 0.35f);
            _cv->draw_circle(c + Vec2f(0, -8), 17, g);
            _cv->draw_box({c.x - 9, c.y + 9, 18, 8}, BoxStyle::filled(g, 2));
            _cv->draw_box({c.x - 7, c.y + 19, 14, 5}, BoxStyle::filled(g, 2));
            // The glint is white with its own alpha, so it has to be dimmed separately from the
            // bulb's gold.
            _cv->draw_circle(c + Vec2f(-6, -14), 5, AppColors::a({1, 1, 1, 1}, drawn_active ? 0.55f : 0.2f));
        }
    }
    if (_shown("place:again")) {
        Skin sk = _skin("place:again", "normal", false);
        if (auto f = AppFonts::body()) {
            const float size = 26;
            const float icon_w = 26;
            // The label gets what remains after 10 units of margin per side, the icon and the
            // 8-unit gap: a button 260 wide leaves 206.
            std::string t = fit_text(*f, "같은 배치로 다시", size, sk.r.w - 20 - icon_w - 8);
            const float tw = f->measure(t, size);
            // Icon, gap and label are centred as one block, using the width of the label after
            // shortening.
            const float x = sk.r.center().x - (icon_w + 8 + tw) / 2;
            const float cy = sk.r.center().y + sk.dy;
            const Vec2f ic{x + icon_w / 2, cy};
            const float a0 = -std::numbers::pi_v<float> * 0.15f;
            _cv->draw_arc(ic, 11, a0, std::numbers::pi_v<float> * 1.45f, sk.ink, 4);
            // The arc opens at the upper right, from 261 to 333 degrees. The head sits at the -27
            // degree end, set 2 units lower, and points mostly downward, so the arrow reads as
            // turning clockwise. Its direction is a constant, so a change of a0 needs a matching
            // change here.
            _tri_toward(ic + Vec2f(std::cos(a0), std::sin(a0)) * 11 + Vec2f(0, 2), {0.3f, 1}, 6, sk.ink);
            _cv->draw_text(*f, {x + icon_w + 8, cy + 0.36f * size}, t, size, sk.ink);
        }
    }
    if (_shown("phys")) {
        Skin sk = _skin("phys", "normal", phys_on);
        const Vec2f c = sk.r.center() + Vec2f(0, sk.dy);
        // Negative y is up, so the line has two peaks at -12 between three low points at 12.
        _cv->draw_polyline({c + Vec2f(-26, 12), c + Vec2f(-13, -12), c + Vec2f(0, 12), c + Vec2f(13, -12),
                            c + Vec2f(26, 12)},
                           sk.ink, 5);
    }
}

void Hud::_draw_break_buttons() {
    for (int side = 0; side < 2; ++side) {
        const char* id = side == 0 ? "break_l" : "break_r";
        if (!_shown(id)) continue;
        // A positive break_side selects the left button and a negative one the right; zero marks
        // neither.
        const bool sel = side == 0 ? break_side > 0 : break_side < 0;
        const Rect2f r = button_rect(id);
        const bool pressed = pressed_id() == id;
        // The same shape rule as for "normal" in _skin. These buttons bypass it because they are
        // drawn as active whatever their state and show selection in the text colour as well.
        std::string_view kind = r.w <= 1.25f * r.h ? "brass" : "felt";
        AppButtons::draw(*_cv, r, kind, sel, pressed, true);
        const float dy = pressed ? GemStyle::PRESS_DY : 0;
        auto f = AppFonts::body();
        if (!f) continue;
        const Color col = sel ? AppColors::GOLD : AppColors::FG;
        const float small_w = f->measure("초구", 24);
        _cv->draw_text(*f, {r.center().x - small_w / 2, r.y + 34 + dy}, "초구", 24, AppColors::CREAM);
        const char* label = side == 0 ? "왼쪽" : "오른쪽";
        const float lw = f->measure(label, 28);
        // The second line is an 18-wide arrow, an 8-unit gap and the label, centred together. With
        // a label 60 wide the block is 86, so it starts 43 left of the centre.
        const float total = 18 + 8 + lw;
        const float x = r.center().x - total / 2;
        const float cy = r.y + 64 + dy;
        _tri({x + 9, cy}, side == 0 ? "L" : "R", 9, col);
        _cv->draw_text(*f, {x + 26, cy + 0.36f * 28}, label, 28, col);
    }
}

void Hud::_draw_layout_chip() {
    // The chip shares band_rect with the message band, so it gives way while a message or a busy
    // text is there, and also while balls are being placed.
    if (!lesson || place_layout_name.empty() || placing || band_t > 0 || !busy_text.empty()) return;
    auto f = AppFonts::body();
    if (!f) return;
    const float size = 26;
    const std::string head = "내 배치";
    std::string rest = place_layout_name;
    // Drops the fixed heading from the name so it is not shown twice: "내 배치 3" becomes the heading
    // plus "3". The cut counts bytes, which is fine in UTF-8 because the whole heading has just
    // been matched. A name equal to the heading leaves only the heading.
    if (begins(rest, head)) rest = rest.substr(head.size());
    rest = trim(rest);
    const float pad = 22;
    const float head_w = f->measure(head, size);
    const float max_w = band_rect.w / 2;
    std::string tail;
    float tail_w = 0;
    if (!rest.empty()) {
        const float space = f->measure(" ", size);
        // The chip may fill half the band's width. With a band of 800, a heading of 90 and a space
        // of 7, the name gets 400 - 44 - 90 - 7 = 259 before it is shortened. The floor of 10
        // keeps the room positive.
        tail = fit_text(*f, rest, size, std::max(10.0f, max_w - 2 * pad - head_w - space));
        tail_w = space + f->measure(tail, size);
    }
    const float h = band_rect.h - 8;
    const Rect2f chip{band_rect.x, band_rect.center().y - h / 2, 2 * pad + head_w + tail_w, h};
    BoxStyle st = BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.92f), h / 2);
    st.set_border(AppColors::a(AppColors::GOLD, 0.7f), 2);
    _cv->draw_box(chip, st);
    const float base = band_rect.center().y + 0.36f * size;
    _cv->draw_text(*f, {chip.x + pad, base}, head, size, AppColors::GOLD);
    // The separating space is drawn as part of this text and was counted in tail_w, so the right
    // padding comes out equal to the left.
    if (!tail.empty()) _cv->draw_text(*f, {chip.x + pad + head_w, base}, " " + tail, size, AppColors::FG);
}

void Hud::_draw_band() {
    const std::string text = band_line_text();
    if (text.empty()) return;
    auto f = AppFonts::body();
    if (!f) return;
    // Fill, border and text take the same alpha, so the message fades in and out as one piece.
    const float a = band_alpha();
    const BandLook look = band_look(band_kind);
    const float size = 28, pad = 28;
    const float room = band_rect.w - 2 * pad;
    const std::string t = fit_text(*f, text, size, room);
    const float tw = f->measure(t, size);
    // The capsule hugs its text: 200 units of text give a width of 256. Longer text has already
    // been cut to leave the padding free, and min holds the capsule to the band.
    const float w = std::min(band_rect.w, tw + 2 * pad);
    const Rect2f cap{band_rect.center().x - w / 2, band_rect.y, w, band_rect.h};
    BoxStyle st = BoxStyle::filled(fade(look.fill, a), band_rect.h / 2);
    st.set_border(fade(look.border, a), 2);
    _cv->draw_box(cap, st);
    _cv->draw_text(*f, {cap.center().x - tw / 2, band_rect.center().y + 0.36f * size}, t, size,
                   fade(look.text, a));
}

void Hud::_draw_edge_arrows() {
    if (menu_open || exit_confirm || placing) return;
    const float M = 16;
    const float cw = 92, ch = 48;
    for (int id : target_balls) {
        auto it = target_screen.find(id);
        // A target without a known screen position gets no arrow, since there is nothing to point
        // at.
        if (it == target_screen.end()) continue;
        const Vec2f p = it->second;
        if (!ball_hidden(p)) continue;
        // The chip's centre stays where all of it is left of the panel and above the button row:
        // with panel_rect.x = 1000, x runs from 62 to 938. Raising the upper bound to the lower
        // one matters on a tiny canvas, because std::clamp is undefined when its bounds are
        // reversed.
        const float lo_x = M + cw / 2, hi_x = std::max(lo_x, panel_rect.x - M - cw / 2);
        const float lo_y = M + ch / 2, hi_y = std::max(lo_y, row_rect.y - M - ch / 2);
        const Vec2f c{std::clamp(p.x, lo_x, hi_x), std::clamp(p.y, lo_y, hi_y)};
        const Color col = BALL_COLORS[std::clamp(id, 0, 2)];
        Vec2f dir = p - c;
        // When the ball lies at the chip's own centre there is no direction to normalize, so the
        // arrow points left.
        if (dir.length() < 1e-3f) dir = {-1, 0};
        dir = dir.normalized();
        BoxStyle st = BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.9f), ch / 2);
        st.set_border(col, 3);
        const Rect2f chip{c.x - cw / 2, c.y - ch / 2, cw, ch};
        _cv->draw_box(chip, st);
        // The arrow on the side the ball lies on, the icon on the other.
        const float side = dir.x < 0 ? -1.0f : 1.0f;
        // The arrow turns to the ball's true direction but is moved only sideways, with the icon
        // 42 units away on the other side, so the two stay apart at steep angles as well.
        _tri_toward({c.x + side * 22, c.y}, dir, 11, col);
        _ball_icon({c.x - side * 20, c.y}, 14, id);
    }
}

void Hud::_draw_suggest() {
    const Rect2f r = suggest_rect;
    BoxStyle st = BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.96f), 20);
    st.set_border(AppColors::LINE, 2);
    st.set_shadow(AppColors::a(AppColors::BG, 0.6f), 12, {0, 4});
    _cv->draw_box(r, st);
    auto f = AppFonts::body();
    if (!f) return;
    const Rect2f close = button_rect("sg:close");
    // The title starts 24 in from the left and its room is 40 less than the distance to the close
    // button, so it ends at least 16 before that button.
    _cv->draw_text(*f, {r.x + 24, r.y + 44}, fit_text(*f, suggest_title, 28, close.x - r.x - 40), 28,
                   AppColors::GOLD);
    if (_shown("sg:close")) {
        Skin sk = _skin("sg:close", "normal", false);
        // One button serves both states, and only its label tells stopping a running search from
        // closing the list.
        _text_centered(*f, suggest_busy ? "그만" : "닫기", 28, sk.r, sk.ink, sk.dy);
    }
    if (suggest_busy) {
        const float p = static_cast<float>(std::clamp(suggest_progress, 0.0, 1.0));
        const Rect2f track{r.x + 24, r.y + 78, r.w - 48, 18};
        _cv->draw_box(track, BoxStyle::filled(AppColors::a(AppColors::BG, 0.7f), 9));
        if (p > 0)
            _cv->draw_box({track.x, track.y, track.w * p, track.h}, BoxStyle::filled(AppColors::GOLD, 9));
        _cv->draw_text(*f, {r.x + 24, r.y + 138},
                       fit_text(*f, "힘·당점·기울기를 바꿔 가며 미리 쳐 보는 중", 26, r.w - 48), 26,
                       AppColors::MUTED);
        // Progress takes the place of the rows, so rows left from an earlier search are not drawn
        // while a new one runs.
        return;
    }
    // Three rows at most, matching the ids "sg:0" to "sg:2"; further entries are ignored.
    for (int i = 0; i < 3 && i < static_cast<int>(suggest_rows.size()); ++i) {
        const std::string id = "sg:" + std::to_string(i);
        if (!_shown(id)) continue;
        const HudSuggestRow& row = suggest_rows[i];
        const Rect2f b = button_rect(id);
        const bool pressed = pressed_id() == id;
        auto gem = AppButtons::style("normal", false, pressed, _button_active(id));
        // The border must be set before the draw call. It carries the row's own colour, the same
        // as its numbered disc.
        gem->border = row.color;
        gem->draw(*_cv, b);
        const float dy = pressed ? GemStyle::PRESS_DY : 0;
        const float a = _button_active(id) ? 1.0f : 0.45f;
        const Vec2f disc{b.x + 48, b.center().y + dy};
        _cv->draw_circle(disc, 26, fade(row.color, a));
        if (auto nf = AppFonts::number()) {
            const std::string n = std::to_string(i + 1);
            const float w = nf->measure(n, 30);
            _cv->draw_text(*nf, {disc.x - w / 2, AppSpace::baseline(*nf, 30, disc.y)}, n, 30,
                           fade(AppColors::BG, a));
        }
        const float tx = b.x + 92, room = b.right() - 20 - tx;
        // A single line sits at 58 and a pair at 40 and 76, so both arrangements look centred in
        // the row. Lines after the second are not drawn.
        const bool two = row.lines.size() >= 2;
        if (!row.lines.empty())
            _cv->draw_text(*f, {tx, b.y + (two ? 40 : 58) + dy}, fit_text(*f, row.lines[0], 28, room), 28,
                           fade(AppColors::FG, a));
        if (two)
            _cv->draw_text(*f, {tx, b.y + 76 + dy}, fit_text(*f, row.lines[1], 22, room), 22,
                           fade(AppColors::MUTED, a));
    }
}

void Hud::_draw_menu() {
    const Vec2f cs = _layout_canvas();
    _cv->draw_box({0, 0, cs.x, cs.y}, BoxStyle::filled(AppColors::a(AppColors::BG, 0.55f)));
    // The dimming has just covered the menu button, so it is drawn again on top and its closing
    // cross stays bright.
    _draw_menu_button();
    BoxStyle st = BoxStyle::filled(AppColors::SURFACE, 22);
    st.set_border(AppColors::LINE, 2);
    st.set_shadow(AppColors::a(AppColors::BG, 0.7f), 16, {0, 6});
    _cv->draw_box(menu_rect, st);
    auto f = AppFonts::body();
    // The list is held here for the whole loop because id and label are references into it.
    const auto items = _menu_items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& [id, label] = items[i];
        const Rect2f r = button_rect(id);
        const bool pressed = pressed_id() == id;
        const float dy = pressed ? GemStyle::PRESS_DY : 0;
        std::string_view kind = "felt";
        bool sel = false;
        Color ink = AppColors::FG;
        // The comma joins two assignments into one statement, so both belong to the condition;
        // splitting them would need braces.
        if (id == "m:continue") kind = "action", ink = AppColors::ACTION_FG;
        else if (id == "exit") kind = "warn", ink = AppColors::WARN;
        else if (id == "place:menu") sel = placing;
        else if (id == "system") sel = system_view_on, ink = system_view_on ? AppColors::GOLD : AppColors::FG;
        if (id == "exit") {
            const float ry = r.y - 16;  // the middle of the 32 units that set the exit item apart
            _cv->draw_line({menu_rect.x + 28, ry}, {menu_rect.right() - 28, ry}, AppColors::LINE, 2);
        }
        AppButtons::draw(*_cv, r, kind, sel, pressed, true);
        if (!f) continue;
        const float size = 32;
        const float lw = f->measure(label, size);
        // Width of the icon and its gap in front of the label: 76.5 for the three balls, 34 for
        // the exit arrow, 0 for items without an icon. It must match the icon sizes drawn below.
        float lead = 0;
        if (id == "place:menu") lead = 3 * 2.15f * 10 + 12;
        else if (id == "exit") lead = 22 + 12;
        const float x = r.center().x - (lead + lw) / 2;
        const float cy = r.center().y + dy;
        if (id == "place:menu") {
            for (int k = 0; k < 3; ++k) _ball_icon({x + 10 + k * 2.15f * 10, cy}, 10, k);
        } else if (id == "exit") {
            _tri({x + 11, cy}, "L", 11, AppColors::WARN);
        }
        _cv->draw_text(*f, {x + lead, AppSpace::baseline(*f, size, r.center().y) + dy}, label, size, ink);
    }
}

void Hud::_draw_exit() {
    const Vec2f cs = _layout_canvas();
    // Drawn last of all, so this layer also dims an open menu.
    _cv->draw_box({0, 0, cs.x, cs.y}, BoxStyle::filled(AppColors::DIM));
    BoxStyle st = BoxStyle::filled(AppColors::SURFACE, 24);
    st.set_border(AppColors::LINE, 2);
    st.set_shadow(AppColors::a(AppColors::BG, 0.7f), 18, {0, 6});
    _cv->draw_box(exit_rect, st);
    const Rect2f inner = exit_rect.grow(-32);
    if (auto t = AppFonts::title()) {
        const float size = 38;
        // The question stays on one line and is shortened to the box's width less 32 on each side;
        // it does not wrap.
        const std::string s = fit_text(*t, exit_text, size, inner.w);
        const float w = t->measure(s, size);
        _cv->draw_text(*t, {exit_rect.center().x - w / 2, exit_rect.y + 32 + 44}, s, size, AppColors::FG);
    }
    // An empty second line simply leaves its space blank; the box and the buttons keep the places
    // the layout gave them.
    if (!exit_sub.empty()) {
        if (auto f = AppFonts::body()) {
            const float size = 26;
            const std::string s = fit_text(*f, exit_sub, size, inner.w);
            const float w = f->measure(s, size);
            _cv->draw_text(*f, {exit_rect.center().x - w / 2, exit_rect.y + 32 + 90}, s, size,
                           AppColors::MUTED);
        }
    }
    // The order matters: exit_focus is compared with the index, so 0 is staying and 1 is leaving,
    // and the first entry gets the "action" look.
    const std::pair<const char*, const char*> buttons[] = {{"exit:no", "아니오 (계속)"},
                                                           {"exit:yes", "예, 나가기"}};
    for (int i = 0; i < 2; ++i) {
        const char* id = buttons[i].first;
        const char* kind = i == 0 ? "action" : "warn";
        const Rect2f r = button_rect(id);
        AppButtons::draw(*_cv, r, kind, exit_focus == i, false, true);
        if (auto f = AppFonts::body())
            _text_centered(*f, buttons[i].second, 32, r, AppButtons::text_color(kind));
    }
}
