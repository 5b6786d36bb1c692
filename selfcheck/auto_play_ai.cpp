// Self-check suites of shot suggestions, a match against the AI player, and a window turned tall.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "ai/daruv_skill.h"
#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "render/table_view.h"
#include "rules/match_state.h"
#include "selfcheck/auto_play.h"
#include "shot/stroke_type.h"

// Drives shot suggestions, a match against the AI and a resized window through injected clicks,
// keys and direct calls on the game, and checks the state after each step. The suites run on the
// script's fibre, so a search advances on screen only while _frames or another wait yields. The
// suggestion and AI suites begin by waiting for GameMain::AIM and follow each shot through ROLL
// and JUDGE back to AIM, because the next step needs the controls ready again. They change shared
// game state, such as the layout, search cap and window size, and put back the settings that would
// disturb later steps.
void AutoPlayRun::_suggest_tests() {
    _say("[시험 9] 권장 샷");
    ShotInput& in = game->input;
    const std::string ow = orientation_word();
    _wait_state(GameMain::AIM, 30);
    game->practice_count = 0;
    // Puts balls and shot input into one fixed starting state, so both searches below begin from
    // the same position. The input has to be reset as well, since applying a suggestion and
    // playing it changes aim, power and tip.
    auto rack = [&] {
        game->set_layout(MatchState::break_positions(game->cue_id(), 1.0));
        in.set_stroke(StrokeType::NORMAL);
        in.set_tip(0, 0);
        in.set_elevation(0);
        in.set_power(0.5);
        in.set_aim_deg(-74.6);
    };
    rack();
    _frames(20);
    _check(hud()->_visible("suggest") && hud()->_button_active("suggest"),
           "'권장 샷' 단추가 보이고 누를 수 있음");
    // Taken before the click, so the reported seconds include opening the panel and the whole
    // search. The same start time bounds the loop below to 20 seconds; a search still busy then
    // fails the check after it.
    const int64_t t0 = Clock::main().msec();
    _click_id("suggest");
    _check(hud()->suggest_open && (hud()->suggest_busy || !game->suggest_plans.empty()),
           "누르면 목록 판이 열리고 계산 시작");
    int frames = 0;
    double low_fps = 1e9;
    auto last = std::chrono::steady_clock::now();
    while (hud()->suggest_busy && Clock::main().msec() - t0 < 20000) {
        _frames(1);
        ++frames;
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        // Keeps the slowest frame as a rate. A frame of 40 ms gives 25 fps; one of 2000 ms would
        // give 0.5 and is raised to 1. The 1e-3 floor on the time prevents a division by zero.
        low_fps = std::min(low_fps, std::max(1.0, 1000.0 / std::max(ms, 1e-3)));
        if (frames == 6 && !shots_dir.empty()) {
            _snap(fmt("%s_busy", ow.c_str()), "u9_");
            // Restarts the frame timer after the snapshot, so that the time spent taking it is not
            // counted as a slow frame of the search.
            last = std::chrono::steady_clock::now();
        }
    }
    const double secs = (Clock::main().msec() - t0) / 1000.0;
    // May be null, which is why each value in the report has a fallback of 0. evals is read with
    // load() because it is an atomic counter.
    const ShotSearch* s = game->suggest_search.get();
    _check(!hud()->suggest_busy,
           fmt("계산 끝 %.2f초 (빠른 물리 %d샷 + 게임 물리 %d샷, 엔진 안 %d ms). 계산하는 동안 화면 "
               "%d프레임, 가장 느린 프레임 "
               "%.0f fps",
               secs, s ? s->evals.load() : 0, s ? s->exact_evals : 0, s ? static_cast<int>(s->elapsed_ms) : 0,
               frames, frames ? low_fps : 0.0));
    const int n = static_cast<int>(game->suggest_plans.size());
    _check(n >= 1, fmt("후보 %d개: %s", n, hud()->suggest_title.c_str()));
    for (size_t i = 0; i < hud()->suggest_rows.size(); ++i) {
        const auto& l = hud()->suggest_rows[i].lines;
        _say(fmt("    %d) %s / %s", static_cast<int>(i + 1), l.size() > 0 ? l[0].c_str() : "",
                 l.size() > 1 ? l[1].c_str() : ""));
    }
    _frames(4);
    _snap(fmt("%s_list", ow.c_str()), "u9_");
    if (n >= 1) {
        // Copied rather than referenced, so the comparison after the click does not depend on
        // suggest_plans staying unchanged when a row is picked.
        const ShotPlan plan = game->suggest_plans[0];
        _click_id("sg:0");
        _check(!hud()->suggest_open, "후보 1을 누르면 목록이 닫힘");
        _check(game->_input_is(plan),
               fmt("조작판 값 = 후보 1 (조준 %.2f° 힘 %d%% 옆 %+.2f 위 %+.2f 기울기 %.1f°)", in.aim_deg,
                   pct(in.power), in.side, in.vert, in.elevation_deg));
        _frames(20);
        _snap(fmt("%s_applied", ow.c_str()), "u9_");
        const auto before = game->match_state.scores;
        // The shooter's index is saved before the shot because the current player may differ
        // afterwards; the score comparison must look at the same player in both arrays.
        const int shooter = game->match_state.current;
        _click_id("fire");
        _check(_wait_state(GameMain::ROLL, 5), "치기 단추로 샷");
        _wait_state(GameMain::JUDGE, 90);
        const auto after = game->match_state.scores;
        _check(game->has_verdict && game->last_verdict.scored,
               fmt("권장 1로 친 샷: %s (점수 %s → %s)",
                   game->has_verdict ? game->last_verdict.reason.c_str() : "?", fmt_list(before).c_str(),
                   fmt_list(after).c_str()));
        _check(after[shooter] == before[shooter] + 1, "점수가 1 오름");
        _wait_state(GameMain::AIM, 30);
        _frames(5);
        // A search starved to one fast evaluation finds nothing and shows the nearest miss.
        rack();
        // The cap stays in force until it is set back to -1 below. Without that reset, later
        // suggestion searches would also be starved.
        game->suggest_eval_cap = 1;
        _frames(10);
        _click_id("suggest");
        const int64_t t1 = Clock::main().msec();
        while (hud()->suggest_busy && Clock::main().msec() - t1 < 10000) _frames(1);
        const auto& rows = hud()->suggest_rows;
        const std::string first =
            (!rows.empty() && !rows[0].lines.empty()) ? rows[0].lines[0] : "가까운 것 없음";
        _check(game->suggest_plans.empty() && hud()->suggest_title.find("못 찾음") != std::string::npos &&
                   rows.size() == 1,
               "못 찾을 때: \"" + hud()->suggest_title + "\" + " + first);
        _frames(4);
        _snap(fmt("%s_notfound", ow.c_str()), "u9_");
        _click_id("sg:close");
        _check(!hud()->suggest_open, "닫기 단추로 목록 닫힘");
        game->suggest_eval_cap = -1;
        // Disabling must close both ways in: the button disappears and the G key does nothing. It
        // is enabled again at the end so that later steps find the feature as it was.
        game->set_suggest_enabled(false);
        _frames(1);
        _check(!hud()->_visible("suggest"),
               "suggest_enabled = false 면 단추가 사라짐 (온라인 방에서 막는 자리)");
        _key(Key::G);
        _check(!hud()->suggest_open, "꺼져 있으면 G 키로도 안 열림");
        game->set_suggest_enabled(true);
    }
}

