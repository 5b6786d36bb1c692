/*
 * Replays recorded pro shots on the game's table view, next to a simulation of the same stroke or
 * the AI's own attempt. load_index reads a record and _fetch gets its simulation; process then
 * advances t and _show sends balls, cue and overlay to the view. t is the shared clock: from
 * -AIM_T to 0 the cue aims, from 0 the balls roll. Keys, pad buttons and on-screen buttons become
 * command ids that do_cmd carries out, while ProReplayLayer draws the controls from the viewer's
 * state. ready stores the view's camera and framing, and close puts them back.
 */
#include "lesson/pro_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/panels/view_switch.h"
#include "physics/billiard_const.h"
#include "render/table_view.h"
#include "render/table_view_interface.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/gem_style.h"

namespace {

constexpr float PAD = 16.0f;
constexpr float BTN_H = 96.0f;
constexpr float INFO_LINE_H = 28.0f;
constexpr float INFO_SIZE = 19.0f;
constexpr float INFO_MIN = 13.0f;
constexpr float LABEL_SIZE = 22.0f;
constexpr float LABEL_MIN = 14.0f;
constexpr float TIMELINE_H = 56.0f;
constexpr float SCRUB_REACH = 16.0f;

// A text shrunk down to min_size to fit max_w, then cut with "…" when it still does not fit.
std::pair<std::string, float> fit_text(const Font& f, const std::string& s, float size, float min_size,
                                       float max_w) {
    float sz = size;
    while (sz > min_size && f.measure(s, sz) > max_w) sz -= 1.0f;
    // Whole steps can overshoot a fractional limit: 14.5 with a minimum of 14 drops to 13.5 and is
    // raised to 14 again.
    sz = std::max(sz, min_size);
    if (f.measure(s, sz) > max_w) return {f.cut(s, sz, max_w), sz};
    return {s, sz};
}

}  // namespace

// The drawn part of the viewer: a control over the whole game screen that draws the real track (on
// the 2D view) under the controls. Input is taken by the viewer itself before any control sees it.
class ProReplayLayer : public Control {
public:
    // v is a plain back pointer: the viewer adds this layer as its own child and must outlive it.
    explicit ProReplayLayer(ProReplayViewer* v) : Control("ProReplayLayer"), _v(v) {
        set_mouse_filter(MouseFilter::STOP);
    }
    void process(double) override {
        const Vec2f sz = _v->canvas_size();
        if (sz.x != size().x || sz.y != size().y) set_rect({0, 0, sz.x, sz.y});
    }
    void draw(Canvas& c) override;

private:
    void _draw_track(Canvas& c);
    void _draw_button(Canvas& c, const Font& f, const std::string& id);
    ProReplayViewer* _v;
};

// ---------------------------------------------------------------------------------------------
// Viewer

const char* ProReplayViewer::cushion_name(const std::string& key) {
    // Every key other than 0.22 gets the game's name, matching set_cushion, which turns such keys
    // into 0.14.
    return key == "0.22" ? "쿠션: 영상에서 잰 숫자" : "쿠션: 게임 숫자";
}

ProReplayViewer::ProReplayViewer() = default;

ProReplayViewer::~ProReplayViewer() { ai.stop(); }

Vec2f ProReplayViewer::canvas_size() const {
    if (game && game->size().x > 0) return game->size();
    if (tree()) return tree()->canvas_size();
    return {1920, 864};
}

void ProReplayViewer::ready() {
    // game and view may be set beforehand; otherwise they come from the parent, and both may stay
    // null, which is why later uses test them.
    if (!game) game = dynamic_cast<GameMain*>(parent());
    if (!view && game) view = game->view;
    _layer = add(std::make_unique<ProReplayLayer>(this));
    files = ProShots::list_files();
    if (files.empty()) std::printf("[프로 샷] 보여 줄 프로 샷 기록이 없어요\n"), std::fflush(stdout);
    if (view) {
        if (view->offers_camera_mode()) {
            camera_mode_kept = view->camera_mode();
            view->set_camera_mode(1);
        }
        view->set_aim(false);
        view->core().set_cue_view(false);
        TableViewCore& core = view->core();
        // Has to be taken before _fit_view replaces the frame, or close would restore the viewer's
        // own framing.
        _kept_fit = KeptFit{core.fit_frame, core.zoom_rel, core.cam_center};
        _fit_view();
    }
    load_index(idx);
    if (!has_shot() && view) view->set_cue(false);  // the no-data state shows no table play
    _show();
}

