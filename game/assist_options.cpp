/*
 * Builds the aim-assist switches from room settings or from an old single level, and labels a
 * switch in Korean.
 */
#include "game/assist_options.h"

AssistOptions AssistOptions::from_room(const Json::Value& settings) {
    AssistOptions o;
    o.aim_line = Json::boolean(settings, "aim_line", true);
    o.ghost_ball = Json::boolean(settings, "ghost_ball", true);
    o.assist_line = Json::boolean(settings, "assist_line", true);
    return o;
}

AssistOptions AssistOptions::from_old_level(int level) {
    AssistOptions o;
    // Other levels keep the defaults, so 1 or 3 leaves all switches on.
    if (level == 2) {
        o.ghost_ball = false;
        o.assist_line = false;
    }
    return o;
}

std::string AssistOptions::on_off(bool on) { return on ? "켜짐" : "꺼짐"; }
