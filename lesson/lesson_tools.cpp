/*
 * Fills the two ScreenHooks factories, so that each call makes a new BallPlaceEditor or
 * ProReplayViewer, handed over through its base type.
 */
#include "lesson/lesson_tools.h"

#include <memory>

#include "game/lesson_parts.h"
#include "game/screen_hooks.h"
#include "lesson/ball_place.h"
#include "lesson/pro_replay.h"

void lesson_register() {
    ScreenHooks::make_place() = [] {
        return std::unique_ptr<BallPlace>(std::make_unique<BallPlaceEditor>());
    };
    ScreenHooks::make_replay() = [] {
        return std::unique_ptr<ProReplay>(std::make_unique<ProReplayViewer>());
    };
}
