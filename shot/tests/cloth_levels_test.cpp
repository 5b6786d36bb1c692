/*
 * Checks the mapping from cloth level indexes, old settings and preset names to the three cloths,
 * and the roll distances derived from them. The percentage tests build on roll_length, taking the
 * fast cloth at 2.0 as the 100 percent reference. The last test calls distance_pct from several
 * threads at once.
 */
#include "shot/cloth_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ClothLevelsTest, NamesAndPresets) {
    // Indexes outside the range take the nearest end: -2 reads level 0 and 5 reads level 2.
    const std::vector<std::tuple<int, std::string, std::string>> cases{
        {0, "빠름", "fast"},  {1, "보통", "normal"}, {2, "느림", "slow"},
        {-2, "빠름", "fast"}, {5, "느림", "slow"},
    };
    for (const auto& [i, name, preset] : cases) {
        EXPECT_EQ(ClothLevels::level_name(i), name) << i;
        EXPECT_EQ(ClothLevels::params(i).name, preset) << i;
    }
    EXPECT_EQ(ClothLevels::params(0).mu_roll, ClothParams::fast().mu_roll);
    EXPECT_EQ(ClothLevels::params(2).mu_slide, ClothParams::slow().mu_slide);
}

TEST(ClothLevelsTest, OldSevenStepSetting) {
    // Seven old steps fold into three levels: 0 and 1 become 0, 2 to 4 become 1, and 5 upwards
    // becomes 2.
    const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 0}, {2, 1},  {3, 1}, {4, 1},
                                                 {5, 2}, {6, 2}, {10, 2}, {-3, 0}};
    for (const auto& [step, level] : cases) EXPECT_EQ(ClothLevels::from_old7(step), level) << step;
}

TEST(ClothLevelsTest, LevelForName) {
    // Matching is exact and case-sensitive. A name that is not known, even a displayed one, falls
    // back to level 1.
    const std::vector<std::pair<std::string, int>> cases{
        {"fastest", 0}, {"fast", 0}, {"normal", 1},  {"slow", 2},
        {"", 1},        {"Fast", 1}, {"slowest", 1}, {"빠름", 1},
    };
    for (const auto& [name, level] : cases) EXPECT_EQ(ClothLevels::level_for_name(name), level) << name;
}

TEST(ClothLevelsTest, RollLengthsFallFromFastToSlow) {
    const double fast = ClothLevels::roll_length(ClothParams::fast(), 2.0);
    const double normal = ClothLevels::roll_length(ClothParams::normal(), 2.0);
    const double slow = ClothLevels::roll_length(ClothParams::slow(), 2.0);
    EXPECT_GT(fast, normal);
    EXPECT_GT(normal, slow);
    EXPECT_EQ(ClothLevels::roll_length(ClothParams::normal(), 0.0), 0.0);
    EXPECT_LT(ClothLevels::roll_length(ClothParams::normal(), 1.0), normal);
}

TEST(ClothLevelsTest, DistancePercentages) {
    EXPECT_DOUBLE_EQ(ClothLevels::distance_pct(0), 100.0);
    EXPECT_LT(ClothLevels::distance_pct(1), 100.0);
    EXPECT_LT(ClothLevels::distance_pct(2), ClothLevels::distance_pct(1));
    EXPECT_GT(ClothLevels::distance_pct(2), 0.0);
    EXPECT_EQ(ClothLevels::distance_pct(7), ClothLevels::distance_pct(2));
    const double want = 100.0 * ClothLevels::roll_length(ClothParams::slow(), 2.0) /
                        ClothLevels::roll_length(ClothParams::fast(), 2.0);
    EXPECT_DOUBLE_EQ(ClothLevels::distance_pct(2), want);
}

// The cache is filled once even when the first callers are several threads at the same moment.
TEST(ClothLevelsTest, DistancePercentagesFromSeveralThreads) {
    // The -1.0 filler cannot pass for a percentage, so a slot left unwritten fails the checks
    // below.
    std::vector<double> got(6 * ClothLevels::COUNT, -1.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &got] {
            // Thread t writes only the COUNT slots from t * COUNT on, so the vector needs no lock.
            for (int i = 0; i < ClothLevels::COUNT; ++i)
                got[t * ClothLevels::COUNT + i] = ClothLevels::distance_pct(i);
        });
    // The results are read only after the joins, which make the threads' writes visible here.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < ClothLevels::COUNT; ++i) EXPECT_EQ(got[t * ClothLevels::COUNT + i], got[i]);
    EXPECT_EQ(got[0], 100.0);
}

}  // namespace
