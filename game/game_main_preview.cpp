// The aim preview (ghost ball, aim line, the path after the hit), the overlay drawing, and shot
// suggestions searched on a worker thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/canvas.h"
#include "engine/core/angle.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/overlay.h"
#include "net/online_client.h"
#include "render/table_view.h"
#include "shot/stroke_type.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

// ---------------------------------------------------------------------------------------------
// Overlay node

Overlay::Overlay() : Control("Overlay") { set_mouse_filter(MouseFilter::IGNORE); }

// Takes over the parent's size on each call, so the overlay keeps covering the whole area after a
// resize. Only a Control has a size to copy; under another kind of parent the rect stays as it
// was.
void Overlay::process(double) {
    if (parent()) {
        if (auto* pc = dynamic_cast<Control*>(parent())) set_rect({0, 0, pc->size().x, pc->size().y});
    }
}

void Overlay::draw(Canvas& c) {
    if (game) game->draw_overlay(c);
}

// ---------------------------------------------------------------------------------------------
// Preview

void GameMain::_update_preview() {
    // The flag and the old results are cleared before the early returns below, so a table without
    // a cue ball keeps no ghost flag, path or hit points from the last run.
    _preview_dirty = false;
    const BallState* cb = ball_by_id(cue_id());
    _ghost_ok = false;
    _path.clear();
    _path_hits.clear();
    if (view) view->mag_avoid_path.clear();
    if (!cb) return;
    const Vec2 d = input.aim_dir();
    // Nearest ghost ball along the aim.
    double best = 1e30;
    Vec2 ghost{}, obj{};
    for (const auto& b : balls) {
        if (b.id == cb->id) continue;
        std::optional<Vec2> g = TableView::ghost_for(cb->pos, d, b.pos);
        if (!g) continue;
        // The distance is measured to the ghost ball, the cue ball's centre at contact, and not to
        // the object ball itself. With ghosts at 0.40 and 0.90 the one at 0.40 wins, whatever the
        // order of the balls in the list.
        double dist = std::hypot(g->x - cb->pos.x, g->y - cb->pos.y);
        if (dist < best) {
            best = dist;
            ghost = *g;
            obj = b.pos;
            _ghost_ok = true;
        }
    }
    if (view) {
        view->aim_lines = assist.ghost_ball;
        view->aim_line = assist.aim_line;
        if (_ghost_ok) view->set_aim(true, cb->pos, ghost, obj);
        else view->set_aim(false);
    }
    // Must come before the return below: draw_overlay needs this end point for its dashed line
    // even when no path after the hit is wanted.
    _aim_end = _ghost_ok ? ghost : wall_point(cb->pos, d);
    if (assist.after_hit_cushions() == 0 || !_ghost_ok) return;

    // The power is raised to MIN_PREVIEW_POWER when the bar is lower, so a bar at zero still
    // yields a shot to simulate.
    const ShotResult r = StrokeType::simulate(sim, balls, cue_id(),
                                              input.shot_at(std::max(input.power, MIN_PREVIEW_POWER)), 0.0);
    const int cue = cue_id();
    // t1 is the cue ball's first contact and t2 its second cushion after that; -1 means not found
    // yet. The scan relies on the events being in time order. With a cushion at 0.3 s, a ball at
    // 0.8 s and cushions at 1.1 and 1.9 s, the first cushion is skipped, t1 becomes 0.8 and t2
    // becomes 1.9.
    double t1 = -1, t2 = -1;
    int cush = 0;
    for (const auto& e : r.events) {
        if (t1 < 0) {
            if (e.type == ShotEvent::BALL_BALL && (e.ball_a == cue || e.ball_b == cue)) t1 = e.time;
            continue;
        }
        if (e.type == ShotEvent::BALL_CUSHION && e.ball_a == cue) {
            _path_hits.push_back(e.pos);
            // The path ends at the second cushion whatever the assist setting says;
            // after_hit_cushions() only decides above between no path and a path.
            if (++cush == 2) {
                t2 = e.time;
                break;
            }
        }
    }
    // A ghost ball does not promise a contact: it comes from positions and direction alone, while
    // the simulated cue ball can stop before it gets there.
    if (t1 < 0) return;
    // With fewer than two cushions after the hit, the path runs on until the shot ends.
    if (t2 < 0) t2 = r.duration;
    // ball_pos_at wants the place in the ball list, not the ball id, so the id is looked up here.
    int slot = 0;
    for (size_t i = 0; i < balls.size(); ++i)
        if (balls[i].id == cue) slot = static_cast<int>(i);
    // About one point for each 0.02 s, within 2 to 200 steps. A stretch of 1.13 s gives 56 steps
    // and so 57 points, since both ends are included; one of 10 s is held at 200 steps of 0.05 s.
    const int steps = std::clamp(static_cast<int>(std::floor((t2 - t1) / 0.02)), 2, 200);
    for (int k = 0; k <= steps; ++k) _path.push_back(ball_pos_at(r, slot, t1 + (t2 - t1) * k / steps));
    if (view) {
        for (const Vec2& p : _path) view->mag_avoid_path.push_back(TableView::m_to_mp(p));
    }
}

