#pragma once
// A scene tree holding the HUD over a node that records what the HUD lets through, driven by injected
// events and the fixed-step frame clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/scene_tree.h"
#include "engine/window.h"
#include "game/hud/hud.h"
#include "rules/match_state.h"
#include "shot/shot_input.h"

// Stands for the table view and the game screen's own pointer handling below the HUD.
class Below : public Node {
public:
    Below() : Node("Below") {}
    std::vector<InputEvent> got;
    void unhandled_input(InputEvent& ev) override {
        if (ev.is_mouse()) got.push_back(ev);
    }
    int count(InputType t) const {
        int n = 0;
        for (auto& e : got) n += e.type == t;
        return n;
    }
};

class HudScene : public ::testing::Test {
protected:
    FixedWindow window{{1920, 864}};
    SceneTree tree;
    Hud* hud = nullptr;
    Below* below = nullptr;
    ShotInput input;
    MatchState match = MatchState::create(10, {"플레이어 1", "노란 공"}, {0, 1});
    std::vector<std::string> emitted;
    RecordingCanvas canvas;

    void SetUp() override {
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        tree.set_window(&window);
        auto root = std::make_unique<Node>("Game");
        below = root->add(std::make_unique<Below>());
        hud = root->add(std::make_unique<Hud>());
        hud->input = &input;
        hud->match_state = &match;
        hud->button.connect([this](std::string id) { emitted.push_back(id); });
        tree.set_current_scene(std::move(root));
        frame();
    }
    void TearDown() override { Clock::main().set_fixed_step(false); }

    // One frame: the clock moves on 1/60 s, queued events are dispatched, then the nodes process.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Clock::main().tick();
            tree.step(Clock::FIXED_DT);
        }
    }
    void press(Vec2f p) {
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        frame();
    }
    void release(Vec2f p) {
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    void move(Vec2f p) {
        tree.inject(InputEvent::mouse_motion(p, {0, 0}, MouseButton::MASK_LEFT));
        frame();
    }
    void click(Vec2f p) {
        press(p);
        release(p);
    }
    void click(const std::string& id) { click(hud->button_center(id)); }
    // Draws one frame into the recording canvas.
    void draw() {
        canvas.clear();
        canvas.begin_frame(tree.canvas_size());
        tree.draw(canvas);
    }
};
