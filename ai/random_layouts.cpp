/*
 * Draws three-ball layouts by rejection sampling from one generator that runs on through the whole
 * list, so a larger n with the same seed extends the list without changing its start.
 */
#include "ai/random_layouts.h"

#include "ai/shot_search.h"
#include "engine/core/rng.h"

std::vector<std::vector<BallState>> random_layouts(int n, uint64_t seed) {
    constexpr double R = ShotSearch::R;
    Rng rng(seed);
    const double hx = 1.42 - R - 0.005, hy = 0.71 - R - 0.005;
    std::vector<std::vector<BallState>> out;
    out.reserve(n > 0 ? n : 0);
    for (int k = 0; k < n; ++k) {
        std::vector<BallState> balls;
        while (balls.size() < 3) {
            BallState b;
            b.id = static_cast<int>(balls.size());
            // Braced initialisation evaluates left to right, which fixes x as the first draw.
            b.pos = {rng.uniform(-hx, hx), rng.uniform(-hy, hy)};
            bool ok = true;
            for (const BallState& o : balls)
                if ((o.pos - b.pos).length() < 2.0 * R + 0.005) ok = false;
            if (ok) balls.push_back(b);
        }
        out.push_back(std::move(balls));
    }
    return out;
}
