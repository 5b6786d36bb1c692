// Self-check suites of pointer, touch and key input: break spots and fine controls, a shot made with the
// mouse, one made with keys, the turning cue view and two-finger zoom.
#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "render/table_view.h"
#include "rules/match_state.h"
#include "selfcheck/auto_play.h"
#include "shot/stroke_type.h"

// Exercises pointer, key and touch control of a shot by injecting events and comparing the
// resulting ShotInput and view values with computed expectations. The suites share the live game,
// so each one leaves balls, tip, power and view behind for whatever runs next, and several reset
// values at their end for that reason. Checks on input values can follow an event directly, while
// checks on drawn values first wait some frames, because the display trails the input. Ball
// positions are compared exactly, as an untouched or freshly placed ball should match to the last
// bit.
static bool same_pos(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }

// Relative comparison with an absolute floor. The tolerance comes from the first argument: 5
// allows 0.00005, while 0.7 would give 0.000007 and is raised to 0.00001. The floor keeps values
// near zero comparable.
static bool approx(double a, double b) {
    const double tol = std::max(std::abs(a) * 0.00001, 0.00001);
    return std::abs(a - b) < tol;
}

// Order matters here: the break spots come first, then single steps, held buttons, smoothing and
// the drag dead zone. Most parts read a fresh starting value and expect a change relative to it,
// so they do not depend on the exact result of the part before.
void AutoPlayRun::_input_tests() {
    _say("[시험 7] 초구 자리 · 미세조정 · 부드러운 조준");
    ShotInput& in = game->input;
    // Break spots, right then left.
    for (double s : {-1.0, 1.0}) {
        const bool left = s > 0;
        const char* word = left ? "왼쪽" : "오른쪽";
        _click_id(left ? "break_l" : "break_r");
        _frames(40);
        const auto want = MatchState::break_positions(0, s);
        bool on = true;
        for (int i = 0; i < 3; ++i) on = on && same_pos(ball_pos(i), want[i]);
        const Vec2 p0 = ball_pos(0);
        _check(on,
               fmt("초구 %s: 공 자리가 규칙대로 (수구 (%.4f, %.4f), 헤드 줄 위 18.25 cm)", word, p0.x, p0.y));
        const Vec2f pc = game->screen_of(ball_pos(0)), po = game->screen_of(ball_pos(1));
        const bool cue = view()->cue_view;
        // Which screen axis shows left depends on the view. In the cue view the cue ball must have
        // the smaller x than ball 1; in the fixed view the table's left is the top of the screen,
        // so it must have the smaller y.
        const bool seen_left = cue ? pc.x < po.x : pc.y < po.y;
        _check(seen_left == left, fmt("초구 %s: 화면에서도 %s에 보임 (%s)", word, word,
                                      cue ? "자동 시점: 가로 위치 비교" : "고정 시점: 위쪽이 왼쪽"));
        _snap(left ? "14_break_left" : "14_break_right");
    }
    _check(hud()->_visible("aim+0.1") && hud()->_visible("ar:tx+") && hud()->_visible("ar:pw+") &&
               hud()->_visible("ar:el+"),
           "조준 미세조정·세부조정·힘·기울기 단추가 늘 보임");
    in.set_aim_deg(0);
    _frames(40);
    _snap("arrows_landscape");
    // Fine aim steps.
    const double a0 = in.aim_deg;
    _click_id("aim+0.1");
    _check(std::abs(in.aim_deg - (a0 + 0.1)) < 0.011,
           fmt("◀ 한 번: 조준 +0.1° (%.2f° → %.2f°)", a0, in.aim_deg));
    // Two steps down from a0 + 0.1 must end at a0 - 0.1. With a0 = 0 the aim goes 0.1, 0, -0.1.
    _click_id("aim-0.1");
    _click_id("aim-0.1");
    _check(std::abs(in.aim_deg - (a0 - 0.1)) < 0.011, fmt("▶ 두 번: 조준 −0.2° (%.2f°)", in.aim_deg));
    // Debounce of two very fast presses.
    const double a1 = in.aim_deg;
    const Vec2f fine = hud()->button_center("aim+0.1");
    // Raw events are sent with no frame wait between them, so the second press falls within the
    // debounce time. Going through a helper that waits could space the presses out and defeat the
    // test.
    _mouse(fine, true);
    _mouse(fine, false);
    _mouse(fine, true);
    _mouse(fine, false);
    _check(std::abs(in.aim_deg - (a1 + 0.1)) < 0.011,
           fmt("아주 빠른 두 번 누름은 한 번만 반영 (%.2f° → %.2f°)", a1, in.aim_deg));
    // Lets the debounce time pass. Otherwise the next press could be swallowed as part of the
    // burst and the hold below would not start.
    _real_wait(200);
    // Held button: repeat, then faster.
    const double a2 = in.aim_deg;
    _mouse(fine, true);
    _real_wait(1000);
    _mouse(fine, false);
    double d = in.aim_deg - a2;
    // One step at the press, then 10 per second after 0.35 s: 0.65 s adds about 6 steps, so
    // roughly 0.7° in total. The wide bounds absorb frame timing.
    _check(d > 0.5 && d < 0.95, fmt("1초 누르고 있기: +%.2f° (한 번 + 0.35초 뒤 초당 10번 → 약 0.7°)", d));
    _real_wait(200);
    const double a3 = in.aim_deg;
    _mouse(fine, true);
    _real_wait(2200);
    _mouse(fine, false);
    // The lower bound is what proves the speed-up. At the slow rate alone, 2.2 s would give 1 +
    // 18.5 steps, about 1.9°, which stays below 2.0.
    d = in.aim_deg - a3;
    _check(d > 2.0 && d < 3.3, fmt("2.2초 누르고 있기: +%.2f° (오래 누르면 빨라짐 → 약 2.6°)", d));
    _real_wait(200);
    // Tip, power and elevation steps.
    in.set_tip(0, 0);
    const double p0 = in.power, e0 = in.elevation_deg;
    _click_id("ar:tx+");
    _click_id("ar:tx+");
    _click_id("ar:ty+");
    _check(std::abs(in.side - 0.1) < 0.011 && std::abs(in.vert - 0.05) < 0.011,
           fmt("당점 ▶▶▲: 옆 %+.2f 위 %+.2f (0.05R씩)", in.side, in.vert));
    _click_id("ar:tx-");
    _click_id("ar:ty-");
    _click_id("ar:ty-");
    // Counts on from the tip left by the previous clicks: side 0.10 - 0.05 = 0.05 and vert 0.05 -
    // 2 × 0.05 = -0.05.
    _check(std::abs(in.side - 0.05) < 0.011 && std::abs(in.vert + 0.05) < 0.011,
           fmt("당점 ◀▼▼: 옆 %+.2f 위 %+.2f", in.side, in.vert));
    for (int i = 0; i < 3; ++i) _click_id("ar:pw+");
    _check(std::abs(in.power - (p0 + 0.03)) < 0.0051,
           fmt("힘 ▲×3: %d%% → %d%% (1%%씩)", pct(p0), pct(in.power)));
    _click_id("ar:el+");
    _click_id("ar:el+");
    _check(std::abs(in.elevation_deg - (e0 + 1.0)) < 0.01,
           fmt("기울기 ▲×2: %.1f° → %.1f° (0.5°씩)", e0, in.elevation_deg));
    in.set_tip(0, 0);
    in.set_power(p0);
    in.set_elevation(e0);
    // The drawn aim follows the value smoothly.
    in.set_aim_deg(0);
    // Lets the drawn angle settle at 0 first. The one-frame check below needs a known start to
    // show that the display lies strictly between 0 and 30.
    _frames(40);
    in.set_aim_deg(30);
    _check(in.aim_deg == 30.0, "조준 값은 바로 바뀜 (30°)");
    _frames(1);
    _check(game->_disp_deg > 0 && game->_disp_deg < 30,
           fmt("화면은 한 프레임 뒤 %.1f° (한 번에 점프하지 않음)", game->_disp_deg));
    // One frame has already been waited, so its length is taken off to make 0.4 s in total since
    // the aim was set. By then the 30° gap must have shrunk below 0.05°.
    _wait_seconds(0.4 - Clock::main().frame_dt());
    _check(std::abs(game->_disp_deg - 30) < 0.05,
           fmt("0.4초 뒤 화면 각도 %.2f° (시간 상수 %d ms)", game->_disp_deg,
               static_cast<int>(std::lround(GameMain::AIM_FOLLOW_TAU * 1000))));
    in.set_aim_deg(0);
    _frames(40);
    // Dead zone at the start of an aiming drag.
    const Vec2f sz = screen_size();
    const Vec2f c0{sz.x / 2, 0.45f * sz.y};
    const double b = in.aim_deg;
    if (view()->cue_view) {
        // The path wobbles by at most 2 px around its start, and the aim must stay exactly equal.
        // The second drag reaches 20 px and has to leave the dead zone.
        _drag({c0, c0 + Vec2f{1, 0}, c0 + Vec2f{2, 0}, c0 + Vec2f{1, 0}, c0 + Vec2f{-1, 0}});
        _check(in.aim_deg == b, fmt("끌기 시작의 작은 흔들림(±2 px)은 무시 (조준 %.2f° 그대로)", in.aim_deg));
        _drag({c0, c0 + Vec2f{10, 0}, c0 + Vec2f{20, 0}});
        _check(in.aim_deg > b + 0.5, fmt("의도한 움직임(20 px)은 바로 반영 (%.2f° → %.2f°)", b, in.aim_deg));
    } else {
        _mouse(c0, true);
        // Read after the press, since in this view the press itself may set the aim. Only the
        // movement that follows is being tested.
        const double ap = in.aim_deg;
        _mouse(c0 + Vec2f{1, 1}, true, true, {1, 1});
        _check(in.aim_deg == ap, fmt("누른 자리 둘레 ±1.5 px 흔들림은 조준 그대로 (%.2f°)", in.aim_deg));
        _mouse(c0 + Vec2f{0, 80}, true, true, {0, 79});
        _check(in.aim_deg != ap, fmt("의도한 움직임은 바로 반영 (%.2f° → %.2f°)", ap, in.aim_deg));
        _mouse(c0, false);
    }
    in.set_aim_deg(0);
    _frames(30);
    _click_id("break_l");
    _frames(20);
}

