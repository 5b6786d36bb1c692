/*
 * Plays the game by script inside the running program and reports what went wrong. The script runs
 * on its own stack: ready() prepares it, process() enters it once per frame, and each wait inside
 * it hands control back so that the game can draw and react. Input helpers send events as devices
 * would, and the checks then read the state of the game directly. Failures are only counted; at
 * the end _finish() prints the total and quits the scene tree with exit code 0 or 1.
 */
#include "selfcheck/auto_play.h"

#include <ucontext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "render/table_view.h"

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string fmt(const char* f, ...) {
    // Longer results are cut to 1023 bytes, since vsnprintf keeps the last one for the terminator.
    char buf[1024];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

std::string fmt_pt(Vec2f p) { return fmt("(%.0f, %.0f)", p.x, p.y); }

std::string fmt_list(const std::array<int, 2>& v) { return fmt("[%d, %d]", v[0], v[1]); }

// Rounds halves away from zero: 0.125 becomes 13.
int pct(double v) { return static_cast<int>(std::lround(v * 100.0)); }

// ---------------------------------------------------------------------------------------------
// The fibre: the script's own stack, entered once per frame from process() and left at every wait.

struct AutoPlayRun::Fiber {
    // Each context is filled by the switch that leaves it: main_ctx when process() enters the
    // script, run_ctx when the script yields. The stack must keep its size once run_ctx points
    // into it, because a reallocation would move it.
    ucontext_t main_ctx{};
    ucontext_t run_ctx{};
    std::vector<char> stack;
};

// 8 MiB, and resize() fills all of it with zeros when the run starts.
static constexpr size_t FIBER_STACK = 8u << 20;

AutoPlayRun::AutoPlayRun() { set_process_always(true); }

AutoPlayRun::~AutoPlayRun() {
    // The platform outlives the run: give it back the frame hook it had before, and the real pointer.
    if (_hooked) {
        // The installed hook captures this, so it must be gone before the object is.
        _hooked->frame_drawn = _prev_hook;
        if (_passthrough) _hooked->set_pointer_passthrough(false);
    }
}

std::unique_ptr<AutoPlay> AutoPlayRun::create() { return std::make_unique<AutoPlayRun>(); }

// makecontext hands over int-sized arguments only, so ready() splits the object's address into two
// halves and this function joins them. The cast of hi comes before the shift, as shifting a 32-bit
// value by 32 is undefined. For example, 0x7f12 and 0x3456789a give 0x7f123456789a.
void AutoPlayRun::_entry(unsigned lo, unsigned hi) {
    auto* self =
        reinterpret_cast<AutoPlayRun*>((static_cast<uintptr_t>(hi) << 32) | static_cast<uintptr_t>(lo));
    self->_run();
    self->_finish();
    // Never resumed after the end: hand control back for good.
    self->_done = true;
    // There is no uc_link, so returning from this function would end the whole thread. _done is
    // set before the switch and keeps process() from coming back here.
    swapcontext(&self->_fiber->run_ctx, &self->_fiber->main_ctx);
}

// Each early return sets _done and leaves _fiber empty, so process() does nothing afterwards. The
// script itself does not start here but on the first process() call.
void AutoPlayRun::ready() {
    if (!game) {
        std::printf("[자동 시험] 게임 화면이 없어요\n");
        std::fflush(stdout);
        if (tree()) tree()->quit(1);
        _done = true;
        return;
    }
    if (mode.empty()) mode = "both";
    shots_dir = game->args.get("shots", "");
    _diag = game->args.has("diag");
    double wd = game->args.get_double("watchdog", watchdog_s);
    // Zero, negative, infinite or NaN limits are ignored and the preset one stays.
    if (std::isfinite(wd) && wd > 0) watchdog_s = wd;
    // Taken before the suite list is read, because a bad list goes straight to _finish(), which
    // subtracts this time.
    _t0 = Clock::main().msec();
    if (game->args.has("suites") && !_read_suites(game->args.get("suites"))) {
        // A run that cannot do what it was asked has failed.
        ++fails;
        _finish();
        _done = true;
        return;
    }
    if (tree() && tree()->platform()) {
        Platform* p = tree()->platform();
        _hooked = p;
        _prev_hook = p->frame_drawn;
        // Runs the earlier hook first, then reads the pixels while the frame just drawn is still
        // there. The flag is cleared at once, so one request gives one picture.
        p->frame_drawn = [this, p] {
            if (_prev_hook) _prev_hook();
            if (_snap_wanted) {
                _snap_img = p->read_pixels();
                _snap_wanted = false;
            }
        };
        // The run's pointer is its own: a real one passes through the window unless "real-mouse" is given.
        if (!game->args.has("real-mouse")) {
            // Set before the attempt and kept even if it fails, so the destructor switches the
            // passthrough off in either case.
            _passthrough = true;
            if (!p->set_pointer_passthrough(true))
                _say("  진짜 마우스를 창 아래로 보낼 수 없어 게임에서만 막아요 (--real-mouse 없이)");
        }
    }
    _fiber = std::make_unique<Fiber>();
    _fiber->stack.resize(FIBER_STACK);
    // makecontext only changes a context that getcontext has already filled, so this call has to
    // come first.
    getcontext(&_fiber->run_ctx);
    _fiber->run_ctx.uc_stack.ss_sp = _fiber->stack.data();
    _fiber->run_ctx.uc_stack.ss_size = _fiber->stack.size();
    _fiber->run_ctx.uc_link = nullptr;
    const auto addr = reinterpret_cast<uintptr_t>(this);
    makecontext(&_fiber->run_ctx, reinterpret_cast<void (*)()>(&AutoPlayRun::_entry), 2,
                static_cast<unsigned>(addr & 0xffffffffu), static_cast<unsigned>(addr >> 32));
}

// Enters the script once and returns at its next yield. The watchdog is checked before the switch,
// on the normal stack, since a stuck script would never get round to checking it. After a timeout
// the script is abandoned where it stands.
void AutoPlayRun::process(double dt) {
    if (_done || !_fiber) return;
    waited_s += dt;
    if (waited_s > watchdog_s) {
        // The script is stuck on a wait that never ends: stop the run as a failure.
        std::printf("  FAIL 감시 시간 %.0f초를 넘겨 자동 시험을 멈춤\n", watchdog_s);
        ++fails;
        _finish();
        _done = true;
        return;
    }
    swapcontext(&_fiber->main_ctx, &_fiber->run_ctx);
}

// Call this only from the script's own stack. From ready() or process() it would overwrite run_ctx
// and jump to an old main_ctx. The same holds for the helpers that wait, such as _frames(),
// _click() and _snap().
void AutoPlayRun::_yield() { swapcontext(&_fiber->run_ctx, &_fiber->main_ctx); }

// Runs on the script's stack after a full run and on the normal one after a timeout or a bad suite
// list.
void AutoPlayRun::_finish() {
    const double secs = (Clock::main().msec() - _t0) / 1000.0;
    std::printf("자동 시험 끝: 실패 %d개, 걸린 시간 %.1f초\n", fails, secs);
    std::fflush(stdout);
    _exit_code = fails > 0 ? 1 : 0;
    if (tree()) tree()->quit(_exit_code);
}

// ---------------------------------------------------------------------------------------------
// Accessors

Hud* AutoPlayRun::hud() const { return game ? game->hud : nullptr; }
TableView* AutoPlayRun::view() const { return game ? game->view : nullptr; }
Vec2f AutoPlayRun::screen_size() const { return game ? game->size() : Vec2f{1920, 864}; }

// An unknown id gives the origin, which looks the same as a ball lying there.
Vec2 AutoPlayRun::ball_pos(int id) const {
    const BallState* b = game->ball_by_id(id);
    return b ? b->pos : Vec2{0, 0};
}

std::string AutoPlayRun::orientation_word() const {
    return (hud() && hud()->portrait) ? "portrait" : "landscape";
}

// Flushes each line, so the output is complete up to the last step even if the process dies.
void AutoPlayRun::_say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Building blocks

bool AutoPlayRun::_check(bool ok, const std::string& what) {
    if (ok) {
        std::printf("  ok   %s\n", what.c_str());
    } else {
        // A failure does not stop the script. The caller gets ok back and decides whether going on
        // makes sense.
        ++fails;
        std::printf("  FAIL %s\n", what.c_str());
        std::printf("  --- 최근 마우스 이벤트 ---\n");
        const auto& log = game->evlog;
        // Shows the last 14 events. The test comes before the subtraction because size_t would
        // wrap for a shorter log; with 20 entries the loop starts at 6.
        const size_t from = log.size() > 14 ? log.size() - 14 : 0;
        for (size_t i = from; i < log.size(); ++i) std::printf("    %s\n", log[i].c_str());
    }
    std::fflush(stdout);
    return ok;
}

void AutoPlayRun::_frames(int n) {
    for (int i = 0; i < n; ++i) _yield();
}

// Counts frame time, not wall-clock time. Returns at once if the state is already reached, and the
// final comparison tells success from a timeout.
bool AutoPlayRun::_wait_state(int s, double max_s) {
    double t = 0.0;
    while (game->state != s && t < max_s) {
        _yield();
        t += Clock::main().frame_dt();
    }
    return game->state == s;
}

// Measures the wall clock, unlike _wait_seconds(), which adds up frame times. It still yields each
// frame, so the game goes on and the wait ends on a frame boundary, a little late.
void AutoPlayRun::_real_wait(int64_t ms) {
    const int64_t start = Clock::main().msec();
    while (Clock::main().msec() - start < ms) _yield();
}

void AutoPlayRun::_wait_seconds(double s) {
    double t = 0.0;
    while (t < s) {
        _yield();
        t += Clock::main().frame_dt();
    }
}

// Turns a canvas point into window pixels; without a window the point is returned unchanged.
Vec2f AutoPlayRun::_win(Vec2f v) {
    Window* w = tree() ? tree()->window() : nullptr;
    if (!w) return v;
    const ContentMapping m = w->mapping();
    const Vec2f px = m.to_pixels(v);
    if (_diag) {
        const Vec2f ws = w->size();
        const Vec2f hs = hud() ? hud()->size() : Vec2f{0, 0};
        std::printf(
            "    diag win=(%.0f, %.0f) vp=(%.0f, %.0f) st=(scale %.4f, offset %.1f, %.1f) v=(%.1f, %.1f) "
            "ctl=(%.0f, %.0f)\n",
            ws.x, ws.y, m.canvas_size.x, m.canvas_size.y, m.scale, m.offset.x, m.offset.y, v.x, v.y, hs.x,
            hs.y);
    }
    return px;
}

void AutoPlayRun::_push(const InputEvent& px_event) {
    // Into the platform's input path in window pixels, as a device gives them: the platform maps them to
    // the canvas exactly as it maps real events.
    if (Platform* p = tree() ? tree()->platform() : nullptr) p->push_device_event(*tree(), px_event);
    else tree()->inject(px_event);
}

// Sends one event and gives the game one frame to handle it. When moved is set the event is a
// motion with the left button held, and pressed is not looked at.
void AutoPlayRun::_mouse(Vec2f pos, bool pressed, bool moved, Vec2f rel) {
    const Vec2f px = _win(pos);
    InputEvent ev;
    if (moved) {
        // A movement must not carry the window's offset, so the mapped origin is subtracted. If
        // the mapping doubles and adds 100, a movement of 5 becomes 110 - 100 = 10.
        const Vec2f o = _win({0, 0});
        ev = InputEvent::mouse_motion(px, _win(rel) - o, MouseButton::MASK_LEFT);
    } else {
        ev = InputEvent::mouse_button(px, MouseButton::LEFT, pressed);
        ev.button_mask = pressed ? MouseButton::MASK_LEFT : 0;
    }
    _push(ev);
    _frames(1);
}

// Presses at the first point, moves through the others and releases at the last, one frame each.
// Nine points take 10 frames, plus 2 at the end.
void AutoPlayRun::_drag(const std::vector<Vec2f>& path) {
    if (path.empty()) return;
    _mouse(path.front(), true);
    for (size_t i = 1; i < path.size(); ++i) _mouse(path[i], true, true, path[i] - path[i - 1]);
    _mouse(path.back(), false);
    _frames(2);
}

void AutoPlayRun::_click(Vec2f pos) {
    _mouse(pos, true);
    _frames(2);
    _mouse(pos, false);
    _frames(2);
    _real_wait(130);
}

void AutoPlayRun::_click_id(const std::string& id) { _click(hud()->button_center(id)); }

// The frames after the first click let the menu open before the position of its entry is looked
// up.
void AutoPlayRun::_menu_pick(const std::string& id) {
    _click_id("menu");
    _frames(2);
    _click_id(id);
    _frames(2);
}

// Relies on PhysKey numbering A to Z and N1 to N9 without gaps: 'c' becomes A + 2. Zero is handled
// separately because it does not come before 1 in that order. Capital letters are not matched.
static int physical_of(int code) {
    if (code >= 'a' && code <= 'z') return PhysKey::A + (code - 'a');
    if (code >= '1' && code <= '9') return PhysKey::N1 + (code - '1');
    if (code == '0') return PhysKey::N0;
    switch (code) {
        case Key::SPACE: return PhysKey::SPACE;
        case Key::ENTER: return PhysKey::ENTER;
        case Key::ESCAPE: return PhysKey::ESCAPE;
        case Key::LEFTBRACKET: return PhysKey::LEFTBRACKET;
        case Key::RIGHTBRACKET: return PhysKey::RIGHTBRACKET;
        case Key::MINUS: return PhysKey::MINUS;
        case Key::EQUALS: return PhysKey::EQUALS;
        default: break;
    }
    // Such a code already contains the physical key, so removing the mask is enough.
    if (code & Key::SCAN_MASK) return code & ~Key::SCAN_MASK;
    return PhysKey::NONE;
}

// Each repeat is a full press and release with a frame after each, so the game sees separate
// keystrokes. Keys have no position and therefore go to the tree without pixel mapping.
void AutoPlayRun::_key(int code, bool shift, int times, int mods) {
    if (shift) mods |= KeyMod::SHIFT;
    for (int i = 0; i < times; ++i) {
        tree()->inject(InputEvent::key_event(code, true, mods, physical_of(code)));
        _frames(1);
        tree()->inject(InputEvent::key_event(code, false, mods, physical_of(code)));
        _frames(1);
    }
}

void AutoPlayRun::_ctrl_z() { _key(Key::Z, false, 1, KeyMod::CTRL); }

void AutoPlayRun::_touch(int index, Vec2f pos, bool pressed) {
    _push(InputEvent::touch(index, _win(pos), pressed));
    _frames(1);
}

void AutoPlayRun::_touch_drag(int index, Vec2f pos, Vec2f rel) {
    _push(InputEvent::touch_drag(index, _win(pos), _win(rel) - _win({0, 0})));
    _frames(1);
}

void AutoPlayRun::_joy_axis(int axis, float v) {
    tree()->inject(InputEvent::pad_axis(0, axis, v));
    _frames(1);
}

void AutoPlayRun::_joy_btn(int b, bool pressed) {
    tree()->inject(InputEvent::pad_button(0, b, pressed));
    _frames(1);
}

void AutoPlayRun::_pad_tap(int b, int64_t hold_ms) {
    _joy_btn(b, true);
    _real_wait(hold_ms);
    _joy_btn(b, false);
    _real_wait(150);
}

// Sends the axis back to 0 itself, as a stick event describes a position that holds until the next
// one.
void AutoPlayRun::_pad_hold_axis(int axis, float v, int64_t ms) {
    _joy_axis(axis, v);
    _real_wait(ms);
    _joy_axis(axis, 0.0f);
    _real_wait(100);
}

// Does nothing without a target folder. Without GL it says so once and does not count a failure,
// but a picture that could not be taken or written does count.
void AutoPlayRun::_snap(const std::string& name, const std::string& prefix) {
    if (shots_dir.empty()) return;
    Platform* p = tree() ? tree()->platform() : nullptr;
    if (!p || !p->has_gl()) {
        if (!_snap_note_said) {
            _say("  그림 없음: 이 실행에는 GL 그림이 없어 건너뜀");
            _snap_note_said = true;
        }
        return;
    }
    _snap_wanted = true;
    // Emptied first, so that an old picture cannot pass for the new one if no frame gets drawn.
    _snap_img = Image();
    // A window leaves unchanged frames undrawn: the picture is taken from a frame drawn for it.
    tree()->request_redraw();
    // The frame is drawn during this yield, and the hook set in ready() fills _snap_img before the
    // script goes on.
    _frames(1);
    // A relative folder is taken under the working directory, never inside the application data.
    std::filesystem::path dir = std::filesystem::absolute(shots_dir);
    std::error_code ec;
    // Reports through ec instead of throwing; a folder that could not be made shows up when the
    // write below fails.
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (prefix + name + ".png")).string();
    std::string err;
    const bool ok = !_snap_img.empty() && _snap_img.write_png(path, &err);
    std::printf("  그림 %s\n", path.c_str());
    std::fflush(stdout);
    if (!ok) _check(false, fmt("그림 저장 실패 (%s)", err.empty() ? "빈 그림" : err.c_str()));
}

