// The sound diagnostic scenes: the audition bench on the headless platform, and both programs' scripted
// keys and errors, each with a user data folder of its own.
#include "tools/carom-sound-test/sound_scenes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "engine/audio/wav.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/testing/headless_platform.h"
#include "render/table_view.h"
#include "ui/ui_theme.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool has_line(const std::string& out, const std::string& line) {
    for (const std::string& l : lines_of(out))
        if (l == line) return true;
    return false;
}

class UserDir : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::temp_directory_path() / ("carom_sound_scenes_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home / "carom");
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { fs::remove_all(home); }
    fs::path settings() const { return home / "carom" / "sound_settings.cfg"; }
    // Runs a program of this folder in the test's user data folder and working directory.
    std::string run(const std::string& exe, const std::string& args, int* status) const {
        const std::string cmd = "cd " + home.string() + " && XDG_DATA_HOME=" + home.string() +
                                " SDL_AUDIODRIVER=dummy " + exe + " " + args + " 2>/dev/null";
        std::FILE* p = ::popen(cmd.c_str(), "r");
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
        const int rc = ::pclose(p);
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return s;
    }
    fs::path home;
};

// The audition bench on the headless platform without GL.
class Bench : public UserDir {
protected:
    void SetUp() override {
        UserDir::SetUp();
        UiTheme::install();
        Clock::main().set_fixed_step(true);
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto s = std::make_unique<SoundTest>(Args::from({}));
        scene = s.get();
        tree->set_current_scene(std::move(s));
        frames(2);
    }
    void TearDown() override {
        tree.reset();
        platform->shutdown();
        platform.reset();
        MusicPlayer::free_player();
        UserDir::TearDown();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) platform->frame(*tree);
    }
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<SceneTree> tree;
    SoundTest* scene = nullptr;
};

}  // namespace

TEST(HSliderSteps, SnapsAndClamps) {
    struct Case {
        double lo, hi, step, start, set, want;
    };
    const std::vector<Case> cases = {
        {0, 1, 0.05, 1.0, 0.52, 0.5}, {0, 1, 0.05, 1.0, -3, 0.0}, {0, 1, 0.05, 0.5, 7, 1.0},
        {1, 8, 0.5, 4.0, 4.3, 4.5},   {1, 8, 0.5, 4.0, 0.0, 1.0}, {1, 8, 0.5, 4.0, NAN, 4.0},
    };
    for (const Case& c : cases) {
        HSlider s(c.lo, c.hi, c.step, c.start);
        int fired = 0;
        s.changed.connect([&](double) { ++fired; });
        s.set_value(c.set);
        EXPECT_NEAR(s.value(), c.want, 1e-9) << c.set;
        EXPECT_EQ(fired, s.value() != c.start ? 1 : 0);
    }
}

