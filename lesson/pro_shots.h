#pragma once
// Recorded professional shots, read from the read-only application data: the folder
// "lesson/pro_shots/" holds "index.json" (the shot files in showing order) and one JSON file per
// shot. A record keeps the start layout, the pro's cue ball and tip, the thickness of the first hit,
// the cue input fitted for each cushion friction, and the tracked path of the real balls.
//
// Everything read from the folder is checked here, at the boundary: a file that is missing, is not
// JSON, lacks a required key, or holds a layout the table cannot have (a ball outside the cushions,
// two balls overlapping) is refused with one line on standard output, never a crash.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/lesson_parts.h"
#include "physics/ball_state.h"
#include "physics/shot_result.h"
#include "physics/vec.h"

// One recorded shot: the game screen's ProShot (id, cue, start, side, vert, fits) and the rest of the file.
struct ProShotRecord : public ProShot {
    // The real positions of balls 0, 1, 2 at one sample; empty where that ball was not tracked.
    using Row = std::array<std::optional<Vec2>, 3>;

    std::string src;
    std::string grade = "C";
    double thick_real = -1.0;
    double thick_fit = -1.0;
    int obj = -1;
    std::vector<double> t;  // sample times, ascending
    std::vector<Row> pos;   // one row per sample

    // "두께 %.2f (영상에서 잼)", "두께 %.2f (짐작 — 영상에서 안 보임)" or "두께 —".
    std::string thick_text() const;
    // Balls 0, 1, 2 at rest on the start spots.
    std::vector<BallState> start_balls() const;
    // The fit of key with the defaults filled in ("speed" 1.0 for the simulation).
    double fit_num(const std::string& key, const char* name, double def) const;
    // The shot on the fast cloth with cushion friction = key, frames every frame_dt seconds.
    ShotResult simulate(const std::string& key, double frame_dt = 1.0 / 60.0) const;
    // The row of the last sample at or before rt; the first row before the first sample; all empty
    // without samples. No interpolation: the real balls move in steps.
    Row real_at(double rt) const;
    // The tracked points of ball id up to rt, untracked samples left out.
    std::vector<Vec2> real_path(int id, double rt) const;
    // Time of the last sample, 0 without samples.
    double duration() const;
};

class ProShots {
public:
    static constexpr const char* FOLDER = "lesson/pro_shots";
    static constexpr const char* INDEX = "index.json";
    // Files larger than this are refused unread.
    static constexpr size_t MAX_FILE_BYTES = 8u << 20;
    static constexpr size_t MAX_FILES = 2000;
    static constexpr size_t MAX_SAMPLES = 200000;

    // The folder of the recordings in the application data (CAROM_DATA_DIR, else the source tree).
    static std::string folder();
    // The "files" of the index, in order; empty when the index is missing, damaged or has no list.
    // Names that would leave the folder (a path, "..", a hidden name) are dropped with a line.
    static std::vector<std::string> list_files();
    // The shot in a file of the folder, or nothing (with one line saying why).
    static std::optional<ProShotRecord> load_file(const std::string& name);
    // The shot in a file's text; err says why when nothing comes back.
    static std::optional<ProShotRecord> parse(const std::string& text, std::string* err = nullptr);
    // A plain file name inside the folder: no separators, no "..", not hidden, no control bytes.
    static bool safe_name(const std::string& name);
    // The start layout fits the table: every ball inside the cushions, no two overlapping.
    static bool layout_ok(const std::vector<Vec2>& start, std::string* err = nullptr);
};
