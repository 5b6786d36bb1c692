/*
 * Holds the lesson-tool factories as function-local statics, each created empty on its first call
 * and shared by reference with later callers.
 */
#include "game/game_parts.h"

const char* LessonTools::LAYOUTS_FILE = "lesson_layouts.json";

std::function<std::unique_ptr<BallPlace>()>& LessonTools::make_place() {
    static std::function<std::unique_ptr<BallPlace>()> f;
    return f;
}

std::function<std::unique_ptr<ProReplay>()>& LessonTools::make_replay() {
    static std::function<std::unique_ptr<ProReplay>()> f;
    return f;
}
