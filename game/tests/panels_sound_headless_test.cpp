// The sound settings page as the settings panel's sound tab on the real game scene: volume steps in
// tens of percent with their previews and the sound settings file, the per-key guard, the match-music
// row, the reset, and the now-playing row.
#include "audio/sound_bank.h"
#include "engine/core/config_file.h"
#include "game/game_sound.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "game/testing/game_fixture.h"

// A step goes to the nearest multiple of 0.1 lying in the direction of d, and the result stays
// within 0 and 1. A value between two multiples moves by less than a full step.
TEST(SoundStepVolume, NextMultipleOfTenPercent) {
    struct Case {
        double v;
        int d;
        double want;
    };
    // 0.35 lies between two multiples, so it goes up to 0.4 or down to 0.3. 0.7000001 counts as
    // 0.7 already, so a step down gives 0.6; without that tolerance, rounding noise would use up a
    // press.
    const std::vector<Case> cases{{0.35, +1, 0.4},  {0.35, -1, 0.3},     {0.4, +1, 0.5}, {0.4, -1, 0.3},
                                  {1.0, +1, 1.0},   {0.0, -1, 0.0},      {0.0, +1, 0.1}, {0.8, -1, 0.7},
                                  {0.999, +1, 1.0}, {0.7000001, -1, 0.6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " " << c.d);
        EXPECT_NEAR(SoundSettingsPanel::step_volume(c.v, c.d), c.want, 1e-9);
    }
}

TEST(SoundSongText, MinutesAndSecondsCutTowardZero) {
    // 65.9 s is cut to 65 s and shown as 1:05; rounding would give 1:06. A negative position and a
    // NaN length both show as 0:00.
    EXPECT_EQ(SoundSettingsPanel::song_text("즐거운 밤", 65.9, 150.0), "♪ 즐거운 밤 · 1:05 / 2:30");
    EXPECT_EQ(SoundSettingsPanel::song_text("a", 0.0, 59.99), "♪ a · 0:00 / 0:59");
    EXPECT_EQ(SoundSettingsPanel::song_text("a", -3.0, std::nan("")), "♪ a · 0:00 / 0:00");
}

// The helpers reach through game, so a test calls open() or start() before using them.
class SoundPage : public GameScene {
protected:
    SoundSettingsPanel* page() { return game->settings_panel->sound_page; }
    SoundBank& bank() { return game->sound->bank(); }
    // A key without a label gives "?", which fails the comparison instead of dereferencing null.
    std::string shown(const std::string& key) {
        const Label* l = page()->value_label(key);
        return l ? l->text() : "?";
    }
    // Six frames at 60 per second are 100 ms, just over the guard, so consecutive calls with one
    // key all count.
    void step(const std::string& key, int d) {
        frame(6);  // past the 90 ms guard of the previous step
        page()->_step(key, d);
    }
    void open() {
        start({});
        game->open_settings("sound");
        frame(2);
        ASSERT_NE(page(), nullptr);
        ASSERT_NE(page()->bank, nullptr);
    }
    // Reads the file from disk each time, so it proves the save and not just the bank's state. The
    // fallback of -1 is no valid volume, so a missing key can't pass as a saved one.
    double saved(const std::string& key) {
        ConfigFile f;
        EXPECT_TRUE(f.load(dir->file(SoundBank::SETTINGS_FILE)));
        return f.get_double("volume", key, -1);
    }
};

TEST_F(SoundPage, VolumeStepsPreviewAndSave) {
    open();
    struct Case {
        const char* key;
        double from;
        int d;
        double want;
        std::string text;
        bool preview;
    };
    // The music row saves like the others but plays no preview. At 1.0 a step up changes nothing,
    // yet the preview still sounds.
    const std::vector<Case> cases{
        {"master", 0.35, +1, 0.4, "40", true},   {"master", 0.4, -1, 0.3, "30", true},
        {"master", 1.0, +1, 1.0, "100", true},   {"ball_ball", 0.5, +1, 0.6, "60", true},
        {"ball_ball", 0.0, -1, 0.0, "0", false},  // a silent kind plays no preview
        {"cushion", 0.8, -1, 0.7, "70", true},   {"cue_hit", 0.5, +1, 0.6, "60", true},
        {"miscue", 0.3, +1, 0.4, "40", true},    {"alert", 0.6, -1, 0.5, "50", true},
        {"music", 0.35, +1, 0.4, "40", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.from));
        bank().set_volume(c.key, c.from);
        // Counted after set_volume, so only sounds started by the step can raise it.
        const int played = bank().played_count;
        step(c.key, c.d);
        EXPECT_NEAR(bank().get_volume(c.key), c.want, 1e-9);
        EXPECT_EQ(shown(c.key), c.text);
        EXPECT_EQ(bank().played_count > played, c.preview);
        // No frame runs between the step and this read, so the step itself must write the file.
        EXPECT_NEAR(saved(c.key), c.want, 1e-9);
    }
    // The alert volume sets both chimes.
    EXPECT_NEAR(bank().kind_volume["score"], 0.5, 1e-9);
    EXPECT_NEAR(bank().kind_volume["fail"], 0.5, 1e-9);
}

TEST_F(SoundPage, GuardPerKey) {
    open();
    bank().set_volume("master", 0.5);
    bank().set_volume("cushion", 0.5);
    frame(6);
    // Of the two master steps only the first counts, 0.5 to 0.6, as no frame passes between them.
    page()->_step("master", +1);
    page()->_step("master", +1);   // within 90 ms: ignored
    page()->_step("cushion", -1);  // another key: counts
    EXPECT_NEAR(bank().get_volume("master"), 0.6, 1e-9);
    EXPECT_NEAR(bank().get_volume("cushion"), 0.4, 1e-9);
    frame(6);
    page()->_step("master", +1);
    EXPECT_NEAR(bank().get_volume("master"), 0.7, 1e-9);
}

