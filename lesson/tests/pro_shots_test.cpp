// The recordings reader: good, damaged, hostile and missing index and shot files; the thickness text,
// the fit fallback, the simulation per cushion key and the real track's steps.
#include "lesson/pro_shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lesson/tests/pro_test_data.h"
#include "physics/billiard_sim.h"
#include "physics/cloth_params.h"

using pro_test::DataDir;
using pro_test::ShotFields;

namespace {

// Every call runs the simulator afresh through make_shot, so a test may change its copy freely.
// The defaults put the balls at (-0.6, 0), (0.6, 0.3) and (0.3, 0) and add a thickness of grade A
// with a measured 0.5.
Json::Value good_shot() { return pro_test::make_shot(ShotFields{}); }

}  // namespace

TEST(ProShots, IndexFilesInOrderAndBadIndexesGiveNothing) {
    struct Case {
        const char* what;
        const char* text;  // nullptr: no index file at all
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"good", R"({"files": ["b.json", "a.json", "c.json"]})", {"b.json", "a.json", "c.json"}},
        {"extra keys and spacing", "{ \"v\": 2,\n  \"files\" : [\"a.json\"] }", {"a.json"}},
        {"a number becomes text", R"({"files": [7, "a.json"]})", {"7", "a.json"}},
        {"missing", nullptr, {}},
        {"not JSON", R"({"files": ["a.json")", {}},
        {"no files key", R"({"list": ["a.json"]})", {}},
        {"files not a list", R"({"files": "a.json"})", {}},
        {"top level a list", R"(["a.json"])", {}},
        {"names leaving the folder are dropped",
         R"({"files": ["../../etc/passwd", "/etc/passwd", "sub/x.json", ".hidden", "..", "", "ok.json"]})",
         {"ok.json"}},
        {"other value types skipped", R"({"files": [null, {"a": 1}, ["x"], true, "a.json"]})", {"a.json"}},
    };
    for (const Case& c : cases) {
        // A new folder per case keeps one case's index from being found by the next; the
        // destructor also removes the environment variable that points the reader at it.
        DataDir dir;
        if (c.text) dir.write(ProShots::INDEX, c.text);
        EXPECT_EQ(ProShots::list_files(), c.want) << c.what;
    }
}

TEST(ProShots, GoodFileReadsEveryField) {
    DataDir dir;
    Json::Value j = good_shot();
    // Replaces the measured thickness of make_shot. A negative real means nothing was measured, so
    // the text checked below has to come from fit and carry the wording for a guess.
    j["thick"] = {{"grade", "B"}, {"real", -1}, {"fit", 0.25}, {"obj", 2}};
    dir.write("s.json", Json::dump(j));
    auto s = ProShots::load_file("s.json");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->id, 1);
    EXPECT_EQ(s->src, "test");
    EXPECT_EQ(s->cue, 0);
    EXPECT_DOUBLE_EQ(s->vert, 0.1);
    EXPECT_EQ(s->grade, "B");
    EXPECT_EQ(s->obj, 2);
    ASSERT_EQ(s->start.size(), 3u);
    EXPECT_DOUBLE_EQ(s->start[1].y, 0.3);
    EXPECT_EQ(s->t.size(), s->pos.size());
    // The 0.4 s before the strike, sampled at 30 Hz, already give 12 rows with the balls at rest;
    // the simulated frames follow them.
    EXPECT_GT(s->t.size(), 10u);
    EXPECT_EQ(s->thick_text(), "두께 0.25 (짐작 — 영상에서 안 보임)");
    // The balls at rest on the start spots, ids in order.
    auto b = s->start_balls();
    ASSERT_EQ(b.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b[i].id, i);
        EXPECT_EQ(b[i].pos, s->start[i]);
        EXPECT_EQ(b[i].motion, 0);
    }
}

