/*
 * Turns a "shot" message into a ShotAsk, checking as it goes and returning at the first unusable
 * field. Fields read before a failure stay filled in, so a caller must look at error before it
 * uses the rest.
 */
#include "server/referee.h"

#include <algorithm>
#include <cmath>

Referee::ShotAsk Referee::read_shot(const NetProtocol::Value& m) {
    ShotAsk a;
    long long seq = 0;
    if (!Json::has(m, "seq")) {
        a.error = "샷 순서 번호가 없어요";
        return a;
    }
    const Json::Value& sv = Json::get(m, "seq");
    if (!sv.is_number() || !std::isfinite(sv.get<double>()) || sv.get<double>() < 0.0 ||
        sv.get<double>() > 1e9) {
        a.error = "샷 순서 번호가 잘못됐어요";
        return a;
    }
    // The range check above comes first because casting an out-of-range double is undefined; 1e9
    // also fits an int. A fraction is cut off, so 3.7 becomes 3.
    seq = static_cast<long long>(std::trunc(sv.get<double>()));
    a.seq = static_cast<int>(seq);
    a.error = NetProtocol::check_shot(m);
    if (!a.error.empty()) return a;
    a.input.shot.aim_deg = Json::num(m, "aim_deg", 0.0);
    a.input.shot.speed = Json::num(m, "speed", 0.0);
    a.input.shot.side = Json::num(m, "side", 0.0);
    a.input.shot.vert = Json::num(m, "vert", 0.0);
    a.input.shot.elevation_deg = Json::num(m, "elev", 0.0);
    a.input.shot.stroke = static_cast<int>(std::trunc(Json::num(m, "stroke", 0.0)));
    const double power = Json::num(m, "power", 0.5);
    a.input.power = std::clamp(power, 0.0, 1.0);
    if (Json::has(m, "break_side")) {
        const Json::Value& b = Json::get(m, "break_side");
        if (!b.is_number() || !std::isfinite(b.get<double>())) {
            a.error = "브레이크 방향이 잘못됐어요";
            return a;
        }
        // Only the sign counts: -0.3 gives -1.0, and 0 gives 1.0. Without the field, break_side
        // stays empty.
        a.break_side = b.get<double>() < 0.0 ? -1.0 : 1.0;
    }
    return a;
}
