// Captures of both render scenes drawn with GL: the files, their printed lines and sizes, and pictures
// that differ where the keys say they should.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/image.h"

namespace fs = std::filesystem;

namespace {
struct Ran {
    int status = -1;
    std::string out;
};

// Runs exe through a shell inside dir, so relative --shot paths land there, and exe must be a path
// that still holds after the cd. Only standard output is collected; standard error is thrown away.
Ran run(const fs::path& dir, const std::string& exe, const std::string& args) {
    const std::string cmd = "cd " + dir.string() + " && " + exe +
                            " --headless --headless-gl --size=1280x576 " + args + " 2>/dev/null";
    Ran r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int rc = ::pclose(p);
    // -1 stands for a shell that did not exit normally; otherwise this is the status of the last
    // command it ran, normally exe.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

// Share of sampled pixels that differ between two pictures of one size.
double differ(const Image& a, const Image& b) {
    int n = 0, d = 0;
    // Every third pixel in both directions is compared, which for 1280x576 is 427 times 192, or
    // 81984 samples. The loops follow the size of a, so b must be at least as large. Shifting by 8
    // leaves the lowest byte of each pixel out.
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3, ++n)
            d += (a.pixel_rgba(x, y) >> 8) != (b.pixel_rgba(x, y) >> 8);
    return n ? static_cast<double>(d) / n : 0.0;
}

class Captures : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("carom_render_gl_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With CAROM_KEEP_SHOT set to an existing folder, the pictures are copied there flat,
        // without their subfolders. Equal names overwrite each other, and two of the tests write a
        // late.png.
        if (const char* keep = std::getenv("CAROM_KEEP_SHOT"))
            for (const auto& e : fs::recursive_directory_iterator(dir))
                if (e.path().extension() == ".png")
                    fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                                  fs::copy_options::overwrite_existing);
        fs::remove_all(dir);
    }
    Image load(const std::string& rel) const { return Image::load((dir / rel).string()); }
    fs::path dir;
};
}  // namespace

TEST_F(Captures, BlurFramesAndBlurSwitch) {
    Ran r = run(dir, CAROM_BLUR_TEST_EXE, "--shot_i=9 --shot=caps/blur.png --frames=3 --t=0.2");
    EXPECT_EQ(r.status, 0) << r.out;
    for (int k = 0; k < 3; ++k) {
        char want[64];
        // Frames lie 1/60 s apart and carry their index before the extension, so the three lines
        // show t=0.200, 0.217 and 0.233.
        std::snprintf(want, sizeof want, "saved caps/blur_%d.png t=%.3f cue speed=", k, 0.2 + k / 60.0);
        EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
        const Image img = load("caps/blur_" + std::to_string(k) + ".png");
        EXPECT_EQ(img.width(), 1280);
        EXPECT_EQ(img.height(), 576);
    }
    EXPECT_FALSE(fs::exists(dir / "caps" / "blur.png"));
    EXPECT_GT(differ(load("caps/blur_0.png"), load("caps/blur_2.png")), 0.0)
        << "the balls moved between frames";

    r = run(dir, CAROM_BLUR_TEST_EXE, "--shot_i=4 --blur=0 --shot=sharp.png --t=0.2");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_GT(differ(load("caps/blur_0.png"), load("sharp.png")), 0.0) << "blur on and off draw differently";
    // Zoomed on the cue ball against the default whole-table view.
    r = run(dir, CAROM_BLUR_TEST_EXE, "--shot_i=4 --shot=zoom.png --t=0.2 --zoom=3 --follow=0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_GT(differ(load("caps/blur_0.png"), load("zoom.png")), 0.3);
    // Beyond the end: the final layout, cut to the duration.
    r = run(dir, CAROM_BLUR_TEST_EXE, "--shot=late.png --t=999");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("cue speed=0.000"), std::string::npos) << r.out;
}

TEST_F(Captures, RenderScenesAndGallery) {
    struct Case {
        std::string args;
        const char* file;
    };
    // The folder g does not exist beforehand, so the gallery case also checks that the program
    // makes it.
    const std::vector<Case> cases = {
        {"--shot=aim.png --t=1.0", "aim.png"},
        {"--shot=hit.png --t=2.6", "hit.png"},
        {"--shot=late.png --t=6", "late.png"},
        {"--shot=g/gallery.png --gallery", "g/gallery.png"},
        {"--shot=near.png --t=1.0 --zoom=4 --follow=2", "near.png"},
        {"--shot=bad_follow.png --t=1.0 --follow=7", "bad_follow.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(dir, CAROM_RENDER_TEST_EXE, c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        // The whole output is compared, so one extra line printed by the program would fail the
        // test.
        EXPECT_EQ(r.out, std::string("shot saved: ") + c.file + " err=0 size=1280x576\n");
    }
    EXPECT_GT(differ(load("aim.png"), load("hit.png")), 0.0);
    EXPECT_GT(differ(load("aim.png"), load("g/gallery.png")), 0.05);
    EXPECT_GT(differ(load("aim.png"), load("near.png")), 0.3);
    // Zero difference also needs two separate runs at t=1.0 to draw the same picture.
    EXPECT_EQ(differ(load("aim.png"), load("bad_follow.png")), 0.0) << "a follow that is no ball is ignored";
}

TEST_F(Captures, FailedWritesAndBadArguments) {
    // The temporary stream closes at the end of the statement, leaving a plain file where the
    // shots below need a folder.
    std::ofstream(dir / "blocker") << "x";
    struct Case {
        const char* exe;
        std::string args;
        int status;
        const char* text;
    };
    // A failed write exits with 1 and a bad argument with 2. run already passes a good --size, so
    // the 10x case works because the later value wins.
    const std::vector<Case> cases = {
        {CAROM_RENDER_TEST_EXE, "--shot=blocker/r.png", 1, "err=1"},
        {CAROM_BLUR_TEST_EXE, "--shot=blocker/b.png", 1, "[렌더] 사진을 쓰지 못했어요"},
        {CAROM_BLUR_TEST_EXE, "--shot", 2, "[렌더] --shot=파일.png"},
        {CAROM_RENDER_TEST_EXE, "--size=10x", 2, "[렌더] --size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(dir, c.exe, c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    }
}
