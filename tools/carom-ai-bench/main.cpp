// carom-ai-bench [--level 0..4|all] [--layouts N] [--seed S] [--threads T] [--json]
//
// Makes N seeded random legal layouts (cue ball 0, not a break), lets the brain of each requested
// level think on each (brain seed = layout index, normal cloth) and reports per level: the share of
// plans marked scored, the share of those that score when replayed exactly through the stroke
// simulator with the same input, the share that score after the execution error, think time
// percentiles, evaluations per think and evaluations per second. Thinks run without time limits
// (evaluation budgets only), so every figure but the timings is the same for any --threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_brain.h"
#include "ai/random_layouts.h"
#include "ai/shot_search.h"
#include "engine/core/rng.h"
#include "engine/core/usage.h"
#include "engine/core/worker.h"
#include "physics/billiard_sim.h"
#include "physics/cloth_params.h"
#include "physics/physics_params.h"
#include "rules/shot_road.h"
#include "shot/stroke_type.h"

namespace {

constexpr const char* TAG = "[AI 벤치]";
const Usage USAGE(
    "사용법: carom-ai-bench [--level=0..4|all] [--layouts=N] [--seed=S] [--threads=T] [--json]\n"
    "  --level=0..4|all   생각할 AI 단계 (기본 all)\n"
    "  --layouts=N        씨앗으로 만드는 무작위 배치 수 (기본 100)\n"
    "  --seed=S           배치의 씨앗 (기본 1)\n"
    "  --threads=T        동시에 생각하는 스레드 (기본 코어 수, 8까지)\n"
    "  --json             JSON 한 덩이로 알리기\n"
    "단계마다 득점으로 본 계획의 몫, 그대로 다시 쳐서 들어간 몫, 실행 오차를 넣고 들어간 몫, 생각 시간,\n"
    "생각 한 번의 평가 수와 초당 평가 수를 알려요. 값은 \"--key value\" 로도 줄 수 있어요.\n");
constexpr double R = ShotSearch::R;

// The threads value here only stands until parse_args puts the machine's own default in its place,
// before it reads any argument.
struct Options {
    std::vector<int> levels{0, 1, 2, 3, 4};
    int layouts = 100;
    uint64_t seed = 1;
    int threads = 1;
    bool json = false;
};

// Accepts s only when the whole text is one decimal number within lo..hi, and leaves out untouched
// otherwise. strtoll reports overflow through errno alone, so errno is cleared first; the end
// pointer catches trailing text, so "12x" stops at the x and is refused.
bool parse_int(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Returns false (after printing one line) on a bad argument.
bool parse_args(int argc, char** argv, Options& o) {
    // hardware_concurrency() may answer 0 when the count is unknown, which becomes 1 here. A
    // 16-core machine gets 8 by default; an explicit --threads may go up to 256.
    const int hw = static_cast<int>(std::thread::hardware_concurrency());
    o.threads = std::clamp(hw > 0 ? hw : 1, 1, 8);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) != 0) {
            USAGE.refuse(std::string(TAG) + " 알 수 없는 인자: " + a);
            return false;
        }
        // "--seed=5" splits into key "seed" and val "5". has_val is kept apart from val so that
        // "--seed=" counts as an empty value, which parse_int refuses, instead of swallowing the
        // next argument.
        std::string key = a.substr(2), val;
        bool has_val = false;
        if (const size_t eq = key.find('='); eq != std::string::npos) {
            val = key.substr(eq + 1);
            key = key.substr(0, eq);
            has_val = true;
        }
        // Handled before the value check, so the switch never takes the argument after it as its
        // value.
        if (key == "json") {
            o.json = true;
            continue;
        }
        if (key != "level" && key != "layouts" && key != "seed" && key != "threads") {
            USAGE.refuse(std::string(TAG) + " 알 수 없는 인자: --" + key);
            return false;
        }
        if (!has_val) {
            if (i + 1 >= argc) {
                std::printf("%s --%s 에 값이 없음\n", TAG, key.c_str());
                return false;
            }
            // Moves the loop's own index on, so the value is not read again as an option. In
            // "--seed --json" the value is "--json", which is not a number and ends the parse.
            val = argv[++i];
        }
        long long v = 0;
        if (key == "level") {
            if (val == "all") {
                o.levels = {0, 1, 2, 3, 4};
            } else if (parse_int(val, 0, 4, v)) {
                o.levels = {static_cast<int>(v)};
            } else {
                std::printf("%s --level 은 0..4 또는 all: %s\n", TAG, val.c_str());
                return false;
            }
        } else if (key == "layouts") {
            if (!parse_int(val, 1, 1000000, v)) {
                std::printf("%s --layouts 는 1 이상의 정수: %s\n", TAG, val.c_str());
                return false;
            }
            o.layouts = static_cast<int>(v);
        } else if (key == "seed") {
            // The range keeps the number non-negative and inside long long, so the cast to
            // uint64_t below preserves it.
            if (!parse_int(val, 0, (1LL << 62), v)) {
                std::printf("%s --seed 는 0 이상의 정수: %s\n", TAG, val.c_str());
                return false;
            }
            o.seed = static_cast<uint64_t>(v);
        } else {
            if (!parse_int(val, 1, 256, v)) {
                std::printf("%s --threads 는 1..256: %s\n", TAG, val.c_str());
                return false;
            }
            o.threads = static_cast<int>(v);
        }
    }
    return true;
}

