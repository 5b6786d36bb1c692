/*
 * Runs the scene in one of two ways, both built on apply_pose, which derives balls, cue, figure
 * and aim line from layout_i and t alone. Live, process advances t and moves to the next layout
 * after END_T, while keys change colours and opacity. With "shot" the clock stands still:
 * _capture_step waits for the table to be baked, poses once, asks for a grab, writes the PNG and
 * quits with 0 or 1.
 */
#include "tools/carom-player-test/player_test.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "engine/core/paths.h"
#include "engine/scene_tree.h"
#include "render/table_view.h"

namespace {

// Text without leading digits or a value beyond a million either way gives def; text after the
// digits is ignored, so "12x" is 12.
int whole(const Args& a, const std::string& key, int def) {
    const std::string s = a.get(key, "");
    if (s.empty()) return def;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno == ERANGE || v < -1000000 || v > 1000000) return def;
    return static_cast<int>(v);
}
double num(const Args& a, const std::string& key, double def) {
    const double v = a.get_double(key, def);
    return std::isfinite(v) ? v : def;
}
// The % operator keeps the sign of i, so n is added before the second %: mod(-1, 4) is 3.
int mod(int i, int n) { return ((i % n) + n) % n; }
}  // namespace

PlayerTest::PlayerTest(Args a) : Widget("PlayerTest"), args(std::move(a)) {}

// The pieces meet without a jump. Practice swings run between 0.024 and 0.064 m with a period of
// 1.2 s, so two full ones end at AIM_T back on 0.024. The stroke then falls evenly to 0 at HIT_T,
// and the follow-through goes negative at 0.5 m/s until it stops at -0.06, 0.12 s later.
double PlayerTest::cue_gap(double t) {
    if (t < AIM_T) return 0.024 + 0.04 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / 1.2));
    if (t < HIT_T) return 0.024 * (1.0 - (t - AIM_T) / (HIT_T - AIM_T));
    return -std::min((t - HIT_T) * 0.5, 0.06);
}

Vec2 PlayerTest::aim_of(const Layout& l) {
    Vec2 d;
    if (l.aim_deg < 0) {
        const double k = 2.0 * PlayerFigure::BALL_R_M;
        // The offset is one ball diameter along (0.878, -0.479), the unit direction from BALL2 to
        // the first layout's cue ball. It is where the cue ball's centre would touch ball 2, and
        // it fits only while those two positions stay as they are.
        d = {BALL2.x + 0.878 * k - l.cue_ball.x, BALL2.y - 0.479 * k - l.cue_ball.y};
    } else {
        d = {std::cos(l.aim_deg * std::numbers::pi / 180.0), std::sin(l.aim_deg * std::numbers::pi / 180.0)};
    }
    const double n = std::sqrt(d.x * d.x + d.y * d.y);
    return n > 0 ? Vec2{d.x / n, d.y / n} : Vec2{1.0, 0.0};
}

void PlayerTest::apply_colors(int i) {
    // The number is kept unwrapped and only the lookup wraps: 4 picks the second set, yet the
    // label shows 5.
    color_i = i;
    const Colors& c = COLOR_SETS[static_cast<size_t>(mod(i, 3))];
    if (pf) pf->set_colors(c.vest, c.shirt, c.glove, c.hair);
    if (_info) _info->set_text(info_text());
}

std::string PlayerTest::info_text() const {
    const int k = mod(layout_i, 4);
    char buf[256];
    std::snprintf(buf, sizeof buf, "치는 사람 시험 · 자리 %d/4 · %s · 옷 색 %d (1~3) · 반투명 %.1f (O)",
                  k + 1, LAYOUTS[static_cast<size_t>(k)].description, color_i + 1, pf ? pf->opacity() : 1.0);
    return buf;
}

void PlayerTest::apply_pose() {
    const Layout& l = LAYOUTS[static_cast<size_t>(mod(layout_i, 4))];
    const Vec2 cb = l.cue_ball, d = aim_of(l);
    FakeBallState b0, b1, b2;
    b0.id = 0, b0.pos = cb;
    b1.id = 1, b1.pos = BALL1;
    b2.id = 2, b2.pos = BALL2;
    _view->set_balls({b0.as_ball_state(), b1.as_ball_state(), b2.as_ball_state()});
    const double gap = cue_gap(t);
    // Only the cue is left out; the figure below still takes its grip from the same gap.
    if (args.has("nocue")) _view->set_cue(false);
    else _view->set_cue(true, cb, d, gap, 0);
    pf->set_pose(cb, d, gap);
    pf->set_reveal_balls({cb, BALL1, BALL2});
    if (t < AIM_T) {
        // Ball 2 is tried first and ball 1 only if the aim misses it; with neither hit, the aim
        // line is hidden.
        auto ghost = TableViewCore::ghost_for(cb, d, BALL2);
        Vec2 target = BALL2;
        if (!ghost) {
            ghost = TableViewCore::ghost_for(cb, d, BALL1);
            target = BALL1;
        }
        if (ghost) _view->set_aim(true, cb, *ghost, target);
        else _view->set_aim(false);
    } else {
        _view->set_aim(false);
    }
    if (_info) _info->set_text(info_text());
}

