/*
 * Both scenes run from process(), which takes one of two paths each frame: playback by elapsed
 * time, or a capture when "shot" was given. A capture waits until the table view is baked, poses
 * balls and view, asks a FrameGrab for a picture and, on a later frame, writes it and quits the
 * tree with the exit status. BlurTest simulates a whole shot in advance and samples it by time,
 * while RenderTest steps its toy model as it goes. In both, ready() has to create the view and
 * label before the first shot or loop is set up, since that setup fills them.
 */
#include "render/scenes/render_scenes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "engine/core/paths.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "physics/billiard_const.h"
#include "physics/physics_params.h"
#include "render/table_view.h"

namespace fs = std::filesystem;

namespace {
constexpr Vec2f DEFAULT_CENTER{480.0f, 216.0f};

// A zero vector gives +x, so the aim built from it still has length 1 and no division by zero
// happens.
Vec2 unit(Vec2 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0.0 ? Vec2{v.x / l, v.y / l} : Vec2{1.0, 0.0};
}

// A whole number written as such, or false.
bool parse_int(const std::string& s, int& out) {
    // Needed because strtol on an empty string stops at the terminator and would pass as 0.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Text after the digits ("7x") is refused. The limit of one million leaves room for index sums
    // such as _index + 1, and out keeps its old value on failure.
    if (*end != '\0' || errno == ERANGE || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// NaN and infinity fall back to def: an infinite "t", for one, would keep the stepping loop in
// RenderTest::_capture_step() from ever ending.
double number(const Args& a, const std::string& key, double def) {
    const double v = a.get_double(key, def);
    return std::isfinite(v) ? v : def;
}

// Called every frame so that the scene follows a resized canvas; the rect is set only when the
// size differs.
void fill_canvas(Control& c) {
    if (!c.tree()) return;
    const Vec2f cs = c.tree()->canvas_size();
    if (!(c.size() == cs)) c.set_rect({0, 0, cs.x, cs.y});
}

// The view centre of a capture: the followed ball's map point when follow names one of the balls,
// else "center", else the default.
Vec2f capture_center(const Args& a, const std::vector<BallState>& balls) {
    Vec2f c = DEFAULT_CENTER;
    if (a.has("center")) {
        Vec2f v;
        if (parse_center(a.get("center"), v)) c = v;
    }
    int id = -1;
    // An id past the end of balls is ignored, so an empty list turns following off and leaves
    // "center" or the default in force.
    if (a.has("follow") && parse_int(a.get("follow"), id) && id >= 0 && id < static_cast<int>(balls.size()))
        c = TableViewCore::m_to_mp(balls[static_cast<size_t>(id)].pos);
    return c;
}

// On failure *err holds the message, so err must not be null. The folder is made before the
// picture is checked and can therefore exist even when nothing is written.
bool write_picture(const Image& img, const std::string& path, std::string* err) {
    const fs::path p(path);
    if (p.has_parent_path() && !Paths::make_dirs(p.parent_path().string())) {
        *err = "폴더를 만들 수 없어요";
        return false;
    }
    // An empty image is what FrameGrab hands over when its wait ended without a drawn frame to
    // read.
    if (img.empty()) {
        *err = "그린 화면을 읽어 오지 못했어요";
        return false;
    }
    return img.write_png(path, err);
}
}  // namespace

bool parse_center(const std::string& s, Vec2f& out) {
    const auto comma = s.find(',');
    // The split is at the first comma, so "1,2,3" becomes "1" and "2,3"; the second part stops
    // parsing at its comma and is refused.
    if (comma == std::string::npos) return false;
    const std::string a = s.substr(0, comma), b = s.substr(comma + 1);
    char* e1 = nullptr;
    char* e2 = nullptr;
    const double x = std::strtod(a.c_str(), &e1), y = std::strtod(b.c_str(), &e2);
    // The empty checks catch ",2", where strtod would leave its end pointer on the terminator and
    // yield 0. The finite checks are needed because strtod also reads "inf" and "nan".
    if (a.empty() || b.empty() || *e1 != '\0' || *e2 != '\0' || !std::isfinite(x) || !std::isfinite(y))
        return false;
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// ---- FrameGrab -------------------------------------------------------------------------------------

void FrameGrab::hook(Node& owner) {
    // Safe to call each frame: it does nothing until the owner is in a tree with a platform, then
    // installs the callback once.
    if (_hooked || !owner.tree() || !owner.tree()->platform()) return;
    _hooked = true;
    Platform* p = owner.tree()->platform();
    // The earlier callback is kept and run first, so several grabs can share one platform.
    auto prev = p->frame_drawn;
    p->frame_drawn = [state = std::weak_ptr<State>(_state), p, prev] {
        if (prev) prev();
        const auto s = state.lock();
        // The count stops at 0, so the pixels are read once per request: request(3) reads them in
        // the third callback.
        if (s && s->left > 0 && --s->left == 0) {
            s->img = p->read_pixels();
            s->ready = true;
        }
    };
}

void FrameGrab::tick() {
    // _stall grows only while a picture is awaited, and request() alone resets it, so a request
    // for many more than 30 frames would be cut short too. The image stays empty in that case, and
    // ready is set so that the owner can move on.
    if (_state->left > 0 && ++_stall > 30) {
        _state->left = 0;
        _state->ready = true;
    }
}

void FrameGrab::request(int frames) {
    _stall = 0;
    // At least one frame, because with 0 neither the callback nor tick() would ever set ready.
    _state->left = std::max(frames, 1);
    _state->ready = false;
    // Dropping the old picture keeps a stalled wait from handing over the previous one.
    _state->img = Image();
}

// Call it once ready() is true; it clears the flag, so the next picture needs a new request().
Image FrameGrab::take() {
    _state->ready = false;
    return std::move(_state->img);
}

// ---- BlurTest --------------------------------------------------------------------------------------

BlurTest::BlurTest(Args a)
    : Widget("BlurTest"), args(std::move(a)), _sim(PhysicsParams::with_cloth(ClothParams::fast())) {}

// The index is shown from 1, so index 3 reads "4/5". Before ready() has made the view, the blur is
// reported as off.
std::string BlurTest::info_text() const {
    const Shot& s = SHOTS[static_cast<size_t>(_index)];
    char buf[256];
    std::snprintf(buf, sizeof buf, "흐림 시험 %d/%d · %s · %.1f m/s · 움직임 흐림 %s (B 키)", _index + 1,
                  static_cast<int>(SHOTS.size()), s.label, s.speed,
                  _view && _view->motion_blur ? "켬" : "끔");
    return buf;
}

void BlurTest::prepare(int i) {
    // Wraps in both directions: 7 gives 2, and -1 gives (-1 + 5) % 5 = 4.
    _index = ((i % 5) + 5) % 5;
    _t = 0.0;
    _start.assign(3, BallState{});
    for (int k = 0; k < 3; ++k) {
        _start[k].id = k;
        _start[k].pos = START[static_cast<size_t>(k)];
    }
    const Shot& s = SHOTS[static_cast<size_t>(_index)];
    const Vec2 cb = START[0], ob = START[2];
    const Vec2 d = unit({ob.x - cb.x, ob.y - cb.y});
    // Perpendicular to the line from cue ball to object ball; the sign of pass_side picks the side
    // on which the cue ball passes.
    const Vec2 p{-d.y * s.pass_side, d.x * s.pass_side};
    // Sideways distance of the aim point from the object ball's centre: thickness 1 gives 0
    // (head-on), 0.5 gives R and 0.25 gives 1.5 R.
    const double off = 2.0 * BilliardConst::R * (1.0 - s.thickness);
    _aim = unit({ob.x + p.x * off - cb.x, ob.y + p.y * off - cb.y});
    // The whole shot is computed here and playback only samples it. The frame step of 1/60 s has
    // to agree with the factor 60 in state_at().
    _result = _sim.simulate_shot(_start, 0, _aim, s.speed, s.side, s.vert, s.elevation, 1.0 / 60.0);
    if (_info) _info->set_text(info_text());
    if (_view) _view->set_balls(_start);
}

std::vector<BallState> BlurTest::state_at(double st) const {
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    st = std::clamp(st, 0.0, std::max(_result.duration, 0.0));
    std::vector<BallState> balls = _result.state_at(st);
    if (!_result.frames.empty()) {
        const int last = static_cast<int>(_result.frames.size()) - 1;
        // Nearest stored frame: st = 0.11 gives 6.6, so frame 7. The clamp covers a time that
        // rounds past the last frame.
        const int idx = std::clamp(static_cast<int>(std::lround(st * 60.0)), 0, last);
        const auto& fb = _result.frames[static_cast<size_t>(idx)].balls;
        for (size_t i = 0; i < balls.size() && i < fb.size(); ++i) balls[i].orientation = fb[i].orientation;
    }
    return balls;
}

std::string BlurTest::frame_path(const std::string& path, int frames, int k) {
    if (frames <= 1) return path;
    fs::path p(path);
    // Only the last extension goes, and the result is always .png: "shot.jpg" with several frames
    // becomes "shot_0.png".
    p.replace_extension();
    return p.string() + "_" + std::to_string(k) + ".png";
}

void BlurTest::ready() {
    fill_canvas(*this);
    _view = add(std::make_unique<TableView>());
    _view->set_name("TableView");
    _info = add(std::make_unique<Label>());
    _info->set_name("Info");
    _info->set_position({12, 8});
    // Set before prepare(), whose info line reads it. Any value other than "0" leaves the blur on.
    _view->motion_blur = args.get("blur", "1") != "0";
    int first = 0;
    if (!parse_int(args.get("shot_i", "0"), first)) first = 0;
    _capture = args.has("shot");
    _frames = std::max(1, args.get_int("frames", 1));
    _t0 = number(args, "t", 0.1);
    prepare(first);
    if (_capture) _info->hide();
}

void BlurTest::input(InputEvent& ev) {
    // Ignoring echoes makes a held key toggle once; ignoring keys during a capture keeps the blur
    // as the arguments set it.
    if (_capture || ev.type != InputType::KEY || !ev.pressed || ev.echo || ev.key != Key::B) return;
    _view->motion_blur = !_view->motion_blur;
    _info->set_text(info_text());
    ev.handled = true;
}

void BlurTest::process(double dt) {
    Widget::process(dt);
    fill_canvas(*this);
    if (_info) _info->set_size(_info->combined_minimum_size());
    // A capture never advances _t; its shot time comes from _t0 and the frame number.
    if (_capture) {
        _capture_step();
        return;
    }
    _play(dt);
}

void BlurTest::_play(double dt) {
    _t += dt;
    const Vec2 cb = START[0], ob = START[2];
    if (_t < AIM_T) {
        // The cue swings between 0.02 and 0.05 m from the ball every 0.8 s. AIM_T is two full
        // swings, so it ends at the near point, 0.02.
        const double gap = 0.02 + 0.03 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * _t / 0.8));
        _view->set_cue(true, cb, _aim, gap, 0);
        const auto ghost = TableViewCore::ghost_for(cb, _aim, ob);
        if (ghost) _view->set_aim(true, cb, *ghost, ob);
        else _view->set_aim(false);
        _view->set_balls(_start);
        return;
    }
    _view->set_aim(false);
    // After the strike the cue rests at the ball's start spot for 0.25 s before it disappears.
    if (_t < AIM_T + 0.25) _view->set_cue(true, cb, _aim, 0.0, 0);
    else _view->set_cue(false);
    const double st = _t - AIM_T;
    _view->set_balls(state_at(st));
    // Holds the final layout for AFTER_T, then moves on; prepare() wraps shot 4 back to 0.
    if (st > _result.duration + AFTER_T) prepare(_index + 1);
}

void BlurTest::_capture_step() {
    _grab.hook(*this);
    _grab.tick();
    auto show = [&](int k) {
        // Frames lie 1/60 s apart: with _t0 = 0.1, frame 3 shows 0.15 s. A followed ball recentres
        // the view for each of them.
        const std::vector<BallState> balls = state_at(_t0 + k / 60.0);
        _view->set_balls(balls);
        _view->set_view(static_cast<float>(number(args, "zoom", 1.0)), capture_center(args, balls));
        _grab.request(3);
    };
    if (_cap_k < 0) {
        // Nothing is posed or requested until the bake is done, so _cap_k stays -1 and this branch
        // runs again next frame.
        if (!_view->is_baked) return;
        _view->blur_frame_dt = 1.0 / 60.0;
        _view->set_cue(false);
        _view->set_aim(false);
        _cap_k = 0;
        show(0);
        return;
    }
    if (!_grab.ready()) return;
    const std::string path = args.get("shot");
    const std::string out = frame_path(path, _frames, _cap_k);
    // The same limit as in state_at(), so the printed time is that of the balls in the picture
    // even when the shot is already over.
    const double st = std::clamp(_t0 + _cap_k / 60.0, 0.0, _result.duration);
    const BallState cue = state_at(st)[0];
    std::string err;
    if (!write_picture(_grab.take(), out, &err)) {
        std::printf("[렌더] 사진을 쓰지 못했어요: %s (%s)\n", out.c_str(), err.c_str());
        // One failed picture does not stop the rest; it only turns the final exit status into 1.
        _failed = true;
    } else {
        std::printf("saved %s t=%.3f cue speed=%.3f\n", out.c_str(), st,
                    std::sqrt(cue.vel.x * cue.vel.x + cue.vel.y * cue.vel.y));
    }
    std::fflush(stdout);
    if (++_cap_k >= _frames) {
        if (tree()) tree()->quit(_failed ? 1 : 0);
        _cap_k = _frames;
        // Frames that still run before the tree quits go to _play() and cannot request another
        // picture.
        _capture = false;
        return;
    }
    show(_cap_k);
}

// ---- RenderTest ------------------------------------------------------------------------------------

RenderTest::RenderTest(Args a) : Widget("RenderTest"), args(std::move(a)) {}

double RenderTest::cue_gap_mp(double t) {
    // Swings from 5 to 13 and back every 1.2 s. Two swings end at AIM_END with 5, where the next
    // piece takes over and falls to 0 at HIT_T, so the cue never jumps.
    if (t < AIM_END) return 5.0 + 8.0 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / 1.2));
    if (t < HIT_T) return 5.0 * (1.0 - (t - AIM_END) / (HIT_T - AIM_END));
    // Negative means past the ball's start point: 0.05 s after the hit gives -2, and -4.5 is
    // reached after about 0.11 s.
    return -std::min((t - HIT_T) * 40.0, 4.5);
}

