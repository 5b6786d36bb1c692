/*
 * Each hook lives in a function-local static handed out by reference, so whoever fills a slot and
 * whoever reads it share one object.
 */
#include "game/screen_hooks.h"

#include <cstdio>

#include "engine/scene_tree.h"
#include "game/lesson_parts.h"

std::function<std::unique_ptr<BallPlace>()>& ScreenHooks::make_place() {
    // Built empty on the first call, so it can be filled even during static initialisation; test
    // it before calling, since an empty std::function throws.
    static std::function<std::unique_ptr<BallPlace>()> f;
    return f;
}

std::function<std::unique_ptr<ProReplay>()>& ScreenHooks::make_replay() {
    static std::function<std::unique_ptr<ProReplay>()> f;
    return f;
}

std::function<std::unique_ptr<AutoPlay>()>& ScreenHooks::make_self_check() {
    static std::function<std::unique_ptr<AutoPlay>()> f;
    return f;
}

std::function<std::unique_ptr<Node>()>& ScreenHooks::make_online_scene() {
    static std::function<std::unique_ptr<Node>()> f;
    return f;
}

bool& ScreenHooks::self_check() {
    static bool on = false;
    return on;
}

void AutoPlay::ready() {
    // Without the scripted checks nothing can be reported as passed: say so and fail the run.
    std::printf("[자가점검] 이 빌드에는 자가점검 순서가 없어요 (mode=%s)\n", mode.c_str());
    std::fflush(stdout);
    // Outside a tree only the message is printed.
    if (tree()) tree()->quit(1);
}