// The screen point dist metres from the cue ball in the given direction; 0 degrees is +x and 90
// degrees is +y on the table.
Vec2f AutoPlayRun::_pointer_for(double angle_deg, double dist) {
    const Vec2 c = ball_pos(game->cue_id());
    const double a = angle_deg * M_PI / 180.0;
    return game->screen_of({c.x + std::cos(a) * dist, c.y + std::sin(a) * dist});
}

// Signed shortest turn from b to a. For 350 and 10: 340 + 540 = 880, which leaves 160 after fmod,
// and minus 180 gives -20. Half a turn comes out as -180. fmod keeps the sign of its input, so a -
// b must not be below -540.
double angle_delta(double a, double b) { return std::fmod(a - b + 540.0, 360.0) - 180.0; }

// The cue view turns by the length of a drag, so the aim is corrected in steps; otherwise the
// pointer is dragged onto the target line itself.
void AutoPlayRun::_aim_to(double target, double base_angle) {
    const Vec2f sz = screen_size();
    if (view() && view()->cue_view) {
        const double px_per_deg = (M_PI / 180.0) * view()->cue_forward_px() / GameMain::CUE_DRAG_GAIN;
        for (int i = 0; i < 12; ++i) {
            // Measures the remaining angle again before each drag, so errors do not add up. At 10
            // px per degree, 60 degrees are 600 px: one drag of 360, then one of 240. Below 2 px
            // it is close enough, and 12 tries bound the loop.
            double dx = std::clamp(angle_delta(target, game->input.aim_deg) * px_per_deg, -360.0, 360.0);
            if (std::abs(dx) < 2.0) break;
            const float y = 0.45f * sz.y;
            // Centres the drag on the screen. With a width of 1920 and dx of 360 it runs from 780
            // to 1140 in steps of 45.
            const float x0 = static_cast<float>(sz.x / 2 - dx / 2);
            std::vector<Vec2f> path;
            for (int k = 0; k < 9; ++k) path.push_back({x0 + static_cast<float>(dx * k / 8.0), y});
            _drag(path);
        }
    } else {
        _drag({_pointer_for(base_angle + 8, 0.6), _pointer_for(base_angle + 4, 0.8),
               _pointer_for(target, 1.0)});
    }
}

