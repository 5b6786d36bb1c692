// The round face of a persona drawn without an image, and the image cache behind it.
#include "ui/ai_face.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas.h"
#include "ui/app_colors.h"

namespace {

bool same(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

TEST(AiFace, WithoutAnImageADiscWithTheFirstLetterAndARing) {
    struct Case {
        std::string id;
        const char* letter;
        Color color;
    };
    for (const Case& c : std::vector<Case>{{"", "z", AppColors::AI_QRI},
                                           {"nobody", "z", AppColors::AI_QRI},
                                           {"daruv", "z", AppColors::AI_QRI},
                                           {"dia", "다", AppColors::AI_DIA},
                                           {"qman", "큐", AppColors::AI_QMAN},
                                           {"chalk", "초", AppColors::AI_CHALK}}) {
        RecordingCanvas cv;
        cv.begin_frame({200, 200});
        AiFace::draw_face(cv, {100, 100}, 40, c.id, 3);
        auto discs = cv.of(DrawOp::CIRCLE);
        ASSERT_EQ(discs.size(), 1u) << c.id;
        EXPECT_FLOAT_EQ(discs[0]->radius, 40);
        EXPECT_TRUE(same(discs[0]->color, c.color)) << c.id;
        auto texts = cv.of(DrawOp::TEXT);
        ASSERT_EQ(texts.size(), 1u) << c.id;
        EXPECT_EQ(texts[0]->text, c.letter);
        EXPECT_FLOAT_EQ(texts[0]->font_size, 38);  // 40 x 0.95, whole pixels
        auto rings = cv.of(DrawOp::ARC);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_FLOAT_EQ(rings[0]->radius, 41.5f);
        EXPECT_TRUE(same(rings[0]->color, c.color));
    }
    // A ring width of 0 draws no ring.
    RecordingCanvas cv;
    cv.begin_frame({200, 200});
    AiFace::draw_face(cv, {100, 100}, 40, "dia", 0);
    EXPECT_EQ(cv.count(DrawOp::ARC), 0);
}

TEST(AiFace, AMissingImageIsLookedForOnceAndTheControlFitsItsShorterSide) {
    const int before = AiFace::cache_size();
    EXPECT_EQ(AiFace::texture_of("dia"), nullptr);
    EXPECT_EQ(AiFace::texture_of("dia"), nullptr);
    EXPECT_EQ(AiFace::texture_of("nobody"), nullptr);
    EXPECT_LE(AiFace::cache_size(), before + 1);  // one entry for dia's path, none for an unknown id
    AiFace f;
    f.set_size({120, 60});
    f.set_ai_id("chalk");
    RecordingCanvas cv;
    cv.begin_frame({200, 200});
    f.draw(cv);
    auto rings = cv.of(DrawOp::ARC);
    ASSERT_EQ(rings.size(), 1u);
    // The ring's outer edge touches the top and bottom: radius 27 + half the 3-pixel ring.
    EXPECT_FLOAT_EQ(rings[0]->radius + rings[0]->width / 2, 30.0f);
    EXPECT_FLOAT_EQ(rings[0]->center.x, 60.0f);
}
