// The game settings file, the setters of play, the aim assists and the owner tools.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/config_file.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/panels/pad_input.h"
#include "game/screen_hooks.h"
#include "net/online_client.h"
#include "physics/physics_params.h"
#include "render/render_compat.h"
#include "render/table_view.h"
#include "shot/cloth_levels.h"
#include "shot/stroke_type.h"

namespace {
constexpr const char* SEC = "game";
// Written with each save. A stored cloth level from a lower version is read on the older
// seven-step scale.
constexpr int SETTINGS_V = 3;
}  // namespace

void GameMain::_load_settings() {
    // A self-check run neither reads nor writes the settings unless the settings themselves are
    // under test, so its results do not depend on the player's file. _save_settings has the same
    // guard and reports success.
    if (ScreenHooks::self_check() && !settings_test) return;
    ConfigFile f;
    const bool ok = f.load(settings_path);
    // A missing file keeps every default quietly; a damaged one keeps whatever lines could be read
    // and says so, also when nothing at all could be read.
    if (!ok) {
        // The error_code form of exists() does not throw; if the check itself fails, the file
        // counts as missing.
        std::error_code ec;
        if (std::filesystem::exists(settings_path, ec)) {
            std::printf("[설정] 설정 파일을 다 읽지 못해 나머지는 기본값을 써요 (%s)\n", f.error().c_str());
            std::fflush(stdout);
        }
        // Covers the missing file and the one where nothing was readable. With at least one
        // section left, loading goes on and each missing key takes its default.
        if (f.sections().empty()) return;
    }

    // Only the sign counts: -0.2 becomes -1.0, while 0 and 3.5 become 1.0. The start arguments
    // "view", "cloth" and "practice" win over the file further down.
    break_side = f.get_double(SEC, "break_side", 1.0) >= 0 ? 1.0 : -1.0;
    if (!args.has("view")) {
        // 0 and 1 are the two views; any other value is unknown and reads as the default.
        const int v = f.get_int(SEC, "view_setting", FIXED);
        set_view_setting(v == AUTO ? AUTO : FIXED);
    }
    // The presence of ghost_ball marks the form with separate switches. Without it a single old
    // level is translated, and with neither key the assists stay as they are.
    if (f.has(SEC, "ghost_ball")) {
        AssistOptions a;
        a.aim_line = f.get_bool(SEC, "aim_line", true);
        a.ghost_ball = f.get_bool(SEC, "ghost_ball", true);
        a.assist_line = f.get_bool(SEC, "assist_line", true);
        set_assist(a);
    } else if (f.has(SEC, "level")) {
        set_assist(AssistOptions::from_old_level(f.get_int(SEC, "level", 0)));
    }
    ShotInput::linear.store(f.get_bool(SEC, "power_linear", false));
    if (hud) hud->power_linear = ShotInput::linear.load();
    if (pad) {
        // Values are held within 0.15 to 0.6, so a stored 0.05 loads as 0.15. When there is no pad
        // object, the same two values are parked in _pad_deadzone and _pad_guide, and
        // _save_settings reads them from there.
        pad->deadzone = std::clamp(f.get_double(SEC, "pad_deadzone", 0.3), 0.15, 0.6);
        pad->guide_open = f.get_bool(SEC, "pad_guide", true);
    } else {
        _pad_deadzone = std::clamp(f.get_double(SEC, "pad_deadzone", 0.3), 0.15, 0.6);
        _pad_guide = f.get_bool(SEC, "pad_guide", true);
    }
    render_mode = std::clamp(f.get_int(SEC, "render_mode", 0), 0, 2);
    auto_target_on = f.get_bool(SEC, "auto_target", false);
    cushion_e = std::clamp(f.get_double(SEC, "cushion_e", 0.9), CUSHION_E_MIN, CUSHION_E_MAX);
    if (hud) hud->layout();
    if (!args.has("cloth")) {
        // Only a stored value is on the older seven-step scale; a missing key is the normal cloth.
        const int ver = f.get_int(SEC, "settings_v", 1);
        if (f.has(SEC, "cloth_level")) {
            int lvl = f.get_int(SEC, "cloth_level", 1);
            // The same number means different cloths by version: 5 from version 2 goes through
            // from_old7, while 5 from version 3 is clamped to 2. A file with no settings_v counts
            // as version 1.
            cloth_level =
                ver < SETTINGS_V ? ClothLevels::from_old7(std::clamp(lvl, 0, 6)) : std::clamp(lvl, 0, 2);
        } else {
            cloth_level = 1;
        }
    }
    // Runs even when the cloth comes from the start arguments, since the cushion value loaded
    // above also takes effect here.
    _apply_cloth();
    if (!args.has("practice")) practice_count = std::clamp(f.get_int(SEC, "practice_count", 2), 0, 3);
}

