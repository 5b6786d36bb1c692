/*
 * Turns a finished match into a panel in three stages: the match state becomes strings, the canvas
 * size becomes a rectangle with named parts, and both are then drawn. The stages keep nothing
 * between calls, so the caller carries the texts and the rectangle map over to the drawing step.
 * Whether the match is against zu has to agree between the texts and the rectangle, because zu's
 * closing line needs the taller panel. Where a font is not available its text is skipped, while
 * the shapes behind it are still drawn.
 */
#include "game/offline/result_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/daruv_skill.h"
#include "engine/canvas.h"
#include "engine/font.h"
#include "game/hud/hud.h"
#include "game/offline/ai_records.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/gem_style.h"

// ---------------------------------------------------------------------------------------------
// Shared drawing pieces

void PanelDraw::text_centered(Canvas& c, const Font& f, std::string_view text, float size, Rect2f r,
                              Color col, float dy) {
    // The text keeps 4 units clear on either side, so a box 200 wide leaves it 192. The lower
    // limit of 1 keeps a very narrow box from asking for a zero or negative width. Measuring comes
    // after the cut, so the shortened text is what gets centred.
    const std::string t = Hud::fit_text(f, text, size, std::max(1.0f, r.w - 8));
    const float w = f.measure(t, size);
    c.draw_text(f, {std::round(r.center().x - w / 2), AppSpace::baseline(f, size, r.center().y) + dy}, t,
                size, col);
}

void PanelDraw::button(Canvas& c, Rect2f r, std::string_view label, std::string_view kind, bool selected,
                       bool pressed, float size) {
    AppButtons::draw(c, r, kind, selected, pressed);
    if (auto f = AppFonts::body())
        text_centered(c, *f, label, size, r, AppButtons::text_color(kind),
                      pressed ? GemStyle::PRESS_DY : 0.0f);
}

// The sizes run 60, 56 and so on down to 32, and 32 still passes the test, so the smallest result
// is 28. A value too wide even at 28 is cut by text_centered.
float PanelDraw::tile_value_size(const Font& f, std::string_view value, float tile_w) {
    float size = 60;
    while (f.measure(value, size) > tile_w - 24 && size > 30) size -= 4;
    return size;
}

void PanelDraw::tile(Canvas& c, Rect2f r, std::string_view label, std::string_view value) {
    c.draw_box(r, BoxStyle::filled(AppColors::SURFACE_2, 18).set_border(AppColors::LINE, 2));
    if (auto f = AppFonts::body())
        text_centered(c, *f, label, 26, {r.x, r.y + 10, r.w, 40}, AppColors::MUTED);
    if (auto n = AppFonts::number()) {
        const float size = tile_value_size(*n, value, r.w);
        text_centered(c, *n, value, size, {r.x, r.y + 50, r.w, r.h - 60}, AppColors::FG);
    }
}

void PanelDraw::face(Canvas& c, Vec2f center, float radius) {
    c.draw_circle(center, radius, AppColors::DARUV);
    c.draw_circle({center.x - radius * 0.32f, center.y - radius * 0.34f}, radius * 0.42f,
                  AppColors::a(AppColors::lighten(AppColors::DARUV, 0.6f), 0.45f));
    if (auto f = AppFonts::title())
        text_centered(c, *f, "큐", radius * 0.95f,
                      {center.x - radius, center.y - radius, radius * 2, radius * 2}, AppColors::DARUV_BG);
}

void PanelDraw::ball(Canvas& c, Vec2f center, float radius, int id) {
    static constexpr Color COLS[3] = {Color::hex(0xf4f1e8), Color::hex(0xf2c230), Color::hex(0xd23a32)};
    // An id outside 0 to 2 takes the nearest colour instead of reading past the table: -1 is drawn
    // as 0 and 5 as 2.
    const Color col = COLS[std::clamp(id, 0, 2)];
    c.draw_circle(center, radius, col);
    c.draw_circle({center.x - radius * 0.3f, center.y - radius * 0.35f}, radius * 0.35f,
                  AppColors::a(AppColors::lighten(col, 0.7f), 0.7f));
    c.draw_circle(center, radius, AppColors::a(AppColors::darken(col, 0.5f), 0.8f), false, 2);
}

// ---------------------------------------------------------------------------------------------
// The result panel

namespace {

std::string fmt3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

}  // namespace