void ProReplayViewer::exit_tree() {
    // A search must not outlive the viewer that reads its result.
    _ai_stop();
}

// Switches to another record, wrapping at both ends of the list. Any AI search is stopped and old
// results are cleared first, so nothing from the previous shot can show with the new one. A file
// that does not load leaves shot empty, and prev and next still move past it.
void ProReplayViewer::load_index(int i) {
    if (files.empty()) return;
    _ai_stop();
    const int n = static_cast<int>(files.size());
    // C++ keeps the sign of the dividend, so the extra n is needed: with 5 files, -1 stays -1 and
    // then becomes 4, while 5 gives 0.
    idx = ((i % n) + n) % n;
    shot = ProShots::load_file(files[idx]);
    res.reset();
    ai.forget();
    mode = "pro";
    if (!shot) {
        playing = false;
        t = -AIM_T;
        if (view) {
            // _show does nothing without a shot, so the cue and overlay of the last one are
            // removed here.
            view->set_cue(false);
            if (view->offers_overlay()) view->set_overlay({});
        }
        return;
    }
    _fetch();
    restart();
}

void ProReplayViewer::_fetch() {
    if (!shot) return;
    const std::string ck = files[idx] + "|" + key;
    auto it = _cache.find(ck);
    // Each file and cushion pair is simulated once and then reused. The lookup comes first because
    // the arguments of emplace would run the simulation even for a known key.
    if (it == _cache.end()) it = _cache.emplace(ck, shot->simulate(key)).first;
    res = it->second;
}

void ProReplayViewer::restart() {
    t = -AIM_T;
    playing = true;
}

void ProReplayViewer::set_cushion(const std::string& k) {
    key = k == "0.22" ? "0.22" : "0.14";
    _fetch();
}

// In AI mode the pro simulation stands in until the AI has a result. The pointer leads into res or
// ai.res and must not be kept once either is replaced.
const ShotResult* ProReplayViewer::cur_res() const {
    if (mode == "ai" && ai.res) return &*ai.res;
    return res ? &*res : nullptr;
}

double ProReplayViewer::end_time() const {
    const ShotResult* r = cur_res();
    const double d = r ? r->duration : 0.0;
    const double rr = shot ? shot->duration() : 0.0;
    const double dt = shot ? shot->fit_num(key, "dt", 0.0) : 0.0;
    // The timeline covers the longer of the simulation and the recording, the latter shifted by dt
    // into simulation time: durations of 6 and 7.5 s with dt 0.5 give 7, subject to TIMELINE_MAX.
    return std::min(std::max(d, rr - dt), TIMELINE_MAX);
}

double ProReplayViewer::real_t() const {
    const double dt = shot ? shot->fit_num(key, "dt", 0.0) : 0.0;
    // While the cue aims, the real balls are held 0.05 s before the stroke instead of running
    // back: t = -0.8 with dt = 0.5 gives 0.45.
    return std::max(t, -0.05) + dt;
}

// Takes effect once; _closed turns later calls, commands, input and frames into no-ops. The search
// is joined and the view's camera and framing are restored before closed is emitted, so listeners
// find them back in place.
void ProReplayViewer::close(bool retry) {
    if (_closed) return;
    _closed = true;
    _ai_stop();
    if (view) {
        if (camera_mode_kept >= 0 && view->offers_camera_mode()) view->set_camera_mode(camera_mode_kept);
        if (view->offers_overlay()) view->set_overlay({});
        view->set_cue(false);
        if (_kept_fit) {
            view->core().set_fit_frame(_kept_fit->frame);
            view->core().set_view(_kept_fit->zoom, _kept_fit->center);
        }
    }
    std::optional<ProShot> out;
    // Copies just the ProShot part of the record; an empty value tells listeners that the viewer
    // closed without a retry.
    if (retry && shot) out = static_cast<const ProShot&>(*shot);
    closed.emit(out);
    queue_free();
}

// ---------------------------------------------------------------------------------------------
// AI try

void ProReplayViewer::start_ai() {
    if (!has_shot() || ai.running()) return;
    // Playback waits at the aiming position until _ai_poll sees a result and restarts it.
    mode = "ai";
    playing = false;
    t = -AIM_T;
    ai.start(*shot);
}

