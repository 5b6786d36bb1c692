/*
 * Turns gamepad input, and the arrow keys inside dialogs, into game actions. input() records which
 * buttons and axes are held and sends each accepted press to a handler chosen by ctx(); process()
 * then applies what depends on time, such as stick aiming, repeats, the hold to fire and stick
 * navigation. In a dialog, focus is an index into the list from _rows(), and gamepad, stick and
 * keyboard all move that same index and confirm through _activate(). Changes of the shot go
 * through _allowed(). Whenever the context changes, process() returns focus to the first row, and
 * draw() paints the context it stored last.
 */
#include "game/panels/pad_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/font.h"
#include "engine/input_event.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"

namespace {

bool is_dpad(int b) {
    return b == PadButton::DPAD_UP || b == PadButton::DPAD_DOWN || b == PadButton::DPAD_LEFT ||
           b == PadButton::DPAD_RIGHT;
}

// Left and right on the d-pad are missing because _play_update() reads them as a continuous aim
// push, not as repeated steps.
bool repeats(int b) {
    return b == PadButton::L1 || b == PadButton::R1 || b == PadButton::DPAD_UP || b == PadButton::DPAD_DOWN;
}

}  // namespace

PadInput::PadInput() : Control("PadInput") {
    set_mouse_filter(MouseFilter::IGNORE);
    // One guard for each button number, 0 to 15, in order, since input() looks them up by that
    // number. The d-pad gets its own debounce time because it steps through dialogs.
    for (int b = 0; b < 16; ++b) _press_guard.emplace_back(is_dpad(b) ? NAV_DEBOUNCE_MS : BTN_DEBOUNCE_MS);
}

void PadInput::ready() {
    // A gamepad that is already connected counts as seen without waiting for its first event.
    if (tree() && !tree()->connected_pads().empty()) active = true;
    if (auto* p = dynamic_cast<Control*>(parent())) set_rect({0, 0, p->size().x, p->size().y});
}

// The order of the tests is the priority: with the settings open over a menu, presses go to the
// settings. Without a game or an open dialog the answer is "play".
std::string PadInput::ctx() const {
    if (!game) return "play";
    if ((game->settings_panel && game->settings_panel->is_visible_in_tree()) ||
        (game->vol_panel && game->vol_panel->is_visible_in_tree()))
        return "vol";
    Hud* h = game->hud;
    if (h && h->exit_confirm) return "exit";
    if (h && h->menu_open) return "menu";
    if (game->ai && game->ai->dialog_open) return "ai";
    if (h && h->suggest_open) return "suggest";
    return "play";
}

// The order here is the focus order, and the ids are what _activate() sends on. The list is
// rebuilt on each call and can shrink between calls, so users of focus clamp it first.
std::vector<std::string> PadInput::_rows(const std::string& c) const {
    std::vector<std::string> out;
    Hud* h = game ? game->hud : nullptr;
    if (c == "exit") return {"exit:no", "exit:yes"};
    if (c == "menu" && h) {
        for (const auto& it : h->_menu_items()) out.push_back(it.first);
        return out;
    }
    if (c == "suggest" && h) {
        // While a search is busy only the close row exists, so focus 0 lands on it. With two
        // suggestions the list is sg:0, sg:1, sg:close.
        if (!h->suggest_busy)
            for (size_t i = 0; i < h->suggest_rows.size(); ++i) out.push_back("sg:" + std::to_string(i));
        out.push_back("sg:close");
        return out;
    }
    if (c == "ai") {
        const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
        const std::string sub = _ai_sub();
        if (sub == "quit") return {"qno", "qyes"};
        if (sub == "records") return {"r_close"};
        // _ai_sub() returns "menu" only when the panel exists, so fs is not null in this branch.
        if (sub == "menu") {
            out = {"m_settings", "m_records"};
            if (fs->match_in_progress()) out.push_back("m_resume");
            out.push_back("m_quit");
            return out;
        }
        if (fs && fs->page == "daruv") return {"pair", "t_minus", "t_plus", "start", "back"};
        return {"pair", "solo", "daruv", "lesson", "online", "menu"};
    }
    if (c == "result") return {"r_again", "r_home"};
    return out;
}

std::string PadInput::_ai_sub() const {
    const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
    // Empty means either no open first screen or its plain page. The later tests go from the front
    // layer to the back: the quit question, then the records, then the menu.
    if (!fs || !fs->first_screen_open()) return "";
    if (fs->quit_confirm_open()) return "quit";
    if (fs->records_open) return "records";
    if (fs->menu_open()) return "menu";
    return "";
}

