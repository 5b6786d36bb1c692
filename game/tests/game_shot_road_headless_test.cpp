// The real game scene through a whole shot: the press on the table, the fire button, the states with
// their timings, the judged line and the score; a short match played to its end.
#include <gmock/gmock.h>

#include "game/testing/game_fixture.h"

using ::testing::HasSubstr;

namespace {
// Frames of s seconds at the fixed 1/60 s step.
int64_t frames_of(double s) { return static_cast<int64_t>(std::lround(s * 60.0)); }
}  // namespace

TEST_F(GameScene, PressAimsThenFireRunsEveryStateWithItsTimings) {
    start({"--target=10"});
    ASSERT_EQ(game->state, GameMain::AIM);
    ASSERT_TRUE(game->view->is_baked);

    // A press on the table below and left of the cue ball aims at that point (top view).
    const BallState* cb = game->ball_by_id(game->cue_id());
    ASSERT_NE(cb, nullptr);
    const Vec2 target_m{cb->pos.x + 0.8, cb->pos.y - 0.3};
    const Vec2f p = game->screen_of(target_m);
    const double before = game->input.aim_deg;
    click(p);
    const double want = std::atan2(-0.3, 0.8) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(game->input.aim_deg, want, 0.3);
    EXPECT_NE(game->input.aim_deg, before);

    // Now put in a shot that scores and fire with the HUD's button.
    find_scoring_plan();
    const int score0 = game->match_state.scores[0];
    changes.clear();
    testing::internal::CaptureStdout();
    const int64_t f0 = frame_no;
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::JUDGE, 3000));
    ASSERT_TRUE(run_to_state(GameMain::AIM, 200));
    const std::string out = testing::internal::GetCapturedStdout();

    std::vector<int> seq;
    for (auto& c : changes) seq.push_back(c.first);
    ASSERT_EQ(seq, (std::vector<int>{GameMain::PRACTICE, GameMain::STRIKE, GameMain::ROLL, GameMain::JUDGE,
                                     GameMain::AIM}));
    // Two NORMAL practice strokes are 0.6 s, the strike 0.12 s, the judge pause 1.6 s (one frame of slack
    // for the sums of 1/60 s steps).
    const int64_t practice = changes[1].second - changes[0].second;
    const int64_t strike = changes[2].second - changes[1].second;
    const int64_t judge = changes[4].second - changes[3].second;
    EXPECT_NEAR(practice, frames_of(0.6), 1);
    EXPECT_NEAR(strike, frames_of(0.12), 1);
    EXPECT_NEAR(judge, frames_of(1.6), 1);
    // The press goes in on the frame of the click; the release one frame later.
    EXPECT_LE(changes[0].second - f0, 2);
    // The roll lasts as long as the result (speed 1).
    ASSERT_TRUE(game->res.has_value());
    EXPECT_NEAR(changes[3].second - changes[2].second, frames_of(game->res->duration), 2);

    EXPECT_EQ(game->match_state.scores[0], score0 + 1);
    EXPECT_EQ(game->shots_done, 1);
    EXPECT_THAT(out, HasSubstr("[판정] +1 득점  1/10 · 점수 [1, 0] 이닝 [1, 0]"));
    // The new turn's input: the power bar back at 0.7, the tip centred.
    EXPECT_DOUBLE_EQ(game->input.power, GameMain::TURN_POWER);
    EXPECT_EQ(game->input.side, 0.0);
}

TEST_F(GameScene, ZeroPracticeGoesStraightToStrikeAndSpeedKeepsRealTimeForTheJudge) {
    start({"--practice=0", "--speed=4"});
    ASSERT_EQ(game->practice_count, 0);
    game->input.set_power(0.3);
    changes.clear();
    fire_and_wait();
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0].first, GameMain::STRIKE);
    ASSERT_TRUE(game->res.has_value());
    // Rolled at four times the speed; the judge pause keeps its 1.6 s.
    EXPECT_NEAR(changes[2].second - changes[1].second, frames_of(game->res->duration / 4.0), 2);
    EXPECT_NEAR(changes[3].second - changes[2].second, frames_of(1.6), 1);
}

