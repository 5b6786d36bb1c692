/*
 * All draws come from one seeded engine in a fixed order, with layouts redrawn until legal, so
 * adding or reordering a draw changes the shots that follow for the same seed.
 */
#pragma once
// A seeded corpus of random three-ball shots: legal layouts, any aim, speeds 0.5-9.6 m/s, tip
// offsets inside 0.74 ball radii, cue elevations 0-30 degrees. Used by the property tests and
// the physics benchmark.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "physics/ball_state.h"
#include "physics/billiard_const.h"
#include "physics/vec.h"

struct RandomShot {
    std::vector<BallState> balls;
    int cue = 0;
    Vec2 aim;
    double speed = 0.0, side = 0.0, vert = 0.0, elev = 0.0;
};

class RandomShots {
public:
    static std::vector<RandomShot> make(int count, uint64_t seed) {
        std::mt19937_64 eng(seed);
        auto uni = [&](double a, double b) {
            // The top 53 bits over 2^53 give an evenly spaced double in [0, 1), without the
            // library-dependent results of std::uniform_real_distribution.
            return a + (b - a) * (static_cast<double>(eng() >> 11) * (1.0 / 9007199254740992.0));
        };
        const double r = BilliardConst::R;
        const double hx = BilliardConst::HALF_X - r, hy = BilliardConst::HALF_Y - r;
        std::vector<RandomShot> out;
        out.reserve(count);
        for (int n = 0; n < count; ++n) {
            RandomShot s;
            while (s.balls.size() < 3) {
                BallState b;
                b.id = static_cast<int>(s.balls.size());
                b.pos = {uni(-hx, hx), uni(-hy, hy)};
                bool free = true;
                // An overlapping candidate is dropped and both coordinates are redrawn; the extra
                // 1e-4 keeps balls from starting in contact.
                for (const BallState& o : s.balls) free = free && (o.pos - b.pos).length() > 2.0 * r + 1e-4;
                if (free) s.balls.push_back(b);
            }
            s.cue = uni(0.0, 1.0) < 0.5 ? 0 : 1;
            const double a = uni(0.0, 2.0 * M_PI);
            s.aim = {std::cos(a), std::sin(a)};
            s.speed = uni(0.5, 9.6);
            // The square root spreads tips evenly over the disc: a draw of 0.25 gives radius 0.37,
            // half the limit, enclosing a quarter of the area.
            const double tr = 0.74 * std::sqrt(uni(0.0, 1.0)), ta = uni(0.0, 2.0 * M_PI);
            s.side = tr * std::cos(ta);
            s.vert = tr * std::sin(ta);
            s.elev = uni(0.0, 30.0);
            out.push_back(std::move(s));
        }
        return out;
    }
};