std::string PadInput::key_ctx() const {
    const std::string c = ctx();
    // The suggestion panel is a dialog too: while it is open the arrows choose a row and Enter applies
    // it (or stops the search), so Enter never fires a shot that the player did not set up.
    if (c == "exit" || c == "menu" || c == "ai" || c == "suggest") return c;
    const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
    // The result screen has no context of its own in ctx(), which still says "play"; only here
    // does it become one.
    if (c == "play" && fs && fs->result_shows()) return "result";
    // An empty answer makes dialog_key() leave the key to others; that covers plain play and the
    // settings panels.
    return "";
}

bool PadInput::dialog_key(const InputEvent& ev) {
    // True means the key was used up. An open replay viewer, releases and events other than keys
    // are passed on.
    if (!game || game->pro_replay || ev.type != InputType::KEY || !ev.pressed) return false;
    const std::string c = key_ctx();
    if (c.empty()) return false;
    const bool back = (ev.mods & KeyMod::SHIFT) != 0;
    switch (ev.key) {
        case Key::UP: _move_focus(c, -1); break;
        case Key::DOWN: _move_focus(c, +1); break;
        case Key::LEFT:
        case Key::RIGHT: {
            const int d = ev.key == Key::LEFT ? -1 : +1;
            // A row that chooses sideways (the exit confirmation's pair, the ball pair) chooses; elsewhere
            // the arrow steps through the row order like up and down.
            const std::vector<std::string> rows = _rows(c);
            // focus may point past a list that has shrunk. The inner max keeps the upper bound at
            // 0 for an empty list, because std::clamp needs low <= high.
            const int f = std::clamp(focus, 0, std::max(static_cast<int>(rows.size()) - 1, 0));
            const bool pair = !rows.empty() && rows[static_cast<size_t>(f)] == "pair";
            if (c == "exit" || (c == "ai" && (_ai_sub() == "quit" || pair))) _side(c, d);
            else _move_focus(c, d);
            break;
        }
        case Key::TAB: _tab(c, back ? -1 : +1); break;
        case Key::ENTER:
        case Key::KP_ENTER:
        case Key::SPACE:
            if (ev.echo) return true;  // a held key presses once
            _activate(c);
            break;
        // Leaves before _keys is set, so an unrelated key does not switch the hints to the
        // keyboard.
        default: return false;
    }
    // Only the first key after gamepad use asks for a redraw here, since that is when the hint
    // text changes.
    if (!_keys) queue_redraw();
    _keys = true;
    return true;
}

void PadInput::_tab(const std::string& c, int d) {
    // Tab goes round: after the last control comes the first again.
    if (c == "exit" && game->hud) {
        // With two buttons both directions lead to the other one, so d is not needed.
        game->hud->exit_focus = 1 - std::clamp(game->hud->exit_focus, 0, 1);
        return;
    }
    const int n = static_cast<int>(_rows(c).size());
    if (n <= 0) return;
    // In C++ the remainder keeps the sign, hence the second step: from row 0 of 3 going back, -1 %
    // 3 is -1, plus 3 is 2, the last row.
    focus = ((std::clamp(focus, 0, n - 1) + d) % n + n) % n;
}

// The gate for anything that alters or plays the shot: the player is aiming and nothing has locked
// the input.
bool PadInput::_allowed() const { return game && game->state == GameMain::AIM && !game->input_locked(); }

// ---------------------------------------------------------------------------------------------
// Intake

