// The game screen's own input: aiming with the pointer, picking an object ball and a thickness,
// keys, the HUD's command ids, the back chain, the exit confirmation and quitting.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/node.h"
#include "engine/scene_tree.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/text_edit.h"
#include "game/game_main.h"
#include "game/game_sound.h"
#include "game/hud/hud.h"
#include "game/lesson_parts.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "net/online_client.h"
#include "render/table_view.h"
#include "shot/stroke_type.h"

namespace {

// Rounds to the nearest hundredth of a degree, so 12.3456 becomes 12.35. Only aims computed from a
// thickness preset pass through it; drags and nudges go to the input unrounded.
double snap001(double deg) { return std::round(deg * 100.0) / 100.0; }

// Returns string literals, so the pointer stays valid without being freed. Buttons and touches are
// split by their pressed flag, and types without a case give "other".
const char* kind_name(const InputEvent& ev) {
    switch (ev.type) {
        case InputType::MOUSE_BUTTON: return ev.pressed ? "press" : "release";
        case InputType::MOUSE_MOTION: return "motion";
        case InputType::MOUSE_WHEEL: return "wheel";
        case InputType::TOUCH: return ev.pressed ? "touch_down" : "touch_up";
        case InputType::TOUCH_DRAG: return "drag";
        default: return "other";
    }
}
}  // namespace

// The result is sorted by id, whatever order the balls are stored in. The 1 and 2 keys and the
// "tgt:" buttons index into it, and the tie rule in pick_at() needs the ascending order.
std::vector<int> GameMain::object_ids() const {
    std::vector<int> out;
    const int c = cue_id();
    for (const auto& b : balls)
        if (b.id != c) out.push_back(b.id);
    std::sort(out.begin(), out.end());
    return out;
}

// Turns the line between the ball centres by the angle that makes the aim line pass 2R(1 - f)
// beside the object ball's centre. For f = 0.5 the offset is R; at a distance of 20R that is
// asin(0.05), about 2.87 degrees, added for the left presets and subtracted for the right ones. If
// either ball is missing, the present aim comes back unchanged.
double GameMain::thick_angle(int id, int i) const {
    const BallState* cb = ball_by_id(cue_id());
    const BallState* ob = ball_by_id(id);
    if (!cb || !ob) return input.aim_deg;
    const Thick& t = THICK[std::clamp(i, 0, 6)];
    Vec2 c{ob->pos.x - cb->pos.x, ob->pos.y - cb->pos.y};
    // The floor prevents a division by zero when both centres coincide.
    double len = std::max(std::hypot(c.x, c.y), 1e-6);
    // Limiting the ratio to 1 keeps asin in its domain when the balls are closer than the offset;
    // the angle then stops at 90 degrees.
    double off = std::asin(std::clamp(2.0 * R * (1.0 - t.f) / len, 0.0, 1.0));
    return (std::atan2(c.y, c.x) + t.sign * off) * 180.0 / std::numbers::pi;
}

// Tests the state but not input_locked(); the pointer and command paths here test the lock before
// calling. Every selection starts again from the full-ball preset, even when the same ball is
// picked twice.
void GameMain::select_target(int id) {
    if (state != AIM) return;
    if (!ball_by_id(id) || id == cue_id()) return;
    target_id = id;
    _thick_idx = 0;
    _target_hl = 1.2;
    input.set_aim_deg(snap001(thick_angle(id, 0)));
}

void GameMain::cycle_thickness(int step) {
    if (target_id < 0 || state != AIM || !ball_by_id(target_id)) return;
    // The double modulo keeps the index in 0 to 6 for negative steps too, since % keeps the sign
    // of its left operand: from 0 with step -1, -1 + 7 gives 6, the last preset.
    _thick_idx = ((_thick_idx + step) % 7 + 7) % 7;
    _target_hl = 1.2;
    // The angle is worked out afresh from the current ball positions, not from the previous
    // preset.
    input.set_aim_deg(snap001(thick_angle(target_id, _thick_idx)));
    if (hud) hud->show_message(std::string("두께 ") + THICK_NAMES[_thick_idx], 1.2);
}

