#pragma once
// The decision on one shot: whether it scored, the Korean reason shown to the player, the first ball the
// cue ball touched and how many cushions it took before the second one.
#include <string>

struct ShotVerdict {
    bool scored = false;
    std::string reason;              // Korean text for the player
    int first_object_id = -1;        // -1 when the cue ball touched no ball
    int cushions_before_second = 0;  // all cue-ball cushions when there was no second ball
    bool foul = false;
};
