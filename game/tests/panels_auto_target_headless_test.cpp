// The automatic object-ball pick on the real game scene: a missed shot hands over to aiming, a search
// runs on its worker and the ball it chose is picked with its message; a touched aim, the option
// switched off during the search, the arguments, and the first shot leave the table alone.
#include <chrono>
#include <thread>

#include "game/offline/ai_player.h"
#include "game/panels/auto_target.h"
#include "game/testing/game_fixture.h"

namespace {
// White at the left, both object balls far to its right: a soft shot straight down the table touches
// nothing, so the turn passes on with a miss.
const std::array<Vec2, 3> LAYOUT{{{-1.0, 0.5}, {0.9, -0.3}, {1.1, 0.4}}};
}  // namespace

class AutoTargetTest : public GameScene {
protected:
    AutoTarget* pick() { return game->find<AutoTarget>("AutoTarget", false); }
    // Plays a soft miss and runs to the first AIM frame after the judgement.
    void miss() {
        game->set_layout(LAYOUT);
        game->input.set_aim_deg(-90.0);  // towards the near cushion, away from both object balls
        game->input.set_power(0.15);
        game->fire(game->input.power);
        ASSERT_TRUE(run_to_state(GameMain::JUDGE, 4000));
        ASSERT_TRUE(run_to_state(GameMain::AIM, 400));
    }
    // Frames no faster than the clock they advance, so the search's 2 s limit is met in real time.
    bool run_real(const std::function<bool()>& pred, int max) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            frame();
        }
        return pred();
    }
};

TEST_F(AutoTargetTest, MissThenTheSearchPicksABall) {
    start({"--practice=0", "--autotarget"});
    ASSERT_NE(pick(), nullptr);
    EXPECT_TRUE(game->auto_target_on) << "the argument switches the option on for the run";
    miss();
    EXPECT_EQ(game->hud->busy_text, "목적구 찾는 중…");
    EXPECT_TRUE(pick()->searching());
    ASSERT_TRUE(run_real([&] { return !pick()->searching(); }, 200));
    EXPECT_EQ(game->hud->busy_text, "");
    ASSERT_NE(game->target_id, -1);
    EXPECT_NE(game->target_id, game->cue_id());
    const char* name = AutoTarget::BALL_NAMES[static_cast<size_t>(game->target_id)];
    EXPECT_EQ(game->hud->band_text, std::string("목적구 자동 선택: ") + name);
    // A full hit on the picked ball: the aim points at its centre.
    const BallState* cb = game->ball_by_id(game->cue_id());
    const BallState* tb = game->ball_by_id(game->target_id);
    const double want =
        std::atan2(tb->pos.y - cb->pos.y, tb->pos.x - cb->pos.x) * 180.0 / 3.14159265358979323846;
    EXPECT_NEAR(std::remainder(game->input.aim_deg - want, 360.0), 0.0, 0.02);
}

TEST_F(AutoTargetTest, PlayerInputOrTheOptionSwitchedOffDropsTheResult) {
    struct Case {
        const char* name;
        std::function<void(GameMain&)> meanwhile;
    };
    const std::vector<Case> cases{
        {"aim moved", [](GameMain& g) { g.input.nudge_aim_deg(1.0); }},
        {"ball picked", [](GameMain& g) { g.target_id = g.object_ids().back(); }},
        {"option off", [](GameMain& g) { g.auto_target_on = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        start({"--practice=0", "--autotarget"});
        miss();
        ASSERT_TRUE(pick()->searching());
        c.meanwhile(*game);
        const int tgt = game->target_id;
        const double aim = game->input.aim_deg;
        frame();
        if (std::string(c.name) == "option off") {
            EXPECT_EQ(game->hud->busy_text, "") << "given up at once";
        }
        ASSERT_TRUE(run_real([&] { return !pick()->searching(); }, 300));
        EXPECT_EQ(game->target_id, tgt);
        EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
        EXPECT_EQ(game->hud->band_text.rfind("목적구 자동 선택", 0), std::string::npos);
    }
}

TEST_F(AutoTargetTest, NothingWithoutTheOptionOrWithNoAutotarget) {
    struct Case {
        std::vector<std::string> args;
        bool option;
    };
    const std::vector<Case> cases{{{"--practice=0"}, false},
                                  {{"--practice=0", "--no-autotarget", "--autotarget"}, true}};
    for (const auto& c : cases) {
        fresh();
        start(c.args);
        EXPECT_EQ(game->auto_target_on, c.option);
        miss();
        EXPECT_FALSE(pick()->searching());
        EXPECT_EQ(game->hud->busy_text, "");
        EXPECT_EQ(game->target_id, -1);
    }
}

TEST_F(AutoTargetTest, OptionFromTheSettingsFile) {
    dir->write("u4_settings.cfg", "[game]\nsettings_v=3\nauto_target=true\n");
    start({"--practice=0"});
    EXPECT_TRUE(game->auto_target_on);
    // The first shot of the match and a restart start no search.
    EXPECT_FALSE(pick()->searching());
    game->restart();
    frame(2);
    EXPECT_FALSE(pick()->searching());
}

TEST_F(AutoTargetTest, NoSearchWhileTheInputIsLocked) {
    start({"--practice=0", "--autotarget"});
    game->set_layout(LAYOUT);
    game->input.set_aim_deg(-90.0);
    game->input.set_power(0.15);
    game->fire(game->input.power);
    ASSERT_TRUE(run_to_state(GameMain::JUDGE, 4000));
    game->ai->open_dialog(true);  // the first screen over the table locks the input
    ASSERT_TRUE(run_to_state(GameMain::AIM, 400));
    ASSERT_TRUE(game->input_locked());
    EXPECT_FALSE(pick()->searching());
    EXPECT_EQ(game->hud->busy_text, "");
}
