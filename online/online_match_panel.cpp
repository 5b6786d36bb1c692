// The online match panel: status band, notices on the HUD band, result window.
#include "online/online_match_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/panels/daruv_panel.h"
#include "online/online_match_driver.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/gem_style.h"

namespace {

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool bigger_than(Rect2f r, float w, float h) { return r.w > w && r.h > h; }

// One line centred in r, cut with "…" to the width less 8, moved down by dy.
void text_centered(Canvas& c, const Font& f, const std::string& text, float size, Rect2f r, Color col,
                   float dy = 0) {
    const std::string t = Hud::fit_text(f, text, size, std::max(1.0f, r.w - 8));
    const float w = f.measure(t, size);
    c.draw_text(f, {std::round(r.center().x - w / 2), AppSpace::baseline(f, size, r.center().y) + dy}, t,
                size, col);
}

}  // namespace

OnlineMatchPanel::OnlineMatchPanel()
    : Control("OnlineMatchPanel"), _press_guard(OnlineMatchDriver::PRESS_GAP_MS) {
    // The panel never claims the pointer as a control; its input hook takes the presses it wants.
    set_mouse_filter(MouseFilter::IGNORE);
}

void OnlineMatchPanel::process(double) {
    if (!drv || !drv->game) return;
    if (tree()) set_rect({0, 0, tree()->canvas_size().x, tree()->canvas_size().y});
    _layout();
    _push_notice();
}

// ---------------------------------------------------------------------------------------------
// Layout

void OnlineMatchPanel::_layout() {
    _rects.clear();
    // Only after the queued shots have played out: the window shows the final score.
    if (!drv->result_shown()) return;
    const Hud* hud = drv->game->hud;
    const Vec2f cv = size();
    Rect2f area{0, 0, cv.x, cv.y};
    if (hud) {
        if (bigger_than(hud->table_area, 100, 100)) area = hud->table_area;
        else area = {0, hud->top_rect.bottom(), cv.x, std::max(0.0f, cv.y - hud->top_rect.bottom())};
    }
    const float w = std::max(0.0f, std::min(WIN_W, area.w - 32));
    const float h = std::max(0.0f, std::min(WIN_H, cv.y - 32));
    float x = area.center().x - w / 2;
    float y = area.center().y - h / 2;
    y = std::min(y, cv.y - 16 - h);
    y = std::max(y, 16.0f);
    const Rect2f win = AppSpace::snap({x, y, w, h});
    _rects["win"] = win;
    const float inner = win.w - 2 * MARGIN;
    const float left_w = std::round(0.36f * (inner - 16));
    const float by = win.bottom() - MARGIN - BTN_H;
    _rects["lobby"] = {win.x + MARGIN, by, left_w, BTN_H};
    _rects["room"] = {win.x + MARGIN + left_w + 16, by, inner - left_w - 16, BTN_H};
}

// ---------------------------------------------------------------------------------------------
// Notices and the status band

void OnlineMatchPanel::_push_notice() {
    Hud* hud = drv->game->hud;
    if (drv->notice_t <= 0.0) {
        _pushed.clear();
        _seen_t = 0.0;
        return;
    }
    // A new text, or the same text set again (its time jumped up), goes to the band once.
    if (drv->notice != _pushed || drv->notice_t > _seen_t + 0.05) {
        const bool warn = contains(drv->notice, "끊겼") || contains(drv->notice, "기권") ||
                          contains(drv->notice, "받아들여지지");
        if (hud) hud->show_band(drv->notice, drv->notice_t, warn ? "warn" : "info");
        _pushed = drv->notice;
    }
    _seen_t = drv->notice_t;
}

std::string OnlineMatchPanel::status_text() const {
    if (!drv || !drv->game) return "";
    const Hud* hud = drv->game->hud;
    if (hud && (hud->band_t > 0.0 || !hud->busy_text.empty())) return "";
    // The panel lies above the companion's corner: while the companion's popup covers the band's place,
    // the band keeps off it (the HUD's own band lies under the popup the same way).
    const DaruvPanel* corner = drv->game->_daruv_panel;
    if (corner && corner->popup_open() && corner->popup_rect().intersects(status_rect())) return "";
    if (!drv->client || !drv->client->is_open()) return drv->lock_reason();
    if (drv->ended) return "";
    if (drv->notice_t > 0.0) return "";
    if (drv->opp_away) return "상대 접속이 끊겼어요 — 잠시 기다려요";
    const int s = drv->game->state;
    if (s == GameMain::AIM || s == GameMain::PRACTICE || s == GameMain::STRIKE) return drv->lock_reason();
    return "";
}

Rect2f OnlineMatchPanel::status_rect() const {
    const Hud* hud = drv && drv->game ? drv->game->hud : nullptr;
    if (hud && bigger_than(hud->band_rect, 100, 20)) return hud->band_rect;
    const Vec2f cv = size();
    const float w = std::max(0.0f, std::min(760.0f, cv.x - 32));
    const float top = hud ? hud->top_rect.bottom() : 0.0f;
    return AppSpace::snap({cv.x / 2 - w / 2, top + 14, w, 66});
}

