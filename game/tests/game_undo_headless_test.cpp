// Undo on the real game scene: the ten-step history, undo while the balls roll and after the match
// ended, undo refused while input is locked and where it is not allowed, the break side.
#include <gmock/gmock.h>

#include "game/offline/ai_player.h"
#include "game/testing/game_fixture.h"

namespace {

// What an undo must bring back.
struct TableState {
    std::array<Vec2, 3> pos;
    std::array<int, 2> scores, innings;
    int current;
    int shots_done;
    double aim, power;

    bool operator==(const TableState& o) const {
        for (int i = 0; i < 3; ++i)
            if (pos[i].x != o.pos[i].x || pos[i].y != o.pos[i].y) return false;
        return scores == o.scores && innings == o.innings && current == o.current &&
               shots_done == o.shots_done && aim == o.aim && std::fabs(power - o.power) < 1e-9;
    }
};

std::ostream& operator<<(std::ostream& os, const TableState& t) {
    return os << "white (" << t.pos[0].x << ", " << t.pos[0].y << ") scores " << t.scores[0] << ":"
              << t.scores[1] << " innings " << t.innings[0] << ":" << t.innings[1] << " current " << t.current
              << " shots " << t.shots_done << " aim " << t.aim << " power " << t.power;
}

}  // namespace

class UndoScene : public GameScene {
protected:
    TableState now() const {
        TableState t;
        t.pos = positions();
        t.scores = game->match_state.scores;
        t.innings = game->match_state.innings;
        t.current = game->match_state.current;
        t.shots_done = game->shots_done;
        t.aim = game->input.aim_deg;
        t.power = game->input.power;
        return t;
    }
    // A soft shot in some direction; every shot moves the cue ball.
};

TEST_F(UndoScene, ElevenShotsKeepTenUndos) {
    start({"--lesson", "--practice=0", "--speed=8"});
    ASSERT_TRUE(game->is_lesson());
    std::vector<TableState> before;
    for (int i = 0; i < 11; ++i) {
        game->input.set_aim_deg(-170.0 + 47.0 * i);
        game->input.set_power(0.25 + 0.02 * i);
        before.push_back(now());
        fire_and_wait();
        ASSERT_EQ(game->state, GameMain::AIM);
    }
    EXPECT_EQ(static_cast<int>(game->_history.size()), GameMain::UNDO_MAX);
    EXPECT_EQ(game->hud->undo_count, GameMain::UNDO_MAX);
    // Ten undos by the key R: back through shots 11 .. 2.
    for (int k = 10; k >= 1; --k) {
        SCOPED_TRACE(k);
        key(Key::R);
        EXPECT_EQ(now(), before[k]);
        EXPECT_EQ(game->hud->message, "샷을 되돌렸어요");
    }
    EXPECT_TRUE(game->_history.empty());
    EXPECT_FALSE(game->can_undo());
    // The eleventh does nothing.
    game->hud->message = "";
    key(Key::R);
    EXPECT_EQ(now(), before[1]);
    EXPECT_EQ(game->hud->message, "");
    // Lesson undos do not count as tools used.
    EXPECT_FALSE(game->tools_used);
}

TEST_F(UndoScene, UndoDuringRollReturnsToAimWithTheTableBeforeTheShot) {
    start({"--lesson", "--practice=0"});
    game->input.set_aim_deg(12.0);
    game->input.set_power(0.6);
    const TableState t0 = now();
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::ROLL, 100));
    frame(20);
    ASSERT_GT(game->sound->bank().played_count, 0) << "the shot's sounds should be running";
    game->_on_button("undo");
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_FALSE(game->res.has_value());
    const int played = game->sound->bank().played_count;
    EXPECT_EQ(now(), t0);
    EXPECT_EQ(game->_disp_deg, game->input.aim_deg);
    // Nothing of the stopped shot comes back later.
    const size_t n = changes.size();
    frame(120);
    EXPECT_EQ(game->sound->bank().played_count, played);
    EXPECT_EQ(changes.size(), n);
    EXPECT_EQ(now(), t0);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(UndoScene, UndoInOverReopensTheMatchBeforeItsLastShot) {
    start({"--lesson", "--practice=0", "--speed=8", "--target=5"});
    // White on 5 already: yellow plays the equalising inning.
    game->match_state.scores = {5, 0};
    game->match_state.last_chance = true;
    game->match_state.current = 1;
    frame();
    const BallState* y = game->ball_by_id(1);
    game->input.set_aim_point(y->pos, {y->pos.x, y->pos.y > 0 ? y->pos.y - 1.0 : y->pos.y + 1.0});
    game->input.set_power(0.05);
    const TableState t0 = now();
    fire_and_wait();
    ASSERT_EQ(game->state, GameMain::OVER);
    ASSERT_TRUE(game->match_state.over);
    key(Key::R);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_FALSE(game->match_state.over);
    EXPECT_TRUE(game->match_state.last_chance);
    EXPECT_EQ(now(), t0);
    // The match goes on from there.
    fire_and_wait();
    EXPECT_EQ(game->state, GameMain::OVER);
}

