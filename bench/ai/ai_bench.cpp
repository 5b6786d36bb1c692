// Microseconds per fast and exact evaluation of the shot search, milliseconds per think per level.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_brain.h"
#include "ai/random_layouts.h"
#include "ai/shot_search.h"
#include "bench/bench_main.h"
#include "engine/core/rng.h"
#include "physics/physics_params.h"
#include "rules/match_state.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"

namespace {

constexpr double R = ShotSearch::R;

std::shared_ptr<const PhysicsParams> params() {
    static const auto p = std::make_shared<const PhysicsParams>(
        PhysicsParams::with_cloth(ClothLevels::params(ClothLevels::DEFAULT)));
    return p;
}

std::vector<BallState> rack() {
    const auto p = MatchState::break_positions(0, 1.0);
    std::vector<BallState> balls(3);
    for (int i = 0; i < 3; ++i) {
        balls[i].id = i;
        balls[i].pos = p[i];
    }
    return balls;
}

// The grid of the search around the self-check aim; every call gets a new key (aim moved by
// 0.0001 deg per round) so each one is really simulated.
std::vector<ShotPlan> grid() {
    std::vector<ShotPlan> g;
    for (double pw : ShotSearch::GRID_POWER)
        for (double sd : ShotSearch::GRID_SIDE)
            for (double vt : ShotSearch::GRID_VERT) {
                ShotPlan p;
                p.aim_deg = -74.6;
                p.power = pw;
                p.side = sd;
                p.vert = vt;
                g.push_back(p);
            }
    return g;
}

void BM_EvalFast(benchmark::State& state) {
    const auto g = grid();
    auto s = std::make_unique<ShotSearch>();
    s->setup(rack(), 0, g[0], params());
    long i = 0;
    for (auto _ : state) {
        if (i > 0 && i % 20000 == 0) {  // keep the key map small
            state.PauseTiming();
            s = std::make_unique<ShotSearch>();
            s->setup(rack(), 0, g[0], params());
            state.ResumeTiming();
        }
        ShotPlan p = g[i % g.size()];
        p.aim_deg += 0.0001 * static_cast<double>(i / static_cast<long>(g.size()) % 5000);
        benchmark::DoNotOptimize(s->eval_fast(p, -1));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvalFast)->Unit(benchmark::kMicrosecond);

void BM_EvalExact(benchmark::State& state) {
    const auto g = grid();
    ShotSearch s;
    s.setup(rack(), 0, g[0], params());
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.eval_exact(g[i++ % g.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvalExact)->Unit(benchmark::kMicrosecond);

// One think with the level's real limits, over a rotation of seeded random layouts.
void BM_Think(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    static const auto lays = random_layouts(32, 7);
    size_t i = 0;
    for (auto _ : state) {
        AiBrain b(level, static_cast<int64_t>(i));
        benchmark::DoNotOptimize(b.think(lays[i % lays.size()], 0, params()));
        ++i;
    }
}
BENCHMARK(BM_Think)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, "bench_ai",
                      "샷 찾기의 빠른 평가와 정확한 평가, AI 단계마다 생각 한 번에 드는 시간을 재요.");
}