TEST_F(Bench, ScreenHasTheControls) {
    EXPECT_EQ(scene->info()->text(), SoundTest::INFO_START);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(scene->sound_button(i)->text(), SoundTest::BUTTONS[i].label);
    EXPECT_EQ(scene->play_button()->text(), "샷 재생 (진짜 물리)");
    EXPECT_EQ(scene->ambience_switch()->text(), "분위기 켜/끄기");
    EXPECT_EQ(scene->mute_switch()->text(), "끄기");
    EXPECT_DOUBLE_EQ(scene->master_slider()->value(), 1.0);
    EXPECT_DOUBLE_EQ(scene->speed_slider()->value(), 4.0);
    EXPECT_EQ(scene->view()->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_EQ(scene->size(), tree->canvas_size());
    // The balls stand on their start spots.
    const auto& b = scene->shot().frames.front().balls;
    EXPECT_NEAR(b[0].pos.x, 0.75733, 1e-9);
    EXPECT_NEAR(b[2].pos.y, 0.26507, 1e-9);
}

TEST_F(Bench, SoundButtonsPlayOneSoundEach) {
    SoundBank& bank = *scene->bank();
    for (int i = 0; i < 10; ++i) {
        const int before = bank.played_count;
        scene->sound_button(i)->activate();
        EXPECT_EQ(bank.played_count, before + 1) << SoundTest::BUTTONS[i].label;
    }
}

TEST_F(Bench, ShotPlaysToTheEndAndRestarts) {
    SoundBank& bank = *scene->bank();
    scene->speed_slider()->set_value(6.0);
    scene->play_button()->activate();
    ASSERT_TRUE(scene->playing());
    const double dur = scene->shot().duration;
    char want[160];
    std::snprintf(want, sizeof want, "샷 재생 중 · 사건 %d개 · 길이 %.1f 초",
                  static_cast<int>(scene->shot().events.size()), dur);
    EXPECT_EQ(scene->info()->text(), want);
    frames(30);
    EXPECT_EQ(scene->shown_frame(), static_cast<int>(scene->playback_time() * 60.0));
    EXPECT_GT(bank.played_count, 0);
    // Pressing again starts afresh.
    scene->play_button()->activate();
    EXPECT_EQ(scene->playback_time(), 0.0);
    const int until_end = static_cast<int>(std::ceil((dur + 0.3) * 60.0)) + 2;
    frames(until_end);
    EXPECT_FALSE(scene->playing());
    EXPECT_EQ(scene->info()->text(), SoundTest::INFO_DONE);
    EXPECT_EQ(scene->shown_frame(), static_cast<int>(scene->shot().frames.size()) - 1);
}

TEST_F(Bench, SwitchesAndMasterSlider) {
    SoundBank& bank = *scene->bank();
    scene->mute_switch()->activate();
    EXPECT_TRUE(bank.muted);
    scene->mute_switch()->activate();
    EXPECT_FALSE(bank.muted);
    scene->ambience_switch()->activate();
    ASSERT_NE(bank.ambience_player(), nullptr);
    EXPECT_TRUE(bank.ambience_player()->is_playing());
    scene->ambience_switch()->activate();
    EXPECT_FALSE(bank.ambience_player()->is_playing());
    scene->master_slider()->set_value(0.35);
    EXPECT_NEAR(bank.master, 0.35, 1e-9);
}

TEST_F(UserDir, SettingsSelfCheck) {
    struct Case {
        const char* what;
        const char* own;  // the player's file before the run, null: none
    };
    const std::vector<Case> cases = {
        {"no file", nullptr},
        {"player's own volumes", "[volume]\nmaster=0.4\nmusic=0.2\nball_ball=0.7\ncushion=0.6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(settings());
        if (c.own) std::ofstream(settings()) << c.own;
        int status = -1;
        const std::string out =
            run(CAROM_SOUND_SETTINGS_TEST_EXE, "--headless --selftest --preset --shot=x.png", &status);
        EXPECT_EQ(status, 0) << out;
        const auto l = lines_of(out);
        ASSERT_GE(l.size(), 7u) << out;
        EXPECT_EQ(l[0], "user dir: " + (home / "carom").string());
        const std::string defaults =
            "master=1.00 music=0.35 ball_ball=1.00 cushion=0.80 cue_hit=1.00 miscue=1.00 alert=1.00";
        EXPECT_TRUE(has_line(out, "처음(파일 없음) 값: " + defaults)) << out;
        EXPECT_TRUE(has_line(out, "저장 결과 코드: 0  (0 = 성공)")) << out;
        EXPECT_TRUE(
            has_line(out,
                     "다시 불러온 값: master=0.55 music=0.35 ball_ball=1.00 cushion=0.30 cue_hit=1.00 "
                     "miscue=1.00 alert=0.10"))
            << out;
        EXPECT_TRUE(has_line(out, "처음 값으로: " + defaults)) << out;
        EXPECT_TRUE(has_line(out, "다시 불러옴(처음 값 저장 후): " + defaults + " | 저장→불러오기 성공"))
            << out;
        EXPECT_TRUE(has_line(out,
                             "망가진 파일: master=1.00 music=0.35 ball_ball=1.00 cushion=1.00 cue_hit=1.00 "
                             "miscue=1.00 alert=1.00"))
            << out;
        EXPECT_EQ(out.find("shot "), std::string::npos) << "selftest comes before shot";
        if (c.own) {
            EXPECT_EQ(slurp(settings()), c.own);
        } else {
            EXPECT_FALSE(fs::exists(settings()));
        }
    }
}

TEST_F(UserDir, SoundTestAutoAndExport) {
    int status = -1;
    std::string out = run(CAROM_SOUND_TEST_EXE, "--headless --fixed-step --auto", &status);
    EXPECT_EQ(status, 0) << out;
    auto l = lines_of(out);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front().rfind("events=", 0), 0u);
    EXPECT_EQ(l.back(), "auto ok");
    EXPECT_EQ(out.find("-> bin"), std::string::npos) << "no recordings, no bin lines";
    EXPECT_NE(out.find(" bank has_recording ball_ball=false"), std::string::npos) << out;
    EXPECT_EQ(out.find("sounds played=0 "), std::string::npos) << out;

    // "export" comes before "auto"; relative folders are under the working directory.
    out = run(CAROM_SOUND_TEST_EXE, "--headless --auto --export=new/wavs", &status);
    EXPECT_EQ(status, 0) << out;
    l = lines_of(out);
    ASSERT_EQ(l.size(), 12u) << out;
    EXPECT_EQ(out.find("auto ok"), std::string::npos);
    const std::vector<std::string> names = {"ball_ball_soft",  "ball_ball_mid", "ball_ball_hard",
                                            "ball_ball_hard2", "cushion_soft",  "cushion_hard",
                                            "cue_hit_soft",    "cue_hit_hard",  "miscue",
                                            "score",           "fail",          "ambience"};
    int n = 0;
    for (const auto& e : fs::directory_iterator(home / "new" / "wavs")) n += e.path().extension() == ".wav";
    EXPECT_EQ(n, 12);
    for (size_t i = 0; i < names.size(); ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "%-16s ", names[i].c_str());
        EXPECT_EQ(l[i].rfind(head, 0), 0u) << l[i];
        EXPECT_NE(l[i].find("err=0"), std::string::npos) << l[i];
        WavData w;
        EXPECT_TRUE(Wav::read((home / "new" / "wavs" / (names[i] + ".wav")).string(), w)) << names[i];
    }
}

TEST_F(UserDir, BadArgumentsAndUnwritableFiles) {
    std::ofstream(home / "blocker") << "x";
    struct Case {
        const char* exe;
        std::string args;
        int status;
        const char* text;
    };
    const std::vector<Case> cases = {
        {CAROM_SOUND_TEST_EXE, "--headless --export", 2, "[소리] --export=폴더"},
        {CAROM_SOUND_TEST_EXE, "--headless --export=blocker/sub", 1, "err="},
        {CAROM_SOUND_TEST_EXE, "--headless --size=12 --auto", 2, "[소리] --size 값이 잘못됐어요"},
        {CAROM_SOUND_SETTINGS_TEST_EXE, "--headless --shot", 2, "[소리] --shot=파일.png"},
        {CAROM_SOUND_SETTINGS_TEST_EXE, "--headless --quit-after-frames=x", 2, "[소리] --quit-after-frames"},
        // Without GL there is no picture to read back: reported, and a failure.
        {CAROM_SOUND_SETTINGS_TEST_EXE, "--headless --shot=a.png", 1, "[소리] 사진을 쓰지 못했어요"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out = run(c.exe, c.args, &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}
