// The three input phases (input on every node, then the control under the pointer or the focused control,
// then unhandled_input), the mouse filters, pointer capture, focus navigation and inject.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/scene_tree.h"

namespace {

using Log = std::vector<std::string>;

// Logs every phase it sees; can be told to handle in one phase.
class Probe : public Control {
public:
    // The log is borrowed: the probe only appends to it, so the vector has to outlive the probe.
    Probe(std::string name, Log* log) : Control(std::move(name)), _log(log) {}
    void input(InputEvent& ev) override { note("input", ev, handle_input); }
    void gui_input(InputEvent& ev) override { note("gui", ev, handle_gui); }
    void unhandled_input(InputEvent& ev) override { note("unhandled", ev, handle_unhandled); }
    bool handle_input = false, handle_gui = false, handle_unhandled = false;
    // Starts at a point outside the control's own rectangle, so a probe that has had no gui event
    // can be told from one hit at its origin.
    Vec2f last_gui_pos{-1, -1};

private:
    // The entry is written before the event is marked, so a probe that handles an event still
    // shows up as the last one to see it. The event comes by reference, which is how the mark gets
    // back to the dispatcher.
    void note(const char* phase, InputEvent& ev, bool take) {
        _log->push_back(std::string(phase) + " " + name());
        // Only the gui phase stores a position. The unhandled phase may follow with the same event
        // and must not overwrite the local coordinates.
        if (std::string(phase) == "gui") last_gui_pos = ev.pos;
        if (take) ev.handled = true;
    }
    Log* _log;
};

// Builds a small scene of probes around one shared log. A test sends an event through the real
// queue and a full step, then compares the log with the expected order of calls. Every test starts
// from a new tree, so focus, capture and held buttons don't carry over.
class Dispatch : public ::testing::Test {
protected:
    // Declared before the tree and therefore destroyed after it: the probes owned by the tree keep
    // a pointer to this log.
    Log log;
    SceneTree tree;
    Node* scene = nullptr;
    Probe *table = nullptr, *hud = nullptr, *button = nullptr;
    void SetUp() override {
        scene = tree.set_current_scene(std::make_unique<Node>("Game"));
        // Game: Table (full canvas, drawn first), Hud (right panel at x >= 1500) with a Button inside.
        table = add(scene, "Table", {0, 0, 1920, 864});
        // The table covers the canvas left of the panel. Ignoring the pointer lets a press there
        // reach no control at all, which the tests for unhandled input and for the end of a
        // capture rely on.
        table->set_mouse_filter(MouseFilter::IGNORE);
        hud = add(scene, "Hud", {1500, 0, 420, 864});
        // On the canvas this is x 1520 to 1720 and y 100 to 196, so the point (1600, 150) used
        // throughout lies inside both the button and the panel.
        button = add(hud, "Button", {20, 100, 200, 96});  // hud-local
        log.clear();
    }
    // The parent takes ownership; the returned pointer is only for access and is valid while the
    // node lives.
    Probe* add(Node* parent, const std::string& name, Rect2f r) {
        auto p = std::make_unique<Probe>(name, &log);
        p->set_rect(r);
        return parent->add(std::move(p));
    }
    // Injecting only queues the event, and the step dispatches it. One send is thus one whole
    // frame, including the frees at its end.
    void send(InputEvent ev) {
        tree.inject(std::move(ev));
        tree.step(1.0 / 60);
    }
};

// The expected log is compared as a whole, so a case also checks which phases must not run, not
// just those that must.
struct FilterCase {
    const char* what;
    MouseFilter hud_filter;
    MouseFilter button_filter;
    bool button_handles;
    Log want;
};

// The fixture supplies the scene and the interface supplies GetParam(); each case gets its own
// fixture object, so filters set by one case don't affect the next.
class Filters : public Dispatch, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, PressOnTheButton) {
    const FilterCase& c = GetParam();
    hud->set_mouse_filter(c.hud_filter);
    button->set_mouse_filter(c.button_filter);
    button->handle_gui = c.button_handles;
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    EXPECT_EQ(log, c.want) << c.what;
}

