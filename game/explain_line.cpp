/*
 * Turns explanation lines into JSON and back. Writing only rounds the coordinates, while reading
 * checks type, range and count at each level and drops the entries that fail instead of refusing
 * the whole list.
 */
#include "game/explain_line.h"

#include <cmath>

namespace {

// Rounds to three decimals: 1.23456 becomes 1.235.
double snap3(double v) { return std::round(v * 1000.0) / 1000.0; }

Json::Value points_json(const std::vector<Vec2>& pts) {
    Json::Value a = Json::Value::array();
    for (const Vec2& p : pts) a.push_back(Json::Value::array({snap3(p.x), snap3(p.y)}));
    return a;
}

std::vector<Vec2> points_from(const Json::Value& a, size_t cap) {
    std::vector<Vec2> out;
    if (!a.is_array()) return out;
    for (const auto& p : a) {
        // The cap counts accepted points, so skipped entries use up none of it.
        if (out.size() >= cap) break;
        if (!p.is_array() || p.size() != 2) continue;
        // A value that is no number falls back to NAN, which the finite check below drops.
        double x = Json::as_num(p[0], NAN), y = Json::as_num(p[1], NAN);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        if (std::fabs(x) > ExplainLine::LIMIT_X || std::fabs(y) > ExplainLine::LIMIT_Y) continue;
        out.push_back({x, y});
    }
    return out;
}

}  // namespace

Json::Value ExplainLine::to_json() const {
    Json::Value j = Json::Value::object();
    j["kind"] = kind;
    j["pts"] = points_json(pts);
    j["nums"] = points_json(nums);
    return j;
}

Json::Value ExplainLine::list_to_json(const std::vector<ExplainLine>& lines) {
    Json::Value a = Json::Value::array();
    for (const auto& l : lines) a.push_back(l.to_json());
    return a;
}

std::vector<ExplainLine> ExplainLine::lines_from_json(const Json::Value& list) {
    std::vector<ExplainLine> out;
    if (!list.is_array()) return out;
    for (const auto& item : list) {
        if (static_cast<int>(out.size()) >= MAX_LINES) break;
        if (!item.is_object()) continue;
        ExplainLine l;
        l.kind = Json::str(item, "kind", "cue");
        l.pts = points_from(Json::get(item, "pts"), MAX_POINTS);
        l.nums = points_from(Json::get(item, "nums"), MAX_NUMS);
        // An object with no usable points still gives a line, and it counts towards MAX_LINES.
        out.push_back(std::move(l));
    }
    return out;
}
