// The game screen's composition, start-up, per-frame update and the shot road.
#include "game/game_main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/angle.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/scene_tree.h"
#include "game/game_sound.h"
#include "game/hud/hud.h"
#include "game/lesson_parts.h"
#include "game/offline/ai_player.h"
#include "game/overlay.h"
#include "game/owner_mode.h"
#include "game/panels/auto_target.h"
#include "game/panels/daruv_panel.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "game/panels/view_switch.h"
#include "game/screen_hooks.h"
#include "render/render_compat.h"
#include "render/table_view.h"
#include "rules/shot_road.h"
#include "shot/cloth_levels.h"
#include "shot/stroke_type.h"
#include "ui/app_colors.h"

namespace {

// Hands every input event to the game screen in the first input phase.
class InputTap : public Node {
public:
    explicit InputTap(GameMain* g) : Node("InputTap"), _g(g) {}
    void input(InputEvent& ev) override { _g->_on_any_input(ev); }

private:
    GameMain* _g;
};

std::string list2(const std::array<int, 2>& a) {
    return "[" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + "]";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Composition

std::unique_ptr<GameMain> GameMain::make_scene(Args user_args, std::unique_ptr<OnlineDriver> online) {
    auto g = std::make_unique<GameMain>(std::move(user_args), std::move(online));
    auto tv = std::make_unique<TableView>();
    // ready() looks the table view up by this name, so it has to be set before the scene starts.
    tv->set_name("TableView");
    g->add_child(std::move(tv));
    // The automatic object-ball pick and the 2D/3D view switch set themselves up one step after start.
    g->add_child(std::make_unique<AutoTarget>());
    g->add_child(std::make_unique<GameViewSwitch>());
    return g;
}

// The raw online pointer and _online_owned refer to the same driver. ready() later moves the
// ownership into the tree, and the raw pointer stays valid through that move.
GameMain::GameMain(Args user_args, std::unique_ptr<OnlineDriver> online)
    : Control("GameMain"), args(std::move(user_args)), _online_owned(std::move(online)) {
    // Set from the start, so that every start-up step (the simulator without the cushion override
    // among them) already sees the online match; the driver joins the tree at step 8.
    this->online = _online_owned.get();
    set_mouse_filter(MouseFilter::IGNORE);
    settings_path = Paths::user_file(SETTINGS_FILE);
    layout_store_path = Paths::user_file(BallPlace::LAYOUTS_FILE);
}

GameMain::~GameMain() {
    // A search still running reads the balls it copied and the parameters it holds; stop it first.
    if (suggest_search) suggest_search->cancel.store(true);
    // The cancel flag has to be set before this join, or the join would wait for the whole search
    // to finish.
    if (_suggest_worker) _suggest_worker->join();
}

void GameMain::exit_tree() {
    if (suggest_search) suggest_search->cancel.store(true);
    if (_suggest_worker) {
        _suggest_worker->join();
        // Dropping the worker after the join keeps the destructor from joining the same thread a
        // second time.
        _suggest_worker.reset();
    }
    // As the scene's root the screen gives the back action back to the program; inside another screen
    // (a match shown by the online screen) that screen keeps it.
    if (tree() && parent() == tree()->root()) tree()->set_quit_on_go_back(true);
}

void GameMain::_apply_args() {
    const bool autoplay = ScreenHooks::self_check();
    // Playback speed: a value that is not a positive finite number would stall or reverse the roll.
    double sp = args.get_double("speed", 1.0);
    playback_speed = (std::isfinite(sp) && sp > 0.0) ? sp : 1.0;
    undo_on = !args.has("no-undo");
    // Two practice strokes by default, none in a self check, and at most three: practice=7 gives
    // 3.
    practice_count = std::clamp(args.get_int("practice", autoplay ? 0 : 2), 0, 3);
    const std::string v = args.get("view", "fixed");
    view_setting = (v == "auto" || v == "cue") ? AUTO : FIXED;
    const std::string cl = args.get("cloth", "normal");
    // Level 0 is fast and 2 is slow; an unknown word falls to level 1, the same as "normal".
    cloth_level = (cl == "fastest" || cl == "fast") ? 0 : cl == "slow" ? 2 : 1;
    // The power curve is a static of ShotInput, so this changes it for every ShotInput and not
    // just for this screen's input.
    ShotInput::linear.store(args.get("power", "square") == "linear");
    time_limit_on = args.has("timelimit");
}

// No argument gives 10; target=3 is raised to 5 and target=50 is lowered to 30.
static int target_from(const Args& a) { return std::clamp(a.get_int("target", 10), 5, 30); }

// Asks the AI controller first, so ready() has to create and configure that controller before the
// first call. restart() comes through here too, and the target is read from the arguments again
// each time.
void GameMain::_new_match() {
    const int target = target_from(args);
    if (ai && ai->vs_ai) match_state = ai->new_match(target);
    else match_state = MatchState::create(target, {"흰 공", "노란 공"}, {0, 1});
}

void GameMain::ready() {
    // A second call does nothing, so the nodes and signal connections below are made once. The
    // order of the steps matters, because later ones use the nodes and settings that earlier ones
    // put in place.
    if (_started) return;
    _started = true;
    // 1. The back action is ours (the back chain), not the platform's.
    if (tree()) tree()->set_quit_on_go_back(false);
    // 2. Own arguments, then the simulator for the cloth.
    _apply_args();
    _apply_cloth();
    // 3. The table view, the overlay and the HUD.
    Vec2f sz = tree() ? tree()->canvas_size() : Vec2f{1920, 864};
    set_rect({0, 0, sz.x, sz.y});
    view = find<TableView>("TableView", false);
    if (view) {
        view->debug_bake = args.has("debug-bake");
        view->one_finger_pan = false;
        view->mouse_pan_buttons = {MouseButton::RIGHT, MouseButton::MIDDLE};
    }
    add_child(std::make_unique<InputTap>(this));
    auto ov = std::make_unique<Overlay>();
    ov->game = this;
    overlay = add(std::move(ov));
    auto h = std::make_unique<Hud>();
    hud = add(std::move(h));
    // 4. The offline mode controller and the first match.
    auto aip = std::make_unique<AiPlayer>();
    aip->game = this;
    aip->configure(args);
    // The controller joins the tree only after the sound and settings pages, but _new_match()
    // needs it now. The raw pointer bridges the gap and stays good after the move.
    AiPlayer* aip_raw = aip.get();
    ai = aip_raw;
    _new_match();
    // 5. Sound, settings pages, the offline mode controller, the gamepad layer.
    sound = add(std::make_unique<SoundBankNode>());
    auto sp = std::make_unique<SettingsPanel>();
    sp->game = this;
    sp->hide();
    settings_panel = add(std::move(sp));
    settings_panel->closed.connect(this, [this] { settings_panel->hide(); });
    auto vp = std::make_unique<SoundSettingsPanel>();
    vp->hide();
    vol_panel = add(std::move(vp));
    // The panel works on the bank inside the sound node, so that node has to be added first.
    vol_panel->setup(&sound->bank());
    vol_panel->closed.connect(this, [this] { vol_panel->hide(); });
    add(std::move(aip));
    call_deferred([this] {
        auto p = std::make_unique<PadInput>();
        p->game = this;
        // The settings file was read before the layer existed.
        p->deadzone = _pad_deadzone;
        p->guide_open = _pad_guide;
        pad = add(std::move(p));
    });
    // 6. The HUD gets the input and the match; the clock; the settings file; render and lesson mode.
    hud->input = &input;
    hud->match_state = &match_state;
    hud->time_total = time_limit_on ? SHOT_SECONDS : 0.0;
    hud->view_label = VIEW_NAMES[view_setting];
    _load_settings();
    // The HUD shows the curve in force, also when it came from the argument and no file was read.
    hud->power_linear = ShotInput::linear.load();
    // Applied after _load_settings(), so the argument wins over a mode set there.
    if (args.has("render"))
        render_mode = args.get("render") == "simple" ? RenderCompat::SIMPLE : RenderCompat::NORMAL;
    render_mode = RenderCompat::resolve(render_mode);
    _apply_render_mode();
    set_lesson(ai->wants_lesson());
    // 7. Window fit, the HUD's buttons, suggestions, the preview on every input change, the rack.
    if (tree()) tree()->size_changed.connect(this, [this] { _fit_key = {-1, -1}; });
    hud->button.connect(this, [this](const std::string& id) { _on_button(id); });
    set_suggest_enabled(!args.has("nosuggest"));
    // Only raises a flag. process() does the rebuilding at its own pace, so a fast drag with many
    // changes does not cost one preview for each of them.
    input.changed.connect([this] { _preview_dirty = true; });
    _new_rack();
    // 8. Online: the driver takes the screen; then the owner tools.
    if (_online_owned) {
        // The tree owns the driver from here on and _online_owned is empty; the code below goes
        // through the raw pointer.
        add(std::move(_online_owned));
        online->attach(this);
        set_owner_tools(OwnerMode::device_owner() && online->is_operator);
    } else {
        set_owner_tools(OwnerMode::device_owner());
    }
    // 9. The companion corner right after the HUD; the turn-input memory.
    auto dp = std::make_unique<DaruvPanel>();
    dp->game = this;
    _daruv_panel = add(std::move(dp), hud->index() + 1);
    _seed_turn_input();
    // Starts the drawn aim on the real one, so the cue does not swing into place during the first
    // frames.
    _disp_deg = input.aim_deg;
    // 10. Wait for the baked table image, then AIM.
    if (!view || view->is_baked) {
        _on_baked();
    } else {
        view->baked.connect(this, [this] { _on_baked(); });
    }
}

void GameMain::_on_baked() {
    // Reached either straight from ready() or through the view's signal. Only the first call
    // counts, so a later bake cannot throw a running shot back to AIM.
    if (_baked_seen) return;
    _baked_seen = true;
    _enter(AIM);
    if (hud) hud->enabled = true;
    _preview_dirty = true;
    if (ScreenHooks::self_check()) {
        auto& make = ScreenHooks::make_self_check();
        // Without a registered factory the self check runs a plain AutoPlay.
        std::unique_ptr<AutoPlay> run = make ? make() : std::make_unique<AutoPlay>();
        run->game = this;
        add(std::move(run));
    }
}

void GameMain::_enter(int s) {
    // The state is stored before the signal goes out, so listeners that read it see the new value.
    state = s;
    state_changed.emit(s);
}

// ---------------------------------------------------------------------------------------------
// Small queries

bool GameMain::input_locked() const {
    // Shots fired by the AI or by the online driver still get through this lock: fire() looks at
    // their firing flags.
    if (ai && ai->locks_input()) return true;
    if (online && online->locks_input()) return true;
    if (pro_replay) return true;
    if (hud && hud->modal_open()) return true;
    if (place_editor) return true;
    return false;
}

int GameMain::cue_id() const {
    // The clamp keeps the index inside cue_ball_ids even when current is outside 0 and 1.
    int c = std::clamp(match_state.current, 0, 1);
    return match_state.cue_ball_ids[c];
}

// Returns a pointer into balls, or null for an unknown id. Don't keep it across an assignment to
// balls such as the one in _end_roll().
BallState* GameMain::ball_by_id(int id) {
    for (auto& b : balls)
        if (b.id == id) return &b;
    return nullptr;
}

const BallState* GameMain::ball_by_id(int id) const {
    for (const auto& b : balls)
        if (b.id == id) return &b;
    return nullptr;
}

Vec2f GameMain::screen_of(Vec2 m) const {
    if (!view) return {0, 0};
    return view->mp_to_view(TableView::m_to_mp(m));
}

// The way back from screen_of(), from screen to table metres. The y axis is negated because table
// y runs up while picture y runs down. Without a view the result is the table's centre.
Vec2 GameMain::meters_at(Vec2f screen) const {
    if (!view) return {0, 0};
    Vec2f mp = view->view_to_mp(screen);
    return {(mp.x - TableView::CLOTH_CENTER.x) / TableView::M_TO_MP,
            -(mp.y - TableView::CLOTH_CENTER.y) / TableView::M_TO_MP};
}

bool GameMain::is_portrait() const {
    Vec2f s = tree() ? tree()->canvas_size() : size();
    return s.y > s.x;
}

// Uses the smoothed angle that is drawn, not input.aim_deg, so the cue and the cue camera turn
// together. 0 degrees gives (1, 0) and 90 degrees gives (0, 1).
Vec2 GameMain::disp_dir() const {
    double r = _disp_deg * std::numbers::pi / 180.0;
    return {std::cos(r), std::sin(r)};
}

// -1 means a local match without a single own player. _turn_band() then counts every turn as ours,
// and _play_end_jingle() plays the winning tune.
int GameMain::me_index() const {
    if (online) return online->me;
    if (ai && ai->vs_ai) return ai->human_index();
    return -1;
}

std::string GameMain::end_text() const { return online ? online->over_text() : ""; }

// Finds where a ball's centre stops when it travels from p along d: the walls are pulled in by one
// ball radius and the nearer hit wins. If lx were 1.4 and ly 0.7, starting at (0, 0) with d (0.6,
// 0.8) gives times 2.333 and 0.875, so the result is (0.525, 0.7).
Vec2 GameMain::wall_point(Vec2 p, Vec2 d) {
    const double lx = HALF.x - R, ly = HALF.y - R;
    double t = 1e30;
    // A component close to zero never reaches its wall, and skipping it avoids a division by
    // almost zero.
    if (std::fabs(d.x) > 1e-9) t = std::min(t, ((d.x > 0 ? lx : -lx) - p.x) / d.x);
    if (std::fabs(d.y) > 1e-9) t = std::min(t, ((d.y > 0 ? ly : -ly) - p.y) / d.y);
    // When both components were skipped t is still 1e30, and p itself is returned. The next line
    // does the same for a start already past the wall it is heading for, where t comes out
    // negative.
    if (t > 1e29) t = 0;
    t = std::max(t, 0.0);
    return {p.x + d.x * t, p.y + d.y * t};
}

std::string GameMain::_mode_text() const {
    if (online) return "온라인";
    if (is_lesson()) return "레슨";
    if (ai && ai->vs_ai) return "zu";
    return "혼자 치기";
}

// ---------------------------------------------------------------------------------------------
// Turn-input memory

int GameMain::_turn_slot(int player) const {
    // Online or against the AI each player has an own slot. Otherwise both players use slot 0, so
    // the elevation and stroke of one turn carry over to the next.
    if (online || (ai && ai->vs_ai)) return player;
    return 0;
}

void GameMain::_seed_turn_input() {
    input.set_power(TURN_POWER);
    for (int p = 0; p < 2; ++p) {
        int slot = _turn_slot(p);
        // An existing entry is kept, so a caller who wants fresh values must clear _turn_mem
        // first, as restart() does. When both players map to slot 0, the second pass adds nothing.
        if (!_turn_mem.count(slot)) _turn_mem[slot] = {input.power, input.elevation_deg, input.stroke};
    }
}

void GameMain::_remember_turn_input() {
    // Files the values under the player whose turn it is, so this has to run before the verdict
    // can pass the turn on.
    _turn_mem[_turn_slot(match_state.current)] = {input.power, input.elevation_deg, input.stroke};
}

// Reads the slot of match_state.current, so it has to run after the verdict is applied; earlier it
// would bring back the shooter's values instead of the next player's. Elevation and stroke come
// from the memory, while the tip goes back to the centre and the power to TURN_POWER.
void GameMain::_restore_turn_input() {
    input.set_tip(0.0, 0.0);
    auto it = _turn_mem.find(_turn_slot(match_state.current));
    if (it != _turn_mem.end()) {
        input.set_elevation(it->second.elevation);
        input.set_stroke(it->second.stroke);
    }
    input.set_power(TURN_POWER);
}

// ---------------------------------------------------------------------------------------------
// Cue and frames

double GameMain::_rest_gap() const { return 0.02 + 0.25 * input.power; }

// A cosine swing that leaves the rest gap gently, is farthest back at half a period and returns to
// the rest gap. With power 0.5 the rest gap is 0.145 m; at a practice depth of 1 the amplitude is
// 0.07 m, so the gap runs from 0.145 to 0.215 and back.
double GameMain::_practice_gap(double t) const {
    const StrokeInfo& si = StrokeType::info(input.stroke);
    const double P = si.practice_period;
    const double phase = 2.0 * std::numbers::pi * std::fmod(t, P) / P;
    const double amp = si.practice_depth * (0.03 + 0.08 * input.power);
    return _rest_gap() + amp * 0.5 * (1.0 - std::cos(phase));
}

void GameMain::_show_cue_at_gap(double gap) {
    if (!view) return;
    const BallState* cb = ball_by_id(cue_id());
    if (!cb) {
        view->set_cue(false);
        return;
    }
    Vec2 d = disp_dir();
    // Contact point: the cue ball's centre moved to the right of d by side x R.
    Vec2 right{d.y, -d.x};
    Vec2 contact{cb->pos.x + right.x * input.side * R, cb->pos.y + right.y * input.side * R};
    // The y component changes sign because picture coordinates run downwards.
    Vec2f dmp{static_cast<float>(d.x), static_cast<float>(-d.y)};
    // The gap is counted from the ball's surface, which lies closer to the contact line's middle
    // the farther out the tip is. At side 0.6 the surface is 0.8 of a radius back, from sqrt(1 -
    // 0.36). The max keeps the root from going negative.
    const double back = gap * TableView::M_TO_MP +
                        TableView::BALL_R * std::sqrt(std::max(1.0 - input.side * input.side, 0.0));
    Vec2f c_mp = TableView::m_to_mp(contact);
    Vec2f tip{c_mp.x - dmp.x * static_cast<float>(back), c_mp.y - dmp.y * static_cast<float>(back)};
    view->place_cue_mp(view->main_cue, tip, -dmp, 0);
    view->show_cue(view->main_cue, true);
}

// Draws the roll at time t by blending the two nearest recorded frames. Were FRAME_DT 0.01, t =
// 0.025 would give f = 2.5: frames 2 and 3, mixed half and half. Past the end both indexes are the
// last frame, so the balls stand still there.
void GameMain::_show_frame(double t) {
    if (!res || res->frames.empty() || !view) return;
    const auto& fr = res->frames;
    const double f = t / FRAME_DT;
    const int n = static_cast<int>(fr.size());
    int i = std::clamp(static_cast<int>(std::floor(f)), 0, n - 1);
    int j = std::min(i + 1, n - 1);
    double k = std::clamp(f - i, 0.0, 1.0);
    // Starts as a copy of the earlier frame, so whatever is not blended below keeps that frame's
    // value, and balls itself is not touched during the roll.
    std::vector<BallState> shown = fr[i].balls;
    for (size_t b = 0; b < shown.size() && b < fr[j].balls.size(); ++b) {
        const BallState& a = fr[i].balls[b];
        const BallState& c = fr[j].balls[b];
        shown[b].pos = {a.pos.x + (c.pos.x - a.pos.x) * k, a.pos.y + (c.pos.y - a.pos.y) * k};
        // Turning along the arc keeps the rotation even and of unit length, which blending the
        // four numbers one by one would not.
        shown[b].orientation = Quat::slerp(a.orientation, c.orientation, k);
        shown[b].vel = {a.vel.x + (c.vel.x - a.vel.x) * k, a.vel.y + (c.vel.y - a.vel.y) * k};
    }
    view->set_balls(shown);
}

// ---------------------------------------------------------------------------------------------
// Firing and the shot road

void GameMain::fire(double p) {
    // The lock holds back the person at the screen; the AI and the online driver raise their
    // firing flag to shoot through it.
    const bool passes = (ai && ai->firing) || (online && online->firing);
    if (input_locked() && !passes) return;
    // Firing again during the practice strokes cuts them short. The power passed with that second
    // call is ignored; the first one stands.
    if (state == PRACTICE) {
        _skip_practice();
        return;
    }
    if (state != AIM) return;
    close_suggest();
    input.set_power(p);
    // Read back from input rather than taken from p, so it is the value the shot will really use.
    _last_fire_power = input.power;
    _remember_turn_input();
    _push_undo();
    // The power has already been set, so this is the gap that belongs to the new power.
    _strike_gap0 = _rest_gap();
    state_t = 0.0;
    _enter(practice_count > 0 ? PRACTICE : STRIKE);
    // Told last, when the state already shows PRACTICE or STRIKE.
    if (online) online->on_fire();
}

void GameMain::_skip_practice() {
    if (state != PRACTICE) return;
    // The strike starts from wherever the cue is in its swing, so the cue does not jump. This has
    // to be read before state_t is cleared.
    _strike_gap0 = _practice_gap(state_t);
    state_t = 0.0;
    _enter(STRIKE);
}

// An early return leaves the state at STRIKE. process() then finds the strike still complete on
// the next frame and calls again, so waiting for the server needs no timer of its own.
void GameMain::_start_roll() {
    if (online) {
        std::optional<ShotResult> r = online->take_result();
        if (!r) return;  // the cue waits at the ball until the server's result is here
        res = std::move(r);
    } else {
        const BallState* cb = ball_by_id(cue_id());
        if (!cb) return;
        // The input's shot: the bar speed with the stroke's factor, as a shot message has it.
        res = StrokeType::simulate(sim, balls, cue_id(), input.shot(), FRAME_DT);
    }
    last_miscue = res->miscue;
    game_sound::restart_shot(sound);
    // Two clocks start here. play_t runs at the playback speed and drives the frames and sounds;
    // state_t runs in real time and drives the cue's follow-through.
    play_t = 0.0;
    state_t = 0.0;
    _enter(ROLL);
    if (last_miscue && hud) hud->show_message("미스큐", 3.0);
}

void GameMain::_end_roll() {
    // Taken before the verdict is applied, because match_state.current may name the other player
    // afterwards while the score message is about the one who shot.
    const int shooter = std::clamp(match_state.current, 0, 1);
    // Offline, the second step of the shot road: the result judged for the shooter's ball (a break as it
    // stood before the shot counter moves) and applied to the match. Online the server has judged it.
    std::optional<ShotOutcome> judged;
    if (!online)
        judged = ShotRoad::judge(res ? *res : ShotResult(), balls, cue_id(), is_break_shot(), match_state);
    // The new positions may replace balls only now, since judging needs them as they were before
    // the shot.
    if (judged) balls = judged->after;
    else if (res) balls = ShotRoad::at_rest(*res, balls);
    if (view) view->set_balls(balls);
    suggest_applied.reset();
    if (online) {
        last_verdict = online->last_verdict;
        online->sync_state();
    } else {
        // judged is always filled in this branch, because the code above fills it whenever there
        // is no online driver.
        last_verdict = judged->verdict;
        match_state = judged->state;
    }
    has_verdict = true;
    game_sound::chime(sound, last_verdict.scored);
    shots_done += 1;
    std::string msg = last_verdict.reason;
    if (last_verdict.scored) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "+1 득점  %d/%d", match_state.scores[shooter],
                      match_state.target_points);
        msg = buf;
        // The run is added from the second point on. With 4 of 10 points and a run of 3 the text
        // is "+1 득점  4/10 · 3연속".
        if (match_state.run[shooter] >= 2) {
            std::snprintf(buf, sizeof buf, " · %d연속", match_state.run[shooter]);
            msg += buf;
        }
    } else if (last_miscue) {
        // Equal names in both places mean one person playing alone, so there is no turn to hand
        // over.
        const bool single = match_state.player_names[0] == match_state.player_names[1];
        msg = single ? "미스큐" : "미스큐 — 차례 넘김";
    }
    // After the last shot nothing is shown here, as _enter_over() puts up the end text once the
    // JUDGE pause is over.
    if (!match_state.over && hud) {
        if (last_verdict.scored) hud->show_band(msg, 1.6, "score");
        else hud->show_message(msg, 1.6);
    }
    state_t = 0.0;
    _enter(JUDGE);
    if (hud) hud->enabled = false;
    std::printf("[판정] %s · 점수 %s 이닝 %s\n", msg.c_str(), list2(match_state.scores).c_str(),
                list2(match_state.innings).c_str());
    // Without the flush, output sent to a pipe could sit in the buffer long after the shot.
    std::fflush(stdout);
}

