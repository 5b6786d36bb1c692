#pragma once
// What the game screen knows of the lesson tools (lesson/): the base of the ball placement editor and of
// the pro-shot replay viewer, and the pro shot they hand back. The tools themselves are made through
// ScreenHooks (screen_hooks.h).
#include <optional>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/core/json.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "physics/vec.h"
#include "shot/shot.h"

// The ball placement editor of the lessons: a full-screen control over the HUD.
class BallPlace : public Control {
public:
    static constexpr const char* LAYOUTS_FILE = "lesson_layouts.json";  // in the user data folder

    BallPlace() : Control("BallPlace") {}
    Signal<bool> finished;
    std::string cur_name;
    virtual void back() { finished.emit(false); }
};

// The pro-shot replay viewer of the lessons.
struct ProShot {
    int id = 0;
    int cue = 0;
    std::vector<Vec2> start;  // by ball id, metres
    double side = 0.0;
    double vert = 0.0;
    Json::Value fits;  // "0.14" / "0.22" -> {"aim", "speed", "elev", "dt"}
    Json::Value fit(const std::string& key) const {
        if (fits.is_object() && fits.contains(key)) return fits[key];
        if (fits.is_object() && fits.contains("0.14")) return fits["0.14"];
        return Json::Value::object();
    }
    // The fit of key as it is struck: a plain stroke of the fit's "aim" (0), "speed" (1.0) and "elev" (0)
    // with the recorded tip.
    Shot shot(const std::string& key) const {
        const Json::Value f = fit(key);
        Shot s;
        s.aim_deg = Json::num(f, "aim", 0.0);
        s.speed = Json::num(f, "speed", 1.0);
        s.side = side;
        s.vert = vert;
        s.elevation_deg = Json::num(f, "elev", 0.0);
        return s;
    }
};

class ProReplay : public Node {
public:
    ProReplay() : Node("ProReplay") {}
    int idx = 0;
    Signal<std::optional<ProShot>> closed;
};
