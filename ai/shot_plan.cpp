/*
 * Turns a candidate shot into the forms others need: a Shot to simulate, a text key for its
 * inputs, and Korean display lines. copy and key deal with the six inputs alone, while
 * summary_lines and miss_words also read what an evaluation stored.
 */
#include "ai/shot_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/angle.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

// The result holds at most 255 bytes; strings must arrive as c_str() because the arguments pass
// through C varargs.
std::string fmt(const char* f, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

int round_int(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

ShotPlan ShotPlan::copy() const {
    // Evaluation fields keep their defaults, so a variant does not inherit its source's score,
    // safety or order.
    ShotPlan p;
    p.aim_deg = aim_deg;
    p.power = power;
    p.side = side;
    p.vert = vert;
    p.elevation_deg = elevation_deg;
    p.stroke = stroke;
    return p;
}

Shot ShotPlan::shot() const {
    Shot s;
    s.stroke = stroke;
    s.aim_deg = aim_deg;
    s.speed = ShotInput::speed_for_power(power) * StrokeType::speed_mul(stroke);
    s.side = side;
    s.vert = vert;
    s.elevation_deg = elevation_deg;
    return s;
}

std::string ShotPlan::key() const {
    // Inputs that agree after this rounding share a key, and ShotSearch then reuses one stored
    // evaluation for them.
    return fmt("%.4f|%.4f|%.4f|%.4f|%.3f|%d", aim_deg, power, side, vert, elevation_deg, stroke);
}

std::string ShotPlan::tip_words(double s, double v) {
    std::string out;
    if (std::fabs(s) >= 0.05) out = s > 0.0 ? "오른쪽" : "왼쪽";
    if (std::fabs(v) >= 0.05) {
        if (!out.empty()) out += " ";
        out += v > 0.0 ? "위" : "아래";
    }
    return out.empty() ? "가운데" : out;
}

std::string ShotPlan::signed_text(double v) {
    std::string s = fmt("%+.2f", v);
    if (!s.empty() && s[0] == '-') s = "\u2212" + s.substr(1);
    return s;
}

std::vector<std::string> ShotPlan::summary_lines(double base_aim, const std::string& stroke_name) const {
    const int bar_pct = round_int(ShotInput::plan_to_bar(power) * 100.0);
    std::string line1 = fmt("힘 %d%% · 당점 %s (옆 %s, 위 %s)", bar_pct, tip_words(side, vert).c_str(),
                            signed_text(side).c_str(), signed_text(vert).c_str());
    const double d = wrap180(aim_deg - base_aim);
    // A difference below 0.005 would print as zero at two decimals, so words replace it.
    std::string aim_text = std::fabs(d) < 0.005 ? std::string("겨냥 그대로") : "겨냥 " + signed_text(d) + "°";
    std::string line2 =
        fmt("기울기 %d° · 스트록 %s · %s", round_int(elevation_deg), stroke_name.c_str(), aim_text.c_str());
    if (safety >= 0.0) line2 += fmt(" · 안전도 %d%%", round_int(safety * 100.0));
    return {line1, line2};
}

std::string ShotPlan::miss_words() const {
    // Tested first because _score leaves closest infinite once the second ball is hit.
    if (second_hit && !scored) return fmt("두 번째 공 전에 쿠션 %d번뿐", cushions);
    if (std::isfinite(closest)) {
        // A 3 mm gap rounds to 0 cm, which would read as a hit, so 1 cm is the least shown.
        const int cm = std::max(1, round_int(closest * 100.0));
        return fmt("쿠션 %d번 뒤 두 번째 공과 %d cm 차이", cushions, cm);
    }
    if (first_id < 0) return "공을 하나도 못 맞힘";
    return fmt("쿠션 %d번 (%s)", cushions, reason.c_str());
}