bool scores_exactly(const BilliardSim& sim, const std::vector<BallState>& balls, const ShotPlan& p) {
    return ShotRoad::play(sim, balls, 0, false, p.shot(), 0.0).verdict.scored;
}

// Result of one layout. The worker that drew the layout's index is the only writer of its slot, so
// the slots need no lock.
struct One {
    bool found = false, recheck = false, played = false;
    double ms = 0.0;
    int fast = 0, exact = 0;
};

// found, recheck and played are shares from 0 to 1; fast and exact are means per layout; p50 and
// p95 are milliseconds.
struct LevelFigures {
    int level = 0;
    double found = 0, recheck = 1, played = 0, p50 = 0, p95 = 0, fast = 0, exact = 0, eps = 0;
};

// Nearest-rank percentile: the answer is one of the measured values, not an interpolation. Five
// values with q = 0.5 give ceil(2.5) = 3, the third smallest; four give rank 2, the lower of the
// middle pair. v is a copy, so sorting leaves the caller's order alone. The lower clamp keeps q =
// 0 from indexing before the start.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// Threads share the layouts by drawing indices from one counter. Each result goes to the slot of
// its layout, so the totals do not depend on which thread took which layout or in what order they
// finished.
LevelFigures run_level(int level, const std::vector<std::vector<BallState>>& lays,
                       const std::shared_ptr<const PhysicsParams>& params, int threads) {
    std::vector<One> res(lays.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        const BilliardSim sim(params);
        for (;;) {
            // fetch_add hands each index out once. Every thread ends by drawing one index past the
            // last layout, so the counter finishes above lays.size().
            const size_t i = next.fetch_add(1);
            if (i >= lays.size()) break;
            // A new brain per layout, seeded by the layout's index, keeps anything left from an
            // earlier think out of this one. Reusing a brain within a thread could make results
            // depend on the scheduling.
            AiBrain brain(level, static_cast<int64_t>(i));
            brain.unlimited_time = true;
            const ShotPlan plan = brain.think(lays[i], 0, params, StrokeType::NORMAL);
            One& o = res[i];
            o.ms = brain.last_ms;
            o.fast = brain.last_evals;
            o.exact = brain.last_exact;
            o.found = plan.scored;
            // Only plans marked scored are replayed here, so the recheck count cannot exceed the
            // found count. The replay with error below runs for every plan, including those not
            // marked scored.
            o.recheck = plan.scored && scores_exactly(sim, lays[i], plan);
            o.played = scores_exactly(sim, lays[i], brain.with_error(plan));
        }
    };
    {
        // work holds references to this function's locals, and the totals below read res without a
        // lock. All workers must therefore have finished by the time this scope closes and ws is
        // destroyed.
        std::vector<std::unique_ptr<Worker>> ws;
        for (int t = 0; t < threads; ++t) {
            ws.push_back(std::make_unique<Worker>());
            ws.back()->start(work);
        }
    }
    LevelFigures f;
    f.level = level;
    int found = 0, rechecked = 0, played = 0;
    long long fast = 0, exact = 0;
    double total_ms = 0.0;
    std::vector<double> times;
    for (const One& o : res) {
        found += o.found;
        rechecked += o.recheck;
        played += o.played;
        fast += o.fast;
        exact += o.exact;
        total_ms += o.ms;
        times.push_back(o.ms);
    }
    // parse_args demands at least one layout, which keeps the divisions by n defined.
    const double n = static_cast<double>(res.size());
    f.found = found / n;
    // Measured against the found plans, not all layouts: with 100 layouts, 60 found and 57
    // confirmed, found is 0.6 and recheck 0.95. With nothing found there is no plan to contradict,
    // and the share is 1.
    f.recheck = found > 0 ? static_cast<double>(rechecked) / found : 1.0;
    f.played = played / n;
    f.p50 = percentile(times, 0.5);
    f.p95 = percentile(times, 0.95);
    f.fast = static_cast<double>(fast) / n;
    f.exact = static_cast<double>(exact) / n;
    // total_ms adds up the thinks of all threads, not the elapsed time, so this is the rate of a
    // single think and more threads do not multiply it. 300 evaluations in 150 ms give 2000 per
    // second.
    f.eps = total_ms > 0.0 ? static_cast<double>(fast + exact) / (total_ms / 1000.0) : 0.0;
    return f;
}

