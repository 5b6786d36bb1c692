// Explanation lines in their JSON form (the server's owner view) and the aim-assist record.
#include <gtest/gtest.h>

#include <cmath>

#include "game/assist_options.h"
#include "game/explain_line.h"

// Feeds values with more than three decimals through list_to_json and back through
// lines_from_json. The results show rounding to the nearest millimetre rather than truncation:
// -1.2346 returns as -1.235, and -0.67891 as -0.679. The nums points follow the same rule as the
// pts.
TEST(ExplainLineJson, RoundTripSnapsToAMillimetre) {
    ExplainLine l;
    l.kind = "plan";
    l.pts = {{0.12345, -0.67891}, {1.0004, 0.0005}};
    l.nums = {{-1.2346, 0.5}};
    Json::Value j = ExplainLine::list_to_json({l});
    auto back = ExplainLine::lines_from_json(j);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].kind, "plan");
    ASSERT_EQ(back[0].pts.size(), 2u);
    EXPECT_DOUBLE_EQ(back[0].pts[0].x, 0.123);
    EXPECT_DOUBLE_EQ(back[0].pts[0].y, -0.679);
    EXPECT_DOUBLE_EQ(back[0].pts[1].x, 1.0);
    ASSERT_EQ(back[0].nums.size(), 1u);
    EXPECT_DOUBLE_EQ(back[0].nums[0].x, -1.235);
}

// Runs hostile or malformed lists through lines_from_json. A bad point or list item is dropped on
// its own while its valid neighbours survive, and an object without a usable kind becomes a "cue"
// line instead of being refused.
TEST(ExplainLineJson, ServerLinesAreCheckedAndCapped) {
    struct Case {
        const char* name;
        const char* json;
        size_t lines;
        size_t pts0;  // points of the first line
        const char* kind0;
    };
    const std::vector<Case> cases{
        {"missing fields", R"([{}])", 1, 0, "cue"},
        {"not a list", R"({"kind": "obj"})", 0, 0, ""},
        {"items that are not objects", R"([1, "x", null, {"kind": "obj", "pts": [[0, 0], [1, 1]]}])", 1, 2,
         "obj"},
        {"bad points skipped", R"([{"pts": [[0, 0], [1], [1, 2, 3], ["a", 1], [null, 1], [1.2, 0.5]]}])", 1,
         2, "cue"},
        {"kind not a text", R"([{"kind": 3, "pts": [[0, 0], [0, 1]]}])", 1, 2, "cue"},
        {"pts not a list", R"([{"pts": 5, "nums": {"a": 1}}])", 1, 0, "cue"},
        // The cloth spans 1.42 m by 0.71 m from its centre; a point more than a metre beyond is refused.
        {"a metre off the table kept", R"([{"pts": [[2.42, 1.71], [-2.42, -1.71], [0, 0]]}])", 1, 3, "cue"},
        {"farther off refused", R"([{"pts": [[2.43, 0], [0, -1.72], [1e306, 0], [0, -1e306], [1, 0.5]]}])", 1,
         1, "cue"},
    };
    // The texts are all valid JSON, so a row fails on how the lines are read and not on parsing.
    // The first line is inspected only when there is one, since the "not a list" row gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        Json::Value j = Json::parse(c.json, &ok);
        ASSERT_TRUE(ok);
        auto out = ExplainLine::lines_from_json(j);
        ASSERT_EQ(out.size(), c.lines);
        if (!out.empty()) {
            EXPECT_EQ(out[0].pts.size(), c.pts0);
            EXPECT_EQ(out[0].kind, c.kind0);
            for (const auto& p : out[0].pts) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
    // What was read goes out again as numbers: nothing is so large that it would be written as null.
    {
        // A double holds 9e305, but multiplying it by 1000 passes the limit of about 1.8e308 and
        // gives infinity, which JSON cannot express as a number. The point [2, 1] lies within the
        // accepted range, so the loop below has at least one point to look at.
        bool ok = false;
        const char* text = R"([{"pts": [[1e305, 0], [2, 1]], "nums": [[0, 9e305]]}])";
        auto in = ExplainLine::lines_from_json(Json::parse(text, &ok));
        ASSERT_TRUE(ok);
        const Json::Value back = Json::parse(Json::dump(ExplainLine::list_to_json(in)), &ok);
        ASSERT_TRUE(ok);
        for (const auto& line : back)
            for (const char* k : {"pts", "nums"})
                for (const auto& p : Json::get(line, k))
                    for (const auto& v : p) EXPECT_TRUE(v.is_number()) << Json::dump(back);
    }
    // Caps on the number of lines, points and numbered points.
    Json::Value many = Json::Value::array();
    // One array serves as both pts and nums, so a single input runs past both caps. Its points lie
    // a millimetre apart and therefore stay distinct after rounding.
    Json::Value pts = Json::Value::array();
    for (int i = 0; i < ExplainLine::MAX_POINTS + 50; ++i)
        pts.push_back(Json::Value::array({i * 0.001, 0.0}));
    for (int i = 0; i < ExplainLine::MAX_LINES + 5; ++i)
        many.push_back(Json::Value{{"kind", "cue"}, {"pts", pts}, {"nums", pts}});
    auto out = ExplainLine::lines_from_json(many);
    // This has to be an ASSERT, because the checks after it index out[0].
    ASSERT_EQ(static_cast<int>(out.size()), ExplainLine::MAX_LINES);
    EXPECT_EQ(static_cast<int>(out[0].pts.size()), ExplainLine::MAX_POINTS);
    EXPECT_EQ(static_cast<int>(out[0].nums.size()), ExplainLine::MAX_NUMS);
}

// A key missing from the room's JSON leaves that aid on, and an empty object equals a default
// AssistOptions.
TEST(AssistOptionsTest, RoomOldLevelAndWords) {
    bool ok = false;
    AssistOptions r = AssistOptions::from_room(Json::parse(R"({"ghost_ball": false})", &ok));
    EXPECT_TRUE(r.aim_line);
    EXPECT_FALSE(r.ghost_ball);
    EXPECT_TRUE(r.assist_line);
    AssistOptions none = AssistOptions::from_room(Json::Value::object());
    EXPECT_EQ(none, AssistOptions{});
    struct Case {
        int level;
        bool ghost, line;
    };
    // Level 2 is the one of these four that turns off the ghost ball and the assist line; the aim
    // line stays on for all of them. The cushion count follows the assist line, 2 with it and 0
    // without.
    for (const Case& c :
         {Case{2, false, false}, Case{0, true, true}, Case{1, true, true}, Case{3, true, true}}) {
        AssistOptions o = AssistOptions::from_old_level(c.level);
        EXPECT_TRUE(o.aim_line);
        EXPECT_EQ(o.ghost_ball, c.ghost);
        EXPECT_EQ(o.assist_line, c.line);
        EXPECT_EQ(o.after_hit_cushions(), c.line ? 2 : 0);
    }
    EXPECT_EQ(AssistOptions::on_off(true), "켜짐");
    EXPECT_EQ(AssistOptions::on_off(false), "꺼짐");
}
