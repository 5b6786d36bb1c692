// Self-check suites of the power curves (with the settings save and reload) and of the gamepad layer.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "audio/sound_bank.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/input_event.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "game/game_main.h"
#include "game/game_sound.h"
#include "game/hud/hud.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/panels/pad_input.h"
#include "game/panels/sound_settings_panel.h"
#include "selfcheck/auto_play.h"
#include "shot/stroke_type.h"

// The curve choice is a static flag shared by the whole program, so the suite switches it back to
// squared before it ends. Later checks build on the speed and bar values set by earlier ones.
void AutoPlayRun::_power_curve_tests() {
    _say("[시험 14] 힘 곡선 (제곱 / 균등)");
    ShotInput& in = game->input;
    _wait_state(GameMain::AIM, 30);
    // On the squared curve half power gives a quarter of the top speed: 9.6 × 0.5 × 0.5 = 2.4 m/s.
    _check(!ShotInput::linear.load() && std::abs(ShotInput::bar_speed(0.5) - 2.4) < 1e-9 &&
               std::abs(ShotInput::bar_speed(1.0) - 9.6) < 1e-9,
           "처음은 제곱: 힘 50% = 2.4 m/s, 100% = 9.6 m/s (막대 1.2배)");
    for (bool lin : {false, true}) {
        ShotInput::linear.store(lin);
        bool ok = true;
        // Tries 21 powers from 0 to 1, both ends included, on either curve. Bar to speed and back
        // must return the same power, a plan power moved to the bar must keep its speed, and plan
        // to bar and back must return the plan power.
        for (int i = 0; i <= 20; ++i) {
            const double p = i * 0.05;
            ok = ok && std::abs(ShotInput::bar_for_speed(ShotInput::bar_speed(p)) - p) < 1e-9;
            ok = ok && std::abs(ShotInput::bar_speed(ShotInput::plan_to_bar(p)) -
                                ShotInput::speed_for_power(p)) < 1e-9;
            ok = ok && std::abs(ShotInput::bar_to_plan(ShotInput::plan_to_bar(p)) - p) < 1e-9;
        }
        _check(ok, fmt("%s 곡선: 힘 ↔ 속도 왕복 일치, 계획 힘 ↔ 막대 힘이 같은 속도", lin ? "균등" : "제곱"));
    }
    // The loop ends on the linear curve, while the next comparison is about the squared one.
    ShotInput::linear.store(false);
    _check(std::abs(ShotInput::bar_speed(0.5) - ShotInput::speed_for_power(0.5) * ShotInput::POWER_BAR_MUL) <
               1e-9,
           "제곱 막대 = AI·권장 계획 곡선의 1.2배 (같은 모양)");
    in.set_power(0.5);
    // Switching the curve must keep the speed and move the bar instead: 2.4 m/s is half power on
    // the squared curve but 2.4 / 9.6 = 0.25 on the linear one.
    const double v0 = in.speed();
    _menu_pick("m:settings");
    _check(game->settings_panel->visible(), "메뉴 단추 → 설정 판이 열림 (힘 곡선 줄이 거기 있음)");
    _frames(4);
    _snap("power_curve_panel");
    _settings_step(1, +1);
    // Both the shared flag and the HUD's own copy must follow the row, or the bar would be drawn
    // for the wrong curve.
    _check(ShotInput::linear.load() && hud()->power_linear, "균등 단추 → 균등");
    _check(std::abs(in.speed() - v0) < 1e-6 && std::abs(in.power - 0.25) < 1e-6,
           fmt("바꿔도 정해 둔 속도 그대로 (%.2f m/s), 막대만 %d%%로", in.speed(), pct(in.power)));
    in.set_power(0.5);
    _check(std::abs(in.speed() - 4.8) < 1e-6, "균등에서 힘 50% = 4.8 m/s (막대 아래 표시)");
    // A hand-made plan stands in for the search, with one HUD row to match it, so index 0 below
    // refers to this plan.
    ShotPlan plan;
    plan.aim_deg = in.aim_deg;
    plan.power = 0.6;
    plan.stroke = StrokeType::NORMAL;
    game->suggest_plans = {plan};
    hud()->suggest_busy = false;
    hud()->set_suggest(hud()->suggest_title, {HudSuggestRow{{"", ""}, Color{1, 1, 1, 1}}});
    game->apply_suggest(0);
    // A plan's power is on the plan scale, not the bar scale, so the speeds are compared here and
    // not the two power numbers.
    _check(std::abs(in.speed() - ShotInput::speed_for_power(0.6)) < 1e-6,
           fmt("권장 샷 넣기: 균등에서도 같은 속도 %.2f m/s (막대 %d%%)", in.speed(), pct(in.power)));
    _check(game->_input_is(plan), "넣은 값이 권장 후보와 같다고 알아봄");
    {
        // With no lines the text stays empty and the check fails, instead of an element being read
        // that is not there. The percentage must be the bar's, so that the list agrees with what
        // the player sees on the bar.
        const auto lines = plan.summary_lines(0.0, "보통");
        const std::string first = lines.empty() ? "" : lines[0];
        const std::string head = first.substr(0, first.find(" · "));
        _check(first.rfind(fmt("힘 %d%%", pct(in.power)), 0) == 0,
               fmt("권장 목록의 힘 %%도 막대 기준 (%s)", head.c_str()));
    }
    // Save and reload through a scratch file of the self-check run.
    const std::string scratch = Paths::user_file("u4_test_settings.cfg");
    // Saving is pointed at the scratch file, so the run does not write over the player's own
    // settings.
    game->settings_test = true;
    game->settings_path = scratch;
    const bool saved = game->_save_settings();
    // The flag is cleared before loading, so a linear curve afterwards can only have come from the
    // file.
    ShotInput::linear.store(false);
    game->_load_settings();
    _check(saved && ShotInput::linear.load(), "고른 곡선이 저장되고 다시 불러와짐");
    game->settings_test = false;
    game->settings_path = Paths::user_file(GameMain::SETTINGS_FILE);
    std::error_code ec;
    // The overload with an error code does not throw if the file cannot be removed.
    std::filesystem::remove(scratch, ec);
    // The row has two values, so another +1 wraps round to squared.
    _settings_step(1, +1);
    _check(!ShotInput::linear.load(), "힘 곡선 줄 → 제곱");
    game->settings_panel->closed.emit();
    _frames(1);
    _check(!game->settings_panel->visible(), "닫기");
    // The planted plan and its row are taken out again, so later suites do not find them.
    game->suggest_plans.clear();
    hud()->suggest_rows.clear();
    in.set_power(0.5);
}

