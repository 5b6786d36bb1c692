/*
 * Keeps the player's shot within its ranges and converts between bar value, planning power and
 * speed. The nudges and set_aim_point end in the absolute setters, so limits and the `changed`
 * event are handled there. shot_at packs the current state into a Shot for a given bar value.
 */
#include "shot/shot_input.h"

#include <algorithm>
#include <cmath>

#include "physics/physics_params.h"
#include "shot/stroke_type.h"

namespace {

double clamp01(double p) {
    // Tested first because std::clamp passes a value that is not a number straight through.
    if (std::isnan(p)) return 0.0;
    return std::clamp(p, 0.0, 1.0);
}

double snap_hundredth(double d) { return std::round(d * 100.0) / 100.0; }

constexpr double RAD_TO_DEG = 180.0 / 3.14159265358979323846;

}  // namespace

void ShotInput::set_aim_deg(double d) {
    if (d >= -180.0 && d < 180.0) {
        aim_deg = d;  // already in range: kept exactly (the shift by 180 would round off low bits)
    } else if (std::isfinite(d)) {
        // 270 becomes fmod(450, 360) = 90 and then -90; -190 becomes -10, is lifted to 350 and
        // ends as 170.
        double m = std::fmod(d + 180.0, 360.0);
        if (m < 0.0) m += 360.0;
        if (m >= 360.0) m -= 360.0;  // -1e-17 + 360 rounds to 360
        aim_deg = m - 180.0;
    }
    changed.emit();
}

void ShotInput::nudge_aim_deg(double d) { set_aim_deg(snap_hundredth(aim_deg + d)); }

void ShotInput::set_aim_point(Vec2 cue, Vec2 point) {
    const double dx = point.x - cue.x;
    const double dy = point.y - cue.y;
    const double dist = std::hypot(dx, dy);
    if (!(dist >= 4.0 * R)) return;  // too close (or not a number): the direction is not meaningful
    set_aim_deg(snap_hundredth(std::atan2(dy, dx) * RAD_TO_DEG));
}

Vec2 ShotInput::aim_dir() const {
    const double a = aim_deg / RAD_TO_DEG;
    return Vec2(std::cos(a), std::sin(a));
}

void ShotInput::set_tip(double s, double v, bool do_clamp) {
    if (std::isfinite(s) && std::isfinite(v)) {
        if (do_clamp) {
            const double lim = tip_limit();
            const double len = std::hypot(s, v);
            // Both parts shrink by one factor, so the direction stays: with a limit of 0.74, (0.9,
            // 1.2) has length 1.5 and becomes about (0.444, 0.592).
            if (len > lim) {
                s *= lim / len;
                v *= lim / len;
            }
        }
        side = s;
        vert = v;
    }
    changed.emit();
}

void ShotInput::nudge_tip(double ds, double dv) { set_tip(side + ds, vert + dv); }

void ShotInput::set_elevation(double d) {
    if (!std::isnan(d)) elevation_deg = std::clamp(d, 0.0, ELEV_MAX);
    changed.emit();
}

void ShotInput::set_power(double p) {
    if (!std::isnan(p)) power = std::clamp(p, 0.0, 1.0);
    changed.emit();
}

void ShotInput::set_stroke(int k) {
    stroke = StrokeType::clamp_kind(k);
    changed.emit();
}

double ShotInput::tip_limit() {
    // Fixed on first use; the initialisation of a function-local static is thread-safe.
    static const double limit = PhysicsParams().miscue_limit - 0.01;
    return limit;
}

double ShotInput::speed() const { return speed_at(power); }

double ShotInput::speed_at(double p) const { return bar_speed(p) * StrokeType::speed_mul(stroke); }

Shot ShotInput::shot() const { return shot_at(power); }

Shot ShotInput::shot_at(double p) const {
    Shot s;
    s.stroke = stroke;
    s.aim_deg = aim_deg;
    s.speed = speed_at(p);
    s.side = side;
    s.vert = vert;
    s.elevation_deg = elevation_deg;
    // With `dir` filled, Shot::aim_dir returns this very vector and does not convert aim_deg
    // again.
    s.dir = aim_dir();
    return s;
}

double ShotInput::speed_for_power(double p) {
    p = clamp01(p);
    return POWER_V_MAX * p * p;
}

double ShotInput::bar_speed(double p) {
    p = clamp01(p);
    return linear.load() ? BAR_V_MAX * p : BAR_V_MAX * p * p;
}

double ShotInput::bar_for_speed(double v) {
    const double r = clamp01(v / BAR_V_MAX);
    // 2.4 m/s is a quarter of 9.6: bar 0.25 when linear, 0.5 on the square curve.
    return linear.load() ? r : std::sqrt(r);
}

double ShotInput::plan_to_bar(double pp) { return bar_for_speed(speed_for_power(pp)); }

double ShotInput::bar_to_plan(double bp) {
    // Bar 1 gives 9.6 m/s, a ratio of 1.2 that is cut to 1, so bar values faster than 8 m/s do not
    // survive a trip through plan_to_bar.
    return std::sqrt(std::min(1.0, std::max(0.0, bar_speed(bp) / POWER_V_MAX)));
}