TEST_F(GameScene, FireOutsideAimAndPracticeChangesNothing) {
    start({"--practice=0", "--speed=4"});
    game->input.set_power(0.3);
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::ROLL, 100));
    const size_t n = changes.size();
    const double t = game->play_t;
    game->fire(0.9);
    frame();
    EXPECT_EQ(game->state, GameMain::ROLL);
    EXPECT_EQ(changes.size(), n);
    EXPECT_GT(game->play_t, t);
    ASSERT_TRUE(run_to_state(GameMain::JUDGE));
    game->fire(0.9);
    EXPECT_EQ(game->state, GameMain::JUDGE);
}

TEST_F(GameScene, PressDuringPracticeStartsTheStrikeAtOnce) {
    start({"--practice=3"});
    changes.clear();
    click_button("fire");
    ASSERT_EQ(game->state, GameMain::PRACTICE);
    frame(5);
    press(game->screen_of({0.3, -0.4}));
    EXPECT_EQ(game->state, GameMain::STRIKE);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_LT(changes[1].second - changes[0].second, frames_of(0.9) / 2);
}

// A target below the lowest one is raised to 5; solo play then still ends: five points for white,
// a miss for yellow in the equalising inning.
TEST_F(GameScene, TargetOneIsFiveAndSoloPlayReachesOver) {
    start({"--target=1", "--practice=0", "--speed=4"});
    EXPECT_EQ(game->match_state.target_points, 5);
    const std::array<Vec2, 3> layout = positions();
    const ShotPlan plan = find_scoring_plan();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) {
        game->set_layout(layout);
        put_plan(plan);
        ASSERT_EQ(game->cue_id(), 0);
        fire_and_wait();
        if (HasFailure()) break;
        ASSERT_EQ(game->match_state.scores[0], i + 1) << "shot " << i;
    }
    // White has 5: yellow plays the equalising inning and misses (a soft push at nothing).
    ASSERT_EQ(game->state, GameMain::AIM);
    EXPECT_TRUE(game->match_state.last_chance);
    EXPECT_EQ(game->cue_id(), 1);
    const BallState* y = game->ball_by_id(1);
    game->input.set_aim_point(y->pos, {y->pos.x, y->pos.y + (y->pos.y > 0 ? -1.0 : 1.0)});
    game->input.set_power(0.05);
    game->input.set_tip(0, 0);
    fire_and_wait();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game->state, GameMain::OVER);
    EXPECT_TRUE(game->match_state.over);
    EXPECT_EQ(game->match_state.winner(), 0);
    EXPECT_THAT(out, HasSubstr("+1 득점  5/5"));
    EXPECT_THAT(out, HasSubstr("+1 득점  5/5 · 5연속 · 점수 [5, 0] 이닝 [1, 1]"));
    EXPECT_EQ(game->shots_done, 6);
    // The winning shot shows no band; space in OVER starts a new match offline.
    key(Key::SPACE);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->match_state.scores[0], 0);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(GameScene, TurnBandInSoloPlay) {
    start({"--practice=0", "--speed=4"});
    // The first turn after start-up shows no band.
    EXPECT_EQ(game->hud->band_text, "");
    game->input.set_power(0.05);  // a miss: the turn passes to yellow
    fire_and_wait();
    ASSERT_EQ(game->match_state.current, 1);
    frame();
    EXPECT_EQ(game->hud->band_text, "노란 공 차례");
    EXPECT_EQ(game->hud->band_kind, "info");
    EXPECT_NEAR(game->hud->band_t, Hud::BAND_SEC, 0.05);
    // After a restart the first turn is quiet again.
    game->hud->band_text = "";
    game->restart();
    frame(2);
    EXPECT_EQ(game->hud->band_text, "");
}

TEST_F(GameScene, ShotClockPassesTheTurnWithoutCountingAShot) {
    start({"--timelimit", "--practice=0"});
    ASSERT_TRUE(game->time_limit_on);
    changes.clear();
    // 40 s of AIM at 60 frames a second.
    frame(static_cast<int>(GameMain::SHOT_SECONDS * 60) + 2);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_TRUE(changes.empty());  // no JUDGE pause
    EXPECT_EQ(game->hud->message, "시간 초과");
    EXPECT_TRUE(game->last_verdict.foul);
    EXPECT_EQ(game->match_state.current, 1);
    EXPECT_EQ(game->shots_done, 0);
    EXPECT_TRUE(game->is_break_shot());
    EXPECT_GT(game->time_left, GameMain::SHOT_SECONDS - 0.1);
    // A time-out in the equalising inning ends the match.
    game->match_state.scores = {10, 0};
    game->match_state.last_chance = true;
    game->time_left = 0.01;
    frame(2);
    EXPECT_EQ(game->state, GameMain::OVER);
    EXPECT_TRUE(game->match_state.over);
}

