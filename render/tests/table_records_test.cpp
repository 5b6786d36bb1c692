// Ball records and their motion-blur inputs, the ghost ball, the aim overlay's lines and the cue placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/table_view_core.h"

namespace {

BallState ball(int id, Vec2 pos, Vec2 vel = {}, Vec3 spin = {}) {
    BallState b;
    b.id = id;
    b.pos = pos;
    b.vel = vel;
    b.ang_vel = spin;
    return b;
}

// A 1920 x 864 view at one physical pixel per view pixel: fit = 2 physical pixels per mp.
struct RecordFixture : ::testing::Test {
    TableViewCore v;
    void SetUp() override {
        v.resize({1920, 864}, 1.0f);
        v.blur_frame_dt = 1.0 / 60.0;
    }
};

TEST_F(RecordFixture, SetBallsKeepsWhatALaterCallLeavesOut) {
    v.set_balls({ball(0, {0.5, 0.2}), ball(1, {-0.5, 0}), ball(2, {0, -0.3})});
    ASSERT_EQ(v.balls.size(), 3u);
    v.set_balls({});
    EXPECT_EQ(v.balls.size(), 3u);
    v.set_balls({ball(1, {1.0, 0.5}, {1, 0})});
    EXPECT_NEAR(v.balls[0].pos_mp.x, TableViewCore::m_to_mp({0.5, 0.2}).x, 1e-4f);
    EXPECT_NEAR(v.balls[1].pos_mp.y, TableViewCore::m_to_mp({1.0, 0.5}).y, 1e-4f);
    EXPECT_NEAR(v.balls[1].vel_mp.x, TableViewCore::M_TO_MP, 1e-3f);
    // A later record without velocity draws sharp.
    v.set_balls({ball(1, {1.0, 0.5})});
    v.update_blur(1.0 / 60.0);
    EXPECT_EQ(v.balls[1].blur_mp, Vec2f(0, 0));
}

TEST_F(RecordFixture, ColoursByIdWithOutOfRangeIdsClamped) {
    v.set_balls({ball(0, {}), ball(1, {}), ball(2, {}), ball(7, {}), ball(-3, {})});
    EXPECT_FLOAT_EQ(v.balls[0].albedo_srgb.x, 238);
    EXPECT_FLOAT_EQ(v.balls[1].albedo_srgb.y, 186);
    EXPECT_FLOAT_EQ(v.balls[2].albedo_srgb.x, 196);
    EXPECT_FLOAT_EQ(v.balls[7].albedo_srgb.x, 196);   // nearest row: red
    EXPECT_FLOAT_EQ(v.balls[7].dot_srgb.x, 240);      // and the red ball's dot
    EXPECT_FLOAT_EQ(v.balls[-3].albedo_srgb.x, 238);  // nearest row: white
    EXPECT_FLOAT_EQ(v.balls[0].dot_srgb.x, 190);
    EXPECT_FLOAT_EQ(v.balls[2].dot_srgb.x, 240);
}

TEST_F(RecordFixture, BodyFromWorldIsTheInverseTurn) {
    const Quat q = Quat::from_axis_angle({0.3, 1.0, 0.2}, 1.1);
    BallState b = ball(1, {});
    b.orientation = q;
    v.set_balls({b});
    const Mat3f& m = v.balls[1].body_from_world;
    const Vec3 world = q.rotate({0, 0, 1});  // the body's +z seen in the table frame
    const float bx = m.at(0, 0) * world.x + m.at(0, 1) * world.y + m.at(0, 2) * world.z;
    const float by = m.at(1, 0) * world.x + m.at(1, 1) * world.y + m.at(1, 2) * world.z;
    const float bz = m.at(2, 0) * world.x + m.at(2, 1) * world.y + m.at(2, 2) * world.z;
    EXPECT_NEAR(bx, 0, 1e-5);
    EXPECT_NEAR(by, 0, 1e-5);
    EXPECT_NEAR(bz, 1, 1e-5);
}

// The render scene's mock-up pose: a ball whose orientation is the inverse of D·Ry(0.5)·Rx(0.7)·D
// (D = diag(1, -1, 1)) reaches the ball shader with exactly that matrix as its body-from-world turn.
TEST_F(RecordFixture, MockupOrientationReachesTheShaderAsItsMatrix) {
    auto mul = [](const double a[9], const double b[9], double o[9]) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                o[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    };
    const double D[9] = {1, 0, 0, 0, -1, 0, 0, 0, 1};
    const double ry[9] = {std::cos(0.5), 0, std::sin(0.5), 0, 1, 0, -std::sin(0.5), 0, std::cos(0.5)};
    const double rx[9] = {1, 0, 0, 0, std::cos(0.7), -std::sin(0.7), 0, std::sin(0.7), std::cos(0.7)};
    double t1[9], t2[9], t3[9], M[9];
    mul(D, ry, t1);
    mul(t1, rx, t2);
    mul(t2, D, t3);
    std::copy(t3, t3 + 9, M);
    // The quaternion of M's inverse (its transpose), by the usual trace formula.
    double Mi[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Mi[r * 3 + c] = M[c * 3 + r];
    const double w = 0.5 * std::sqrt(std::max(0.0, 1 + Mi[0] + Mi[4] + Mi[8]));
    const Quat q{(Mi[7] - Mi[5]) / (4 * w), (Mi[2] - Mi[6]) / (4 * w), (Mi[3] - Mi[1]) / (4 * w), w};
    BallState b = ball(0, {0.75, -0.3});
    b.orientation = q;
    v.set_balls({b});
    const Mat3f& m = v.balls[0].body_from_world;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m.m[i], M[i], 1e-5) << i;
}

TEST_F(RecordFixture, BlurSampleCounts) {
    // z = 2 physical px per mp, exposure 1/60 s: a speed of v m/s blurs v * 211.27 / 60 * 2 physical px;
    // rp = 6.4965 * 2 = 12.99, one colour sample per 0.35 rp = 4.55 px, one shadow sample per 6.50 px.
    struct Case {
        const char* name;
        int id;
        Vec2 vel;
        Vec3 spin;
        int colour, shadow;
    };
    const Case cases[] = {
        {"at rest", 1, {0, 0}, {0, 0, 0}, 1, 1},
        {"spinning in place", 0, {0, 0}, {0, 0, 80}, 1, 1},
        {"creeping below half a pixel", 2, {0.06, 0}, {0, 0, 0}, 1, 1},
        {"0.5 m/s", 2, {0.5, 0}, {0, 0, 0}, 1, 1},          // L = 3.52
        {"1 m/s", 1, {0, -1}, {0, 0, 0}, 2, 2},             // L = 7.04
        {"3 m/s", 2, {3, 0}, {0, 0, 0}, 5, 4},              // L = 21.1
        {"10 m/s caps at 8", 1, {10, 0}, {0, 0, 0}, 8, 8},  // L = 70.4
        {"cue ball, 1 m/s", 0, {1, 0}, {0, 0, 0}, 2, 2},
        {"cue ball spinning fast", 0, {1, 0}, {0, 0, 60}, 4, 2},  // |w| = 1.0 rad -> 1 + 3
        {"object ball spinning fast", 1, {1, 0}, {0, 0, 60}, 2, 2},
    };
    for (const Case& c : cases) {
        v.set_balls({ball(c.id, {0, 0}, c.vel, c.spin)});
        v.update_blur(1.0 / 60.0);
        const BallRecord& b = v.balls[c.id];
        EXPECT_EQ(b.color_samples, c.colour) << c.name;
        EXPECT_EQ(b.shadow_samples, c.shadow) << c.name;
    }
}

TEST_F(RecordFixture, BallAtRestHasBaseQuads) {
    v.set_balls({ball(2, {0.3, 0.3}, {}, {0, 0, 40})});
    v.update_blur(1.0 / 60.0);
    const BallRecord& b = v.balls[2];
    EXPECT_NEAR(b.ball_rect.x, -8.4965f, 1e-4f);
    EXPECT_NEAR(b.ball_rect.w, 16.993f, 1e-3f);
    EXPECT_EQ(b.shadow_rect, Rect2f(-20, -20, 40, 40));
    EXPECT_EQ(b.spin_exp.length(), 0.0f);
}

TEST_F(RecordFixture, QuadsGrowByTheBlurExtent) {
    v.set_balls({ball(1, {0, 0}, {3, -1.2})});
    v.update_blur(1.0 / 60.0);
    const BallRecord& b = v.balls[1];
    const float hx = 3 * TableViewCore::M_TO_MP / 60 / 2, hy = 1.2f * TableViewCore::M_TO_MP / 60 / 2;
    EXPECT_NEAR(b.blur_mp.x, 2 * hx, 1e-3f);
    EXPECT_NEAR(b.blur_mp.y, 2 * hy, 1e-3f);  // y down: the ball moves down the picture
    EXPECT_NEAR(b.ball_rect.w, 2 * (TableViewCore::BALL_R + 2 + hx), 1e-3f);
    EXPECT_NEAR(b.shadow_rect.h, 40 + 2 * hy, 1e-3f);
    EXPECT_NEAR(b.shadow_rect.y, -20 - hy, 1e-3f);
}

TEST_F(RecordFixture, FixedExposureIgnoresTheFrameRate) {
    v.set_balls({ball(0, {0, 0}, {2, 1}, {0, 0, 10})});
    float len[3];
    const double dts[3] = {1.0 / 30, 1.0 / 60, 1.0 / 144};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 200; ++k) v.update_blur(dts[i]);
        len[i] = v.balls[0].blur_mp.length();
    }
    EXPECT_FLOAT_EQ(len[0], len[1]);
    EXPECT_FLOAT_EQ(len[1], len[2]);
    // With the measured frame time instead, a slow frame rate blurs longer.
    v.blur_frame_dt = -1;
    for (int k = 0; k < 200; ++k) v.update_blur(1.0 / 30);
    EXPECT_GT(v.balls[0].blur_mp.length(), len[1] * 1.5f);
    // Blur off: sharp whatever the speed.
    v.motion_blur = false;
    v.update_blur(1.0 / 60);
    EXPECT_EQ(v.balls[0].color_samples, 1);
    EXPECT_EQ(v.balls[0].blur_mp, Vec2f(0, 0));
}

