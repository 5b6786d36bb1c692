// The headless platform's main loop: fixed-step timing, the frame limit, quitting with a status, the fit
// policy on resize, the content mapping of canvas units onto window pixels, and the frames left undrawn
// when nothing changed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/canvas_item.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/window.h"

namespace {

class Ticker : public CanvasItem {
public:
    std::vector<double> dts;
    std::vector<long long> msecs;
    int quit_at = -1;
    int draws = 0;
    void process(double dt) override {
        dts.push_back(dt);
        msecs.push_back(static_cast<long long>(Clock::main().msec()));
        if (quit_at >= 0 && static_cast<int>(dts.size()) == quit_at) tree()->quit(4);
    }
    void draw(Canvas& c) override {
        ++draws;
        c.draw_rect({0, 0, 10, 10}, {1, 0, 0, 1});
    }
};

class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { Clock::main().reset(); }
    void TearDown() override {
        Clock::main().set_fixed_step(false);
        Clock::main().reset();
    }
};

TEST_F(HeadlessRun, FixedStepFramesAreExactlyOneSixtiethAndTheMillisecondClockFollows) {
    HeadlessPlatform p;
    PlatformOptions opt;
    opt.gl = false;
    opt.fixed_step = true;
    opt.max_frames = 120;
    ASSERT_TRUE(p.init(opt));
    SceneTree tree;
    Ticker* t = static_cast<Ticker*>(tree.set_current_scene(std::make_unique<Ticker>()));
    EXPECT_EQ(p.run(tree), 0);
    EXPECT_EQ(tree.platform(), &p);
    EXPECT_EQ(p.renderer_name(), "recording");
    ASSERT_EQ(t->dts.size(), 120u);
    for (double dt : t->dts) EXPECT_EQ(dt, 1.0 / 60.0);
    // msec() is floor(frames * 1000 / 60): frame 1 -> 16, frame 3 -> 50, frame 60 -> 1000, frame 120 -> 2000.
    struct Probe {
        int frame;
        long long ms;
    };
    for (auto pr : {Probe{1, 16}, Probe{2, 33}, Probe{3, 50}, Probe{60, 1000}, Probe{120, 2000}})
        EXPECT_EQ(t->msecs[pr.frame - 1], pr.ms) << "frame " << pr.frame;
    EXPECT_NEAR(tree.time(), 2.0, 1e-9);
    EXPECT_EQ(t->draws, 120);
    EXPECT_EQ(p.frames_run(), 120);
    EXPECT_EQ(p.frames_drawn(), 120);  // the headless platform draws every frame unless told otherwise
    EXPECT_EQ(p.recording().count(DrawOp::BOX), 1);  // the last frame's commands
}

TEST_F(HeadlessRun, QuitEndsTheRunWithItsStatus) {
    HeadlessPlatform p;
    PlatformOptions opt;
    opt.gl = false;
    opt.fixed_step = true;
    ASSERT_TRUE(p.init(opt));
    SceneTree tree;
    Ticker* t = static_cast<Ticker*>(tree.set_current_scene(std::make_unique<Ticker>()));
    t->quit_at = 5;
    EXPECT_EQ(p.run(tree), 4);
    EXPECT_EQ(t->dts.size(), 5u);
}

TEST_F(HeadlessRun, FitPolicyRunsAtStartAndOnResizeAndNodesHearOfIt) {
    HeadlessPlatform p;
    PlatformOptions opt;
    opt.gl = false;
    opt.fixed_step = true;
    opt.window_size = {2560, 1080};
    opt.max_frames = 1;
    ASSERT_TRUE(p.init(opt));
    int fits = 0;
    p.set_fit_policy([&](Window& w) {
        ++fits;
        w.set_content_base_size({1920, 864});
        w.set_content_aspect(w.size().y > w.size().x ? ContentAspect::KEEP : ContentAspect::EXPAND);
    });
    SceneTree tree;
    int changes = 0;
    tree.size_changed.connect([&] { ++changes; });
    p.run(tree);
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(tree.canvas_size(), (Vec2f{2048, 864}));
    p.resize({1080, 2400});
    p.frame(tree);
    EXPECT_EQ(fits, 2);
    EXPECT_EQ(tree.canvas_size(), (Vec2f{1920, 864}));
    EXPECT_GE(changes, 2);
}

TEST_F(HeadlessRun, MinimisedWindowKeepsRunningFramesWithoutDrawing) {
    HeadlessPlatform p;
    PlatformOptions opt;
    opt.gl = false;
    opt.fixed_step = true;
    ASSERT_TRUE(p.init(opt));
    SceneTree tree;
    Ticker* t = static_cast<Ticker*>(tree.set_current_scene(std::make_unique<Ticker>()));
    p.attach(tree);
    p.frame(tree);
    p.resize({0, 0});
    p.frame(tree);
    p.frame(tree);
    EXPECT_EQ(t->dts.size(), 3u);
    EXPECT_EQ(t->draws, 1);
    EXPECT_EQ(tree.canvas_size(), (Vec2f{1920, 864}));  // the canvas keeps its base size meanwhile
}

