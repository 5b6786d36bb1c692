/*
 * Provides a horizontal slider and two scenes for trying out game sounds, each with a bank node
 * that it adds and builds in ready. The settings scene shows the volume panel, and on request runs
 * a save-and-load check or counts frames until a drawn picture can be written. The sound scene
 * plays single sounds and a simulated shot, where process advances one clock that drives both the
 * audio and the balls on the table.
 */
#include "tools/carom-sound-test/sound_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "audio/offline/sound_tool.h"
#include "audio/sound_bank.h"
#include "engine/canvas.h"
#include "engine/core/paths.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/widgets/containers.h"
#include "game/game_sound.h"
#include "game/panels/sound_settings_panel.h"
#include "render/table_view.h"

namespace fs = std::filesystem;

// ---- HSlider ---------------------------------------------------------------------------------------

HSlider::HSlider(double lo, double hi, double step, double value, std::string name)
    : Widget(std::move(name)), _lo(lo), _hi(hi), _step(step), _value(lo) {
    set_focusable(FocusMode::ALL);
    // Going through set_value clamps and snaps the start value; emit is off because nobody can be
    // connected yet.
    set_value(value, false);
}

void HSlider::set_value(double v, bool emit) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, _lo, _hi);
    // Steps count from _lo: with 1 to 8 in steps of 0.5, 4.3 becomes 1 + 7 * 0.5 = 4.5. The second
    // clamp is for ranges that are no multiple of the step, such as 0 to 1 by 0.4, where the top
    // rounds to 1.2.
    if (_step > 0) v = std::clamp(_lo + std::round((v - _lo) / _step) * _step, _lo, _hi);
    // An unchanged value emits nothing, so a drag within one step stays silent.
    if (v == _value) return;
    _value = v;
    if (emit) changed.emit(_value);
}

Vec2f HSlider::minimum_size() const { return {180, 32}; }

void HSlider::_from_x(float local_x) {
    // The track leaves 8 pixels at each end, as draw_widget does, so the knob lines up with the
    // pointer. At a width of 180 it is 164 long, and x = 90 gives 82 / 164, the middle. The floor
    // of 1 avoids dividing by zero in a very narrow widget.
    const float w = std::max(size().x - 16.0f, 1.0f);
    set_value(_lo + (_hi - _lo) * std::clamp((local_x - 8.0f) / w, 0.0f, 1.0f));
}

void HSlider::gui_input(InputEvent& ev) {
    if (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT) {
        // A press starts the drag and jumps to the pointer; the release ends it, and motion counts
        // only in between.
        _drag = ev.pressed;
        if (ev.pressed) _from_x(to_local(ev.pos).x);
        ev.handled = true;
    } else if (ev.type == InputType::MOUSE_MOTION && _drag) {
        _from_x(to_local(ev.pos).x);
        ev.handled = true;
    } else if (ev.type == InputType::KEY && ev.pressed && (ev.key == Key::LEFT || ev.key == Key::RIGHT)) {
        set_value(_value + (ev.key == Key::RIGHT ? _step : -_step));
        ev.handled = true;
    }
}

void HSlider::draw_widget(Canvas& c) {
    const Vec2f s = size();
    const float y = s.y * 0.5f, x0 = 8.0f, x1 = std::max(s.x - 8.0f, x0);
    const float f = _hi > _lo ? static_cast<float>((_value - _lo) / (_hi - _lo)) : 0.0f;
    const float x = x0 + (x1 - x0) * f;
    c.draw_line({x0, y}, {x1, y}, Color::hex(0x5A6470), 4);
    c.draw_line({x0, y}, {x, y}, Color::hex(0xE8C15A), 4);
    c.draw_circle({x, y}, 8, disabled() ? Color::hex(0x808080) : Color::hex(0xF2F2F2));
}

// ---- shared ----------------------------------------------------------------------------------------

namespace sound_scenes {

std::string volume_list(const SoundBank& bank) {
    std::string s;
    char buf[64];
    for (const char* key : SoundBank::VOLUME_KEYS) {
        std::snprintf(buf, sizeof buf, "%s%s=%.2f", s.empty() ? "" : " ", key, bank.get_volume(key));
        s += buf;
    }
    return s;
}

void fill_canvas(Control& c) {
    if (!c.tree()) return;
    const Vec2f cs = c.tree()->canvas_size();
    // The scenes call this from process to follow canvas changes; the rectangle is set only when
    // the size differs.
    if (!(c.size() == cs)) c.set_rect({0, 0, cs.x, cs.y});
}

namespace {
// keep owns the banks through pointers, so the returned reference survives later growth of the
// vector.
SoundBank& fresh_bank(std::vector<std::unique_ptr<SoundBank>>& keep) {
    keep.push_back(std::make_unique<SoundBank>());
    keep.back()->build();
    return *keep.back();
}
bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }
}  // namespace