void GameMain::_play_end_jingle() {
    const int w = match_state.winner();
    const int m = me_index();
    // With an own player a result of -1 stays silent, as neither tune would fit. Without one, the
    // winning tune plays for any result.
    if (w == -1 && m >= 0) return;
    game_sound::jingle(*this, (m < 0 || w == m) ? "win" : "lose");
}

void GameMain::_enter_over() {
    _enter(OVER);
    _play_end_jingle();
    // The text stays for ten minutes unless another message takes its place or restart() clears
    // it.
    if (hud) hud->show_message(end_text(), 600.0);
}

// Drops a shot without judging it. The score and the shot count stay as they are, and balls still
// holds the positions from before the shot because the roll only draws copies.
void GameMain::back_to_aim() {
    game_sound::stop_shot(sound);
    res.reset();
    state_t = 0.0;
    _enter(AIM);
    if (hud) hud->enabled = true;
    _preview_dirty = true;
}

void GameMain::enter_over() { _enter_over(); }

void GameMain::_after_judge() {
    if (match_state.over) {
        _enter_over();
        return;
    }
    time_left = SHOT_SECONDS;
    state_t = 0.0;
    _enter(AIM);
    if (hud) hud->enabled = true;
    target_id = -1;
    // The turn has already moved on in match_state, so this loads the values of the player about
    // to shoot.
    _restore_turn_input();
    _preview_dirty = true;
}