int GameMain::pick_at(Vec2f p) const {
    // A ball drawn with a 10 px radius would reach only 25 px, so the 40 px minimum applies; at a
    // 20 px radius the reach is 50 px. Where two reaches overlap, the nearer centre wins.
    const double reach = std::max(ball_r_screen() * PICK_R_MUL, PICK_MIN_PX);
    int best = -1;
    double best_d = 1e30;
    for (int id : object_ids()) {
        const BallState* b = ball_by_id(id);
        if (!b) continue;
        Vec2f s = screen_of(b->pos);
        double d = std::hypot(double(s.x - p.x), double(s.y - p.y));
        // Ascending ids: "<=" lets the later (higher) id win a tie.
        if (d <= reach && d <= best_d) {
            best = id;
            best_d = d;
        }
    }
    return best;
}

void GameMain::_aim_at_screen(Vec2f p) {
    // A freely aimed line no longer matches a preset, so the target is dropped. cycle_thickness()
    // then does nothing until a ball is selected again.
    target_id = -1;
    const BallState* cb = ball_by_id(cue_id());
    if (!cb) return;
    input.set_aim_point(cb->pos, meters_at(p));
}

void GameMain::_log_pointer(const InputEvent& ev) {
    if (!ev.is_pointer()) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "ev %s pos=(%.1f, %.1f) dev=%d mask=%d f=%lld", kind_name(ev), ev.pos.x,
                  ev.pos.y, ev.is_touch() ? ev.index : 0, ev.button_mask, static_cast<long long>(_frame));
    evlog.emplace_back(buf);
    // Dropping the oldest 200 at once, when the 401st entry arrives, leaves 201 and avoids
    // shifting the whole vector on every event.
    if (evlog.size() > 400) evlog.erase(evlog.begin(), evlog.begin() + 200);
}

void GameMain::_on_any_input(InputEvent& ev) {
    // Every event passes here first: count touches, log pointers.
    if (ev.type == InputType::TOUCH) {
        // Keeping finger indices in a set means a repeated press of the same finger counts once,
        // and releasing an unknown one changes nothing.
        if (ev.pressed) _touches.insert(ev.index);
        else _touches.erase(ev.index);
        _touch_count = static_cast<int>(_touches.size());
        // A second finger ends the aiming drag. Lifting it does not resume the drag; a new press
        // is needed.
        if (_touch_count >= 2) _aiming = false;
    }
    _log_pointer(ev);
}

void GameMain::unhandled_input(InputEvent& ev) {
    if (pro_replay) return;
    if (ev.type == InputType::KEY) {
        // A text field (the match chat's, the companion's) lets the keys it types as text pass on: while
        // one holds the focus they are its own, not commands (Space would fire, A and D move the tip).
        Control* f = tree() ? tree()->focus_owner() : nullptr;
        if (dynamic_cast<LineEdit*>(f) || dynamic_cast<TextEdit*>(f)) return;
        // Key releases are dropped here, and the return below keeps key events out of the pointer
        // code.
        if (ev.pressed) _on_key(ev);
        return;
    }
    // Pointer aiming: the left button, or a single touch arriving as the emulated primary pointer.
    if (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT) {
        if (ev.pressed) {
            // During practice a press only skips the practice strokes. It returns in either case,
            // so the same press never also starts an aim.
            if (state == PRACTICE) {
                if (!input_locked()) {
                    _skip_practice();
                    ev.handled = true;
                }
                return;
            }
            if (state != AIM || _touch_count >= 2 || input_locked()) return;
            _aiming = true;
            int hit = pick_at(ev.pos);
            if (hit >= 0) {
                select_target(hit);
                // Cleared so that small movements after picking a ball do not pull the aim off the
                // preset just set.
                _aiming = false;
                ev.handled = true;
                return;
            }
            _drag_accum = 0.0;
            _drag_live = false;
            _last_pt = ev.pos;
            // In the cue view a press alone leaves the aim as it is, because dragging there turns
            // it by relative movement. In the other view the aim jumps to the pressed point at
            // once.
            if (!(view && view->cue_view)) _aim_at_screen(ev.pos);
            ev.handled = true;
        } else {
            _aiming = false;
        }
        return;
    }
    if (ev.type == InputType::MOUSE_MOTION && _aiming) {
        // Checked again on each movement, since the state, the lock or the touch count may have
        // changed since the press.
        if (_touch_count >= 2 || state != AIM || input_locked()) {
            _aiming = false;
            return;
        }
        if (view && view->cue_view) {
            double dx = ev.rel.x;
            // Movement is summed with its sign until it reaches 4 px, so jitter to and fro cancels
            // out. The whole sum is then applied: after +3 and +2 the first event does nothing and
            // the second turns the aim by 5 px.
            if (!_drag_live) {
                _drag_accum += dx;
                if (std::fabs(_drag_accum) < CUE_DRAG_DEAD) return;
                _drag_live = true;
                dx = _drag_accum;
            }
            target_id = -1;
            // Sideways pixels over forward pixels are taken as an angle in radians. With 600 px
            // forward, a 10 px drag gives about 0.95 degrees, and 1.43 after the gain of 1.5. The
            // minimum of 1 prevents a division by zero.
            double fwd = std::max(1.0, double(view->cue_forward_px()));
            input.nudge_aim_deg(dx / fwd * 180.0 / std::numbers::pi * CUE_DRAG_GAIN);
        } else {
            // Distance is measured from the last point applied, not the last event, so jitter is
            // ignored while a slow drag still moves the aim once it adds up to 2.5 px.
            if (ev.pos.distance_to(_last_pt) >= AIM_HOLD_PX) {
                _last_pt = ev.pos;
                _aim_at_screen(ev.pos);
            }
        }
        ev.handled = true;
    }
}

