// The TableView node without GL: its world and quads, the bake's no-GL fallback, and the input that no
// control consumed (wheel, drags, touches, pinch and pan).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/control.h"
#include "engine/input_event.h"
#include "engine/scene_tree.h"
#include "render/table_shot.h"
#include "render/table_view.h"

namespace {

struct ViewFixture : ::testing::Test {
    SceneTree tree;
    TableView* v = nullptr;
    void SetUp() override {
        auto root = std::make_unique<Control>("Root");
        root->set_size(tree.canvas_size());
        root->set_mouse_filter(MouseFilter::IGNORE);  // the pointer passes through to the view's own input
        auto* r = static_cast<Control*>(tree.set_current_scene(std::move(root)));
        v = r->add(std::make_unique<TableView>());
        tree.step(1.0 / 60);
    }
    void send(InputEvent ev) {
        tree.inject(ev);
        tree.step(1.0 / 60);
    }
    static InputEvent touch(int index, Vec2f pos, bool pressed) {
        InputEvent e;
        e.type = InputType::TOUCH;
        e.index = index;
        e.pos = pos;
        e.pressed = pressed;
        return e;
    }
    static InputEvent drag(int index, Vec2f pos, Vec2f rel) {
        InputEvent e;
        e.type = InputType::TOUCH_DRAG;
        e.index = index;
        e.pos = pos;
        e.rel = rel;
        return e;
    }
};

TEST_F(ViewFixture, FillsItsParentWithTheWorldInLayerOrder) {
    EXPECT_EQ(v->name(), "TableView");
    EXPECT_EQ(v->size(), Vec2f(1920, 864));
    EXPECT_EQ(v->view_size(), Vec2f(1920, 864));
    std::vector<std::string> names;
    for (const Node* n : v->world->children()) names.push_back(n->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "TableSprite", "CueShadows", "BallShadows", "Balls",
                                               "Cues"}));
    EXPECT_EQ(v->floor->position(), Vec2f(-3000, -3000));
    EXPECT_EQ(v->floor->rect(), Rect2f(0, 0, 7000, 7000));
    // The sprite covers the rail rectangle exactly once scaled.
    const Vec2f end = v->table_sprite->to_global(v->table_sprite->rect().end());
    EXPECT_NEAR(end.x, 816, 1e-3);
    EXPECT_NEAR(end.y, 422, 1e-3);
    EXPECT_EQ(v->mouse_filter(), MouseFilter::IGNORE);
}

TEST_F(ViewFixture, BallsAndCuesGetTheirQuads) {
    v->set_balls(TableShot::break_balls());
    tree.step(1.0 / 60);
    ASSERT_EQ(v->balls_layer->child_count(), 3);
    ASSERT_EQ(v->ball_shadows->child_count(), 3);
    const BallRecord& red = v->balls[2];
    ASSERT_NE(red.node, nullptr);
    EXPECT_EQ(red.node->shader(), "ball");
    EXPECT_EQ(red.node->position(), TableViewCore::m_to_mp({0.71, 0}));
    EXPECT_EQ(*red.node->param<Vec2f>("ball_mp"), red.pos_mp);
    EXPECT_EQ(*red.node->param<int>("color_samples"), 1);
    EXPECT_EQ(red.shadow->rect(), Rect2f(-20, -20, 40, 40));
    // Hiding the balls hides their shadows with them.
    v->set_balls_visible(false);
    EXPECT_FALSE(v->balls_layer->visible());
    EXPECT_FALSE(v->ball_shadows->visible());
    // A cue quad sits at its tip, turned along the axis; its shadow follows.
    CueRecord* c = v->add_cue();
    v->place_cue_mp(c, {300, 200}, {0, 1}, 4);
    EXPECT_EQ(c->node->position(), Vec2f(300, 200));
    EXPECT_NEAR(c->node->rotation(), 1.5707963f, 1e-6);
    EXPECT_EQ(c->shadow->position(), Vec2f(307, 204));
    EXPECT_EQ(*c->node->param<int>("design"), 4);
    EXPECT_EQ(c->node->rect(), Rect2f(-2, -5, TableViewCore::CUE_LEN + 4, 10));
    v->show_cue(c, false);
    EXPECT_FALSE(c->node->visible());
    EXPECT_FALSE(c->shadow->visible());
    EXPECT_FALSE(v->main_cue->node->visible());  // hidden until asked for
}

