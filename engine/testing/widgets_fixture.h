/*
 * Runs a scene tree by hand on a fixed-step clock, so a test decides when time passes. Input
 * helpers queue a press with its release and then run one frame, so the outcome can be checked
 * right after the call. Drawing is separate: it records the tree's current state and steps
 * nothing, so run a frame first if a change needs one.
 */
#pragma once
// A scene tree with one full-canvas root widget, driven frame by frame with injected events.
#include <gtest/gtest.h>

#include <memory>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/scene_tree.h"
#include "engine/widgets/containers.h"

class WidgetScene : public ::testing::Test {
protected:
    SceneTree tree;
    Widget* root = nullptr;
    RecordingCanvas canvas;

    void SetUp() override {
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        auto r = std::make_unique<Widget>("Root");
        r->set_size({1920, 864});
        r->set_mouse_filter(MouseFilter::PASS);
        // The tree takes ownership here; root is a borrowed pointer, good only while this scene
        // lives.
        root = static_cast<Widget*>(tree.set_current_scene(std::move(r)));
    }
    template <class T>
    T* add(std::unique_ptr<T> w, Node* parent = nullptr) {
        return (parent ? parent : root)->add(std::move(w));
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The clock moves before the step, so nodes reading it see this frame's time.
            Clock::main().tick();
            tree.step(Clock::FIXED_DT);
        }
    }
    void draw() {
        canvas.clear();
        canvas.begin_frame(tree.canvas_size());
        tree.draw(canvas);
    }
    static Vec2f center(const Control* c) { return c->global_rect().center(); }
    void click(Vec2f p) {
        tree.inject(InputEvent::mouse_motion(p, {0, 0}));
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    void key(int k, int mods = 0) {
        tree.inject(InputEvent::key_event(k, true, mods));
        tree.inject(InputEvent::key_event(k, false, mods));
        frame();
    }
    void pad(int b) {
        tree.inject(InputEvent::pad_button(0, b, true));
        tree.inject(InputEvent::pad_button(0, b, false));
        frame();
    }
};