// Saves volumes with one bank, reads them with the next, tries a damaged file, and puts the
// player's file back at the end. The result turns false when a save, a write or the final removal
// fails. The banks go into keep and so outlive the call.
bool settings_selftest(SoundBank& scene_bank, std::FILE* out, std::vector<std::unique_ptr<SoundBank>>& keep) {
    const std::string path = SoundBank::SETTINGS_PATH();
    std::string kept;
    const bool had = Paths::read_file(path, kept);
    bool ok = true;
    auto save = [&](SoundBank& b) {
        const int code = b.save_settings();
        if (code != 0) ok = false;
        return code;
    };
    std::fprintf(out, "user dir: %s\n", fs::absolute(Paths::user_data_dir()).string().c_str());

    std::error_code ec;
    fs::remove(path, ec);
    SoundBank& first = fresh_bank(keep);
    std::fprintf(out, "처음(파일 없음) 값: %s\n", volume_list(first).c_str());

    first.set_master(0.55);
    first.set_volume("cushion", 0.3);
    first.set_volume("alert", 0.1);
    std::fprintf(out, "저장 결과 코드: %d  (0 = 성공)\n", save(first));

    SoundBank& second = fresh_bank(keep);
    std::fprintf(out, "다시 불러온 값: %s\n", volume_list(second).c_str());
    // ball_ball was not set and is expected to stay at 1.0; the tolerance in near covers rounding
    // on the way through the file.
    const bool same = near(second.get_volume("master"), 0.55) && near(second.get_volume("cushion"), 0.3) &&
                      near(second.get_volume("alert"), 0.1) && near(second.get_volume("ball_ball"), 1.0);

    second.reset_volumes();
    save(second);
    std::fprintf(out, "처음 값으로: %s\n", volume_list(second).c_str());

    SoundBank& third = fresh_bank(keep);
    std::fprintf(out, "다시 불러옴(처음 값 저장 후): %s | 저장→불러오기 %s\n", volume_list(third).c_str(),
                 same ? "성공" : "실패");

    std::string err;
    if (!Paths::atomic_write(path, "[volume]\nmaster=\"abc\"\ncushion=7.0\n", &err)) {
        std::fprintf(out, "[소리] 망가진 파일을 쓸 수 없어요: %s (%s)\n", path.c_str(), err.c_str());
        ok = false;
    }
    SoundBank& fourth = fresh_bank(keep);
    std::fprintf(out, "망가진 파일: %s\n", volume_list(fourth).c_str());

    // This save writes the same path, so it has to come before the player's file is restored.
    scene_bank.reset_volumes();
    save(scene_bank);
    // The player's own file back as it was (or no file, as before).
    if (had) {
        if (!Paths::atomic_write(path, kept, &err)) {
            std::fprintf(out, "[소리] 소리 설정 파일을 되돌리지 못했어요: %s (%s)\n", path.c_str(),
                         err.c_str());
            ok = false;
        }
    } else {
        fs::remove(path, ec);
        // Removing an absent file leaves ec clear, so only a real failure counts.
        if (ec) ok = false;
    }
    return ok;
}

}  // namespace sound_scenes

// ---- SoundSettingsTest -----------------------------------------------------------------------------

SoundSettingsTest::SoundSettingsTest(Args a) : Widget("SoundSettingsTest"), args(std::move(a)) {}

SoundSettingsTest::~SoundSettingsTest() = default;

SoundBank* SoundSettingsTest::bank() const { return _bank_node ? &_bank_node->bank() : nullptr; }

void SoundSettingsTest::ready() {
    sound_scenes::fill_canvas(*this);
    _bank_node = add(std::make_unique<SoundBankNode>());
    _bank_node->bank().build();
    SoundBank& b = _bank_node->bank();
    if (args.has("selftest")) {
        const bool ok = sound_scenes::settings_selftest(b, stdout, _check_banks);
        std::fflush(stdout);
        exit_code = ok ? 0 : 1;
        if (tree()) tree()->quit(exit_code);
        return;
    }
    if (args.has("preset")) {
        b.set_master(0.9);
        b.set_volume("ball_ball", 0.65);
        b.set_volume("cue_hit", 0.35);
        b.set_volume("miscue", 1.0);
        b.set_volume("alert", 0.5);
    }
    _panel = add(std::make_unique<SoundSettingsPanel>());
    _panel->embedded = false;
    _panel->setup(&b);
    if (args.has("shot")) {
        _shot_path = args.get("shot");
        // Zero starts the frame count in process; a negative value means that no picture is
        // pending.
        _shot_frames = 0;
    }
}