// ---------------------------------------------------------------------------------------------
// Overlay drawing

namespace {

// Draws explanation lines given in table coordinates, both the local physics lines and those
// received from the other side. The kind picks the style: "obj" and "plan" are dashed, any other
// kind is a solid white line. A line with fewer than two points is skipped together with its
// number marks.
void draw_lines(GameMain& g, Canvas& c, const std::vector<ExplainLine>& lines) {
    for (const auto& l : lines) {
        if (l.pts.size() < 2) continue;
        std::vector<Vec2f> pts;
        for (const Vec2& p : l.pts) pts.push_back(g.screen_of(p));
        if (l.kind == "obj" || l.kind == "plan") {
            Color col = l.kind == "obj" ? Color::hex(0xff7b6b) : AppColors::GOLD;
            // Joining the points in pairs makes the dashes: 0 to 1, 2 to 3, and so on. The dash
            // length therefore follows the spacing of the samples, and with five points the last
            // one is not joined.
            for (size_t i = 0; i + 1 < pts.size(); i += 2) c.draw_line(pts[i], pts[i + 1], col, 4);
        } else {
            c.draw_polyline(pts, Color{1, 1, 1, 0.92f}, 4);
        }
        for (size_t k = 0; k < l.nums.size(); ++k) {
            Vec2f p = g.screen_of(l.nums[k]);
            c.draw_circle(p, 17, AppColors::BG, true);
            c.draw_circle(p, 17, l.kind == "plan" ? AppColors::GOLD : Color{1, 1, 1, 1}, false, 3);
            std::string num = std::to_string(k + 1);
            if (auto f = AppFonts::number()) {
                // 34 is the diameter of the disc of radius 17. A number 12 wide starts at p.x - 17
                // + 11, which is 6 left of the centre, so it sits in the middle.
                float w = f->measure(num, 24);
                c.draw_text(*f, {p.x - 17 + (34 - w) * 0.5f, p.y + 9}, num, 24, Color{1, 1, 1, 1});
            }
        }
    }
}

// Draws one suggested shot: its path, an open ring at each recorded hit point, and a filled dot at
// the end. The dot appears only for a scoring plan, so a near miss ends without one.
void draw_plan_path(GameMain& g, Canvas& c, const ShotPlan& p, Color col) {
    if (p.path.size() >= 2) {
        std::vector<Vec2f> pts;
        for (const Vec2& q : p.path) pts.push_back(g.screen_of(q));
        c.draw_polyline(pts, col, 2.5f);
    }
    for (const Vec2& h : p.path_hits)
        c.draw_arc(g.screen_of(h), 8, 0, static_cast<float>(2 * std::numbers::pi), col, 2, 20);
    if (p.scored && !p.path.empty()) c.draw_circle(g.screen_of(p.path.back()), 6, col, true);
}

}  // namespace

