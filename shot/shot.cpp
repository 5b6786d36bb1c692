/*
 * Gives a shot's aim as a vector, stored or worked out from degrees.
 */
#include "shot/shot.h"

#include <cmath>
#include <numbers>

Vec2 Shot::aim_dir() const { return dir ? *dir : dir_of(aim_deg); }

Vec2 Shot::dir_of(double deg) {
    const double a = deg * std::numbers::pi / 180.0;
    return {std::cos(a), std::sin(a)};
}
