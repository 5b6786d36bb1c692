// What the placement editor draws over the HUD: its toolbar on the bottom row, the play button on the
// fire button, the hint on the band line, the marks of a drag and a drop, and the layouts list with its
// two dialogs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/canvas.h"
#include "engine/font.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "lesson/ball_place.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/gem_style.h"

namespace {

// Shared by the list and both dialogs, so the three panels look alike.
BoxStyle panel_style() {
    BoxStyle s = BoxStyle::filled(AppColors::SURFACE, 24);
    s.set_border(AppColors::LINE, 2);
    s.set_shadow(AppColors::a(AppColors::BG, 0.6f), 18, {0, 6});
    return s;
}
}  // namespace

// Draws one line of text in r, centred vertically on r's middle. A negative align sets it left, 0
// centres it and a positive one sets it right. The width is measured after fitting, since fitting
// may change the text: 100 wide in a rectangle from 200 to 400 starts at 200, 250 or 300. Like the
// other helpers it needs _cv, which is set only during draw().
void BallPlaceEditor::_text_in(const Font& f, const std::string& t, float size, Rect2f r, Color col,
                               int align) {
    const std::string s = Hud::fit_text(f, t, size, std::max(1.0f, r.w));
    const float w = f.measure(s, size);
    const float base = AppSpace::baseline(f, size, r.center().y);
    float x = r.x;
    if (align == 0) x = r.center().x - w / 2;
    else if (align > 0) x = r.right() - w;
    _cv->draw_text(f, {x, base}, s, size, col);
}

// Painted back to front: a shadow shifted down, the body, a highlight at the upper left, and the
// rim last so that it stays crisp. The id is clamped to 0..2 to keep the colour lookup inside the
// table.
void BallPlaceEditor::_ball(Vec2f c, float r, int id) {
    const Color col = HudModel::BALL_COLORS[std::clamp(id, 0, 2)];
    _cv->draw_circle(c + Vec2f{0, r * 0.15f}, r, AppColors::a(AppColors::BG, 0.45f));
    _cv->draw_circle(c, r, col);
    _cv->draw_circle(c + Vec2f{-r * 0.35f, -r * 0.38f}, r * 0.25f, AppColors::a({1, 1, 1, 1}, 0.55f));
    _cv->draw_circle(c, r, AppColors::darken(col, 0.35f), false, std::max(1.0f, r * 0.1f));
}

// Small icons drawn in code: a circular arrow (reset), a disk (save), a folder (load).
void BallPlaceEditor::_icon(const std::string& id, Vec2f c, float s, Color col) {
    if (id == "reset") {
        // The arc covers 1.7 pi, about 306 degrees, and leaves a gap of 54 degrees. The arrowhead
        // is set at the arc's starting point, computed from the same angle and radius, so change
        // them together.
        _cv->draw_arc(c, s * 0.5f, -std::numbers::pi_v<float> * 0.35f, std::numbers::pi_v<float> * 1.35f, col,
                      3.5f);
        const float a = -std::numbers::pi_v<float> * 0.35f;
        const Vec2f tip = c + Vec2f{std::cos(a), std::sin(a)} * (s * 0.5f);
        _cv->draw_polygon({tip + Vec2f{-s * 0.28f, -s * 0.05f}, tip + Vec2f{s * 0.12f, -s * 0.3f},
                           tip + Vec2f{s * 0.1f, s * 0.18f}},
                          col);
    } else if (id == "save") {
        const Rect2f r{c.x - s / 2, c.y - s / 2, s, s};
        _cv->draw_box(r, BoxStyle::outline(col, 3, 3));
        _cv->draw_rect({r.x + s * 0.22f, r.y + 3, s * 0.56f, s * 0.3f}, col);
        _cv->draw_rect({r.x + s * 0.2f, r.y + s * 0.58f, s * 0.6f, s * 0.3f}, col, false, 2.5f);
    } else if (id == "load") {
        const float w = s * 1.1f, h = s * 0.8f;
        // The outline sits 2 pixels low to make room for the tab, a strip 4 pixels high along the
        // left half of its top edge.
        const Rect2f r{c.x - w / 2, c.y - h / 2 + 2, w, h};
        _cv->draw_polygon({{r.x, r.y - 4}, {r.x + w * 0.4f, r.y - 4}, {r.x + w * 0.5f, r.y}, {r.x, r.y}},
                          col);
        _cv->draw_box(r, BoxStyle::outline(col, 3, 3));
    }
}