void PadInput::input(InputEvent& ev) {
    if (!game) return;
    // The replay viewer reads the gamepad itself: its presses and pushes are not ours, but releases and
    // sticks going back towards rest still reach this layer, so nothing stays held after it closes.
    const bool viewer = game->pro_replay != nullptr;
    if (ev.type == InputType::PAD_CONNECTION) {
        if (ev.connected) active = true;
        return;
    }
    if (ev.type == InputType::PAD_AXIS) {
        // Axis numbers outside the table are ignored, as they would index past its end.
        if (ev.axis < 0 || ev.axis >= static_cast<int>(_axis.size())) return;
        float& held = _axis[static_cast<size_t>(ev.axis)];
        if (viewer) {
            // While the viewer is open only smaller pushes are taken over: with 0.8 held, 0.3 is
            // stored and 0.9 is ignored.
            if (std::fabs(ev.axis_value) < std::fabs(held)) held = ev.axis_value;
            return;
        }
        active = true;
        held = ev.axis_value;
        // A slight drift of the stick does not take the hints away from the keyboard; it takes a
        // push strong enough to navigate.
        if (std::fabs(ev.axis_value) > NAV_STICK) _keys = false;
        return;
    }
    if (viewer && ev.type == InputType::PAD_BUTTON && ev.pressed) return;
    if (ev.type != InputType::PAD_BUTTON) return;
    if (ev.pressed) _keys = false;
    const int b = ev.button;
    if (b < 0 || b >= static_cast<int>(_held.size())) return;
    const size_t i = static_cast<size_t>(b);
    // Releases skip the debounce guard, so a button cannot stay held because of it. Letting go of
    // A early also drops the started shot.
    if (!ev.pressed) {
        _held[i] = false;
        _rep[i].on = false;
        if (b == PadButton::A) {
            _a_down = -1;
            fire_progress = 0.0;
        }
        return;
    }
    active = true;
    // A second press without a release in between is ignored.
    if (_held[i]) return;
    const int64_t now = Clock::main().msec();
    // A press refused by the guard leaves _held false, so it neither acts nor starts a repeat.
    if (!_press_guard[i].take(now)) return;
    _held[i] = true;
    _press(b, now);
}

void PadInput::_press(int b, int64_t now) {
    // The context is taken at the moment of the press, so a button that opens a dialog does not
    // act in it with the same press.
    const std::string c = ctx();
    if (c == "play") _press_play(b, now);
    else if (c == "vol") _press_vol(b);
    else _press_modal(c, b);
}

void PadInput::_press_play(int b, int64_t now) {
    GameMain& g = *game;
    // Gates only the changes to the shot. Menu, guide, view, back and undo are passed on in any
    // state.
    const bool ok = _allowed();
    const size_t i = static_cast<size_t>(b);
    // Starts the repeat clock at the press; the first step itself is taken in the switch below.
    // _play_update() checks _allowed() again before it repeats.
    if (repeats(b)) _rep[i] = {true, now, now};
    switch (b) {
        case PadButton::START:
            focus = 0;
            if (g.hud) g.hud->open_menu();
            break;
        case PadButton::L3:
            guide_open = !guide_open;
            g._save_settings();
            break;
        case PadButton::R3:
            if (ok) g.input.set_tip(0.0, 0.0);
            break;
        case PadButton::X: {
            if (!ok) break;
            std::vector<int> ids = g.object_ids();
            if (ids.size() < 2) break;
            const int lo = std::min(ids[0], ids[1]), hi = std::max(ids[0], ids[1]);
            // Switches between the lower and the higher id: with 1 and 2, target 1 gives 2, and
            // anything else gives 1.
            g.select_target(g.target_id == lo ? hi : lo);
            break;
        }
        case PadButton::Y: {
            const int n = static_cast<int>(GameMain::VIEW_NAMES.size());
            // The remainder leads from the last view back to the first.
            g.set_view_setting((g.view_setting + 1) % n);
            break;
        }
        case PadButton::BACK: g.on_back(); break;
        case PadButton::B: g.undo_shot(); break;
        case PadButton::A:
            // The press only notes the time. _hold_fire() acts once A has been held long enough,
            // so a brief tap plays nothing.
            _a_down = now;
            _a_acted = false;
            break;
        case PadButton::L1:
            if (ok) g.input.nudge_aim_deg(0.1);
            break;
        case PadButton::R1:
            if (ok) g.input.nudge_aim_deg(-0.1);
            break;
        case PadButton::DPAD_UP:
            if (ok) g.input.set_elevation(g.input.elevation_deg + 0.5);
            break;
        case PadButton::DPAD_DOWN:
            if (ok) g.input.set_elevation(g.input.elevation_deg - 0.5);
            break;
        case PadButton::DPAD_LEFT:
        // Only restarts the speed ramp; the turning is done in _play_update() while the button is
        // held.
        case PadButton::DPAD_RIGHT: _aim_hold_ms = 0; break;
        default: break;
    }
}

void PadInput::_press_vol(int b) {
    // A on the focused control is the user interface's own: a focused button takes the gamepad's A
    // and presses itself, so the layer does not press it a second time.
    if (b != PadButton::B && b != PadButton::START) return;
    // If both panels are visible, one press closes the volume panel and leaves the settings open.
    if (game->vol_panel && game->vol_panel->is_visible_in_tree()) game->vol_panel->closed.emit();
    else if (game->settings_panel) game->settings_panel->closed.emit();
}

