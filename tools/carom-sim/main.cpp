// carom-sim: simulates one shot and prints its events, the end state and the flags.
//
//   carom-sim --balls X0,Y0[;X1,Y1[;X2,Y2]] --cue ID --aim-deg A --speed V [--side S] [--vert T]
//             [--elev E] [--cloth fast|normal|slow] [--cushion-steps N] [--frames] [--json]
//             [--layout break] [--bar P] [--stroke K] [--judge] [--break]
//
// --layout break racks the three balls at the opening spots instead of --balls; --bar P gives the speed of
// power-bar value P (with the stroke's speed factor) instead of --speed; --stroke K (0..3) simulates through
// the stroke kind, the given --speed used as it stands; --judge adds the three-cushion verdict for the cue
// ball, --break judges the shot as the opening shot of a rack.
//
// Options are "--key value" or "--key=value"; flags take no value. To add an option, add a row to
// OPTIONS and read it from the parsed map in build_request (or later).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/usage.h"
#include "physics/billiard_const.h"
#include "physics/billiard_sim.h"
#include "physics/collisions.h"
#include "physics/physics_params.h"
#include "rules/match_state.h"
#include "rules/shot_road.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

const char* const USAGE =
    "usage: carom-sim --balls X0,Y0[;X1,Y1[;X2,Y2]] --cue ID --aim-deg A --speed V [--side S] [--vert T] "
    "[--elev E] [--cloth fast|normal|slow] [--cushion-steps N] [--frames] [--json] [--layout break] [--bar "
    "P] "
    "[--stroke K] [--judge] [--break]";

struct Option {
    const char* name;
    bool takes_value;
};

// parse_args accepts just these names, and takes_value decides whether the next argument is
// consumed.
const std::vector<Option> OPTIONS = {
    {"balls", true},         {"cue", true},     {"aim-deg", true}, {"speed", true},
    {"side", true},          {"vert", true},    {"elev", true},    {"cloth", true},
    {"cushion-steps", true}, {"frames", false}, {"json", false},   {"layout", true},
    {"bar", true},           {"stroke", true},  {"judge", false},  {"break", false},
};

using ArgMap = std::map<std::string, std::string>;

// Prints the usage line (with the reason in front) on standard error; the caller exits 2.
int usage(const std::string& why) {
    std::fprintf(stderr, "carom-sim: %s; %s\n", why.c_str(), USAGE);
    return 2;
}

const Option* find_option(const std::string& name) {
    for (const Option& o : OPTIONS)
        if (name == o.name) return &o;
    return nullptr;
}

// Fills `out`; on failure returns false with the reason in `why`.
bool parse_args(int argc, char** argv, ArgMap& out, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
            why = "unexpected argument '" + a + "'";
            return false;
        }
        std::string key = a.substr(2), value;
        bool has_value = false;
        // The split is at the first equals sign, so a value may hold further ones.
        size_t eq = key.find('=');
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key = key.substr(0, eq);
            has_value = true;
        }
        const Option* opt = find_option(key);
        if (!opt) {
            why = "unknown option --" + key;
            return false;
        }
        if (opt->takes_value && !has_value) {
            if (i + 1 >= argc) {
                why = "--" + key + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even with a leading dash. --aim-deg -7.3
            // needs this; it also means that --speed --json stores --json as the speed, which
            // build_request then rejects as no number.
            value = argv[++i];
        } else if (!opt->takes_value) {
            if (has_value) {
                why = "--" + key + " takes no value";
                return false;
            }
            // The 1 only marks the flag as present; build_request looks at whether the key exists.
            value = "1";
        }
        // A repeated option overwrites the earlier one, so the last wins.
        out[key] = value;
    }
    return true;
}