// Puts a foul verdict through the match without a shot: the balls stay where they are and
// shots_done does not move, so offline an unplayed break is still open afterwards.
void GameMain::_time_out() {
    ShotVerdict v;
    v.foul = true;
    v.reason = "시간 초과";
    last_verdict = v;
    has_verdict = true;
    match_state.apply(v);
    if (hud) hud->show_message("시간 초과", 2.0);
    // Has to follow apply(), so that the slot read is that of whoever is to play now.
    _restore_turn_input();
    time_left = SHOT_SECONDS;
    _preview_dirty = true;
    // This can leave AIM, which is why process() checks the state again after the call.
    if (match_state.over) _enter_over();
}

void GameMain::restart() {
    tools_used = false;
    if (place_editor) close_place(false);
    placed.reset();
    _new_match();
    if (hud) {
        hud->message = "";
        hud->message_t = 0;
    }
    // An empty key makes the next _turn_band() call see a new turn, and the cleared _turn_seen
    // marks it as the first one, so a shared-screen match starts without a turn band.
    _turn_key.clear();
    _turn_seen = false;
    shots_done = 0;
    _history.clear();
    input.set_tip(0.0, 0.0);
    // Cleared before seeding, because seeding keeps the entries it finds. The new ones take the
    // elevation and stroke now in the input, with the power at TURN_POWER.
    _turn_mem.clear();
    _seed_turn_input();
    _new_rack();
    time_left = SHOT_SECONDS;
    res.reset();
    state_t = 0.0;
    _enter(AIM);
    if (hud) hud->enabled = true;
}

