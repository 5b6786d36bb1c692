// The toy ball model and the two render scenes' logic on the headless platform (no GL: the table image
// is baked flat).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "render/scenes/render_scenes.h"
#include "render/table_view.h"
#include "ui/ui_theme.h"

namespace {
// Only ball 0 (and ball 1 where asked) near the middle; the others parked far apart and still.
FakeSim lone(Vec2 p0, Vec2 v0) {
    // Starts from a complete model, so a test only has to override what it examines.
    FakeSim s;
    s.balls[0].pos = p0;
    s.balls[0].vel = v0;
    s.balls[1].pos = {-1.2, 0.6};
    s.balls[2].pos = {-1.2, -0.6};
    return s;
}
double speed(const FakeBallState& b) { return std::sqrt(b.vel.x * b.vel.x + b.vel.y * b.vel.y); }
}  // namespace

TEST(FakeSimModel, CushionsCollisionsAndSpin) {
    // Straight at the +x cushion at 1 m/s: back at about 0.8 m/s.
    FakeSim c = lone({FakeSim::HX - FakeSim::R - 0.001, 0.0}, {1.0, 0.0});
    // The ball is 1 mm from contact and gets there after about 1 ms. The tolerance of 0.005 covers
    // rolling loss, at most 0.22 * 0.01 = 0.0022 m/s.
    c.step(0.01);
    EXPECT_NEAR(c.balls[0].vel.x, -0.8, 0.005);
    EXPECT_LT(c.balls[0].pos.x, FakeSim::HX - FakeSim::R);
    // The -y cushion, on its own.
    FakeSim cy = lone({0.0, -FakeSim::HY + FakeSim::R + 0.001}, {0.0, -1.0});
    cy.step(0.01);
    EXPECT_NEAR(cy.balls[0].vel.y, 0.8, 0.005);
    // A bounce off a y cushion must leave x alone, hence the tiny tolerance.
    EXPECT_NEAR(cy.balls[0].vel.x, 0.0, 1e-12);

    // Head-on at 1 m/s: most of the speed passes on (restitution 0.95), the pair pushed apart.
    FakeSim h = lone({0.0, 0.0}, {1.0, 0.0});
    h.balls[1].pos = {2.0 * FakeSim::R + 0.0005, 0.0};
    h.step(0.01);
    // For equal masses the struck ball gets (1 + 0.95) / 2 = 0.975 of the speed and the other
    // keeps (1 - 0.95) / 2 = 0.025.
    EXPECT_NEAR(h.balls[1].vel.x, 0.975, 0.01);
    EXPECT_NEAR(h.balls[0].vel.x, 0.025, 0.01);
    const double gap = h.balls[1].pos.x - h.balls[0].pos.x;
    EXPECT_GE(gap, 2.0 * FakeSim::R - 1e-9);

    // Only vertical spin: spinning in place until it falls to 0.05 rad/s, (1 - 0.05) / 6 s later.
    FakeSim s = lone({0.0, 0.0}, {0.0, 0.0});
    s.balls[0].ang_vel.z = 1.0;
    // The limit is reached after about 0.158 s: at 0.15 s the spin is still 1 - 6 * 0.15 = 0.1
    // rad/s, and at 0.17 s it is over.
    s.step(0.15);
    EXPECT_EQ(s.balls[0].motion, 3);
    EXPECT_FALSE(s.all_stopped());
    s.step(0.02);
    EXPECT_EQ(s.balls[0].motion, 0);
    EXPECT_TRUE(s.all_stopped());

    // Slowing: 0.22 m/s every second, to a stop.
    FakeSim r = lone({0.0, 0.0}, {0.5, 0.0});
    r.step(1.0);
    EXPECT_NEAR(speed(r.balls[0]), 0.28, 1e-6);
    EXPECT_EQ(r.balls[0].motion, 2);
    // From 0.28 m/s the ball needs only about 1.27 s to stop, so the rest of this step must not
    // push it backwards; the speed has to be exactly 0.
    r.step(2.0);
    EXPECT_EQ(r.balls[0].motion, 0);
    EXPECT_EQ(speed(r.balls[0]), 0.0);
}

TEST(FakeSimModel, SubstepsOfAtMostTwoMilliseconds) {
    // One frame of 1/60 s is nine substeps: the same as nine steps of 1/540 s.
    FakeSim a = lone({0.3, 0.1}, {2.0, 1.0}), b = a;
    a.balls[0].ang_vel.z = 20.0;
    b.balls[0].ang_vel.z = 20.0;
    a.step(1.0 / 60.0);
    // 16.67 ms over 2 ms is 8.3, rounded up to 9. One step of 1/540 s is 1.85 ms, under the limit,
    // and so stays a single substep.
    for (int i = 0; i < 9; ++i) b.step(1.0 / 540.0);
    EXPECT_NEAR(a.balls[0].pos.x, b.balls[0].pos.x, 1e-12);
    EXPECT_NEAR(a.balls[0].orientation.w, b.balls[0].orientation.w, 1e-12);
    // Not eight: a frame cut into 8 substeps of 2.08 ms would differ.
    FakeSim c = lone({0.3, 0.1}, {2.0, 1.0});
    c.balls[0].ang_vel.z = 20.0;
    for (int i = 0; i < 8; ++i) c.step(1.0 / 480.0);
    // Any difference at all is enough here, in speed or in position.
    EXPECT_GT(std::fabs(a.balls[0].vel.x - c.balls[0].vel.x) + std::fabs(a.balls[0].pos.x - c.balls[0].pos.x),
              0.0);
}