// Phase 1 runs topmost first (Button, Hud, Table), phase 3 likewise.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filters,
    ::testing::Values(FilterCase{"stop consumes without handling",
                                 MouseFilter::STOP,
                                 MouseFilter::STOP,
                                 false,
                                 {"input Button", "input Hud", "input Table", "gui Button"}},
                      FilterCase{"pass bubbles to a stopping parent",
                                 MouseFilter::STOP,
                                 MouseFilter::PASS,
                                 false,
                                 {"input Button", "input Hud", "input Table", "gui Button", "gui Hud"}},
                      FilterCase{"pass that handles does not bubble",
                                 MouseFilter::STOP,
                                 MouseFilter::PASS,
                                 true,
                                 {"input Button", "input Hud", "input Table", "gui Button"}},
                      FilterCase{"pass all the way reaches unhandled",
                                 MouseFilter::PASS,
                                 MouseFilter::PASS,
                                 false,
                                 {"input Button", "input Hud", "input Table", "gui Button", "gui Hud",
                                  "unhandled Button", "unhandled Hud", "unhandled Table"}},
                      FilterCase{"ignored button lets the parent take it",
                                 MouseFilter::STOP,
                                 MouseFilter::IGNORE,
                                 false,
                                 {"input Button", "input Hud", "input Table", "gui Hud"}},
                      FilterCase{"all ignored goes to unhandled",
                                 MouseFilter::IGNORE,
                                 MouseFilter::IGNORE,
                                 false,
                                 {"input Button", "input Hud", "input Table", "unhandled Button",
                                  "unhandled Hud", "unhandled Table"}}));

// The panel comes second in the first phase, so the button has already seen the event. The table,
// the gui phase and the unhandled phase are all cut off.
TEST_F(Dispatch, HandledInTheFirstPhaseStopsEverything) {
    hud->handle_input = true;
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    EXPECT_EQ(log, (Log{"input Button", "input Hud"}));
}

TEST_F(Dispatch, PointerOutsideEveryControlGoesToUnhandled) {
    send(InputEvent::mouse_button({100, 100}, MouseButton::LEFT, true));
    EXPECT_EQ(log, (Log{"input Button", "input Hud", "input Table", "unhandled Button", "unhandled Hud",
                        "unhandled Table"}));
}

TEST_F(Dispatch, GuiPositionIsLocalAndHiddenControlsTakeNothing) {
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    // The panel's and the button's offsets both come off: 1600 - 1500 - 20 = 80 and 150 - 0 - 100
    // = 50.
    EXPECT_EQ(button->last_gui_pos, (Vec2f{80, 50}));
    // The release ends the capture begun by the first press. Without it the last press would not
    // be a fresh search for the control under the pointer.
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, false));
    hud->hide();
    log.clear();
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    // Hidden nodes still see phase 1 (overlays decide for themselves), but no control claims the point.
    EXPECT_EQ(log, (Log{"input Button", "input Hud", "input Table", "unhandled Button", "unhandled Hud",
                        "unhandled Table"}));
}

// A control that claims only the left half of its rectangle.
class HalfClaim : public Probe {
public:
    using Probe::Probe;
    // The point is local, with the origin at the control's top left corner. The upper bounds are
    // exclusive: for a size of 200 x 100 it claims x from 0 up to but not including 100.
    bool has_point(Vec2f p) const override {
        return p.x >= 0 && p.y >= 0 && p.x < size().x / 2 && p.y < size().y;
    }
};

TEST_F(Dispatch, HasPointDecidesPointByPoint) {
    auto hc = std::make_unique<HalfClaim>("Half", &log);
    hc->set_rect({100, 100, 200, 100});
    scene->add(std::move(hc));
    log.clear();
    // Local (50, 50), inside the claimed half.
    send(InputEvent::mouse_button({150, 150}, MouseButton::LEFT, true));
    // Lets go of the capture, so the next press is decided by has_point and not by the control
    // that was pressed before.
    send(InputEvent::mouse_button({150, 150}, MouseButton::LEFT, false));
    EXPECT_NE(std::find(log.begin(), log.end(), "gui Half"), log.end());
    log.clear();
    // Local (150, 50): inside the rectangle but past the claimed half, so the press falls through
    // to the ignoring table and on to unhandled input.
    send(InputEvent::mouse_button({250, 150}, MouseButton::LEFT, true));
    EXPECT_EQ(std::find(log.begin(), log.end(), "gui Half"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "unhandled Table"), log.end());
}

TEST_F(Dispatch, PressCapturesThePointerUntilTheLastButtonIsReleased) {
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    log.clear();
    // Dragging off the button onto the table still goes to the button.
    send(InputEvent::mouse_motion({200, 300}, {-1400, 150}, MouseButton::MASK_LEFT));
    send(InputEvent::mouse_button({200, 300}, MouseButton::LEFT, false));
    // Two events, motion and release, each with the three input calls and then the captured
    // button. The release itself still belongs to the capture, which ends only after it.
    EXPECT_EQ(log, (Log{"input Button", "input Hud", "input Table", "gui Button", "input Button", "input Hud",
                        "input Table", "gui Button"}));
    log.clear();
    // With no button held the pointer is looked up again and finds only the ignoring table. The
    // table is last in the unhandled phase, so the last log entry is enough to show the event got
    // through.
    send(InputEvent::mouse_motion({210, 300}, {10, 0}, 0));
    EXPECT_EQ(log.back(), "unhandled Table");
}

