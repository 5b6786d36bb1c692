// The sound settings page drawn with GL and written as a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/image.h"

namespace fs = std::filesystem;

TEST(SoundSettingsShot, WritesThePageAsPng) {
    const fs::path home = fs::temp_directory_path() / ("carom_sound_shot_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path keep = std::getenv("CAROM_KEEP_SHOT") ? fs::path(std::getenv("CAROM_KEEP_SHOT")) : fs::path();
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
                                " SDL_AUDIODRIVER=dummy " CAROM_SOUND_SETTINGS_TEST_EXE " --headless --headless-gl " +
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
        std::snprintf(want, sizeof want, "shot %s err=0 size=%dx%d window=%dx%d\n", c.file, c.w, c.h, c.w, c.h);
        EXPECT_NE(out.find(want), std::string::npos) << out;
        std::string err;
        const Image img = Image::load((home / c.file).string(), &err);
        ASSERT_FALSE(img.empty()) << err;
        EXPECT_EQ(img.width(), c.w);
        EXPECT_EQ(img.height(), c.h);
        if (!keep.empty()) fs::copy_file(home / c.file, keep / fs::path(c.file).filename(),
                                         fs::copy_options::overwrite_existing);
    }
    fs::remove_all(home);
}
