#include "lesson/lesson_tools.h"

#include <memory>

#include "game/game_parts.h"
#include "lesson/ball_place.h"
#include "lesson/pro_replay.h"

void lesson_register() {
    LessonTools::make_place() = [] { return std::unique_ptr<BallPlace>(std::make_unique<BallPlaceEditor>()); };
    LessonTools::make_replay() = [] { return std::unique_ptr<ProReplay>(std::make_unique<ProReplayViewer>()); };
}