void GameMain::_on_key(const InputEvent& ev) {
    // An open dialog (first screen, exit confirmation, HUD menu, result panel) takes its navigation keys.
    if (pad && pad->dialog_key(ev)) return;
    const bool shift = ev.mods & KeyMod::SHIFT;
    const bool ctrl = ev.mods & (KeyMod::CTRL | KeyMod::META);
    // Commands sent through this wrapper are silently ignored unless the state is AIM and input is
    // unlocked. The other keys call their functions directly.
    auto aim = [this](auto f) { _if_aim(f); };
    switch (ev.key) {
        // Shift makes the aim step coarser, 1 degree instead of 0.1, but the power step of the up
        // and down keys finer, 0.01 instead of 0.05.
        case Key::LEFT: aim([&] { input.nudge_aim_deg(shift ? 1.0 : 0.1); }); break;
        case Key::RIGHT: aim([&] { input.nudge_aim_deg(shift ? -1.0 : -0.1); }); break;
        case Key::A: aim([&] { input.nudge_tip(-0.05, 0); }); break;
        case Key::D: aim([&] { input.nudge_tip(0.05, 0); }); break;
        case Key::W: aim([&] { input.nudge_tip(0, 0.05); }); break;
        case Key::S: aim([&] { input.nudge_tip(0, -0.05); }); break;
        case Key::Q: aim([&] { input.set_elevation(input.elevation_deg - 1.0); }); break;
        case Key::E: aim([&] { input.set_elevation(input.elevation_deg + 1.0); }); break;
        case Key::UP: aim([&] { input.set_power(input.power + (shift ? 0.01 : 0.05)); }); break;
        case Key::DOWN: aim([&] { input.set_power(input.power - (shift ? 0.01 : 0.05)); }); break;
        case Key::SPACE:
        case Key::ENTER:
        case Key::KP_ENTER:
            // After a match these keys restart it, but only offline and with no first-screen
            // dialog open. In every other state the press goes to fire() without the aiming check.
            if (state == OVER) {
                if (!online && !(ai && ai->dialog_open)) restart();
            } else {
                fire(input.power);
            }
            break;
        case Key::R: undo_shot(); break;
        case Key::Z:
            if (ctrl) undo_shot();
            break;
        case Key::T: aim([&] { input.set_stroke(StrokeType::next(input.stroke)); }); break;
        case Key::N1:
        case Key::N2:
            aim([&] {
                auto ids = object_ids();
                size_t i = ev.key == Key::N1 ? 0 : 1;
                // The bounds check makes the key do nothing when there are fewer object balls than
                // its number.
                if (i < ids.size()) select_target(ids[i]);
            });
            break;
        case Key::F1: aim([&] { input.set_stroke(0); }); break;
        case Key::F2: aim([&] { input.set_stroke(1); }); break;
        case Key::F3: aim([&] { input.set_stroke(2); }); break;
        case Key::F4: aim([&] { input.set_stroke(3); }); break;
        case Key::RIGHTBRACKET: aim([&] { cycle_thickness(1); }); break;
        case Key::LEFTBRACKET: aim([&] { cycle_thickness(-1); }); break;
        case Key::V: set_view_setting(view_setting == AUTO ? FIXED : AUTO); break;
        case Key::G: start_suggest(); break;
        case Key::M:
            if (!online && ai) ai->open_first_screen();
            break;
        case Key::EQUALS:
        case Key::PLUS:
        case Key::KP_PLUS:
            // Zooms about the middle of the canvas. The factors 1.25 and 0.8 are reciprocals, so
            // one step in and one step out cancel.
            if (view && tree()) view->zoom_at(tree()->canvas_size() * 0.5f, 1.25f);
            break;
        case Key::MINUS:
        case Key::KP_MINUS:
            if (view && tree()) view->zoom_at(tree()->canvas_size() * 0.5f, 0.8f);
            break;
        case Key::ESCAPE:
        case Key::BACK: on_back(); break;
        default: return;
    }
}