TEST(ProShots, ThicknessTextAndGrade) {
    struct Case {
        Json::Value thick;  // null: no "thick" key
        const char* grade;
        const char* text;
    };
    // Zero is a valid measurement, only a negative one gives way to fit, and a measurement wins
    // when both are there. Two decimals are shown, so 0.613 becomes 0.61. Values of the wrong type
    // count as absent, which leaves grade C and the dash, and do not make the file unreadable.
    const std::vector<Case> cases = {
        {nullptr, "C", "두께 —"},
        {{{"real", 0}}, "C", "두께 0.00 (영상에서 잼)"},
        {{{"grade", "A"}, {"real", 0.613}}, "A", "두께 0.61 (영상에서 잼)"},
        {{{"real", -1}, {"fit", 0.25}}, "C", "두께 0.25 (짐작 — 영상에서 안 보임)"},
        {{{"real", 0.4}, {"fit", 0.25}}, "C", "두께 0.40 (영상에서 잼)"},
        {{{"real", "x"}, {"grade", 3}}, "C", "두께 —"},
    };
    for (const Case& c : cases) {
        Json::Value j = good_shot();
        // make_shot always writes the key, so the case without one has to erase it.
        if (c.thick.is_null()) j.erase("thick");
        else j["thick"] = c.thick;
        auto s = ProShots::parse(Json::dump(j));
        ASSERT_TRUE(s.has_value()) << Json::dump(c.thick);
        EXPECT_EQ(s->grade, c.grade) << Json::dump(c.thick);
        EXPECT_EQ(s->thick_text(), c.text) << Json::dump(c.thick);
    }
}

TEST(ProShots, DamagedAndHostileFilesAreRefused) {
    struct Case {
        const char* what;
        // Edits a good shot in place. Each case makes one change, so a refusal can be traced to
        // that change alone.
        std::function<void(Json::Value&)> spoil;
    };
    const std::vector<Case> cases = {
        {"no id", [](Json::Value& j) { j.erase("id"); }},
        {"no cue", [](Json::Value& j) { j.erase("cue"); }},
        {"no tip", [](Json::Value& j) { j.erase("tip"); }},
        {"no start", [](Json::Value& j) { j.erase("start"); }},
        {"no fits", [](Json::Value& j) { j.erase("fits"); }},
        {"no t", [](Json::Value& j) { j.erase("t"); }},
        {"no pos", [](Json::Value& j) { j.erase("pos"); }},
        {"id not whole", [](Json::Value& j) { j["id"] = 1.5; }},
        {"id text", [](Json::Value& j) { j["id"] = "1"; }},
        {"cue red", [](Json::Value& j) { j["cue"] = 2; }},
        {"tip of three",
         [](Json::Value& j) {
             j["tip"] = {0.1, 0.2, 0.3};
         }},
        {"tip off the ball",
         [](Json::Value& j) {
             // Each offset is below 1, but together they lie sqrt(0.81 + 0.81) = 1.27 from the
             // centre, so the two must be judged as a pair.
             j["tip"] = {0.9, 0.9};
         }},
        {"two balls", [](Json::Value& j) { j["start"].erase(2); }},
        {"start text",
         [](Json::Value& j) {
             j["start"][1] = {"a", 0.0};
         }},
        {"ball outside the cushion",
         [](Json::Value& j) {
             j["start"][2] = {1.40, 0.0};
         }},
        {"ball far away",
         [](Json::Value& j) {
             // Both numbers are finite doubles and parse normally, but their squares overflow to
             // infinity, so a distance computed from them is no longer an ordinary number.
             j["start"][0] = {1e300, -1e300};
         }},
        {"balls overlap",
         [](Json::Value& j) {
             // Ball 0 stands at (-0.6, 0), which leaves the two centres only 0.05 apart, less than
             // one ball's width.
             j["start"][1] = {-0.6 + 0.05, 0.0};
         }},
        {"fits a list", [](Json::Value& j) { j["fits"] = Json::Value::array(); }},
        {"fit not an object", [](Json::Value& j) { j["fits"]["0.22"] = 3; }},
        {"t falls back", [](Json::Value& j) { j["t"][5] = -1.0; }},
        {"t text", [](Json::Value& j) { j["t"][2] = "0.1"; }},
        {"pos row short", [](Json::Value& j) { j["pos"][3].erase(5); }},
        {"pos one row missing", [](Json::Value& j) { j["pos"].erase(j["pos"].size() - 1); }},
        {"pos text", [](Json::Value& j) { j["pos"][4][0] = "x"; }},
        {"top level a list",
         [](Json::Value& j) {
             j = Json::Value::array({1, 2});
         }},
    };
    for (const Case& c : cases) {
        Json::Value j = good_shot();
        c.spoil(j);
        std::string err;
        EXPECT_FALSE(ProShots::parse(Json::dump(j), &err).has_value()) << c.what;
        // A refusal must also give its reason, since the caller gets no record to look into.
        EXPECT_FALSE(err.empty()) << c.what;
    }
    // Texts that are not JSON at all, and numbers too large for a double.
    for (const char* text : {"", "garbage", "{\"id\": 1,", "\xff\xfe{}", "{\"id\":1e999,\"cue\":0}"})
        EXPECT_FALSE(ProShots::parse(text).has_value()) << text;
    // A fit nested far deeper than any record is damaged, not a crash.
    Json::Value j = good_shot();
    // A marker that is swapped in the dumped text for the deep nesting. Working on the text means
    // that only the parser has to cope with the depth, not the building or dumping of a value.
    j["fits"]["0.22"]["deep"] = "@";
    std::string text = Json::dump(j);
    const size_t at = text.find("\"@\"");
    // Stops here if the marker was not found, because replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 3, std::string(100000, '[') + std::string(100000, ']'));
    std::string err;
    EXPECT_FALSE(ProShots::parse(text, &err).has_value());
    EXPECT_FALSE(err.empty());
}

