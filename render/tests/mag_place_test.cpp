// The thickness magnifier's spots: candidates, clearance, the sticky pick and the soft path.
#include <gtest/gtest.h>

#include "render/table_view_core.h"

namespace {

using Seg = MagPlace::Seg;

TEST(MagPlace, CandidatesForAreasOfEverySize) {
    struct Case {
        const char* name;
        Vec2f size;
        float top, bottom;
        float x_r, x_l, y_t, y_b;
    };
    const Case cases[] = {
        {"wide", {1920, 864}, 0, 0, 1464, 456, 284, 580},
        {"narrower than 1128 puts the columns 132 in", {1100, 864}, 0, 0, 968, 132, 284, 580},
        {"insets push the rows in", {1920, 864}, 200, 150, 1464, 456, 348, 566},
        {"too short for two rows collapses onto the top row", {1920, 500}, 0, 0, 1464, 456, 284, 284},
    };
    for (const Case& c : cases) {
        const auto k = MagPlace::candidates(c.size, {456, 284}, 108, c.top, c.bottom);
        ASSERT_EQ(k.size(), 6u) << c.name;
        EXPECT_EQ(k[0], Vec2f(c.x_r, c.y_t)) << c.name;
        EXPECT_EQ(k[1], Vec2f(c.x_l, c.y_t)) << c.name;
        EXPECT_EQ(k[2], Vec2f(c.x_r, c.y_b)) << c.name;
        EXPECT_EQ(k[3], Vec2f(c.x_l, c.y_b)) << c.name;
        EXPECT_EQ(k[4], Vec2f(c.x_r, (c.y_t + c.y_b) / 2)) << c.name;
        EXPECT_EQ(k[5], Vec2f(c.x_l, (c.y_t + c.y_b) / 2)) << c.name;
    }
}

TEST(MagPlace, DistancesAndClearance) {
    EXPECT_FLOAT_EQ(MagPlace::seg_dist({5, 5}, {0, 0}, {10, 0}), 5);
    EXPECT_FLOAT_EQ(MagPlace::seg_dist({-3, 4}, {0, 0}, {10, 0}), 5);               // beyond an end
    EXPECT_FLOAT_EQ(MagPlace::seg_dist({3, 4}, {1, 1}, {1, 1}), std::sqrt(13.0f));  // a point-like segment
    const auto segs = MagPlace::rect_segs({10, 20, 30, 40});
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0].a, Vec2f(10, 20));  // top edge first
    EXPECT_EQ(segs[1].b, Vec2f(40, 60));  // right edge down to the bottom-right corner
    EXPECT_TRUE(std::isinf(MagPlace::clearance({0, 0}, 108, {}, {}, 10)));
    EXPECT_FLOAT_EQ(MagPlace::clearance({0, 0}, 100, {{200, 0}}, {{{0, 150}, {10, 150}}}, 10), 40);
    // Inside a rectangle the lens keeps its distance from the outline, not the area.
    EXPECT_FLOAT_EQ(MagPlace::clearance({500, 500}, 100, {}, MagPlace::rect_segs({0, 0, 1000, 1000}), 0),
                    400);
}

struct PickFixture : ::testing::Test {
    std::vector<Vec2f> cands = MagPlace::candidates({1920, 864}, {456, 284});
};

TEST_F(PickFixture, StaysOnItsSpotWhileClear) {
    EXPECT_EQ(MagPlace::pick(cands, 108, {}, {}, 20), 0);
    // A ball on spot 0 moves the lens to the first clear spot...
    EXPECT_EQ(MagPlace::pick(cands, 108, {cands[0]}, {}, 20, 0), 1);
    // ...and it stays there after spot 0 clears again.
    EXPECT_EQ(MagPlace::pick(cands, 108, {}, {}, 20, 1), 1);
    // An invalid last index is ignored.
    EXPECT_EQ(MagPlace::pick(cands, 108, {}, {}, 20, 17), 0);
}

TEST_F(PickFixture, AllBlockedTakesTheGreatestClearance) {
    std::vector<Vec2f> pts = cands;    // a ball on every spot...
    pts[3] = cands[3] + Vec2f{60, 0};  // ...but spot 3's is 60 px away
    EXPECT_EQ(MagPlace::pick(cands, 108, pts, {}, 20, 0), 3);
}

TEST_F(PickFixture, ThePathIsIgnoredWhenNoSpotKeepsClearOfIt) {
    // A soft path across the top row only: the lens goes to the first spot below it.
    std::vector<Seg> soft{{{0, 284}, {1920, 284}}};
    EXPECT_EQ(MagPlace::pick_two(cands, 108, {}, {}, soft, 20), 2);
    // A path through every row blocks all: the hard obstacles decide alone.
    soft.push_back({{0, 580}, {1920, 580}});
    soft.push_back({{0, 432}, {1920, 432}});
    EXPECT_EQ(MagPlace::pick_two(cands, 108, {}, {}, soft, 20), 0);
    const std::vector<Seg> hard{{{1464, 0}, {1464, 864}}};  // the right column is blocked for real
    EXPECT_EQ(MagPlace::pick_two(cands, 108, {}, hard, soft, 20), 1);
    // The sticky spot wins in both passes.
    EXPECT_EQ(MagPlace::pick_two(cands, 108, {}, {}, soft, 20, 5), 5);
}

TEST(MagLens, HidesWhenTheViewIsZoomedCloseToTheLens) {
    TableViewCore v;
    v.resize({1920, 864}, 1);
    v.set_aim(true, {0, 0}, {0.5, 0}, {0.56, 0});
    struct Case {
        float zoom;
        bool shows;
    };
    for (const Case& c :
         {Case{1, true}, Case{3.7f, true}, Case{3.82f, false}, Case{5, false}, Case{2, true}}) {
        v.set_view(c.zoom, v.cam_center);
        EXPECT_EQ(v.mag_shows(), c.shows) << c.zoom;
    }
    v.set_aim(false);
    v.set_view(1, v.cam_center);
    EXPECT_FALSE(v.mag_shows());
}

TEST(MagLens, ViewKeepsTheSpotClearOfTheBlockRects) {
    TableViewCore v;
    v.resize({1920, 864}, 1);
    v.set_aim(true, {0, 0}, {0.5, 0}, {0.56, 0});
    v.mag_block_rects = {{1400, 0, 520, 864}};  // a right panel whose edge runs past the right column
    const Vec2f c = v.place_mag();
    EXPECT_EQ(c.x, 456.0f);
    const int spot = v.mag_spot();
    v.mag_block_rects.clear();
    v.place_mag();
    EXPECT_EQ(v.mag_spot(), spot);  // sticky once chosen
}

}  // namespace