TEST_F(Dispatch, HoverSignalsFollowThePointer) {
    int entered = 0, exited = 0;
    button->mouse_entered.connect(button, [&] { ++entered; });
    button->mouse_exited.connect(button, [&] { ++exited; });
    send(InputEvent::mouse_motion({1600, 150}, {0, 0}));
    EXPECT_TRUE(button->hovered());
    // A move within the button must not signal again, which is why the count of entries stays at
    // 1.
    send(InputEvent::mouse_motion({1610, 150}, {10, 0}));
    send(InputEvent::mouse_motion({100, 150}, {0, 0}));
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
    EXPECT_FALSE(button->hovered());
}

TEST_F(Dispatch, KeysGoToTheFocusedControlBetweenTheTwoNodePhases) {
    // Being focusable is not the same as having the focus: the first key finds no focus owner and
    // skips the gui phase.
    button->set_focus_mode(FocusMode::ALL);
    send(InputEvent::key_event(Key::ENTER, true));
    EXPECT_EQ(log, (Log{"input Button", "input Hud", "input Table", "unhandled Button", "unhandled Hud",
                        "unhandled Table"}));
    button->grab_focus();
    log.clear();
    // Handling the key in the gui phase keeps it from the unhandled phase, so the log ends with
    // the button.
    button->handle_gui = true;
    send(InputEvent::key_event(Key::ENTER, true));
    EXPECT_EQ(log, (Log{"input Button", "input Hud", "input Table", "gui Button"}));
}

TEST_F(Dispatch, HiddenOrUnfocusableControlsGetNoKeys) {
    button->grab_focus();  // focus mode NONE: refused
    EXPECT_FALSE(button->has_focus());
    button->set_focus_mode(FocusMode::ALL);
    button->grab_focus();
    ASSERT_TRUE(button->has_focus());
    hud->hide();  // a focused control inside a hidden parent is no longer the focus owner
    EXPECT_EQ(tree.focus_owner(), nullptr);
    send(InputEvent::key_event(Key::ENTER, true));
    EXPECT_EQ(std::find(log.begin(), log.end(), "gui Button"), log.end());
    int connections = 0;
    // Adds 1 only when device 3 is reported as connected, so a total of 1 checks the device, the
    // flag and that the signal came once.
    tree.pad_connection_changed.connect([&](int dev, bool on) { connections += on && dev == 3; });
    send(InputEvent::pad_connection(3, true, "pad"));
    EXPECT_EQ(connections, 1);
}

TEST_F(Dispatch, ClickingAFocusableControlFocusesIt) {
    button->set_focus_mode(FocusMode::CLICK);
    send(InputEvent::mouse_button({1600, 150}, MouseButton::LEFT, true));
    EXPECT_TRUE(button->has_focus());
    // Freed focus owners are forgotten, never touched.
    button->queue_free();
    // The queued free takes effect at the end of this step, so the focus owner is checked after
    // it.
    tree.step(1.0 / 60);
    EXPECT_EQ(tree.focus_owner(), nullptr);
    // Has no expectation of its own: the key must simply be dispatched with the former focus owner
    // gone.
    send(InputEvent::key_event(Key::ENTER, true));
}

TEST_F(Dispatch, DirectionalFocusNavigationWithKeysAndDpad) {
    // A 2 x 2 grid of focusable controls under the HUD.
    Probe* g[4];
    for (int i = 0; i < 4; ++i) {
        // The column is i % 2 and the row i / 2, so G3 lands at (220, 420) in the panel. The
        // indices read 0 1 above 2 3.
        g[i] = add(hud, "G" + std::to_string(i), {20.0f + (i % 2) * 200, 300.0f + (i / 2) * 120, 180, 100});
        g[i]->set_focus_mode(FocusMode::ALL);
    }
    g[0]->grab_focus();
    // The steps form a chain: each starts from the focus the previous one left, going 0, 1, 3, 2,
    // 0, 0, 1, 0. Reordering them changes the expected indices.
    struct Step {
        InputEvent ev;
        int want;
    };
    const Step steps[] = {
        {InputEvent::key_event(Key::RIGHT, true), 1},
        {InputEvent::key_event(Key::DOWN, true), 3},
        {InputEvent::pad_button(0, PadButton::DPAD_LEFT, true), 2},
        {InputEvent::pad_button(0, PadButton::DPAD_UP, true), 0},
        {InputEvent::key_event(Key::UP, true), 0},  // nothing above: focus stays
        {InputEvent::key_event(Key::TAB, true), 1},
        {InputEvent::key_event(Key::TAB, true, KeyMod::SHIFT), 0},
    };
    for (auto& s : steps) {
        // Sends a copy, so the event in the table is still intact for the failure message.
        send(s.ev);
        EXPECT_TRUE(g[s.want]->has_focus()) << s.ev.describe();
    }
    // An explicit neighbour wins over geometry.
    g[0]->set_focus_neighbor(Side::RIGHT, g[3]);
    send(InputEvent::key_event(Key::RIGHT, true));
    EXPECT_TRUE(g[3]->has_focus());
}