void RenderTest::start_loop(int i) {
    // The count is stored unwrapped; only the picks from the five-entry tables wrap, so loop 6
    // uses entry 1.
    _loop = i;
    _t = 0.0;
    _struck = false;
    _still = 0.0;
    sim.reset();
    const Vec2 cb = sim.balls[0].pos, ob = sim.balls[2].pos;
    const Vec2 off = unit({0.878, -0.479});
    // Aims at the point two radii from the object ball's centre along off, where the cue ball's
    // centre is when the two touch.
    const Vec2 base = unit({ob.x + off.x * 2.0 * FakeSim::R - cb.x, ob.y + off.y * 2.0 * FakeSim::R - cb.y});
    const int k = ((i % 5) + 5) % 5;
    const double a = AIM_OFFSETS_DEG[static_cast<size_t>(k)] * std::numbers::pi / 180.0;
    // Turns the base direction by this loop's small angle, so successive loops hit the ball
    // slightly differently.
    _aim = {base.x * std::cos(a) - base.y * std::sin(a), base.x * std::sin(a) + base.y * std::cos(a)};
    if (_info) {
        _info->set_text(std::string("시험 장면 · 가짜 움직임 (물리 아님) · 큐: ") +
                        DESIGN_NAMES[static_cast<size_t>(k)] + " · 확대: 두 손가락/휠, 이동: 끌기");
    }
    apply();
}