// Drives the game through simulated pad events. The order matters: the shot fired by holding A is
// the one B takes back later, and that undo needs lesson mode. Without a pad layer the suite
// records one failure and returns.
void AutoPlayRun::_pad_tests() {
    _say("[시험 15] 게임패드");
    ShotInput& in = game->input;
    PadInput* pad = game->pad;
    if (!pad) {
        _check(false, "게임패드 층이 있음");
        return;
    }
    _wait_state(GameMain::AIM, 30);
    game->ai->dialog_open = false;
    hud()->suggest_open = false;
    // Fixed starting values are needed because some checks below compare absolute numbers, such as
    // a cue elevation of 0.5° after one tap.
    in.set_aim_deg(10);
    in.set_tip(0, 0);
    in.set_power(0.5);
    in.set_elevation(0);
    pad->active = false;
    _frames(2);
    _check(!pad->active, "패드를 안 쓰면 안내가 안 보임");
    // An axis event with value 0 is enough to mark the pad as in use, and it does not turn the
    // aim.
    _joy_axis(PadAxis::LEFT_X, 0.0f);
    _check(pad->active, "패드 신호가 들어오면 안내가 보임");
    _frames(4);
    _snap("pad_guide");
    // Aim angles grow to the left, so a negative stick value must raise the angle.
    double a = in.aim_deg;
    _pad_hold_axis(PadAxis::LEFT_X, -0.9f, 500);
    _check(in.aim_deg - a > 0.3, fmt("왼쪽 스틱을 왼쪽으로 → 조준이 왼쪽(+)으로 %.2f°", in.aim_deg - a));
    a = in.aim_deg;
    _pad_hold_axis(PadAxis::LEFT_X, 0.9f, 500);
    _check(a - in.aim_deg > 0.3, fmt("오른쪽으로 → 반대로 %.2f°", in.aim_deg - a));
    a = in.aim_deg;
    _pad_hold_axis(PadAxis::LEFT_X, 0.2f, 600);
    _check(std::abs(in.aim_deg - a) < 0.001, fmt("무감 구역(%d%%) 안의 흔들림은 무시", pct(pad->deadzone)));
    a = in.aim_deg;
    // The axis jumps to full and back with no time between, so there is nothing to integrate. The
    // wait afterwards gives a wrong movement the chance to show.
    _joy_axis(PadAxis::LEFT_X, 1.0f);
    _joy_axis(PadAxis::LEFT_X, 0.0f);
    _real_wait(200);
    _check(std::abs(in.aim_deg - a) < 0.001, "한 프레임만 튄 값도 무시");
    {
        // One unbroken hold covers both measurements, since the speed-up depends on how long the
        // stick is held. If the first half second turns 1.0°, the later one must turn more than
        // 2.0°.
        _joy_axis(PadAxis::LEFT_X, -0.9f);
        const double s0 = in.aim_deg;
        _real_wait(500);
        const double first = in.aim_deg - s0;
        _real_wait(2200);
        const double s1 = in.aim_deg;
        _real_wait(500);
        const double later = in.aim_deg - s1;
        _joy_axis(PadAxis::LEFT_X, 0.0f);
        _real_wait(100);
        _check(later > 2 * first,
               fmt("누르고 있으면 점점 빨라짐 (처음 0.5초 %.2f° → 3초 뒤 0.5초 %.2f°)", first, later));
    }
    const double before8 = in.aim_deg;
    _pad_tap(PadButton::L1);
    _check(std::abs(in.aim_deg - before8 - 0.1) < 0.005, fmt("L1 → +0.1° (%.2f)", in.aim_deg - before8));
    // Both checks count from the angle before L1: 10.0 goes to 10.1, then two taps of R1 bring it
    // to 9.9, which is 0.1 below the start.
    _pad_tap(PadButton::R1);
    _pad_tap(PadButton::R1);
    _check(std::abs(in.aim_deg - (before8 - 0.1)) < 0.005,
           fmt("R1 두 번 → −0.2° (−0.1°) (%.2f)", in.aim_deg - before8));
    a = in.aim_deg;
    // Two presses without a pause must count as one, so the angle drops by 0.1 and not 0.2.
    _joy_btn(PadButton::R1, true);
    _joy_btn(PadButton::R1, false);
    _joy_btn(PadButton::R1, true);
    _joy_btn(PadButton::R1, false);
    _real_wait(150);
    _check(std::abs(in.aim_deg - (a - 0.1)) < 0.005,
           fmt("빠른 두 번 누름(손 떨림)은 한 번으로 침 (%.2f)", in.aim_deg - a));
    a = in.aim_deg;
    _joy_btn(PadButton::DPAD_LEFT, true);
    _real_wait(500);
    _joy_btn(PadButton::DPAD_LEFT, false);
    _check(in.aim_deg - a > 0.3, fmt("십자키 ◀ 누르고 있으면 조준 +%.2f°", in.aim_deg - a));
    _real_wait(150);
    _pad_tap(PadButton::DPAD_UP);
    _check(std::abs(in.elevation_deg - 0.5) < 1e-6, "십자키 ▲ → 큐 기울기 +0.5°");
    _pad_tap(PadButton::DPAD_DOWN);
    _joy_axis(PadAxis::RIGHT_X, 0.9f);
    // Up on the stick is negative but raises the tip. The limit applies to the length of the
    // combined offset, not to side and vert separately, which is why both axes are pushed
    // together.
    _joy_axis(PadAxis::RIGHT_Y, -0.9f);
    _real_wait(500);
    _joy_axis(PadAxis::RIGHT_X, 0.0f);
    _joy_axis(PadAxis::RIGHT_Y, 0.0f);
    _real_wait(100);
    _check(in.side > 0.1 && in.vert > 0.1 && std::hypot(in.side, in.vert) <= ShotInput::tip_limit() + 1e-6,
           fmt("오른쪽 스틱 오른쪽 위 → 당점 (%.2f, %.2f), 한계 안", in.side, in.vert));
    _pad_tap(PadButton::R3);
    _check(in.side == 0 && in.vert == 0, "오른쪽 스틱 누름 → 당점 가운데");
    in.set_power(0.5);
    // A short pull must give exactly one step, 0.50 to 0.51, while the long pull on the other
    // trigger has to repeat until the power is below 0.42.
    _joy_axis(PadAxis::TRIGGER_R, 1.0f);
    _real_wait(80);
    _joy_axis(PadAxis::TRIGGER_R, 0.0f);
    _real_wait(100);
    _check(std::abs(in.power - 0.51) < 1e-6, fmt("R2 살짝 → 힘 한 칸 +1%% (%d%%)", pct(in.power)));
    _joy_axis(PadAxis::TRIGGER_L, 1.0f);
    _real_wait(1200);
    _joy_axis(PadAxis::TRIGGER_L, 0.0f);
    _real_wait(100);
    _check(in.power < 0.42, fmt("L2 오래 → 힘이 내려감 (%d%%)", pct(in.power)));
    in.set_power(0.45);
    // The shot count from before firing is kept for two uses: a short press must not change it,
    // and the undo by B must return to it.
    const int shots17 = game->shots_done;
    _pad_tap(PadButton::A, 120);
    _check(game->state == GameMain::AIM && game->shots_done == shots17, "A 를 짧게(0.12초) 누르면 안 나감");
    // The hold is split in two so that the progress can be read midway. With the 0.3 s named in
    // the message, 150 ms is about half way, and the further 400 ms goes well past it.
    _joy_btn(PadButton::A, true);
    _real_wait(150);
    _check(pad->fire_progress > 0.2, fmt("A 를 누르는 동안 진행 표시 (%d%%)", pct(pad->fire_progress)));
    _snap("pad_fire_hold");
    _real_wait(400);
    _joy_btn(PadButton::A, false);
    _check(game->state != GameMain::AIM, "A 를 0.3초 넘게 누르면 샷이 나감");
    _wait_state(GameMain::AIM, 40);
    {
        std::vector<int> objs = game->object_ids();
        // Starting from -1, the two taps must give two different ids that are both in the object
        // list, so a tap that does nothing fails.
        game->target_id = -1;
        _pad_tap(PadButton::X);
        const int t1 = game->target_id;
        _pad_tap(PadButton::X);
        const int t2 = game->target_id;
        auto is_obj = [&](int id) { return std::find(objs.begin(), objs.end(), id) != objs.end(); };
        _check(is_obj(t1) && is_obj(t2) && t1 != t2, fmt("X → 목적구를 번갈아 (%d → %d)", t1, t2));
    }
    {
        // The view setting has two values that swap, 0 to 1 and 1 to 0. It is set to automatic
        // afterwards, whatever it was before.
        const int v = game->view_setting;
        _pad_tap(PadButton::Y);
        _check(game->view_setting == (v + 1) % 2, "Y → 시점 바꿈");
        game->set_view_setting(GameMain::AUTO);
    }
    // States what the B test needs: outside lesson mode, or with no shot to take back, the result
    // below would say nothing about the button.
    _check(game->is_lesson() && game->can_undo(), "레슨이고 되돌릴 샷이 있음");
    _pad_tap(PadButton::B);
    _check(game->shots_done == shots17, "B → 샷 되돌림 (레슨에서만)");
    _wait_state(GameMain::AIM, 10);
    _pad_tap(PadButton::BACK);
    _check(hud()->exit_confirm && pad->ctx() == "exit", "Back → 나가기 확인 창");
    _pad_tap(PadButton::DPAD_RIGHT);
    // Focus 0 is no and 1 is yes. The dialog opens on no, so a stray A does not leave the game.
    _check(hud()->exit_focus == 1, "▶ → '예' 에 포커스");
    _pad_tap(PadButton::DPAD_LEFT);
    _check(hud()->exit_focus == 0, "◀ → '아니오' 에 포커스 (처음은 아니오)");
    _frames(3);
    _snap("pad_exit_confirm");
    _pad_tap(PadButton::B);
    _check(!hud()->exit_confirm && !game->ai->dialog_open, "B → 확인 창 닫힘 (나가지 않음)");
    _pad_tap(PadButton::START);
    _check(hud()->menu_open && pad->ctx() == "menu", "Start → ☰ 메뉴");
    {
        // The number of downward taps comes from the row's place in the menu, so reordering the
        // menu does not break the test. A missing row gives 0 taps, and the check after A reports
        // it.
        const auto rows = pad->_rows("menu");
        const auto it = std::find(rows.begin(), rows.end(), "m:settings");
        const int downs = it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
        for (int i = 0; i < downs; ++i) _pad_tap(PadButton::DPAD_DOWN);
        _pad_tap(PadButton::A);
        _check(game->settings_panel->visible() && pad->ctx() == "vol" && !hud()->menu_open,
               "☰ ▼ 설정 + A → 설정 판");
    }
    a = in.aim_deg;
    _pad_hold_axis(PadAxis::LEFT_X, -0.9f, 300);
    _check(std::abs(in.aim_deg - a) < 0.001, "메뉴가 열려 있는 동안은 조준이 안 움직임");
    _frames(6);
    _snap("pad_menu");
    // The focused control is remembered so that the ▼ test can show that the focus moved. The cast
    // gives null for no focus as well as for a control that is not a button.
    Control* f1 = tree()->focus_owner();
    _check(dynamic_cast<Button*>(f1) != nullptr, "첫 줄 단추에 포커스");
    {
        // Either value may change, as the check accepts a press on the cloth row or on the curve
        // row. Both are saved first and put back through their setters.
        const int cl = game->cloth_level;
        const bool lin = ShotInput::linear.load();
        _pad_tap(PadButton::DPAD_RIGHT);
        _pad_tap(PadButton::A);
        const int cl2 = game->cloth_level;
        const bool lin2 = ShotInput::linear.load();
        _check(cl2 != cl || lin2 != lin,
               fmt("십자키 ▶ + A → 포커스 단추가 눌려 값이 바뀜 (천 %d → %d, 균등 %s → %s)", cl, cl2,
                   lin ? "true" : "false", lin2 ? "true" : "false"));
        game->set_cloth_level(cl);
        game->set_power_curve(lin);
    }
    _pad_tap(PadButton::DPAD_DOWN);
    _frames(3);
    _snap("pad_menu_row2");
    _check(tree()->focus_owner() != f1, "▼ → 다음 줄로 포커스");
    {
        // The row is found by its label, so its position is free to change. If it is missing, -1
        // skips the steps and fails both checks.
        int row = -1;
        const auto& rows = game->settings_panel->_rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == "패드 무감 구역") row = static_cast<int>(i);
        const double dz = pad->deadzone;
        if (row >= 0) _settings_step(row, +1);
        _check(row >= 0 && std::abs(pad->deadzone - (dz + 0.05)) < 1e-6,
               fmt("메뉴의 패드 무감 구역 ▶ → %d%%", pct(pad->deadzone)));
        if (row >= 0) _settings_step(row, -1);
        _check(row >= 0 && std::abs(pad->deadzone - dz) < 1e-6, "◀ → 되돌림");
    }
    {
        SoundSettingsPanel* sp = game->settings_panel->sound_page;
        game->settings_panel->show_tab("sound");
        _frames(6);
        // The tests run from left to right, so the button table is not indexed when the page is
        // null or the table is empty.
        const bool has = sp && !sp->_btns.empty() && sp->_btns[0][0];
        _check(has && tree()->focus_owner() == sp->_btns[0][0], "소리 탭 → 전체 소리 ◀ 에 포커스");
        SoundBank& bank = game->sound->bank();
        const double m0 = bank.get_volume("master");
        _pad_tap(PadButton::A);
        const double m1 = bank.get_volume("master");
        _check(m1 < m0, fmt("A(◀) → 전체 소리 한 칸 내려감 (%.2f → %.2f)", m0, m1));
        // The focus is still on ◀, so ▶ is triggered through its signal, which also brings the
        // volume back for the rest of the run.
        if (has && sp->_btns[0][1]) sp->_btns[0][1]->pressed.emit();
        _check(std::abs(bank.get_volume("master") - m0) < 1e-6, "▶ → 되돌림");
        _snap("pad_sound_focus");
    }
    _pad_tap(PadButton::B);
    _check(!game->settings_panel->visible(), "B → 설정 판 닫힘");
    // The panel goes back to its basic tab, and hiding comes last so that it ends up closed.
    game->settings_panel->show_tab("basic");
    game->settings_panel->hide();
    _pad_tap(PadButton::BACK);
    _pad_tap(PadButton::DPAD_RIGHT);
    // As with the mouse, yes needs a pause after the dialog opens before it is accepted.
    _real_wait(500);
    _pad_tap(PadButton::A);
    _check(game->ai->dialog_open, "Back → '예' → 첫 화면(무엇을 할까요)");
    _frames(3);
    _snap("pad_ai_dialog");
    _pad_tap(PadButton::DPAD_RIGHT);
    _check(game->ai->panel && !game->ai->panel->sel_white, "첫 줄에서 ▶ → 내 공 노란 공");
    // The ball choice is put back to white before moving down, and three taps from the first row
    // reach the lesson row.
    _pad_tap(PadButton::DPAD_LEFT);
    for (int i = 0; i < 3; ++i) _pad_tap(PadButton::DPAD_DOWN);
    _pad_tap(PadButton::A);
    _check(!game->ai->dialog_open && game->is_lesson(), "'레슨' 에서 A → 창 닫힘, 레슨 모드");
    _wait_state(GameMain::AIM, 10);
    game->start_suggest();
    _frames(4);
    _check(hud()->suggest_open, "레슨에서 권장 샷 판이 열림");
    _pad_tap(PadButton::B);
    _check(!hud()->suggest_open, "B → 권장 판 닫힘");
    // L3 is a toggle, so the second press below unfolds the guide again and leaves it as it was.
    _pad_tap(PadButton::L3);
    _check(!pad->guide_open, "L3 → 안내 접힘");
    _frames(3);
    _snap("pad_guide_folded");
    _pad_tap(PadButton::L3);
    _check(pad->guide_open, "L3 → 안내 펴짐");
    // Marking the pad as unused hides the guide again for whatever runs next.
    pad->active = false;
}