void SoundSettingsTest::process(double dt) {
    Widget::process(dt);
    sound_scenes::fill_canvas(*this);
    if (_shot_frames < 0) return;
    // The platform is attached once the run starts, after the scene was built.
    if (!_hooked && tree() && tree()->platform()) {
        _hooked = true;
        Platform* p = tree()->platform();
        auto prev = p->frame_drawn;
        // The earlier callback is kept and called first, so other users of frame_drawn go on
        // working. The pixels are read here, right after drawing, and only once.
        p->frame_drawn = [this, p, prev] {
            if (prev) prev();
            if (_shot_wanted && !_shot_taken) {
                _shot_img = p->read_pixels();
                _shot_taken = true;
            }
        };
    }
    if (_shot_taken) {
        _take_shot();
        _shot_frames = -1;
        return;
    }
    // Six frames for the page to settle, then the picture of the next frame drawn. A platform that
    // never reports a drawn frame (no GL) gets no picture, which is reported as a failed write.
    if (++_shot_frames > 6) _shot_wanted = true;
    // The picture is wanted from count 7 on; if none has come by count 13, _take_shot runs with an
    // empty image and reports err=1.
    if (_shot_frames > 12) {
        _take_shot();
        _shot_frames = -1;
    }
}

// Writes the picture, prints the result and quits. err is 1 when there was no image and 2 when
// writing failed; both exit with 1. Without a window its size prints as 0x0.
void SoundSettingsTest::_take_shot() {
    const std::string& path = _shot_path;
    int err = 0;
    std::string why;
    const fs::path p(path);
    if (p.has_parent_path()) Paths::make_dirs(p.parent_path().string());
    if (_shot_img.empty()) {
        err = 1;
        why = "그린 화면을 읽어 오지 못했어요";
    } else if (!_shot_img.write_png(path, &why)) {
        err = 2;
    }
    const Window* w = tree() ? tree()->window() : nullptr;
    const Vec2f ws = w ? w->size() : Vec2f{0, 0};
    std::printf("shot %s err=%d size=%dx%d window=%dx%d\n", path.c_str(), err, _shot_img.width(),
                _shot_img.height(), static_cast<int>(ws.x), static_cast<int>(ws.y));
    if (err != 0) std::printf("[소리] 사진을 쓰지 못했어요: %s (%s)\n", path.c_str(), why.c_str());
    std::fflush(stdout);
    exit_code = err == 0 ? 0 : 1;
    if (tree()) tree()->quit(exit_code);
}

// ---- SoundTest -------------------------------------------------------------------------------------

SoundTest::SoundTest(Args a) : Widget("SoundTest"), args(std::move(a)) {}

SoundBank* SoundTest::bank() const { return _bank_node ? &_bank_node->bank() : nullptr; }

void SoundTest::ready() {
    sound_scenes::fill_canvas(*this);
    _bank_node = add(std::make_unique<SoundBankNode>());
    _bank_node->bank().build();

    _view = add(std::make_unique<TableView>());
    _view->set_name("TableView");
    _view->set_mouse_filter(MouseFilter::IGNORE);
    _shot = sound_tool::reference_shot(4.0);
    if (!_shot.frames.empty()) _view->set_balls(_shot.frames.front().balls);

    auto rows = std::make_unique<VBox>("Rows");
    rows->set_gap(8);
    rows->set_mouse_filter(MouseFilter::IGNORE);
    _info = rows->add(std::make_unique<Label>(INFO_START));
    _info->set_font_size(18);
    auto row1 = std::make_unique<HBox>("Sounds");
    row1->set_gap(6);
    row1->set_mouse_filter(MouseFilter::IGNORE);
    for (int i = 0; i < 10; ++i) {
        Button* b = row1->add(std::make_unique<Button>(BUTTONS[i].label));
        // i is captured by value, since the loop variable is gone by the time of a click. The row
        // owns the button, and _buttons only points to it.
        b->pressed.connect(this, [this, i] { press_sound(i); });
        _buttons.push_back(b);
    }
    rows->add(std::move(row1));
    auto row2 = std::make_unique<HBox>("Shot");
    row2->set_gap(6);
    row2->set_mouse_filter(MouseFilter::IGNORE);
    _play = row2->add(std::make_unique<Button>("샷 재생 (진짜 물리)"));
    _play->pressed.connect(this, [this] { start_shot(); });
    _amb = row2->add(std::make_unique<ToggleButton>("분위기 켜/끄기"));
    _amb->toggled.connect(this, [this](bool on) { bank()->set_ambience(on); });
    _mute = row2->add(std::make_unique<ToggleButton>("끄기"));
    _mute->toggled.connect(this, [this](bool on) { bank()->set_muted(on); });
    row2->add(std::make_unique<Label>(" 전체 크기"));
    _master = row2->add(std::make_unique<HSlider>(0.0, 1.0, 0.05, 1.0, "Master"));
    _master->changed.connect(this, [this](double v) { bank()->set_master(v); });
    row2->add(std::make_unique<Label>(" 샷 세기 m/s"));
    // No handler is connected: start_shot reads the value, so moving the slider has no effect on a
    // shot already playing.
    _speed = row2->add(std::make_unique<HSlider>(1.0, 8.0, 0.5, 4.0, "Speed"));
    rows->add(std::move(row2));
    _rows = add(std::move(rows));
}

