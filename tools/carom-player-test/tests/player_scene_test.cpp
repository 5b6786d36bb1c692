// The player figure's shader parameters and the scene's keys on the headless platform (no GL).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "render/quad_node.h"
#include "render/table_view.h"
#include "tools/carom-player-test/player_test.h"
#include "ui/ui_theme.h"

namespace {
// Runs the scene on a platform without GL, where quad parameters can still be read back. The fixed
// step makes the time per frame independent of the machine, which the layout test counts on.
class PlayerScene : public ::testing::Test {
protected:
    void SetUp() override {
        UiTheme::install();
        Clock::main().set_fixed_step(true);
        platform = std::make_unique<HeadlessPlatform>();
        PlatformOptions opt;
        opt.gl = false;
        opt.fixed_step = true;
        opt.window_size = {1280, 576};
        ASSERT_TRUE(platform->init(opt));
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
    }
    void TearDown() override {
        // The tree goes first, while the platform it was attached to is still running.
        tree.reset();
        platform->shutdown();
    }
    // The tree takes ownership, so the raw pointer is fetched before the move and must not be used
    // once another scene replaces this one. Tests read pf straight after this call, without
    // running a frame, so ready has to have run by then.
    PlayerTest* start(const std::vector<std::string>& args) {
        auto s = std::make_unique<PlayerTest>(Args::from(args));
        PlayerTest* p = s.get();
        tree->set_current_scene(std::move(s));
        return p;
    }
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
};
}  // namespace

TEST_F(PlayerScene, PoseAndRevealParameters) {
    PlayerTest* s = start({});
    PlayerFigure& f = *s->pf;
    ASSERT_NE(f.body, nullptr);
    ASSERT_NE(f.shadow, nullptr);
    EXPECT_EQ(f.body->parent(), s->view()->world);
    EXPECT_EQ(f.body->shader(), "player_body");
    EXPECT_EQ(f.shadow->shader(), "player_shadow");
    EXPECT_EQ(s->view()->extra_shaders.count("player_body"), 1u);
    EXPECT_EQ(*f.body->param<float>("m_to_mp"), TableViewCore::M_TO_MP);
    EXPECT_FLOAT_EQ(*f.body->param<float>("reveal_alpha"), 0.35f);

    // 0.03075 + 0.024 + 1.422 - 0.33 = 1.14675.
    EXPECT_NEAR(PlayerFigure::grip_for(0.024), 1.14675, 1e-12);
    // No frame runs after this call, since process would pose the figure again from the layout and
    // overwrite these values.
    f.set_pose({0.5, 0.0}, {0.0, 1.0}, 0.024);  // aiming up the table: back is +y in map axes
    const Vec2f* axis = f.body->param<Vec2f>("axis");
    ASSERT_NE(axis, nullptr);
    EXPECT_NEAR(axis->x, 0.0f, 1e-6);
    EXPECT_NEAR(axis->y, 1.0f, 1e-6);
    EXPECT_NEAR(*f.shadow->param<float>("grip_s"), 1.14675f, 1e-5);
    EXPECT_EQ(*f.shadow->param<Vec2f>("origin_mp"), PlayerFigure::m_to_mp({0.5, 0.0}));
    EXPECT_NEAR(f.body->rotation(), std::atan2(1.0f, 0.0f), 1e-6);

    struct Case {
        std::vector<Vec2> balls;
        int n;
    };
    // No ball, one ball, and four balls of which the last must be dropped; unused rows are
    // expected at the far point.
    for (const Case& c :
         std::vector<Case>{{{}, 0}, {{{0.1, 0.2}}, 1}, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 3}}) {
        f.set_reveal_balls(c.balls);
        EXPECT_EQ(*f.body->param<int>("reveal_n"), c.n);
        const Mat3f& m = *f.body->param<Mat3f>("reveal_mp");
        for (int i = 0; i < 3; ++i) {
            const Vec2f want = i < c.n ? PlayerFigure::m_to_mp(c.balls[i]) : Vec2f{-100000, -100000};
            EXPECT_EQ(m.at(i, 0), want.x) << i;
            EXPECT_EQ(m.at(i, 1), want.y) << i;
        }
    }
    f.set_colors(std::nullopt, PlayerFigure::Rgb{1, 2, 3}, std::nullopt, std::nullopt);
    EXPECT_EQ(f.body->param<Vec3f>("shirt_srgb")->z, 3.0f);
    // 18 comes from the first colour set, which ready applied.
    EXPECT_EQ(f.body->param<Vec3f>("vest_srgb")->x, 18.0f) << "left as it was";
}

