/*
 * Turns a cloth level into its name, its preset and its roll distance relative to the reference
 * level. Lookups by level go through clamp_level, so a number out of range lands on the nearest
 * end instead of outside a table. The distances are measured by running the shot simulator:
 * distance_pct calls roll_length for the levels once and afterwards only reads the stored figures.
 */
#include "shot/cloth_levels.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "physics/billiard_sim.h"

int ClothLevels::clamp_level(int i) { return std::clamp(i, 0, COUNT - 1); }

std::string ClothLevels::level_name(int i) { return NAMES[clamp_level(i)]; }

ClothParams ClothLevels::params(int i) {
    switch (clamp_level(i)) {
        case 0: return ClothParams::fast();
        case 2: return ClothParams::slow();
        default: return ClothParams::normal();
    }
}

// Old step 5 gives level 2; -3 is first clamped to step 0 and gives level 0.
int ClothLevels::from_old7(int i) { return OLD7[std::clamp(i, 0, static_cast<int>(OLD7.size()) - 1)]; }

int ClothLevels::level_for_name(std::string_view name) {
    if (name == "fastest" || name == "fast") return 0;
    if (name == "normal") return 1;
    if (name == "slow") return 2;
    return DEFAULT;
}

double ClothLevels::roll_length(const ClothParams& cloth, double v) {
    if (!std::isfinite(v)) return 0.0;
    const BilliardSim sim(PhysicsParams::with_cloth(cloth));
    BallState ball;
    ball.id = 0;
    ball.pos = Vec2(-1.0, 0.1);
    const ShotResult res = sim.simulate_shot({ball}, 0, Vec2(1.0, 0.2).normalized(), v, 0.0, 0.0, 0.0, 0.0);
    // Straight distances between samples every 0.02 s; the last sample lies exactly at the end.
    constexpr double STEP = 0.02;
    double length = 0.0;
    Vec2 prev = ball.pos;
    double prev_t = 0.0;
    for (int n = 1; prev_t < res.duration; ++n) {
        // For a duration of 0.05 the samples fall at 0.02, 0.04 and 0.05. The min also ends the
        // loop, since prev_t then equals the duration.
        const double t = std::min(n * STEP, res.duration);
        const BallPhys b = res.ball_at(0, t);
        const Vec2 p(b.px, b.py);
        length += (p - prev).length();
        prev = p;
        prev_t = t;
    }
    return length;
}

double ClothLevels::distance_pct(int i) {
    static std::once_flag once;
    static std::array<double, COUNT> pct{};
    std::call_once(once, [] {
        const double base = roll_length(params(REFERENCE), 2.0);
        for (int k = 0; k < COUNT; ++k) {
            // Written as !(base > 0.0) so that a base that is not a number is caught too, before
            // it is divided by.
            if (k == REFERENCE || !(base > 0.0)) pct[k] = 100.0;  // exactly, whatever the rounding of x / x
            else pct[k] = 100.0 * roll_length(params(k), 2.0) / base;
        }
    });
    return pct[clamp_level(i)];
}