struct MapCase {
    Vec2f window;
    ContentAspect aspect;
    Vec2f canvas;
    float scale;
    Vec2f offset;
};

TEST(ContentMapping, ExpandWidensAlongTheSpareSideKeepLetterboxes) {
    const MapCase cases[] = {
        {{2560, 1080}, ContentAspect::EXPAND, {2048, 864}, 1.25f, {0, 0}},
        {{1600, 1200}, ContentAspect::EXPAND, {1920, 1440}, 1600.0f / 1920, {0, 0}},
        {{1920, 864}, ContentAspect::EXPAND, {1920, 864}, 1, {0, 0}},
        {{1080, 2400}, ContentAspect::KEEP, {1920, 864}, 1080.0f / 1920, {0, 957}},
        {{3840, 864}, ContentAspect::KEEP, {1920, 864}, 1, {960, 0}},
    };
    for (auto& c : cases) {
        ContentMapping m = ContentMapping::compute(c.window, {1920, 864}, c.aspect);
        EXPECT_NEAR(m.canvas_size.x, c.canvas.x, 0.01) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(m.canvas_size.y, c.canvas.y, 0.01) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(m.scale, c.scale, 1e-5);
        EXPECT_NEAR(m.offset.x, c.offset.x, 0.5);
        EXPECT_NEAR(m.offset.y, c.offset.y, 0.5);
        // Round trip of a point through pixels.
        Vec2f p = m.to_canvas(m.to_pixels({123, 45}));
        EXPECT_NEAR(p.x, 123, 1e-3);
        EXPECT_NEAR(p.y, 45, 1e-3);
    }
    // A zero-sized window (minimised) keeps the base canvas.
    EXPECT_EQ(ContentMapping::compute({0, 0}, {1920, 864}, ContentAspect::EXPAND).canvas_size,
              (Vec2f{1920, 864}));
}

}  // namespace

namespace {
class InputLog : public Node {
public:
    std::vector<InputEvent> seen;
    void input(InputEvent& ev) override { seen.push_back(ev); }
};
}  // namespace

