// Time per frame of the scene picture at 1920 x 864: the break layout with the cue, aim lines and the
// lens, every frame's update and GL drawing, finished on the GPU (glFinish) so the GPU's work is counted.
// The moving variant draws the simulated break with motion blur.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "bench/bench_main.h"
#include "render/table_shot.h"

namespace {

// CPU time of the whole process (the software renderer's worker threads included), seconds.
double process_cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::unique_ptr<TableShot> make(bool simple) {
    auto s = std::make_unique<TableShot>();
    std::string err;
    if (!s->init({1920, 864}, simple, &err) || !s->wait_baked()) return nullptr;
    return s;
}

void run(benchmark::State& state, bool simple, bool moving, bool cache = true) {
    auto shot = make(simple);
    if (!shot) {
        state.SkipWithError("no GL context");
        return;
    }
    shot->view()->cache_static_layers = cache;
    if (moving) shot->setup_shot(0.15, true);
    else shot->setup_scene();
    glFinish();
    const double cpu0 = process_cpu();
    for (auto _ : state) {
        shot->frame();
        glFinish();
    }
    // Work per frame summed over all threads: steadier than wall time on a shared machine.
    state.counters["cpu_ms_all_threads"] =
        (process_cpu() - cpu0) * 1000.0 / static_cast<double>(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScenePicture(benchmark::State& s) { run(s, false, false); }
void BM_ScenePictureSimple(benchmark::State& s) { run(s, true, false); }
void BM_ShotWithBlur(benchmark::State& s) { run(s, false, true); }
// The same scene with the floor and table drawn every frame (a camera that keeps moving).
void BM_ScenePictureUncached(benchmark::State& s) { run(s, false, false, false); }

}  // namespace

BENCHMARK(BM_ScenePicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScenePictureSimple)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShotWithBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScenePictureUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    return bench_main(argc, argv, "bench_table_view",
                      "당구대 장면 한 장에 드는 시간을 재요 (GPU 일 포함, 효과를 다 켠 것과 단순한 것).\n"
                      "Mesa의 소프트웨어 렌더러에서는 SDL_VIDEODRIVER=offscreen 으로 돌려요.");
}