// Sets up a whole shot with the mouse alone, in the order aim, tip, elevation, fine aim, power,
// then fires with the button. The last part checks what the finished shot resets and what it
// keeps.
void AutoPlayRun::_mouse_shot() {
    _say("[시험 1] 마우스로 치기");
    ShotInput& in = game->input;
    const double a_end = game->args.get_double("angle", -74.9);
    _aim_to(a_end, _base_angle);
    _check(std::abs(angle_delta(in.aim_deg, a_end)) < 0.3,
           fmt("조준: 끌어서 %.2f° (목표 %.2f°)", in.aim_deg, a_end));
    const Vec2f tc = hud()->tip_center();
    const float r = hud()->tip_r;
    // Screen y grows downwards, so an offset of -0.25 r means 0.25 above the centre. The tip value
    // is the offset divided by the radius tip_r.
    _drag({tc, tc + Vec2f{10, -10}, tc + Vec2f{0.2f * r, -0.25f * r}});
    _check(std::abs(in.side - 0.2) < 0.02 && std::abs(in.vert - 0.25) < 0.02,
           fmt("당점: 옆 %.2f 위 %.2f", in.side, in.vert));
    _drag({tc, tc + Vec2f{0.9f * r, 0}});
    const double len = std::hypot(in.side, in.vert);
    _check(len <= ShotInput::tip_limit() + 0.000001, fmt("당점 한계 안에 머무름 (%.2f)", len));
    // Puts the tip back to 0.2 and 0.25 after the limit test, so that the shot is not played with
    // the extreme side offset.
    _drag({tc, tc + Vec2f{0.2f * r, -0.25f * r}});
    const Rect2f er = hud()->elev_rect();
    // The bar's scale is inset by 8 px on each side, so the usable width is w - 16 and 5° lies at
    // the fraction 5 / ELEV_MAX of it.
    _drag({Vec2f{er.x + 2, er.y + 22},
           Vec2f{er.x + 8 + (er.w - 16) * 5.0f / static_cast<float>(ShotInput::ELEV_MAX), er.y + 22}});
    _check(std::abs(in.elevation_deg - 5) < 0.6, fmt("큐 기울기 %.1f°", in.elevation_deg));
    const double before = in.aim_deg;
    for (int i = 0; i < 3; ++i) _click_id("aim+0.1");
    _check(std::abs(in.aim_deg - before - 0.3) < 0.011,
           fmt("미세 조정 +0.1°×3 → %.2f° → %.2f°", before, in.aim_deg));
    _snap("02_aim_mouse");
    const Rect2f pr = hud()->pow_rect();
    const float cy = pr.y + pr.h / 2;
    const double p = game->args.get_double("power", 0.55);
    const float x0 = pr.x + 6, w = pr.w - 12;
    _mouse({x0 + 1, cy}, true);
    // Pulls in eight equal steps to the wanted power. With p = 0.55, step 4 lies at 0.275 of the
    // scale and step 8 at 0.55. The button stays down until after the snapshot, so the picture
    // shows the bar while it is held.
    for (int k = 1; k <= 8; ++k) _mouse({x0 + w * static_cast<float>(p) * k / 8.0f, cy}, true, true, {10, 0});
    _snap("03_power_pull");
    _mouse({x0 + w * static_cast<float>(p), cy}, false);
    _frames(20);
    _check(game->state == GameMain::AIM, fmt("힘 막대를 놓아도 샷이 안 나감 (힘 %d%%)", pct(in.power)));
    _click_id("fire");
    const bool rolled = _wait_state(GameMain::ROLL, 5);
    _check(rolled, fmt("치기 단추로 샷 시작 (힘 %d%% = %.2f m/s)", pct(in.power), in.speed()));
    _check_roll("mouse");
    const auto& ms = game->match_state;
    // A change in either the score or the innings is enough, so the check does not depend on how
    // the shot turned out.
    _check(ms.scores != _start_scores || ms.innings != _start_innings,
           fmt("점수판이 바뀜 (점수 %s 이닝 %s)", fmt_list(ms.scores).c_str(), fmt_list(ms.innings).c_str()));
    _check(game->state == GameMain::AIM || game->state == GameMain::JUDGE, "다음 차례로 넘어감");
    _wait_state(GameMain::AIM, 10);
    _frames(3);
    _check(in.side == 0 && in.vert == 0,
           fmt("샷 뒤 당점이 가운데로 돌아옴 (옆 %.2f 위 %.2f)", in.side, in.vert));
    // approx() allows only about 0.00005° here, far less than the 0.6° accepted right after the
    // drag, so the elevation must have landed on 5 itself. Power is not kept from the shot but set
    // to TURN_POWER.
    _check(approx(in.elevation_deg, 5) && approx(in.power, GameMain::TURN_POWER) && in.stroke == 0,
           fmt("큐 기울기 %.1f°·스트로크는 그대로, 힘은 다음 차례 %d%% (매 턴 70%%)", in.elevation_deg,
               pct(in.power)));
    const Vec2 b0 = ball_pos(0);
    game->set_break_side(-1.0);
    _check(same_pos(ball_pos(0), b0) && !hud()->break_open,
           "초구를 친 뒤에는 초구 자리를 못 바꿈 (단추도 사라짐)");
}

