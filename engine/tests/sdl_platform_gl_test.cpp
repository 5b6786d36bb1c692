// The SDL platform: a window with a GL context, SDL events of every kind translated into InputEvents in
// canvas units through the content mapping, and the window's close request ending the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/canvas_item.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"

// The leak check is off for this program (gl_canvas_gl_test.cpp says why).

namespace {

// Stores a copy of each event and notification in arrival order, so a test can check them after
// the frames have run.
class Recorder : public Node {
public:
    std::vector<InputEvent> seen;
    std::vector<int> notes;
    void input(InputEvent& ev) override { seen.push_back(ev); }
    void notification(int what) override { notes.push_back(what); }
};

class SdlPlatformTest : public ::testing::Test {
protected:
    // Declared before the tree on purpose of order: members are destroyed in reverse, so the tree
    // and its nodes go while the platform and its window still exist.
    SdlPlatform platform;
    SceneTree tree;
    // Not owned here. The tree takes the node in SetUp, so this pointer is good only while that
    // scene stays current.
    Recorder* rec = nullptr;
    void SetUp() override {
        PlatformOptions opt;
        // Same 20:9 shape as the 1920 × 864 base below, so EXPAND has nothing to add and both axes
        // scale by 1.5. Another shape would break the numbers the tests expect.
        opt.window_size = {1280, 576};
        opt.fixed_step = true;
        opt.vsync = false;
        // A fatal failure here leaves SetUp early, and gtest then skips the test body, so no test
        // runs with a null recorder.
        ASSERT_TRUE(platform.init(opt)) << "no window (run under xvfb-run or SDL_VIDEODRIVER=offscreen)";
        platform.set_fit_policy([](Window& w) {
            w.set_content_base_size({1920, 864});
            w.set_content_aspect(ContentAspect::EXPAND);
        });
        rec = static_cast<Recorder*>(tree.set_current_scene(std::make_unique<Recorder>()));
        platform.attach(tree);
        // Flushing removes only what is already in SDL's queue, so the window's start-up events
        // have to be pumped into it first.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // start from a quiet queue
        platform.frame(tree);
        // The first frame may bring notifications and events of its own. Dropping them lets each
        // test count from zero.
        rec->seen.clear();
        rec->notes.clear();
    }
    // SDL copies the event into its queue, so callers may reuse or change theirs at once. A result
    // of 0 means that a filter dropped it, hence the check for exactly 1. A failed ASSERT leaves
    // only this helper, and the test goes on.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Frames until the recorder has seen n events (SDL may deliver pushed events a frame late).
    void run_until(size_t n) {
        // Gives up quietly after five frames, so callers must check the count before they index
        // into seen. It also stops as soon as n is reached, so a surplus event in a later frame
        // goes unnoticed unless the test runs more frames.
        for (int i = 0; i < 5 && rec->seen.size() < n; ++i) platform.frame(tree);
    }
    float k() const { return 1920.0f / 1280.0f; }  // canvas units per window pixel here
};

TEST_F(SdlPlatformTest, WindowHasAGlContextAndTheFittedCanvas) {
    EXPECT_TRUE(platform.has_gl());
    EXPECT_NE(platform.renderer_name().find("OpenGL"), std::string::npos);
    Vec2f cs = platform.window().canvas_size();
    EXPECT_NEAR(cs.x, 1920, 0.5);
    EXPECT_NEAR(cs.y, 864, 0.5);
    EXPECT_EQ(tree.canvas_size(), cs);
}

TEST_F(SdlPlatformTest, PointerKeyTextAndPadEventsAreTranslated) {
    std::vector<SDL_Event> evs;
    SDL_Event e;
    // SDL_Event is a union: without clearing it before each kind, bytes of the last event would
    // show up as fields of the next.
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    // The position is scaled by 1.5, to (960, 432), and so is the relative motion: 10 pixels
    // become 15 canvas units.
    e.motion.x = 640, e.motion.y = 288, e.motion.xrel = 10, e.motion.yrel = -4;
    e.motion.state = SDL_BUTTON_LMASK;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT, e.button.x = 100, e.button.y = 50, e.button.clicks = 2;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT, e.button.which = SDL_TOUCH_MOUSEID, e.button.x = 10, e.button.y = 10;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    // The two wheel fields differ so that the check can tell them apart: the expected delta is the
    // precise 0.5, not the whole step of 1.
    e.wheel.y = 1, e.wheel.preciseY = 0.5f;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    // The symbol and the scancode are checked apart, as the logical key and the physical key.
    e.key.keysym.sym = SDLK_LEFT, e.key.keysym.scancode = SDL_SCANCODE_LEFT, e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "한");
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTEDITING;
    std::strcpy(e.edit.text, "ㅎ");
    e.edit.start = 1, e.edit.length = 0;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions of the window, not pixels: 0.5 × 1920 = 960 and 0.25
    // × 864 = 216.
    e.tfinger.fingerId = 42, e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77, e.tfinger.x = 0.1f, e.tfinger.y = 0.1f;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 42, e.tfinger.x = 0.5f, e.tfinger.y = 0.25f;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = 5, e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERAXISMOTION;
    // A small negative value on a trigger must come out as exactly 0, while the stick axis below
    // keeps its full range, with 32767 giving 1.0.
    e.caxis.which = 5, e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT, e.caxis.value = -200;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 5, e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY, e.caxis.value = 32767;
    evs.push_back(e);
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERDEVICEREMOVED;
    e.cdevice.which = 5;
    evs.push_back(e);
    // All events are queued before the first frame, so s[i] below is the translation of evs[i]. A
    // new event put in the middle shifts every later index.
    for (auto& x : evs) push(x);
    run_until(evs.size());
    ASSERT_EQ(rec->seen.size(), evs.size());
    const auto& s = rec->seen;
    EXPECT_EQ(s[0].type, InputType::MOUSE_MOTION);
    EXPECT_NEAR(s[0].pos.x, 960, 0.5);
    EXPECT_NEAR(s[0].pos.y, 432, 0.5);
    EXPECT_NEAR(s[0].rel.x, 10 * k(), 0.01);
    EXPECT_EQ(s[0].button_mask, MouseButton::MASK_LEFT);
    EXPECT_FALSE(s[0].emulated);
    EXPECT_TRUE(s[1].is_mouse_press(MouseButton::RIGHT));
    EXPECT_TRUE(s[1].double_click);
    EXPECT_NEAR(s[1].pos.x, 100 * k(), 0.5);
    EXPECT_TRUE(s[2].is_mouse_release(MouseButton::LEFT));
    EXPECT_TRUE(s[2].emulated);  // synthesised from a touch
    EXPECT_EQ(s[3].type, InputType::MOUSE_WHEEL);
    EXPECT_FLOAT_EQ(s[3].delta.y, 0.5f);
    EXPECT_TRUE(s[3].precise);
    EXPECT_TRUE(s[4].is_key_press(Key::LEFT));
    EXPECT_EQ(s[4].physical, PhysKey::LEFT);
    EXPECT_EQ(s[4].mods, KeyMod::SHIFT);
    EXPECT_TRUE(s[4].echo);
    EXPECT_EQ(s[5].type, InputType::TEXT);
    EXPECT_EQ(s[5].text, "한");
    EXPECT_EQ(s[6].type, InputType::TEXT_EDIT);
    EXPECT_EQ(s[6].text, "ㅎ");
    EXPECT_EQ(s[6].edit_start, 1);
    // Fingers get small indices in the order they went down; a lifted finger's slot is reused.
    EXPECT_EQ(s[7].type, InputType::TOUCH);
    EXPECT_EQ(s[7].index, 0);
    EXPECT_NEAR(s[7].pos.x, 960, 0.5);
    EXPECT_NEAR(s[7].pos.y, 216, 0.5);
    EXPECT_EQ(s[8].index, 1);
    // The lift carries the index its finger was given on going down, found by fingerId 42.
    EXPECT_EQ(s[9].index, 0);
    EXPECT_FALSE(s[9].pressed);
    EXPECT_TRUE(s[10].is_pad_press(PadButton::A));
    EXPECT_EQ(s[10].device, 5);
    EXPECT_EQ(s[11].axis, PadAxis::TRIGGER_L);
    EXPECT_FLOAT_EQ(s[11].axis_value, 0.0f);  // triggers never go negative
    EXPECT_FLOAT_EQ(s[12].axis_value, 1.0f);
    EXPECT_EQ(s[13].type, InputType::PAD_CONNECTION);
    EXPECT_FALSE(s[13].connected);
}