// Draws the button only if the last rebuild() placed it, so callers may ask for buttons that are
// not present. Where it is and whether it is held come from the table and the pointer state, not
// from the caller.
void BallPlaceEditor::_button(const std::string& id, const std::string& label, const std::string& kind,
                              bool selected, float size) {
    const Rect2f r = button_rect(id);
    if (r.w <= 0) return;
    // The held look lasts until release, even if the pointer slides off, because _pressed is
    // cleared only then.
    const bool pressed = _down && _pressed == id && drag_id < 0;
    AppButtons::draw(*_cv, r, kind, selected, pressed, true);
    const float dy = pressed ? GemStyle::PRESS_DY : 0;
    Color ink = AppButtons::text_color(kind);
    if (selected) ink = AppColors::GOLD;
    const Font* f = AppFonts::body().get();
    if (!f) return;
    // Label and icon move down with the pressed face, so they seem to sink along with it.
    const Rect2f in{r.x, r.y + dy, r.w, r.h};
    float lead = 0;
    if (begins_icon(id)) lead = 40;
    // Leaves 12 pixels free on each side and 40 for an icon: a 160 wide cue button has 160 - 24 -
    // 40 = 96 for its label.
    const float tw = std::min(f->measure(label, size), r.w - 24 - lead);
    // Icon and label are centred as one group. With a 60 wide label the group is 100 wide, so it
    // starts 50 left of the middle and the text 10 left of it.
    const float x0 = r.center().x - (tw + lead) / 2;
    if (lead > 0) {
        const Vec2f ic{x0 + 14, in.center().y};
        if (id == "cue:0" || id == "cue:1") _ball(ic, 13, id == "cue:1" ? 1 : 0);
        else _icon(id, ic, 26, ink);
    }
    // The extra pixel keeps rounding from making a label that just fits look too wide to
    // fit_text().
    _text_in(*f, label, size, {x0 + lead, in.y, tw + 1, in.h}, ink, -1);
}

// Compares whole ids on purpose: "l:load" in the list is a plain text button and must not get the
// folder of the toolbar's "load".
bool BallPlaceEditor::begins_icon(const std::string& id) {
    return id == "cue:0" || id == "cue:1" || id == "reset" || id == "save" || id == "load";
}

// Each layer calls this before its panel, so a dialog opened over the list darkens the list once
// more and stands out.
void BallPlaceEditor::_dim() { _cv->draw_rect({{0, 0}, _size()}, AppColors::DIM); }

void BallPlaceEditor::draw(Canvas& canvas) {
    _ensure_parts();
    // The drawing helpers use game and hud without checking them, so this test has to come first.
    if (!game || !hud) return;
    _cv = &canvas;
    // The order is the stacking order: marks lowest, then toolbar and hint, then the list, with a
    // dialog on top. It mirrors the layer order used for presses, so what is seen on top is also
    // what reacts.
    _draw_marks();
    _draw_toolbar();
    _draw_hint();
    if (list_open) _draw_list();
    if (confirm_delete) _draw_confirm();
    if (renaming) _draw_rename();
    // The canvas is borrowed for this call only; clearing it keeps no stale pointer between
    // frames.
    _cv = nullptr;
}

