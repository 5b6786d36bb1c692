#pragma once
// The three-cushion rule over the events of one shot: the cue ball must touch both object balls and, before
// it touches the second one, at least three cushions. On the break the red ball must be hit first; a miscue
// is a foul. Pure function, safe on any thread.
#include <vector>

#include "physics/shot_event.h"
#include "rules/shot_verdict.h"

class RuleJudge3C {
public:
    static constexpr double SAME_TIME_EPS = 1e-6;  // s; events closer than this are simultaneous
    static constexpr int RED_ID = 2;

    // `events` may come in any order; `cue_ball_id` is the shooter's ball, `miscue` the result's flag and
    // `is_break` true for the opening shot of a rack.
    static ShotVerdict judge_shot(const std::vector<ShotEvent>& events, int cue_ball_id, bool miscue,
                                  bool is_break = false);
};
