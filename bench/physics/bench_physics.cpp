// Simulator speed: whole shots over a fixed seeded corpus (exact and fast cushion steps), the
// break shot, frame building per simulated second, and single cushion impacts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/bench_main.h"
#include "physics/billiard_sim.h"
#include "physics/collisions.h"
#include "physics/random_shots.h"

namespace {

constexpr int CORPUS = 1000;
constexpr uint64_t SEED = 4242;

const std::vector<RandomShot>& corpus() {
    static const std::vector<RandomShot> shots = RandomShots::make(CORPUS, SEED);
    return shots;
}

// The opening layout (starter's cue ball white, on the +y side) and a break at the red ball.
RandomShot break_shot() {
    RandomShot s;
    BallState w, y, r;
    w.id = 0;
    w.pos = {-0.71, 0.1825};
    y.id = 1;
    y.pos = {-0.71, 0.0};
    r.id = 2;
    r.pos = {0.71, 0.0};
    s.balls = {w, y, r};
    s.cue = 0;
    // Aimed at the red ball's left edge, half a ball thin, with running side.
    Vec2 to_red = (r.pos - w.pos).normalized();
    s.aim = (to_red + Vec2{-to_red.y, to_red.x} * 0.015).normalized();
    s.speed = 4.5;
    s.side = 0.3;
    s.vert = 0.1;
    s.elev = 5.0;
    return s;
}

ShotResult simulate(const BilliardSim& sim, const RandomShot& s, double frame_dt = 0.0) {
    return sim.simulate_shot(s.balls, s.cue, s.aim, s.speed, s.side, s.vert, s.elev, frame_dt);
}

BilliardSim make_sim(int steps) {
    PhysicsParams p;
    p.cushion_steps = steps;
    return BilliardSim(p);
}

// One iteration simulates the whole corpus; each shot is timed on its own for the median.
void BM_CorpusShot(benchmark::State& state) {
    const BilliardSim sim = make_sim(static_cast<int>(state.range(0)));
    std::vector<double> us(CORPUS);
    double events = 0.0;
    for (auto _ : state) {
        events = 0.0;
        for (int n = 0; n < CORPUS; ++n) {
            auto t0 = std::chrono::steady_clock::now();
            ShotResult r = simulate(sim, corpus()[n]);
            auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(r.duration);
            us[n] = std::chrono::duration<double, std::micro>(t1 - t0).count();
            events += static_cast<double>(r.events.size());
        }
    }
    std::sort(us.begin(), us.end());
    double mean = 0.0;
    for (double u : us) mean += u;
    state.counters["median_us"] = us[CORPUS / 2];
    state.counters["p90_us"] = us[CORPUS * 9 / 10];
    state.counters["mean_us"] = mean / CORPUS;
    state.counters["events_per_shot"] = events / CORPUS;
    state.SetItemsProcessed(state.iterations() * CORPUS);
}
BENCHMARK(BM_CorpusShot)->Arg(400)->Arg(100)->ArgName("cushion_steps")->Unit(benchmark::kMillisecond);

void BM_BreakShot(benchmark::State& state) {
    const BilliardSim sim = make_sim(static_cast<int>(state.range(0)));
    const RandomShot s = break_shot();
    size_t events = 0;
    for (auto _ : state) {
        ShotResult r = simulate(sim, s);
        events = r.events.size();
        benchmark::DoNotOptimize(r.duration);
    }
    state.counters["events_per_shot"] = static_cast<double>(events);
}
BENCHMARK(BM_BreakShot)->Arg(400)->Arg(100)->ArgName("cushion_steps")->Unit(benchmark::kMicrosecond);

// Frames at 1/60 s; the figure is microseconds per simulated second of shot.
void BM_BuildFrames(benchmark::State& state) {
    const BilliardSim sim;
    std::vector<ShotResult> results;
    double seconds = 0.0;
    results.push_back(simulate(sim, break_shot()));
    for (int n = 0; n < 20; ++n) results.push_back(simulate(sim, corpus()[n]));
    for (const ShotResult& r : results) seconds += r.duration;
    double us = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (ShotResult& r : results) {
            r.build_frames(1.0 / 60.0);
            benchmark::DoNotOptimize(r.frames.data());
        }
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["us_per_sim_second"] = us / (static_cast<double>(state.iterations()) * seconds);
    state.counters["sim_seconds"] = seconds;
}
BENCHMARK(BM_BuildFrames)->Unit(benchmark::kMillisecond);

// One rolling ball with side spin hitting the +y cushion at 40 degrees, 3 m/s.
void BM_BallCushion(benchmark::State& state) {
    PhysicsParams p;
    p.cushion_steps = static_cast<int>(state.range(0));
    const CushionSegment& c = p.table.cushions[2];
    BallPhys b0 = BallPhys::at(0, 0.2, 0.68);
    const double a = 40.0 * M_PI / 180.0, v = 3.0;
    b0.vx = v * std::cos(a);
    b0.vy = v * std::sin(a);
    b0.wx = -b0.vy / b0.r;
    b0.wy = b0.vx / b0.r;
    b0.wz = 40.0;
    b0.classify();
    for (auto _ : state) {
        BallPhys b = b0;
        benchmark::DoNotOptimize(Collisions::ball_cushion(b, c, p));
        benchmark::DoNotOptimize(b.vx);
    }
}
BENCHMARK(BM_BallCushion)->Arg(100)->Arg(400)->ArgName("cushion_steps")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, "bench_physics",
                      "씨앗으로 만든 무작위 샷 모음, 초구, 프레임과 충돌로 시뮬레이터의 빠르기를 재요.");
}