void BallPlaceEditor::_draw_toolbar() {
    const Rect2f menu = hud->button_rect("menu");
    const Rect2f row = hud->row_rect;
    // Paint the bottom row over to the right of the menu button, and dim the right panel.
    const float x0 = menu.w > 0 ? menu.right() + 8 : row.x;
    // Starts 8 pixels right of the menu button, which stays visible and usable. The width is held
    // at 0 or more, and an empty strip is not drawn.
    const Rect2f cover{x0, row.y, std::max(0.0f, row.right() - x0), row.h};
    if (cover.w > 0 && cover.h > 0) {
        BoxStyle bg = BoxStyle::filled(AppColors::SURFACE, 18);
        bg.set_border(AppColors::LINE, 2);
        _cv->draw_box(cover, bg);
    }
    if (hud->panel_rect.w > 0) _cv->draw_box(hud->panel_rect, BoxStyle::filled(AppColors::DIM, 18));
    const Font* f = AppFonts::body().get();
    if (f && menu.h > 0) {
        // Same text, size and 16 pixel offset as in rebuild(), which places the first cue button
        // after this label.
        const float lw = f->measure("수구", 30);
        _text_in(*f, "수구", 30, {menu.right() + 16, menu.y, lw + 2, menu.h}, AppColors::MUTED, -1);
    }
    const int cue = game->cue_id();
    _button("cue:0", "흰 공", "felt", cue == 0);
    _button("cue:1", "노란 공", "felt", cue == 1);
    // The line is 2 wide and centred 17 past the button, so it fills 16 to 18. That matches the 2
    // + 16 step in rebuild(), leaving 16 free on both sides.
    const Rect2f c1 = button_rect("cue:1");
    if (c1.w > 0)
        _cv->draw_line({c1.right() + 17, c1.y + 14}, {c1.right() + 17, c1.bottom() - 14}, AppColors::LINE, 2);
    _button("reset", "처음 배치로", "felt");
    _button("save", "저장", "felt");
    _button("load", "불러오기", "felt");
    _button("play", "이 배치로 치기", "action", false, 34);
}

void BallPlaceEditor::_draw_hint() {
    const std::string t = hint_text();
    const Rect2f band = hud->band_rect;
    const Font* f = AppFonts::body().get();
    if (t.empty() || band.w <= 0 || !f) return;
    constexpr float SIZE = 26;
    // In a band 600 wide, room is 560 and the text is fitted to 512. The capsule adds the 48 back
    // as padding, so it never outgrows room.
    const float room = std::max(40.0f, band.w - 40);
    const std::string s = Hud::fit_text(*f, t, SIZE, room - 48);
    const float w = std::min(room, f->measure(s, SIZE) + 48);
    const float h = std::min(band.h, 44.0f);
    const Rect2f cap{band.center().x - w / 2, band.center().y - h / 2, w, h};
    // A corner radius of half the height gives the capsule its round ends.
    BoxStyle st = BoxStyle::filled(AppColors::a(AppColors::BG, 0.72f), h / 2);
    st.set_border(AppColors::a(AppColors::GOLD, 0.5f), 1.5f);
    _cv->draw_box(cap, st);
    _text_in(*f, s, SIZE, cap, AppColors::CREAM);
}

void BallPlaceEditor::_draw_marks() {
    const float br = hud->ball_r_px;
    if (drag_id >= 0) {
        if (const BallState* b = game->ball_by_id(drag_id)) {
            const Vec2f c = game->screen_of(b->pos);
            // Gold means the ball may be dropped here; the warning colour means drop() would send
            // it back.
            const Color col = fault.empty() ? AppColors::GOLD : AppColors::WARN;
            _cv->draw_circle(c, 1.55f * br, col, false, 3);
        }
        // A second, faint ring marks the pointer itself, because the lifted ball sits up to 64
        // pixels above it.
        _cv->draw_circle(last_pt, 2.2f * br, AppColors::a(AppColors::FG, 0.25f), false, 2);
    }
    if (snap_id >= 0 && snap_t > 0) {
        if (const BallState* b = game->ball_by_id(snap_id)) {
            // k runs from 1 down to 0 over the snap time. The ring starts at 1.2 ball radii,
            // swells to 1.7 halfway and returns to 1.2, while its opacity falls with k.
            const float k = static_cast<float>(snap_t / SNAP_SEC);
            const float r = (1.2f + 0.5f * std::sin(std::numbers::pi_v<float> * k)) * br;
            _cv->draw_circle(game->screen_of(b->pos), r, AppColors::a(AppColors::GOLD, k), false, 3);
        }
    }
}

