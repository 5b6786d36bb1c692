// Searches and thinks on worker threads: many started-and-cancelled searches (run this program
// under ThreadSanitizer too), and seeded thinks without time limits that give the same plans on one
// thread and on eight.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ai/ai_brain.h"
#include "ai/random_layouts.h"
#include "ai/shot_search.h"
#include "engine/core/rng.h"
#include "engine/core/worker.h"
#include "physics/physics_params.h"
#include "shot/cloth_levels.h"

namespace {

constexpr double R = ShotSearch::R;

// A shared pointer to const parameters lets one set be read by many threads at once without copies
// or locks, and keeps it alive as long as a search or a worker's lambda still holds it.
std::shared_ptr<const PhysicsParams> params() {
    return std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothLevels::params(1)));
}

}  // namespace

TEST(SearchThreads, HundredStartedAndCancelledSearches) {
    const auto ps = params();
    const auto lays = random_layouts(10, 3);
    constexpr int N = 100;
    // The workers are declared after the searches, so they are destroyed and joined first. A
    // thread thus never outlives the search it runs, even when the ASSERT below leaves the test
    // early.
    std::vector<std::unique_ptr<ShotSearch>> searches;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < N; ++i) {
        auto s = std::make_unique<ShotSearch>();
        ShotPlan base;
        // A hundred steps of 3.6 degrees spread the base aims over the full circle, from 0 to
        // 356.4.
        base.aim_deg = i * 3.6;
        s->setup(lays[i % lays.size()], 0, base, ps);
        s->max_ms = 1000000;
        searches.push_back(std::move(s));
        workers.push_back(std::make_unique<Worker>());
    }
    // Start them in groups of ten, read their progress while they run, cancel, join.
    for (int g = 0; g < N; g += 10) {
        for (int i = g; i < g + 10; ++i) {
            ShotSearch* s = searches[i].get();
            ASSERT_TRUE(workers[i]->start([s] { s->run(); }));
        }
        // Progress may already be 1 here, because a search can finish before it is read.
        for (int i = g; i < g + 10; ++i) {
            const double p = searches[i]->progress();
            EXPECT_GE(p, 0.0);
            EXPECT_LE(p, 1.0);
        }
        // Most groups are stopped mid-run, the first right at the start.
        if (g > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // All ten flags are raised before the first join, so the group winds down together instead
        // of one search after another.
        for (int i = g; i < g + 10; ++i) searches[i]->cancel = true;
        for (int i = g; i < g + 10; ++i) {
            workers[i]->join();
            EXPECT_FALSE(workers[i]->is_alive());
            EXPECT_TRUE(searches[i]->done);
            EXPECT_DOUBLE_EQ(searches[i]->progress(), 1.0);
            // Even a search cancelled before its thread got going evaluates its base plan once, so
            // zero would mean that run did nothing.
            EXPECT_GE(searches[i]->evals, 1);
        }
    }
}

TEST(SearchThreads, BrainCancelReachesTheRunningSearch) {
    const auto ps = params();
    const auto lays = random_layouts(8, 5);
    std::vector<std::unique_ptr<AiBrain>> brains;
    std::vector<std::unique_ptr<Worker>> workers;
    // Sized up front and never grown, so the element addresses handed to the threads stay valid
    // while they write.
    std::vector<ShotPlan> plans(lays.size());
    for (size_t i = 0; i < lays.size(); ++i) {
        brains.push_back(std::make_unique<AiBrain>(AiBrain::MAX, static_cast<int64_t>(i)));
        brains.back()->unlimited_time = true;
        workers.push_back(std::make_unique<Worker>());
    }
    for (size_t i = 0; i < lays.size(); ++i) {
        AiBrain* b = brains[i].get();
        const auto* balls = &lays[i];
        ShotPlan* out = &plans[i];
        workers[i]->start([b, balls, out, ps] { *out = b->think(*balls, 0, ps); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto& b : brains) b->cancel = true;
    for (auto& w : workers) w->join();
    for (size_t i = 0; i < lays.size(); ++i) EXPECT_FALSE(brains[i]->last_note.empty());
}

// Same seed, no time limit: one thread and eight threads choose the same plans.
TEST(SearchThreads, DeterministicAcrossThreadCounts) {
    const auto ps = params();
    const auto lays = random_layouts(8, 7);
    auto think_one = [&](size_t i) {
        // Each call builds its own brain, seeded by the layout index, so the threads share no
        // random state and the result cannot depend on which thread runs first.
        AiBrain b(AiBrain::ADVANCED, static_cast<int64_t>(i));
        b.unlimited_time = true;
        ShotPlan p = b.think(lays[i], 0, ps);
        const ShotPlan played = b.with_error(p);
        return std::make_tuple(p.key(), p.scored, p.safety, b.last_evals, b.last_exact, played.key());
    };
    using Row = decltype(think_one(0));
    std::vector<Row> one(lays.size()), eight(lays.size());
    for (size_t i = 0; i < lays.size(); ++i) one[i] = think_one(i);
    {
        std::vector<std::unique_ptr<Worker>> ws;
        for (size_t i = 0; i < lays.size(); ++i) {
            ws.push_back(std::make_unique<Worker>());
            // The index is captured by value because the loop changes it while the thread runs.
            // Each thread writes only its own element of eight, so no lock is needed.
            ws.back()->start([&, i] { eight[i] = think_one(i); });
        }
    }  // workers join on destruction
    int scored = 0;
    for (size_t i = 0; i < lays.size(); ++i) {
        EXPECT_EQ(one[i], eight[i]) << "layout " << i;
        scored += std::get<1>(one[i]);
    }
    // Guards against an empty success: equal rows would prove little if no layout had led to a
    // scoring plan.
    EXPECT_GT(scored, 0);
}