void PlayerTest::ready() {
    if (tree()) {
        const Vec2f cs = tree()->canvas_size();
        set_rect({0, 0, cs.x, cs.y});
    }
    _view = add(std::make_unique<TableView>());
    _view->set_name("TableView");
    _info = add(std::make_unique<Label>());
    _info->set_name("Info");
    _info->set_position({12, 8});
    pf = add(std::make_unique<PlayerFigure>());
    // Must precede apply_colors, because set_colors does nothing without the quads.
    pf->attach(*_view);
    apply_colors(whole(args, "colors", 0));
    pf->set_opacity(num(args, "opacity", 1.0));
    layout_i = whole(args, "layout", 0);
    _capture = args.has("shot");
    if (_capture) _info->hide();
    apply_pose();
}

void PlayerTest::unhandled_input(InputEvent& ev) {
    if (_capture || ev.type != InputType::KEY || !ev.pressed || ev.echo) return;
    if (ev.key == Key::N1 || ev.key == Key::N2 || ev.key == Key::N3) {
        // Relies on the three key codes being consecutive.
        apply_colors(ev.key - Key::N1);
        ev.handled = true;
    } else if (ev.key == Key::O) {
        pf->set_opacity(pf->opacity() > 0.9 ? 0.6 : 1.0);
        if (_info) _info->set_text(info_text());
        ev.handled = true;
    }
}

void PlayerTest::process(double dt) {
    Widget::process(dt);
    if (tree()) {
        const Vec2f cs = tree()->canvas_size();
        if (!(size() == cs)) set_rect({0, 0, cs.x, cs.y});
    }
    if (_info) _info->set_size(_info->combined_minimum_size());
    if (_capture) {
        _capture_step();
        // Returning before t advances keeps the picture at exactly the time asked for.
        return;
    }
    t += dt;
    if (t > END_T) {
        t = 0.0;
        // Grows without wrapping; each lookup applies mod.
        ++layout_i;
    }
    apply_pose();
}

void PlayerTest::_capture_step() {
    _grab.hook(*this);
    _grab.tick();
    if (_cap_state == 0) {
        if (!_view->is_baked) return;
        t = num(args, "t", 0.0);
        if (args.has("guide")) {
            // A fixed pose without balls: here t, layout, focus and zoom have no effect.
            const Vec2 cb{-0.45, 0.0}, d{-1.0, 0.0};
            _view->set_balls({});
            _view->set_balls_visible(false);
            _view->set_cue(true, cb, d, 0.024, 0);
            pf->set_pose(cb, d, 0.024);
            pf->set_reveal_balls({});
            _view->set_aim(false);
            _view->set_view(2.0f, PlayerFigure::m_to_mp({cb.x + 0.62, cb.y - 0.08}));
        } else {
            apply_pose();
            const Layout& l = LAYOUTS[static_cast<size_t>(mod(layout_i, 4))];
            const Vec2 cb = l.cue_ball, d = aim_of(l);
            const std::string focus = args.get("focus", "table");
            Vec2f c{480.0f, 216.0f};
            if (focus == "head") c = PlayerFigure::m_to_mp({cb.x - d.x * 0.62, cb.y - d.y * 0.62});
            else if (focus == "ball") c = PlayerFigure::m_to_mp({cb.x - d.x * 0.2, cb.y - d.y * 0.2});
            _view->set_view(static_cast<float>(num(args, "zoom", 1.0)), c);
        }
        _grab.request(4);
        _cap_state = 1;
        return;
    }
    if (_cap_state != 1 || !_grab.ready()) return;
    // Set before writing, so that further frames before the quit cannot save again.
    _cap_state = 2;
    const std::string path = args.get("shot");
    const Image img = _grab.take();
    std::string err;
    bool ok = !img.empty();
    const std::filesystem::path p(path);
    // A bare file name has no parent and needs no directory.
    if (ok && p.has_parent_path()) ok = Paths::make_dirs(p.parent_path().string());
    if (ok) ok = img.write_png(path, &err);
    if (ok) std::printf("saved %s\n", path.c_str());
    else std::printf("[렌더] 사진을 쓰지 못했어요: %s %s\n", path.c_str(), err.c_str());
    std::fflush(stdout);
    if (tree()) tree()->quit(ok ? 0 : 1);
}