TEST_F(SdlPlatformTest, TouchSlotIsReusedAfterLift) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 9;
    push(e);
    // Only the type changes, so this is still finger 9 being lifted.
    e.type = SDL_FINGERUP;
    push(e);
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 10;
    push(e);
    run_until(3);
    ASSERT_EQ(rec->seen.size(), 3u);
    // Finger 10 gets index 0 because finger 9 gave it back. Had the slot stayed taken, it would be
    // 1.
    EXPECT_EQ(rec->seen[2].index, 0);
}

TEST_F(SdlPlatformTest, ClosingTheWindowEndsTheRunWithStatusZero) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    push(e);
    bool more = true;
    // Stops at the first frame that returns false, which is how the platform reports that the run
    // is over.
    for (int i = 0; i < 5 && more; ++i) more = platform.frame(tree);
    EXPECT_FALSE(more);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 0);
    EXPECT_NE(std::find(rec->notes.begin(), rec->notes.end(), Notify::WM_CLOSE_REQUEST), rec->notes.end());
}

TEST_F(SdlPlatformTest, CloseRequestOnlyNotifiesWhenAutoQuitIsOff) {
    tree.set_auto_accept_quit(false);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    push(e);
    // Several frames, since the pushed event may arrive late and each frame must still ask to go
    // on.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform.frame(tree));
    EXPECT_FALSE(tree.quit_requested());
    EXPECT_NE(std::find(rec->notes.begin(), rec->notes.end(), Notify::WM_CLOSE_REQUEST), rec->notes.end());
}