void GameMain::_on_button(const std::string& id) {
    auto aim = [this](auto f) { _if_aim(f); };
    // rfind with start position 0 is a prefix test. The number begins at character 10, right after
    // the prefix; text that does not parse is ignored, and a fraction is cut off by the cast.
    if (id.rfind("cloth:set:", 0) == 0) {
        double n;
        if (Args::parse_double(id.substr(10), n)) set_cloth_level(static_cast<int>(n));
        return;
    }
    if (id.rfind("cloth:pw:", 0) == 0) {
        // Only the exact text "1" selects the linear curve; anything else turns it off.
        set_power_curve(id.substr(9) == "1");
        return;
    }
    // Ids are compared whole, and an unknown one falls through without effect. The power buttons
    // round to hundredths so that repeated steps do not build up floating-point error: 0.704 plus
    // a step becomes 0.71.
    if (id == "aim+1.0") aim([&] { input.nudge_aim_deg(1.0); });
    else if (id == "aim+0.1" || id == "ar:aim+") aim([&] { input.nudge_aim_deg(0.1); });
    else if (id == "aim-0.1" || id == "ar:aim-") aim([&] { input.nudge_aim_deg(-0.1); });
    else if (id == "aim-1.0") aim([&] { input.nudge_aim_deg(-1.0); });
    else if (id == "ar:tx-") aim([&] { input.nudge_tip(-0.05, 0); });
    else if (id == "ar:tx+") aim([&] { input.nudge_tip(0.05, 0); });
    else if (id == "ar:ty+") aim([&] { input.nudge_tip(0, 0.05); });
    else if (id == "ar:ty-") aim([&] { input.nudge_tip(0, -0.05); });
    else if (id == "ar:pw+") aim([&] { input.set_power(std::round((input.power + 0.01) * 100.0) / 100.0); });
    else if (id == "ar:pw-") aim([&] { input.set_power(std::round((input.power - 0.01) * 100.0) / 100.0); });
    else if (id == "ar:el+") aim([&] { input.set_elevation(input.elevation_deg + 0.5); });
    else if (id == "ar:el-") aim([&] { input.set_elevation(input.elevation_deg - 0.5); });
    else if (id == "menu" || id == "m:settings") open_settings("basic");
    else if (id == "m:continue") {
    } else if (id == "m:sound" || id == "sound") open_settings("sound");
    else if (id == "exit") request_exit();
    else if (id == "exit:no") {
        if (hud) hud->close_exit_confirm();
    } else if (id == "exit:yes") {
        if (hud) hud->close_exit_confirm();
        do_exit();
    } else if (id == "undo") undo_shot();
    else if (id == "practice") cycle_practice();
    else if (id == "break_l") set_break_side(1.0);
    else if (id == "break_r") set_break_side(-1.0);
    else if (id == "stroke") aim([&] { input.set_stroke(StrokeType::next(input.stroke)); });
    else if (id == "view") set_view_setting(view_setting == AUTO ? FIXED : AUTO);
    else if (id == "system") {
        if (hud) hud->system_view_on = !hud->system_view_on;
    } else if (id == "fire") fire(input.power);
    else if (id == "suggest") start_suggest();
    else if (id == "phys") toggle_phys();
    else if (id == "sg:close") close_suggest();
    else if (id == "sg:0") apply_suggest(0);
    else if (id == "sg:1") apply_suggest(1);
    else if (id == "sg:2") apply_suggest(2);
    else if (id == "pro") open_pro_replay();
    else if (id == "tgt:0" || id == "tgt:1") {
        aim([&] {
            auto ids = object_ids();
            size_t i = id == "tgt:0" ? 0 : 1;
            if (i < ids.size()) select_target(ids[i]);
        });
    } else if (id == "place") open_place();
    else if (id == "place:menu") {
        // This id works as a toggle: with the editor open it closes it without playing the placed
        // position.
        if (place_editor) close_place(false);
        else open_place();
    } else if (id == "place:again") place_again();
}