void PadInput::_move_focus(const std::string& c, int d) {
    const int n = static_cast<int>(_rows(c).size());
    // Stops at both ends and does not go round as _tab() does. An empty list gives 0.
    focus = std::clamp(focus + d, 0, std::max(n - 1, 0));
}

void PadInput::_side(const std::string& c, int d) {
    // The exit question keeps its choice in the HUD's exit_focus, 0 for no and 1 for yes, and not
    // in focus.
    if (c == "exit" && game->hud) game->hud->exit_focus = std::clamp(game->hud->exit_focus + d, 0, 1);
    if (c == "ai" && game->ai && game->ai->panel) {
        if (_ai_sub() == "quit") {
            _move_focus(c, d);  // "아니오" and "예, 끄기" stand side by side
            return;
        }
        const auto rows = _rows(c);
        // _rows("ai") returns at least one row in each of its branches, so the upper bound is not
        // negative.
        const int f = std::clamp(focus, 0, static_cast<int>(rows.size()) - 1);
        // Left chooses white and right chooses yellow, whatever was chosen before. On other rows a
        // sideways push does nothing.
        if (rows[static_cast<size_t>(f)] == "pair") game->ai->panel->sel_white = d < 0;
    }
}

std::string PadInput::_ai_id(const std::string& row) const {
    const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
    // "pair" is one row for two balls, so it is translated to the ball now chosen; other rows
    // already carry the id of their control.
    if (row == "pair") return fs && !fs->sel_white ? "yellow" : "white";
    return row;
}

Rect2f PadInput::_ai_rect(const std::string& id) const {
    const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
    if (!fs) return {};
    auto it = fs->_rects.find(id);
    // A control without a stored rect gives an empty one, which draw() takes as a sign to leave
    // out the frame.
    return it == fs->_rects.end() ? Rect2f{} : it->second;
}

void PadInput::_press_modal(const std::string& c, int b) {
    GameMain& g = *game;
    switch (b) {
        case PadButton::B:
            // B closes just the dialog named by c. For the AI dialog that means the whole dialog,
            // whichever of its pages is open.
            if (c == "exit" && g.hud) g.hud->close_exit_confirm();
            else if (c == "menu" && g.hud) g.hud->close_menu();
            else if (c == "ai" && g.ai) g.ai->dialog_open = false;
            else if (c == "suggest") g.close_suggest();
            break;
        case PadButton::DPAD_UP: _move_focus(c, -1); break;
        case PadButton::DPAD_DOWN: _move_focus(c, +1); break;
        case PadButton::DPAD_LEFT: _side(c, -1); break;
        case PadButton::DPAD_RIGHT: _side(c, +1); break;
        case PadButton::A: _activate(c); break;
        default: break;
    }
}

void PadInput::_activate(const std::string& c) {
    Hud* h = game->hud;
    if (!h) return;
    const std::vector<std::string> rows = _rows(c);
    if (rows.empty()) return;
    // Copied, not referenced, and clamped because the list may be shorter than when focus was last
    // moved.
    const std::string id = rows[static_cast<size_t>(std::clamp(focus, 0, static_cast<int>(rows.size()) - 1))];
    if (c == "exit") {
        h->button.emit(h->exit_focus == 1 ? "exit:yes" : "exit:no");
    } else if (c == "menu") {
        // Closed before the signal goes out, so that a handler which opens another dialog finds
        // the menu gone.
        h->close_menu();
        h->button.emit(id);
    } else if (c == "suggest") {
        h->button.emit(id);
        // Choosing a suggestion can change the list, so focus goes back to the top.
        if (id != "sg:close") focus = 0;
    } else if ((c == "ai" || c == "result") && game->ai && game->ai->panel) {
        // A tap at the centre of the control; the first screen's tap guard never swallows a gamepad press.
        AiPanel* fs = game->ai->panel;
        const Rect2f r = _ai_rect(_ai_id(id));
        fs->_press_guard.start(0);
        fs->_press(r.w > 0 && r.h > 0 ? r.center() : Vec2f{0, 0});
    }
}

// ---------------------------------------------------------------------------------------------
// Per frame