// Needs a view. Screen y grows downwards, so a point ahead of the cue ball must have the smaller
// y.
void AutoPlayRun::_check_up(const std::string& tag) {
    TableView* v = view();
    const Vec2 c = ball_pos(game->cue_id());
    const double a = game->input.aim_deg * M_PI / 180.0;
    const Vec2f p0 = game->screen_of(c);
    const Vec2f p1 = game->screen_of({c.x + std::cos(a) * 0.5, c.y + std::sin(a) * 0.5});
    _check(std::abs(p1.x - p0.x) < 3 && p1.y < p0.y - 20,
           fmt("%s: 칠 방향이 화면 위쪽 (수구 %s → 앞 0.5 m %s)", tag.c_str(), fmt_pt(p0).c_str(),
               fmt_pt(p1).c_str()));
    // Gives the view time to settle before its centring is measured. The cue ball is looked up
    // again afterwards.
    _frames(30);
    const Vec2f sz = screen_size();
    const float top = v->cue_inset.x, bottom = v->cue_inset.y, left = v->cue_inset_lr.x,
                right = v->cue_inset_lr.y;
    // The middle of the area the insets leave free, not of the screen: a width of 1000 with 100
    // left and 200 right gives 450.
    const Vec2f mid{left + (sz.x - left - right) / 2, top + (sz.y - top - bottom) / 2};
    const Rect2f tr = TableView::TABLE_RECT;
    const Vec2f tc = v->mp_to_view(tr.center());
    const float off = (tc - mid).length();
    _check(off < 12, fmt("%s: 당구대가 화면 정가운데 (어긋남 %.1f px)", tag.c_str(), off));
    const Vec2 c2 = ball_pos(game->cue_id());
    const Vec2f mp = TableView::m_to_mp({c2.x + 0.3, c2.y + 0.2});
    // Maps one table point in two ways, by the view's own function and through the camera. If they
    // drift apart, clicks no longer land where things are drawn.
    const Vec2f computed = v->mp_to_view(mp);
    const Vec2f drawn = v->cam.apply(mp) / v->px_scale;
    const float d = (computed - drawn).length();
    _check(d < 2, fmt("%s: 계산 좌표와 그려진 좌표가 같음 (차이 %.2f px)", tag.c_str(), d));
}