bool GameMain::_save_settings() {
    if (ScreenHooks::self_check() && !settings_test) return true;
    ConfigFile f;
    // During a lesson the assists in force belong to the lesson, so the player's own set, put
    // aside by set_lesson, is what gets saved.
    const AssistOptions& a = (is_lesson() && lesson_prev_assist) ? *lesson_prev_assist : assist;
    f.set_double(SEC, "break_side", break_side);
    f.set_int(SEC, "practice_count", practice_count);
    f.set_int(SEC, "cloth_level", cloth_level);
    f.set_int(SEC, "view_setting", view_setting);
    f.set_bool(SEC, "aim_line", a.aim_line);
    f.set_bool(SEC, "ghost_ball", a.ghost_ball);
    f.set_bool(SEC, "assist_line", a.assist_line);
    f.set_bool(SEC, "power_linear", ShotInput::linear.load());
    f.set_double(SEC, "pad_deadzone", pad ? pad->deadzone : _pad_deadzone);
    f.set_bool(SEC, "pad_guide", pad ? pad->guide_open : _pad_guide);
    f.set_int(SEC, "render_mode", render_mode);
    f.set_bool(SEC, "auto_target", auto_target_on);
    f.set_double(SEC, "cushion_e", cushion_e);
    f.set_int(SEC, "settings_v", SETTINGS_V);
    if (!f.save(settings_path)) {
        std::printf("[설정] 저장 실패: %s\n", f.error().c_str());
        if (hud) hud->show_band("설정을 저장하지 못했어요", 2.0, "warn");
        return false;
    }
    return true;
}

void GameMain::set_cloth_level(int level) {
    // Cloth and cushion cannot be changed by the player in an online game.
    if (online) return;
    cloth_level = std::clamp(level, 0, 2);
    _apply_cloth();
    _save_settings();
}

void GameMain::set_cushion_e(double e) {
    // NaN has to be refused here, because every comparison with it is false and clamp would let it
    // through. Finite values are rounded to two decimals and then limited: 0.876 becomes 0.88 if
    // that lies within the limits.
    if (online || !std::isfinite(e)) return;
    cushion_e = std::clamp(std::round(e * 100.0) / 100.0, CUSHION_E_MIN, CUSHION_E_MAX);
    _apply_cloth();
    _save_settings();
}

void GameMain::_apply_cloth() {
    // Online, -1.0 is stored in place of the player's own cushion value. The store comes before
    // the new parameters are built.
    PhysicsParams::override_e_cushion.store(online ? -1.0 : cushion_e);
    // A new simulator with a new parameter object: a search still running keeps the old one.
    sim = BilliardSim(
        std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothLevels::params(cloth_level))));
    _preview_dirty = true;
}

void GameMain::set_power_curve(bool linear) {
    if (ShotInput::linear.load() == linear) return;
    // The cue speed is what stays the same, not the bar position. It must be read under the old
    // curve, before the switch, and turned back into a bar value under the new one; the other
    // order would change the strength of the shot.
    const double v = ShotInput::bar_speed(input.power);
    ShotInput::linear.store(linear);
    input.set_power(ShotInput::bar_for_speed(v));
    if (hud) hud->power_linear = linear;
    _save_settings();
}

void GameMain::set_view_setting(int v) {
    // Anything but AUTO becomes FIXED, which keeps the index into VIEW_NAMES valid. Nothing is
    // saved here, so open_place can use this for a passing change.
    view_setting = v == AUTO ? AUTO : FIXED;
    if (hud) hud->view_label = VIEW_NAMES[view_setting];
}

void GameMain::cycle_practice() {
    // Goes 0, 1, 2, 3 and back to 0.
    practice_count = (practice_count + 1) % 4;
    _save_settings();
}

void GameMain::set_render_mode(int mode) {
    render_mode = std::clamp(mode, 0, 2);
    // The choice of GL is left for the next start, while the simple drawing is switched at once
    // through _apply_render_mode.
    if (!(ScreenHooks::self_check() && !settings_test))
        RenderCompat::set_gl_on_next_start(render_mode == RenderCompat::GL);
    _apply_render_mode();
}

void GameMain::_apply_render_mode() {
    if (view) view->set_simple_render(RenderCompat::wants_simple(render_mode));
}

void GameMain::set_assist(const AssistOptions& o) {
    assist = o.copy();
    _preview_dirty = true;
}