TEST(ProShots, SimulatesTheFitAsRecorded) {
    // Values past the power bar and the cue's tilt still run as the file holds them.
    struct Case {
        double speed, elev;
    };
    for (const Case& c : std::vector<Case>{{12.0, 0.0}, {3.0, 40.0}, {0.4, 0.0}}) {
        ShotFields fields;
        fields.speed = c.speed;
        fields.elev = c.elev;
        fields.side = 0.3;
        // The shot passes through JSON text, so the exact comparisons below also need the numbers
        // to survive writing and reading unchanged.
        auto s = ProShots::parse(Json::dump(pro_test::make_shot(fields)));
        ASSERT_TRUE(s.has_value());
        PhysicsParams p = PhysicsParams::with_cloth(ClothParams::fast());
        // Set after with_cloth, which builds the whole parameter set; this is the friction that
        // the key "0.14" names.
        p.mu_cushion = 0.14;
        // The reference run bypasses the record: aim 0 degrees is the direction (1, 0), and side,
        // vert and elevation are the values put into the fields. Its step of 1/60 s must equal the
        // default of simulate, or the frame counts differ.
        const ShotResult want = BilliardSim(p).simulate_shot(s->start_balls(), 0, {1.0, 0.0}, c.speed, 0.3,
                                                             fields.vert, c.elev, 1.0 / 60.0);
        const ShotResult got = s->simulate("0.14");
        // Must hold before front() is called, which is undefined on an empty list.
        ASSERT_FALSE(got.events.empty());
        EXPECT_EQ(got.events.front().speed, want.events.front().speed) << c.speed << " " << c.elev;
        ASSERT_EQ(got.frames.size(), want.frames.size()) << c.speed << " " << c.elev;
        EXPECT_EQ(got.frames.back().balls[0].pos, want.frames.back().balls[0].pos)
            << c.speed << " " << c.elev;
    }
}

TEST(ProShots, LoadFileRefusesMissingLargeAndOutsideFiles) {
    DataDir dir;
    // Capturing has to start before the first refusal, since the messages are counted at the end.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ProShots::load_file("none.json").has_value());
    EXPECT_FALSE(ProShots::load_file("../index.json").has_value());
    EXPECT_FALSE(ProShots::load_file("/etc/hostname").has_value());
    // One byte past the limit, the smallest size that has to be refused for its length.
    dir.write("big.json", std::string(ProShots::MAX_FILE_BYTES + 1, ' '));
    EXPECT_FALSE(ProShots::load_file("big.json").has_value());
    dir.write("bad.json", "{nope");
    EXPECT_FALSE(ProShots::load_file("bad.json").has_value());
    const std::string out = testing::internal::GetCapturedStdout();
    // One line per refusal, each with the tag.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
    size_t n = 0;
    // Counts the tags separately from the newlines: five of each shows that no refusal is silent,
    // untagged or spread over several lines.
    for (size_t p = out.find("[프로 샷]"); p != std::string::npos; p = out.find("[프로 샷]", p + 1)) ++n;
    EXPECT_EQ(n, 5u) << out;
}