TEST_F(Dispatch, InjectedEventsWaitForTheNextStepAndKeepTheirOrder) {
    tree.inject(InputEvent::key_event(Key::A, true, 0, PhysKey::A));
    tree.inject(InputEvent::key_event(Key::A, false, 0, PhysKey::A));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tree.queued_input(), 2u);
    // An event injected while dispatching waits for the following step.
    table->handle_input = false;
    bool injected = false;
    // Injects one text event on the first key it sees. The flag keeps the second key from adding
    // another, so exactly one event is left in the queue. It never marks the key as handled, and
    // the probes after it still see it.
    struct Injector : Node {
        SceneTree* t;
        bool* done;
        void input(InputEvent& ev) override {
            if (!*done && ev.type == InputType::KEY) {
                *done = true;
                t->inject(InputEvent::text_input("x"));
            }
        }
    };
    auto inj = std::make_unique<Injector>();
    inj->t = &tree;
    inj->done = &injected;
    scene->add(std::move(inj));
    tree.step(1.0 / 60);
    EXPECT_EQ(tree.queued_input(), 1u);
    // Press and release were both dispatched in the one step. The key is up only if the release
    // came last, so this checks the order as well.
    EXPECT_FALSE(tree.is_key_down(PhysKey::A));
    int keys = 0;
    // Counts the events that reached the table: the two keys. The text event, had it been
    // dispatched in the same step, would make it three.
    for (auto& l : log) keys += l == "input Table";
    EXPECT_EQ(keys, 2);
    tree.step(1.0 / 60);
    EXPECT_EQ(tree.queued_input(), 0u);
}

TEST_F(Dispatch, InputStateFollowsDispatchedEvents) {
    send(InputEvent::key_event(Key::LSHIFT, true, 0, PhysKey::LSHIFT));
    EXPECT_TRUE(tree.is_key_down(PhysKey::LSHIFT));
    send(InputEvent::pad_connection(7, true, "pad"));
    send(InputEvent::pad_axis(7, PadAxis::TRIGGER_R, 0.75f));
    send(InputEvent::pad_button(7, PadButton::A, true));
    EXPECT_FLOAT_EQ(tree.pad_axis(7, PadAxis::TRIGGER_R), 0.75f);
    EXPECT_TRUE(tree.is_pad_button_down(7, PadButton::A));
    EXPECT_EQ(tree.connected_pads(), std::vector<int>{7});
    // Disconnecting also drops the pad's stored state: the trigger left at 0.75 reads 0
    // afterwards.
    send(InputEvent::pad_connection(7, false));
    EXPECT_TRUE(tree.connected_pads().empty());
    EXPECT_FLOAT_EQ(tree.pad_axis(7, PadAxis::TRIGGER_R), 0.0f);
    // Both coordinates have exact float values, so they can be compared for equality.
    send(InputEvent::mouse_motion({12.5f, 40.25f}, {0, 0}));
    EXPECT_EQ(tree.mouse_position(), (Vec2f{12.5f, 40.25f}));
}

TEST_F(Dispatch, TransformedControlReceivesLocalCoordinates) {
    auto panel = std::make_unique<Probe>("Panel", &log);
    panel->set_rect({100, 100, 100, 100});
    panel->set_scale({2, 2});  // covers 100..300 on screen
    // The unique_ptr is empty after the move, so the test keeps the pointer that add returns.
    Probe* p = scene->add(std::move(panel));
    log.clear();
    send(InputEvent::mouse_button({250, 150}, MouseButton::LEFT, true));
    // The offset comes off first and the scale is divided out after it: (250 - 100) / 2 = 75 and
    // (150 - 100) / 2 = 25.
    EXPECT_EQ(p->last_gui_pos, (Vec2f{75, 25}));
}

}  // namespace