void GameMain::set_owner_tools(bool on) {
    owner_tools = on;
    if (hud) hud->owner_tools = on;
    // Switching on brings undo and suggestions with it; switching off leaves both as they are.
    if (on) {
        undo_on = true;
        set_suggest_enabled(true);
    }
    if (hud) hud->layout();
}

void GameMain::toggle_phys() {
    if (!owner_tools || !hud) return;
    hud->phys_on = !hud->phys_on;
    tools_used = true;
    _preview_dirty = true;
    // An empty key makes _update_phys_view compute and send again, even when the aim has not moved
    // since the last time.
    _phys_sent_key.clear();
    if (!hud->phys_on) {
        phys_lines.clear();
        if (online && online->client)
            online->client->send(Json::Value{{"t", "owner_tool"}, {"kind", "clear"}});
    }
}

void GameMain::_update_phys_view(double dt) {
    _phys_sent_t = std::max(0.0, _phys_sent_t - dt);
    if (!hud || !hud->phys_on || !owner_tools || state != AIM || balls.empty()) return;
    char key[200];
    // The inputs, rounded into a text, serve as a change test, so the simulation runs again only
    // when one of them has visibly moved.
    std::snprintf(key, sizeof key, "%.3f/%.3f/%.3f/%.2f/%.3f/%d/(%.4f, %.4f)", input.aim_deg, input.side,
                  input.vert, input.elevation_deg, input.power, input.stroke, balls[0].pos.x, balls[0].pos.y);
    if (_phys_sent_key == key) return;
    // Online, at most one update goes out every 0.3 s. The key is not stored on this return, so a
    // change made meanwhile is picked up once the time has run out.
    if (online && _phys_sent_t > 0.0) return;
    phys_lines = physics_lines();
    _phys_sent_key = key;
    if (online && online->client) {
        online->client->send(Json::Value{
            {"t", "owner_tool"}, {"kind", "view"}, {"lines", ExplainLine::list_to_json(phys_lines)}});
        _phys_sent_t = 0.3;
    }
}

// Simulates one shot and samples it into lines: first the cue ball's path, then that of the first
// ball it hits. With plan_only the second is left out and the first is marked "plan". Without a
// plan the current input is used. The result is empty only when there is no cue ball, so callers
// check before taking element 0.
std::vector<ExplainLine> GameMain::physics_lines(bool plan_only, const ShotPlan* plan) const {
    std::vector<ExplainLine> out;
    const BallState* cb = ball_by_id(cue_id());
    if (!cb) return out;
    const Shot shot = plan ? plan->shot() : input.shot_at(std::max(input.power, MIN_PREVIEW_POWER));
    const ShotResult r = StrokeType::simulate(sim, balls, cue_id(), shot, 0.0);
    const int cue = cue_id();
    int first = -1;
    ExplainLine cl;
    cl.kind = plan_only ? "plan" : "cue";
    for (const auto& e : r.events) {
        // Only the cue ball's first contact sets the object ball. Cushion marks count from the
        // start of the shot, also before that contact, and stop at six.
        if (e.type == ShotEvent::BALL_BALL && first < 0 && (e.ball_a == cue || e.ball_b == cue))
            first = e.ball_a == cue ? e.ball_b : e.ball_a;
        if (e.type == ShotEvent::BALL_CUSHION && e.ball_a == cue && cl.nums.size() < 6)
            cl.nums.push_back(e.pos);
    }
    // Long shots are cut into 160 steps, short ones into steps of 0.02 s. A shot of 8 s uses 0.05
    // s; one of 2 s would give 0.0125 s and uses 0.02 s instead. The slack of 1e-6 in the loop
    // keeps a last sample that rounding has pushed just past the end.
    const double step = std::max(r.duration / 160.0, 0.02);
    ExplainLine ol;
    ol.kind = "obj";
    auto index_of = [&](int id) {
        for (size_t i = 0; i < balls.size(); ++i)
            if (balls[i].id == id) return static_cast<int>(i);
        return -1;
    };
    const int ci = index_of(cue), oi = first >= 0 ? index_of(first) : -1;
    for (double t = 0.0; t <= r.duration + 1e-6; t += step) {
        if (ci >= 0) cl.pts.push_back(ball_pos_at(r, ci, t));
        if (oi >= 0) ol.pts.push_back(ball_pos_at(r, oi, t));
    }
    out.push_back(cl);
    if (!plan_only && oi >= 0 && ol.pts.size() >= 2) out.push_back(ol);
    return out;
}
