// The sound settings page drawn with GL and written as a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "audio/music_player.h"
#include "engine/core/clock.h"
#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "render/table_view.h"
#include "tools/carom-sound-test/sound_scenes.h"
#include "ui/ui_theme.h"

namespace fs = std::filesystem;

TEST(SoundSettingsShot, WritesThePageAsPng) {
    const fs::path home = fs::temp_directory_path() / ("carom_sound_shot_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path keep =
        std::getenv("CAROM_KEEP_SHOT") ? fs::path(std::getenv("CAROM_KEEP_SHOT")) : fs::path();
    struct Case {
        const char* args;
        const char* file;
        int w, h;
    };
    const std::vector<Case> cases = {
        {"--size=1280x576 --preset --shot=pics/page.png", "pics/page.png", 1280, 576},
        {"--size=900x900 --shot=tall.png", "tall.png", 900, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string cmd = "cd " + home.string() + " && XDG_DATA_HOME=" + home.string() +
                                " SDL_AUDIODRIVER=dummy " CAROM_SOUND_SETTINGS_TEST_EXE
                                " --headless --headless-gl " +
                                c.args + " 2>/dev/null";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = ::pclose(p);
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
        char want[200];
        std::snprintf(want, sizeof want, "shot %s err=0 size=%dx%d window=%dx%d\n", c.file, c.w, c.h, c.w,
                      c.h);
        EXPECT_NE(out.find(want), std::string::npos) << out;
        std::string err;
        const Image img = Image::load((home / c.file).string(), &err);
        ASSERT_FALSE(img.empty()) << err;
        EXPECT_EQ(img.width(), c.w);
        EXPECT_EQ(img.height(), c.h);
        if (!keep.empty())
            fs::copy_file(home / c.file, keep / fs::path(c.file).filename(),
                          fs::copy_options::overwrite_existing);
    }
    fs::remove_all(home);
}

// The bench drawn with GL: the baked table fills the window, with the two rows of controls over it,
// and the balls move while the shot plays.
TEST(SoundTestScreen, TableAndControlsAreDrawn) {
    const fs::path home = fs::temp_directory_path() / ("carom_sound_bench_" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    UiTheme::install();
    Clock::main().set_fixed_step(true);
    HeadlessPlatform platform;
    PlatformOptions opt;
    opt.gl = true;
    opt.fixed_step = true;
    opt.window_size = {1280, 576};
    ASSERT_TRUE(platform.init(opt));
    {
        SceneTree tree;
        platform.attach(tree);
        auto s = std::make_unique<SoundTest>(Args::from({}));
        SoundTest* scene = s.get();
        tree.set_current_scene(std::move(s));
        for (int i = 0; i < 600 && !scene->view()->baked_now(); ++i) platform.frame(tree);
        ASSERT_TRUE(scene->view()->baked_now());
        platform.frame(tree);
        const Image still = platform.read_pixels();
        ASSERT_EQ(still.width(), 1280);
        scene->play_button()->activate();
        for (int i = 0; i < 40; ++i) platform.frame(tree);
        const Image moving = platform.read_pixels();
        int differ = 0;
        for (int y = 0; y < still.height(); y += 2)
            for (int x = 0; x < still.width(); x += 2) {
                differ += (still.pixel_rgba(x, y) >> 8) != (moving.pixel_rgba(x, y) >> 8);
            }
        EXPECT_GT(differ, 50) << "the balls moved";
        if (const char* keep = std::getenv("CAROM_KEEP_SHOT")) {
            still.write_png((fs::path(keep) / "bench_still.png").string());
            moving.write_png((fs::path(keep) / "bench_moving.png").string());
        }
    }
    platform.shutdown();
    MusicPlayer::free_player();
    fs::remove_all(home);
}