TEST_F(GameScene, PracticeAndStrikeFollowTheStrokeAndCount) {
    struct Case {
        int practice;
        int stroke;
    };
    const std::vector<Case> cases{{0, StrokeType::NORMAL},
                                  {1, StrokeType::NORMAL},
                                  {3, StrokeType::NORMAL},
                                  {2, StrokeType::PUSH},
                                  {1, 2},
                                  {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "practice " << c.practice << " stroke " << c.stroke);
        start({"--practice=" + std::to_string(c.practice), "--speed=8"});
        game->input.set_stroke(c.stroke);
        game->input.set_power(0.3);
        changes.clear();
        click_button("fire");
        ASSERT_TRUE(run_to_state(GameMain::ROLL, 400));
        const StrokeInfo& si = StrokeType::info(c.stroke);
        if (c.practice == 0) {
            ASSERT_EQ(changes.size(), 2u);
            EXPECT_EQ(changes[0].first, GameMain::STRIKE);
            EXPECT_NEAR(changes[1].second - changes[0].second, frames_of(si.strike_sec), 1);
        } else {
            ASSERT_EQ(changes.size(), 3u);
            EXPECT_EQ(changes[0].first, GameMain::PRACTICE);
            EXPECT_NEAR(changes[1].second - changes[0].second, frames_of(si.practice_period * c.practice), 1);
            EXPECT_NEAR(changes[2].second - changes[1].second, frames_of(si.strike_sec), 1);
        }
        fresh();
    }
}

TEST_F(GameScene, MiscueMessages) {
    start({"--practice=0", "--speed=8"});
    // A tip far outside the safe circle.
    game->input.set_tip(0.0, 0.95, false);
    game->input.set_power(0.4);
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::ROLL, 100));
    ASSERT_TRUE(game->last_miscue) << "no miscue at this tip";
    EXPECT_EQ(game->hud->message, "미스큐");
    EXPECT_NEAR(game->hud->message_t, 3.0, 0.05);
    ASSERT_TRUE(run_to_state(GameMain::JUDGE));
    EXPECT_EQ(game->hud->message, "미스큐 — 차례 넘김");
    EXPECT_EQ(game->hud->band_kind, "warn");
}

// With unchanged frames left undrawn, as in a window: an idle table draws nothing, a rolling ball is drawn
// every frame, and the shot clock's seconds are on screen as they count down.
TEST_F(GameScene, AnIdleTableIsNotDrawnAndWhatMovesIs) {
    start({"--timelimit", "--practice=0"});
    platform->set_skip_unchanged_frames(true);
    auto drawn_in = [&](int frames) {
        const int before = platform->frames_drawn();
        frame(frames);
        return platform->frames_drawn() - before;
    };
    // The clock shows whole seconds: about one frame a second, and the one on screen is the one now.
    const int ticking = drawn_in(180);
    EXPECT_GE(ticking, 2);
    EXPECT_LE(ticking, 6);
    const std::string secs = std::to_string(Hud::clock_seconds(game->time_left));
    EXPECT_NE(platform->recording().find_text(secs), nullptr) << platform->recording().all_text();
    stop();

    start({"--practice=0"});
    platform->set_skip_unchanged_frames(true);
    frame(200);  // the turn band fades out
    EXPECT_EQ(drawn_in(120), 0);
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::ROLL, 200));
    int roll_frames = 0, roll_drawn = 0;
    while (game->state == GameMain::ROLL && roll_frames < 3000) {
        roll_drawn += drawn_in(1);
        ++roll_frames;
    }
    EXPECT_GT(roll_frames, 30);
    EXPECT_EQ(roll_drawn, roll_frames);
    ASSERT_TRUE(run_to_state(GameMain::AIM, 300));
    frame(300);
    EXPECT_EQ(drawn_in(120), 0);
}