// ---------------------------------------------------------------------------------------------
// Per-frame update

void GameMain::_fit_table() {
    // Runs ahead of _feed_hud() in each frame, so the screen positions worked out there already
    // use the new fit.
    if (!view || !hud || !tree()) return;
    Vec2f sz = tree()->canvas_size();
    // The size_changed signal sets the key to {-1, -1}, which no canvas matches, so the next frame
    // does a full layout.
    if (sz.x >= 1 && !(sz == _fit_key)) {
        _fit_key = sz;
        set_rect({0, 0, sz.x, sz.y});
        hud->set_rect({0, 0, sz.x, sz.y});
        hud->set_canvas_size(sz);
        hud->layout();
        // No real table area equals this value, so the block below runs after every resize even
        // when the area itself came out the same.
        _fit_area = {-1, -1, 0, 0};
    }
    // The table follows the HUD's table area, which also moves when the match chat's strip comes or goes.
    if (sz.x >= 1 && !(hud->table_area == _fit_area)) {
        _fit_area = hud->table_area;
        Rect2f A = hud->table_area;
        double s = Hud::table_scale_in(A);
        // The scale is a divisor below, so a scale of zero or less is replaced by 1.
        if (s <= 0) s = 1;
        Rect2f tr = TableView::TABLE_RECT;
        Vec2f tc = tr.center();
        // Finds the part of the picture to show so that the table's centre lands on the middle of
        // the area. With a 1000 x 500 canvas, an area centred at (600, 250) and scale 2, off is
        // (50, 0) and the frame is 500 x 250, centred 50 units left of the table. The table then
        // sits 50 x 2 = 100 pixels right of the canvas middle, at 600.
        Vec2f off = (A.center() - sz * 0.5f) / static_cast<float>(s);
        Vec2f fsize = sz / static_cast<float>(s);
        Vec2f c = tc - off;
        view->set_rect({0, 0, sz.x, sz.y});
        view->set_fit_frame({c.x - fsize.x * 0.5f, c.y - fsize.y * 0.5f, fsize.x, fsize.y});
        // Margins between the area and the canvas edges: top and bottom here, left and right in
        // the next line.
        view->cue_inset = {A.y, sz.y - A.bottom()};
        view->cue_inset_lr = {A.x, sz.x - A.right()};
    }
    // Rectangles the magnifier must keep clear of.
    std::vector<Rect2f> blocks{hud->panel_rect, hud->bottom_rect};
    for (const auto& id : hud->visible_ids()) blocks.push_back(hud->button_rect(id));
    if (online && online->chat && online->chat->visible) {
        blocks.push_back(online->chat->win_rect);
        if (online->chat->menu_open) blocks.push_back(online->chat->menu_rect);
    }
    view->mag_block_rects = blocks;
    // No place on the table is clear of the online result window: no magnifier (nor aim) under it.
    if (online && online->result_shown()) view->set_aim(false);
    if (ball_by_id(cue_id())) {
        Vec2 d = disp_dir();
        view->set_cue_view(cue_view_on(), Vec2f{static_cast<float>(d.x), static_cast<float>(-d.y)},
                           state == AIM);
    }
}