void BallPlaceEditor::_thumb(Rect2f r, const LayoutRecord& rec) {
    // Wood frame, cloth, seven sight dots along each long rail, the balls at their spots (y up).
    _cv->draw_box(r, BoxStyle::filled(AppColors::WOOD_MID, 8));
    // The frame is 9% of the height but at least 6 pixels: a height of 144 gives about 13, one of
    // 50 gives 4.5 and is raised to 6.
    const float wood = std::max(6.0f, r.h * 0.09f);
    const Rect2f cloth = r.grow(-wood);
    _cv->draw_box(cloth, BoxStyle::filled(AppColors::CLOTH, 3));
    for (int i = 1; i <= 7; ++i) {
        const float x = cloth.x + cloth.w * i / 8.0f;
        _cv->draw_circle({x, r.y + wood / 2}, 1.8f, AppColors::CREAM);
        _cv->draw_circle({x, r.bottom() - wood / 2}, 1.8f, AppColors::CREAM);
    }
    // Pixels per table unit along each axis. HALF is half the table, so its double spans the
    // cloth.
    const float sx = cloth.w / (2 * static_cast<float>(GameMain::HALF.x));
    const float sy = cloth.h / (2 * static_cast<float>(GameMain::HALF.y));
    // True to scale along the length, but at least 3 pixels so the balls stay visible on small
    // cards.
    const float br = std::max(3.0f, static_cast<float>(GameMain::R) * sx);
    for (int i = 0; i < 3; ++i) {
        // Table positions are measured from the centre with y upwards, hence the minus for the
        // screen's y.
        const Vec2f c{cloth.center().x + static_cast<float>(rec.pos[i].x) * sx,
                      cloth.center().y - static_cast<float>(rec.pos[i].y) * sy};
        _ball(c, br, i);
    }
}

void BallPlaceEditor::_draw_list() {
    _dim();
    const Rect2f box = list_box();
    _cv->draw_box(box, panel_style());
    const Font* tf = AppFonts::title().get();
    const Font* f = AppFonts::body().get();
    // Without a body font the empty panel is still drawn; the title font, if lacking, falls back
    // to the body font.
    if (!f) return;
    if (!tf) tf = f;
    const int n = store ? store->count() : 0;
    char cnt[32];
    std::snprintf(cnt, sizeof cnt, "%d / %d", n, LayoutStore::MAX);
    const float tw = tf->measure("저장한 배치", 40);
    _text_in(*tf, "저장한 배치", 40, {box.x + 32, box.y + 16, tw + 2, 64}, AppColors::FG, -1);
    // Placed from the measured width of the title, so the count follows it with a gap of 20.
    _text_in(*f, cnt, 28, {box.x + 32 + tw + 20, box.y + 16, 200, 64}, AppColors::MUTED, -1);
    // The close cross.
    const Rect2f cr = button_rect("l:close");
    if (cr.w > 0) {
        // Drawn by hand because the cross is lines, not a label, so the held look and the shift
        // have to be worked out here again.
        const bool pr = _down && _pressed == "l:close";
        AppButtons::draw(*_cv, cr, "normal", false, pr, true);
        const Vec2f c = cr.center() + Vec2f{0, pr ? GemStyle::PRESS_DY : 0.0f};
        _cv->draw_line(c + Vec2f{-14, -14}, c + Vec2f{14, 14}, AppColors::FG, 4);
        _cv->draw_line(c + Vec2f{-14, 14}, c + Vec2f{14, -14}, AppColors::FG, 4);
    }
    if (n == 0) {
        _text_in(*f, "저장한 배치가 없어요. 공을 놓고 저장을 눌러요", 30,
                 {box.x + 32, box.y + 96, box.w - 64, box.h - 96 - 128}, AppColors::MUTED);
    }
    for (int k = 0; k < PAGE; ++k) {
        // Same index rule as in rebuild(), so the picture and the press area of a card belong to
        // the same layout: page index 1, slot 2 is layout 10.
        const int i = list_page * PAGE + k;
        if (i >= n) break;
        const LayoutRecord& rec = store->items[i];
        const Rect2f r = card_rect(k);
        const bool sel = i == list_sel;
        BoxStyle cs = BoxStyle::filled(AppColors::SURFACE_2, 16);
        cs.set_border(sel ? AppColors::GOLD : AppColors::LINE, sel ? 4 : 2);
        _cv->draw_box(r, cs);
        // Keeps the lower 76 pixels for name and date and 16 for spacing. The picture is twice as
        // wide as high: a 312 x 260 card has 168 of height left, but the width limit of 288
        // decides, giving 288 x 144.
        const float th = r.h - 16 - 76;
        const float tw2 = std::min(r.w - 24, th * 2.0f);
        _thumb({r.center().x - tw2 / 2, r.y + 12, tw2, tw2 / 2}, rec);
        _text_in(*f, rec.name, 28, {r.x + 14, r.bottom() - 76, r.w - 28, 38},
                 sel ? AppColors::GOLD : AppColors::FG);
        _text_in(*f, rec.date, 22, {r.x + 14, r.bottom() - 40, r.w - 28, 30}, AppColors::MUTED);
    }
    // Must equal the row position in rebuild(), or the note and the page number would not line up
    // with the buttons.
    const float by = box.bottom() - 32 - 80;
    _text_in(*f, "이 폰에만 저장돼요", 24, {box.x + 32, by, 320, 80}, AppColors::MUTED, -1);
    if (pages() > 1) {
        for (const char* id : {"l:prev", "l:next"}) {
            const Rect2f r = button_rect(id);
            const bool pr = _down && _pressed == id;
            AppButtons::draw(*_cv, r, "normal", false, pr, true);
            // The HUD's page-arrow triangle: tip 0.85 s ahead of the centre, base 0.85 s behind, s wide.
            const Vec2f c = r.center() + Vec2f{0, pr ? GemStyle::PRESS_DY : 0.0f};
            // The third character tells the arrows apart: 'p' in "l:prev" points left, anything
            // else right.
            const float s = 16, d = id[2] == 'p' ? -1.0f : 1.0f;
            _cv->draw_polygon(
                {c + Vec2f{d * 0.85f * s, 0}, c + Vec2f{-d * 0.85f * s, s}, c + Vec2f{-d * 0.85f * s, -s}},
                AppColors::FG);
        }
        char pg[32];
        std::snprintf(pg, sizeof pg, "%d / %d", list_page + 1, pages());
        const Rect2f prev = button_rect("l:prev");
        // Fills exactly the 140 pixels that rebuild() leaves between the two arrows.
        _text_in(*f, pg, 28, {prev.right(), by, 140, 80}, AppColors::FG);
    }
    if (n > 0) {
        _button("l:rename", "이름 바꾸기", "normal");
        _button("l:delete", "지우기", "warn");
        _button("l:load", "불러오기", "action");
    }
}