TEST_F(ViewFixture, WithoutGlTheBakeStillEndsFlat) {
    int signalled = 0;
    v->baked.connect([&] { ++signalled; });
    testing::internal::CaptureStdout();
    for (int i = 0; i < 20 && !v->is_baked; ++i) tree.step(1.0 / 60);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(v->is_baked);
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(v->bake_fell_back());
    EXPECT_EQ(v->bake_line().rfind("bake fmt=flat center=(", 0), 0u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(ViewFixture, WheelZoomsAboutThePointer) {
    const Vec2f at{1400, 300};
    const Vec2f under = v->view_to_mp(at);
    send(InputEvent::mouse_wheel(at, {0, 1}));
    EXPECT_NEAR(v->zoom_rel, 1.15f, 1e-5);
    EXPECT_NEAR(v->view_to_mp(at).x, under.x, 1e-2);
    EXPECT_NEAR(v->view_to_mp(at).y, under.y, 1e-2);
    send(InputEvent::mouse_wheel(at, {0, -1}));
    EXPECT_NEAR(v->zoom_rel, 1.0f, 1e-5);
    // Wheel events made from touches are left to the touch handling.
    InputEvent fake = InputEvent::mouse_wheel(at, {0, 1});
    fake.emulated = true;
    send(fake);
    EXPECT_NEAR(v->zoom_rel, 1.0f, 1e-5);
}

TEST_F(ViewFixture, DragWithAPanButtonPans) {
    v->set_view(2, {480, 216});
    const Vec2f c0 = v->cam_center;
    send(InputEvent::mouse_button({900, 400}, MouseButton::RIGHT, true));
    send(InputEvent::mouse_motion({940, 400}, {40, 0}, MouseButton::MASK_RIGHT));
    send(InputEvent::mouse_button({940, 400}, MouseButton::RIGHT, false));
    EXPECT_NEAR(v->cam_center.x, c0.x - 40 / (v->fit() * 2), 1e-3);
    // With the left button off the list (the game screen aims with it), a left drag does nothing.
    v->mouse_pan_buttons = {MouseButton::RIGHT, MouseButton::MIDDLE};
    const Vec2f c1 = v->cam_center;
    send(InputEvent::mouse_button({900, 400}, MouseButton::LEFT, true));
    send(InputEvent::mouse_motion({960, 400}, {60, 0}, MouseButton::MASK_LEFT));
    EXPECT_EQ(v->cam_center, c1);
    // Motion synthesised from a touch never pans.
    send(InputEvent::mouse_button({900, 400}, MouseButton::RIGHT, true));
    InputEvent m = InputEvent::mouse_motion({960, 400}, {60, 0}, MouseButton::MASK_RIGHT);
    m.emulated = true;
    send(m);
    EXPECT_EQ(v->cam_center, c1);
}

TEST_F(ViewFixture, TwoFingersPanAndPinch) {
    v->set_view(2, {480, 216});
    send(touch(0, {800, 400}, true));
    send(touch(1, {1000, 400}, true));
    // Spread the second finger: the distance goes 200 -> 300, zooming by 1.5 about the new midpoint.
    send(drag(1, {1100, 400}, {100, 0}));
    EXPECT_NEAR(v->zoom_rel, 3.0f, 1e-4);
    // Fingers that start within a pixel of each other pan without zooming.
    send(touch(0, {800, 400}, false));
    send(touch(1, {1100, 400}, false));
    send(touch(0, {500, 500}, true));
    send(touch(1, {500.5f, 500}, true));
    const float z = v->zoom_rel;
    send(drag(1, {520.5f, 500}, {20, 0}));
    EXPECT_EQ(v->zoom_rel, z);
}

TEST_F(ViewFixture, OneFingerPansOnlyWhenAllowed) {
    v->set_view(2, {480, 216});
    const Vec2f c0 = v->cam_center;
    send(touch(0, {800, 400}, true));
    send(drag(0, {780, 400}, {-20, 0}));
    EXPECT_GT(v->cam_center.x, c0.x);
    send(touch(0, {780, 400}, false));
    v->one_finger_pan = false;
    const Vec2f c1 = v->cam_center;
    send(touch(0, {800, 400}, true));
    send(drag(0, {700, 400}, {-100, 0}));
    EXPECT_EQ(v->cam_center, c1);
}

TEST_F(ViewFixture, TrackpadGesturesAndTheCueView) {
    InputEvent pinch;
    pinch.type = InputType::PINCH;
    pinch.pos = {960, 432};
    pinch.factor = 2.0f;
    send(pinch);
    EXPECT_NEAR(v->zoom_rel, 2.0f, 1e-5);
    InputEvent pan;
    pan.type = InputType::PAN;
    pan.pos = {960, 432};
    pan.delta = {5, 0};
    const Vec2f c0 = v->cam_center;
    send(pan);
    EXPECT_NEAR(v->cam_center.x, c0.x + 40 / (v->fit() * 2), 1e-3);  // -delta x 8 view pixels
    // In the cue view the wheel goes to the extra zoom and drags do nothing.
    v->set_cue_view(true, {1, 0});
    send(InputEvent::mouse_wheel({960, 432}, {0, 1}));
    EXPECT_NEAR(v->cue_zoom_mul, 1.15f, 1e-5);
    EXPECT_NEAR(v->zoom_rel, 2.0f, 1e-5);
}

}  // namespace

namespace {

// The scene camera's drawing transform, divided by px_scale, is mp_to_view in every view state.
TEST_F(ViewFixture, CameraTransformMatchesTheConversion) {
    struct State {
        const char* name;
        void (*apply)(TableView&);
    };
    const State states[] = {
        {"fit", [](TableView&) {}},
        {"zoomed",
         [](TableView& t) {
             t.set_view(3, {300, 300});
         }},
        {"cue view",
         [](TableView& t) {
             t.set_cue_view(true, {0.6f, 0.8f});
         }},
    };
    for (const State& s : states) {
        s.apply(*v);
        for (int i = 0; i < 50; ++i) tree.step(1.0 / 60);
        for (Vec2f p : {Vec2f{480, 236}, Vec2f{144, 50}, Vec2f{816, 422}, Vec2f{600, 100}}) {
            const Vec2f drawn = v->cam.apply(p) / v->px_scale;
            const Vec2f conv = v->mp_to_view(p);
            EXPECT_NEAR(drawn.x, conv.x, 1e-2) << s.name;
            EXPECT_NEAR(drawn.y, conv.y, 1e-2) << s.name;
        }
    }
}

}  // namespace