double GameMain::ball_r_screen() const {
    // A fixed 12 pixels is used as long as there is no view to measure with.
    if (!view) return 12.0;
    return TableView::BALL_R * view->_zoom_px() / view->px_scale;
}

void GameMain::_feed_hud() {
    if (!hud) return;
    // Target balls.
    std::vector<int> ids = object_ids();
    // Target balls are offered only with exactly three balls on the table; any other number gives
    // an empty list.
    hud->target_balls = balls.size() == 3 ? ids : std::vector<int>{};
    hud->target_sel = target_id;
    hud->ball_r_px = static_cast<float>(ball_r_screen());
    // Cleared on each call, so outside AIM no old positions are left behind.
    hud->target_screen.clear();
    if (state == AIM && view)
        for (int id : ids)
            if (const BallState* b = ball_by_id(id)) hud->target_screen[id] = screen_of(b->pos);
    hud->placing = place_editor != nullptr;
    hud->place_active = placed.has_value();
    // A layout without a name is passed as one space, because an empty string means that no layout
    // is placed.
    hud->place_layout_name =
        placed ? (placed->name.empty() ? std::string(" ") : placed->name) : std::string();
    // Settings, tools and mode.
    hud->undo_on = undo_on;
    hud->undo_count = undo_count();
    hud->owner_tools = owner_tools;
    hud->lesson = is_lesson();
    const bool driver_lock = (ai && ai->locks_input()) || (online && online->locks_input());
    // Offline the break lasts until the first shot has been judged; online the driver decides.
    const bool break_now = online ? online->break_pending : shots_done == 0;
    hud->break_open = state == AIM && break_now && !driver_lock;
    hud->break_side = break_side;
    hud->time_left = time_left;
    // Worked out again on each call, so a lock that comes or goes during AIM takes effect without
    // a state change.
    hud->enabled = state == AIM && !input_locked();
}