Vec2f PadInput::_read_stick(int ax, int ay, int& above) {
    const Vec2f v{_axis[static_cast<size_t>(ax)], _axis[static_cast<size_t>(ay)]};
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    // The dead zone is round: it tests the length of the push, not each axis. Returning to it also
    // restarts the frame count.
    if (l <= deadzone) {
        above = 0;
        return {0, 0};
    }
    ++above;
    if (above < 2) return {0, 0};  // a value high for a single frame never acts
    // Rescales the rest of the travel to 0..1, so movement starts gently at the edge: with a dead
    // zone of 0.2, a push of 0.6 gives 0.5. Corner pushes longer than 1 are clamped and the
    // direction is kept.
    const float k = static_cast<float>(std::clamp((l - deadzone) / (1.0 - deadzone), 0.0, 1.0));
    return {v.x / l * k, v.y / l * k};
}

void PadInput::_play_update(double dt, int64_t now) {
    GameMain& g = *game;
    const bool ok = _allowed();
    // The share of the gap closed in this frame. The exponential makes the smoothing independent
    // of the frame rate; a frame as long as STICK_TAU closes about 63 percent.
    const double k = 1.0 - std::exp(-dt / STICK_TAU);
    // Aim.
    const Vec2f ls = _read_stick(PadAxis::LEFT_X, PadAxis::LEFT_Y, _above_l);
    // Letting go stops the aim at once; without this the smoothed value would drift on after the
    // release.
    if (ls.x == 0 && ls.y == 0) _aim_f = 0.0;
    else _aim_f += (ls.x - _aim_f) * k;
    double d = 0;
    if (_held[PadButton::DPAD_RIGHT]) d += 1;
    if (_held[PadButton::DPAD_LEFT]) d -= 1;
    // The d-pad adds a full push to the stick: stick 0.5 plus right is 1.5, clamped to 1. Left and
    // right together cancel out.
    const double m = std::clamp(_aim_f + d, -1.0, 1.0);
    if (std::fabs(m) < 0.02 || !ok) {
        // Both the ramp and the unspent angle are cleared, so the next push starts slowly and with
        // no leftover turn.
        _aim_hold_ms = 0;
        _aim_acc = 0.0;
    } else {
        _aim_hold_ms += static_cast<int64_t>(dt * 1000.0);
        // The turning speed grows evenly from AIM_RATE_MIN to AIM_RATE_MAX over AIM_RAMP_S; half
        // that time gives the midpoint.
        const double rate =
            AIM_RATE_MIN + (AIM_RATE_MAX - AIM_RATE_MIN) *
                               std::min(static_cast<double>(_aim_hold_ms) / (AIM_RAMP_S * 1000.0), 1.0);
        // Minus, because a push to the right lowers the angle, as R1 does.
        _aim_acc -= m * rate * dt;
        if (std::fabs(_aim_acc) >= 0.01) {
            // Turns are passed on in hundredths of a degree and the rest is kept: -0.024 sends
            // -0.02 and leaves -0.004. Slow pushes therefore add up and are not lost.
            const double step = std::round(_aim_acc * 100.0) / 100.0;
            g.input.nudge_aim_deg(step);
            _aim_acc -= step;
        }
    }
    // Tip.
    const Vec2f rs = _read_stick(PadAxis::RIGHT_X, PadAxis::RIGHT_Y, _above_r);
    if (rs.x == 0 && rs.y == 0) _tip_f = {0, 0};
    else _tip_f = _tip_f + (rs - _tip_f) * static_cast<float>(k);
    // Tiny leftovers of the smoothing are not written to the tip. The vertical part is subtracted
    // because pushing the stick up reads as negative.
    if (ok && std::sqrt(_tip_f.x * _tip_f.x + _tip_f.y * _tip_f.y) > 0.01f)
        g.input.set_tip(g.input.side + _tip_f.x * TIP_RATE * dt, g.input.vert - _tip_f.y * TIP_RATE * dt);
    // Power: L2 lowers, R2 raises.
    for (int t = 0; t < 2; ++t) {
        const double v = _axis[t == 0 ? PadAxis::TRIGGER_L : PadAxis::TRIGGER_R];
        const double sign = t == 0 ? -1.0 : 1.0;
        Repeat& r = _trig[static_cast<size_t>(t)];
        if (!(v > TRIG_ON && ok)) {
            // Letting go, or losing the right to aim, ends the pull, so the next one begins with a
            // single step again.
            r.on = false;
            continue;
        }
        if (!r.on) {
            // The first step is one hundredth, snapped to the grid: 0.537 with R2 becomes 0.547
            // and then 0.55.
            g.input.set_power(std::round((g.input.power + sign * 0.01) * 100.0) / 100.0);
            r = {true, now, now};
        } else if (now - r.start >= REPEAT_DELAY_MS) {
            // After the delay the power runs on smoothly, scaled by how far the trigger is pulled,
            // and at double speed once another 1.5 seconds have passed.
            const double mul = (now - r.start - REPEAT_DELAY_MS) > 1500 ? 2.0 : 1.0;
            g.input.set_power(g.input.power + sign * POWER_RATE * v * dt * mul);
        }
    }
    // Held buttons repeat their step every 100 ms once held for 350 ms.
    if (ok) {
        for (int b : {PadButton::L1, PadButton::R1, PadButton::DPAD_UP, PadButton::DPAD_DOWN}) {
            Repeat& r = _rep[static_cast<size_t>(b)];
            if (!r.on || !_held[static_cast<size_t>(b)] || now - r.start < REPEAT_DELAY_MS) continue;
            while (now - r.last >= REPEAT_MS) {
                // Advances by the interval and not to now, so the remainder counts towards the
                // next step and a slow frame takes several steps at once.
                r.last += REPEAT_MS;
                if (b == PadButton::L1) g.input.nudge_aim_deg(0.1);
                else if (b == PadButton::R1) g.input.nudge_aim_deg(-0.1);
                else if (b == PadButton::DPAD_UP) g.input.set_elevation(g.input.elevation_deg + 0.5);
                else g.input.set_elevation(g.input.elevation_deg - 0.5);
            }
        }
    }
    // Comes last, so that a shot fired in this frame uses the aim, tip and power just set.
    _hold_fire(now);
}