TEST_F(SdlPlatformTest, RealTimeFramesComeAtMostSixtyASecondWithoutVsync) {
    // A virtual display swaps at once; the loop must still not redraw without pause.
    Clock::main().set_fixed_step(false);
    platform.set_vsync(false);
    const auto t0 = std::chrono::steady_clock::now();
    const int n = 13;
    for (int i = 0; i < n; ++i) platform.frame(tree);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The main clock is shared by the whole program, so the fixed step is put back for the tests
    // that follow.
    Clock::main().set_fixed_step(true);
    // A lower bound only, so a slow machine cannot fail it. Two frames of slack are allowed: 11 /
    // 60 is about 0.18 s for 13 frames.
    EXPECT_GE(secs, (n - 2) / 60.0);
}

TEST_F(SdlPlatformTest, ReadBackShowsTheDrawnFrame) {
    struct Fill : CanvasItem {
        void draw(Canvas& c) override { c.draw_rect({0, 0, 1920, 864}, {0, 1, 0, 1}); }
    };
    rec->add(std::make_unique<Fill>());
    Image shot;
    // The pixels are read from inside the frame, through this hook. It refers to the local shot,
    // so no frame may run after the test body has ended.
    platform.frame_drawn = [&] { shot = platform.read_pixels(); };
    platform.frame(tree);
    ASSERT_FALSE(shot.empty());
    // Opaque green with red in the highest byte and alpha in the lowest.
    EXPECT_EQ(shot.pixel_rgba(shot.width() / 2, shot.height() / 2), 0x00ff00ffu);
}

}  // namespace