void ProReplayViewer::_ai_stop() { ai.stop(); }

void ProReplayViewer::_ai_poll() {
    if (!shot) return;
    bool no_plan = false;
    if (ai.poll(*shot, &no_plan)) {
        restart();
    } else if (no_plan) {
        mode = "pro";
    }
}

std::string ProReplayViewer::ai_result_text() const { return shot ? ai.result_text(shot->cue) : ""; }

// ---------------------------------------------------------------------------------------------
// Commands

void ProReplayViewer::do_cmd(const std::string& id) {
    if (_closed) return;
    if (log.size() >= 64) log.erase(log.begin());
    log.push_back(id);
    if (id == "close") return close(false);
    if (id == "retry") return close(shot.has_value());
    if (id == "prev") return load_index(idx - 1);
    if (id == "next") return load_index(idx + 1);
    if (!has_shot()) return;  // the rest needs a shot on show
    if (id == "play") {
        // Play at the end starts over with the aiming phase; t may also lie past end_time during
        // the closing hold.
        if (!playing && t >= end_time()) t = -AIM_T;
        playing = !playing;
    } else if (id == "rewind") {
        t = std::max(-AIM_T, t - REWIND_STEP);
    } else if (id == "start") {
        restart();
    } else if (id == "slow") {
        speed_i = (speed_i + 1) % static_cast<int>(SPEEDS.size());
    } else if (id == "cushion") {
        set_cushion(key == "0.14" ? "0.22" : "0.14");
    } else if (id == "mode_pro") {
        // Joins the worker before the mode changes, so a late plan cannot restart playback in pro
        // mode.
        _ai_stop();
        mode = "pro";
        restart();
    } else if (id == "mode_ai") {
        start_ai();
    }
}

bool ProReplayViewer::_accept(const std::string& id, bool pointer) {
    // Pointer presses have a guard of their own, apart from the one shared by keys and pad. Each
    // is asked with the command id and the clock's milliseconds, and a refused press runs no
    // command.
    return (pointer ? _ptr_guard : _key_guard).take(id, Clock::main().msec());
}

std::string ProReplayViewer::_key_cmd(int k) {
    switch (k) {
        case Key::ESCAPE: return "close";
        case Key::LEFT: return "prev";
        case Key::RIGHT: return "next";
        case Key::SPACE: return "play";
        case Key::BACKSPACE: return "rewind";
        case Key::HOME: return "start";
        case Key::S: return "slow";
        case Key::C: return "cushion";
        case Key::P: return "mode_pro";
        case Key::I: return "mode_ai";
        default: return "";
    }
}

std::string ProReplayViewer::_pad_cmd(int b) {
    switch (b) {
        case PadButton::B: return "close";
        case PadButton::DPAD_LEFT: return "prev";
        case PadButton::DPAD_RIGHT: return "next";
        case PadButton::A: return "play";
        case PadButton::Y: return "start";
        // Both vertical directions step the speed the same way, since slow cycles through the
        // list.
        case PadButton::DPAD_UP:
        case PadButton::DPAD_DOWN: return "slow";
        case PadButton::L1: return "mode_pro";
        case PadButton::R1: return "mode_ai";
        case PadButton::X: return "retry";
        default: return "";
    }
}

void ProReplayViewer::input(InputEvent& ev) {
    // After close nothing is consumed here, so events can reach the game again.
    if (_closed || !is_inside_tree()) return;
    switch (ev.type) {
        case InputType::KEY:
            // Repeats from a held key and releases do nothing but are still marked handled, which
            // keeps them from the game screen underneath.
            if (ev.pressed && !ev.echo) _on_key(ev);
            ev.handled = true;
            break;
        case InputType::TEXT:
        case InputType::TEXT_EDIT:
        case InputType::PAD_AXIS: ev.handled = true; break;
        case InputType::PAD_BUTTON:
            if (ev.pressed) _on_pad(ev);
            ev.handled = true;
            break;
        case InputType::MOUSE_BUTTON:
        case InputType::MOUSE_MOTION:
        case InputType::MOUSE_WHEEL:
        case InputType::TOUCH:
        case InputType::TOUCH_DRAG:
        case InputType::PINCH:
        case InputType::PAN:
            _on_pointer(ev);
            ev.handled = true;
            break;
        default: break;
    }
}

