// zu's turn on the real game scene: started from the first screen's set-up page, zu thinks on a worker
// thread, moves the controls to its plan, takes at least two practice strokes and fires through the
// game screen's own shot road; the finished match is recorded once (not at all when tools helped);
// the first screen opened during the thinking drops the turn, and leaving the tree joins the search.
#include <cmath>

#include "engine/core/config_file.h"
#include "game/offline/ai_records.h"
#include "game/offline/result_panel.h"
#include "game/testing/offline_fixture.h"

namespace {

constexpr int LONG = 400000;  // frames; the search runs on real time while frames are fast

}  // namespace

class AiTurn : public OfflineScene {
protected:
    // From the first screen: set-up page, yellow ball (zu breaks with white), start.
    void start_vs_zu(const std::vector<std::string>& args) {
        start(args);
        tap("daruv");
        tap("yellow");
        tap("start");
        ASSERT_TRUE(ai()->vs_ai);
        ASSERT_FALSE(ai()->dialog_open);
    }
    int record(const std::string& key) {
        ConfigFile f;
        f.load(file(AiRecords::FILE_NAME));
        return f.get_int("daruv", key, 0);
    }
};

TEST_F(AiTurn, ZuThinksAimsAndFiresItsBreak) {
    start_vs_zu({"--practice=0", "--speed=8", "--ai-seed=5"});
    EXPECT_EQ(game->match_state.player_names[0], "zu(AI)");
    EXPECT_EQ(game->match_state.player_names[1], "나");
    EXPECT_EQ(ai()->ai_cue_id(), 0);
    EXPECT_EQ(ai()->human_index(), 1);
    EXPECT_TRUE(ai()->is_ai_turn());
    EXPECT_TRUE(game->input_locked());

    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::THINK; }, 10));
    EXPECT_EQ(game->hud->band_text, "zu(AI) 차례  0 : 0");
    EXPECT_EQ(game->hud->band_kind, "daruv");
    EXPECT_EQ(ai()->status_text().rfind("zu · 생각 중.", 0), 0u) << ai()->status_text();
    // The player's fire does nothing on zu's turn.
    game->fire(0.9);
    EXPECT_EQ(game->state, GameMain::AIM);

    const double aim0 = game->input.aim_deg;
    double think_t = 0;
    ASSERT_TRUE(run_until(
        [&] {
            if (ai()->phase == AiPlayer::THINK) think_t = ai()->phase_t;
            return ai()->phase != AiPlayer::THINK;
        },
        LONG));
    EXPECT_EQ(ai()->phase, AiPlayer::AIM);
    // At least 0.8 s of thinking shown, however fast the search was (one frame of 1/60 s short of it
    // is the last one seen before the phase moved on).
    EXPECT_GE(think_t, AiPlayer::MIN_THINK - 1.0 / 60.0 - 1e-9);
    EXPECT_GT(ai()->brain->last_evals + ai()->brain->last_exact, 0);
    EXPECT_GE(ai()->last_think_ms, 0);
    EXPECT_EQ(ai()->status_text(), "zu · 조준 중");

    // The aim moves toward the plan over the AIM phase and sits on it in PAUSE.
    const double plan_aim = ai()->plan.aim_deg;
    frame(24);
    const double half = game->input.aim_deg;
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::PAUSE; }, 100));
    EXPECT_NEAR(game->input.aim_deg, plan_aim, 1e-6);
    EXPECT_NEAR(game->input.power, ShotInput::plan_to_bar(ai()->plan.power), 1e-9);
    EXPECT_EQ(game->input.stroke, ai()->plan.stroke);
    if (std::fabs(plan_aim - aim0) > 1.0) {
        EXPECT_NE(half, aim0);
        EXPECT_NE(half, plan_aim);
    }

    // Fired with two practice strokes although the player's count is 0; the count is given back in ROLL.
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::SHOT; }, 100));
    EXPECT_EQ(game->state, GameMain::PRACTICE);
    EXPECT_EQ(game->practice_count, 2);
    EXPECT_FALSE(ai()->firing);
    EXPECT_EQ(ai()->status_text(), "zu · 샷");
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::ROLL; }, 2000));
    frame();
    EXPECT_EQ(game->practice_count, 0);
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::JUDGE; }, 20000));
    EXPECT_EQ(ai()->status_text(), "");
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::IDLE; }, 400));
    EXPECT_EQ(game->shots_done, 1);
    // Whoever plays next: zu again after a point (a new search), else the player with input unlocked.
    frame(2);
    if (game->match_state.current == 0) {
        EXPECT_EQ(ai()->phase, AiPlayer::THINK);
    } else {
        EXPECT_FALSE(game->input_locked());
        EXPECT_EQ(ai()->phase, AiPlayer::IDLE);
    }
}

TEST_F(AiTurn, ArgumentsStartAMatchWhereZuBreaksWithWhite) {
    start({"--vs=ai", "--ai-white", "--practice=0"});
    EXPECT_FALSE(ai()->dialog_open);
    EXPECT_EQ(game->match_state.player_names[0], "zu(AI)");
    EXPECT_EQ(game->match_state.player_names[1], "나");
    EXPECT_TRUE(ai()->is_ai_turn());
    // start() already ran a few frames past AIM: zu is thinking under its turn band.
    EXPECT_EQ(ai()->phase, AiPlayer::THINK);
    EXPECT_EQ(game->hud->band_text, "zu(AI) 차례  0 : 0");
    EXPECT_EQ(game->hud->band_kind, "daruv");
}

