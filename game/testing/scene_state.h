#pragma once
// The process-wide state a test of the game screen starts from, and the end of a scene.
#include <memory>

#include "audio/music_player.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/owner_mode.h"
#include "game/screen_hooks.h"
#include "shot/shot_input.h"

namespace game_testing {

// The default power curve, no process arguments for the operator's mode, no self-check run, and the
// fixed-step clock from zero.
inline void reset_process_state() {
    ShotInput::linear.store(false);
    OwnerMode::set_process_args({}, {});
    ScreenHooks::self_check() = false;
    Clock::main().set_fixed_step(true);
    Clock::main().reset();
}

// Frees the scene tree, then its platform and the music player the scene started.
inline void free_scene(std::unique_ptr<SceneTree>& tree, std::unique_ptr<HeadlessPlatform>& platform) {
    tree.reset();
    if (platform) platform->shutdown();
    platform.reset();
    MusicPlayer::free_player();
}

}  // namespace game_testing