TEST_F(SoundPage, ArrowClickStepsOnce) {
    open();
    bank().set_volume("master", 0.5);
    page()->refresh();
    frame(6);
    // Row 0 is master, and index 1 is its right arrow.
    Button* right = page()->_btns[0][1];
    // Clicks at the button's place on screen, so layout and input handling are covered too, which
    // step() bypasses.
    click(right->global_rect().center());
    EXPECT_NEAR(bank().get_volume("master"), 0.6, 1e-9);
    EXPECT_EQ(shown("master"), "60");
}

TEST_F(SoundPage, MatchRowFlipsWithEitherArrowAndResetRestoresDefaults) {
    open();
    ASSERT_TRUE(bank().music_in_match);
    // The row's text depends on how many match songs there are, so the count is taken at run time,
    // from the player if one exists.
    const size_t songs = MusicPlayer::get_player(true) ? MusicPlayer::get_player(true)->match_pool.size()
                                                       : MusicPlayer::available_match_pool().size();
    EXPECT_EQ(shown("match"), songs > 1 ? "여러 곡 무작위" : "켬");
    step("match", +1);
    EXPECT_FALSE(bank().music_in_match);
    EXPECT_EQ(shown("match"), "끔");
    step("match", -1);
    EXPECT_TRUE(bank().music_in_match);
    // Match music goes off and every volume to 0.2, which is no row's default, so the checks after
    // the reset can't pass on values left untouched.
    step("match", -1);
    for (const char* k : {"master", "music", "ball_ball", "cushion", "cue_hit", "miscue", "alert"})
        bank().set_volume(k, 0.2);
    page()->_reset();
    const std::vector<std::pair<std::string, std::string>> want{
        {"master", "100"},  {"music", "35"},   {"ball_ball", "100"}, {"cushion", "80"},
        {"cue_hit", "100"}, {"miscue", "100"}, {"alert", "100"}};
    for (const auto& [k, t] : want) EXPECT_EQ(shown(k), t) << k;
    EXPECT_TRUE(bank().music_in_match);
    // The reset also saves. The file holds fractions where the labels show percent: 0.8 for "80".
    EXPECT_NEAR(saved("cushion"), 0.8, 1e-9);
    EXPECT_NEAR(saved("music"), 0.35, 1e-9);
}

TEST_F(SoundPage, NowPlayingRowDuringAMatchWithMatchMusicOff) {
    open();
    MusicPlayer* p = MusicPlayer::get_player(true);
    ASSERT_NE(p, nullptr);
    bank().set_music_in_match(false);
    frame(40);
    page()->_update_now_playing();
    const std::string text = page()->now_playing_label()->text();
    // Both outcomes are accepted, since a song may or may not be current here. Without a song name
    // the text depends on which list is current; with one, the row must begin with the note sign.
    if (p->song_name().empty()) {
        EXPECT_EQ(text, p->current == "match" ? "경기 음악 끔" : "없음");
    } else {
        EXPECT_EQ(text.rfind("♪ ", 0), 0u) << text;
    }
    EXPECT_TRUE(page()->skip_button()->disabled());
}

// A page built on its own has no bank and no buttons, so each of these calls must cope with a null
// bank and an empty button list.
TEST_F(SoundPage, UnboundPageDoesNothing) {
    SoundSettingsPanel p;
    p._step("master", +1);
    p.refresh();
    p._reset();
    EXPECT_EQ(p.bank, nullptr);
    EXPECT_TRUE(p._btns.empty());
}

TEST_F(SoundPage, AScriptedRunUsesAFileOfItsOwnAndLeavesThePlayersAsItWas) {
    // The run starts from the default volumes whatever the player's file says, steps them on the 0.1 grid
    // and saves them to its own file.
    struct Case {
        const char* name;
        std::string text;  // the player's file
    };
    const std::vector<Case> cases{
        {"a file of the player's", "[volume]\nmaster=0.33\n"},
        {"a damaged file", "[volume\nmaster=0.5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Written before start(), so the file is already there when the scene comes up.
        dir->write(SoundBank::SETTINGS_FILE, c.text);
        ScreenHooks::self_check() = true;  // as the self-check run sets it under "--autoplay"
        start({"--autoplay"});
        game->open_settings("sound");
        frame(2);
        EXPECT_NEAR(bank().get_volume("master"), 1.0, 1e-9);
        // Goes from 1.0 to 0.9, and this first change creates the run's own file.
        step("master", -1);
        EXPECT_TRUE(std::filesystem::exists(dir->file(SoundBankNode::TEST_FILE)));
        step("master", +1);
        EXPECT_NEAR(bank().get_volume("master"), 1.0, 1e-9);
        EXPECT_EQ(dir->read(SoundBank::SETTINGS_FILE), c.text);
        stop();
        // Compared again after stop(), because shutting down could also write settings. The text
        // must match exactly, damaged header included.
        EXPECT_EQ(dir->read(SoundBank::SETTINGS_FILE), c.text);
        EXPECT_FALSE(std::filesystem::exists(dir->file(SoundBankNode::TEST_FILE))) << "removed at the end";
        // The flag outlives the scene, so it is cleared here to keep later tests from running as
        // self-checks.
        ScreenHooks::self_check() = false;
    }
}