// To be called right after a shot. The verdict is read only once JUDGE is reached or the wait has
// run out, and each condition is reported as its own check.
void AutoPlayRun::_check_roll(const std::string& tag) {
    _frames(60);
    _snap(fmt("roll_%s_a", tag.c_str()));
    const bool judged = _wait_state(GameMain::JUDGE, 90);
    const double dur = game->res ? game->res->duration : 0.0;
    _check(judged, fmt("공이 모두 멈춤 (재생 %.1f초)", dur));
    _check(game->res && !game->res->truncated, "물리가 중간에 끊기지 않음");
    _check(game->has_verdict, fmt("판정: %s", game->last_verdict.reason.c_str()));
    _frames(5);
    _snap(fmt("roll_%s_b", tag.c_str()));
}

// Waits for JUDGE first, since waiting for AIM alone could succeed before the shot has even left
// that state. Timeouts are not reported here.
void AutoPlayRun::_fire_wait_aim() {
    _wait_state(GameMain::JUDGE, 90);
    _wait_state(GameMain::AIM, 30);
    _frames(5);
}

AutoPlayRun::Sig AutoPlayRun::_sig() const {
    Sig s;
    for (int i = 0; i < 3; ++i) {
        const BallState* b = game->ball_by_id(i);
        // A ball that is not on the table keeps the initial entries of Sig.
        if (!b) continue;
        s.pos[i] = b->pos;
        s.ori[i] = b->orientation;
    }
    s.scores = game->match_state.scores;
    s.innings = game->match_state.innings;
    s.current = game->match_state.current;
    s.aim = game->input.aim_deg;
    s.side = game->input.side;
    s.vert = game->input.vert;
    s.elev = game->input.elevation_deg;
    s.power = game->input.power;
    s.stroke = game->input.stroke;
    s.shots = game->shots_done;
    return s;
}

