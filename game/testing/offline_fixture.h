#pragma once
// The real game scene on the headless platform with the fixed-step clock, started as the program
// starts it (no mode arguments unless a test gives them), in a fresh user data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "game/game_main.h"
#include "game/hud/hud.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/owner_mode.h"
#include "game/screen_hooks.h"
#include "game/testing/scene_state.h"
#include "shot/shot_input.h"

class OfflineScene : public ::testing::Test {
protected:
    std::unique_ptr<engine_testing::TempUserDir> dir;
    std::string data;  // the XDG data folder; the program's files are in data/carom
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;

    void SetUp() override {
        dir = std::make_unique<engine_testing::TempUserDir>("carom-offline");
        data = dir->path;
        game_testing::reset_process_state();
    }
    void TearDown() override {
        stop();
        ScreenHooks::self_check() = false;
        dir.reset();
    }
    void stop() {
        game_testing::free_scene(tree, platform);
        game = nullptr;
    }
    std::string file(const std::string& name) const { return dir->file(name); }
    void write(const std::string& name, const std::string& text) const { dir->write(name, text); }
    std::string read(const std::string& name) const { return dir->read(name); }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    // Builds the scene with these user arguments and runs until the table is ready (AIM) and the
    // first screen has joined the tree.
    void start(const std::vector<std::string>& args) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        Clock::main().set_fixed_step(true);
        auto scene = GameMain::make_scene(Args::from(args));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
        ASSERT_TRUE(run_until(
            [&] { return game->state == GameMain::AIM && panel() && panel()->is_inside_tree(); }, 600));
        frame(12);  // past the first screen's press gap after start
    }
    AiPlayer* ai() const { return game ? game->ai : nullptr; }
    AiPanel* panel() const { return game && game->ai ? game->ai->panel : nullptr; }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) platform->frame(*tree);
    }
    bool run_until(const std::function<bool()>& pred, int max) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }
    void click(Vec2f p) {
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        frame();
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    // Clicks a control of the first screen (or result panel) by id, then waits out its press gap.
    void tap(const std::string& id) {
        ASSERT_TRUE(panel());
        auto it = panel()->_rects.find(id);
        ASSERT_NE(it, panel()->_rects.end()) << "no control " << id << " on page " << panel()->page;
        click(it->second.center());
        frame(10);
    }
    bool has(const std::string& id) const { return panel() && panel()->_rects.count(id) > 0; }
    void key(int k) {
        tree->inject(InputEvent::key_event(k, true));
        tree->inject(InputEvent::key_event(k, false));
        frame();
    }
};
