// Render modes and the override file, in a temporary user data directory.
#include "render/render_compat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/paths.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own user data directory, named after the process id, so the override file is
// written there and starts out absent. The running-renderer flag is static state in RenderCompat
// that outlives the fixture object, so it is cleared both before and after a test.
struct CompatFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("carom_render_compat_" + std::to_string(::getpid()));
        // Clears whatever an earlier test or run left under the same process id; a leftover
        // override file would change what resolve() and gl_on_next_start() answer.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        RenderCompat::_set_running_gl(false);
    }
    void TearDown() override {
        RenderCompat::_set_running_gl(false);
        fs::remove_all(dir);
    }
};

TEST_F(CompatFixture, OverrideFileTextAndRemoval) {
    EXPECT_FALSE(RenderCompat::gl_on_next_start());
    ASSERT_TRUE(RenderCompat::set_gl_on_next_start(true));
    EXPECT_TRUE(RenderCompat::gl_on_next_start());
    std::string text;
    ASSERT_TRUE(Paths::read_file(RenderCompat::override_path(), text));
    // The text is compared whole, so both the plain key and its .mobile twin must be written, in
    // this order and with the blank line after the section name.
    EXPECT_EQ(text,
              "[rendering]\n\nrenderer/rendering_method=\"gl_compatibility\"\n"
              "renderer/rendering_method.mobile=\"gl_compatibility\"\n");
    EXPECT_EQ(fs::path(RenderCompat::override_path()).filename(), "render_override.cfg");
    EXPECT_TRUE(RenderCompat::set_gl_on_next_start(false));
    EXPECT_FALSE(RenderCompat::gl_on_next_start());
    EXPECT_TRUE(RenderCompat::set_gl_on_next_start(false));  // deleting a missing file does nothing
}

// The rows pin one rule for resolve(): an existing file or a running compatibility renderer gives
// 2, whatever was saved; otherwise the saved mode is clamped to 0..1. So a saved 2 without either
// gives 1, 9 gives 1 and -4 gives 0, while a saved 0 with the file gives 2.
TEST_F(CompatFixture, ResolveLabelAndSimple) {
    struct Case {
        const char* name;
        bool file, running;
        int saved;
        int resolved;
        const char* label_gl;
        const char* label_normal;
        bool simple_gl, simple_normal;
    };
    const Case cases[] = {
        {"saved GL without the file resolves to simple", false, false, 2, 1, "껐다 켜면 OpenGL", "기본", true,
         false},
        {"plain start", false, false, 0, 0, "껐다 켜면 OpenGL", "기본", true, false},
        {"file present but the default renderer ran", true, false, 0, 2, "껐다 켜면 OpenGL", "기본", true,
         false},
        {"compatibility renderer running without the file", false, true, 1, 2, "OpenGL", "껐다 켜면 기본",
         true, true},
        {"compatibility renderer with the file", true, true, 0, 2, "OpenGL", "껐다 켜면 기본", true, true},
        {"out-of-range saved mode is clamped", false, false, 9, 1, "껐다 켜면 OpenGL", "기본", true, false},
        {"negative saved mode is clamped", false, false, -4, 0, "껐다 켜면 OpenGL", "기본", true, false},
    };
    for (const Case& c : cases) {
        // Called for false as well as true, because the file of the previous row is still on disk.
        RenderCompat::set_gl_on_next_start(c.file);
        RenderCompat::_set_running_gl(c.running);
        EXPECT_EQ(RenderCompat::resolve(c.saved), c.resolved) << c.name;
        // The labels follow the running renderer, not the file: with the file present but the
        // default renderer running, GL still reads "OpenGL after a restart".
        EXPECT_EQ(RenderCompat::label(RenderCompat::GL), c.label_gl) << c.name;
        EXPECT_EQ(RenderCompat::label(RenderCompat::NORMAL), c.label_normal) << c.name;
        EXPECT_EQ(RenderCompat::wants_simple(RenderCompat::GL), c.simple_gl) << c.name;
        // NORMAL wants simple drawing exactly when the compatibility renderer is running; GL and
        // SIMPLE want it in every row.
        EXPECT_EQ(RenderCompat::wants_simple(RenderCompat::NORMAL), c.simple_normal) << c.name;
        EXPECT_TRUE(RenderCompat::wants_simple(RenderCompat::SIMPLE)) << c.name;
    }
    RenderCompat::_set_running_gl(false);
    EXPECT_EQ(RenderCompat::label(RenderCompat::SIMPLE), "효과 끔");
}

// The modes form a ring in the order NORMAL, SIMPLE, GL, so a step past either end comes out at
// the other.
TEST_F(CompatFixture, StepsWrapAround) {
    EXPECT_EQ(RenderCompat::step(RenderCompat::GL, 1), RenderCompat::NORMAL);
    EXPECT_EQ(RenderCompat::step(RenderCompat::NORMAL, -1), RenderCompat::GL);
    EXPECT_EQ(RenderCompat::step(RenderCompat::NORMAL, 1), RenderCompat::SIMPLE);
}

TEST_F(CompatFixture, StartupReadsOnlyTheKnownKey) {
    EXPECT_FALSE(RenderCompat::startup());
    RenderCompat::set_gl_on_next_start(true);
    // startup() both returns the choice read from the file and records it, which is why
    // running_gl() on the next line is true without a call to _set_running_gl.
    EXPECT_TRUE(RenderCompat::startup());
    EXPECT_TRUE(RenderCompat::running_gl());
    EXPECT_TRUE(RenderCompat::startup(true));
    // A damaged or foreign file selects nothing, but its existence still resolves the mode to GL.
    ASSERT_TRUE(Paths::atomic_write(RenderCompat::override_path(),
                                    "[rendering]\nrenderer/rendering_method=\"vk\"\n"
                                    "garbage line\n"));
    EXPECT_FALSE(RenderCompat::startup());
    EXPECT_EQ(RenderCompat::resolve(0), RenderCompat::GL);
}

// A missing or good file must leave stdout silent, while an unreadable one costs exactly one line
// that names the file.
TEST_F(CompatFixture, AnOverrideFileThatCannotBeReadSaysSoByName) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int lines;
    };
    const std::vector<Case> cases = {
        {"none", [](const std::string&) {}, 0},
        {"good", [](const std::string&) { RenderCompat::set_gl_on_next_start(true); }, 0},
        {"damaged", [](const std::string& p) { Paths::atomic_write(p, "[rendering\n\x01\x02\n"); }, 1},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, 1},
    };
    for (const auto& c : cases) {
        const std::string path = RenderCompat::override_path();
        // remove_all rather than remove, since the path may hold a folder as well as a file.
        fs::remove_all(path);
        // The file is made before the capture begins, so only what startup() prints is counted.
        c.make(path);
        testing::internal::CaptureStdout();
        RenderCompat::startup();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << c.what << ": " << out;
        if (c.lines) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(out.rfind("[그래픽] ", 0), 0u) << c.what << ": " << out;
            EXPECT_NE(out.find(RenderCompat::OVERRIDE_NAME), std::string::npos) << c.what << ": " << out;
        }
    }
}

}  // namespace
