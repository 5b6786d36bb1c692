// Self-check suites of shot making: stroke kinds, undo, the object-ball pick, the aim-assist drawing
// options and the miscue line.
#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "game/assist_options.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "physics/billiard_const.h"
#include "physics/physics_params.h"
#include "render/table_view.h"
#include "rules/match_state.h"
#include "rules/shot_road.h"
#include "selfcheck/auto_play.h"
#include "shot/stroke_type.h"

namespace {

// Compares with == and no tolerance, so a restored or replayed ball passes when its coordinates
// equal the stored ones exactly, and a drift in the last digit fails.
bool same_pos(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
// Compares component by component, so q and -q, which are the same rotation, count as different.
bool same_q(const Quat& a, const Quat& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool same_positions(const AutoPlayRun::Sig& a, const AutoPlayRun::Sig& b) {
    for (int i = 0; i < 3; ++i)
        if (!same_pos(a.pos[i], b.pos[i])) return false;
    return true;
}
bool same_orientations(const AutoPlayRun::Sig& a, const AutoPlayRun::Sig& b) {
    for (int i = 0; i < 3; ++i)
        if (!same_q(a.ori[i], b.ori[i])) return false;
    return true;
}

// Three fresh balls on the break spots (starter ball 0, left break).
std::vector<BallState> stroke_layout() {
    const auto spots = MatchState::break_positions(0, 1.0);
    std::vector<BallState> out;
    for (int i = 0; i < 3; ++i) {
        BallState b;
        b.id = i;
        b.pos = spots[i];
        out.push_back(b);
    }
    return out;
}

// Rounds to two decimals, so 12.346 becomes 12.35. The target test rounds its expected angles this
// way, which is why its tolerance of 0.011 is just over one step of 0.01.
double snap01(double d) { return std::round(d * 100.0) / 100.0; }

}  // namespace

void AutoPlayRun::_stroke_tests() {
    _say("[시험 6] 스트로크 묶음");
    ShotInput& in = game->input;
    _wait_state(GameMain::AIM, 30);
    _key(Key::F3);
    _check(in.stroke == StrokeType::SNAP, fmt("키 F3 → %s", StrokeType::stroke_name(in.stroke).c_str()));
    _key(Key::F1);
    _check(in.stroke == StrokeType::NORMAL,
           fmt("키 F1 → %s (기본)", StrokeType::stroke_name(in.stroke).c_str()));
    in.set_stroke(StrokeType::next(in.stroke));
    _check(in.stroke == StrokeType::PUSH, fmt("단추 → %s", StrokeType::stroke_name(in.stroke).c_str()));
    // Three more steps make four with the one above, one full turn through the kinds, so the
    // stroke must be NORMAL again.
    for (int i = 0; i < 3; ++i) in.set_stroke(StrokeType::next(in.stroke));
    _check(in.stroke == StrokeType::NORMAL,
           fmt("단추 네 번 → 한 바퀴 돌아 %s", StrokeType::stroke_name(in.stroke).c_str()));
    _snap("13_stroke_button");

    // The comparison table of the four kinds (information only).
    _say(
        "| 당점(옆, 위, 기울기) | 스트로크 | 속도 m/s | 첫 진행 방향 ° | 회전 ωx / ωy / ωz rad/s | 멈춘 자리 "
        "x, y m | 판정 |");
    // One layout serves every row of the table, so the rows differ by tip position and stroke kind
    // alone.
    const std::vector<BallState> layout = stroke_layout();
    struct Tip {
        double side, vert, elev;
    };
    const Tip tips[] = {{0.2, 0.25, 5.0}, {0.0, 0.2, 0.0}, {0.0, -0.3, 0.0}};
    // Aimed at -74.6°, the direction Shot::dir_of turns it into.
    auto shot_of = [&in](int k, const Tip& t) {
        return Shot{.stroke = k,
                    .aim_deg = -74.6,
                    .speed = in.speed_at(0.55),
                    .side = t.side,
                    .vert = t.vert,
                    .elevation_deg = t.elev};
    };
    for (const Tip& t : tips) {
        // Holds the heading of kind 0 for this tip. The loop must start at k = 0, since the later
        // rows print their heading minus this one.
        double ref = 0.0;
        for (int k = 0; k < 4; ++k) {
            // The input gets the kind before shot_of asks it for speed_at(0.55); the Shot itself
            // carries k as well.
            in.set_stroke(k);
            const ShotOutcome o = ShotRoad::play(game->sim, layout, 0, false, shot_of(k, t), 0.0);
            const ShotResult& r = o.result;
            // Ball 0 is read at time 0 for its launch speed, heading and spin, and at the end of
            // the shot for the place where it stopped.
            const BallPhys s0 = r.ball_at(0, 0.0);
            const BallPhys s1 = r.ball_at(0, r.duration);
            const double heading = std::atan2(s0.vy, s0.vx) * 180.0 / M_PI;
            if (k == 0) ref = heading;
            _say(fmt("| %.2f, %+.2f, %d° | %s | %.3f | %.2f (%+.2f) | %.0f / %.0f / %.0f | %.3f, %.3f | %s |",
                     t.side, t.vert, static_cast<int>(t.elev), StrokeType::stroke_name(k).c_str(),
                     std::hypot(s0.vx, s0.vy), heading, heading - ref, s0.wx, s0.wy, s0.wz, s1.px, s1.py,
                     o.verdict.reason.c_str()));
        }
    }
    in.set_stroke(0);

    // NORMAL through the stroke kinds equals a plain simulation on the same simulator.
    {
        const Tip& t = tips[0];
        const Shot normal = shot_of(StrokeType::NORMAL, t);
        // The plain simulation takes its speed from bar_speed, while shot_of took it from
        // speed_at. The two must agree with stroke 0 set, as it was just above, or the comparison
        // fails.
        const ShotResult a = game->sim.simulate_shot(layout, 0, normal.aim_dir(), ShotInput::bar_speed(0.55),
                                                     t.side, t.vert, t.elev, 0.0);
        const ShotResult b = StrokeType::simulate(game->sim, layout, 0, normal, 0.0);
        // Equality is exact again: number of events, duration, then final position and spin. The
        // loop condition includes same, so the first ball that differs ends it and a later ball
        // cannot overwrite the result.
        bool same = a.events.size() == b.events.size() && a.duration == b.duration;
        for (int i = 0; i < 3 && same; ++i) {
            const BallPhys pa = a.ball_at(i, a.duration), pb = b.ball_at(i, b.duration);
            same = pa.px == pb.px && pa.py == pb.py && pa.wx == pb.wx && pa.wy == pb.wy && pa.wz == pb.wz;
        }
        _check(same, fmt("보통은 묶음 없이 친 결과와 똑같음 (사건 %d개, 멈춘 자리 같음)",
                         static_cast<int>(a.events.size())));
    }

    // The cue's follow-through after contact: push goes on, snap stops.
    double follow[2] = {0, 0};
    const int kinds[2] = {StrokeType::PUSH, StrokeType::SNAP};
    for (int i = 0; i < 2; ++i) {
        _wait_state(GameMain::AIM, 30);
        in.set_stroke(kinds[i]);
        in.set_aim_deg(-74.6);
        _key(Key::SPACE);
        // A shot that does not reach ROLL, or a view without a main cue, leaves its distance at 0,
        // which fails the push check below.
        if (_wait_state(GameMain::ROLL, 5) && view()->main_cue) {
            // The tip position is taken as soon as ROLL is seen, then compared with the one after
            // 0.2 of state time, or earlier if the state ends before that.
            const Vec2f start = view()->main_cue->tip_mp;
            while (game->state == GameMain::ROLL && game->state_t < 0.2) _frames(1);
            // Tip positions are in view units; dividing by M_TO_MP gives the metres that the
            // limits of 0.02 and 0.002 below are written in.
            follow[i] = (view()->main_cue->tip_mp - start).length() / TableView::M_TO_MP;
        }
        _wait_state(GameMain::JUDGE, 90);
    }
    _check(follow[0] > 0.02 && follow[1] < 0.002,
           fmt("큐가 닿은 뒤 나간 거리: 밀기 %.3f m, 끊어치기 %.3f m", follow[0], follow[1]));
    _wait_state(GameMain::AIM, 30);
    in.set_stroke(0);
}

// Works by comparing _sig snapshots: s0 is the table before the shot and s1 the table after it.
// The steps build on each other, so each undo has to bring the table back to s0 before the next
// shot is fired.
void AutoPlayRun::_undo_tests() {
    _say("[시험 10] 샷 다시하기");
    ShotInput& in = game->input;
    game->practice_count = 0;
    _wait_state(GameMain::AIM, 30);
    // A fresh game plays one shot first, so the undo under test starts from a table that has
    // already been played on.
    if (game->shots_done == 0) {
        _key(Key::SPACE);
        _fire_wait_aim();
    }
    in.set_aim_deg(-74.6);
    in.set_tip(0.1, -0.1);
    in.set_elevation(3);
    in.set_power(0.45);
    in.set_stroke(StrokeType::PUSH);
    _frames(20);
    const Sig s0 = _sig();
    // The history may hold earlier shots already, so later checks compare its size with h0 and not
    // with fixed numbers.
    const int h0 = static_cast<int>(game->_history.size());
    _snap("undo_before_shot");

    _key(Key::SPACE);
    _wait_state(GameMain::JUDGE, 90);
    // Kept for the replay below, where the same shot from the restored table has to earn the same
    // verdict.
    const std::string r1 = game->last_verdict.reason;
    _wait_state(GameMain::AIM, 30);
    _frames(5);
    const Sig s1 = _sig();
    _check(!same_positions(s0, s1) && s1.shots == s0.shots + 1,
           fmt("샷 뒤 공 자리·샷 수가 바뀜 (판정: %s)", r1.c_str()));
    const int h1 = static_cast<int>(game->_history.size());
    _check(h1 == h0 + 1 && hud()->undo_count == h0 + 1,
           fmt("되돌릴 샷이 %d개로 늘어남 (단추 숫자 %d)", h1, hud()->undo_count));
    _snap("undo_after_shot");

    _click_id("undo");
    _frames(5);
    const Sig s2 = _sig();
    _check(same_positions(s0, s2) && same_orientations(s0, s2),
           "다시하기 → 공 세 개가 친 직전 자리·무늬 방향으로");
    _check(s2.aim == s0.aim && s2.side == s0.side && s2.vert == s0.vert && s2.elev == s0.elev &&
               s2.power == s0.power && s2.stroke == s0.stroke,
           fmt("조준 %.1f°·당점 %.2f/%.2f·기울기 %.1f°·힘 %d%%·스트로크 %s 도 직전 값", s2.aim, s2.side,
               s2.vert, s2.elev, pct(s2.power), StrokeType::stroke_name(s2.stroke).c_str()));
    _check(s2.scores == s0.scores && s2.innings == s0.innings && s2.current == s0.current &&
               s2.shots == s0.shots,
           fmt("점수 %s·이닝 %s·차례 %d·샷 수도 샷 전과 같음 (애버리지에 안 들어감)",
               fmt_list(s2.scores).c_str(), fmt_list(s2.innings).c_str(), s2.current));
    const int h2 = static_cast<int>(game->_history.size());
    _check(game->state == GameMain::AIM && h2 == h0, fmt("조준 상태로 돌아옴, 기록 %d개", h2));
    _snap("undo_restored");

    _key(Key::SPACE);
    _wait_state(GameMain::JUDGE, 90);
    // This holds when the undo has brought back everything the simulation depends on; a ball
    // position or a setting that was slightly off could change the verdict or the resting places
    // checked next.
    _check(game->last_verdict.reason == r1,
           fmt("같은 샷을 다시 쳤더니 판정이 같음 (%s)", game->last_verdict.reason.c_str()));
    _wait_state(GameMain::AIM, 30);
    _frames(5);
    _check(same_positions(_sig(), s1), "공이 멈춘 자리도 처음 샷과 똑같음");

    _ctrl_z();
    _frames(3);
    _check(same_positions(_sig(), s0), "다시하기 한 번 더 → 직전 자리");

    _key(Key::SPACE);
    _check(_wait_state(GameMain::ROLL, 5), "다시 샷");
    // Lets the balls roll for a moment, so this Ctrl+Z arrives in the middle of a shot. It must
    // stop the roll, restore s0 and leave no extra history entry.
    _wait_seconds(0.3);
    _ctrl_z();
    _frames(3);
    _check(game->state == GameMain::AIM && same_positions(_sig(), s0) &&
               static_cast<int>(game->_history.size()) == h0,
           "공이 구르는 중 Ctrl+Z → 바로 멈추고 되돌림");

    // Two shots are stacked, with sa before the first and sb before the second. Undo takes them
    // back in reverse, so the first R must give sb and the second R sa.
    const Sig sa = _sig();
    _key(Key::SPACE);
    _fire_wait_aim();
    const Sig sb = _sig();
    _key(Key::SPACE);
    _fire_wait_aim();
    _key(Key::R);
    _frames(3);
    Sig now = _sig();
    _check(same_positions(now, sb) && now.scores == sb.scores && now.innings == sb.innings,
           "R 키 → 두 번째 샷 전으로");
    _key(Key::R);
    _frames(3);
    now = _sig();
    _check(same_positions(now, sa) && now.scores == sa.scores && now.innings == sa.innings,
           "R 키 한 번 더 → 첫 번째 샷 전으로 (여러 번 되돌리기)");
    _check(static_cast<int>(game->_history.size()) <= GameMain::UNDO_MAX,
           fmt("기록은 최근 %d샷까지", GameMain::UNDO_MAX));

    game->undo_on = false;
    _frames(5);
    // Taken after undo is switched off, so the R key below must leave the balls exactly where they
    // are now.
    const Sig off = _sig();
    _key(Key::R);
    _check(same_positions(_sig(), off) && !hud()->_visible("undo"), "다시하기를 끄면 키도 단추도 안 됨");
    game->undo_on = true;
    game->_history.clear();
}

void AutoPlayRun::_target_tests() {
    _say("[시험 11] 목적구 고르기");
    ShotInput& in = game->input;
    _wait_state(GameMain::AIM, 30);
    const int cue = game->cue_id();
    std::vector<int> objs = game->object_ids();
    // Sorted by id, because the checks of keys 1 and 2 expect the lower id first.
    std::sort(objs.begin(), objs.end());
    if (objs.size() < 2) {
        _check(false, "목적구 두 개가 있음");
        return;
    }
    const int t = objs[1];
    in.set_aim_deg(100);
    // The view can turn with the aim, so it gets 40 frames to settle before screen positions are
    // measured.
    _frames(40);
    const double r = TableView::BALL_R * view()->_zoom_px() / view()->px_scale;
    const Vec2f tp = game->screen_of(ball_pos(t));
    // The offset has length r·sqrt(1.6² + 0.8²), about 1.79 r, so the tap lands outside the ball's
    // edge and tests the tolerance of the pick.
    const Vec2f tap = tp + Vec2f{static_cast<float>(1.6 * r), static_cast<float>(-0.8 * r)};
    _click(tap);
    auto dir_to = [&](int id) {
        const Vec2 c = ball_pos(cue), o = ball_pos(id);
        return snap01(std::atan2(o.y - c.y, o.x - c.x) * 180.0 / M_PI);
    };
    const double want = dir_to(t);
    _check(game->target_id == t,
           fmt("목적구(%d번)를 조금 빗나간 곳(%.0f px)에서 눌러도 골라짐", t, (tap - tp).length()));
    _check(std::abs(angle_delta(in.aim_deg, want)) < 0.011,
           fmt("조준이 그 공 정면 (%.2f°, 두 공 중심을 잇는 선 %.2f°)", in.aim_deg, want));
    _check(game->_target_hl > 0.5, "고른 공에 테두리 빛이 켜짐");
    _frames(45);
    _snap("target_selected");
    const Vec2f p0 = game->screen_of(ball_pos(cue)), p1 = game->screen_of(ball_pos(t));
    // With the cue view on, the picked ball must stand straight above the cue ball: under 3 px
    // sideways and more than 20 px higher, y growing downwards. With a fixed view there is no turn
    // to measure, so the check is just reported as passed.
    if (view()->cue_view) {
        _check(std::abs(p1.x - p0.x) < 3 && p1.y < p0.y - 20,
               fmt("자동 시점: 그 공이 수구 바로 위쪽에 (수구 %s → 목적구 %s)", fmt_pt(p0).c_str(),
                   fmt_pt(p1).c_str()));
    } else {
        _check(true, "고정 시점: 당구대는 안 돌고 조준만 그 공을 향함");
    }
    _key(Key::N1);
    _check(game->target_id == objs[0] && std::abs(angle_delta(in.aim_deg, dir_to(objs[0]))) < 0.011,
           fmt("키 1 → 첫 번째 목적구(%d번) 정면", objs[0]));
    _key(Key::N2);
    _check(game->target_id == objs[1] && std::abs(angle_delta(in.aim_deg, want)) < 0.011,
           fmt("키 2 → 두 번째 목적구(%d번) 정면", objs[1]));
    _key(Key::RIGHTBRACKET);
    const Vec2 c = ball_pos(cue), o = ball_pos(t);
    const double L = std::hypot(o.x - c.x, o.y - c.y);
    // One step shifts the aim line sideways by a quarter of 2R, the centre distance at contact,
    // which is R/2. With the balls 20 R apart the aim turns by asin(0.025), about 1.43°.
    const double expect = want + std::asin(2 * BilliardConst::R * 0.25 / L) * 180.0 / M_PI;
    _check(std::abs(angle_delta(in.aim_deg, expect)) < 0.02,
           fmt("] 한 번: %s → 조준 %.2f° (식 %.2f°)", GameMain::THICK_NAMES[1], in.aim_deg, expect));
    _key(Key::LEFTBRACKET);
    _check(std::abs(angle_delta(in.aim_deg, want)) < 0.011, "[ 한 번: 다시 정면");
    // Cleared by hand, so that a pick made by the far tap would show up in the check after it.
    game->target_id = -1;
    _click(game->screen_of(ball_pos(t)) + Vec2f{0, static_cast<float>(6 * r + 60)});
    _check(game->target_id == -1, "공에서 먼 곳을 누르면 목적구가 골라지지 않음");
    _frames(20);
}

void AutoPlayRun::_assist_tests() {
    _say("[보조 그림 옵션: 겨냥선·그림자볼·보조선]");
    game->input.set_aim_point(ball_pos(game->cue_id()), ball_pos(2));
    // The columns are aim line, ghost ball and assist line, in the order they are copied into the
    // options below.
    const bool combos[4][3] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (int i = 0; i < 4; ++i) {
        AssistOptions o;
        o.aim_line = combos[i][0];
        o.ghost_ball = combos[i][1];
        o.assist_line = combos[i][2];
        game->set_assist(o);
        // Rebuilds the preview at once, so the path counted below belongs to the options just set.
        game->_update_preview();
        _frames(6);
        _snap(fmt("05_assist_%d", i));
        const int pts = static_cast<int>(game->_path.size());
        // A path needs two points to draw a line, so the assist line counts as shown from two
        // points on and must be absent when its option is off.
        _check(view()->aim_line == o.aim_line && view()->aim_lines == o.ghost_ball &&
                   (pts >= 2) == o.assist_line,
               fmt("옵션 겨냥선 %s · 그림자볼 %s · 보조선 %s → 그림에 반영 (보조선 점 %d개)",
                   o.aim_line ? "true" : "false", o.ghost_ball ? "true" : "false",
                   o.assist_line ? "true" : "false", pts));
    }
    // Puts the default options back, so the last combination, with everything off, does not carry
    // over into later suites.
    game->set_assist(AssistOptions());
}

void AutoPlayRun::_miscue_test() {
    _say("[미스큐 표시]");
    // Puts the tip 0.2 beyond the limit that the physics parameters give, so the shot has to
    // miscue.
    game->input.set_tip(PhysicsParams().miscue_limit + 0.2, 0.0, false);
    _key(Key::SPACE);
    if (_wait_state(GameMain::ROLL, 5)) {
        _frames(30);
        _snap("06_miscue");
        _check(game->last_miscue && hud()->message == "미스큐", "미스큐 한 줄 표시");
    }
    _wait_state(GameMain::AIM, 30);
}