TEST(GhostBall, FirstContactAlongTheAim) {
    const double R2 = 2 * TableViewCore::BALL_R_M;
    struct Case {
        const char* name;
        Vec2 ball, aim, object;
        bool hit;
        Vec2 ghost;
    };
    const Case cases[] = {
        {"full hit", {0, 0}, {1, 0}, {1, 0}, true, {1 - R2, 0}},
        {"aim needs no normalising", {0, 0}, {5, 0}, {1, 0}, true, {1 - R2, 0}},
        {"half-ball hit",
         {0, 0},
         {1, 0},
         {1, 0.03075},
         true,
         {1 - std::sqrt(R2 * R2 - 0.03075 * 0.03075), 0}},
        {"miss to the side", {0, 0}, {1, 0}, {1, 0.07}, false, {}},
        {"object behind", {0, 0}, {-1, 0}, {1, 0}, false, {}},
        {"no aim", {0, 0}, {0, 0}, {1, 0}, false, {}},
    };
    for (const Case& c : cases) {
        const auto g = TableViewCore::ghost_for(c.ball, c.aim, c.object);
        ASSERT_EQ(g.has_value(), c.hit) << c.name;
        if (!c.hit) continue;
        EXPECT_NEAR(g->x, c.ghost.x, 1e-9) << c.name;
        EXPECT_NEAR(g->y, c.ghost.y, 1e-9) << c.name;
        EXPECT_NEAR((*g - c.object).length(), R2, 1e-9) << c.name;
    }
}

