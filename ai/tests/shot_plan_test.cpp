// Shot plan: copy, key and the Korean display texts.
#include "ai/shot_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shot/shot_input.h"

// Every result field is set away from its default first, so one carried over by copy would show
// up. The copy must look like a plan not yet simulated: infinite cost, safety -1 for unknown,
// first ball -1.
TEST(ShotPlan, CopyKeepsOnlyTheInputs) {
    ShotPlan p;
    p.aim_deg = 12.5;
    p.power = 0.7;
    p.side = -0.2;
    p.vert = 0.3;
    p.elevation_deg = 4.5;
    p.stroke = 2;
    p.scored = true;
    p.cost = 0.0;
    p.safety = 0.5;
    p.first_id = 1;
    p.route = "2-0-3";
    p.exact = true;
    p.path = {{0, 0}};
    p.final_pos[0] = {1, 1};
    p._order = 7;
    p._good_rows = 5;
    const ShotPlan c = p.copy();
    // The key is built from all six inputs, so this one comparison covers them.
    EXPECT_EQ(c.key(), p.key());
    EXPECT_FALSE(c.scored);
    EXPECT_TRUE(std::isinf(c.cost));
    EXPECT_DOUBLE_EQ(c.safety, -1.0);
    EXPECT_EQ(c.first_id, -1);
    EXPECT_TRUE(c.route.empty());
    EXPECT_FALSE(c.exact);
    EXPECT_TRUE(c.path.empty());
    EXPECT_TRUE(c.final_pos.empty());
    EXPECT_EQ(c._order, -1);
    EXPECT_EQ(c._good_rows, 0u);
}

// The key has fixed precision, three decimals for elevation and four for the other real inputs, so
// plans that differ by less share one key.
TEST(ShotPlan, Key) {
    ShotPlan p;
    EXPECT_EQ(p.key(), "0.0000|0.5000|0.0000|0.0000|0.000|0");
    p.aim_deg = -74.6;
    p.power = 0.45;
    p.side = 0.3;
    p.vert = -0.4;
    p.elevation_deg = 2.5;
    p.stroke = 3;
    EXPECT_EQ(p.key(), "-74.6000|0.4500|0.3000|-0.4000|2.500|3");
    ShotPlan q = p.copy();
    q.aim_deg += 0.00001;  // below the key's resolution: the same plan
    EXPECT_EQ(q.key(), p.key());
}

// The aim is shown relative to base_aim along the shorter way round: 179.9 against -179.9 is
// -0.20°, not 359.80°. A difference of 0.004° rounds away and reads as unchanged. Safety is left
// out at -1 but printed at 0, because 0% is a real result.
TEST(ShotPlan, SummaryLines) {
    struct Case {
        double aim, power, side, vert, elev, safety, base_aim;
        const char* stroke;
        const char* line1;
        const char* line2;
    };
    // Plan power and the power bar use different scales, so the value is derived from the bar to
    // make the text read 50%.
    const double p_half_bar = ShotInput::bar_to_plan(0.5);
    const std::vector<Case> cases = {
        {10.0, p_half_bar, 0.0, 0.0, 0.0, -1.0, 10.0, "보통", "힘 50% · 당점 가운데 (옆 +0.00, 위 +0.00)",
         "기울기 0° · 스트록 보통 · 겨냥 그대로"},
        {10.3, p_half_bar, 0.3, -0.15, 4.6, 0.75, 10.0, "밀기",
         "힘 50% · 당점 오른쪽 아래 (옆 +0.30, 위 \u22120.15)",
         "기울기 5° · 스트록 밀기 · 겨냥 +0.30° · 안전도 75%"},
        {179.9, p_half_bar, -0.2, 0.0, 0.0, 0.0, -179.9, "끊어치기",
         "힘 50% · 당점 왼쪽 (옆 \u22120.20, 위 +0.00)",
         "기울기 0° · 스트록 끊어치기 · 겨냥 \u22120.20° · 안전도 0%"},
        {0.004, p_half_bar, 0.04, 0.3, 0.0, -1.0, 0.0, "부드럽게", "힘 50% · 당점 위 (옆 +0.04, 위 +0.30)",
         "기울기 0° · 스트록 부드럽게 · 겨냥 그대로"},
    };
    for (const Case& c : cases) {
        ShotPlan p;
        p.aim_deg = c.aim;
        p.power = c.power;
        p.side = c.side;
        p.vert = c.vert;
        p.elevation_deg = c.elev;
        p.safety = c.safety;
        const auto lines = p.summary_lines(c.base_aim, c.stroke);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.line1);
        EXPECT_EQ(lines[1], c.line2);
    }
    // The power percentage is the bar value of the same speed.
    ShotPlan full;
    full.power = 1.0;
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(full.summary_lines(0, "보통")[0].rfind("힘 91% · ", 0), 0u);
}

// A hit on the second ball is explained first, by too few cushions. Otherwise a finite closest
// distance is given in whole centimetres, never below 1, so 0.0 and 0.004 m both read 1 cm. With
// an infinite distance, first_id separates touching no ball from a miss that quotes the reason.
TEST(ShotPlan, MissWords) {
    struct Case {
        bool second_hit, scored;
        int cushions;
        double closest;
        int first_id;
        const char* reason;
        const char* want;
    };
    const double INF = ShotPlan::INF;
    const std::vector<Case> cases = {
        {true, false, 2, INF, 1, "", "두 번째 공 전에 쿠션 2번뿐"},
        {false, false, 3, 0.123, 1, "", "쿠션 3번 뒤 두 번째 공과 12 cm 차이"},
        {false, false, 4, 0.0, 2, "", "쿠션 4번 뒤 두 번째 공과 1 cm 차이"},
        {false, false, 3, 0.004, 2, "", "쿠션 3번 뒤 두 번째 공과 1 cm 차이"},
        {false, false, 1, INF, -1, "공을 못 맞힘", "공을 하나도 못 맞힘"},
        {false, false, 1, INF, 2, "두 번째 공을 못 맞힘", "쿠션 1번 (두 번째 공을 못 맞힘)"},
    };
    for (const Case& c : cases) {
        ShotPlan p;
        p.second_hit = c.second_hit;
        p.scored = c.scored;
        p.cushions = c.cushions;
        p.closest = c.closest;
        p.first_id = c.first_id;
        p.reason = c.reason;
        EXPECT_EQ(p.miss_words(), c.want);
    }
}

// Negative numbers use the typographic minus U+2212, not the ASCII hyphen. An offset counts as
// off-centre from 0.05 on, and the side word precedes the vertical one, the reverse of
// DaruvLines::tip_words.
TEST(ShotPlan, SignedNumbersAndTipWords) {
    EXPECT_EQ(ShotPlan::signed_text(0.3), "+0.30");
    EXPECT_EQ(ShotPlan::signed_text(-0.15), "\u22120.15");
    EXPECT_EQ(ShotPlan::tip_words(0.049, -0.049), "가운데");
    EXPECT_EQ(ShotPlan::tip_words(-0.05, 0.05), "왼쪽 위");
}
