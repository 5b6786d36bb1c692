#pragma once
// The main of each benchmark program: Google Benchmark's own options are taken as usual, "--help" and
// "-h" print the program's usage (what it measures, then those options) and end with status 0, and any
// other argument is refused with a line naming it, the usage and status 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

namespace bench_usage {
inline const char* name = "";
inline const char* about = "";
inline void print() {
    std::printf("사용법: %s [Google Benchmark 옵션]\n%s\n", name, about);
    benchmark::PrintDefaultHelp();
    std::fflush(stdout);
}
}  // namespace bench_usage

inline int bench_main(int argc, char** argv, const char* name, const char* about) {
    bench_usage::name = name;
    bench_usage::about = about;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            bench_usage::print();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv, bench_usage::print);
    if (argc > 1) {
        std::printf("알 수 없는 인자: %s\n", argv[1]);
        bench_usage::print();
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
