#pragma once
// One shot as the cue plays it: the stroke kind, the aim, the speed the cue ball leaves with, the tip offset
// and the cue's elevation. The player's input (ShotInput::shot), a plan of the AI (ShotPlan::shot), a pro
// shot's fit, the shot messages of the protocol and the tools each make one; StrokeType::simulate plays it.
#include <optional>

#include "physics/vec.h"

struct Shot {
    int stroke = 0;              // StrokeType kind
    double aim_deg = 0.0;        // degrees from +x (the protocol's "aim_deg")
    double speed = 0.0;          // m/s of the cue ball after the strike, the stroke's speed factor included
    double side = 0.0;           // tip offset to the right, ball radii
    double vert = 0.0;           // tip offset upward, ball radii
    double elevation_deg = 0.0;  // cue elevation (the protocol's "elev")
    // The direction the cue strikes along where the shot's maker turned aim_deg into one itself (the player's
    // input does, with ShotInput::aim_dir; a test may aim along any vector); empty: aim_dir() turns it.
    std::optional<Vec2> dir = std::nullopt;

    // `dir` when there is one, else dir_of(aim_deg).
    Vec2 aim_dir() const;

    // (cos a, sin a) with a = deg · π / 180, in this order. ShotInput::aim_dir divides by 180 / π instead,
    // which differs from this in the last bit for about a quarter of the aims: each road keeps its own, as a
    // three-ball shot can turn on that bit.
    static Vec2 dir_of(double deg);
};