// ---------------------------------------------------------------------------------------------
// The run

void AutoPlayRun::_run() {
    // 1. Ready: AIM, the HUD laid out over the whole screen and enabled. The watchdog bounds this wait.
    while (!(game->state == GameMain::AIM && hud() && hud()->size() == game->size() && game->size().x >= 1 &&
             hud()->enabled))
        _yield();
    _frames(30);
    // 2. The screen line and the first picture.
    const Vec2f sz = screen_size();
    // Kept from before the suites, and used below to skip "tall". A square screen counts as
    // landscape.
    was_portrait_at_start = sz.y > sz.x;
    Vec2f win_px = sz;
    if (tree() && tree()->window()) win_px = tree()->window()->size();
    _say(fmt("[화면] 창 %.0f×%.0f · %s 배치 · 시점 %s", win_px.x, win_px.y,
             game->is_portrait() ? "세로" : "가로", hud()->view_label.c_str()));
    _snap("01_start");
    // 3. What the mouse shot compares with.
    {
        const Vec2 c = ball_pos(game->cue_id());
        const Vec2 r = ball_pos(2);
        // Direction from the cue ball to red, in degrees. From (-0.71, 0.1825) to (0.71, 0) it is
        // about -7.3. It has to be taken before a suite moves the balls.
        _base_angle = std::atan2(r.y - c.y, r.x - c.x) * 180.0 / M_PI;
        _start_scores = game->match_state.scores;
        _start_innings = game->match_state.innings;
    }
    // 4. Lessons: the break buttons and undo are open.
    game->set_lesson(true);
    // 5. The suites in their order: all of them, or those that "suites" names.
    for (const Suite& suite : SUITES) {
        // The filters add up: a suite named in the list is still skipped if mode or the starting
        // orientation rules it out. ready() turns an empty mode into "both".
        if (!_wanted(suite.id)) continue;
        if (std::string_view(suite.id) == "mouse" && mode != "mouse" && mode != "both") continue;
        if (std::string_view(suite.id) == "keys" && mode != "keys" && mode != "both") continue;
        if (std::string_view(suite.id) == "tall" && was_portrait_at_start) continue;
        (this->*suite.run)();
    }
}