void PadInput::_hold_fire(int64_t now) {
    // -1 means A is not held. _a_acted limits one press to one action, so holding on does not fire
    // a second time.
    if (_a_down < 0 || _a_acted) return;
    GameMain& g = *game;
    fire_progress = std::min(static_cast<double>(now - _a_down) / HOLD_FIRE_MS, 1.0);
    if (now - _a_down < HOLD_FIRE_MS) return;
    // Set before acting, so the press is already spent whichever branch follows, even if the state
    // allows nothing.
    _a_acted = true;
    fire_progress = 0.0;
    // What a long press does depends on the state: start again after a match, skip the practice or
    // play the shot. Starting again is left out online and under an open AI dialog.
    if (g.state == GameMain::OVER) {
        if (!(g.ai && g.ai->dialog_open) && !g.online) g.restart();
    } else if (g.state == GameMain::PRACTICE) {
        if (!g.input_locked()) g._skip_practice();
    } else if (g.state == GameMain::AIM) {
        if (!g.input_locked()) g.fire(g.input.power);
    }
}

void PadInput::_stick_nav(const std::string& c, int64_t now) {
    const float x = _axis[PadAxis::LEFT_X], y = _axis[PadAxis::LEFT_Y];
    // Uses the raw stick against NAV_STICK and not _read_stick(). Coming back below it forgets the
    // direction, so the same push steps again.
    if (std::sqrt(x * x + y * y) <= NAV_STICK) {
        _nav_dir = -1;
        return;
    }
    // 0 is left, 1 right, 2 up and 3 down. The larger axis wins and a tie goes sideways: x 0.6
    // with y -0.6 is right.
    const int dir = std::fabs(x) >= std::fabs(y) ? (x < 0 ? 0 : 1) : (y < 0 ? 2 : 3);
    auto step = [&] {
        if (dir == 2) _move_focus(c, -1);
        else if (dir == 3) _move_focus(c, +1);
        else if (dir == 0) _side(c, -1);
        else _side(c, +1);
    };
    // A new direction steps at once and restarts the timing, even without passing through the
    // centre.
    if (dir != _nav_dir) {
        _nav_dir = dir;
        _nav_first = now;
        _nav_steps = 1;
        step();
        return;
    }
    // The second step is due NAV_FIRST_MS after the first and each later one NAV_REPEAT_MS after
    // that. Due times are counted from _nav_first, so uneven frames do not add up to a delay.
    while (now >= _nav_first + NAV_FIRST_MS + static_cast<int64_t>(_nav_steps - 1) * NAV_REPEAT_MS) {
        ++_nav_steps;
        step();
    }
}