// Plays one shot with the keyboard alone. The tip check expects absolute values, so the tip must
// be at the centre on entry, which is where a finished shot leaves it.
void AutoPlayRun::_key_shot() {
    _say("[시험 2] 키보드로 치기");
    ShotInput& in = game->input;
    _frames(5);
    const double a0 = in.aim_deg;
    _key(Key::LEFT, false, 5);
    _key(Key::RIGHT, true, 1);
    // Five steps of 0.1° one way and one of 1° the other leave -0.5° overall. angle_delta folds
    // the difference, so crossing ±180° does not fail the check.
    _check(std::abs(angle_delta(in.aim_deg, a0 + 0.5 - 1.0)) < 0.011,
           fmt("미세조정: 0.1°×5 왼쪽, Shift 1° 오른쪽 → %.2f°", in.aim_deg));
    _key(Key::A, false, 2);
    _key(Key::W, false, 1);
    _check(std::abs(in.side + 0.1) < 0.011 && std::abs(in.vert - 0.05) < 0.011,
           fmt("A/W 로 당점 이동 (옆 %.2f 위 %.2f)", in.side, in.vert));
    _key(Key::E, false, 3);
    _key(Key::DOWN, false, 2);
    _snap("04_aim_keys");
    // Copies taken before firing; the reference read after the roll sees the live match, and the
    // two are compared.
    const auto scores = game->match_state.scores;
    const auto innings = game->match_state.innings;
    const int shots = game->shots_done;
    _key(Key::SPACE);
    _check(_wait_state(GameMain::ROLL, 5), fmt("Space 로 샷 시작 (힘 %d%%)", pct(in.power)));
    _check_roll("keys");
    _check(game->shots_done == shots + 1, "샷 한 번 끝남");
    const auto& ms = game->match_state;
    _check(ms.scores != scores || ms.innings != innings,
           fmt("점수판이 바뀜 (점수 %s 이닝 %s)", fmt_list(ms.scores).c_str(), fmt_list(ms.innings).c_str()));
    _wait_state(GameMain::AIM, 10);
}