void ProReplayViewer::_on_key(const InputEvent& ev) {
    const std::string id = _key_cmd(ev.key);
    if (!id.empty() && _accept(id, false)) do_cmd(id);
}

void ProReplayViewer::_on_pad(const InputEvent& ev) {
    const std::string id = _pad_cmd(ev.button);
    if (!id.empty() && _accept(id, false)) do_cmd(id);
}

void ProReplayViewer::_scrub_to(float x) {
    const Rect2f bar = timeline_rect();
    const double f = std::clamp((x - bar.x) / std::max(bar.w, 1.0f), 0.0f, 1.0f);
    // The left end is -AIM_T, not 0: with an AIM_T of 1 and an end of 7 s, say, the middle of the
    // bar gives 3 s.
    t = -AIM_T + f * (end_time() + AIM_T);
}

void ProReplayViewer::_on_pointer(InputEvent& ev) {
    // Only the primary button (a touch arrives as its emulated pointer too).
    Vec2f p = ev.pos;
    if (_layer) p = _layer->to_local(ev.pos);
    if (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            _down_at = p;
            const Rect2f bar = timeline_rect();
            // Tested before the buttons, so the timeline wins within its margin. Scrubbing pauses
            // playback, and the release does not resume it.
            if (has_shot() && bar.grow(SCRUB_REACH).has_point(p)) {
                _scrubbing = true;
                playing = false;
                _scrub_to(p.x);
                return;
            }
            for (const std::string& id : visible_buttons()) {
                if (!button_rect(id).has_point(p)) continue;
                // _held drives the pressed look and the rewind repeat until release, even when the
                // guard refuses the command.
                _held = id;
                _hold_t = 0.0;
                _hold_acc = 0.0;
                if (_accept(id, true)) do_cmd(id);
                return;
            }
        } else {
            _scrubbing = false;
            _held.clear();
        }
        return;
    }
    if (ev.type == InputType::MOUSE_MOTION && _scrubbing) {
        // Motion without the left button means its release was missed, so the drag ends here.
        if (ev.button_mask & MouseButton::MASK_LEFT) _scrub_to(p.x);
        else _scrubbing = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Frame

void ProReplayViewer::_fit_view() {
    if (!view) return;
    const Vec2f sz = canvas_size();
    if (sz == _fit_for || sz.x < 1) return;
    _fit_for = sz;
    // The table centred in the space the controls leave (the same framing rule as the game screen's).
    const float top = TOP_H + 2 * INFO_LINE_H + 28.0f;  // below a two-line information box
    const Rect2f a{SIDE_W + 8.0f, top, sz.x - 2 * SIDE_W - 16.0f, sz.y - top - TIMELINE_H - 16.0f};
    const Rect2f tr = TableViewCore::TABLE_RECT;
    float s = std::min(a.w / tr.w, a.h / tr.h);
    // Written as a negation so that NaN is caught along with zero and the negative scales of a
    // very small canvas.
    if (!(s > 0)) s = 1;
    // The frame spans the whole canvas in table units, and its centre moves against the wanted
    // offset: a free area centred 40 pixels low at scale 2 puts the frame's centre 20 units above
    // the table's, so the table appears lower.
    const Vec2f off = (a.center() - sz * 0.5f) / s;
    const Vec2f fsize = sz / s;
    const Vec2f c = tr.center() - off;
    view->core().set_fit_frame({c.x - fsize.x * 0.5f, c.y - fsize.y * 0.5f, fsize.x, fsize.y});
}

void ProReplayViewer::process(double dt) {
    if (_closed) return;
    _fit_view();
    if (!has_shot()) return;
    // Polled before busy is tested, so a finished search shows in this same frame.
    _ai_poll();
    if (ai.busy) {
        _show();
        return;
    }
    if (_held == "rewind") {
        _hold_t += dt;
        // The press itself has already stepped back once through do_cmd; after the delay a held
        // button takes two seconds off t for each second held, whatever the playback speed, and
        // running playback still adds its own share below.
        if (_hold_t > REPEAT_DELAY) {
            _hold_acc += dt;
            // The loop catches up after a long frame, and the tiny tolerance keeps rounding from
            // delaying a step by a frame.
            while (_hold_acc >= REPEAT_EVERY - 1e-9) {
                _hold_acc -= REPEAT_EVERY;
                t = std::max(-AIM_T, t - 2.0 * REPEAT_EVERY);
            }
        }
    }
    if (playing) {
        t += dt * SPEEDS[std::clamp(speed_i, 0, 2)];
        const double end = end_time();
        // t runs on past the end for END_HOLD and is then set back to exactly end, which lets the
        // next play command start over.
        if (t >= end + END_HOLD) {
            t = end;
            playing = false;
        }
    }
    _show();
}

void ProReplayViewer::_show() {
    if (!view || !has_shot()) return;
    // Cue values: the recorded fit, or the AI's plan once there is one.
    double aim = shot->fit_num(key, "aim", 0.0), elev = shot->fit_num(key, "elev", 0.0);
    double side = shot->side, vert = shot->vert;
    const bool ai_shown = mode == "ai" && ai.plan && ai.res;
    if (ai_shown) {
        aim = ai.plan->aim_deg;
        elev = ai.plan->elevation_deg;
        side = ai.plan->side;
        vert = ai.plan->vert;
    }
    const int cue = std::clamp(shot->cue, 0, 1);
    if (ai.busy) {
        view->set_balls(shot->start_balls());
        view->set_cue(false);
    } else if (t < 0.0) {
        view->set_balls(shot->start_balls());
        if (view->offers_cue_params()) view->set_cue_params(side, vert, elev);
        const double a = aim * M_PI / 180.0;
        // The cue closes in on the ball as t nears 0: a gap of 0.15 at -AIM_T, 0.09 halfway and
        // 0.03 at the stroke.
        const double gap = 0.03 + 0.12 * std::clamp(-t / AIM_T, 0.0, 1.0);
        view->set_cue(true, shot->start[cue], {std::cos(a), std::sin(a)}, gap, 0);
    } else {
        view->set_cue(false);
        const ShotResult* r = cur_res();
        if (r && !r->frames.empty()) {
            // Beyond the simulation's end its last frame is held while the recording may run on.
            const double time = std::min(t, r->duration);
            const int last = static_cast<int>(r->frames.size()) - 1;
            // Frames are read as 1/60 s apart: at 1.51 s the position is 90.6, so frames 90 and 91
            // are blended with k = 0.6. At the last frame i and j coincide and the balls rest
            // there.
            const int i = std::clamp(static_cast<int>(std::floor(time * 60.0)), 0, last);
            const int j = std::clamp(i + 1, 0, last);
            const double k = std::clamp(time * 60.0 - i, 0.0, 1.0);
            const ShotFrame& a = r->frames[i];
            const ShotFrame& b = r->frames[j];
            std::vector<BallState> out;
            for (size_t n = 0; n < a.balls.size(); ++n) {
                BallState s = a.balls[n];
                if (n < b.balls.size()) {
                    s.pos = a.balls[n].pos + (b.balls[n].pos - a.balls[n].pos) * k;
                    s.orientation = Quat::slerp(a.balls[n].orientation, b.balls[n].orientation, k);
                }
                out.push_back(s);
            }
            view->set_balls(out);
        }
    }
    if (view->offers_overlay()) view->set_overlay(overlay_items());
}

std::vector<OverlayItem> ProReplayViewer::overlay_items() const {
    std::vector<OverlayItem> items;
    if (!shot) return items;
    const double rt = real_t();
    // Each real ball gets its path up to this moment and a ring where it is now; a ball with no
    // position at this time gets no ring, and a path needs two points to be a line.
    const ProShotRecord::Row now = shot->real_at(rt);
    for (int id = 0; id < 3; ++id) {
        const Color col = BALL_COLS[id];
        std::vector<Vec2> path = shot->real_path(id, rt);
        if (path.size() >= 2) {
            OverlayItem it;
            it.pts = std::move(path);
            it.w = 0.006;
            it.col = col.with_alpha(0.45f);
            items.push_back(std::move(it));
        }
        if (now[id]) {
            OverlayItem it;
            it.ring_item = true;
            it.ring = *now[id];
            it.ring_r = 0.022;
            it.col = col.with_alpha(0.95f);
            items.push_back(std::move(it));
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Layout and texts

std::vector<std::string> ProReplayViewer::visible_buttons() const {
    // Drawing and hit tests both use this list, so a button left out here can be neither seen nor
    // pressed; its key still works if do_cmd allows it.
    if (!has_shot()) return {"close"};
    return {"close", "prev",    "next",     "play",    "rewind", "start",
            "slow",  "cushion", "mode_pro", "mode_ai", "retry"};
}

// Rectangles follow the current canvas size and are worked out anew at each call. An unknown id,
// or one that needs a shot when there is none, gets an empty rectangle, which _draw_button skips.
Rect2f ProReplayViewer::button_rect(const std::string& id) const {
    const Vec2f sz = canvas_size();
    const float bw = SIDE_W - 2 * PAD;
    const float top_btn_h = TOP_H - 2 * 12.0f;
    if (id == "close") return {PAD, 12.0f, 150.0f, top_btn_h};
    if (!has_shot()) return {};
    if (id == "next") return {sz.x - PAD - 90.0f, 12.0f, 90.0f, top_btn_h};
    if (id == "prev") return {sz.x - PAD - 90.0f - 12.0f - 90.0f, 12.0f, 90.0f, top_btn_h};
    const char* left[] = {"play", "rewind", "start", "slow"};
    for (int i = 0; i < 4; ++i)
        if (id == left[i]) return {PAD, TOP_H + PAD + i * (BTN_H + PAD), bw, BTN_H};
    const float rx = sz.x - SIDE_W + PAD;
    if (id == "cushion") return {rx, TOP_H + PAD, bw, BTN_H};
    const char* right[] = {"mode_pro", "mode_ai", "retry"};  // from the bottom up: retry lowest
    // Counted up from the bottom edge: retry starts 112 above it, mode_ai 224 and mode_pro 336.
    for (int i = 0; i < 3; ++i)
        if (id == right[i]) return {rx, sz.y - PAD - (3 - i) * BTN_H - (2 - i) * PAD, bw, BTN_H};
    return {};
}

Rect2f ProReplayViewer::timeline_rect() const {
    const Vec2f sz = canvas_size();
    const float x0 = SIDE_W + 24.0f;
    const float x1 = sz.x - SIDE_W - 24.0f - 220.0f;  // room for the time text on the right
    // The bar is 12 high with its top 42 above the canvas bottom; the minimum width of 10 keeps it
    // from vanishing or turning negative on a narrow canvas.
    return {x0, sz.y - TIMELINE_H / 2 - 6.0f - 8.0f, std::max(x1 - x0, 10.0f), 12.0f};
}

// The first line is the label, and a second one is drawn smaller below it. Some labels depend on
// state: play names what a press will do next.
std::vector<std::string> ProReplayViewer::button_lines(const std::string& id) const {
    if (id == "close") return {"닫기"};
    if (id == "prev") return {"◀"};
    if (id == "next") return {"▶"};
    if (id == "play") return {playing ? "❚❚ 멈춤" : "▶ 재생"};
    if (id == "rewind") return {"◀◀ 되감기", "1초"};
    if (id == "start") return {"처음부터"};
    if (id == "slow") return {SPEED_NAMES[std::clamp(speed_i, 0, 2)]};
    if (id == "cushion") return {cushion_name(key), key};
    if (id == "mode_pro") return {"프로 길 보기"};
    if (id == "mode_ai") return {ai.busy ? "AI 생각 중…" : "AI가 쳐 보기"};
    if (id == "retry") return {"내가 쳐 보기"};
    return {};
}

std::string ProReplayViewer::title_text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "프로 샷 %d / %d", idx + 1, static_cast<int>(files.size()));
    return buf;
}

std::string ProReplayViewer::grade_text() const {
    if (!shot) return "";
    if (shot->grade == "A") return "두께 확실";
    if (shot->grade == "B") return "두께 거의 확실";
    if (shot->grade == "C") return "두께 짐작";
    return "";
}

// The last line must remain the legend, because draw mutes whichever line comes last.
std::vector<std::string> ProReplayViewer::info_lines() const {
    std::vector<std::string> out;
    if (!shot) return out;
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "프로: 당점 옆 %+.2f · 위아래 %+.2f   %s   속도 %.1f m/s   큐 기울기 %.0f°", shot->side,
                  shot->vert, shot->thick_text().c_str(), shot->fit_num(key, "speed", 0.0),
                  shot->fit_num(key, "elev", 0.0));
    out.push_back(buf);
    if (mode == "ai") {
        const std::string l = ai.info_line(shot->cue);
        if (!l.empty()) out.push_back(l);
        out.push_back("작은 점·옅은 선 = 실제 프로 공    공 = AI 가 같은 배치에서 스스로 고른 샷");
    } else {
        out.push_back("작은 점·옅은 선 = 실제 프로 공    공 = 우리 물리 (같은 당점·두께·속도)");
    }
    return out;
}

std::string ProReplayViewer::time_text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f초 / %.1f초", std::max(t, 0.0), end_time());
    return buf;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ProReplayLayer::draw(Canvas& c) {
    // Without a font the texts and controls are left out, while the dimming and the track are
    // still drawn.
    auto fp = AppFonts::body();
    const Vec2f sz = size();
    if (!_v->has_shot()) {
        c.draw_rect({0, 0, sz.x, sz.y}, AppColors::DIM);
        if (fp) {
            const std::string msg = "프로 샷 자료가 없어요";
            const float s = 34.0f;
            const float w = fp->measure(msg, s);
            c.draw_text(*fp, {(sz.x - w) / 2, sz.y / 2 + s / 3}, msg, s, AppColors::FG);
            _draw_button(c, *fp, "close");
        }
        return;
    }
    _draw_track(c);
    if (!fp) return;
    const Font& f = *fp;
    // Title bar.
    c.draw_box({0, 0, sz.x, ProReplayViewer::TOP_H},
               BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.92f)));
    c.draw_line({0, ProReplayViewer::TOP_H}, {sz.x, ProReplayViewer::TOP_H}, AppColors::LINE, 2);
    const Rect2f close_r = _v->button_rect("close");
    const float tx = close_r.x + close_r.w + 28.0f;
    const float tw =
        c.draw_text(f, {tx, ProReplayViewer::TOP_H / 2 + 11.0f}, _v->title_text(), 32.0f, AppColors::FG);
    const std::string g = _v->grade_text();
    if (!g.empty())
        c.draw_text(f, {tx + tw + 28.0f, ProReplayViewer::TOP_H / 2 + 8.0f}, g, 22.0f,
                    _v->shot->grade == "A" ? AppColors::ME : AppColors::MUTED);
    // Information box.
    const std::vector<std::string> lines = _v->info_lines();
    const float ix = ProReplayViewer::SIDE_W + PAD;
    const float iw = sz.x - 2 * ProReplayViewer::SIDE_W - 2 * PAD;
    const Rect2f info{ix, ProReplayViewer::TOP_H + 10.0f, iw, lines.size() * INFO_LINE_H + 16.0f};
    c.draw_box(info, BoxStyle::filled(AppColors::a(AppColors::BG, 0.72f), 12));
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [s, fs] = fit_text(f, lines[i], INFO_SIZE, INFO_MIN, iw - 2 * PAD);
        const bool legend = i + 1 == lines.size();
        c.draw_text(f, {ix + PAD, info.y + 8.0f + (i + 1) * INFO_LINE_H - 8.0f}, s, fs,
                    legend ? AppColors::MUTED : AppColors::FG);
    }
    // Side columns.
    c.draw_box({0, ProReplayViewer::TOP_H, ProReplayViewer::SIDE_W, sz.y - ProReplayViewer::TOP_H},
               BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.55f)));
    c.draw_box({sz.x - ProReplayViewer::SIDE_W, ProReplayViewer::TOP_H, ProReplayViewer::SIDE_W,
                sz.y - ProReplayViewer::TOP_H},
               BoxStyle::filled(AppColors::a(AppColors::SURFACE, 0.55f)));
    for (const std::string& id : _v->visible_buttons()) _draw_button(c, f, id);
    // Timeline.
    const Rect2f bar = _v->timeline_rect();
    const double end = _v->end_time();
    // The second before the stroke counts too: t = 3 with an end of 7 gives 4/8, half the bar.
    // Clamping holds the knob at the right end during the closing hold.
    const float frac = static_cast<float>(std::clamp((_v->t + 1.0) / std::max(end + 1.0, 0.01), 0.0, 1.0));
    c.draw_box(bar.grow(14.0f), BoxStyle::filled(AppColors::a(AppColors::BG, 0.72f), 12));
    c.draw_box(bar, BoxStyle::filled(AppColors::SURFACE_2, bar.h / 2).set_border(AppColors::LINE, 1));
    c.draw_box({bar.x, bar.y, bar.w * frac, bar.h}, BoxStyle::filled(AppColors::GOLD, bar.h / 2));
    c.draw_circle({bar.x + bar.w * frac, bar.y + bar.h / 2}, 13.0f, AppColors::FG);
    c.draw_circle({bar.x + bar.w * frac, bar.y + bar.h / 2}, 13.0f, AppColors::GOLD, false, 3.0f);
    c.draw_text(f, {bar.x + bar.w + 28.0f, bar.y + bar.h / 2 + 8.0f}, _v->time_text(), 22.0f, AppColors::FG);
}