void GameMain::_turn_band() {
    if (!hud) return;
    const int me = me_index();
    hud->me_index = me;
    hud->my_turn = me < 0 || match_state.current == me;
    if (state != AIM || match_state.over) return;
    if (ai && ai->dialog_open) return;
    if (pro_replay) return;
    char key[64];
    // The key joins the player and both inning counts, such as "0/3/2". A shot that changes none
    // of the three leaves the key alone and shows no band.
    std::snprintf(key, sizeof key, "%d/%d/%d", match_state.current, match_state.innings[0],
                  match_state.innings[1]);
    if (_turn_key == key) return;
    _turn_key = key;
    const bool first = !_turn_seen;
    // Set before the lesson check, so a turn first met in a lesson counts as seen too.
    _turn_seen = true;
    if (is_lesson()) return;
    const int cur = std::clamp(match_state.current, 0, 1);
    const std::string& name = match_state.player_names[cur];
    if (me < 0) {
        if (!first) hud->show_band(name + " 차례", Hud::BAND_SEC, "info");
        return;
    }
    if (cur == me) return;
    char buf[160];
    // The own score comes first whichever seat we have: for me = 1 and scores 4 and 7 the band
    // reads "7 : 4".
    std::snprintf(buf, sizeof buf, "%s 차례  %d : %d", name.c_str(), match_state.scores[me],
                  match_state.scores[1 - me]);
    std::string plain = name;
    const std::string tag = "(AI)";
    // Takes a closing "(AI)" and then trailing spaces off, so the persona check gets the bare
    // name. The band still shows the full one.
    if (plain.size() >= tag.size() && plain.compare(plain.size() - tag.size(), tag.size(), tag) == 0)
        plain = plain.substr(0, plain.size() - tag.size());
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    hud->show_band(buf, Hud::BAND_SEC, game_sound::is_persona_name(plain) ? "daruv" : "info");
}

