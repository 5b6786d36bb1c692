#pragma once
// Picks the object ball for the player after each judged shot when the option "목적구 자동 고르기" is
// on: as the player's turn begins, a short background search looks for a shot, and the ball that shot
// should hit first is selected as if the player had tapped it. It never overrides the player: when
// the aim was touched or a ball was picked meanwhile, nothing happens. A child of the game screen.
#include <array>
#include <memory>
#include <optional>

#include "ai/ai_brain.h"
#include "ai/shot_plan.h"
#include "engine/core/worker.h"
#include "engine/node.h"

class GameMain;

class AutoTarget : public Node {
public:
    static constexpr std::array<const char*, 3> BALL_NAMES{"흰 공", "노란 공", "빨간 공"};
    static constexpr int BRAIN_LEVEL = AiBrain::ADVANCED;
    static constexpr int BRAIN_LEVEL_MOBILE = AiBrain::INTERMEDIATE;
    static constexpr int LIMIT_MS = 2000;

    AutoTarget() : Node("AutoTarget") {}
    ~AutoTarget() override;

    GameMain* game = nullptr;
    bool enabled = true;
    int last_ms = 0;

    // A search is running (tests).
    bool searching() const { return _worker != nullptr; }

    void ready() override;
    void process(double dt) override;
    void exit_tree() override;

private:
    void _setup();
    void _start();
    void _apply();
    void _stop();

    bool _set_up = false;
    int _prev_state = -1;
    std::unique_ptr<Worker> _worker;
    std::unique_ptr<AiBrain> _brain;
    std::optional<ShotPlan> _result;
    int _start_shots = -1;
    double _start_aim = 0.0;
    int _start_cue = -1;
    int64_t _start_ms = 0;
    bool _given_up = false;
};