// k is the power of ten to keep: 1.23456 with k = 1000 becomes 1235 / 1000 = 1.235.
double round_to(double v, double k) { return std::round(v * k) / k; }

}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return USAGE.help();
    Options o;
    if (!parse_args(argc, argv, o)) return 2;
    const auto params =
        std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothParams::normal()));
    // Made once and reused for each level, so differences between levels do not come from
    // different layouts.
    const auto lays = random_layouts(o.layouts, o.seed);
    std::vector<LevelFigures> figs;
    for (int l : o.levels) {
        figs.push_back(run_level(l, lays, params, o.threads));
        // Text output appears level by level, while JSON waits until all levels are done so that
        // standard output holds one object.
        if (!o.json) {
            const LevelFigures& f = figs.back();
            std::printf(
                "%s 레벨 %d %s: found %.3f · recheck %.3f · played %.3f · think ms p50 %.1f p95 %.1f · "
                "fast %.1f · exact %.2f · evals/s %.0f\n",
                TAG, f.level, AiBrain::level_name(f.level).c_str(), f.found, f.recheck, f.played, f.p50,
                f.p95, f.fast, f.exact, f.eps);
            std::fflush(stdout);
        }
    }
    if (o.json) {
        // ordered_json keeps the keys in the order they are inserted; the plain json type would
        // sort them by name.
        nlohmann::ordered_json j;
        j["layouts"] = o.layouts;
        j["seed"] = o.seed;
        j["levels"] = nlohmann::ordered_json::array();
        for (const LevelFigures& f : figs)
            j["levels"].push_back(nlohmann::ordered_json{{"level", f.level},
                                                         {"found", f.found},
                                                         {"recheck", f.recheck},
                                                         {"played", f.played},
                                                         {"think_ms_p50", round_to(f.p50, 1000)},
                                                         {"think_ms_p95", round_to(f.p95, 1000)},
                                                         {"fast_evals", f.fast},
                                                         {"exact_evals", f.exact},
                                                         {"evals_per_s", round_to(f.eps, 10)}});
        std::printf("%s\n", j.dump().c_str());
    }
    return 0;
}
