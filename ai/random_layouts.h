#pragma once
// Seeded random legal three-ball layouts for the AI's tests, benchmark and bench tool: each ball
// uniform inside the cushions with a 5 mm margin, centres at least 2R + 5 mm apart (a ball that does
// not fit is drawn again). The same seed gives the same layouts everywhere.
#include <cstdint>
#include <vector>

#include "physics/ball_state.h"

std::vector<std::vector<BallState>> random_layouts(int n, uint64_t seed);
