/*
 * Formats one event as a diagnostic line that starts with its time, picking the layout and the
 * fields to print by type.
 */
#include "physics/shot_event.h"

#include <cstdio>

std::string ShotEvent::describe() const {
    char buf[160];
    switch (type) {
        case CUE_STRIKE:
            std::snprintf(buf, sizeof buf, "%.4f cue strike ball %d v=%.3f", time, ball_a, speed);
            break;
        case BALL_BALL:
            std::snprintf(buf, sizeof buf, "%.4f ball %d - ball %d at (%.4f, %.4f) vn=%.3f", time, ball_a,
                          ball_b, pos.x, pos.y, speed);
            break;
        case BALL_CUSHION:
            std::snprintf(buf, sizeof buf, "%.4f ball %d - cushion %d at (%.4f, %.4f) vn=%.3f", time, ball_a,
                          cushion, pos.x, pos.y, speed);
            break;
        // Also takes any type without a case of its own, not just MOTION_CHANGE.
        default: std::snprintf(buf, sizeof buf, "%.4f ball %d -> motion %d", time, ball_a, motion); break;
    }
    return buf;
}