TEST(AimOverlay, LinesFromTheThreeCentres) {
    TableViewCore v;
    // Full hit: the tangent falls back to the perpendicular of the line of centres.
    v.set_aim(true, {0, 0}, {0.5, 0}, {0.5 + 0.0615, 0});
    const AimRecord& a = v.aim();
    EXPECT_NEAR(a.ob_end.x - a.ob.x, 36.5f, 1e-3f);
    EXPECT_NEAR(a.ob_end.y - a.ob.y, 0.0f, 1e-3f);
    EXPECT_NEAR(a.tg_end.x - a.gh.x, 0.0f, 1e-3f);
    EXPECT_NEAR(a.tg_end.y - a.gh.y, -31.0f, 1e-3f);  // (n.y, -n.x) with n = (1, 0)
    // A cut: the tangent is perpendicular to the line of centres, on the side the cue ball travels.
    const Vec2 cb{0, 0}, ob{0.6, 0.05};
    const auto gh = TableViewCore::ghost_for(cb, {1, 0}, ob);
    ASSERT_TRUE(gh.has_value());
    v.set_aim(true, cb, *gh, ob);
    const Vec2f n = (a.ob - a.gh).normalized(), t = (a.tg_end - a.gh);
    EXPECT_NEAR(t.length(), 31.0f, 1e-3f);
    EXPECT_NEAR(t.dot(n), 0.0f, 1e-3f);
    EXPECT_GT(t.dot((a.gh - a.cb).normalized()), 0.0f);
    // Off keeps the points; back on shows the new ones.
    v.set_aim(false);
    EXPECT_FALSE(v.aim_on());
    v.set_aim(true, {0.1, 0.1}, {0.2, 0.1}, {0.3, 0.1});
    EXPECT_NEAR(a.cb.x, TableViewCore::m_to_mp({0.1, 0.1}).x, 1e-4f);
    EXPECT_NEAR(a.ob.x, TableViewCore::m_to_mp({0.3, 0.1}).x, 1e-4f);
}

