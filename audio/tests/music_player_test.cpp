// Background music on the offline back end, with generated Ogg Vorbis tones standing in for the songs:
// no restarts, crossfade levels, silence, the match pool and its rotation, jingles and the duck.
#include "audio/music_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "audio/sound_bank.h"
#include "audio/tests/audio_test_util.h"
#include "engine/audio/audio_output.h"

namespace fs = std::filesystem;
using audio_test::write_text;
using audio_test::write_tone_ogg;

namespace {
// Drives MusicPlayer in frames of 1/60 s against a mixer that is rendered offline, so fades,
// rotation and jingles advance exactly as far as a test asks. Each fixture test writes its tones
// into a scratch folder first and makes the player afterwards, because match_pool is already
// filled when the player is returned. The run helper then repeats the order of a frame: ask for
// the track, update the player, mix. Checks read the player's clocks, file names and the volumes
// of its current, previous and jingle players.
constexpr double DT = 1.0 / 60.0;

// Players are locals of the test bodies, so they are gone before the mixer they were given is
// destroyed.
struct MusicFixture : ::testing::Test {
    fs::path dir;
    Mixer mixer;
    // Takes the mixer by name, so it has to be declared after it: members are initialized in the
    // order of declaration.
    OfflineAudio out{mixer};

    void SetUp() override {
        dir = audio_test::scratch_dir();
        fs::create_directories(dir / "music");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string settings() const { return (dir / "sound_settings.cfg").string(); }
    // The file name decides what a song is for: title.ogg serves the title track, while match.ogg,
    // match_2.ogg and match_3.ogg go into the match pool.
    void song(const std::string& file, double seconds, double hz = 220.0) {
        write_tone_ogg(dir / "music" / file, seconds, hz);
    }
    // The fixed default seed makes the choice of a match song repeatable.
    std::unique_ptr<MusicPlayer> player(uint64_t seed = 5) {
        return std::make_unique<MusicPlayer>(mixer, (dir / "music").string(), settings(), seed);
    }
    // Frames of dt: the player's update, then that much mixing (so voices end on time).
    void run(MusicPlayer& p, double seconds, bool mix = true, const std::string& want = "") {
        // Rounded, because a quotient such as 3.0 / DT may land just below 180 and truncation
        // would drop a frame.
        const int frames = static_cast<int>(std::lround(seconds / DT));
        for (int i = 0; i < frames; ++i) {
            // Asking again in each frame copies a caller that names its track all the time; an
            // empty name leaves the track alone.
            if (!want.empty()) p.play_track(want);
            p.update(DT);
            // Without mixing the player's clocks still run but the voices do not move on, which
            // keeps runs of several minutes cheap.
            if (mix) out.advance(DT);
        }
    }
};
}  // namespace

TEST_F(MusicFixture, AskingForTheSameTrackEveryFrameStartsOneSongOnce) {
    song("match.ogg", 5.0);
    song("match_2.ogg", 5.0, 330.0);
    auto p = player();
    run(*p, 3.0, true, "match");
    const std::string file = p->current_file();
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(p->effective(), "match");
    EXPECT_NEAR(p->fade_clock(), 3.0, 1e-9);  // never restarted
    EXPECT_TRUE(p->current_player().is_playing());
    // The position comes from the mixed voice and gets a wider tolerance than the clock, which
    // adds up the frame times.
    EXPECT_NEAR(p->song_position(), 3.0, 0.05);
    EXPECT_NEAR(p->song_length(), 5.0, 1e-9);
    EXPECT_FALSE(p->previous_player().is_playing());
    // Either song may have been picked from the pool, so the title is checked against the file
    // that was chosen.
    EXPECT_EQ(p->song_name(), file == "match.ogg" ? "고요한 큐" : "느린 오후");
}

TEST_F(MusicFixture, CrossfadeRaisesTheNewTrackOver1point8sAndDropsTheOldOver1point2s) {
    song("title.ogg", 10.0);
    song("match.ogg", 10.0, 330.0);
    auto p = player();
    // 3 s is longer than the 1.8 s fade-in, so the match song leaves from its full level.
    run(*p, 3.0, true, "match");
    run(*p, DT, true, "title");  // the change, then one frame
    const double base = p->master * p->music;
    struct Probe {
        double t;            // since the change
        double cur_factor;   // of the title's level
        double prev_factor;  // of the match song's level; < 0: stopped
    };
    // One frame of the fade has already passed in the run above.
    double now = DT;
    // The new song rises as t / 1.8 and the old one falls as 1 - t / 1.2. At 0.6 s that gives 1/3
    // and 1/2; at 1.3 s the old song is past its 1.2 s and has stopped.
    for (const Probe& pr : std::vector<Probe>{{0.6, 0.6 / 1.8, 0.5},
                                              {1.0, 1.0 / 1.8, 1.0 - 1.0 / 1.2},
                                              {1.3, 1.3 / 1.8, -1},
                                              {2.5, 1.0, -1}}) {
        run(*p, pr.t - now, true, "title");
        now = pr.t;
        // The fade factor scales the setting before level_db squares it: 0.35 / 3 = 0.117 gives
        // about -37.3 dB, not the -27.8 dB of a linear fade.
        EXPECT_NEAR(p->current_player().volume_db(), p->level_db(base * pr.cur_factor, "title"), 1e-6)
            << pr.t;
        if (pr.prev_factor < 0) {
            EXPECT_FALSE(p->previous_player().is_playing()) << pr.t;
        } else {
            ASSERT_TRUE(p->previous_player().is_playing()) << pr.t;
            EXPECT_NEAR(p->previous_player().volume_db(), p->level_db(base * pr.prev_factor, "match"), 1e-6)
                << pr.t;
        }
    }
    EXPECT_NEAR(p->current_player().volume_db(), -18.2, 0.05);  // music 0.35 alone
    EXPECT_EQ(p->song_name(), "즐거운 밤");
}

TEST_F(MusicFixture, AnOutgoingSongFadesFromTheLevelItHadReached) {
    song("title.ogg", 10.0);
    song("lobby.ogg", 10.0, 330.0);
    auto p = player();
    run(*p, 0.9, true, "title");  // half faded in
    p->play_track("lobby");
    run(*p, 0.6, true, "lobby");
    // 0.9 of 1.8 s brought the title to 0.5, and 0.6 of 1.2 s halves that, so a quarter of the
    // setting is left. A fade that began at full level would still be at one half.
    EXPECT_NEAR(p->previous_player().volume_db(), p->level_db(p->master * p->music * 0.5 * 0.5, "title"),
                1e-6);
}

TEST_F(MusicFixture, UnknownTracksAndSwitchedOffMatchMusicFadeToSilence) {
    struct Case {
        const char* name;
        std::string track;
        bool in_match;
    };
    song("title.ogg", 10.0);
    song("match.ogg", 10.0, 330.0);
    // The first case leaves the match switch on, so its silence comes from the unknown name alone;
    // the second asks for a known track with the switch off.
    for (const Case& c : std::vector<Case>{{"unknown", "jukebox", true}, {"match off", "match", false}}) {
        auto p = player();
        p->in_match = c.in_match;
        run(*p, 2.0, true, "title");
        run(*p, 1.5, true, c.track);
        // The name asked for is kept even when nothing plays for it; effective() is what turns
        // empty.
        EXPECT_EQ(p->current, c.track) << c.name;
        EXPECT_EQ(p->effective(), "") << c.name;
        EXPECT_FALSE(p->current_player().is_playing()) << c.name;
        EXPECT_FALSE(p->previous_player().is_playing()) << c.name;  // faded out within 1.2 s
        EXPECT_EQ(p->song_name(), "") << c.name;
    }
}

TEST_F(MusicFixture, SwitchingMatchMusicBackOnStartsAnotherSong) {
    song("match.ogg", 10.0);
    song("match_2.ogg", 10.0, 330.0);
    auto p = player();
    run(*p, 1.0, true, "match");
    const std::string first = p->current_file();
    p->set_in_match(false);
    // The switch acts at once, before any update.
    EXPECT_EQ(p->effective(), "");
    // The track is still asked for in each frame here, and that must not bring the song back while
    // the switch is off.
    run(*p, 1.5, true, "match");
    p->set_in_match(true);
    EXPECT_EQ(p->effective(), "match");
    // The last song is avoided on the return, so with a pool of two it has to be the other one.
    EXPECT_NE(p->current_file(), first);
    EXPECT_TRUE(p->current_player().is_playing());
}

TEST_F(MusicFixture, RotationWaitsWholePassesOfAtLeastTwoMinutes) {
    struct Case {
        double length;
        double want;  // seconds until the next song
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The wait is the smallest number of whole passes that reaches 120 s: 40 s needs 3 passes
    // (120), 50 s needs 3 (150, as 2 give 100), and 130 s needs 1. Songs of 1 s or less get no
    // rotation, shown as infinity.
    for (const Case& c :
         std::vector<Case>{{40.0, 120.0}, {50.0, 150.0}, {130.0, 130.0}, {1.0, inf}, {0.5, inf}}) {
        // The player takes what it finds in the folder, so the songs of the previous length have
        // to go first.
        fs::remove_all(dir / "music");
        fs::create_directories(dir / "music");
        song("match.ogg", c.length);
        song("match_2.ogg", c.length, 330.0);
        auto p = player();
        p->play_track("match");
        const std::string first = p->current_file();
        if (c.want == inf) {
            EXPECT_EQ(p->time_to_next_song(), inf) << c.length;
            run(*p, 300.0, false, "match");
            EXPECT_EQ(p->current_file(), first) << c.length;
            continue;
        }
        EXPECT_NEAR(p->time_to_next_song(), c.want, 1e-9) << c.length;
        // Stops 0.1 s before the change; the next 0.2 s step across it.
        run(*p, c.want - 0.1, false, "match");
        EXPECT_EQ(p->current_file(), first) << c.length;
        run(*p, 0.2, false, "match");
        EXPECT_NE(p->current_file(), first) << c.length;
        // The clock restarted with the new song and shows about 0.1 s, which places the change
        // inside the last run.
        EXPECT_LT(p->fade_clock(), 0.2) << c.length;
    }
}

TEST_F(MusicFixture, APoolOfOneNeverRotatesAndSkippingRestartsIt) {
    song("match_3.ogg", 30.0);
    auto p = player();
    // A pool does not need match.ogg; whichever match songs exist make it up.
    EXPECT_EQ(p->match_pool, std::vector<std::string>{"match_3.ogg"});
    run(*p, 200.0, false, "match");
    EXPECT_EQ(p->current_file(), "match_3.ogg");
    EXPECT_NEAR(p->fade_clock(), 200.0, 1e-6);
    EXPECT_TRUE(p->can_skip());
    EXPECT_TRUE(p->skip_match_song());
    EXPECT_EQ(p->current_file(), "match_3.ogg");
    // The file name cannot show a restart in a pool of one, but the clock going from 200 s back to
    // 0 does.
    EXPECT_EQ(p->fade_clock(), 0.0);
    EXPECT_TRUE(p->previous_player().is_playing());  // the old pass fades out under the new one
    EXPECT_EQ(p->song_name(), "초록 펠트");
}

TEST_F(MusicFixture, WithoutMatchSongsTheMatchTrackIsSilentAndThereIsNothingToSkip) {
    song("title.ogg", 5.0);
    auto p = player();
    EXPECT_TRUE(p->match_pool.empty());
    run(*p, 1.0, true, "match");
    // effective() still names the track, unlike with the switch off, so an empty pool and a
    // switched-off one can be told apart.
    EXPECT_EQ(p->effective(), "match");
    EXPECT_FALSE(p->current_player().is_playing());
    EXPECT_EQ(p->song_name(), "");
    EXPECT_EQ(p->song_length(), 0.0);
    EXPECT_FALSE(p->can_skip());
    EXPECT_FALSE(p->skip_match_song());
    p->play_track("title");
    EXPECT_FALSE(p->can_skip());
}

TEST_F(MusicFixture, TwoChangesWithinTheFadeCutTheFirstOutgoingSong) {
    song("title.ogg", 10.0);
    song("lobby.ogg", 10.0, 330.0);
    song("lesson.ogg", 10.0, 440.0);
    auto p = player();
    run(*p, 2.0, true, "title");
    run(*p, 0.5, true, "lobby");
    p->play_track("lesson");
    EXPECT_EQ(p->current_track(), "lesson");
    // After 0.5 s of lobby the title still had 0.7 s of its fade to go, but lobby now takes the
    // place of the outgoing song.
    EXPECT_EQ(p->previous_track(), "lobby");
    EXPECT_TRUE(p->previous_player().is_playing());
    run(*p, 0.1, true, "lesson");
    // Only two players carry music: the title song has been cut at once.
    EXPECT_NEAR(p->previous_player().volume_db(),
                p->level_db(p->master * p->music * (0.5 / 1.8) * (1 - 0.1 / 1.2), "lobby"), 1e-6);
}

TEST_F(MusicFixture, JinglesPlayOnlyWhenTheyCanBeHeard) {
    song("win.ogg", 1.0);
    struct Case {
        const char* name;
        double master, music;
        std::string jingle;
        bool plays;
    };
    // The product of master and music must lie above 0.001: 0.5 * 0.002 is exactly at the limit
    // and stays silent, 0.0011 plays.
    const std::vector<Case> cases = {
        {"defaults", 1.0, 0.35, "win", true},           {"music at 0.001", 1.0, 0.001, "win", false},
        {"product at 0.001", 0.5, 0.002, "win", false}, {"just above", 1.0, 0.0011, "win", true},
        {"no file", 1.0, 0.35, "lose", false},          {"unknown", 1.0, 0.35, "draw", false},
    };
    for (const Case& c : cases) {
        auto p = player();
        p->set_master(c.master);
        p->set_music(c.music);
        p->play_jingle(c.jingle);
        EXPECT_EQ(p->jingle_player().is_playing(), c.plays) << c.name;
        if (c.plays) {
            // A jingle follows the setting linearly, with a boost of 1.6 capped at full level:
            // 0.35 * 1.6 = 0.56, about -5.04 dB.
            EXPECT_NEAR(p->jingle_player().volume_db(),
                        20.0 * std::log10(std::min(c.master * c.music * 1.6, 1.0)), 1e-9)
                << c.name;
        }
    }
    auto p = player();
    p->play_jingle("win");
    EXPECT_NEAR(p->jingle_player().volume_db(), -5.04, 0.01);
}

TEST_F(MusicFixture, TheMusicDucksUnderAJingleAndRecovers) {
    song("match.ogg", 30.0);
    song("win.ogg", 1.0);
    auto p = player();
    run(*p, 3.0, true, "match");
    EXPECT_NEAR(p->current_player().volume_db(), -21.2, 0.05);  // a match song at the defaults
    p->play_jingle("win");
    run(*p, 0.25, true, "match");
    // The duck is complete after 0.25 s and lowers the music by 14 dB, from -21.2 to -35.2.
    EXPECT_NEAR(p->duck(), 1.0, 1e-9);
    EXPECT_NEAR(p->current_player().volume_db(), -35.2, 0.05);
    int frames = 0;
    // The limit of 600 frames (10 s) turns a jingle that does not end into a failed check instead
    // of an endless loop.
    while (p->jingle_player().is_playing() && frames < 600) {
        run(*p, DT, true, "match");
        ++frames;
    }
    EXPECT_NEAR(0.25 + frames * DT, 1.0, 0.05);
    // Recovery takes 1.25 s: half of it leaves a duck of 0.5, and the further 0.65 s go just past
    // the end.
    run(*p, 0.625, true, "match");
    EXPECT_NEAR(p->duck(), 0.5, 0.02);
    run(*p, 0.65, true, "match");
    EXPECT_EQ(p->duck(), 0.0);
    EXPECT_NEAR(p->current_player().volume_db(), -21.2, 0.05);
}

TEST_F(MusicFixture, SettingsAreReadWithDefaultsAndClamping) {
    struct Case {
        const char* name;
        std::string text;  // "" : no file
        double master, music;
        bool in_match, read;
    };
    // Numbers are clamped to 0..1 and text falls back to the default of its key. In the last case
    // the line of percent signs is skipped and the 0.2 after it still counts, while the unclosed
    // [music opens no section, so in_match stays true.
    const std::vector<Case> cases = {
        {"no file", "", 1.0, 0.35, true, false},
        {"music too loud", "[volume]\nmusic=2.5\n", 1.0, 1.0, true, true},
        {"music as text", "[volume]\nmusic=\"loud\"\nmaster=0.5\n", 0.5, 0.35, true, true},
        {"whole numbers", "[volume]\nmaster=0\nmusic=1\n[music]\nin_match=false\n", 0.0, 1.0, false, true},
        {"damaged lines", "[volume]\n%%%\nmusic=0.2\n[music\nin_match=false\n", 1.0, 0.2, true, true},
    };
    for (const Case& c : cases) {
        fs::remove(settings());
        if (!c.text.empty()) write_text(settings(), c.text);
        auto p = player();
        EXPECT_EQ(p->master, c.master) << c.name;
        EXPECT_EQ(p->music, c.music) << c.name;
        EXPECT_EQ(p->in_match, c.in_match) << c.name;
        // The constructor has already read the file, as the checks above show; this second read is
        // for the return value, which tells whether there was a file.
        EXPECT_EQ(p->load_settings(), c.read) << c.name;
    }
}

TEST_F(MusicFixture, LevelsFollowTheSquareOfTheSettingWithTrackOffsets) {
    auto p = player();
    struct Case {
        double v;
        const char* track;
        double want;
    };
    // The level is 40 * log10(v) plus the offset of the track: 0.35 gives -18.2 dB, a lesson 1 dB
    // less and a match song 3 dB less. Zero has no logarithm and gets the floor of -80 dB.
    for (const Case& c : std::vector<Case>{{0.35, "title", -18.2},
                                           {0.35, "lesson", -19.2},
                                           {0.35, "match", -21.2},
                                           {1.0, "lobby", 0.0},
                                           {0.0, "title", -80.0},
                                           {0.35, "", -18.2}})
        EXPECT_NEAR(p->level_db(c.v, c.track), c.want, 0.05) << c.track << c.v;
}

TEST_F(MusicFixture, LoadingTheSoundSettingsNeitherStartsNorCutsASong) {
    song("match.ogg", 10.0);
    song("match_2.ogg", 10.0, 330.0);
    write_text(settings(), "[volume]\nmusic=0.5\n[music]\nin_match=false\n");
    auto p = player();
    run(*p, 1.0, true, "match");
    ASSERT_EQ(p->effective(), "");
    SoundBank bank(mixer);
    // This folder does not exist, so the bank builds without recordings.
    bank.sample_dir = (dir / "none").string();
    bank.settings_path = settings();
    bank.set_music_player(p.get());
    bank.build();
    EXPECT_EQ(p->effective(), "");
    EXPECT_FALSE(p->current_player().is_playing());
    EXPECT_FALSE(p->previous_player().is_playing());
    // The clock still shows the 1 s run above. Had build switched the match music on with the
    // defaults before it read the file, a song would have started and reset it.
    EXPECT_NEAR(p->fade_clock(), 1.0, 1e-9);  // no crossfade happened
    EXPECT_EQ(p->music, 0.5);

    // And a song that plays keeps playing through a reload that leaves the switch on.
    write_text(settings(), "[volume]\nmusic=0.4\n");
    // The rewritten file has no [music] section, so the reload falls back to the default, which is
    // on and agrees with the value set here.
    p->set_in_match(true);
    const std::string file = p->current_file();
    run(*p, 2.0, true, "match");
    bank.load_settings();
    EXPECT_EQ(p->current_file(), file);
    EXPECT_NEAR(p->fade_clock(), 2.0, 1e-9);
}

TEST(MusicPick, NextSongIsAnotherWhenThereIsOne) {
    struct Case {
        std::vector<std::string> pool;
        std::string last;
        std::set<std::string> want;
    };
    // The last song is left out when the pool has another name. With {a, a} nothing else remains
    // and a comes again; an empty pool gives an empty name.
    const std::vector<Case> cases = {
        {{}, "a", {""}},          {{"a"}, "a", {"a"}},
        {{"a", "b"}, "a", {"b"}}, {{"a", "b", "c"}, "b", {"a", "c"}},
        {{"a", "a"}, "a", {"a"}}, {{"a", "b"}, "", {"a", "b"}},
    };
    Rng r(1);
    for (const Case& c : cases) {
        std::set<std::string> seen;
        // 60 draws are plenty for both of two candidates to turn up, and the fixed seed gives the
        // same draws in each run.
        for (int i = 0; i < 60; ++i) seen.insert(MusicPlayer::pick_next(c.pool, c.last, r));
        EXPECT_EQ(seen, c.want) << c.pool.size() << c.last;
    }
}

TEST(MusicRun, TheRunsPlayerIsMadeOnlyForAnAskerInTheTree) {
    const fs::path d = audio_test::scratch_dir();
    // Both variables have to point into the scratch folder before the first player is made here.
    setenv("XDG_DATA_HOME", (d / "user").c_str(), 1);
    setenv("CAROM_DATA_DIR", (d / "app").c_str(), 1);
    // Drops a player that an earlier test may have left, so that the checks for null start from
    // nothing.
    MusicPlayer::free_player();
    EXPECT_EQ(MusicPlayer::get_player(false), nullptr);
    MusicPlayer::want(false, "title");
    EXPECT_EQ(MusicPlayer::instance(), nullptr);
    MusicPlayer* p = MusicPlayer::get_player(true);
    ASSERT_NE(p, nullptr);
    // An asker outside the tree does not cause a player to be made, but gets the one that exists.
    EXPECT_EQ(MusicPlayer::get_player(false), p);
    MusicPlayer::want(false, "title");
    EXPECT_EQ(p->current, "title");
    EXPECT_EQ(p->song_name(), "");  // no music files: silence, not an error
    MusicPlayer::jingle(true, "win");
    EXPECT_FALSE(p->jingle_player().is_playing());
    MusicPlayer::free_player();
    fs::remove_all(d);
}