TEST_F(SdlPlatformTest, PushedDeviceEventsTakeTheRealEventsPathInWindowPixels) {
    // Window pixels of this 1280 × 576 window: whole window points, as a device reports them.
    platform.push_device_event(tree, InputEvent::mouse_button({640, 288}, MouseButton::LEFT, true));
    // A drag in steps of a third of a pixel would lose its fractions one by one; the pushed steps add up to
    // the distance between the ends.
    const float step = 40.0f / 3.0f;
    // Six steps of 13.33 make 80 pixels, or 120 canvas units. Cut to 13 whole pixels each they
    // would make only 78, or 117 units, far outside the tolerance.
    for (int i = 1; i <= 6; ++i)
        platform.push_device_event(
            tree, InputEvent::mouse_motion({640 + step * i, 288}, {step, 0}, MouseButton::MASK_LEFT));
    platform.push_device_event(tree, InputEvent::mouse_button({720, 288}, MouseButton::LEFT, false));
    platform.push_device_event(tree, InputEvent::touch(0, {320, 144}, true));
    run_until(9);
    ASSERT_EQ(rec->seen.size(), 9u);
    const auto& s = rec->seen;
    EXPECT_TRUE(s[0].is_mouse_press(MouseButton::LEFT));
    EXPECT_NEAR(s[0].pos.x, 960, 0.5);
    EXPECT_NEAR(s[0].pos.y, 432, 0.5);
    // The press already counts its own button in the mask, and the release in s[7] leaves it
    // empty.
    EXPECT_EQ(s[0].button_mask, MouseButton::MASK_LEFT);
    float moved = 0;
    for (int i = 1; i <= 6; ++i) moved += s[static_cast<size_t>(i)].rel.x;
    EXPECT_NEAR(moved, 80 * k(), 0.01);
    EXPECT_TRUE(s[7].is_mouse_release(MouseButton::LEFT));
    EXPECT_EQ(s[7].button_mask, 0);
    EXPECT_EQ(s[8].type, InputType::TOUCH);
    EXPECT_NEAR(s[8].pos.x, 480, 0.5);
    EXPECT_NEAR(s[8].pos.y, 216, 0.5);
}

TEST_F(SdlPlatformTest, WithThePassThroughOnRealPointerInputNeverReachesTheTree) {
    SDL_Event real;
    std::memset(&real, 0, sizeof real);
    real.type = SDL_MOUSEBUTTONDOWN;
    real.button.button = SDL_BUTTON_LEFT, real.button.x = 10, real.button.y = 10;
    SDL_Event finger;
    std::memset(&finger, 0, sizeof finger);
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3, finger.tfinger.x = 0.5f, finger.tfinger.y = 0.5f;
    // The X server answers a change of the input region with crossing events of its own; frames that are
    // not drawn pass in no time, so wait for those before counting.
    auto settle = [&] {
        // The delays give the X server at least 50 ms of real time to answer. The last frame takes
        // in what came during the final delay, and only then is the record cleared.
        for (int i = 0; i < 5; ++i) {
            platform.frame(tree);
            SDL_Delay(10);
        }
        platform.frame(tree);
        rec->seen.clear();
    };
    // Under X11 the window's input region is emptied too, so the real pointer reaches what lies beneath.
    EXPECT_TRUE(platform.set_pointer_passthrough(true));
    EXPECT_TRUE(platform.pointer_passthrough());
    settle();
    // The real events go in ahead of the pushed one, so if they got through they would be counted
    // too.
    push(real);
    push(finger);
    platform.push_device_event(tree, InputEvent::mouse_button({100, 100}, MouseButton::LEFT, true));
    run_until(1);
    // run_until stops at the first event, so these frames give a late real one the chance to show
    // up.
    for (int i = 0; i < 3; ++i) platform.frame(tree);
    ASSERT_EQ(rec->seen.size(), 1u) << "only the pushed press";
    EXPECT_NEAR(rec->seen[0].pos.x, 100 * k(), 0.5);
    // Back off: real input reaches the tree again.
    EXPECT_TRUE(platform.set_pointer_passthrough(false));
    settle();
    push(real);
    run_until(1);
    ASSERT_EQ(rec->seen.size(), 1u);
    EXPECT_NEAR(rec->seen[0].pos.x, 10 * k(), 0.5);
}

TEST_F(SdlPlatformTest, TheWindowSizeCanBeSetFromTheProgram) {
    ASSERT_TRUE(platform.set_window_size({432, 960}));
    // The window system may apply a resize some time after the request, so this polls for up to 30
    // frames, about 300 ms, and leaves the verdict to the check below.
    for (int i = 0; i < 30 && !(platform.window().size() == Vec2f{432, 960}); ++i) {
        platform.frame(tree);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(platform.window().size(), (Vec2f{432, 960}));
    // The tree has to follow the window to its new canvas size, not keep the one from SetUp.
    EXPECT_EQ(tree.canvas_size(), platform.window().canvas_size());
}