TEST_F(PlayerScene, KeysColoursAndOpacity) {
    struct Case {
        std::vector<std::string> args;
        float vest_r;
        int shown;
        double opacity;
        const char* after_o;
    };
    // 4 wraps to the second set but is shown as 5, and "x" falls back to the first set. O goes to
    // 0.6 only from above 0.9, so a start at 0.8 goes up to 1.0 instead.
    const std::vector<Case> cases = {
        {{"--colors=4"}, 120, 5, 1.0, "반투명 0.6 (O)"},
        {{"--colors=2", "--opacity=0.8"}, 28, 3, 0.8, "반투명 1.0 (O)"},
        {{"--colors=x"}, 18, 1, 1.0, "반투명 0.6 (O)"},
    };
    for (const Case& c : cases) {
        PlayerTest* s = start(c.args);
        EXPECT_EQ(s->pf->body->param<Vec3f>("vest_srgb")->x, c.vest_r);
        EXPECT_NE(s->info()->text().find("옷 색 " + std::to_string(c.shown) + " (1~3)"), std::string::npos)
            << s->info()->text();
        EXPECT_DOUBLE_EQ(s->pf->opacity(), c.opacity);
        tree->inject(InputEvent::key_event(Key::O, true));
        // Injected keys are checked only after a frame has passed them through the tree.
        platform->frame(*tree);
        EXPECT_NE(s->info()->text().find(c.after_o), std::string::npos) << s->info()->text();
    }
    PlayerTest* s = start({});
    // Both presses arrive in one frame and must both count: 1.0 to 0.6 and back. Losing one would
    // leave 0.6.
    tree->inject(InputEvent::key_event(Key::O, true));
    tree->inject(InputEvent::key_event(Key::O, true));
    tree->inject(InputEvent::key_event(Key::N3, true));
    platform->frame(*tree);
    EXPECT_DOUBLE_EQ(s->pf->opacity(), 1.0);
    EXPECT_FLOAT_EQ(*s->pf->body->param<float>("opacity"), 1.0f);
    EXPECT_EQ(s->color_i, 2);
    EXPECT_EQ(s->pf->body->param<Vec3f>("glove_srgb")->x, 230.0f);
}

TEST_F(PlayerScene, LayoutsCycleAndGaps) {
    // Layout 1 aims straight at ball 2: the ghost two radii before its centre.
    const Vec2 cb = PlayerTest::LAYOUTS[0].cue_ball, d = PlayerTest::aim_of(PlayerTest::LAYOUTS[0]);
    const auto ghost = TableViewCore::ghost_for(cb, d, PlayerTest::BALL2);
    ASSERT_TRUE(ghost.has_value());
    EXPECT_NEAR(std::hypot(ghost->x - PlayerTest::BALL2.x, ghost->y - PlayerTest::BALL2.y),
                2.0 * PlayerFigure::BALL_R_M, 1e-4);
    // Since d has length 1, the cross product divided by the length of to is the sine of the angle
    // between them. The angle may be at most 0.005 degrees, which allows for the rounded offset in
    // aim_of.
    const Vec2 to{PlayerTest::BALL2.x - cb.x, PlayerTest::BALL2.y - cb.y};
    const double off = std::fabs(d.x * to.y - d.y * to.x) / std::hypot(to.x, to.y);
    EXPECT_LT(std::asin(off) * 180.0 / M_PI, 0.005);

    struct G {
        double t, gap;
    };
    // The times sit at the swing's start, its widest point after half a period, the middle of the
    // stroke, and well past the follow-through's limit.
    for (const G& g : std::vector<G>{
             {0.0, 0.024}, {0.6, 0.064}, {2.475, 0.012}, {2.75, -0.06 * 0 - 0.1 * 1}, {9.0, -0.06}}) {
        if (g.t == 2.75) {
            EXPECT_NEAR(PlayerTest::cue_gap(g.t), -0.06, 1e-12);  // 0.2 s at 0.5 m/s reaches the 6 cm limit
        } else {
            EXPECT_NEAR(PlayerTest::cue_gap(g.t), g.gap, 1e-12) << g.t;
        }
    }
    // 0.05 s after the hit at 0.5 m/s, still short of the limit.
    EXPECT_NEAR(PlayerTest::cue_gap(2.6), -0.025, 1e-12);

    // Layout 5 wraps to index 1, shown as 2 of 4.
    PlayerTest* s = start({"--layout=5"});
    EXPECT_NE(s->info()->text().find("자리 2/4 · 아래 긴 쿠션 가까이"), std::string::npos);
    // At 60 frames a second END_T takes 216 frames. The switch needs t to be strictly greater, so
    // two extra frames carry it past the end once, taking layout_i from 5 to 6, shown as 3 of 4.
    for (int i = 0; i < static_cast<int>(PlayerTest::END_T * 60) + 2; ++i) platform->frame(*tree);
    EXPECT_EQ(s->layout_i, 6);
    EXPECT_NE(s->info()->text().find("자리 3/4"), std::string::npos);
}

TEST_F(PlayerScene, QuadsLeaveWithTheFigure) {
    PlayerTest* s = start({});
    CanvasItem* world = s->view()->world;
    // Counted after ready, so both quads are already included. They are children of the world and
    // not of the figure, so removing the figure takes them along only through its own cleanup.
    const int with = world->child_count();
    s->remove_child(s->pf);
    EXPECT_EQ(world->child_count(), with - 2);
}