TEST(FakeSimModel, StartAndMockupOrientation) {
    FakeSim s;
    ASSERT_EQ(s.balls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.balls[i].id, i);
        EXPECT_EQ(s.balls[i].pos.x, FakeSim::START[static_cast<size_t>(i)].x);
        EXPECT_EQ(s.balls[i].motion, 0);
    }
    // The inverse turn is D * Ry(0.5) * Rx(0.7) * D with D = diag(1, -1, 1).
    const Quat inv = FakeSim::mockup_orientation().conjugate();
    const double cy = std::cos(0.5), sy = std::sin(0.5), cx = std::cos(0.7), sx = std::sin(0.7);
    // Ry * Rx, then conjugated by D (rows and columns 1 negated once each).
    const double m[3][3] = {{cy, sy * sx, sy * cx}, {0, cx, -sx}, {-sy, cy * sx, cy * cx}};
    const double d[3] = {1, -1, 1};
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int j = 0; j < 3; ++j) {
        // Rotating the axis j yields column j of the rotation matrix, so the quaternion is
        // compared entry by entry.
        const Vec3 col = inv.rotate(axes[j]);
        const double got[3] = {col.x, col.y, col.z};
        // The factors d[i] and d[j] flip the entries with exactly one index equal to 1: m[1][2] =
        // -sin 0.7 becomes +0.644, while m[1][1] is negated twice and stays.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], d[i] * m[i][j] * d[j], 1e-12) << i << "," << j;
    }
    EXPECT_NEAR(s.balls[0].orientation.w, FakeSim::mockup_orientation().w, 1e-15);
    // The direction has length 5 on purpose: shoot() must normalise it to (0.6, 0.8) before
    // scaling by 2.
    s.shoot({3.0, 4.0}, 2.0, 25.0);
    EXPECT_NEAR(s.balls[0].vel.x, 1.2, 1e-12);
    EXPECT_NEAR(s.balls[0].vel.y, 1.6, 1e-12);
    EXPECT_EQ(s.balls[0].ang_vel.z, 25.0);
}

TEST(RenderArgs, CentresGapsAndFramePaths) {
    struct C {
        const char* text;
        bool ok;
        float x, y;
    };
    for (const C& c : std::vector<C>{{"480,216", true, 480, 216},
                                     {"-3.5,1e2", true, -3.5f, 100},
                                     {"480", false, 0, 0},
                                     {"a,b", false, 0, 0},
                                     {"1,2,3", false, 0, 0},
                                     {",2", false, 0, 0}}) {
        Vec2f v{0, 0};
        EXPECT_EQ(parse_center(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, (Vec2f{c.x, c.y})) << c.text;
        }
    }
    struct G {
        double t, gap;
    };
    // One time or more from each piece of the curve: 0.6 is the far point of the swing, 2.475 is
    // halfway through the thrust (5 * 0.5), 2.6 lies 0.05 s past the hit, and 5.0 shows the cap.
    for (const G& g :
         std::vector<G>{{0.0, 5.0}, {0.6, 13.0}, {1.0, 7.0}, {2.475, 2.5}, {2.6, -2.0}, {5.0, -4.5}})
        EXPECT_NEAR(RenderTest::cue_gap_mp(g.t), g.gap, 1e-9) << g.t;
    struct P {
        const char* path;
        int frames, k;
        const char* want;
    };
    // A single frame keeps its path untouched, and a name without an extension still gets .png
    // when numbered.
    for (const P& p : std::vector<P>{
             {"a/b.png", 1, 0, "a/b.png"}, {"a/b.png", 3, 2, "a/b_2.png"}, {"shot", 2, 0, "shot_0.png"}})
        EXPECT_EQ(BlurTest::frame_path(p.path, p.frames, p.k), p.want);
}

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        UiTheme::install();
        // With a fixed step, a count of frames stands for a known scene time, which the waits
        // below rely on.
        Clock::main().set_fixed_step(true);
        platform = std::make_unique<HeadlessPlatform>();
        PlatformOptions opt;
        opt.gl = false;
        opt.fixed_step = true;
        opt.window_size = {1280, 576};
        ASSERT_TRUE(platform->init(opt));
        tree = std::make_unique<SceneTree>();
        // The scenes reach the platform through their tree, so it is attached before any scene
        // starts.
        platform->attach(*tree);
    }
    void TearDown() override {
        // The tree goes first, so its scene is gone before the platform shuts down.
        tree.reset();
        platform->shutdown();
    }
    // The tree owns the scene; the returned pointer is valid only until the next start() or until
    // the tree is replaced.
    template <class T>
    T* start(const std::vector<std::string>& args) {
        auto s = std::make_unique<T>(Args::from(args));
        T* p = s.get();
        tree->set_current_scene(std::move(s));
        return p;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) platform->frame(*tree);
    }
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
};