TEST_F(HeadlessRun, PushedDeviceEventsTakeTheWindowsMappingToTheCanvas) {
    // Positions and motion in window pixels reach the tree in canvas units: scaled, and past the bars of a
    // letterboxed window.
    struct Case {
        Vec2f window;
        ContentAspect aspect;
    };
    const std::vector<Case> cases{{{1920, 864}, ContentAspect::EXPAND},
                                  {{1280, 576}, ContentAspect::EXPAND},
                                  {{864, 1920}, ContentAspect::KEEP},
                                  {{2560, 864}, ContentAspect::KEEP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        HeadlessPlatform p;
        PlatformOptions opt;
        opt.gl = false;
        opt.fixed_step = true;
        opt.window_size = c.window;
        ASSERT_TRUE(p.init(opt));
        p.set_fit_policy([&](Window& w) {
            w.set_content_base_size({1920, 864});
            w.set_content_aspect(c.aspect);
        });
        SceneTree tree;
        auto* log = static_cast<InputLog*>(tree.set_current_scene(std::make_unique<InputLog>()));
        p.attach(tree);
        p.frame(tree);
        const ContentMapping m = p.window().mapping();
        const Vec2f at{600, 300};
        const Vec2f px = m.to_pixels(at);
        p.push_device_event(tree, InputEvent::mouse_button(px, MouseButton::LEFT, true));
        p.push_device_event(tree, InputEvent::mouse_motion(m.to_pixels({660, 300}), {60 * m.scale, 0},
                                                           MouseButton::MASK_LEFT));
        p.push_device_event(tree, InputEvent::touch(1, px, true));
        p.push_device_event(tree, InputEvent::key_event(Key::SPACE, true));
        p.frame(tree);
        ASSERT_EQ(log->seen.size(), 4u);
        EXPECT_NEAR(log->seen[0].pos.x, at.x, 1e-3);
        EXPECT_NEAR(log->seen[0].pos.y, at.y, 1e-3);
        EXPECT_NEAR(log->seen[1].pos.x, 660, 1e-3);
        EXPECT_NEAR(log->seen[1].rel.x, 60, 1e-3);
        EXPECT_EQ(log->seen[1].button_mask, MouseButton::MASK_LEFT);
        EXPECT_EQ(log->seen[2].index, 1);
        EXPECT_NEAR(log->seen[2].pos.y, at.y, 1e-3);
        EXPECT_TRUE(log->seen[3].is_key_press(Key::SPACE));
        // A window size asked for from the program arrives with the next frame.
        EXPECT_TRUE(p.set_window_size({800, 1600}));
        p.frame(tree);
        EXPECT_EQ(p.window().size(), (Vec2f{800, 1600}));
    }
}

// ---- frames left undrawn ----

namespace {

// Draws a box at x = value, a field it does not watch (nothing asks for a redraw when it changes). While
// animate is on it asks for the next frame from draw(), as an animation does.
class Shown : public CanvasItem {
public:
    float value = 0;
    bool animate = false;
    bool cover = false;
    void draw(Canvas& c) override {
        c.draw_rect({value, 0, 10, 10}, {1, 0, 0, 1});
        if (animate) queue_redraw();
    }
    bool covers_canvas() const override { return cover; }
};

class SkippedFrames : public HeadlessRun {
public:
    HeadlessPlatform p;
    SceneTree tree;
    Shown* shown = nullptr;
    Shown* other = nullptr;

protected:
    void SetUp() override {
        HeadlessRun::SetUp();
        PlatformOptions opt;
        opt.gl = false;
        opt.fixed_step = true;
        ASSERT_TRUE(p.init(opt));
        p.set_skip_unchanged_frames(true);
        Node* scene = tree.set_current_scene(std::make_unique<Node>("Scene"));
        shown = scene->add(std::make_unique<Shown>());
        other = scene->add(std::make_unique<Shown>());
        other->value = 100;
        p.attach(tree);
        p.frame(tree);
        p.frame(tree);
    }
    // Frames drawn by the next frame.
    int next_frame() {
        const int before = p.frames_drawn();
        p.frame(tree);
        return p.frames_drawn() - before;
    }
    // The x of the boxes of the frame on screen.
    std::vector<float> boxes_on_screen() {
        std::vector<float> xs;
        for (const DrawCommand* c : p.recording().of(DrawOp::BOX)) xs.push_back(c->rect.x);
        return xs;
    }
};

}  // namespace

TEST_F(SkippedFrames, AFrameIsDrawnWhenItsPictureWouldChangeOrARedrawWasAskedFor) {
    EXPECT_EQ(p.frames_drawn(), 1);  // the first frame only
    struct Case {
        const char* what;
        std::function<void(SkippedFrames&)> change;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"nothing", [](SkippedFrames&) {}, false},
        {"a field the drawing reads, changed without asking", [](SkippedFrames& f) { f.shown->value = 5; },
         true},
        {"the same field set to the value it has", [](SkippedFrames& f) { f.shown->value = 5; }, false},
        {"queue_redraw with the same commands (pixels changed elsewhere)",
         [](SkippedFrames& f) { f.shown->queue_redraw(); }, true},
        {"request_redraw (a frame grab)", [](SkippedFrames& f) { f.tree.request_redraw(); }, true},
        {"an input event that nobody takes",
         [](SkippedFrames& f) { f.tree.inject(InputEvent::key_event(Key::SPACE, true)); }, true},
        {"a node added that draws nothing", [](SkippedFrames& f) { f.tree.current_scene()->add_new<Node>(); },
         true},
        {"a node moved in draw order",
         [](SkippedFrames& f) { f.tree.current_scene()->move_child(f.other, 0); }, true},
        {"a node hidden", [](SkippedFrames& f) { f.other->hide(); }, true},
        {"a property of a hidden node", [](SkippedFrames& f) { f.other->value = 300; }, false},
        {"a window size change",
         [](SkippedFrames& f) {
             f.p.resize({1280, 576});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*this);
        EXPECT_EQ(next_frame(), c.drawn ? 1 : 0);
        EXPECT_EQ(next_frame(), 0) << "an idle frame after it";
    }
    // The frame on screen is the one of the last change.
    EXPECT_EQ(boxes_on_screen(), (std::vector<float>{5}));
    EXPECT_EQ(p.frames_run(), 2 + 2 * static_cast<int>(cases.size()));
}

TEST_F(SkippedFrames, AnAnimationThatAsksFromDrawIsDrawnEveryFrameUntilItStops) {
    shown->animate = true;
    shown->queue_redraw();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(next_frame(), 1) << "frame " << i;
    shown->animate = false;
    EXPECT_EQ(next_frame(), 1);  // asked for by the last frame that animated
    EXPECT_EQ(next_frame(), 0);
}

TEST_F(SkippedFrames, ACoveringItemHidesWhatComesBeforeItAndItsChanges) {
    // `other` comes after `shown` in draw order: as a cover it hides `shown`.
    other->cover = true;
    other->queue_redraw();
    EXPECT_EQ(next_frame(), 1);
    EXPECT_EQ(boxes_on_screen(), (std::vector<float>{100}));
    EXPECT_EQ(tree.canvas_cover(), other);
    shown->value = 40;  // under the cover: nothing to draw
    EXPECT_EQ(next_frame(), 0);
    // A cover drawn translucent hides nothing.
    other->set_modulate({1, 1, 1, 0.5f});
    EXPECT_EQ(next_frame(), 1);
    EXPECT_EQ(boxes_on_screen(), (std::vector<float>{40, 100}));
    other->set_modulate({1, 1, 1, 1});
    EXPECT_EQ(next_frame(), 1);
    // The cover goes: what lay under it is drawn again, as it is now.
    shown->value = 50;
    other->cover = false;
    EXPECT_EQ(next_frame(), 1);
    EXPECT_EQ(boxes_on_screen(), (std::vector<float>{50, 100}));
    // A cover before an item in draw order hides nothing of it.
    shown->cover = true;
    EXPECT_EQ(next_frame(), 0);
    EXPECT_EQ(tree.canvas_cover(), shown);
    EXPECT_EQ(boxes_on_screen(), (std::vector<float>{50, 100}));
}
