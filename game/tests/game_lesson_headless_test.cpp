// The lesson hooks on the real game scene: the placement editor's open, accept, cancel and replay,
// and the pro-shot viewer with the set-up of a pro shot. The tools themselves come from factories;
// here they are the plain editor and viewer nodes, driven the way the real tools call back.
#include <gmock/gmock.h>

#include "game/lesson_parts.h"
#include "game/overlay.h"
#include "game/screen_hooks.h"
#include "game/testing/game_fixture.h"

namespace {
const std::array<Vec2, 3> EDITED{{{0.3, 0.2}, {-0.5, -0.3}, {0.9, 0.4}}};
}

class LessonScene : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        ScreenHooks::make_place() = [] { return std::make_unique<BallPlace>(); };
        ScreenHooks::make_replay() = [] { return std::make_unique<ProReplay>(); };
    }
    void TearDown() override {
        GameScene::TearDown();
        ScreenHooks::make_place() = nullptr;
        ScreenHooks::make_replay() = nullptr;
    }
};

TEST_F(LessonScene, AcceptedPlacementIsOneUndoStep) {
    start({"--lesson", "--view=cue"});
    const auto before = positions();
    const int cur0 = game->match_state.current;
    ASSERT_EQ(game->view_setting, GameMain::AUTO);
    game->_on_button("place");
    ASSERT_NE(game->place_editor, nullptr);
    EXPECT_TRUE(game->input_locked());
    EXPECT_EQ(game->view_setting, GameMain::FIXED);  // the editor works in the top view
    frame(2);
    EXPECT_TRUE(game->hud->placing);
    EXPECT_EQ(game->state, GameMain::AIM);
    // The editor moves the balls and picks yellow as the cue ball, then plays.
    game->place_apply(EDITED, 1);
    EXPECT_EQ(game->cue_id(), 1);
    game->place_editor->cur_name = "연습 1";
    game->place_editor->finished.emit(true);
    EXPECT_EQ(game->place_editor, nullptr);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    ASSERT_TRUE(game->placed.has_value());
    EXPECT_EQ(game->placed->cue, 1);
    EXPECT_EQ(game->placed->name, "연습 1");
    EXPECT_EQ(game->placed->pos[2].x, EDITED[2].x);
    EXPECT_EQ(positions()[0].x, EDITED[0].x);
    EXPECT_GE(game->shots_done, 1);
    EXPECT_FALSE(game->is_break_shot());
    frame(2);
    EXPECT_TRUE(game->hud->place_active);
    EXPECT_EQ(game->hud->place_layout_name, "연습 1");
    // Undo brings back the table from before the editor opened.
    ASSERT_EQ(game->_history.size(), 1u);
    game->undo_shot();
    EXPECT_EQ(positions()[0].x, before[0].x);
    EXPECT_EQ(positions()[0].y, before[0].y);
    EXPECT_EQ(positions()[1].x, before[1].x);
    EXPECT_EQ(game->match_state.current, cur0);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(LessonScene, CancelledPlacementRestoresTheTableExactly) {
    start({"--lesson", "--view=cue"});
    const auto before = positions();
    game->open_place();
    ASSERT_NE(game->place_editor, nullptr);
    game->place_apply(EDITED, 1);
    // The back chain passes back to the editor, which cancels.
    game->on_back();
    EXPECT_EQ(game->place_editor, nullptr);
    EXPECT_FALSE(game->placed.has_value());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(positions()[i].x, before[i].x);
        EXPECT_EQ(positions()[i].y, before[i].y);
    }
    EXPECT_EQ(game->cue_id(), 0);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    EXPECT_TRUE(game->_history.empty());
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(LessonScene, PlacementOnlyInLessonsInAimAndUnlocked) {
    start({});
    game->open_place();
    EXPECT_EQ(game->place_editor, nullptr);
    stop();
    start({"--lesson"});
    game->hud->open_exit_confirm("?");
    game->open_place();
    EXPECT_EQ(game->place_editor, nullptr);
    game->hud->close_exit_confirm();
    game->_on_button("place:menu");  // opens
    ASSERT_NE(game->place_editor, nullptr);
    game->_on_button("place:menu");  // closes without playing
    EXPECT_EQ(game->place_editor, nullptr);
    EXPECT_FALSE(game->placed.has_value());
    // Leaving lesson mode drops a placed layout.
    game->open_place();
    game->place_editor->finished.emit(true);
    ASSERT_TRUE(game->placed.has_value());
    game->set_lesson(false);
    EXPECT_FALSE(game->placed.has_value());
}

TEST_F(LessonScene, PlaceAgainPutsTheLayoutBack) {
    start({"--lesson", "--practice=0", "--speed=8"});
    game->open_place();
    game->place_apply(EDITED, 0);
    game->place_editor->finished.emit(true);
    game->input.set_aim_deg(30.0);
    game->input.set_power(0.45);
    fire_and_wait();
    ASSERT_NE(positions()[0].x, EDITED[0].x);
    const size_t h = game->_history.size();
    game->_on_button("place:again");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(positions()[i].x, EDITED[i].x);
    EXPECT_DOUBLE_EQ(game->input.power, 0.45);
    EXPECT_EQ(game->hud->message, "같은 배치로 다시");
    EXPECT_EQ(game->_history.size(), h + 1);
    EXPECT_EQ(game->target_id, -1);
}

TEST_F(LessonScene, ProShotWithTheOtherCueBallSwapsTheCueBalls) {
    start({"--lesson"});
    ASSERT_EQ(game->cue_id(), 0);
    ProShot s;
    s.id = 7;
    s.cue = 1;  // recorded with yellow
    s.start = {{-1.0, 0.5}, {0.2, -0.3}, {0.8, 0.1}};
    s.side = 0.2;
    s.vert = -0.1;
    s.fits = Json::Value{{"0.14", Json::Value{{"aim", 33.25}, {"speed", 2.5}, {"elev", 4.0}}}};
    game->input.set_stroke(2);
    game->load_pro_shot(s);
    // White, the current cue ball, on the pro's cue-ball spot; yellow on white's; red stays.
    EXPECT_EQ(positions()[0].x, 0.2);
    EXPECT_EQ(positions()[0].y, -0.3);
    EXPECT_EQ(positions()[1].x, -1.0);
    EXPECT_EQ(positions()[2].x, 0.8);
    EXPECT_EQ(game->input.stroke, StrokeType::NORMAL);
    EXPECT_NEAR(game->input.aim_deg, 33.25, 0.006);
    EXPECT_NEAR(game->input.side, 0.2, 1e-9);
    EXPECT_NEAR(game->input.vert, -0.1, 1e-9);
    EXPECT_NEAR(game->input.elevation_deg, 4.0, 1e-9);
    EXPECT_NEAR(ShotInput::bar_speed(game->input.power), 2.5, 1e-9);
    EXPECT_EQ(game->_disp_deg, game->input.aim_deg);
    EXPECT_GE(game->shots_done, 1);
    EXPECT_EQ(game->_history.size(), 1u);
    EXPECT_EQ(game->hud->message, "프로 샷 7 · 같은 값으로 맞춤 (천 '빠름' 아님)");
    // On the reference cloth the note is left off; missing fit values take their defaults.
    game->set_cloth_level(0);
    ProShot t;
    t.id = 2;
    t.cue = 0;
    t.start = {{-1.0, 0.5}, {0.2, -0.3}, {0.8, 0.1}};
    game->load_pro_shot(t);
    EXPECT_EQ(positions()[0].x, -1.0);
    EXPECT_EQ(game->hud->message, "프로 샷 2 · 같은 값으로 맞춤");
    EXPECT_NEAR(game->input.aim_deg, 0.0, 1e-9);
    EXPECT_NEAR(ShotInput::bar_speed(game->input.power), 1.0, 1e-9);
}

TEST_F(LessonScene, ProReplayHoldsTheScreenUntilItCloses) {
    start({"--lesson"});
    game->_on_button("pro");
    ASSERT_NE(game->pro_replay, nullptr);
    EXPECT_TRUE(game->input_locked());
    EXPECT_FALSE(game->hud->visible());
    EXPECT_FALSE(game->overlay->visible());
    // Keys and the pointer are the viewer's while it is open.
    const double aim = game->input.aim_deg;
    key(Key::LEFT);
    EXPECT_EQ(game->input.aim_deg, aim);
    game->pro_replay->idx = 4;
    ProShot s;
    s.id = 4;
    s.start = {{-1.0, 0.5}, {0.2, -0.3}, {0.8, 0.1}};
    game->pro_replay->closed.emit(s);
    EXPECT_EQ(game->pro_replay, nullptr);
    EXPECT_EQ(game->_pro_last, 4);
    EXPECT_TRUE(game->hud->visible());
    EXPECT_TRUE(game->overlay->visible());
    EXPECT_EQ(positions()[0].x, -1.0);
    // The next viewer starts at the shot last shown.
    game->_on_button("pro");
    ASSERT_NE(game->pro_replay, nullptr);
    EXPECT_EQ(game->pro_replay->idx, 4);
    game->pro_replay->closed.emit(std::nullopt);
    EXPECT_EQ(positions()[0].x, -1.0);
}