// The order here is the order of the run, whatever order the list on the command line has. The
// array size has to match the number of rows: too many do not compile, too few leave empty entries
// at the end.
const std::array<AutoPlayRun::Suite, 18> AutoPlayRun::SUITES{{
    {"input", &AutoPlayRun::_input_tests},
    {"mouse", &AutoPlayRun::_mouse_shot},
    {"keys", &AutoPlayRun::_key_shot},
    {"cueview", &AutoPlayRun::_cue_view_tests},
    {"strokes", &AutoPlayRun::_stroke_tests},
    {"practice", &AutoPlayRun::_practice_tests},
    {"undo", &AutoPlayRun::_undo_tests},
    {"target", &AutoPlayRun::_target_tests},
    {"cloth", &AutoPlayRun::_cloth_tests},
    {"layout", &AutoPlayRun::_layout_tests},
    {"power", &AutoPlayRun::_power_curve_tests},
    {"pad", &AutoPlayRun::_pad_tests},
    {"suggest", &AutoPlayRun::_suggest_tests},
    {"assist", &AutoPlayRun::_assist_tests},
    {"pinch", &AutoPlayRun::_pinch_tests},
    {"miscue", &AutoPlayRun::_miscue_test},
    {"ai", &AutoPlayRun::_ai_tests},
    {"tall", &AutoPlayRun::_rotate_window_test},
}};