void BallPlaceEditor::_draw_confirm() {
    _dim();
    const Rect2f d = dialog_box();
    _cv->draw_box(d, panel_style());
    const Font* f = AppFonts::body().get();
    if (!f) return;
    // The index is checked again, since the drawing must not read past the list if the selection
    // is not valid.
    std::string name = store && store->valid_index(list_sel) ? store->items[list_sel].name : "";
    std::string line = "'" + name + "'을(를) 지울까요?";
    _text_in(*f, line, 36, {d.x + 32, d.y + 48, d.w - 64, 64}, AppColors::FG);
    _text_in(*f, "지우면 되돌릴 수 없어요", 26, {d.x + 32, d.y + 124, d.w - 64, 48}, AppColors::MUTED);
    // Keeping the layout has the action look and deleting the warning look, so the choice that
    // loses data stands apart.
    _button("c:no", "아니오", "action");
    _button("c:yes", "예, 지우기", "warn");
}

// Draws only the panel, heading and buttons. The text field is a child control, placed 120 below
// the panel's top by _open_rename() and process(); the heading ends at 96 and the buttons start at
// 260, which leaves room for its 80.
void BallPlaceEditor::_draw_rename() {
    _dim();
    const Rect2f d = dialog_box();
    _cv->draw_box(d, panel_style());
    const Font* f = AppFonts::body().get();
    if (!f) return;
    _text_in(*f, "배치 이름 바꾸기", 36, {d.x + 32, d.y + 32, d.w - 64, 64}, AppColors::FG);
    _button("r:cancel", "취소", "normal");
    _button("r:ok", "바꾸기", "action");
}