// Begins from the exit menu, because confirming the exit is what opens the start dialog. From
// there it sets up a match, misses on purpose, lets the AI play until the turn comes back, and
// finally returns to solo play. Locked controls are tested twice: behind the open dialog and
// during the AI's turn.
void AutoPlayRun::_ai_tests() {
    _say("[시험 10] 사람 vs AI");
    ShotInput& in = game->input;
    AiPlayer* ai = game->ai;
    const std::string ow = orientation_word();
    _wait_state(GameMain::AIM, 30);
    _frames(5);
    _menu_pick("exit");
    _check(hud()->exit_confirm && !ai->dialog_open, "나가기 단추 → 확인 창 (아직 나가지 않음)");
    _real_wait(500);
    _click_id("exit:yes");
    _check(ai->dialog_open && game->input_locked() && !hud()->enabled,
           "확인 창 '예' → 첫 화면(무엇을 할까요) (뒤 조작 잠김)");
    const double aim0 = in.aim_deg;
    _key(Key::LEFT);
    _check(in.aim_deg == aim0, "창이 열린 동안 키로 조준이 안 바뀜");
    _frames(4);
    _snap(fmt("ai_%s_dialog", ow.c_str()), "u9_");
    auto click_rect = [&](const char* id) {
        // Skips the click when the panel or the named rectangle is missing, so at() cannot throw.
        // The omission then shows up in the check on the new match.
        AiPanel* p = ai->panel;
        if (p && p->_rects.count(id)) _click(p->_rects.at(id).center());
    };
    click_rect("white");
    click_rect("daruv");
    _frames(4);
    click_rect("start");
    _frames(10);
    // A reference, not a copy: the score printed after the AI's last shot is read from the live
    // match through it.
    const auto& ms = game->match_state;
    _check(ai->vs_ai && !ai->dialog_open && ms.player_names[1] == AiPlayers::shown(DaruvSkill::NAME) &&
               ai->level == DaruvSkill::LEVEL && ms.cue_ball_ids[1] == 1,
           fmt("zu와 새 경기: %s (흰 공) vs %s (노란 공)", ms.player_names[0].c_str(),
               ms.player_names[1].c_str()));
    _check(!ai->is_ai_turn() && hud()->enabled, "초구는 나(흰 공), 조작 가능");
    _snap(fmt("ai_%s_start", ow.c_str()), "u9_");
    // A soft, centred shot at 180° that is meant to miss. The following checks need the turn to
    // pass to the AI, so a point here would make them fail.
    in.set_tip(0, 0);
    in.set_power(0.2);
    in.set_aim_deg(180);
    _frames(5);
    _click_id("fire");
    _wait_state(GameMain::JUDGE, 60);
    _wait_state(GameMain::AIM, 30);
    _frames(3);
    _check(ai->is_ai_turn() && game->input_locked() && !hud()->enabled, "놓친 뒤 AI 차례: 조작 잠김");
    const std::string status = ai->status_text();
    _check(status.find("생각 중") != std::string::npos, "\"" + status + "\" 표시");
    {
        const double a = in.aim_deg;
        const bool thinking = ai->phase == AiPlayer::THINK;
        _key(Key::LEFT);
        const Vec2f fire = hud()->button_center("fire");
        _mouse(fire, true);
        _mouse(fire, false);
        // The phase is sampled before and after the input, because the AI may leave THINK in
        // between and start turning the cue itself. The aim is compared only when both samples say
        // THINK; otherwise just the state is checked, which must still be AIM.
        const bool still_thinking = thinking && ai->phase == AiPlayer::THINK;
        _check(game->state == GameMain::AIM && (!still_thinking || in.aim_deg == a),
               "zu 차례에는 내 키·치기 단추가 안 먹음");
    }
    _frames(4);
    _snap(fmt("ai_%s_thinking", ow.c_str()), "u9_");
    // The limits of 150 seconds and 6 shots are tested only between shots, so a shot already begun
    // is followed to its end. The loop normally ends when the AI misses and is_ai_turn() turns
    // false.
    int shots = 0;
    bool practice_seen = false;
    const int64_t loop0 = Clock::main().msec();
    while (ai->is_ai_turn() && Clock::main().msec() - loop0 < 150000 && shots < 6) {
        // The search runs on a worker in real time while the fixed-step frames run as fast as the machine
        // allows, so on a loaded machine the thinking can last many frame seconds: the wait for the aim
        // has the watchdog as its bound, and the aiming its own twenty seconds from there.
        const int64_t t = Clock::main().msec();
        while (ai->phase != AiPlayer::AIM && ai->is_ai_turn()) _frames(1);
        const double think_s = (Clock::main().msec() - t) / 1000.0;
        _frames(12);
        if (shots == 0) _snap(fmt("ai_%s_aiming", ow.c_str()), "u9_");
        const int64_t aimed = Clock::main().msec();
        while (game->state == GameMain::AIM && Clock::main().msec() - aimed < 20000) _frames(1);
        // Practice strokes come between aiming and rolling. They are waited out here so that the 5
        // second wait for ROLL starts after them.
        while (game->state == GameMain::PRACTICE) {
            practice_seen = true;
            _frames(1);
        }
        const bool rolled = _wait_state(GameMain::ROLL, 5);
        // Adds the two counts of the brain's last search, the ordinary and the exact evaluations;
        // 0 when the AI has no brain object.
        const int evals = ai->brain ? ai->brain->last_evals + ai->brain->last_exact : 0;
        _check(rolled, fmt("zu 샷 %d: 생각 표시 %.1f초 (두뇌 %d ms, 샷 %d번 미리 쳐 봄) → 조준 → 샷",
                           shots + 1, think_s, ai->last_think_ms, evals));
        if (shots == 0) {
            _frames(30);
            _snap(fmt("ai_%s_roll", ow.c_str()), "u9_");
        }
        _wait_state(GameMain::JUDGE, 90);
        _say(fmt("    AI 판정: %s", game->last_verdict.reason.c_str()));
        _wait_state(GameMain::AIM, 30);
        _frames(3);
        ++shots;
        // Stops after a shot that never started rolling. Its check has already failed, and further
        // rounds would only repeat the long waits.
        if (!rolled) break;
    }
    _check(practice_seen, "zu도 예비 스트록을 보여 줌");
    _check(!ai->is_ai_turn() && hud()->enabled,
           fmt("zu가 놓친 뒤 내 차례: 조작 풀림 (zu 샷 %d번, 점수 %s)", shots, fmt_list(ms.scores).c_str()));
    // Compares with a literal 0, so the player's own setting must be 0 when the match starts;
    // _suggest_tests assigns that value.
    _check(game->practice_count == 0,
           fmt("예비 스트록 설정은 사람 값으로 되돌아옴 (%d)", game->practice_count));
    _snap(fmt("ai_%s_back", ow.c_str()), "u9_");
    ai->choose(false, true);
    _frames(10);
    _check(!ai->vs_ai && game->match_state.player_names[1] == "노란 공", "혼자 치기로 되돌림");
}

