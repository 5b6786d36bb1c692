// The map-pixel frame, the static camera (fit, zoom, pan and their clamps) and the turning cue view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "render/table_view_core.h"

namespace {

// Both checks are non-fatal, so a failure reports x and y together, labelled with the case.
void expect_near(Vec2f a, Vec2f b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// A view the size of the design canvas on a window twice as dense as the canvas.
struct CameraFixture : ::testing::Test {
    // Held by pointer so that SetUp() can be called again inside a test to swap in a fresh view
    // for each case.
    std::unique_ptr<TableViewCore> p;
    TableViewCore& v() { return *p; }
    void SetUp() override {
        p = std::make_unique<TableViewCore>();
        v().resize({1920, 864}, 2.0f);
        v().set_fit_frame(TableViewCore::FRAME);
    }
    // Runs the camera at a fixed 60 Hz; the default 60 frames are one second, longer than the 0.45
    // s blend.
    void settle(int frames = 60) {
        for (int i = 0; i < frames; ++i) v().update_camera(1.0 / 60.0);
    }
};

// The origin lies at (480, 236), the scale is 600 / 2.84 mp per metre, and y flips because map
// pixels grow downward. For (1.42, 0.71) that gives 480 + 300 = 780 and 236 - 150 = 86.
TEST(TableFrame, MetresToMapPixels) {
    struct Case {
        Vec2 m;
        Vec2f mp;
    };
    const Case cases[] = {
        {{0, 0}, {480, 236}},
        {{1.42, 0.71}, {780, 86}},     // corner of the playing area, +x +y
        {{-1.42, -0.71}, {180, 386}},  // opposite corner
        {{0.71, 0}, {480 + 0.71f * 600 / 2.84f, 236}},
    };
    for (const Case& c : cases) {
        expect_near(TableViewCore::m_to_mp(c.m), c.mp, 1e-3f, "m_to_mp");
        const Vec2 back = TableViewCore::mp_to_m(c.mp);
        EXPECT_NEAR(back.x, c.m.x, 1e-5);
        EXPECT_NEAR(back.y, c.m.y, 1e-5);
    }
    EXPECT_NEAR(TableViewCore::M_TO_MP, 211.2676f, 1e-3f);
    EXPECT_NEAR(TableViewCore::BALL_R, 6.4965f, 1e-3f);
    EXPECT_NEAR(TableViewCore::CUE_LEN, 300.42f, 1e-2f);
}

TEST_F(CameraFixture, RoundTripInEveryViewState) {
    struct State {
        const char* name;
        void (*apply)(TableViewCore&);
    };
    const State states[] = {
        {"fit", [](TableViewCore&) {}},
        {"zoomed and panned",
         [](TableViewCore& t) {
             t.set_view(3.2f, {300, 120});
             t.pan_by({-40, 25});
         }},
        {"cue view along +x",
         [](TableViewCore& t) {
             t.set_cue_view(true, {1, 0});
             for (int i = 0; i < 60; ++i) t.update_camera(1.0 / 60.0);
         }},
        {"halfway through a blend",
         [](TableViewCore& t) {
             t.set_cue_view(true, {0.6f, 0.8f});
             // Ten frames are about 0.17 s of the 0.45 s blend, so rotation, scale and centre are
             // all checked in a mixed state.
             for (int i = 0; i < 10; ++i) t.update_camera(1.0 / 60.0);
         }},
        {"frozen cue view with insets",
         [](TableViewCore& t) {
             t.cue_inset = {60, 120};
             t.cue_inset_lr = {0, 360};
             t.set_cue_view(true, {-1, -1});
             for (int i = 0; i < 60; ++i) t.update_camera(1.0 / 60.0);
             // With live = false the new direction is not taken up; the round trip must hold for
             // the frozen view too.
             t.set_cue_view(true, {1, 0}, false);
         }},
    };
    // The last two points lie outside the 960 x 432 frame: the conversions must not clamp.
    const Vec2f pts[] = {{0, 0}, {480, 236}, {144, 50}, {816, 422}, {-300, 900}, {1234.5f, -77.25f}};
    for (const State& s : states) {
        // Starts again from the fit view, so the pan or cue view of one state does not leak into
        // the next.
        SetUp();
        s.apply(v());
        for (Vec2f p : pts) expect_near(v().view_to_mp(v().mp_to_view(p)), p, 2e-3f, s.name);
    }
}

TEST_F(CameraFixture, FitCentresTheFrameAndResetsZoom) {
    // 3840 x 1728 physical pixels over 960 x 432 mp: 4 physical pixels per mp either way.
    EXPECT_FLOAT_EQ(v().fit(), 4.0f);
    expect_near(v().mp_to_view({480, 216}), {960, 432}, 1e-3f, "frame centre at the view centre");
    expect_near(v().mp_to_view({0, 0}), {0, 0}, 1e-3f, "frame corner at the view corner");
    v().set_view(3, {200, 100});
    // A new frame drops the 3x zoom and the old centre; the centre becomes (100 + 760 / 2, 40 +
    // 380 / 2) = (480, 230).
    v().set_fit_frame({100, 40, 760, 380});
    EXPECT_FLOAT_EQ(v().zoom_rel, 1.0f);
    expect_near(v().cam_center, {480, 230}, 1e-3f, "centre of the new frame");
    // A view zoom below 1 is raised to 1, which pins the centre to the frame's middle.
    v().set_fit_frame(TableViewCore::FRAME);
    v().set_view(0.5f, {700, 400});
    EXPECT_FLOAT_EQ(v().zoom_rel, 1.0f);
    expect_near(v().cam_center, {480, 216}, 1e-3f, "zoom 1 keeps the frame centred");
    v().set_view(9.0f, {480, 216});
    EXPECT_FLOAT_EQ(v().zoom_rel, TableViewCore::ZOOM_MAX);
}

// Each factor in the table is above 1, so the new visible area lies inside the old one and the
// clamp to the frame cannot shift the point. The products also stay below the limit of 5: the
// largest is 1.5 * 2 = 3.
TEST_F(CameraFixture, ZoomKeepsThePointUnderThePointer) {
    struct Case {
        Vec2f pointer;
        float factor;
    };
    const Case cases[] = {{{960, 432}, 1.25f}, {{700, 500}, 1.15f}, {{1500, 300}, 2.0f}, {{400, 700}, 1.5f}};
    for (const Case& c : cases) {
        SetUp();
        v().set_view(1.5f, {480, 216});
        const Vec2f before = v().view_to_mp(c.pointer);
        v().zoom_at(c.pointer, c.factor);
        expect_near(v().view_to_mp(c.pointer), before, 1e-2f, "map point stays under the pointer");
    }
    // Past the limits the zoom is clamped, and at zoom 1 the frame is centred again.
    v().zoom_at({100, 100}, 100.0f);
    EXPECT_FLOAT_EQ(v().zoom_rel, 5.0f);
    v().zoom_at({100, 100}, 0.001f);
    EXPECT_FLOAT_EQ(v().zoom_rel, 1.0f);
    expect_near(v().cam_center, {480, 216}, 1e-3f, "centred at zoom 1");
}

TEST_F(CameraFixture, PanStopsAtTheFrame) {
    v().set_view(2.0f, {480, 216});
    // At zoom 2 the view shows 480 x 216 mp, so the centre may range over [240, 720] x [108, 324].
    v().pan_by({100000, 100000});
    expect_near(v().cam_center, {240, 108}, 1e-3f, "dragging right/down shows the top-left corner");
    v().pan_by({-100000, -100000});
    expect_near(v().cam_center, {720, 324}, 1e-3f, "the other corner");
    // A pan of 80 view pixels at 8 physical pixels per mp (and 2 physical per view) moves 20 mp.
    v().set_view(2.0f, {480, 216});
    v().pan_by({80, 0});
    expect_near(v().cam_center, {460, 216}, 1e-3f, "pan distance");
}

// Directions are in map pixels, where (0, -1) already points up and needs no turn. A quarter turn
// swaps the sides of the 672 x 372 box that must fit, so the scale changes with the aim.
TEST_F(CameraFixture, CueViewTurnsTheAimUpTheScreen) {
    struct Case {
        Vec2f dir;
        float rot;
        float box_w, box_h;
    };
    const Case cases[] = {{{0, -1}, 0.0f, 672, 372},
                          {{1, 0}, std::numbers::pi_v<float> / 2, 372, 672},
                          {{0, 1}, std::numbers::pi_v<float>, 672, 372}};
    for (const Case& c : cases) {
        SetUp();
        v().set_cue_view(true, c.dir);
        EXPECT_DOUBLE_EQ(v()._trans, TableViewCore::CUE_TRANS_SEC);
        settle(40);  // the blend ends after 0.45 s
        EXPECT_EQ(v()._trans, 0.0);
        // remainder() folds the difference into -pi..pi, so angles a whole turn apart, such as -pi
        // and pi, count as equal.
        EXPECT_NEAR(std::remainder(v().view_rotation() - c.rot, 2 * std::numbers::pi_v<float>), 0.0f, 1e-4f);
        settle(120);  // the scale eases to its target
        // The tighter side decides, with 4% left over. Unturned: min(3840 / 672, 1728 / 372) *
        // 0.96 = 4.46 physical pixels per mp; after a quarter turn: min(3840 / 372, 1728 / 672) *
        // 0.96 = 2.47.
        const float want = std::min(1920 * 2.0f / c.box_w, 864 * 2.0f / c.box_h) * 0.96f;
        EXPECT_NEAR(v()._zoom_px(), want, 1e-3f * want);
        // The aim direction points up the screen.
        const Vec2f a = v().mp_to_view({480, 236}), b = v().mp_to_view(Vec2f{480, 236} + c.dir * 10.0f);
        expect_near((b - a).normalized(), {0, -1}, 1e-4f, "aim up the screen");
        expect_near(v().mp_to_view(TableViewCore::TABLE_RECT.center()), {960, 432}, 1e-2f, "table centred");
    }
}

// cue_inset holds top and bottom, cue_inset_lr left and right, in view pixels. The free area is
// 1520 x 564, so its centre is x = 760 and y = 100 + 282 = 382. The forward length is 0.78 of the
// free height, 439.92, not of the whole view.
TEST_F(CameraFixture, CueViewCentresTheTableInTheInsetArea) {
    v().cue_inset = {100, 200};
    v().cue_inset_lr = {0, 400};
    v().set_cue_view(true, {0.8f, -0.6f});
    settle(200);
    const Vec2f want{(1920 - 400) / 2.0f, 100 + (864 - 300) / 2.0f};
    expect_near(v().mp_to_view(TableViewCore::TABLE_RECT.center()), want, 0.05f, "inset centre");
    EXPECT_NEAR(v().cue_forward_px(), 0.78f * (864 - 300), 1e-3f);
}

// The cue view has its own zoom, cue_zoom_mul, limited to 0.8..5. The static camera's zoom_rel and
// cam_center must stay exactly as they were, since the view returns to them when the cue view is
// turned off.
TEST_F(CameraFixture, InTheCueViewZoomGoesToTheMultiplierAndPansDoNothing) {
    v().set_cue_view(true, {1, 0});
    settle();
    const Vec2f centre = v().cam_center;
    const float zr = v().zoom_rel;
    v().zoom_at({100, 100}, 1.15f);
    EXPECT_FLOAT_EQ(v().cue_zoom_mul, 1.15f);
    v().zoom_at({100, 100}, 100.0f);
    EXPECT_FLOAT_EQ(v().cue_zoom_mul, 5.0f);
    v().zoom_at({100, 100}, 0.0001f);
    EXPECT_FLOAT_EQ(v().cue_zoom_mul, 0.8f);
    v().pan_by({300, 300});
    EXPECT_EQ(v().cam_center, centre);
    EXPECT_EQ(v().zoom_rel, zr);
}

// Compares with exact equality over 90 frames, 1.5 s, which is longer than a blend: even a slow
// drift or a blend started by a non-live call would show.
TEST_F(CameraFixture, AShotFreezesTheCueViewUntilTheNextAim) {
    v().set_cue_view(true, {1, 0});
    settle(120);
    const float z = v()._zoom_px(), r = v().view_rotation();
    const Vec2f c = v().view_center();
    // Rolling: the game passes live = false with whatever direction it shows.
    for (int i = 0; i < 90; ++i) {
        v().set_cue_view(true, {0, 1}, false);
        v().cue_zoom_mul = 2.0f;  // even a zoom change waits
        v().update_camera(1.0 / 60.0);
        EXPECT_EQ(v()._zoom_px(), z);
        EXPECT_EQ(v().view_rotation(), r);
        EXPECT_EQ(v().view_center(), c);
    }
    // Aiming again starts a fresh blend toward the new direction.
    v().set_cue_view(true, {0, 1}, true);
    EXPECT_DOUBLE_EQ(v()._trans, TableViewCore::CUE_TRANS_SEC);
    settle(60);
    EXPECT_NEAR(
        std::remainder(v().view_rotation() - std::numbers::pi_v<float>, 2 * std::numbers::pi_v<float>), 0.0f,
        1e-4f);
}

TEST_F(CameraFixture, TurningTheCueViewOffBlendsBackToTheStaticView) {
    // At zoom 2 the centre (400, 200) is within the allowed range, so it is stored unclamped and
    // can be expected back after the cue view.
    v().set_view(2.0f, {400, 200});
    v().set_cue_view(true, {1, 0});
    settle(60);
    v().set_cue_view(false);
    EXPECT_GT(v()._trans, 0.0);
    v().update_camera(1.0 / 60.0);
    EXPECT_NE(v().view_rotation(), 0.0f);  // still blending
    // With the frame above this makes 41 frames, about 0.68 s, past the end of the blend. Rotation
    // must then be exactly 0, and the scale 4 * 2 = 8 physical pixels per mp.
    settle(40);
    EXPECT_EQ(v().view_rotation(), 0.0f);
    EXPECT_FLOAT_EQ(v()._zoom_px(), v().fit() * 2.0f);
    expect_near(v().view_center(), v().cam_center, 1e-4f, "static centre after the blend");
}

// A width of 0 or a height under one pixel rejects the whole call, including its scale of 3. The
// target therefore keeps 1280 * 1.5 = 1920 by 576 * 1.5 = 864.
TEST(TableCamera, EmptyResizeIsIgnored) {
    TableViewCore v;
    v.resize({1280, 576}, 1.5f);
    v.resize({0, 576}, 3.0f);
    v.resize({1280, 0.5f}, 3.0f);
    EXPECT_EQ(v.view_size(), Vec2f(1280, 576));
    EXPECT_FLOAT_EQ(v.px_scale, 1.5f);
    EXPECT_EQ(v.target_w(), 1920);
    EXPECT_EQ(v.target_h(), 864);
}

}  // namespace