void PadInput::process(double) {
    if (auto* p = dynamic_cast<Control*>(parent()))
        if (!(p->size() == size())) set_rect({0, 0, p->size().x, p->size().y});
    if (!game) return;
    const int64_t now = Clock::main().msec();
    // Time comes from the same clock as the press times, not from the argument. The first frame
    // counts as 0, and a stall of 2 seconds counts as 0.1, so a held stick does not make the aim
    // jump.
    const double dt = _prev_ms < 0 ? 0.0 : std::clamp(static_cast<double>(now - _prev_ms) / 1000.0, 0.0, 0.1);
    _prev_ms = now;
    const std::string c = ctx();
    const std::string sub = c == "ai" ? _ai_sub() : std::string();
    const bool result = c == "play" && key_ctx() == "result";
    const std::string full = result ? "result" : c;
    // An index from one dialog means nothing in the next. The exit question also starts on "no"
    // each time it opens.
    if (full != _prev_ctx || sub != _prev_sub) {
        focus = 0;
        if (c == "exit" && game->hud) game->hud->exit_focus = 0;
    }
    _prev_ctx = full;
    _prev_sub = sub;
    last_ctx = c;
    if (c == "play") {
        // While the replay viewer is open, neither the sticks nor a held A act on the game.
        if (!game->pro_replay) _play_update(dt, now);
    } else {
        // A dialog that opens during a hold cancels it, and A has to be pressed again afterwards.
        // The smoothed stick values are cleared so that no old push carries on when play resumes.
        _a_down = -1;
        fire_progress = 0.0;
        _aim_f = 0.0;
        _tip_f = {0, 0};
        if (c != "vol") _stick_nav(c, now);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

Rect2f PadInput::_focus_rect(const std::string& c) const {
    Hud* h = game ? game->hud : nullptr;
    if (!h) return {};
    if (c == "exit") return h->button_rect(h->exit_focus == 1 ? "exit:yes" : "exit:no");
    if (c == "ai" || c == "result") {
        // Both of these contexts have at least one row, so the index is valid without a test for
        // an empty list.
        const auto rows = _rows(c);
        return _ai_rect(
            _ai_id(rows[static_cast<size_t>(std::clamp(focus, 0, static_cast<int>(rows.size()) - 1))]));
    }
    if (c == "menu" || c == "suggest") {
        const auto rows = _rows(c);
        if (rows.empty()) return {};
        return h->button_rect(
            rows[static_cast<size_t>(std::clamp(focus, 0, static_cast<int>(rows.size()) - 1))]);
    }
    return {};
}

Rect2f PadInput::_hint_rect(const std::string& c, float w) const {
    const Vec2f sz = size();
    const float h = HINT_H;
    const AiPanel* fs = game && game->ai ? game->ai->panel : nullptr;
    if (c == "ai" && fs) {
        // Over the opaque first screen: at the bottom, below the lowest of its controls.
        float y = sz.y - AppSpace::EDGE - h;
        // Pushes the hint below the lowest control; the min that follows keeps it on the screen
        // even when a control reaches the bottom.
        for (const auto& [id, r] : fs->_rects) y = std::max(y, r.y + r.h + AppSpace::TIGHT);
        return {(sz.x - w) / 2, std::min(y, sz.y - h), w, h};
    }
    // Over the game screen the bottom row's controls stay live: the hint goes on the band line between
    // the table and the row, above it while a message shows there, or at the top of the table area when
    // the open dialog reaches down to the band line.
    const Hud* hud = game ? game->hud : nullptr;
    if (!hud) return {(sz.x - w) / 2, sz.y - AppSpace::EDGE - h, w, h};
    Rect2f dialog;
    if (c == "menu") dialog = hud->menu_rect;
    else if (c == "exit") dialog = hud->exit_rect;
    else if (c == "suggest") dialog = hud->suggest_rect;
    else if (c == "result" && fs && fs->_rects.count("res")) dialog = fs->_rects.at("res");
    const float x = hud->table_area.center().x - w / 2;
    const Rect2f band{x, hud->band_rect.y, w, h};
    const Rect2f above{x, hud->band_rect.y - AppSpace::TIGHT - h, w, h};
    const Rect2f top{x, hud->table_area.y + AppSpace::TIGHT, w, h};
    // A dialog rect without an area blocks nothing.
    auto clear = [&](const Rect2f& r) { return dialog.w <= 0 || dialog.h <= 0 || !r.intersects(dialog); };
    const bool message = hud->band_t > 0 || !hud->busy_text.empty();
    if (!message && clear(band)) return band;
    if (clear(above)) return above;
    // The last resort is taken without a test against the dialog.
    return top;
}

void PadInput::draw(Canvas& cv) {
    if (!game || game->pro_replay) return;
    std::string c = last_ctx;
    if (c == "vol") return;
    // The frame on the result screen is for keyboard use only; with a gamepad the play guide
    // stays.
    if (c == "play" && _keys && key_ctx() == "result") c = "result";
    const bool modal = c != "play";
    // The focus frame shows once a gamepad has been seen, or a key has stepped through the dialog.
    if (!active && !(modal && _keys)) return;
    auto font = AppFonts::body();
    if (!font) return;
    const Vec2f sz = size();
    if (modal) {
        const Rect2f r = _focus_rect(c);
        if (r.w > 0 && r.h > 0) {
            // A white frame clear of the control, so that it never reads as the gold glow of a chosen
            // button (the ball pair) or vanishes on a gold or orange one: a dark edge under a light line.
            const float e = FOCUS_GAP;
            const Rect2f f{r.x - e, r.y - e, r.w + 2 * e, r.h + 2 * e};
            // Half the shorter side plus the gap gives round ends that follow the control: 100 x
            // 40 gives 20 + e.
            const float rad = std::min(r.w, r.h) / 2 + e;
            cv.draw_box(f, BoxStyle::outline(AppColors::a(AppColors::BG, 0.9f), 2 * FOCUS_W, rad));
            const float in = FOCUS_W / 2;
            cv.draw_box({f.x + in, f.y + in, f.w - 2 * in, f.h - 2 * in},
                        BoxStyle::outline(AppColors::FG, FOCUS_W, rad - in));
        }
        const std::string hint =
            _keys ? "방향키 고르기 · Enter 선택 · Esc 뒤로" : "십자키 고르기 · A 선택 · B 닫기";
        const float fs = 26;
        const float w = font->measure(hint, fs);
        // The 48 is a margin of 24 on each side, matching the text's start below.
        const Rect2f bar = _hint_rect(c, w + 48);
        cv.draw_box(bar, BoxStyle::filled(AppColors::a(AppColors::BG, 0.8f), HINT_H / 2));
        cv.draw_text(*font, {bar.x + 24, AppSpace::baseline(*font, fs, bar.center().y)}, hint, fs,
                     AppColors::FG);
        return;
    }
    // Guide strip at the top, centred on the table area.
    Rect2f area = game->hud ? game->hud->table_area : Rect2f{0, 0, sz.x, sz.y};
    // Limits the strip to the table's width less 16: a table 700 wide gives 684, which selects the
    // shorter text.
    const float w = std::min(area.w - 16, 980.0f);
    const float cx = area.x + area.w / 2;
    const float fs = 22;
    if (guide_open) {
        const std::string text =
            w > 800 ? "스틱 조준/당점 · L2 R2 힘 · A 길게 치기 · X 목적구 · Y 시점 · B 되돌리기 · Back "
                      "나가기 · Start 메뉴"
                    : "A 길게 치기 · X 목적구 · Y 시점 · B 되돌림 · Back 나가기 · Start 메뉴";
        const Rect2f bar{cx - w / 2, 8, w, 44};
        cv.draw_box(bar, BoxStyle::filled(AppColors::a(AppColors::BG, 0.6f), 22));
        // Capping the width here makes a text that is too long start at the left margin, where it
        // is cut, and not outside the bar.
        const float tw = std::min(font->measure(text, fs), w - 32);
        cv.draw_text_cut(*font, {cx - tw / 2, AppSpace::baseline(*font, fs, bar.center().y)}, text, fs,
                         w - 32, AppColors::FG);
    } else {
        const std::string chip = "패드 안내 ▾";
        const float tw = font->measure(chip, fs);
        const Rect2f bar{cx - tw / 2 - 18, 8, tw + 36, 40};
        cv.draw_box(bar, BoxStyle::filled(AppColors::a(AppColors::BG, 0.6f), 20));
        cv.draw_text(*font, {bar.x + 18, AppSpace::baseline(*font, fs, bar.center().y)}, chip, fs,
                     AppColors::MUTED);
    }
    if (fire_progress > 0.0) {
        const Vec2f m = sz * 0.5f;
        const float r = 56;
        cv.draw_circle(m, r, AppColors::a(AppColors::BG, 0.5f), false, 10);
        // The ring starts at the top, since angle 0 points right; at 0.25 it has filled a quarter.
        const float a0 = static_cast<float>(-std::numbers::pi / 2);
        cv.draw_arc(m, r, a0, a0 + static_cast<float>(2 * std::numbers::pi * fire_progress), AppColors::GOLD,
                    10);
        const std::string t = "치기";
        const float tw = font->measure(t, 28);
        cv.draw_text(*font, {m.x - tw / 2, m.y + r + 40}, t, 28, AppColors::GOLD);
    }
}