// Draws in layers, later ones over earlier ones, and only while aiming with the placement editor
// closed. It works from what _update_preview and the suggestion code have stored and runs no
// simulation itself.
void GameMain::draw_overlay(Canvas& c) {
    if (state != AIM || place_editor) return;
    const float r = static_cast<float>(ball_r_screen());
    // 1. Target ring.
    if (target_id >= 0) {
        if (const BallState* b = ball_by_id(target_id)) {
            Vec2f p = screen_of(b->pos);
            c.draw_arc(p, 1.7f * r, 0, static_cast<float>(2 * std::numbers::pi), AppColors::GOLD, 4, 48);
            // As _target_hl falls, a second ring grows out of the target ring and fades. At 1.2
            // its radius is 1.7 r and its alpha 0.6; at 0.6 they are 2.06 r and 0.36; at 0 it is
            // no longer drawn.
            if (_target_hl > 0) {
                float rr = r * static_cast<float>(1.7 + 0.6 * (1.2 - _target_hl));
                float a = static_cast<float>(std::clamp(_target_hl, 0.0, 1.0) * 0.6);
                c.draw_arc(p, rr, 0, static_cast<float>(2 * std::numbers::pi), AppColors::GOLD.with_alpha(a),
                           3, 48);
            }
        }
    }
    const BallState* cb = ball_by_id(cue_id());
    // 2. Dashed aim line where no ghost ball is shown.
    if (cb && assist.aim_line && (!assist.ghost_ball || !_ghost_ok)) {
        c.draw_dashed_line(screen_of(cb->pos), screen_of(_aim_end), Color{1, 1, 1, 0.42f}, 3, 14, 10);
    }
    // 3. After-hit path.
    const bool panel_open = hud && hud->suggest_open;
    // The player's own path gives way while the suggestion panel is open, so it does not mix with
    // the suggested paths.
    if (_path.size() >= 2 && !panel_open) {
        std::vector<Vec2f> pts;
        for (const Vec2& p : _path) pts.push_back(screen_of(p));
        const Color blue{0.55f, 0.9f, 1.0f, 0.75f};
        c.draw_polyline(pts, blue, 3);
        for (const Vec2& h : _path_hits) c.draw_circle(screen_of(h), 7, blue.with_alpha(0.8f), true);
    }
    // 4. Suggestions.
    if (hud && hud->suggest_open && !hud->suggest_busy) {
        // Colours go by rank and match the rows of the panel. The nearest miss is drawn only when
        // no scoring plan was found.
        if (!suggest_plans.empty()) {
            for (size_t i = 0; i < suggest_plans.size() && i < 3; ++i)
                draw_plan_path(*this, c, suggest_plans[i], SUGGEST_COLORS[i].with_alpha(0.6f));
        } else if (suggest_nearest) {
            draw_plan_path(*this, c, *suggest_nearest, MISS_GREY_TABLE.with_alpha(0.5f));
        }
    } else if (suggest_applied && _input_is(*suggest_applied)) {
        // An applied plan stays drawn only as long as the input still matches it. Grey marks a
        // near miss; a scoring plan looks up its key in the list to keep the colour it had in the
        // panel, and falls back to the first colour when the list no longer holds it.
        Color col = MISS_GREY_TABLE;
        if (suggest_applied->scored) {
            col = SUGGEST_COLORS[0];
            for (size_t i = 0; i < suggest_plans.size() && i < 3; ++i)
                if (suggest_plans[i].key() == suggest_applied->key()) col = SUGGEST_COLORS[i];
        }
        draw_plan_path(*this, c, *suggest_applied, col.with_alpha(0.6f));
    }
    // 5-6. Explanation lines.
    if (hud && hud->phys_on && owner_tools) draw_lines(*this, c, phys_lines);
    if (!remote_lines.empty()) draw_lines(*this, c, remote_lines);
    // 7. The lesson's system-view placeholder.
    if (is_lesson() && hud && hud->system_view_on && AppFonts::body())
        c.draw_text(*AppFonts::body(), {560, 120}, "시스템 보기: 자리만 만들어 둠 (아직 안 만듦)", 24,
                    Color{1, 0.9f, 0.5f, 0.9f});
}

// ---------------------------------------------------------------------------------------------
// Suggestions

void GameMain::set_suggest_enabled(bool on) {
    suggest_enabled = on;
    if (hud) hud->suggest_enabled = on;
    if (!on) close_suggest();
    if (hud) hud->layout();
}