// Resizes the real window to a tall shape and expects the layout to stay landscape. It then
// restores the size saved at the start, so that later suites see the former window.
void AutoPlayRun::_rotate_window_test() {
    _say("[시험 5] 창을 세로로 돌림 (864×1920) → 가로 배치 그대로");
    Platform* p = tree() ? tree()->platform() : nullptr;
    const Vec2f old = p ? p->window().size() : Vec2f{0, 0};
    // A platform that refuses the resize leads to a skip, not a failure. The zero size stored when
    // there is no platform is never used, since that case returns here too.
    if (!p || !p->set_window_size({864, 1920})) {
        _say("  생략 창 크기를 프로그램에서 바꿀 수 없는 화면이라 건너뜀");
        return;
    }
    _frames(40);
    const Vec2f tall = p->window().size();
    _check(tall.y > tall.x, fmt("창이 세로로 바뀜 (창 %.0f×%.0f)", tall.x, tall.y));
    // The window size and the virtual screen size are separate measures: the window must have
    // become tall, while the layout flags must still report landscape.
    const Vec2f sz = screen_size();
    _check(!game->is_portrait() && !hud()->portrait,
           fmt("세로 창이어도 가로 배치 (가상 화면 %.0f×%.0f)", sz.x, sz.y));
    _snap("11_tall_window");
    p->set_window_size(old);
    _frames(40);
    _check(!game->is_portrait(), "다시 넓은 창: 가로 배치");
    _snap("12_back_landscape");
}