// No list means all suites. Naming one twice does not run it twice, as _run() walks SUITES and
// only asks here.
bool AutoPlayRun::_wanted(std::string_view id) const {
    if (_suites.empty()) return true;
    return std::find(_suites.begin(), _suites.end(), id) != _suites.end();
}

bool AutoPlayRun::_read_suites(const std::string& list) {
    _suites.clear();
    std::string bad;
    size_t at = 0;
    // With <= an empty name after a last comma is seen too. For "ai," the first round takes "ai"
    // and sets at to 3, which equals the size, so a second round finds the empty name and reports
    // it. An empty list fails in the same way.
    while (at <= list.size()) {
        // Without another comma find() gives npos, and min() turns that into the end of the text.
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string id = list.substr(at, comma - at);
        at = comma + 1;
        const bool known =
            std::any_of(SUITES.begin(), SUITES.end(), [&](const Suite& s) { return id == s.id; });
        if (known) _suites.push_back(id);
        else bad += (bad.empty() ? "" : ", ") + (id.empty() ? std::string("(빈 이름)") : id);
    }
    if (bad.empty()) return true;
    std::string names;
    for (const Suite& s : SUITES) names += (names.empty() ? "" : ", ") + std::string(s.id);
    _say("[자동 시험] 모르는 시험 묶음: " + bad + " (있는 것: " + names + ")");
    // All unknown names are gathered before this point, so one message shows them together.
    // ready() then counts a failure and starts no suite, not even the known ones.
    return false;
}