// ---------------------------------------------------------------------------------------------
// Pointer

void OnlineMatchPanel::input(InputEvent& ev) {
    if (!drv || ev.type != InputType::MOUSE_BUTTON) return;
    auto it = _rects.find("win");
    if (it == _rects.end() || !it->second.has_point(ev.pos)) {
        if (!ev.pressed && ev.button == MouseButton::LEFT) _held.reset();
        return;
    }
    ev.handled = true;
    if (ev.button != MouseButton::LEFT) return;
    if (!ev.pressed) {
        _held.reset();
        return;
    }
    _held = ev.pos;
    if (!_press_guard.take(Clock::main().msec())) return;
    if (_rects["room"].has_point(ev.pos)) drv->leave();
    else if (_rects["lobby"].has_point(ev.pos)) drv->leave_to_lobby();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void OnlineMatchPanel::draw(Canvas& c) {
    if (!drv || !drv->game) return;
    _draw_status(c);
    if (!_rects.empty()) _draw_result(c);
}

void OnlineMatchPanel::_draw_status(Canvas& c) {
    const std::string text = status_text();
    if (text.empty()) return;
    auto f = AppFonts::body();
    if (!f) return;
    const Rect2f r = status_rect();
    c.draw_box(r,
               BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.94f), 16).set_border(AppColors::LINE, 2));
    text_centered(c, *f, text, 28, r, AppColors::FG);
}

void OnlineMatchPanel::_draw_result(Canvas& c) {
    auto body = AppFonts::body();
    auto title = AppFonts::title();
    auto num = AppFonts::number();
    if (!body || !title || !num) return;
    const OnlineMatchDriver::ResultInfo info = drv->result_info();
    const Rect2f win = _rects["win"];
    const bool gold = info.won == 1;
    c.draw_box(
        win,
        BoxStyle::filled(AppColors::SURFACE, 24).set_border(gold ? AppColors::GOLD : AppColors::LINE, 3));
    const float x0 = win.x + MARGIN, inner = win.w - 2 * MARGIN;
    float y = win.y + MARGIN;
    // Title.
    const char* head = info.won == 1 ? "승리!" : info.won == -1 ? "무승부" : "패배";
    text_centered(c, *title, head, 80, {x0, y, inner, 96}, gold ? AppColors::GOLD : AppColors::FG);
    y += 96;
    // Score, innings and the reason.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d : %d · 이닝 %d", info.me, info.opp, info.innings);
    std::string line = buf;
    if (!info.reason.empty()) line += " · " + info.reason;
    if (body->measure(line, 34) <= inner - 8) {
        text_centered(c, *body, line, 34, {x0, y, inner, 48}, AppColors::MUTED);
    } else {
        // A long reason (a resignation whose record could not be stored, say) gets a line of its own, so
        // its end is read rather than cut away.
        text_centered(c, *body, buf, 28, {x0, y - 2, inner, 30}, AppColors::MUTED);
        text_centered(c, *body, info.reason, 26, {x0, y + 28, inner, 30}, AppColors::MUTED);
    }
    y += 48 + 12;
    // Two tiles between the line and the buttons.
    const float tiles_bottom = _rects["lobby"].y - 16;
    const float th = std::max(0.0f, tiles_bottom - y);
    const float tw = (inner - 16) / 2;
    std::snprintf(buf, sizeof buf, "%.3f", info.average);
    const std::string avg = buf;
    const std::string hr = std::to_string(info.high_run);
    const std::pair<const char*, std::string> tiles[2] = {{"애버리지", avg}, {"하이런", hr}};
    for (int i = 0; i < 2; ++i) {
        const Rect2f t{x0 + i * (tw + 16), y, tw, th};
        c.draw_box(t, BoxStyle::filled(AppColors::SURFACE_2, 18).set_border(AppColors::LINE, 2));
        text_centered(c, *body, tiles[i].first, 26, {t.x, t.y + 6, t.w, 36}, AppColors::MUTED);
        text_centered(c, *num, tiles[i].second, 64, {t.x, t.y + 42, t.w, std::max(0.0f, t.h - 46)},
                      AppColors::FG);
    }
    // The two ways back; a held button is drawn pressed with its label lower.
    const std::pair<const char*, const char*> btns[2] = {{"lobby", "로비로"}, {"room", "방으로"}};
    for (const auto& [id, label] : btns) {
        const Rect2f r = _rects[id];
        const std::string kind = std::string(id) == "room" ? "action" : "normal";
        const bool pressed = _held && r.has_point(*_held);
        AppButtons::draw(c, r, kind, false, pressed);
        text_centered(c, *body, label, 34, r, AppButtons::text_color(kind),
                      pressed ? GemStyle::PRESS_DY : 0.0f);
    }
}
