// Undo, racking, the break side, lesson mode and the hooks of the lesson tools.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/game_main.h"
#include "game/game_sound.h"
#include "game/hud/hud.h"
#include "game/lesson_parts.h"
#include "game/offline/ai_player.h"
#include "game/overlay.h"
#include "game/panels/daruv_panel.h"
#include "game/screen_hooks.h"
#include "net/online_client.h"
#include "render/table_view.h"
#include "shot/stroke_type.h"

namespace {

// Builds a unit quaternion for a turn by angle in radians. Dividing by the length lets callers
// pass an axis of any length except zero; (0.3, 0.9, 0.2), for instance, has a length of about
// 0.97.
Quat axis_angle(Vec3 axis, double angle) {
    double l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    double s = std::sin(angle * 0.5) / l;
    Quat q;
    q.x = axis.x * s;
    q.y = axis.y * s;
    q.z = axis.z * s;
    q.w = std::cos(angle * 0.5);
    return q;
}

BallState ball_at(int id, Vec2 pos, Quat q = Quat{}) {
    BallState b;
    b.id = id;
    b.pos = pos;
    b.orientation = q;
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Undo

bool GameMain::can_undo() const {
    // Online the local history plays no part: undo_shot only sends a request, so there is at most
    // one step to offer and undo_count answers 1 or 0.
    if (online) return owner_tools && shots_done >= 1 && state == AIM;
    return undo_on && (is_lesson() || owner_tools) && !_history.empty() && state != LOADING;
}

int GameMain::undo_count() const {
    if (online) return (owner_tools && shots_done >= 1 && state == AIM) ? 1 : 0;
    if (owner_tools && !is_lesson()) return state != LOADING ? static_cast<int>(_history.size()) : 0;
    if (can_undo() || (undo_on && is_lesson())) return static_cast<int>(_history.size());
    return 0;
}

// Stores the table, the input and the match as they are now, so callers must run it before they
// change anything.
void GameMain::_push_undo() {
    UndoSnapshot s;
    s.balls = balls;
    s.aim = input.aim_deg;
    s.side = input.side;
    s.vert = input.vert;
    s.elev = input.elevation_deg;
    s.power = ShotInput::bar_to_plan(input.power);
    // Power is kept twice: the raw bar value with the curve it belongs to, and the planning value
    // for the case that the curve is changed before the undo.
    s.bar = input.power;
    s.bar_linear = ShotInput::linear.load();
    s.stroke = input.stroke;
    s.match = match_state;
    s.shots_done = shots_done;
    _history.push_back(std::move(s));
    while (static_cast<int>(_history.size()) > UNDO_MAX) _history.erase(_history.begin());
}

void GameMain::undo_shot() {
    // The input lock holds for undo too: nobody takes back a shot during the AI player's turn.
    if (input_locked() && !(online && owner_tools)) return;
    if (!can_undo()) return;
    if (!is_lesson()) tools_used = true;
    // Nothing changes locally here; the request goes out and the method ends.
    if (online) {
        if (online->client) online->client->send(Json::Value{{"t", "owner_tool"}, {"kind", "undo"}});
        return;
    }
    // Moved out before the pop, which destroys the entry in the history.
    UndoSnapshot s = std::move(_history.back());
    _history.pop_back();
    game_sound::stop_shot(sound);
    balls = s.balls;
    match_state = s.match;
    shots_done = s.shots_done;
    // These fields are written directly and not through the setters, so the changed signal is sent
    // by hand once all of them are in place.
    input.aim_deg = s.aim;
    input.side = s.side;
    input.vert = s.vert;
    input.elevation_deg = s.elev;
    // The same curve gives back the very bar value (the round trip through the planning curve may
    // differ in the last bit); after a change of curve the cue speed is what is kept.
    if (s.bar >= 0 && s.bar_linear == ShotInput::linear.load()) input.power = s.bar;
    else input.power = std::clamp(ShotInput::plan_to_bar(s.power), 0.0, 1.0);
    input.stroke = s.stroke;
    input.changed.emit();
    _disp_deg = input.aim_deg;
    suggest_applied.reset();
    target_id = -1;
    // The result and clock of the shot taken back are dropped before entering AIM, and the player
    // gets the full shot time again.
    res.reset();
    state_t = 0.0;
    time_left = SHOT_SECONDS;
    _enter(AIM);
    if (hud) {
        hud->enabled = true;
        hud->show_message("샷을 되돌렸어요", 1.5);
    }
    if (view) {
        view->set_balls(balls);
        view->set_aim(false);
    }
    _preview_dirty = true;
}

// ---------------------------------------------------------------------------------------------
// Rack and break

void GameMain::_new_rack() {
    const auto pos = MatchState::break_positions(match_state.cue_ball_ids[0], break_side);
    // Fixed starting turns, built once, so each rack shows the balls the same way round.
    static const Quat ORIENT[3] = {axis_angle({0.3, 0.9, 0.2}, 0.8), axis_angle({0.3, 1.0, 0.2}, 1.1),
                                   axis_angle({1.0, 0.4, -0.3}, 2.0)};
    balls.clear();
    for (int i = 0; i < 3; ++i) balls.push_back(ball_at(i, pos[i], ORIENT[i]));
    _preview_dirty = true;
    if (hud) close_suggest();
    suggest_applied.reset();
    if (view) view->set_balls(balls);
}

void GameMain::set_break_side(double side) {
    // The side can be changed only before the first shot, since _new_rack puts all balls back on
    // their break positions.
    if (state != AIM || shots_done > 0 || input_locked()) return;
    break_side = side >= 0 ? 1.0 : -1.0;
    _new_rack();
    _save_settings();
}

bool GameMain::is_break_shot() const {
    if (online) return online->break_pending;
    // A placed table is not a break even with no shots played. close_place and load_pro_shot also
    // raise shots_done to at least 1, which rules it out as well.
    return shots_done == 0 && !is_lesson() && !placed.has_value();
}

// ---------------------------------------------------------------------------------------------
// Lesson mode

bool GameMain::is_lesson() const { return ai && ai->lesson; }

void GameMain::set_lesson(bool on) {
    // Set first, because is_lesson() reads this flag and the calls below may depend on it.
    if (ai) ai->lesson = on;
    if (hud) hud->lesson = on;
    if (on) {
        // Saved only if nothing is saved yet. A second call with on would otherwise store the
        // lesson's own assists as the player's and lose the real ones.
        if (!lesson_prev_assist) lesson_prev_assist = assist.copy();
        set_assist(AssistOptions{});
    } else {
        close_suggest();
        if (place_editor) close_place(false);
        placed.reset();
        if (hud) hud->system_view_on = false;
        if (lesson_prev_assist) {
            set_assist(*lesson_prev_assist);
            lesson_prev_assist.reset();
        }
    }
    _preview_dirty = true;
    if (hud) hud->layout();
}

// ---------------------------------------------------------------------------------------------
// Placement editor

void GameMain::open_place() {
    if (place_editor || !is_lesson() || state != AIM || input_locked()) return;
    if (!ScreenHooks::make_place()) return;
    close_suggest();
    if (hud) hud->close_menu();
    // Taken before any edit. close_place needs it both ways: to put the table back on cancel, and
    // as the undo step when the new placement is played.
    _place_snap = PlaceSnap{balls, match_state.current};
    // The editor works with the fixed view. The automatic one is remembered in _place_view, where
    // -1 means nothing to restore, and comes back in close_place.
    if (view_setting == AUTO) {
        _place_view = AUTO;
        set_view_setting(FIXED);
    }
    std::unique_ptr<BallPlace> ed = ScreenHooks::make_place()();
    ed->cur_name = placed ? placed->name : "";
    // The editor is inserted right after the panel, or after the hud when there is no panel, which
    // fixes its place among the children.
    int at = (_daruv_panel ? _daruv_panel->index() : hud->index()) + 1;
    place_editor = add(std::move(ed), at);
    place_editor->finished.connect(this, [this](bool play) { close_place(play); });
    if (_daruv_panel) _daruv_panel->hide();
    target_id = -1;
    if (view) view->set_aim(false);
}

void GameMain::close_place(bool play) {
    if (!place_editor) return;
    if (play) {
        Placed p;
        for (int i = 0; i < 3; ++i)
            if (const BallState* b = ball_by_id(i)) p.pos[i] = b->pos;
        p.cue = cue_id();
        p.name = place_editor->cur_name;
        placed = p;
        // The undo step goes back to the table as it was when the editor opened.
        std::vector<BallState> edited = balls;
        int edited_cur = match_state.current;
        if (_place_snap) {
            // _push_undo copies the live members, so the old table and player are swapped in for
            // that one call and the edited ones are put back right after.
            balls = _place_snap->balls;
            match_state.current = _place_snap->current;
        }
        _push_undo();
        balls = edited;
        match_state.current = edited_cur;
        // From 0 this becomes 1, and 5 stays 5. A count above zero stops set_break_side from
        // racking over the placement; an undo brings back the old count from the snapshot.
        shots_done = std::max(shots_done, 1);
    } else if (_place_snap) {
        balls = _place_snap->balls;
        match_state.current = _place_snap->current;
    }
    _place_snap.reset();
    BallPlace* ed = place_editor;
    // The pointer is cleared first, so a second call returns at the top. The call can come from
    // the editor's own finished signal, hence queue_free and not a delete on the spot.
    place_editor = nullptr;
    ed->queue_free();
    if (_daruv_panel) _daruv_panel->show();
    if (_place_view >= 0) {
        set_view_setting(_place_view);
        _place_view = -1;
    }
    target_id = -1;
    suggest_applied.reset();
    _disp_deg = input.aim_deg;
    if (view) view->set_balls(balls);
    _preview_dirty = true;
    if (hud) hud->layout();
}

void GameMain::place_again() {
    if (!placed || state != AIM || input_locked()) return;
    // The undo step has to be stored before place_apply moves the balls. Power returns to that of
    // the last shot, while the aim stays where the player left it.
    _push_undo();
    place_apply(placed->pos, placed->cue);
    input.set_power(_last_fire_power);
    target_id = -1;
    if (hud) hud->show_message("같은 배치로 다시", 1.2);
}

void GameMain::set_place_cue(int id) {
    // Hands the turn to the player who owns this cue ball. An id that belongs to neither leaves
    // the turn unchanged.
    for (int p = 0; p < 2; ++p)
        if (match_state.cue_ball_ids[p] == id) match_state.current = p;
    _preview_dirty = true;
}

void GameMain::place_reset() {
    const auto pos = MatchState::break_positions(cue_id(), break_side);
    for (int i = 0; i < 3; ++i) {
        BallState* b = ball_by_id(i);
        if (!b) continue;
        b->pos = pos[i];
        b->vel = {0, 0};
        b->ang_vel = {0, 0, 0};
        b->motion = 0;
    }
    if (view) view->set_balls(balls);
    place_changed();
}

// Puts three balls on the given spots, at rest, and creates those that are missing. Ids 0 and 2
// with 1 missing give the order 0, 2, 1, which the sort below turns into 0, 1, 2. Each ball is
// looked up anew in every round because push_back can move the list in memory.
void GameMain::place_apply(const std::array<Vec2, 3>& pos, int cue) {
    for (int i = 0; i < 3; ++i) {
        BallState* b = ball_by_id(i);
        if (!b) {
            balls.push_back(ball_at(i, pos[i]));
            continue;
        }
        b->pos = pos[i];
        b->vel = {0, 0};
        b->ang_vel = {0, 0, 0};
        b->motion = 0;
    }
    std::sort(balls.begin(), balls.end(), [](const BallState& a, const BallState& b) { return a.id < b.id; });
    set_place_cue(cue);
    if (view) view->set_balls(balls);
    place_changed();
}

void GameMain::place_changed() {
    _preview_dirty = true;
    suggest_applied.reset();
}

void GameMain::sound_tick() { game_sound::tick(sound); }

// Moves only balls that are already there, unlike place_apply, and leaves the turn alone. An open
// or running suggestion search belongs to the old layout, so it is closed.
void GameMain::set_layout(const std::array<Vec2, 3>& pos) {
    for (int i = 0; i < 3; ++i) {
        BallState* b = ball_by_id(i);
        if (!b) continue;
        b->pos = pos[i];
        b->vel = {0, 0};
        b->ang_vel = {0, 0, 0};
        b->motion = 0;
    }
    if (view) view->set_balls(balls);
    _preview_dirty = true;
    close_suggest();
    suggest_applied.reset();
}

// ---------------------------------------------------------------------------------------------
// Pro-shot replay

void GameMain::open_pro_replay() {
    if (pro_replay || !is_lesson() || state != AIM || input_locked()) return;
    if (!ScreenHooks::make_replay()) return;
    close_suggest();
    std::unique_ptr<ProReplay> r = ScreenHooks::make_replay()();
    // The replay opens at the shot where it was last closed; _on_pro_closed stores that index.
    r->idx = _pro_last;
    pro_replay = add(std::move(r));
    pro_replay->closed.connect(this,
                               [this](std::optional<ProShot> retry) { _on_pro_closed(std::move(retry)); });
    if (hud) hud->hide();
    if (overlay) overlay->hide();
}

void GameMain::_on_pro_closed(std::optional<ProShot> retry) {
    if (!pro_replay) return;
    // Read before the pointer is cleared on the next line.
    _pro_last = pro_replay->idx;
    pro_replay = nullptr;
    if (hud) hud->show();
    if (overlay) overlay->show();
    if (retry) load_pro_shot(*retry);
    if (view) view->set_balls(balls);
    _preview_dirty = true;
}

void GameMain::load_pro_shot(const ProShot& s) {
    _push_undo();
    const int m = cue_id();
    const int o = 1 - m;
    std::array<Vec2, 3> pos{};
    for (int i = 0; i < 3 && i < static_cast<int>(s.start.size()); ++i) pos[i] = s.start[i];
    // Gives the player at the table the shot's cue position. With m = 0 and s.cue = 1, ball 0
    // takes start[1] and ball 1 takes start[0], while ball 2 keeps its place. This works because
    // cue balls have ids 0 and 1.
    if (s.cue != m && s.cue >= 0 && s.cue <= 1 && s.start.size() >= 2) {
        pos[m] = s.start[s.cue];
        pos[o] = s.start[1 - s.cue];
    }
    balls.clear();
    for (int i = 0; i < 3; ++i) balls.push_back(ball_at(i, pos[i]));
    const Shot fit = s.shot("0.14");
    input.set_stroke(fit.stroke);
    input.set_aim_deg(fit.aim_deg);
    input.set_tip(fit.side, fit.vert);
    input.set_elevation(fit.elevation_deg);
    // The shot holds a cue speed, so it is converted to a bar value under the power curve now in
    // force.
    input.set_power(ShotInput::bar_for_speed(fit.speed));
    _disp_deg = input.aim_deg;
    shots_done = std::max(shots_done, 1);
    target_id = -1;
    suggest_applied.reset();
    char buf[128];
    std::snprintf(buf, sizeof buf, "프로 샷 %d · 같은 값으로 맞춤", s.id);
    std::string msg = buf;
    // The values were fitted for cloth level 0; on another level the message says so, because the
    // same input will not run the same way.
    if (cloth_level != 0) msg += " (천 '빠름' 아님)";
    if (hud) hud->show_message(msg, 4.0);
    if (view) view->set_balls(balls);
    _preview_dirty = true;
}
