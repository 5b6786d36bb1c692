// carom-strip on PNG files the tests write: sizes and placement, the ground left between images, cut
// rectangles, alpha kept unblended, and every bad input reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/carom-strip/strip.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory with two images that differ in colour, width and height, so
// swapped images or mixed-up axes show in the results.
class StripFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel apart. Anything left
        // under that name by an earlier run is cleared first.
        dir = fs::temp_directory_path() / ("carom_strip_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        a = write("a.png", 100, 50, 0xFF0000FF);
        b = write("b.png", 80, 70, 0x00FF0080);  // half transparent
    }
    void TearDown() override { fs::remove_all(dir); }
    // A w x h image of one colour, with a marker pixel (blue) at its top-left corner.
    std::string write(const std::string& name, int w, int h, uint32_t rgba) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            // Colours are written 0xRRGGBBAA, so the top byte is red and the lowest is alpha:
            // 0x00FF0080 becomes the bytes 0, 255, 0, 128.
            px[i] = rgba >> 24;
            px[i + 1] = (rgba >> 16) & 0xFF;
            px[i + 2] = (rgba >> 8) & 0xFF;
            px[i + 3] = rgba & 0xFF;
        }
        px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 255;
        const std::string p = (dir / name).string();
        EXPECT_TRUE(Image::from_rgba8(w, h, px.data()).write_png(p));
        return p;
    }
    // Runs the tool in-process on a temporary file and hands back what it printed, up to 1023
    // bytes, along with the exit status.
    int run(const std::vector<std::string>& args, std::string* text) {
        std::FILE* f = std::tmpfile();
        const int rc = Strip::run(args, f);
        // A stream that was written to must be repositioned before it is read; this also moves it
        // back to the start.
        std::rewind(f);
        char buf[1024] = {0};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        *text = std::string(buf, n);
        return rc;
    }
    fs::path dir;
    std::string a, b;
};

// The ground colour as a stored pixel. Going through Image gives it the same conversion from float
// to bytes as the strip itself gets, so the comparison is exact.
uint32_t ground() {
    const Image g(1, 1, Strip::GROUND);
    return g.pixel_rgba(0, 0);
}

}  // namespace

// Each case fixes the size of the strip and probes pixels on both sides of the edges, where an
// offset wrong by one would show.
TEST_F(StripFiles, JoinsAndPlaces) {
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        bool vertical;
        std::string cut;
        int w, h;
        std::vector<Probe> probes;
    };
    const uint32_t G = ground(), RED = 0xFF0000FF, GREEN = 0x00FF0080, BLUE = 0x0000FFFF;
    // Side by side, image a fills x 0 to 99, the gap 100 to 107, and b starts at 108 with its
    // marker; (50, 60) lies below the shorter a. Stacked, b starts at y = 50 + 8 = 58. The cut
    // "1,0,20,30" begins one pixel right of the marker, so its corner is red and not blue, and the
    // width is 20 + 8 + 20 = 48.
    const std::vector<Case> cases = {
        {"one image whole", {"a"}, false, "full", 100, 50, {{0, 0, BLUE}, {99, 49, RED}}},
        {"side by side",
         {"a", "b"},
         false,
         "full",
         188,
         70,
         {{0, 0, BLUE},
          {50, 60, G},
          {99, 20, RED},
          {100, 20, G},
          {107, 20, G},
          {108, 0, BLUE},
          {187, 69, GREEN}}},
        {"stacked",
         {"a", "b"},
         true,
         "full",
         100,
         128,
         {{0, 0, BLUE}, {0, 50, G}, {0, 57, G}, {0, 58, BLUE}, {79, 127, GREEN}, {90, 100, G}}},
        {"cut alike",
         {"a", "b"},
         false,
         "1,0,20,30",
         48,
         30,
         {{0, 0, RED}, {19, 29, RED}, {20, 5, G}, {28, 0, GREEN}}},
        {"cut at the corner keeps the marker",
         {"b", "a"},
         true,
         "0,0,10,10",
         10,
         28,
         {{0, 0, BLUE}, {0, 18, BLUE}, {5, 12, G}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "out" directory does not exist before the first case, so that case also covers its
        // creation.
        const std::string out = (dir / "out" / "strip.png").string();
        std::vector<std::string> args = {(c.vertical ? "v:" : "") + out, c.cut};
        for (const std::string& i : c.inputs) args.push_back(i == "a" ? a : b);
        std::string text;
        EXPECT_EQ(run(args, &text), 0) << text;
        EXPECT_EQ(text, "saved " + out + "\n");
        const Image img = Image::load(out);
        // ASSERT rather than EXPECT: with a wrong size the probes below could read outside the
        // image.
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        for (const Probe& p : c.probes) EXPECT_EQ(img.pixel_rgba(p.x, p.y), p.rgba) << p.x << "," << p.y;
        // Removed so that the next case cannot pass on the file this one wrote.
        fs::remove(out);
    }
}

TEST_F(StripFiles, BadInputIsReported) {
    std::ofstream(dir / "junk.png") << "not a png";
    // A plain file where the last case needs a directory, which makes the write fail.
    std::ofstream(dir / "blocker") << "x";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const std::string out = (dir / "o.png").string();
    // The cases cover each stage of run(): arguments, cut syntax, loading, cut range and writing.
    // "90,0,20,20" is well formed but reaches x = 110 in an image 100 wide, so it ends with status
    // 1 and not 2.
    const std::vector<Case> cases = {
        {{}, 2, "사용법"},
        {{out, "full"}, 2, "사용법"},
        {{"--help"}, 0, "사용법"},
        {{out, "full", a, "--zoom=2"}, 2, "알 수 없는 인자: --zoom=2"},
        {{"v:", "full", a}, 2, "출력 파일 이름이 비었어요"},
        {{out, "1,2,3", a}, 2, "자를 영역은"},
        {{out, "1,2,3,x", a}, 2, "자를 영역은"},
        {{out, "0,0,0,5", a}, 2, "자를 영역은"},
        {{out, "0,0,5,5,", a}, 2, "자를 영역은"},
        {{out, "full", (dir / "missing.png").string()}, 1, "그림을 읽을 수 없어요"},
        {{out, "full", a, (dir / "junk.png").string()}, 1, "그림을 읽을 수 없어요"},
        {{out, "90,0,20,20", a}, 1, "밖으로 나가요"},
        {{out, "-1,0,20,20", a}, 1, "밖으로 나가요"},
        {{(dir / "blocker" / "o.png").string(), "full", a}, 1, "PNG를 쓰지 못했어요"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(run(c.args, &text), c.status) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // Each failure must be told in exactly one line, the usage included.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    // Holds for the cases that load a good image before failing too, since writing is the last
    // step.
    EXPECT_FALSE(fs::exists(out));
}