ResultPanel::Texts ResultPanel::texts(const MatchState& m, int h, const AiRecords* records) {
    Texts t;
    const int w = m.winner();
    // The two sides may have played different numbers of innings; with 12 and 11 the line shows
    // 12.
    const int innings = std::max(m.innings[0], m.innings[1]);
    char buf[200];
    if (h >= 0) {
        // An index above 1 is brought down to 1, so that 1 - h stays a valid index for the
        // opponent.
        h = std::min(h, 1);
        const int c = 1 - h;
        if (w == h) {
            t.title = "승리!";
        } else if (w == c) {
            t.title = "아쉬워요";
            t.title_gold = false;
        } else {
            t.title = "비겼어요";
        }
        std::snprintf(buf, sizeof buf, "%d : %d · 이닝 %d", m.scores[h], m.scores[c], innings);
        t.line = buf;
        t.tiles = {{"애버리지", fmt3(m.average(h))},
                   {"하이런", std::to_string(m.high_run[h])},
                   {std::string(DaruvSkill::NAME) + "와 전적", records ? records->record_text() : "0승 0패"}};
        // With h = 1 and winner 0, w equals c and index 1 gives zu's winning line. A negative
        // winner matches neither side and takes index 2, the draw.
        t.end_line = END_LINES[w == h ? 0 : w == c ? 1 : 2];
    } else {
        if (w >= 0) t.title = m.player_names[w] + " 승리!";
        else t.title = "비겼어요";
        std::snprintf(buf, sizeof buf, "%s %d : %d %s · 이닝 %d", m.player_names[0].c_str(), m.scores[0],
                      m.scores[1], m.player_names[1].c_str(), innings);
        t.line = buf;
        t.tiles = {{m.player_names[0] + " 애버리지", fmt3(m.average(0))},
                   {m.player_names[1] + " 애버리지", fmt3(m.average(1))},
                   {"하이런", std::to_string(std::max(m.high_run[0], m.high_run[1]))}};
    }
    return t;
}

Rect2f ResultPanel::rect(Vec2f canvas, Rect2f area, bool vs_ai) {
    const float w = std::min(MAX_W, canvas.x - 40);
    const float h = vs_ai ? H_DARUV : H_SOLO;
    const Vec2f c = (area.w > 0 && area.h > 0) ? area.center() : canvas * 0.5f;
    float x = c.x - w / 2, y = c.y - h / 2;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. A panel too big for the canvas therefore starts at MARGIN and runs over the far
    // edge: a height of 610 on a canvas of 600 gives an upper limit of -18, raised to 8.
    x = std::clamp(x, MARGIN, std::max(MARGIN, canvas.x - MARGIN - w));
    y = std::clamp(y, MARGIN, std::max(MARGIN, canvas.y - MARGIN - h));
    return AppSpace::snap({x, y, w, h});
}

std::map<std::string, Rect2f> ResultPanel::controls(Rect2f p) {
    const float pad = AppSpace::DIALOG_PAD;
    // Two equal buttons and one gap fill the width between the paddings, and their lower edge sits
    // one padding above the panel's.
    const float bw = (p.w - 2 * pad - AppSpace::GAP) / 2;
    const float by = p.y + p.h - pad - 88;
    // The panel itself goes into the map as "res", since draw takes its whole layout from there.
    return {{"res", p},
            {"r_home", {p.x + pad, by, bw, 88}},
            {"r_again", {p.x + pad + bw + AppSpace::GAP, by, bw, 88}}};
}

void ResultPanel::draw(Canvas& c, const std::map<std::string, Rect2f>& rects, const Texts& t,
                       bool home_pressed, bool again_pressed) {
    auto it = rects.find("res");
    if (it == rects.end()) return;
    const Rect2f p = it->second;
    const float pad = AppSpace::DIALOG_PAD;
    c.draw_box(p, BoxStyle::filled(AppColors::SURFACE, 28)
                      .set_border(AppColors::GOLD, 3)
                      .set_shadow(AppColors::a(AppColors::BG, 0.6f), 24, {0, 8}));
    if (auto f = AppFonts::title())
        PanelDraw::text_centered(c, *f, t.title, 60, {p.x, p.y + 24, p.w, 80},
                                 t.title_gold ? AppColors::GOLD : AppColors::FG);
    if (auto f = AppFonts::body())
        PanelDraw::text_centered(c, *f, t.line, 30, {p.x, p.y + 104, p.w, 44}, AppColors::FG);
    const int n = static_cast<int>(t.tiles.size());
    // The check also keeps the tile width below from dividing by zero.
    if (n > 0) {
        const float tw = (p.w - 2 * pad - (n - 1) * AppSpace::GAP) / n;
        for (int i = 0; i < n; ++i)
            PanelDraw::tile(c, {p.x + pad + i * (tw + AppSpace::GAP), p.y + 160, tw, 140}, t.tiles[i].first,
                            t.tiles[i].second);
    }
    if (!t.end_line.empty()) {
        // The bubble covers 330 to 410 below the panel's top, under the tiles that end at 300. In
        // the 470 high panel this would run into the buttons, so a closing line needs the 610 one.
        const float cy = p.y + 370;
        PanelDraw::face(c, {p.x + pad + 48, cy}, 44);
        Rect2f bub{p.x + pad + 112, cy - 40, p.w - 2 * pad - 112, 80};
        c.draw_box(bub, BoxStyle::filled(AppColors::DARUV_BG, 22).set_border(AppColors::DARUV, 2));
        // Drawn after the bubble so that it joins the border. Its tip lies 96 from the padding
        // edge, 4 short of nothing but the face, whose disc ends at 92.
        c.draw_polygon({{bub.x, cy - 10}, {bub.x - 16, cy}, {bub.x, cy + 10}}, AppColors::DARUV);
        if (auto f = AppFonts::body()) PanelDraw::text_centered(c, *f, t.end_line, 28, bub, AppColors::DARUV);
    }
    auto home = rects.find("r_home");
    auto again = rects.find("r_again");
    if (home != rects.end()) PanelDraw::button(c, home->second, "처음으로", "normal", false, home_pressed);
    if (again != rects.end()) PanelDraw::button(c, again->second, "한 판 더", "action", false, again_pressed);
}
