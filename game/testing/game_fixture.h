#pragma once
// The real game scene on the headless platform with the fixed-step clock: a fresh user data folder per
// test (the settings files), injected pointer and keys, and the state changes recorded with their frame
// numbers so that the shot road's timings can be checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/shot_search.h"
#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/input_event.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/user_data_dir.h"
#include "game/game_main.h"
#include "game/game_sound.h"
#include "game/hud/hud.h"
#include "game/owner_mode.h"
#include "game/screen_hooks.h"
#include "game/testing/scene_state.h"
#include "physics/physics_params.h"
#include "render/table_view.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace gtest_game {

// A fresh user data folder, removed again at the end.
struct TempUserDir : engine_testing::TempUserDir {
    TempUserDir() : engine_testing::TempUserDir("carom-game") {}
};

}  // namespace gtest_game

class GameScene : public ::testing::Test {
protected:
    std::unique_ptr<gtest_game::TempUserDir> dir;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    GameMain* game = nullptr;
    int64_t frame_no = 0;
    // Every state change with the frame at which it happened.
    std::vector<std::pair<int, int64_t>> changes;

    void SetUp() override {
        dir = std::make_unique<gtest_game::TempUserDir>();
        game_testing::reset_process_state();
    }
    void TearDown() override {
        // A test that stopped early (a failed ASSERT) may still hold standard output: give it back, with what
        // it held, so that the test's own report is not swallowed.
        if (_capturing) std::fputs(captured().c_str(), stdout);
        stop();
        ScreenHooks::self_check() = false;
        ShotInput::linear.store(false);
        PhysicsParams::override_e_cushion.store(-1.0);
        dir.reset();
    }

    // Captures standard output until captured(); TearDown ends a capture the test left open.
    void capture_stdout() {
        testing::internal::CaptureStdout();
        _capturing = true;
    }
    std::string captured() {
        _capturing = false;
        return testing::internal::GetCapturedStdout();
    }
    bool _capturing = false;

    // Frees the scene and the platform (the settings stay in the user data folder).
    void stop() {
        game_testing::free_scene(tree, platform);
        game = nullptr;
        changes.clear();
    }
    // Frees the scene and starts over with an empty user data folder.
    void fresh() {
        stop();
        dir.reset();
        dir = std::make_unique<gtest_game::TempUserDir>();
        ShotInput::linear.store(false);
    }
    // Builds the scene with these user arguments (each "--key[=value]") and runs frames until the
    // table is baked and the screen is in AIM.
    void start(const std::vector<std::string>& args, bool wait_aim = true) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        Clock::main().set_fixed_step(true);
        // Straight into play: the offline mode controller shows no first screen with "vs" given (a
        // test's own "vs" comes later and wins).
        std::vector<std::string> all{"--vs=solo"};
        all.insert(all.end(), args.begin(), args.end());
        auto scene = GameMain::make_scene(Args::from(all));
        game = scene.get();
        game->state_changed.connect([this](int s) { changes.emplace_back(s, frame_no); });
        tree->set_current_scene(std::move(scene));
        if (wait_aim) {
            ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 600)) << "never baked";
        }
        // A few frames more so that the table fit and the HUD layout are in place.
        frame(3);
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++frame_no;
            platform->frame(*tree);
        }
    }
    // Runs frames until pred holds (checked after each frame); false after max frames.
    bool run_until(const std::function<bool()>& pred, int max) {
        for (int i = 0; i < max; ++i) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }
    bool run_to_state(int s, int max = 3000) {
        return run_until([&] { return game->state == s; }, max);
    }

    // ---- input ----
    void press(Vec2f p, int mods = 0) {
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, true, mods));
        frame();
    }
    void release(Vec2f p) {
        tree->inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    void motion(Vec2f p, Vec2f rel) {
        tree->inject(InputEvent::mouse_motion(p, rel, MouseButton::mask(MouseButton::LEFT)));
        frame();
    }
    void click(Vec2f p) {
        press(p);
        release(p);
    }
    void click_button(const std::string& id) {
        Rect2f r = game->hud->button_rect(id);
        ASSERT_GT(r.w, 0.0f) << "no HUD button " << id;
        click(r.center());
    }
    void key(int k, int mods = 0) {
        tree->inject(InputEvent::key_event(k, true, mods));
        tree->inject(InputEvent::key_event(k, false, mods));
        frame();
    }

    // ---- table helpers ----
    // Puts a plan into the shot input (what applying a suggestion does).
    void put_plan(const ShotPlan& p) {
        game->input.set_aim_deg(p.aim_deg);
        game->input.set_power(ShotInput::plan_to_bar(p.power));
        game->input.set_tip(p.side, p.vert);
        game->input.set_elevation(p.elevation_deg);
        game->input.set_stroke(p.stroke);
    }
    // Simulates the shot of the current input exactly as the screen's strike does; true when it scores
    // for the current cue ball.
    bool input_scores() const;
    // A scoring plan for the current table, found by the shot search on the screen's own simulator and
    // checked with the screen's own simulation of the input; fails the test when none is found.
    ShotPlan find_scoring_plan(int max_evals = 320);
    std::array<Vec2, 3> positions() const {
        std::array<Vec2, 3> p{};
        for (int i = 0; i < 3; ++i)
            if (const BallState* b = game->ball_by_id(i)) p[i] = b->pos;
        return p;
    }
    // Fires the current input through the HUD's fire button and runs to the next AIM or OVER.
    void fire_and_wait() {
        click_button("fire");
        ASSERT_TRUE(
            run_until([&] { return game->state == GameMain::AIM || game->state == GameMain::OVER; }, 6000));
    }
    // The frame of the first change to s at or after index from of `changes`, or -1.
    int64_t frame_of(int s, size_t from = 0) const {
        for (size_t i = from; i < changes.size(); ++i)
            if (changes[i].first == s) return changes[i].second;
        return -1;
    }
};

#include "rules/rule_judge_3c.h"

inline bool GameScene::input_scores() const {
    const BallState* cb = game->ball_by_id(game->cue_id());
    if (!cb) return false;
    const ShotInput& in = game->input;
    ShotResult r =
        StrokeType::simulate(game->sim, game->balls, game->cue_id(), in.shot(), GameMain::FRAME_DT);
    ShotVerdict v = RuleJudge3C::judge_shot(r.events, game->cue_id(), r.miscue, game->is_break_shot());
    return v.scored;
}

inline ShotPlan GameScene::find_scoring_plan(int max_evals) {
    ShotPlan base;
    base.aim_deg = game->input.aim_deg;
    base.power = ShotInput::bar_to_plan(game->input.power);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ShotSearch s;
        s.max_evals = max_evals * (attempt + 1);
        s.max_ms = 20000;
        s.setup(game->balls, game->cue_id(), base, game->sim.params);
        s.is_break = game->is_break_shot();
        s.run();
        for (const ShotPlan& p : s.candidates) {
            put_plan(p);
            if (input_scores()) return p;
        }
        base.aim_deg += 40.0;
    }
    ADD_FAILURE() << "no scoring plan on this table";
    return {};
}
