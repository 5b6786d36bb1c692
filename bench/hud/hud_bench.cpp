// Cost of cutting a text to a width with "…" (Hud::fit_text), as the match chat, the HUD band and the
// match panel do for every shown line in every frame: Korean texts of growing length into a 900-unit
// line at size 28, the match chat's widest line.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/font.h"
#include "game/hud/hud.h"
#include "ui/app_fonts.h"

namespace {

void BM_FitTextKorean(benchmark::State& st) {
    auto font = AppFonts::body();
    if (!font) {
        st.SkipWithError("no body font");
        return;
    }
    std::string text;
    for (int64_t i = 0; i < st.range(0); ++i) text += i % 7 == 6 ? " " : "가";
    for (auto _ : st) benchmark::DoNotOptimize(Hud::fit_text(*font, text, 28, 900));
    st.SetComplexityN(st.range(0));
}
BENCHMARK(BM_FitTextKorean)
    ->Arg(20)
    ->Arg(120)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(104000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