TEST(ProShots, FitFallsBackToTheGameValueButTheFrictionStaysTheKeys) {
    ShotFields want;
    // The file then holds only the "0.14" fit. Its track still comes from friction 0.22, because
    // make_shot simulates with a record of its own that has both fits.
    want.with_022 = false;
    want.aim = 25.0;  // off the cushions more than once
    want.speed = 3.0;
    auto s = ProShots::parse(Json::dump(pro_test::make_shot(want)));
    ASSERT_TRUE(s.has_value());
    // The -1 would show up if the fallback failed. The next check does the same with "0.5", a key
    // that no file here contains.
    EXPECT_DOUBLE_EQ(Json::num(s->fit("0.22"), "aim", -1), 25.0);
    EXPECT_DOUBLE_EQ(Json::num(s->fit("0.5"), "speed", -1), 3.0);
    // Without any fit every value takes its default: speed 1.0 in the simulation.
    ProShotRecord empty = *s;
    // Only the copy loses its fits; s is still needed for the simulations below.
    empty.fits = Json::Value::object();
    EXPECT_TRUE(empty.fit("0.14").empty());
    EXPECT_DOUBLE_EQ(empty.fit_num("0.14", "speed", 1.0), 1.0);

    // Repeats the fit's input by hand, with the aim turned from degrees into radians, so that
    // cushion friction is the one thing that varies.
    auto run = [&](double mu) {
        PhysicsParams p = PhysicsParams::with_cloth(ClothParams::fast());
        p.mu_cushion = mu;
        const double a = 25.0 * M_PI / 180.0;
        return BilliardSim(p).simulate_shot(s->start_balls(), 0, {std::cos(a), std::sin(a)}, 3.0, 0.0, 0.1,
                                            0.0);
    };
    const ShotResult r22 = s->simulate("0.22");
    const ShotResult r14 = s->simulate("0.14");
    const ShotResult want22 = run(0.22);
    ASSERT_EQ(r22.frames.size(), want22.frames.size());
    // Equal end positions show that the input came from the "0.14" fit while the friction was
    // still 0.22.
    EXPECT_EQ(r22.frames.back().balls[0].pos, want22.frames.back().balls[0].pos);
    // The two runs share their input, so only the cushion friction can part them. That needs a
    // shot that reaches a cushion, hence the 25 degree aim.
    EXPECT_NE(r22.frames.back().balls[0].pos, r14.frames.back().balls[0].pos);
}

TEST(ProShots, RealTrackStepsAndGaps) {
    ProShotRecord s;
    for (int i = 0; i < 8; ++i) {
        s.t.push_back(0.6 * i);  // 0 .. 4.2 s
        ProShotRecord::Row r;
        // Ball 0 has x = 0.1 * i, so its position alone tells which sample was returned.
        for (int b = 0; b < 3; ++b) r[b] = Vec2{0.1 * i + b, -0.1 * i};
        if (i >= 3 && i <= 5) r[1].reset();  // ball 1 not tracked in samples 3 to 5
        s.pos.push_back(r);
    }
    EXPECT_DOUBLE_EQ(s.duration(), 4.2);
    struct Case {
        double rt;
        int row;
    };
    // Between samples the last one reached is held, without interpolation: 2.0 s lies between 1.8
    // and 2.4 and gives row 3. Times before the first or after the last sample take the nearest
    // end.
    for (const Case& c :
         std::vector<Case>{{-1.0, 0}, {0.0, 0}, {0.59, 0}, {0.6, 1}, {2.0, 3}, {4.2, 7}, {99, 7}}) {
        ProShotRecord::Row r = s.real_at(c.rt);
        ASSERT_TRUE(r[0].has_value()) << c.rt;
        EXPECT_DOUBLE_EQ(r[0]->x, 0.1 * c.row) << c.rt;
    }
    // A lost ball stays empty in its sample and is not filled in from an earlier one, while the
    // other balls of that row remain.
    EXPECT_FALSE(s.real_at(2.0)[1].has_value());
    EXPECT_TRUE(s.real_at(2.0)[2].has_value());
    EXPECT_EQ(s.real_path(1, 99).size(), 5u);  // samples 3..5 left out, bridged by a straight step
    // Samples at 0, 0.6 and 1.2 s count; no extra point is made for 1.3 s itself.
    EXPECT_EQ(s.real_path(0, 1.3).size(), 3u);
    // Unlike real_at, which holds the first row for early times, the path has no points before the
    // first sample.
    EXPECT_EQ(s.real_path(2, -0.1).size(), 0u);
    // There are three balls per row, so an index of 7 must give an empty path and not read past
    // the row.
    EXPECT_TRUE(s.real_path(7, 99).empty());

    // A record without samples must answer every query with nothing or zero, as there is no first
    // or last row to hold.
    ProShotRecord none;
    for (const auto& p : none.real_at(1.0)) EXPECT_FALSE(p.has_value());
    EXPECT_TRUE(none.real_path(0, 1.0).empty());
    EXPECT_EQ(none.duration(), 0.0);
}