// Each back action undoes one layer. The checks run in order of priority and return at the first
// that applies, so their order decides what closes when several things are open.
void GameMain::on_back() {
    // An open replay viewer takes the back action itself (Escape closes it): nothing here then.
    if (pro_replay) return;
    // Null unless the first-screen dialog is open, which skips the three panel checks below.
    AiPanel* fs = (ai && ai->dialog_open) ? ai->panel : nullptr;
    if (fs && fs->quit_confirm_open()) {
        fs->close_quit_confirm();
        return;
    }
    if (fs && fs->menu_open()) {
        fs->close_menu();
        return;
    }
    if (fs && fs->back()) return;
    if (hud && hud->exit_confirm) {
        hud->close_exit_confirm();
        return;
    }
    if (place_editor) {
        place_editor->back();
        return;
    }
    if (hud && hud->menu_open) {
        hud->close_menu();
        return;
    }
    if (settings_panel && settings_panel->visible()) {
        settings_panel->hide();
        return;
    }
    if (hud && hud->suggest_open) {
        close_suggest();
        return;
    }
    if (ai && ai->dialog_open) {
        // Leaving the program takes two back actions less than 2 seconds apart; a later one starts
        // the wait again. _back_ms starts at -10000, so even a press at clock time 0 counts as the
        // first.
        const int64_t now = Clock::main().msec();
        if (now - _back_ms < 2000) {
            quit_app();
        } else {
            _back_ms = now;
            if (hud) hud->show_message("한 번 더 누르면 꺼져요", 2.0);
        }
        return;
    }
    request_exit();
}

void GameMain::request_exit() {
    // Without a HUD there is nowhere to ask, and a confirmation already open is left as it is.
    if (!hud || hud->exit_confirm) return;
    if (online) hud->open_exit_confirm("기권하고 나갈까요?", "기권하면 이번 판은 지는 것으로 끝나요");
    else
        hud->open_exit_confirm("경기를 끝내고 나갈까요?",
                               (ai && ai->vs_ai) ? "이번 판은 기록되지 않아요" : "");
}

void GameMain::do_exit() {
    // Suggestions, the placement editor and the placed position are cleared before the branch, so
    // neither the online nor the offline exit carries them along.
    close_suggest();
    if (place_editor) close_place(false);
    placed.reset();
    if (online) {
        // A finished match is simply left, while one still running has to be resigned.
        if (online->ended) {
            online->leave();
        } else {
            online->resign();
            online->resign();
        }
        return;
    }
    // Reached only offline: leaving a match returns to the first screen, not out of the program.
    if (ai) ai->open_dialog(true);
}

void GameMain::quit_app() {
    _save_settings();
    // The driver can exist without a client, so both pointers are tested before the connection is
    // closed.
    if (online && online->client) online->client->close();
    if (tree()) tree()->quit(0);
}

void GameMain::notification(int what) {
    // Saves and disconnects just as quit_app() does, but does not itself ask the scene tree to
    // quit.
    if (what == Notify::WM_CLOSE_REQUEST) {
        _save_settings();
        if (online && online->client) online->client->close();
    } else if (what == Notify::WM_GO_BACK) {
        on_back();
    } else if (what == Notify::WM_SIZE_CHANGED) {
        // Puts the key back to its starting value, which no real size can equal.
        _fit_key = {-1, -1};
    }
}

void GameMain::open_settings(const std::string& tab) {
    if (!settings_panel) return;
    // Refreshed while still hidden, then shown, and the tab is chosen last. Without a panel the
    // request is ignored.
    settings_panel->refresh();
    settings_panel->show();
    settings_panel->show_tab(tab);
}
