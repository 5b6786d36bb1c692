#pragma once
// The parts above the game screen reach it, and are reached by it, only through these factories, which
// the program fills at start-up: the lesson tools, the scripted self-check run and the online scene. An
// empty factory means this build has no such part: the lesson menu entries do nothing, the self-check run
// says it is missing and fails, and the first screen's online card shows its notice.
#include <functional>
#include <memory>
#include <string>

#include "engine/node.h"

class BallPlace;
class GameMain;
class ProReplay;

// The scripted self-check run, added to the game screen after the bake while ScreenHooks::self_check()
// is set. Without a real run (an empty factory) this node says so and fails the program.
class AutoPlay : public Node {
public:
    AutoPlay() : Node("AutoPlay") {}
    GameMain* game = nullptr;
    std::string mode = "1";
    void ready() override;
};

struct ScreenHooks {
    // The ball placement editor and the pro-shot replay viewer of the lessons (lesson_parts.h).
    static std::function<std::unique_ptr<BallPlace>()>& make_place();
    static std::function<std::unique_ptr<ProReplay>()>& make_replay();
    // The self-check run.
    static std::function<std::unique_ptr<AutoPlay>()>& make_self_check();
    // The online scene that the first screen's online card changes to.
    static std::function<std::unique_ptr<Node>()>& make_online_scene();

    // Set by the self-check run before the game screen starts, for a run that must not depend on this
    // device nor change it: the screen then neither reads nor writes the player's files (its settings,
    // the render-mode choice, the AI settings and records, the view choice), opens no first screen, plays
    // no practice strokes unless asked, and adds the run after the bake.
    static bool& self_check();
};