// Accepts a string only when strtod consumes all of it and the result is finite: 4x, nan and 1e999
// fail. out is left alone on failure, so a default in it survives.
bool to_double(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool to_int(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The bounds keep the cast within int, and an overflowing strtol result, pinned to the limit
    // of long, falls outside them as well. 2.5 fails because parsing stops at the dot.
    if (end != s.c_str() + s.size() || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

// "x,y;x,y;..." -> positions; false when malformed.
bool parse_balls(const std::string& text, std::vector<Vec2>& out) {
    size_t start = 0;
    // Using <= lets a trailing semicolon lead to an empty item, which has no comma and fails. For
    // "0,0;" the second start is 4, equal to the text size.
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        std::string item = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        size_t comma = item.find(',');
        if (comma == std::string::npos) return false;
        double x, y;
        // Only the first comma splits, so 0,0,0 leaves 0,0 as y, which is no number.
        if (!to_double(item.substr(0, comma), x) || !to_double(item.substr(comma + 1), y)) return false;
        out.push_back({x, y});
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return !out.empty();
}

// What the command line asks for: the layout, the shot, the physics and what to print.
struct Request {
    std::vector<BallState> balls;
    int cue = 0;
    Shot shot;
    std::shared_ptr<const PhysicsParams> params;
    bool frames = false, json = false;
    bool judge = false, is_break = false;
};

// Turns the parsed map into a Request, stopping at the first problem with its reason in why. req
// may be partly filled by then, so it is for use only after a true result.
bool build_request(const ArgMap& args, Request& req, std::string& why) {
    auto get = [&](const char* k) -> const std::string* {
        auto it = args.find(k);
        return it == args.end() ? nullptr : &it->second;
    };
    const std::string* layout = get("layout");
    const std::string* bar = get("bar");
    if (layout && get("balls")) {
        why = "give either --balls or --layout";
        return false;
    }
    if (bar && get("speed")) {
        why = "give either --speed or --bar";
        return false;
    }
    // Four options are required, but --layout stands in for --balls and --bar for --speed. The
    // plain *get calls further down depend on this loop having passed.
    for (const char* k : {"balls", "cue", "aim-deg", "speed"}) {
        if (!get(k) && !(layout && std::string(k) == "balls") && !(bar && std::string(k) == "speed")) {
            why = std::string("missing --") + k;
            return false;
        }
    }
    std::vector<Vec2> pos;
    if (layout) {
        if (*layout != "break") {
            why = "--layout must be break";
            return false;
        }
        for (const Vec2& p : MatchState::break_positions(0)) pos.push_back(p);
    } else if (!parse_balls(*get("balls"), pos) || pos.size() > 3) {
        why = "--balls needs one to three positions X,Y separated by ';'";
        return false;
    }
    // The layout must be playable: every ball inside the cushions and no two overlapping.
    const double r = BilliardConst::R;
    // Positions are ball centres, so the limit lies one radius inside each cushion, and a centre
    // exactly on it is accepted. Each pair is compared once, and balls that just touch, at a
    // distance of 2R, pass. The break layout goes through the same checks.
    for (size_t i = 0; i < pos.size(); ++i) {
        if (std::fabs(pos[i].x) > BilliardConst::HALF_X - r ||
            std::fabs(pos[i].y) > BilliardConst::HALF_Y - r) {
            why = "ball " + std::to_string(i) + " lies outside the cushions";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if ((pos[i] - pos[j]).length() < 2.0 * r) {
                why = "balls " + std::to_string(j) + " and " + std::to_string(i) + " overlap";
                return false;
            }
        }
    }
    for (size_t i = 0; i < pos.size(); ++i) {
        BallState b;
        // The id is the place in the list; --cue and the final-state loops in the print functions
        // count on that.
        b.id = static_cast<int>(i);
        b.pos = pos[i];
        req.balls.push_back(b);
    }
    if (!to_int(*get("cue"), req.cue) || req.cue < 0 || req.cue >= static_cast<int>(pos.size())) {
        why = "--cue must be the id of a given ball";
        return false;
    }
    Shot& shot = req.shot;
    if (!to_double(*get("aim-deg"), shot.aim_deg)) {
        why = "--aim-deg must be a number";
        return false;
    }
    // The stroke is read before the speed because the --bar branch hands it to ShotInput before
    // asking for speed_at.
    if (const std::string* k = get("stroke")) {
        if (!to_int(*k, shot.stroke) || shot.stroke < 0 || shot.stroke >= StrokeType::COUNT) {
            why = "--stroke must be a stroke kind from 0 to 3";
            return false;
        }
    }
    if (bar) {
        double p = 0.0;
        if (!to_double(*bar, p) || p < 0.0 || p > 1.0) {
            why = "--bar must be a number from 0 to 1";
            return false;
        }
        ShotInput input;
        input.set_stroke(shot.stroke);
        shot.speed = input.speed_at(p);
    } else if (!to_double(*get("speed"), shot.speed) || shot.speed < 0.0) {
        why = "--speed must be a number >= 0";
        return false;
    }
    struct Num {
        const char* key;
        double* dst;
    };
    // Options left out keep the defaults of Shot. No range is checked here, so an extreme --side
    // reaches the simulation and can end in a miscue instead of a usage error.
    for (Num n : {Num{"side", &shot.side}, Num{"vert", &shot.vert}, Num{"elev", &shot.elevation_deg}}) {
        if (const std::string* s = get(n.key); s && !to_double(*s, *n.dst)) {
            why = std::string("--") + n.key + " must be a number";
            return false;
        }
    }
    // normal is both the default and an accepted word, so it needs no branch of its own.
    ClothParams cloth = ClothParams::normal();
    if (const std::string* c = get("cloth")) {
        if (*c == "fast") {
            cloth = ClothParams::fast();
        } else if (*c == "slow") {
            cloth = ClothParams::slow();
        } else if (*c != "normal") {
            why = "--cloth must be fast, normal or slow";
            return false;
        }
    }
    PhysicsParams p = PhysicsParams::with_cloth(cloth);
    if (const std::string* s = get("cushion-steps")) {
        // Without the option, the step count from with_cloth stays.
        if (!to_int(*s, p.cushion_steps) || p.cushion_steps < 1 || p.cushion_steps > 100000) {
            why = "--cushion-steps must be a whole number from 1 to 100000";
            return false;
        }
    }
    // The parameters are copied into a const object only after the last change to them, and the
    // simulator is built on that object.
    req.params = std::make_shared<const PhysicsParams>(p);
    req.frames = get("frames") != nullptr;
    req.json = get("json") != nullptr;
    req.judge = get("judge") != nullptr;
    req.is_break = get("break") != nullptr;
    return true;
}

// The order is events, duration, one line per ball, then the optional frames and verdict lines.
// The tests find lines by counting from the end, so new output among them shifts what they read.
void print_text(const Request& req, const ShotOutcome& shot) {
    const ShotResult& res = shot.result;
    for (const ShotEvent& e : res.events) std::printf("%s\n", e.describe().c_str());
    std::printf("duration %.4f truncated %d miscue %d\n", res.duration, res.truncated ? 1 : 0,
                res.miscue ? 1 : 0);
    for (size_t i = 0; i < req.balls.size(); ++i) {
        BallPhys b = res.ball_at(static_cast<int>(i), res.duration);
        std::printf("final ball %d (%.4f, %.4f)\n", b.id, b.px, b.py);
    }
    if (req.frames) std::printf("frames %d\n", static_cast<int>(res.frames.size()));
    if (req.judge) {
        const ShotVerdict& v = shot.verdict;
        std::printf("verdict scored=%d foul=%d first=%d cushions=%d reason=%s\n", v.scored ? 1 : 0,
                    v.foul ? 1 : 0, v.first_object_id, v.cushions_before_second, v.reason.c_str());
    }
}

// Builds the whole result as one object and prints it on one line. nlohmann::json keeps keys
// sorted by name, so the output order differs from the order of assignment here, and numbers keep
// enough digits to be read back exactly.
void print_json(const Request& req, const ShotOutcome& shot) {
    const ShotResult& res = shot.result;
    using nlohmann::json;
    json j;
    json ev = json::array();
    for (const ShotEvent& e : res.events) {
        // A braced list of pairs that start with a string becomes an object, while the two bare
        // numbers of pos become an array.
        ev.push_back({{"type", e.type},
                      {"time", e.time},
                      {"ball_a", e.ball_a},
                      {"ball_b", e.ball_b},
                      {"cushion", e.cushion},
                      {"pos", {e.pos.x, e.pos.y}},
                      {"speed", e.speed},
                      {"motion", e.motion}});
    }
    j["events"] = ev;
    json fin = json::array();
    for (size_t i = 0; i < req.balls.size(); ++i) {
        BallPhys b = res.ball_at(static_cast<int>(i), res.duration);
        json o = {{"id", b.id},
                  {"pos", {b.px, b.py}},
                  {"vel", {b.vx, b.vy}},
                  {"ang_vel", {b.wx, b.wy, b.wz}},
                  {"motion", b.motion}};
        // Orientation comes from the last stored frame, not from ball_at. The key is left out when
        // the result has no frames, so readers must treat it as optional.
        if (!res.frames.empty()) {
            const Quat& q = res.frames.back().balls[i].orientation;
            o["orientation"] = {q.x, q.y, q.z, q.w};
        }
        fin.push_back(o);
    }
    j["final"] = fin;
    j["duration"] = res.duration;
    j["truncated"] = res.truncated;
    j["miscue"] = res.miscue;
    if (req.frames) j["frames"] = res.frames.size();
    if (req.judge) {
        const ShotVerdict& v = shot.verdict;
        j["verdict"] = {{"scored", v.scored},
                        {"foul", v.foul},
                        {"first", v.first_object_id},
                        {"cushions", v.cushions_before_second},
                        {"reason", v.reason}};
    }
    std::printf("%s\n", j.dump().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Help is looked for first, since parse_args refuses names that are not in OPTIONS.
    if (Usage::wants_help(argc, argv)) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    ArgMap args;
    std::string why;
    // Bad arguments end here with 2 before anything is simulated, and standard output stays empty.
    if (!parse_args(argc, argv, args, why)) return usage(why);
    Request req;
    if (!build_request(args, req, why)) return usage(why);

    const BilliardSim sim(req.params);
    // --frames asks for a sample interval of 1/60 s; without it the interval passed is 0.
    const ShotOutcome shot =
        ShotRoad::play(sim, req.balls, req.cue, req.is_break, req.shot, req.frames ? 1.0 / 60.0 : 0.0);
    if (req.json) {
        print_json(req, shot);
    } else {
        print_text(req, shot);
    }
    // A miscue, a foul or a truncated run is a result, not an error, and still exits with 0.
    return 0;
}
