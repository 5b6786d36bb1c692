// Captures of the player figure scene drawn with GL.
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
// Changes into dir first, so relative shot paths land there. Standard error is dropped, leaving
// out with standard output alone, which the test compares exactly. The arguments go through the
// shell unquoted.
Ran run(const fs::path& dir, const std::string& args) {
    const std::string cmd = "cd " + dir.string() +
                            " && " CAROM_PLAYER_TEST_EXE " --headless --headless-gl --size=1280x576 " + args +
                            " 2>/dev/null";
    Ran r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int rc = ::pclose(p);
    // A process ended by a signal has no exit code and reports -1.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}
// Share of differing pixels, from 0 to 1, sampled at every third column and row; the shift ignores
// the lowest byte. A 1280x576 picture gives 427 * 192 = 81984 samples, so 0.01 means about 820.
// Both images must have the same size.
double differ(const Image& a, const Image& b) {
    int n = 0, d = 0;
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3, ++n)
            d += (a.pixel_rgba(x, y) >> 8) != (b.pixel_rgba(x, y) >> 8);
    return n ? static_cast<double>(d) / n : 0.0;
}
}  // namespace

TEST(PlayerCaptures, PosesFocusAndErrors) {
    const fs::path dir = fs::temp_directory_path() / ("carom_player_gl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A plain file where the failing case below needs a directory.
    std::ofstream(dir / "blocker") << "x";
    struct Case {
        std::string args;
        const char* file;
    };
    // The first case also needs its folder made. The opacity and nocue cases share its time, so
    // only the figure or the cue differs.
    const std::vector<Case> cases = {
        {"--shot=p/figure.png --t=1.0", "p/figure.png"},
        {"--shot=nofig_opacity.png --t=1.0 --opacity=0", "nofig_opacity.png"},
        {"--shot=guide.png --guide", "guide.png"},
        {"--shot=head.png --layout=3 --focus=head --zoom=2.5 --colors=1", "head.png"},
        {"--shot=nocue.png --t=1.0 --nocue", "nocue.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(dir, c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::string("saved ") + c.file + "\n");
        const Image img = Image::load((dir / c.file).string());
        EXPECT_EQ(img.width(), 1280);
    }
    auto load = [&](const char* f) { return Image::load((dir / f).string()); };
    EXPECT_GT(differ(load("p/figure.png"), load("nofig_opacity.png")), 0.01) << "the figure is drawn";
    EXPECT_GT(differ(load("p/figure.png"), load("nocue.png")), 0.0);
    EXPECT_GT(differ(load("p/figure.png"), load("head.png")), 0.3);
    const Ran bad = run(dir, "--shot=blocker/x.png");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find("[렌더] 사진을 쓰지 못했어요"), std::string::npos) << bad.out;
    // Copies must be taken before remove_all; folders are flattened to the file name.
    if (const char* keep = std::getenv("CAROM_KEEP_SHOT"))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".png")
                fs::copy_file(e.path(), fs::path(keep) / e.path().filename(),
                              fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
}