void GameMain::start_suggest() {
    // A worker that was cancelled but not yet collected by _poll_suggest also blocks a new search.
    // So there is one search at a time, and _suggest_discard cannot be reset under a search that
    // was closed.
    if (!suggest_enabled || !(is_lesson() || owner_tools) || state != AIM || _suggest_worker ||
        input_locked())
        return;
    const BallState* cb = ball_by_id(cue_id());
    if (!cb) return;
    if (!is_lesson()) tools_used = true;
    ShotPlan base;
    base.aim_deg = input.aim_deg;
    // Plans hold power on the planning scale and the input holds a bar value; apply_suggest and
    // _input_is convert the other way.
    base.power = ShotInput::bar_to_plan(input.power);
    base.side = input.side;
    base.vert = input.vert;
    base.elevation_deg = input.elevation_deg;
    base.stroke = input.stroke;
    auto search = std::make_shared<ShotSearch>();
    if (suggest_eval_cap > 0) search->max_evals = suggest_eval_cap;
    search->setup(balls, cue_id(), base, sim.params);
    // Everything the search needs has to be set before the worker starts below, because from then
    // on the other thread is using the object.
    search->is_break = is_break_shot();
    suggest_search = search;
    suggest_plans.clear();
    suggest_nearest.reset();
    _suggest_discard = false;
    if (hud) {
        hud->suggest_open = true;
        hud->suggest_busy = true;
        hud->suggest_progress = 0.0;
        Vec2f sp = screen_of(cb->pos);
        const float mid = (hud->top_rect.bottom() + hud->bottom_rect.y) * 0.5f;
        // The panel goes to the half of the table away from the cue ball. With the top bar ending
        // at 80 and the bottom bar starting at 1000 the middle is 540, so a cue ball at 300 puts
        // the panel at the bottom.
        hud->suggest_bottom = sp.y < mid;
        hud->set_suggest("권장 샷 찾는 중…", {});
    }
    _suggest_started_ms = Clock::main().msec();
    _suggest_worker = std::make_unique<Worker>();
    // The lambda holds its own shared pointer, so the search lives until the worker is done with
    // it even if suggest_search is replaced.
    _suggest_worker->start([search] { search->run(); });
}

// Collects the search on the main thread. While the worker lives, only the progress is read; the
// candidates and the nearest miss are touched after the join, when the other thread can no longer
// write to them.
void GameMain::_poll_suggest() {
    if (!_suggest_worker) return;
    if (_suggest_worker->is_alive()) {
        if (hud && suggest_search) hud->suggest_progress = suggest_search->progress();
        return;
    }
    _suggest_worker->join();
    _suggest_worker.reset();
    if (hud) hud->suggest_busy = false;
    // The search was closed while running, so its result is dropped and only the panel state is
    // put right.
    if (_suggest_discard) {
        if (hud) {
            hud->suggest_open = false;
            hud->layout();
        }
        return;
    }
    ShotSearch& s = *suggest_search;
    const int total = s.evals.load() + s.exact_evals;
    std::string title;
    std::vector<HudSuggestRow> rows;
    if (!s.candidates.empty()) {
        suggest_plans.clear();
        // The cap of three also keeps the index into SUGGEST_COLORS below within the ranks that
        // draw_overlay uses.
        for (size_t i = 0; i < s.candidates.size() && i < 3; ++i) suggest_plans.push_back(s.candidates[i]);
        char buf[160];
        std::snprintf(buf, sizeof buf, "권장 샷 %d개 · 샷 %d번 미리 쳐 봄 · %.1f초",
                      static_cast<int>(suggest_plans.size()), total, s.elapsed_ms / 1000.0);
        title = buf;
        for (size_t i = 0; i < suggest_plans.size(); ++i) {
            const ShotPlan& p = suggest_plans[i];
            rows.push_back(
                {p.summary_lines(s.base.aim_deg, StrokeType::stroke_name(p.stroke)), SUGGEST_COLORS[i]});
        }
    } else {
        title = "이 조준으로는 득점 길을 못 찾음";
        if (s.has_nearest) {
            // Kept apart from suggest_plans, which stays empty here; apply_suggest relies on that
            // to offer the near miss as row 0.
            suggest_nearest = s.nearest;
            auto lines = s.nearest.summary_lines(s.base.aim_deg, StrokeType::stroke_name(s.nearest.stroke));
            std::vector<std::string> two{"가장 가까웠던 것: " + s.nearest.miss_words()};
            if (!lines.empty()) two.push_back(lines[0]);
            rows.push_back({two, MISS_GREY_PANEL});
        }
    }
    if (online && owner_tools && online->client) {
        std::vector<ExplainLine> lines;
        for (size_t i = 0; i < suggest_plans.size() && i < 3; ++i) {
            auto pl = physics_lines(true, &suggest_plans[i]);
            if (!pl.empty()) lines.push_back(pl[0]);
        }
        online->client->send(
            Json::Value{{"t", "owner_tool"}, {"kind", "view"}, {"lines", ExplainLine::list_to_json(lines)}});
    }
    if (hud) hud->set_suggest(title, rows);
    std::printf("[권장] %s · 빠른 물리 %d샷 + 게임 물리 %d샷 · %d ms%s\n", title.c_str(), s.evals.load(),
                s.exact_evals, static_cast<int>(std::lround(s.elapsed_ms)),
                s.timed_out ? " (시간 예산 넘김)" : "");
    std::fflush(stdout);
}