void GameMain::process(double dt) {
    ++_frame;
    // 1. Music for the screen.
    const char* track = "match";
    if (!online && ai && ai->dialog_open) track = "title";
    else if (is_lesson()) track = "lesson";
    game_sound::want_music(*this, track);
    // 2. Nothing more while loading or while a replay owns the screen.
    if (state == LOADING || pro_replay) return;
    // 3. Target highlight.
    _target_hl = std::max(0.0, _target_hl - dt);
    // 4. Smooth the drawn aim.
    if (state == AIM || state == STRIKE) {
        // Wrapping takes the short way round: from 170 to -170 the difference is 20 degrees, not
        // -340.
        double d = wrap180(input.aim_deg - _disp_deg);
        // Ends the approach exactly, since the exponential step alone only gets ever closer. That
        // step uses dt, so the speed does not depend on the frame rate: after one AIM_FOLLOW_TAU
        // about 63% of the way is done.
        if (std::fabs(d) < 0.001) _disp_deg = input.aim_deg;
        else _disp_deg = wrap180(_disp_deg + d * (1.0 - std::exp(-dt / AIM_FOLLOW_TAU)));
    } else {
        _disp_deg = input.aim_deg;
    }
    // 5. Table fit and cue camera.
    _fit_table();
    // 6-7. HUD fields.
    _feed_hud();
    _update_phys_view(dt);
    // 8. Turn band.
    _turn_band();
    // 9. Suggestions.
    _poll_suggest();
    // 10. The state machine.
    switch (state) {
        case AIM: {
            if (!online && time_limit_on) {
                time_left -= dt;
                if (time_left <= 0.0) {
                    _time_out();
                    if (state != AIM) break;
                }
            }
            // While balls are being placed only the balls are drawn. A preview asked for in the
            // meantime stays flagged until the editor is closed.
            if (place_editor) {
                if (view) {
                    view->set_balls(balls);
                    view->set_cue(false);
                    view->set_aim(false);
                }
                break;
            }
            _preview_cd -= dt;
            // A change during the cooldown is not lost: the flag stays up and is taken when the
            // time has run out.
            if (_preview_dirty && _preview_cd <= 0.0) {
                _update_preview();
                _preview_cd = PREVIEW_EVERY;
            }
            if (view) view->set_balls(balls);
            _show_cue_at_gap(_rest_gap());
            break;
        }
        case PRACTICE: {
            state_t += dt;
            if (view) {
                view->set_balls(balls);
                view->set_aim(false);
            }
            const StrokeInfo& si = StrokeType::info(input.stroke);
            // Whole swings end at the rest gap, so the strike can start there without a jump. Two
            // strokes of 1.2 s would take 2.4 s.
            if (state_t >= si.practice_period * practice_count) {
                _strike_gap0 = _rest_gap();
                state_t = 0.0;
                _enter(STRIKE);
                _show_cue_at_gap(_strike_gap0);
            } else {
                _show_cue_at_gap(_practice_gap(state_t));
            }
            break;
        }
        case STRIKE: {
            state_t += dt;
            const StrokeInfo& si = StrokeType::info(input.stroke);
            double k = std::clamp(state_t / si.strike_sec, 0.0, 1.0);
            // The square makes the cue start slowly and speed up to the ball, ending 4 mm past the
            // contact point. From a gap of 0.145, halfway through the time it is at 0.145 - 0.149
            // x 0.25, about 0.108.
            double gap = _strike_gap0 + (-0.004 - _strike_gap0) * k * k;
            if (view) {
                view->set_balls(balls);
                view->set_aim(false);
            }
            _show_cue_at_gap(gap);
            if (k >= 1.0) _start_roll();
            break;
        }
        case ROLL: {
            state_t += dt;
            play_t += dt * playback_speed;
            _show_frame(play_t);
            game_sound::play_until(sound, res ? &*res : nullptr, play_t);
            const StrokeInfo& si = StrokeType::info(input.stroke);
            // The follow-through goes on from the -0.004 where the strike ended, so the cue moves
            // smoothly through the change of state.
            if (state_t < si.follow_sec) _show_cue_at_gap(-0.004 - state_t * si.follow_mps);
            else if (view) view->set_cue(false);
            // The end is measured in playback time: at speed 2 a roll of 6 s is over after 3 s.
            if (res && play_t >= res->duration) _end_roll();
            break;
        }
        case JUDGE: {
            state_t += dt;
            if (view) view->set_cue(false);
            // The verdict stays up for JUDGE_SECONDS before the next turn or the end screen; the
            // match itself was already updated in _end_roll().
            if (state_t >= JUDGE_SECONDS) _after_judge();
            break;
        }
        case OVER:
            if (view) view->set_cue(false);
            break;
        default: break;
    }
}