void ProReplayLayer::_draw_button(Canvas& c, const Font& f, const std::string& id) {
    Rect2f r = _v->button_rect(id);
    if (r.w <= 0) return;
    std::string kind = "normal";
    bool selected = false;
    if (id == "close") kind = "warn";
    if (id == "retry") kind = "action";
    if (id == "slow" && _v->speed_i != 0) kind = "gold";
    if (id == "cushion" && _v->key == "0.22") kind = "gold";
    if (id == "mode_pro") selected = _v->mode == "pro";
    if (id == "mode_ai") selected = _v->mode == "ai";
    const bool pressed = _v->_held == id;
    AppButtons::draw(c, r, kind, selected, pressed, true);
    // Moves the label alone, since the button itself is drawn already.
    if (pressed) r.y += GemStyle::PRESS_DY;
    const std::vector<std::string> lines = _v->button_lines(id);
    const Color col = AppButtons::text_color(kind);
    const float inner = r.w - 24.0f;
    const float lh = lines.size() > 1 ? 28.0f : 0.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const float base = lines.size() > 1 ? LABEL_SIZE - 2.0f : LABEL_SIZE;
        auto [s, fs] = fit_text(f, lines[i], i == 0 ? base : 17.0f, LABEL_MIN, inner);
        const float w = f.measure(s, fs);
        const float cy = r.y + r.h / 2 - lh / 2 + i * lh;
        c.draw_text(f, {r.x + (r.w - w) / 2, cy + fs * 0.36f}, s, fs,
                    i == 0 ? col : AppColors::a(col, 0.75f));
    }
}