TEST_F(UndoScene, UndoRefusedWhileInputIsLocked) {
    start({"--lesson", "--practice=0", "--speed=8"});
    game->input.set_power(0.3);
    fire_and_wait();
    ASSERT_EQ(game->_history.size(), 1u);
    const TableState t1 = now();
    // The AI player node's lock: the stand-in's first screen (the AI's turn locks the same way).
    game->ai->dialog_open = true;
    ASSERT_TRUE(game->input_locked());
    key(Key::R);
    key(Key::Z, KeyMod::CTRL);
    game->_on_button("undo");
    game->undo_shot();
    EXPECT_EQ(game->_history.size(), 1u);
    EXPECT_EQ(now(), t1);
    game->ai->dialog_open = false;
    key(Key::Z, KeyMod::CTRL);
    EXPECT_TRUE(game->_history.empty());
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(UndoScene, WhereUndoIsAllowed) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool owner;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"solo", {}, false, false},
        {"lesson", {"--lesson"}, false, true},
        {"lesson without undo", {"--lesson", "--no-undo"}, false, false},
        {"owner solo", {}, true, true},
        {"owner solo without undo", {"--no-undo"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner) dir->write("online.cfg", "[owner]\noperator=true\n");
        std::vector<std::string> args = c.args;
        args.push_back("--practice=0");
        args.push_back("--speed=8");
        start(args);
        EXPECT_EQ(game->owner_tools, c.owner);
        game->input.set_power(0.3);
        fire_and_wait();
        EXPECT_EQ(game->can_undo(), c.allowed);
        game->undo_shot();
        EXPECT_EQ(game->shots_done, c.allowed ? 0 : 1);
        // An undo outside lessons marks the match as played with tools.
        EXPECT_EQ(game->tools_used, c.allowed && !game->is_lesson());
        fresh();
    }
}

TEST_F(UndoScene, UndoAfterACurveChangeKeepsTheCueSpeed) {
    start({"--lesson", "--practice=0", "--speed=8"});
    game->input.set_power(0.5);
    const double v = ShotInput::bar_speed(0.5);
    fire_and_wait();
    game->set_power_curve(true);
    game->undo_shot();
    EXPECT_NEAR(ShotInput::bar_speed(game->input.power), v, 1e-9);
    EXPECT_NEAR(game->input.power, 0.25, 1e-9);
}

TEST_F(UndoScene, BreakSide) {
    start({"--practice=0", "--speed=8"});
    struct Case {
        const char* id;
        double side;
    };
    for (const Case& c : {Case{"break_r", -1.0}, Case{"break_l", 1.0}, Case{"break_r", -1.0}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(game->hud->break_open);
        frame(10);  // past the HUD's debounce of a repeated button
        click_button(c.id);
        EXPECT_EQ(game->break_side, c.side);
        EXPECT_NEAR(game->ball_by_id(0)->pos.x, -0.71, 1e-12);
        EXPECT_NEAR(game->ball_by_id(0)->pos.y, 0.1825 * c.side, 1e-12);
        EXPECT_NEAR(game->ball_by_id(1)->pos.x, -0.71, 1e-12);
        EXPECT_NEAR(game->ball_by_id(1)->pos.y, 0.0, 1e-12);
        EXPECT_NEAR(game->ball_by_id(2)->pos.x, 0.71, 1e-12);
    }
    // The choice is saved.
    EXPECT_THAT(dir->read(GameMain::SETTINGS_FILE), ::testing::HasSubstr("break_side=-1"));
    // Arguments below zero are -1, zero and above +1.
    game->set_break_side(0.0);
    EXPECT_EQ(game->break_side, 1.0);
    game->set_break_side(-0.001);
    EXPECT_EQ(game->break_side, -1.0);
    // Locked: nothing.
    game->hud->open_exit_confirm("?");
    game->set_break_side(1.0);
    EXPECT_EQ(game->break_side, -1.0);
    game->hud->close_exit_confirm();
    // After the first shot: nothing.
    game->input.set_power(0.3);
    fire_and_wait();
    frame();
    EXPECT_FALSE(game->hud->break_open);
    const auto p = positions();
    game->_on_button("break_l");
    EXPECT_EQ(game->break_side, -1.0);
    EXPECT_EQ(positions()[0].y, p[0].y);
    // A new screen starts from the saved side.
    stop();
    start({});
    EXPECT_EQ(game->break_side, -1.0);
    EXPECT_NEAR(game->ball_by_id(0)->pos.y, -0.1825, 1e-12);
}

TEST_F(UndoScene, FirstShotIsABreakOnlyOutsideLessons) {
    start({"--practice=0"});
    EXPECT_TRUE(game->is_break_shot());
    stop();
    start({"--lesson"});
    EXPECT_FALSE(game->is_break_shot());
}