void RenderTest::advance(double dt) {
    _t += dt;
    // The strike falls on the first step that reaches HIT_T, and that whole dt then goes to the
    // model: from 2.5, a step of 0.06 shoots and moves the balls 0.06 s.
    if (!_struck && _t >= HIT_T) {
        sim.shoot(_aim, SHOT_SPEED, SIDE_SPIN);
        _struck = true;
    }
    if (_struck) {
        sim.step(dt);
        if (sim.all_stopped()) {
            _still += dt;
            // A capture stays in its loop however late "t" is, so it shows the balls at rest and
            // not the next shot.
            if (_still > STILL_T && !_capture) {
                start_loop(_loop + 1);
                return;
            }
        }
    }
    apply();
}

void RenderTest::apply() {
    // start_loop() and advance() may run before ready(); the model then moves without being drawn.
    if (!_view) return;
    _view->set_balls(sim.ball_states());
    // The cue stays at the start spot and does not follow the moving ball.
    const Vec2 cb = FakeSim::START[0];
    const int design = ((_loop % 5) + 5) % 5;
    // The gap is in map pixels, while set_cue() takes metres.
    if (_t < CUE_HIDE_T) _view->set_cue(true, cb, _aim, cue_gap_mp(_t) / TableViewCore::M_TO_MP, design);
    else _view->set_cue(false);
    if (_t < AIM_END) {
        const Vec2 ob = sim.balls[2].pos;
        const auto ghost = TableViewCore::ghost_for(cb, _aim, ob);
        // If the aim misses the object ball there is no ghost position, and the line ends one
        // metre along the aim.
        const Vec2 g = ghost ? *ghost : Vec2{cb.x + _aim.x, cb.y + _aim.y};
        _view->set_aim(true, cb, g, ob);
    } else {
        _view->set_aim(false);
    }
}