TEST_F(AiTurn, LostMatchResultAndRematchWithTheSameBallAndTarget) {
    start_vs_zu({"--practice=0", "--ai-seed=3"});
    ASSERT_EQ(game->match_state.target_points, 10);
    ai()->stop_search();
    MatchState& m = game->match_state;
    m.scores = {10, 4};  // zu (seat 0) won
    m.innings = {9, 9};
    m.over = true;
    game->state = GameMain::OVER;
    frame(3);
    ASSERT_TRUE(panel()->result_shows());
    const ResultPanel::Texts t = ResultPanel::texts(m, ai()->human_index(), &ai()->records);
    EXPECT_EQ(t.title, "아쉬워요");
    EXPECT_EQ(t.end_line, "내가 이겼어요. 한 판 더 하면 또 받아 줄게요!");
    EXPECT_EQ(t.tiles[2].second, "0승 1패");  // this match is already in the record
    tap("r_again");
    EXPECT_TRUE(ai()->vs_ai);
    EXPECT_FALSE(ai()->human_white);
    EXPECT_FALSE(game->match_state.over);
    EXPECT_EQ(game->match_state.player_names[0], "zu(AI)");
    EXPECT_EQ(game->match_state.target_points, 10);
    EXPECT_EQ(record("games"), 1);
}

TEST_F(AiTurn, FinishedMatchIsRecordedOnceUnlessToolsHelped) {
    struct Case {
        const char* name;
        bool tools;
        int games;
    };
    for (const Case& c : {Case{"plain", false, 1}, Case{"tools used", true, 0}}) {
        SCOPED_TRACE(c.name);
        start_vs_zu({"--practice=0", "--speed=8", "--ai-seed=9"});
        const int before = record("games");
        game->tools_used = c.tools;
        // zu (seat 0) loses 3 : 5 over 6 innings each.
        MatchState& m = game->match_state;
        m.scores = {3, 5};
        m.innings = {6, 6};
        m.high_run = {2, 3};
        m.over = true;
        frame(3);
        EXPECT_EQ(record("games"), before + c.games);
        frame(30);
        EXPECT_EQ(record("games"), before + c.games);
        if (c.games) {
            EXPECT_EQ(record("human_wins"), 1);
            EXPECT_EQ(record("human_points"), 5);
            EXPECT_EQ(record("human_high_run"), 3);
            EXPECT_EQ(record("skill_n"), 1);
            EXPECT_EQ(ai()->records.record_text(), "1승 0패");
        }
        stop();
    }
}

TEST_F(AiTurn, FirstScreenDuringTheThinkingDropsTheTurnAndResumeThinksAfresh) {
    start_vs_zu({"--practice=0", "--speed=8", "--ai-seed=11"});
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::THINK; }, 10));
    key(Key::M);
    EXPECT_TRUE(ai()->dialog_open);
    frame();
    EXPECT_EQ(ai()->phase, AiPlayer::IDLE);
    frame(200);
    EXPECT_EQ(ai()->phase, AiPlayer::IDLE);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->shots_done, 0);
    // What the menu's way back does: zu starts over and plays.
    ai()->dialog_open = false;
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::THINK; }, 5));
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::SHOT; }, LONG));
    // A mode chosen while a search runs: it is stopped before the new match.
    ai()->choose_daruv(false, 5);
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::THINK; }, 10));
    ai()->choose(false, true);
    EXPECT_EQ(ai()->phase, AiPlayer::IDLE);
    EXPECT_FALSE(ai()->vs_ai);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(AiTurn, LeavingTheTreeWhileZuThinksJoinsTheSearch) {
    start_vs_zu({"--ai-seed=2"});
    ASSERT_TRUE(run_until([&] { return ai()->phase == AiPlayer::THINK; }, 10));
    frame(3);
    stop();  // frees the scene with the worker running; must neither hang nor crash
    SUCCEED();
}

TEST_F(AiTurn, AutoplayReadsTheRecordsButNeverWritesThem) {
    write(AiRecords::FILE_NAME, "[daruv]\ngames=3\nskill_est=1.2\nskill_n=3\n");
    const std::string before = read(AiRecords::FILE_NAME);
    ScreenHooks::self_check() = true;
    start({"--autoplay", "--vs=ai", "--practice=0"});
    EXPECT_EQ(ai()->records.get_value("games"), 3);
    const DaruvSkill::Info info = ai()->records.skill_info();
    ASSERT_EQ(info.count("avg"), 1u);
    EXPECT_DOUBLE_EQ(info.at("avg"), 1.2);
    EXPECT_FALSE(ai()->saving());
    EXPECT_FALSE(ai()->records.save_enabled);
    MatchState& m = game->match_state;
    m.scores = {5, 1};
    m.innings = {4, 4};
    m.over = true;
    frame(3);
    EXPECT_EQ(read(AiRecords::FILE_NAME), before);
    EXPECT_FALSE(exists(AiPlayer::SETTINGS_FILE));
}
