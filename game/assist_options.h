#pragma once
// The three aim-assist switches: the dashed aim line, the ghost ball, and the cue ball's path after
// the hit (drawn up to its second cushion).
#include <string>

#include "engine/core/json.h"

struct AssistOptions {
    static constexpr int ASSIST_CUSHIONS = 2;

    bool aim_line = true;
    bool ghost_ball = true;
    bool assist_line = true;

    AssistOptions copy() const { return *this; }
    int after_hit_cushions() const { return assist_line ? ASSIST_CUSHIONS : 0; }
    bool operator==(const AssistOptions&) const = default;

    // Room settings from the server: each switch from the key of the same name, on when missing.
    static AssistOptions from_room(const Json::Value& settings);
    // Older settings files kept one assist level: 2 meant ghost ball and after-hit line off.
    static AssistOptions from_old_level(int level);
    static std::string on_off(bool on);
};
