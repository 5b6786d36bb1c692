// Reading cost of the plain file formats: a settings file with many keys (each read must stay
// linear in the file, so a huge file costs milliseconds, not minutes) and JSON documents.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_main.h"
#include "engine/core/config_file.h"
#include "engine/core/json.h"

namespace {

std::string settings_text(int keys, int per_section) {
    std::string t;
    for (int i = 0; i < keys; ++i) {
        if (i % per_section == 0) t += "[s" + std::to_string(i / per_section) + "]\n";
        t += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    }
    return t;
}

// One section holding every key: the worst case for a lookup by scanning.
void BM_ConfigParseOneSection(benchmark::State& st) {
    const std::string text = settings_text(static_cast<int>(st.range(0)), 1 << 30);
    for (auto _ : st) {
        ConfigFile f;
        benchmark::DoNotOptimize(f.parse(text));
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
    st.SetComplexityN(st.range(0));
}
BENCHMARK(BM_ConfigParseOneSection)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Many small sections: the worst case for a section lookup by scanning.
void BM_ConfigParseManySections(benchmark::State& st) {
    const std::string text = settings_text(static_cast<int>(st.range(0)), 2);
    for (auto _ : st) {
        ConfigFile f;
        benchmark::DoNotOptimize(f.parse(text));
    }
    st.SetComplexityN(st.range(0));
}
BENCHMARK(BM_ConfigParseManySections)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_JsonParseDeepRefused(benchmark::State& st) {
    const std::string text = std::string(static_cast<size_t>(st.range(0)), '[') +
                             std::string(static_cast<size_t>(st.range(0)), ']');
    for (auto _ : st) {
        bool ok = true;
        benchmark::DoNotOptimize(Json::parse(text, &ok));
    }
}
BENCHMARK(BM_JsonParseDeepRefused)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_main(argc, argv, "bench_core",
                      "설정 파일과 JSON 문서를 읽는 시간을 재요 (목표: 파일 크기에 비례).");
}
