#include "game/game_parts.h"

#include <cstdio>

#include "engine/scene_tree.h"

const char* LessonTools::LAYOUTS_FILE = "lesson_layouts.json";

std::function<std::unique_ptr<BallPlace>()>& LessonTools::make_place() {
    static std::function<std::unique_ptr<BallPlace>()> f;
    return f;
}

std::function<std::unique_ptr<ProReplay>()>& LessonTools::make_replay() {
    static std::function<std::unique_ptr<ProReplay>()> f;
    return f;
}

std::function<std::unique_ptr<AutoPlay>()>& AutoPlay::factory() {
    static std::function<std::unique_ptr<AutoPlay>()> f;
    return f;
}

void AutoPlay::ready() {
    // Without the scripted checks nothing can be reported as passed: say so and fail the run.
    std::printf("[자가점검] 이 빌드에는 자가점검 순서가 없어요 (mode=%s)\n", mode.c_str());
    std::fflush(stdout);
    if (tree()) tree()->quit(1);
}