TEST_F(Scenes, BlurTestShotsAndKeys) {
    struct Case {
        std::vector<std::string> args;
        int index;
        bool blur;
    };
    // Out-of-range numbers wrap (7 to 2, -1 to 4), while text that is no number falls back to shot
    // 0.
    for (const Case& c : std::vector<Case>{{{}, 0, true},
                                           {{"--shot_i=7"}, 2, true},
                                           {{"--shot_i=-1", "--blur=0"}, 4, false},
                                           {{"--shot_i=x"}, 0, true}}) {
        BlurTest* b = start<BlurTest>(c.args);
        EXPECT_EQ(b->shot_index(), c.index);
        EXPECT_EQ(b->view()->motion_blur, c.blur);
        EXPECT_EQ(b->view()->name(), "TableView");
        EXPECT_EQ(b->info()->name(), "Info");
        EXPECT_FALSE(b->result().frames.empty());
    }
    BlurTest* b = start<BlurTest>({"--shot_i=3"});
    EXPECT_EQ(b->info()->text(),
              "흐림 시험 4/5 · 왼회전 강하게 · ¾ 두께 · 센 힘 · 6.0 m/s · 움직임 흐림 켬 (B 키)");
    // The injected key reaches the scene only when a frame runs.
    tree->inject(InputEvent::key_event(Key::B, true));
    frames(1);
    EXPECT_FALSE(b->view()->motion_blur);
    EXPECT_NE(b->info()->text().find("움직임 흐림 끔"), std::string::npos);
    // Past the end the balls keep the final layout.
    const auto end = b->state_at(b->result().duration + 5.0);
    const auto last = b->result().state_at(b->result().duration);
    // Exact equality holds because state_at() cuts the later time to the duration, so both sides
    // sample the same moment.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(end[i].pos.x, last[i].pos.x);
    // The whole shot, the pause after it, then the next shot.
    frames(static_cast<int>((BlurTest::AIM_T + b->result().duration + BlurTest::AFTER_T) * 60.0) + 3);
    // The three extra frames absorb rounding and are far too few to reach the shot after this one.
    EXPECT_EQ(b->shot_index(), 4);
}

TEST_F(Scenes, RenderTestLoopsThroughTheDesigns) {
    RenderTest* r = start<RenderTest>({"--loop=6"});
    EXPECT_EQ(r->loop(), 6);
    EXPECT_EQ(r->info()->text(),
              "시험 장면 · 가짜 움직임 (물리 아님) · 큐: 메이플 · 파랑 · 확대: 두 손가락/휠, 이동: 끌기");
    // 2.5 s is just short of HIT_T = 2.55; the next 0.06 s goes past it.
    r->advance(2.5);
    EXPECT_FALSE(r->struck());
    r->advance(0.06);
    EXPECT_TRUE(r->struck());
    // The cue ball may already have passed speed on, so both balls count.
    EXPECT_GT(speed(r->sim.balls[0]) + speed(r->sim.balls[2]), 0.5);
    // Bounded to 40 s of scene time, so a model that never comes to rest fails the next check and
    // does not hang the test.
    for (int i = 0; i < 60 * 40 && r->loop() == 6; ++i) r->advance(1.0 / 60.0);
    EXPECT_EQ(r->loop(), 7);
    // Loop 7 takes design 7 % 5 = 2.
    EXPECT_NE(r->info()->text().find("메이플 · 빨강"), std::string::npos);
    EXPECT_FALSE(r->struck());
}

// No drawn frame is reported here, so FrameGrab::tick() ends the wait with an empty image,
// write_picture() refuses it and the scene quits with 1.
TEST_F(Scenes, CaptureWithoutGlIsReportedAsAFailure) {
    struct Case {
        bool blur;
        std::vector<std::string> args;
    };
    const std::string dir = ::testing::TempDir() + "carom_render_nogl";
    for (const Case& c :
         std::vector<Case>{{true, {"--shot=" + dir + "/b.png"}}, {false, {"--shot=" + dir + "/r.png"}}}) {
        if (c.blur) {
            start<BlurTest>(c.args);
        } else {
            start<RenderTest>(c.args);
        }
        // 120 frames leave ample room for the 30-frame wait; the limit keeps a capture that never
        // quits from looping forever.
        for (int i = 0; i < 120 && !tree->quit_requested(); ++i) frames(1);
        EXPECT_TRUE(tree->quit_requested());
        EXPECT_EQ(tree->exit_code(), 1);
        // The quit request and exit code belong to the tree, so each case needs a new one.
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
    }
}