void AutoPlayRun::_cue_view_tests() {
    _say("[시험 4] 자동 시점 (큐가 늘 화면 위쪽)");
    ShotInput& in = game->input;
    if (!view()->cue_view) {
        game->set_view_setting(GameMain::AUTO);
        _frames(3);
    }
    _wait_state(GameMain::AIM, 30);
    in.set_aim_point(ball_pos(game->cue_id()), ball_pos(2));
    _check(view()->cue_view, fmt("자동 시점 켜짐 (시점 %s)", hud()->view_label.c_str()));
    _frames(40);
    double t = 0;
    // Waits for a running view transition to end, but no longer than 2 s of frame time. Measuring
    // or dragging during it would mix the transition with the turn under test.
    while (view()->_trans > 0 && t < 2.0) {
        _frames(1);
        t += Clock::main().frame_dt();
    }
    _snap("08_cueview_before");
    _check_up("처음");
    const Vec2f sz = screen_size();
    const double a = in.aim_deg;
    std::vector<Vec2f> path;
    for (int k = 0; k <= 6; ++k) path.push_back({sz.x / 2 + 20.0f * k, 0.45f * sz.y});
    _drag(path);
    // Treats the 120 px drag as an arc of radius cue_forward_px: length divided by radius gives
    // radians, then degrees, times the gain. With a radius of 600 px and a gain of 1, that would
    // be 0.2 rad, about 11.5°.
    const double expect = (120.0 / view()->cue_forward_px()) * 180.0 / M_PI * GameMain::CUE_DRAG_GAIN;
    // A drag to the right raises the aim angle by the expected amount: a turn the other way fails.
    const double changed = angle_delta(in.aim_deg, a);
    _check(std::abs(changed - expect) < 0.3,
           fmt("오른쪽으로 %d px 끌어 조준 %.2f° → %.2f° (예상 +%.2f°)", 120, a, in.aim_deg, expect));
    _wait_seconds(0.35);
    _check_up("돌린 뒤");
    _snap("09_cueview_rotated");
    _key(Key::SPACE);
    if (_wait_state(GameMain::ROLL, 5)) {
        _frames(20);
        // Rotation and zoom are sampled 20 frames into the roll and again 40 frames later. Both
        // must agree, as the view has to stay still while the balls move.
        const double rot = view()->view_rotation();
        const double zp = view()->_zoom_px();
        _frames(40);
        _check(approx(rot, view()->view_rotation()) && approx(zp, view()->_zoom_px()),
               fmt("구르는 동안 회전·확대 고정 (%.3f rad)", rot));
        _snap("10_cueview_roll");
        _wait_state(GameMain::JUDGE, 90);
        _wait_state(GameMain::AIM, 10);
        _frames(40);
        _check_up("다음 차례");
    }
    // Leaves the view fixed whatever it was on entry, so a suite that runs next and needs the cue
    // view has to switch it on itself.
    game->set_view_setting(GameMain::FIXED);
    _frames(40);
}

void AutoPlayRun::_pinch_tests() {
    _say("[시험 3] 두 손가락 확대 (조준과 안 부딪힘)");
    _touch(0, {900, 400}, true);
    _touch(1, {1000, 400}, true);
    // Read once both fingers are down, so the check covers just the spreading. Finger 1 moves six
    // times 60 px, which widens the gap from 100 to 460 px.
    const double aim = game->input.aim_deg;
    for (int k = 1; k <= 6; ++k) _touch_drag(1, {1000.0f + 60.0f * k, 400}, {60, 0});
    // The two views keep their zoom in different members, so the one that belongs to the current
    // view is read.
    const double z = view()->cue_view ? view()->cue_zoom_mul : view()->zoom_rel;
    _check(z > 1.5, fmt("두 손가락 벌리기로 확대 (%.2f배)", z));
    _check(game->input.aim_deg == aim, "확대하는 동안 조준이 안 바뀜");
    _snap("07_pinch_zoom");
    _touch(0, {900, 400}, false);
    _touch(1, {1360, 400}, false);
    // Resets the zoom of both views, not just the one tested, so that no later suite starts zoomed
    // in.
    view()->set_view(1.0f, {480, 216});
    view()->cue_zoom_mul = 1.0f;
}