void SoundTest::press_sound(int i) {
    const SoundButton& s = BUTTONS[std::clamp(i, 0, 9)];
    const std::string kind = s.kind;
    // These three kinds take their loudness from the speed given for the button; the rest play at
    // a fixed 0.8.
    const bool levelled = kind == "ball_ball" || kind == "cushion" || kind == "cue_hit";
    bank()->play_kind(kind, levelled ? bank()->event_gain(kind, s.speed) : 0.8, s.speed, 0.0);
}

void SoundTest::start_shot() {
    // play_shot is given a pointer to _shot, so the old shot is stopped before its contents are
    // replaced.
    bank()->stop_shot();
    _shot = sound_tool::reference_shot(_speed ? _speed->value() : 4.0);
    _t = 0.0;
    _frame = 0;
    _playing = true;
    char buf[160];
    std::snprintf(buf, sizeof buf, "샷 재생 중 · 사건 %d개 · 길이 %.1f 초",
                  static_cast<int>(_shot.events.size()), _shot.duration);
    _info->set_text(buf);
    if (!_shot.frames.empty()) _view->set_balls(_shot.frames.front().balls);
}

// Goes through the shot sounds without waiting in real time: it lists the events, shows which
// recording each would use, then steps playback in a loop.
void SoundTest::run_auto(std::FILE* out) {
    const ShotResult shot = sound_tool::reference_shot(4.0);
    std::fprintf(out, "events=%d duration=%.3f miscue=%s\n", static_cast<int>(shot.events.size()),
                 shot.duration, shot.miscue ? "true" : "false");
    // The ordered map gives the counts a stable order. Motion changes are counted as well but left
    // out of the printed list.
    std::map<int, int> counts;
    for (const ShotEvent& e : shot.events) {
        ++counts[e.type];
        if (e.type != ShotEvent::MOTION_CHANGE) std::fprintf(out, "  %s\n", e.describe().c_str());
    }
    SoundBank& b = *bank();
    for (const ShotEvent& e : shot.events) {
        const char* kind = e.type == ShotEvent::CUE_STRIKE     ? "cue_hit"
                           : e.type == ShotEvent::BALL_BALL    ? "ball_ball"
                           : e.type == ShotEvent::BALL_CUSHION ? "cushion"
                                                               : nullptr;
        if (!kind || !b.has_recording(kind)) continue;
        const SoundBank::Pick p = b._pick_rec(kind, e.speed);
        std::fprintf(out, "  %s v=%.2f -> bin %s  factor %.2f\n", kind, e.speed, p.bin.c_str(),
                     SoundBank::_rec_factor(kind, p.bin, e.speed));
    }
    b.stop_shot();
    // Steps of 1/60 s run to 0.2 s past the end, so the last events also fall inside the loop.
    for (double t = 0.0; t < shot.duration + 0.2; t += 1.0 / 60.0) b.play_shot(&shot, t);
    std::string cs = "{";
    for (const auto& [type, n] : counts)
        cs += (cs.size() > 1 ? ", " : "") + std::to_string(type) + ": " + std::to_string(n);
    cs += "}";
    std::fprintf(out, "sounds played=%d counts=%s bank has_recording ball_ball=%s\n", b.played_count,
                 cs.c_str(), b.has_recording("ball_ball") ? "true" : "false");
    std::fprintf(out, "auto ok\n");
    std::fflush(out);
}

void SoundTest::process(double dt) {
    Widget::process(dt);
    sound_scenes::fill_canvas(*this);
    if (_rows) {
        const Vec2f m = _rows->combined_minimum_size();
        _rows->set_rect({12, 10, m.x, m.y});
    }
    if (args.has("auto") && !_auto_done) {
        _auto_done = true;
        run_auto(stdout);
        if (tree()) tree()->quit(0);
        return;
    }
    if (!_playing) return;
    _t += dt;
    bank()->play_shot(&_shot, _t);
    if (!_shot.frames.empty()) {
        const int last = static_cast<int>(_shot.frames.size()) - 1;
        // Stored frames are taken as 60 per second, so 1.25 s shows frame 75, held at the last one
        // when time runs past the end.
        _frame = std::min(static_cast<int>(_t * 60.0), last);
        _view->set_balls(_shot.frames[static_cast<size_t>(_frame)].balls);
    }
    // The 0.3 s past the end leave room for the last sounds before stop_shot.
    if (_t > _shot.duration + 0.3) {
        _playing = false;
        bank()->stop_shot();
        _info->set_text(INFO_DONE);
    }
}
