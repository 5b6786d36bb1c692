#include "game/panels/view_switch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "engine/platform.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/screen_hooks.h"

namespace {
constexpr const char* SEC = "view";

// A file that is there but could not be read whole says so in one line by name; a missing one is quiet.
bool load_noting(ConfigFile& f, const std::string& path) {
    if (f.load(path)) return true;
    if (!f.missing()) {
        std::printf("[화면] %s 파일을 다 읽지 못했어요: %s\n", GameViewSwitch::SAVE_FILE, f.error().c_str());
        std::fflush(stdout);
    }
    return false;
}
}  // namespace

void GameViewSwitch::ready() {
    game = dynamic_cast<GameMain*>(parent());
    const std::string os = Platform::os_name();
    allowed = !(Platform::is_mobile() || os == "Android" || os == "iOS");
    set_processing(false);
    // The screen builds its arguments and its 2D view during its own start-up, after this.
    if (allowed) call_deferred([this] { _setup(); });
}

void GameViewSwitch::_setup() {
    if (_set_up || !game) return;
    _set_up = true;
    const Args& a = game->args;
    if (save_path.empty()) save_path = Paths::user_file(SAVE_FILE);
    _auto_run = ScreenHooks::self_check();
    _no_save = _auto_run || a.has("check3d");
    quality = std::clamp(a.get_int("quality3d", 2), 0, 2);
    bool wish = false;
    if (!_no_save && !a.has("view3d") && !a.has("view2d")) {
        ConfigFile f;
        if (load_noting(f, save_path)) {  // a damaged file gives the defaults
            wish = f.get_bool(SEC, "is_3d", false);
            if (!a.has("quality3d")) quality = std::clamp(f.get_int(SEC, "quality", 2), 0, 2);
            save_height = f.get_bool(SEC, "save_height", true);
            if (save_height) view_height = std::clamp(f.get_double(SEC, "height", 0.1), 0.0, 1.0);
        }
    }
    if (a.has("view3d")) wish = true;
    if (a.has("fps3d")) fps_on = true;
    set_processing(true);
    if (wish) set_3d(true, false);
    // "check3d" would add the 3D check component, which exists only with a 3D view.
}

bool GameViewSwitch::_load_3d() {
    // No 3D table view component is part of this program; every request stays in 2D.
    return false;
}

bool GameViewSwitch::set_3d(bool on, bool save) {
    if (!allowed || on == is_3d) return true;
    if (on && !_load_3d()) {
        std::printf("[화면] %s\n", NO_3D_TEXT);
        std::fflush(stdout);
        return false;
    }
    is_3d = on;
    if (game) {
        game->_preview_dirty = true;
        if (!_auto_run) {
            if (on && game->view_setting == GameMain::FIXED) {
                _kept_view_setting = GameMain::FIXED;
                game->set_view_setting(GameMain::AUTO);
            } else if (!on && _kept_view_setting >= 0) {
                if (game->view_setting == GameMain::AUTO) game->set_view_setting(_kept_view_setting);
                _kept_view_setting = -1;
            }
        }
    }
    if (save) _save();
    std::printf("[화면] %s\n", on ? "3D" : "2D");
    std::fflush(stdout);
    return true;
}

GameViewSwitch::Toggle GameViewSwitch::toggle() {
    if (!_toggle_guard.open(Clock::main().msec())) return Toggle::GUARDED;
    const bool done = set_3d(!is_3d);
    _toggle_guard.start(Clock::main().msec());  // the gap counts from the end of the switch
    return done ? Toggle::CHANGED : Toggle::NO_3D;
}

void GameViewSwitch::set_view_height(double h) {
    if (!std::isfinite(h)) return;
    view_height = std::clamp(h, 0.0, 1.0);
    _height_cd = HEIGHT_SAVE_DELAY;
}

