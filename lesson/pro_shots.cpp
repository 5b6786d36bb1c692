/*
 * Turns JSON shot files into checked records that can be drawn over the table or simulated again.
 * Names come from list_files, load_file fetches one file's text through read_limited, and parse
 * either fills a ProShotRecord or returns nothing with a reason. The record's own methods check
 * little and lean on what parse has settled: three finite start spots that fit the table,
 * ascending times, and one position row per time. Nothing is cached here, so each load reads the
 * disk again. Refusals are printed by list_files and load_file, while parse prints nothing and
 * only hands back its reason.
 */
#include "lesson/pro_shots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "physics/billiard_const.h"
#include "physics/billiard_sim.h"
#include "physics/cloth_params.h"
#include "physics/physics_params.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

void say(const std::string& line) {
    std::printf("[프로 샷] %s\n", line.c_str());
    // Flushed so that the line shows at once even when standard output is a pipe or a file and
    // therefore buffered.
    std::fflush(stdout);
}

// A true result is the only promise about out: a number that is not finite has already been stored
// there when false comes back.
bool finite_number(const Json::Value& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// [x, y] of finite numbers.
bool read_point(const Json::Value& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2) return false;
    return finite_number(v[0], out.x) && finite_number(v[1], out.y);
}

// The whole file, refused when missing or larger than the limit.
bool read_limited(const std::string& path, std::string& out, std::string& err) {
    // The error_code overloads report a failed file query through ec instead of throwing, so a bad
    // path ends in a message.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        err = "파일이 없어요";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        err = "파일을 못 읽어요";
        return false;
    }
    // The size is checked before reading, so an oversized file never gets loaded into memory. A
    // file of exactly MAX_FILE_BYTES (8 * 1024 * 1024 = 8388608 bytes) still passes.
    if (size > ProShots::MAX_FILE_BYTES) {
        err = "파일이 너무 커요";
        return false;
    }
    if (!Paths::read_file(path, out)) {
        err = "파일을 못 읽어요";
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record

std::string ProShotRecord::thick_text() const {
    char buf[96];
    // A negative thickness means "no value". The measured one wins over the fitted one, so
    // thick_real = -1 with thick_fit = 0.5 gives the "짐작" text with 0.50.
    if (thick_real >= 0.0) {
        std::snprintf(buf, sizeof buf, "두께 %.2f (영상에서 잼)", thick_real);
        return buf;
    }
    if (thick_fit >= 0.0) {
        std::snprintf(buf, sizeof buf, "두께 %.2f (짐작 — 영상에서 안 보임)", thick_fit);
        return buf;
    }
    return "두께 —";
}

// Gives three balls whatever the length of start, with ids equal to their index. A ball without a
// start spot keeps BallState's default position.
std::vector<BallState> ProShotRecord::start_balls() const {
    std::vector<BallState> out;
    for (int i = 0; i < 3; ++i) {
        BallState b;
        b.id = i;
        if (i < static_cast<int>(start.size())) b.pos = start[i];
        out.push_back(b);
    }
    return out;
}

double ProShotRecord::fit_num(const std::string& key, const char* name, double def) const {
    return Json::num(fit(key), name, def);
}

ShotResult ProShotRecord::simulate(const std::string& key, double frame_dt) const {
    PhysicsParams p = PhysicsParams::with_cloth(ClothParams::fast());
    char* end = nullptr;
    // The key is both the name of the fit and the friction value as text: "0.14" sets mu_cushion
    // to 0.14, and "1.7" is clamped to 1.0. A key that does not begin with a number leaves the
    // friction that came with the cloth parameters.
    const double mu = std::strtod(key.c_str(), &end);
    if (end != key.c_str() && std::isfinite(mu)) p.mu_cushion = std::clamp(mu, 0.0, 1.0);
    const BilliardSim sim(p);
    // The fit as recorded: the power bar's and the cue's limits apply only when the player tries
    // the shot; the simulator cuts off any shot by time and event count.
    const int cue_id = std::clamp(cue, 0, 1);
    // A frame_dt that is zero, negative or NaN fails the comparison and falls back to 60 frames
    // per second.
    return StrokeType::simulate(sim, start_balls(), cue_id, shot(key),
                                frame_dt > 0.0 ? frame_dt : 1.0 / 60.0);
}

ProShotRecord::Row ProShotRecord::real_at(double rt) const {
    if (t.empty() || pos.empty()) return Row{};
    size_t keep = 0;
    // Scans for the last time not later than rt. With t = {0.0, 0.1, 0.2} and rt = 0.15 it stops
    // at 0.2 and keeps index 1; among equal times the later row wins. Stopping at the first later
    // sample is right only because parse refuses descending times.
    for (size_t i = 0; i < t.size() && i < pos.size(); ++i) {
        if (t[i] > rt) break;
        keep = i;
    }
    return pos[keep];
}

std::vector<Vec2> ProShotRecord::real_path(int id, double rt) const {
    std::vector<Vec2> out;
    // The id indexes a Row of three below, so anything outside 0..2 gives an empty path. Unlike
    // real_at, a time before the first sample also gives nothing.
    if (id < 0 || id > 2) return out;
    for (size_t i = 0; i < t.size() && i < pos.size(); ++i) {
        if (t[i] > rt) break;
        if (pos[i][id]) out.push_back(*pos[i][id]);
    }
    return out;
}

double ProShotRecord::duration() const { return t.empty() ? 0.0 : t.back(); }

// ---------------------------------------------------------------------------------------------
// Reader

std::string ProShots::folder() { return Paths::app_file(FOLDER); }

bool ProShots::safe_name(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    // Refusing a leading dot covers hidden files as well as "." and ".."; with the separators
    // refused below, the name cannot climb out of the folder.
    if (name[0] == '.') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// Expects finite coordinates, which parse has made sure of through read_point. The message in err
// names the first ball or pair that fails.
bool ProShots::layout_ok(const std::vector<Vec2>& start, std::string* err) {
    const double R = BilliardConst::R;
    if (start.size() != 3) {
        if (err) *err = "공 자리가 세 개가 아니에요";
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        // The centre must stay one radius away from the cushion. The 1e-9 slack, here and in the
        // overlap test, lets a ball that touches the cushion or another ball pass despite
        // rounding.
        if (std::fabs(start[i].x) > BilliardConst::HALF_X - R + 1e-9 ||
            std::fabs(start[i].y) > BilliardConst::HALF_Y - R + 1e-9) {
            if (err) *err = "공 " + std::to_string(i) + "이(가) 쿠션 밖에 있어요";
            return false;
        }
        // Comparing only with earlier balls tests each pair once: 1-0, 2-0, 2-1.
        for (size_t j = 0; j < i; ++j) {
            if ((start[i] - start[j]).length() < 2.0 * R - 1e-9) {
                if (err) *err = "공 " + std::to_string(j) + "과(와) " + std::to_string(i) + "이(가) 겹쳐요";
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> ProShots::list_files() {
    std::vector<std::string> out;
    const std::string path = folder() + "/" + INDEX;
    std::string text, err;
    if (!read_limited(path, text, err)) {
        say("목록 " + path + ": " + err);
        return out;
    }
    bool ok = false;
    Json::Value j = Json::parse(text, &ok);
    if (!ok || !j.is_object() || !j.contains("files") || !j["files"].is_array()) {
        say("목록 " + path + ": 망가졌거나 \"files\" 목록이 없어요");
        return out;
    }
    // The index may list names as strings or numbers, so an entry 12 becomes the name "12".
    // Entries of other kinds are skipped without a message.
    for (const Json::Value& v : j["files"]) {
        std::string name;
        if (v.is_string()) name = v.get<std::string>();
        else if (v.is_number_integer()) name = std::to_string(v.get<long long>());
        else if (v.is_number()) name = Json::dump(v);
        else continue;
        if (!safe_name(name)) {
            say("목록 " + path + ": 폴더 밖을 가리키는 이름은 건너뛰어요");
            continue;
        }
        // Checked after the name test, so refused names do not use up the limit.
        if (out.size() >= MAX_FILES) {
            say("목록 " + path + ": 파일이 너무 많아 앞의 " + std::to_string(MAX_FILES) + "개만 써요");
            break;
        }
        out.push_back(name);
    }
    return out;
}

std::optional<ProShotRecord> ProShots::load_file(const std::string& name) {
    // Checked again here because a caller may pass a name that did not come from list_files.
    if (!safe_name(name)) {
        say("샷 파일 이름이 알맞지 않아요");
        return std::nullopt;
    }
    const std::string path = folder() + "/" + name;
    std::string text, err;
    if (!read_limited(path, text, err)) {
        say("샷 " + path + ": " + err);
        return std::nullopt;
    }
    std::optional<ProShotRecord> s = parse(text, &err);
    if (!s) say("샷 " + path + ": " + err);
    return s;
}

std::optional<ProShotRecord> ProShots::parse(const std::string& text, std::string* err) {
    auto fail = [&](const std::string& why) -> std::optional<ProShotRecord> {
        if (err) *err = why;
        return std::nullopt;
    };
    bool ok = false;
    Json::Value j = Json::parse(text, &ok);
    if (!ok) return fail("JSON이 아니에요");
    if (!j.is_object()) return fail("객체가 아니에요");
    // With the required keys confirmed first, the lookups below can use j[...] without meeting an
    // absent one.
    for (const char* k : {"id", "cue", "tip", "start", "fits", "t", "pos"})
        if (!j.contains(k)) return fail(std::string("\"") + k + "\"이(가) 없어요");

    ProShotRecord s;
    double num = 0.0;
    // The bound of 1e9 keeps the cast to int in range; 3.0 is accepted as 3, while 3.5 is refused.
    if (!finite_number(j["id"], num) || num != std::trunc(num) || std::fabs(num) > 1e9)
        return fail("\"id\"가 정수가 아니에요");
    s.id = static_cast<int>(num);
    if (!finite_number(j["cue"], num) || (num != 0.0 && num != 1.0))
        return fail("\"cue\"는 0 또는 1이어야 해요");
    s.cue = static_cast<int>(num);
    Vec2 tip;
    if (!read_point(j["tip"], tip)) return fail("\"tip\"이 숫자 두 개가 아니에요");
    // The tip offset is in ball radii, so the limit is a circle, not a square: (0.8, 0.8) has
    // length 1.13 and is refused although each part is below 1.
    if (std::hypot(tip.x, tip.y) > 1.0) return fail("\"tip\"이 공 밖이에요");
    s.side = tip.x;
    s.vert = tip.y;

    const Json::Value& st = j["start"];
    if (!st.is_array() || st.size() != 3) return fail("\"start\"가 공 세 자리가 아니에요");
    for (const Json::Value& p : st) {
        Vec2 v;
        if (!read_point(p, v)) return fail("\"start\"의 자리가 숫자 두 개가 아니에요");
        s.start.push_back(v);
    }
    std::string why;
    if (!layout_ok(s.start, &why)) return fail("\"start\": " + why);

    if (!j["fits"].is_object()) return fail("\"fits\"가 객체가 아니에요");
    for (auto it = j["fits"].begin(); it != j["fits"].end(); ++it)
        if (!it.value().is_object()) return fail("\"fits\"의 \"" + it.key() + "\"이(가) 객체가 아니에요");
    // Moved rather than copied, which leaves j["fits"] without its contents; nothing after this
    // line may read it from j.
    s.fits = std::move(j["fits"]);

    const Json::Value& tv = j["t"];
    const Json::Value& pv = j["pos"];
    if (!tv.is_array() || !pv.is_array()) return fail("\"t\"나 \"pos\"가 목록이 아니에요");
    if (tv.size() != pv.size()) return fail("\"pos\"의 줄 수가 \"t\"와 달라요");
    if (tv.size() > ProShots::MAX_SAMPLES) return fail("표본이 너무 많아요");
    for (size_t i = 0; i < tv.size(); ++i) {
        if (!finite_number(tv[i], num)) return fail("\"t\"에 숫자가 아닌 값이 있어요");
        // Equal neighbouring times are allowed, only a step backwards is refused. The searches in
        // real_at and real_path depend on this order.
        if (!s.t.empty() && num < s.t.back()) return fail("\"t\"가 오름차순이 아니에요");
        s.t.push_back(num);
        const Json::Value& row = pv[i];
        if (!row.is_array() || row.size() != 6) return fail("\"pos\"의 줄이 여섯 칸이 아니에요");
        ProShotRecord::Row r;
        // A row is x0, y0, x1, y1, x2, y2, so ball 2 sits in columns 4 and 5. A null in either
        // coordinate leaves that ball empty for the sample, and the row is still stored to keep
        // pos in step with t.
        for (int b = 0; b < 3; ++b) {
            const Json::Value& x = row[2 * b];
            const Json::Value& y = row[2 * b + 1];
            if (x.is_null() || y.is_null()) continue;  // not tracked at this sample
            Vec2 p;
            if (!finite_number(x, p.x) || !finite_number(y, p.y))
                return fail("\"pos\"에 숫자가 아닌 값이 있어요");
            r[b] = p;
        }
        s.pos.push_back(r);
    }

    s.src = Json::str(j, "src", "");
    const Json::Value& th = Json::get(j, "thick");
    s.grade = Json::str(th, "grade", "C");
    // The fallback of -1 is what thick_text reads as "no value".
    s.thick_real = Json::num(th, "real", -1.0);
    s.thick_fit = Json::num(th, "fit", -1.0);
    s.obj = Json::integer(th, "obj", -1, -1, 2);
    return s;
}