void ProReplayLayer::_draw_track(Canvas& c) {
    TableViewInterface* view = _v->view;
    // A view with an overlay gets the track as items from _show, so drawing it here too would
    // double it.
    if (!view || !_v->shot || view->offers_overlay()) return;
    const TableViewCore& core = view->core();
    Control& vc = view->control();
    // From metres to table map units, then through the view's global coordinates into this
    // layer's, so the track follows the view's framing.
    auto at = [&](Vec2 m) { return to_local(vc.to_global(core.mp_to_view(TableViewCore::m_to_mp(m)))); };
    // Measured through the same mapping, so line widths and rings scale with the table on screen.
    const float r = (at({BilliardConst::R, 0}) - at({0, 0})).length();
    const double rt = _v->real_t();
    const ProShotRecord::Row now = _v->shot->real_at(rt);
    for (int id = 0; id < 3; ++id) {
        const Color col = ProReplayViewer::BALL_COLS[id];
        const std::vector<Vec2> path = _v->shot->real_path(id, rt);
        if (path.size() >= 2) {
            std::vector<Vec2f> pts;
            pts.reserve(path.size());
            for (const Vec2& p : path) pts.push_back(at(p));
            c.draw_polyline(pts, col.with_alpha(0.35f), std::max(0.22f * r, 2.0f));
            for (size_t i = 0; i < pts.size(); i += 2)
                c.draw_circle(pts[i], std::max(0.12f * r, 2.0f), col.with_alpha(0.55f));
        }
        if (now[id]) {
            const Vec2f p = at(*now[id]);
            // A wider dark ring goes under the coloured one so that it stands out on the cloth.
            c.draw_circle(p, 1.15f * r, AppColors::a(AppColors::BG, 0.8f), false, 4.0f);
            c.draw_circle(p, 1.15f * r, col, false, 2.0f);
            c.draw_circle(p, std::max(0.3f * r, 3.0f), col.with_alpha(0.95f));
        }
    }
}