void RenderTest::ready() {
    fill_canvas(*this);
    _view = add(std::make_unique<TableView>());
    _view->set_name("TableView");
    _info = add(std::make_unique<Label>());
    _info->set_name("Info");
    _info->set_position({12, 8});
    _capture = args.has("shot");
    int first = 0;
    if (!parse_int(args.get("loop", "0"), first)) first = 0;
    start_loop(first);
    if (_capture) _info->hide();
}

void RenderTest::process(double dt) {
    Widget::process(dt);
    fill_canvas(*this);
    if (_info) _info->set_size(_info->combined_minimum_size());
    if (_capture) {
        _capture_step();
        return;
    }
    advance(dt);
}

void RenderTest::_gallery() {
    // Runs after the last advance(), because apply() would bring the aim line and the scene's own
    // cue back.
    _view->set_balls_visible(false);
    if (_view->ball_shadows) _view->ball_shadows->hide();
    _view->set_aim(false);
    _view->set_cue(false);
    for (int i = 0; i < 5; ++i) {
        CueRecord* c = _view->add_cue();
        // One row per design, 50 map pixels apart, from y = 130 to 330.
        _view->place_cue_mp(c, {770.0f, 130.0f + 50.0f * i}, {-1.0f, 0.0f}, i);
        _view->show_cue(c, true);
    }
}