void GameMain::apply_suggest(int i) {
    if (state != AIM || (hud && hud->suggest_busy) || _suggest_worker) return;
    const ShotPlan* p = nullptr;
    // Row i is plan i. When there are no plans, row 0 stands for the nearest miss, and any other
    // index does nothing.
    if (i >= 0 && i < static_cast<int>(suggest_plans.size())) p = &suggest_plans[i];
    else if (suggest_plans.empty() && i == 0 && suggest_nearest) p = &*suggest_nearest;
    if (!p) return;
    // A copy, because p points into the suggestion lists while the applied plan is kept on its
    // own.
    ShotPlan plan = *p;
    input.set_aim_deg(plan.aim_deg);
    input.set_power(ShotInput::plan_to_bar(plan.power));
    input.set_tip(plan.side, plan.vert);
    input.set_elevation(plan.elevation_deg);
    input.set_stroke(plan.stroke);
    suggest_applied = plan;
    if (hud) {
        hud->suggest_open = false;
        hud->layout();
    }
    if (online && owner_tools && online->client) {
        auto pl = physics_lines(true, &plan);
        online->client->send(
            Json::Value{{"t", "owner_tool"}, {"kind", "view"}, {"lines", ExplainLine::list_to_json(pl)}});
    }
    if (hud) {
        if (plan.scored) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "권장 %d 넣음 — 치기 단추로 치세요", i + 1);
            hud->show_message(buf, 2.0);
        } else {
            hud->show_message("가장 가까웠던 값 넣음", 2.0);
        }
    }
    _preview_dirty = true;
}

void GameMain::close_suggest() {
    // Only asks the search to stop and does not wait for the thread, so the main thread is not
    // held up. The worker object stays until _poll_suggest sees it finished and drops the result.
    if (_suggest_worker && suggest_search) {
        suggest_search->cancel.store(true);
        _suggest_discard = true;
    }
    if (hud) {
        if (hud->suggest_open) {
            hud->suggest_open = false;
            hud->layout();
        }
    }
}

bool GameMain::_input_is(const ShotPlan& plan) const {
    // Small tolerances absorb the rounding of setters and power conversion. wrap180 handles the
    // turn: 359.999 against 0.001 differs by 0.002, not by nearly 360. Power is compared on the
    // bar scale, and the stroke must match exactly.
    return std::fabs(wrap180(input.aim_deg - plan.aim_deg)) <= 0.005 &&
           std::fabs(input.power - ShotInput::plan_to_bar(plan.power)) <= 0.005 &&
           std::fabs(input.side - plan.side) <= 0.005 && std::fabs(input.vert - plan.vert) <= 0.005 &&
           std::fabs(input.elevation_deg - plan.elevation_deg) <= 0.25 && input.stroke == plan.stroke;
}
