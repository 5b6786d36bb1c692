#pragma once
// Recordings made for the tests: a temporary application data folder (the source tree's data linked
// in, plus a lesson/pro_shots folder of our own) and shot files whose fits and tracks come from the
// real simulator: the "real" track is the simulation of the fitted input with the measured cushion
// friction 0.22, sampled at 30 Hz and shifted by the fit's strike time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "lesson/pro_shots.h"

namespace pro_test {

class DataDir {
public:
    DataDir() {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "carom-pro-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* d = mkdtemp(buf.data());
        root = d ? d : tmpl;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(CAROM_SOURCE_DIR, ec)) {
            const std::string n = e.path().filename().string();
            if (n == "lesson" || n.rfind("build", 0) == 0 || n == ".git") continue;
            fs::create_directory_symlink(e.path(), fs::path(root) / n, ec);
        }
        fs::create_directories(folder());
        setenv("CAROM_DATA_DIR", root.c_str(), 1);
    }
    ~DataDir() {
        unsetenv("CAROM_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string folder() const { return root + "/lesson/pro_shots"; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder() + "/" + name, std::ios::binary) << text;
    }
    void write_index(const std::vector<std::string>& names) const {
        Json::Value j = Json::Value::object();
        j["files"] = names;
        write(ProShots::INDEX, Json::dump(j));
    }
    std::string root;
};

struct ShotFields {
    int id = 1;
    int cue = 0;
    std::vector<Vec2> start{{-0.6, 0.0}, {0.6, 0.3}, {0.3, 0.0}};
    double aim = 0.0, speed = 2.5, side = 0.0, vert = 0.1, elev = 0.0, dt = 0.4;
    bool with_022 = true;
};

// The shot file of a ShotFields: fits for "0.14" (and "0.22"), a track simulated with cushion friction 0.22.
inline Json::Value make_shot(const ShotFields& s) {
    ProShotRecord r;
    r.id = s.id;
    r.cue = s.cue;
    r.start = s.start;
    r.side = s.side;
    r.vert = s.vert;
    Json::Value fit = {{"aim", s.aim}, {"speed", s.speed}, {"elev", s.elev}, {"dt", s.dt}};
    r.fits = Json::Value::object();
    r.fits["0.14"] = fit;
    r.fits["0.22"] = fit;
    ShotResult real = r.simulate("0.22", 1.0 / 30.0);
    Json::Value j = Json::Value::object();
    j["id"] = s.id;
    j["src"] = "test";
    j["cue"] = s.cue;
    j["tip"] = {s.side, s.vert};
    j["thick"] = {{"grade", "A"}, {"real", 0.5}};
    Json::Value start = Json::Value::array();
    for (const Vec2& p : s.start) start.push_back({p.x, p.y});
    j["start"] = start;
    j["fits"] = Json::Value::object();
    j["fits"]["0.14"] = fit;
    if (s.with_022) j["fits"]["0.22"] = fit;
    Json::Value t = Json::Value::array(), pos = Json::Value::array();
    // Samples before the strike stand on the start spots.
    for (double tt = 0.0; tt < s.dt - 1e-9; tt += 1.0 / 30.0) {
        t.push_back(tt);
        pos.push_back({s.start[0].x, s.start[0].y, s.start[1].x, s.start[1].y, s.start[2].x, s.start[2].y});
    }
    for (const ShotFrame& f : real.frames) {
        t.push_back(f.t + s.dt);
        Json::Value row = Json::Value::array();
        for (const BallState& b : f.balls) {
            row.push_back(b.pos.x);
            row.push_back(b.pos.y);
        }
        pos.push_back(row);
    }
    j["t"] = t;
    j["pos"] = pos;
    return j;
}

}  // namespace pro_test