void RenderTest::_capture_step() {
    _grab.hook(*this);
    _grab.tick();
    if (_cap_state == 0) {
        if (!_view->is_baked) return;
        const double target = number(args, "t", 0.0);
        // Fixed steps make the result independent of the frame rate. The scene stops at the last
        // whole step: "t" = 0.01 gives one step, about 0.0083 s.
        const double h = 1.0 / 120.0;
        while (_t + h <= target) advance(h);
        if (args.has("gallery")) _gallery();
        int id = -1;
        std::vector<BallState> balls = sim.ball_states();
        // A "follow" value other than 0 to 2 empties the list, so the view falls back to "center"
        // or the default.
        if (args.has("follow") && !(parse_int(args.get("follow"), id) && id >= 0 && id <= 2)) balls.clear();
        _view->set_view(static_cast<float>(number(args, "zoom", 1.0)), capture_center(args, balls));
        _grab.request(4);
        _cap_state = 1;
        return;
    }
    if (_cap_state != 1 || !_grab.ready()) return;
    // Set before writing, so later frames neither write the picture nor quit again.
    _cap_state = 2;
    const std::string path = args.get("shot");
    const Image img = _grab.take();
    std::string err;
    const bool ok = write_picture(img, path, &err);
    std::printf("shot saved: %s err=%d size=%dx%d\n", path.c_str(), ok ? 0 : 1, img.width(), img.height());
    if (!ok) std::printf("[렌더] 사진을 쓰지 못했어요: %s (%s)\n", path.c_str(), err.c_str());
    std::fflush(stdout);
    if (tree()) tree()->quit(ok ? 0 : 1);
}