TEST(Cues, MainCueLiesBehindTheBall) {
    TableViewCore v;
    EXPECT_FALSE(v.main_cue->visible);
    v.set_cue(true, {0.5, 0.2}, {0, 1}, 0.03, 3);
    const CueRecord& c = *v.main_cue;
    const Vec2f p = TableViewCore::m_to_mp({0.5, 0.2});
    // Aim up the table (physics +y) is up the picture (mp -y): the tip sits below the ball.
    EXPECT_NEAR(c.tip_mp.x, p.x, 1e-4f);
    EXPECT_NEAR(c.tip_mp.y, p.y + TableViewCore::BALL_R + 0.03f * TableViewCore::M_TO_MP, 1e-3f);
    EXPECT_NEAR(c.axis_dir.y, 1.0f, 1e-6f);
    EXPECT_NEAR(c.origin_mp.x, c.tip_mp.x + 7, 1e-4f);
    EXPECT_NEAR(c.origin_mp.y, c.tip_mp.y + 4, 1e-4f);
    EXPECT_EQ(c.design, 3);
    EXPECT_TRUE(c.visible);
    v.set_cue(false);
    EXPECT_FALSE(c.visible);
    v.show_cue(v.main_cue, true);
    EXPECT_TRUE(c.visible);
    EXPECT_NEAR(c.tip_mp.y, p.y + TableViewCore::BALL_R + 0.03f * TableViewCore::M_TO_MP, 1e-3f);
    // Designs outside 0..4 are clamped; a zero axis keeps a valid direction.
    CueRecord* extra = v.add_cue();
    v.place_cue_mp(extra, {100, 100}, {0, 0}, 9);
    EXPECT_EQ(extra->design, 4);
    EXPECT_NEAR(extra->axis_dir.length(), 1.0f, 1e-6f);
    EXPECT_NE(extra, v.main_cue);
}

}  // namespace