bool GameViewSwitch::_save() {
    if (_no_save || save_path.empty()) return true;
    ConfigFile f;
    // A missing file counts as empty and other keys and sections stay; a file that is there but could not
    // be read whole is left as it is.
    bool saved = f.load_for_update(save_path);
    if (saved) {
        f.set_bool(SEC, "is_3d", is_3d);
        f.set_int(SEC, "quality", quality);
        f.set_bool(SEC, "save_height", save_height);
        if (save_height) f.set_double(SEC, "height", view_height);
        saved = f.save(save_path);
    }
    if (saved) return true;
    // The choice holds for this run.
    std::printf("[화면] %s 저장 실패: %s\n", SAVE_FILE, f.error().c_str());
    std::fflush(stdout);
    if (game && game->hud) game->hud->show_band("화면 설정을 저장하지 못했어요", 2.0, "warn");
    return false;
}

void GameViewSwitch::process(double dt) {
    if (_height_cd > 0.0) {
        _height_cd -= dt;
        if (_height_cd <= 0.0) {
            _height_cd = -1.0;
            if (save_height) _save();
        }
    }
    // A 3D view would be fed its cue parameters, the ball to follow and overlay_items() here.
}

std::vector<OverlayItem> GameViewSwitch::overlay_items() const {
    std::vector<OverlayItem> out;
    if (!game || game->state != GameMain::AIM) return out;
    const BallState* cb = game->ball_by_id(game->cue_id());
    if (!cb) return out;
    const GameMain& g = *game;
    if (g._target_hl > 0.0) {
        if (const BallState* t = g.ball_by_id(g.target_id)) {
            OverlayItem it;
            it.ring_item = true;
            it.ring = t->pos;
            it.ring_r = 1.7 * GameMain::R;
            const double a = std::round(std::clamp(g._target_hl, 0.0, 1.0) / 0.05) * 0.05;
            it.col = {1.0f, 0.92f, 0.5f, static_cast<float>(a)};
            out.push_back(it);
        }
    }
    if (g.assist.aim_line && (!g.assist.ghost_ball || !g._ghost_ok)) {
        OverlayItem it;
        it.pts = {cb->pos, g._aim_end};
        it.dash = true;
        it.w = 0.003;
        it.col = {1, 1, 1, 0.42f};
        out.push_back(it);
    }
    const bool sg_open = g.hud && g.hud->suggest_open;
    if (g._path.size() >= 2 && !sg_open) {
        OverlayItem it;
        it.pts = g._path;
        it.hits = g._path_hits;
        it.w = 0.004;
        it.col = {0.55f, 0.9f, 1.0f, 0.75f};
        out.push_back(it);
    }
    const Color grey = GameMain::MISS_GREY_TABLE;
    auto plan_item = [&out](const ShotPlan& p, Color c) {
        if (p.path.size() < 2) return;
        OverlayItem it;
        it.pts = p.path;
        it.hits = p.path_hits;
        it.hit_ring = true;
        it.end_dot = p.scored;
        it.w = 0.0035;
        it.col = c;
        out.push_back(it);
    };
    if (sg_open && !(g.hud && g.hud->suggest_busy)) {
        for (size_t i = 0; i < g.suggest_plans.size(); ++i)
            plan_item(g.suggest_plans[i], GameMain::SUGGEST_COLORS[std::min(i, size_t{2})].with_alpha(0.6f));
        if (g.suggest_plans.empty() && g.suggest_nearest)
            plan_item(*g.suggest_nearest, grey.with_alpha(0.5f));
    } else if (g.suggest_applied && g._input_is(*g.suggest_applied)) {
        size_t idx = 0;
        for (size_t i = 0; i < g.suggest_plans.size(); ++i)
            if (g.suggest_plans[i].aim_deg == g.suggest_applied->aim_deg &&
                g.suggest_plans[i].power == g.suggest_applied->power) {
                idx = i;
                break;
            }
        const Color c = g.suggest_applied->scored ? GameMain::SUGGEST_COLORS[std::min(idx, size_t{2})] : grey;
        plan_item(*g.suggest_applied, c.with_alpha(0.6f));
    }
    return out;
}
