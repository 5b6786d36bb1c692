// The sound bank on the offline back end: recordings and their bins, synthesized fallbacks, the voice
// pool, the shot cursor, levels and pan, ambience, and the sound settings file.
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "audio/music_player.h"
#include "audio/synth.h"
#include "audio/tests/audio_test_util.h"
#include "engine/audio/audio_output.h"
#include "engine/core/config_file.h"

namespace fs = std::filesystem;
using audio_test::write_text;
using audio_test::write_tone_wav;

namespace {
// Runs a SoundBank on an offline mixer and compares the recording, synthesized entry, voice, level
// and pan it picks with values worked out beforehand. A test writes its samples and settings into
// the scratch folder and then calls bank(), whose build step finds the recordings, fills the gaps
// by synthesis and reads the settings. Several banks made in one test share one mixer and one
// music player. Voices are handed out in turn, so tests read next_voice() before a play to know
// where the sound will land, and played_count tells whether a request was played at all.
struct BankFixture : ::testing::Test {
    fs::path dir;
    Mixer mixer;
    OfflineAudio out{mixer};
    // Declared after the mixer it refers to, so it is destroyed first.
    std::unique_ptr<MusicPlayer> music;

    void SetUp() override {
        dir = audio_test::scratch_dir();
        fs::create_directories(dir / "samples");
        fs::create_directories(dir / "music");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string settings() const { return (dir / "sound_settings.cfg").string(); }

    std::unique_ptr<SoundBank> bank(bool build = true, int dereverb = 2) {
        // Made at the first call and not in SetUp, so that a test can write its settings file
        // before the player is constructed.
        if (!music) music = std::make_unique<MusicPlayer>(mixer, (dir / "music").string(), settings(), 1);
        auto b = std::make_unique<SoundBank>(mixer);
        b->sample_dir = (dir / "samples").string();
        b->settings_path = settings();
        b->dereverb_level = dereverb;
        // Set before build, so that the settings read there can be passed on to the player.
        b->set_music_player(music.get());
        if (build) b->build();
        return b;
    }

    void samples(const std::vector<std::string>& names) {
        int salt = 0;
        for (const auto& n : names) write_tone_wav(dir / "samples" / n, 2000, ++salt);
    }

    // The level of the synthesized entry a voice is playing, -1 when it is none of them.
    static double synth_level(const SoundBank& b, const std::string& kind, int voice) {
        // Entries are told apart by the identity of their stream, not by its samples. The levels
        // are positive, so -1 cannot be mistaken for one.
        auto s = b.voice(voice).stream();
        for (const auto& e : b.synth_entries(kind))
            if (e.stream == s) return e.level;
        return -1.0;
    }
};

ShotEvent ev(int type, double time, double x = 0.0, double speed = 1.0) {
    ShotEvent e;
    e.type = type;
    e.time = time;
    e.pos = Vec2(x, 0.0);
    e.speed = speed;
    return e;
}
}  // namespace

TEST_F(BankFixture, RecordingBinIsTheWantedOneOrTheNearestWithTiesToTheFirstFilled) {
    struct Case {
        std::vector<std::string> files;
        std::string kind;
        double speed;
        std::string want;
    };
    const std::vector<std::string> three = {"ball_ball_strong_1.wav", "ball_ball_weak_1.wav",
                                            "ball_ball_weak_2.wav"};
    // Bins are compared in sorted order, not in the order the files are listed: the cushion at 1.0
    // names weak first, and strong still wins the tie. At 0.89 weak must be the wanted bin, since
    // with mid wanted the same tie would give strong.
    const std::vector<Case> cases = {
        {three, "ball_ball", 1.2, "strong"},  // wants mid; weak and strong tie; strong sorts first
        {three, "ball_ball", 0.89, "weak"},
        {three, "ball_ball", 2.5, "strong"},
        {{"ball_ball_mid_1.wav", "ball_ball_1.wav"}, "ball_ball", 5.0, "mid"},  // "any" is 50 away
        {{"ball_ball_1.wav"}, "ball_ball", 0.3, "any"},
        {{"cushion_mid_a.wav", "cushion_weak_a.wav"}, "cushion", 2.0, "mid"},
        {{"cushion_weak_a.wav", "cushion_strong_a.wav"}, "cushion", 1.0, "strong"},
        {{"cue_hit_mid.wav", "cue_hit_weak.wav"}, "cue_hit", 2.29, "weak"},
        {{"score_bell.wav"}, "score", 1.0, "any"},
    };
    for (const Case& c : cases) {
        // Build takes the files it finds, so those of the previous case must be gone.
        fs::remove_all(dir / "samples");
        fs::create_directories(dir / "samples");
        samples(c.files);
        auto b = bank();
        ASSERT_TRUE(b->has_recording(c.kind));
        EXPECT_EQ(b->_pick_rec(c.kind, c.speed).bin, c.want) << c.files[0] << " at " << c.speed;
    }
}

TEST_F(BankFixture, NoFileIsHeardTwiceInARowFromABinOfSeveral) {
    samples({"ball_ball_weak_1.wav", "ball_ball_weak_2.wav", "cushion_strong_1.wav"});
    auto b = bank();
    std::set<const AudioStream*> seen;
    const AudioStream* last = nullptr;
    for (int i = 0; i < 200; ++i) {
        const AudioStream* s = b->_pick_rec("ball_ball", 0.3).stream.get();
        // With two files this means strict alternation. Streams are compared by address, as each
        // file has its own stream object.
        EXPECT_NE(s, last) << i;
        seen.insert(s);
        last = s;
    }
    EXPECT_EQ(seen.size(), 2u);
    // A bin with one file has no choice but to repeat it.
    const AudioStream* only = b->_pick_rec("cushion", 2.0).stream.get();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b->_pick_rec("cushion", 2.0).stream.get(), only);
}

TEST(SoundBankLevels, RecordingFactorNeverBoosts) {
    struct Case {
        const char* kind;
        const char* bin;
        double speed, want;
    };
    // The factor is a speed ratio to the power 0.3, held between 0.6 and 1. For a weak ball_ball
    // the reference is 0.5: 0.2 gives 0.4^0.3, while 0.05 would give 0.1^0.3 = 0.50 and is raised
    // to 0.6. The bin "any" and a kind without speed bins stay at 1.
    const std::vector<Case> cases = {
        {"ball_ball", "weak", 0.2, std::pow(0.4, 0.3)},  // ~0.76
        {"ball_ball", "weak", 0.05, 0.6},
        {"ball_ball", "mid", 0.9, std::pow(0.6, 0.3)},  // ~0.86
        {"ball_ball", "strong", 9.0, 1.0},
        {"cushion", "weak", 0.4, 1.0},
        {"cue_hit", "mid", 0.0, 0.6},
        {"ball_ball", "any", 0.1, 1.0},
        {"score", "weak", 0.1, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SoundBank::_rec_factor(c.kind, c.bin, c.speed), c.want, 1e-9)
            << c.kind << c.bin << c.speed;
}

TEST(SoundBankLevels, SynthesizedGainFollowsSpeed) {
    struct Case {
        const char* kind;
        double speed, want;
    };
    // The gain is (speed / full speed)^0.8, held between 0.04 and 1. The full speed is 4 for
    // ball_ball, 3 for cushion and 6 for cue_hit; fail at 2.0 comes out as with 4. A negative
    // speed must not reach std::pow, which would give NaN for the exponent 0.8.
    const std::vector<Case> cases = {
        {"ball_ball", 0.6, std::pow(0.15, 0.8)},  // ~0.22
        {"ball_ball", 4.0, 1.0},
        {"cushion", 3.0, 1.0},
        {"cushion", 10.0, 1.0},
        {"cue_hit", 3.0, std::pow(0.5, 0.8)},
        {"cue_hit", 0.0, 0.04},
        {"ball_ball", -1.0, 0.04},
        {"fail", 2.0, std::pow(0.5, 0.8)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SoundBank::gain_for(c.kind, c.speed), c.want, 1e-9) << c.kind << c.speed;
}

TEST_F(BankFixture, WithoutRecordingsEveryKindIsSynthesized) {
    auto b = bank();
    struct Case {
        const char* kind;
        size_t entries;
    };
    // The three impact kinds have 12 entries each: 4 speed levels with 3 variants.
    for (const Case& c : std::vector<Case>{{"ball_ball", 12},
                                           {"cushion", 12},
                                           {"cue_hit", 12},
                                           {"miscue", 2},
                                           {"score", 1},
                                           {"fail", 1},
                                           {"ambience", 1}}) {
        EXPECT_FALSE(b->has_recording(c.kind)) << c.kind;
        // The entries are indexed below, up to 11, so a wrong count has to end the test here.
        ASSERT_EQ(b->synth_entries(c.kind).size(), c.entries) << c.kind;
    }
    const auto& bb = b->synth_entries("ball_ball");
    // The variants of a level lie next to each other: entries 0 to 2 have the first level, 9 to 11
    // the last.
    for (size_t i = 0; i < bb.size(); ++i) EXPECT_EQ(bb[i].level, SoundBank::LEVELS[i / 3]);
    // Variant streams are the synthesized sounds of their seeds.
    auto first = std::static_pointer_cast<const PcmStream>(bb[0].stream);
    EXPECT_EQ(first->to_int16(), Synth::to_wav(Synth::ball_ball(0.3, 1000))->to_int16());
    auto last = std::static_pointer_cast<const PcmStream>(b->synth_entries("cue_hit")[11].stream);
    // Entry 11 is the last variant of the highest level, 5.0. A seed always gives the same sound,
    // so the samples can be compared exactly.
    EXPECT_EQ(last->to_int16(), Synth::to_wav(Synth::cue_hit(5.0, 3032))->to_int16());
    auto amb = std::static_pointer_cast<const PcmStream>(b->synth_entries("ambience")[0].stream);
    EXPECT_EQ(amb->loop_mode, PcmStream::LOOP_FORWARD);
    // 3 s at 44100 Hz.
    EXPECT_EQ(amb->frame_count(), 132300);
}

TEST_F(BankFixture, SynthesizedChoiceTakesAVariantOfTheNearestLevelInLogSpeed) {
    auto b = bank();
    struct Case {
        double speed;
        std::set<double> levels;
    };
    // Distance is taken between logarithms. 0.6 is nearer to 0.3 on a plain scale, but as a ratio
    // it is 2 away from 0.3 and 1.67 from 1.0, so 1.0 wins. The boundary between two levels is
    // therefore the root of their product, about 0.55 for these two.
    const std::vector<Case> cases = {
        {0.6, {1.0}},
        {0.3, {0.3}},
        {0.01, {0.3}},
        {std::sqrt(0.3 * 1.0), {0.3, 1.0}},  // on the boundary both neighbours are candidates
        {std::sqrt(2.5 * 5.0), {2.5, 5.0}},
        {40.0, {5.0}},
        {0.0, {0.3, 1.0, 2.5, 5.0}},  // a speed of 0 takes any entry
    };
    for (const Case& c : cases) {
        std::set<double> seen;
        // The variant is drawn at random; 80 plays leave practically no chance that one of up to
        // four levels is missed.
        for (int i = 0; i < 80; ++i) {
            // Has to be read before the play, which moves on to the next voice.
            const int v = b->next_voice();
            b->play_kind("ball_ball", 1.0, c.speed);
            seen.insert(synth_level(*b, "ball_ball", v));
        }
        EXPECT_EQ(seen, c.levels) << c.speed;
    }
}

TEST_F(BankFixture, TheSeventeenthOverlappingSoundCutsTheFirst) {
    auto b = bank();
    // Fills the whole pool of 16. Nothing is mixed in this test, so no sound comes to its end and
    // the next voice is 0 again, still busy.
    for (int i = 0; i < SoundBank::POOL; ++i) b->play_kind("ball_ball", 1.0, 1.0);
    EXPECT_EQ(b->next_voice(), 0);
    b->play_kind("score");
    EXPECT_EQ(b->played_count, 17);
    EXPECT_EQ(b->next_voice(), 1);
    EXPECT_EQ(b->voice(0).stream(), b->synth_entries("score")[0].stream);
    // Voice 0 plays as well, but it now carries the chime; the other 15 were not touched.
    for (int i = 0; i < SoundBank::POOL; ++i) EXPECT_TRUE(b->voice(i).is_playing()) << i;
}

TEST_F(BankFixture, RequestsThatCannotSoundTakeNoVoice) {
    struct Case {
        const char* name;
        std::function<void(SoundBank&)> setup;
        const char* kind;
        double gain;
    };
    // The fourth case lies exactly on the limit, which shows that a gain must be above 0.0005 to
    // be played.
    const std::vector<Case> cases = {
        {"muted", [](SoundBank& b) { b.set_muted(true); }, "ball_ball", 1.0},
        {"kind at 0", [](SoundBank& b) { b.set_volume("cushion", 0.0); }, "cushion", 1.0},
        {"master at 0", [](SoundBank& b) { b.set_volume("master", 0.0); }, "cue_hit", 1.0},
        {"at the threshold", [](SoundBank&) {}, "ball_ball", 0.0005},
        {"unknown kind", [](SoundBank&) {}, "whistle", 1.0},
    };
    // A new bank for each case, so that a mute or a volume of 0 does not carry over to the next.
    for (const Case& c : cases) {
        auto b = bank();
        c.setup(*b);
        b->play_kind(c.kind, c.gain, 1.0);
        EXPECT_EQ(b->played_count, 0) << c.name;
        EXPECT_EQ(b->next_voice(), 0) << c.name;
    }
    // Before build there is nothing to play, and the request is dropped without an error.
    auto unbuilt = bank(false);
    unbuilt->play_kind("ball_ball");
    EXPECT_EQ(unbuilt->played_count, 0);
}

TEST_F(BankFixture, PlayShotPlaysEachEventOnceAndStartsAfreshOnRewindOrANewShot) {
    auto b = bank();
    ShotResult a;
    // Four of these five events make a sound. Two share the time 0.5, to check that a cursor
    // moving past that time takes both.
    a.events = {ev(ShotEvent::CUE_STRIKE, 0.0, 0.7, 4.0), ev(ShotEvent::BALL_BALL, 0.5),
                ev(ShotEvent::BALL_CUSHION, 0.5), ev(ShotEvent::MOTION_CHANGE, 0.7),
                ev(ShotEvent::BALL_CUSHION, 1.0)};
    ShotResult m;
    m.miscue = true;
    m.events = {ev(ShotEvent::CUE_STRIKE, 0.0)};
    struct Step {
        const ShotResult* shot;
        double t;
        // Calls stop_shot() before this step, which forgets the shot and the place reached in it.
        bool stop_before;
        int want_count;
    };
    // The steps build on one another, and want_count is the running total. Going back to 0.5
    // replays the strike and both events at 0.5, so 4 becomes 7. Each start of the miscue adds
    // two, the scrape and the strike: 9, then 11.
    const std::vector<Step> steps = {
        {&a, -0.1, false, 0},
        {&a, 0.0, false, 1},  // the strike at 0 is heard at the first call with t >= 0
        {&a, 0.0, false, 1},  // the same time again plays nothing
        {&a, 0.6, false, 3},  // one frame passes two events: both are heard
        {&a, 0.8, false, 3},  // a change of phase is silent
        {&a, 2.0, false, 4},
        {&a, 0.5, false, 7},  // rewind: from the start up to 0.5 again
        {&m, 0.0, false, 9},  // a new shot, a miscue: the scrape, then the strike
        {&m, 0.1, false, 9},
        {&m, 0.1, true, 11},  // after stop_shot the same shot starts afresh, scrape included
        {nullptr, 1.0, false, 11},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].stop_before) b->stop_shot();
        b->play_shot(steps[i].shot, steps[i].t);
        EXPECT_EQ(b->played_count, steps[i].want_count) << "step " << i;
    }
}

TEST_F(BankFixture, EventsArePannedHalfWayToTheirEndOfTheTableAndLevelledBySpeed) {
    auto b = bank();
    struct Case {
        int type;
        double x, speed, want_pan;
        const char* kind;
    };
    // The pan is x / 1.42, limited to -1..1, times 0.5: 0.71 gives 0.25, and -2.84 lies beyond the
    // limit and gives -0.5.
    const std::vector<Case> cases = {
        {ShotEvent::BALL_BALL, 1.42, 0.6, 0.5, "ball_ball"},
        {ShotEvent::BALL_CUSHION, -2.84, 1.5, -0.5, "cushion"},
        {ShotEvent::CUE_STRIKE, 0.71, 3.0, 0.25, "cue_hit"},
        {ShotEvent::BALL_BALL, 0.0, 8.0, 0.0, "ball_ball"},
    };
    // With these volumes at 1 the level of a voice is the speed gain alone; the cushion's default
    // of 0.8 would otherwise come in.
    b->set_volume("ball_ball", 1.0);
    b->set_volume("cushion", 1.0);
    for (const Case& c : cases) {
        const int v = b->next_voice();
        b->play_event(ev(c.type, 0.0, c.x, c.speed));
        // The pan sits on the bus of the voice, so overlapping sounds can each have their own.
        EXPECT_NEAR(mixer.pan(SoundBank::voice_bus(v)), c.want_pan, 1e-12) << c.x;
        EXPECT_NEAR(b->voice(v).volume_db(), 20.0 * std::log10(SoundBank::gain_for(c.kind, c.speed)), 1e-9)
            << c.x;
        // The pitch varies at random by up to 2 % either way, so a range is checked instead of a
        // value.
        EXPECT_NEAR(b->voice(v).pitch_scale(), 1.0, 0.02 + 1e-12);
    }
    // A change of motion belongs to no kind of sound and must not use up a voice.
    const int before = b->played_count;
    b->play_event(ev(ShotEvent::MOTION_CHANGE, 0.0));
    EXPECT_EQ(b->played_count, before);
}

TEST_F(BankFixture, MixedSoundLeansToTheSideOfItsEvent) {
    auto b = bank();
    for (double x : {-1.42, 1.42}) {
        b->stop_all();
        // Two blocks are rendered and thrown away, so that what the stopped sound may leave in the
        // mixer is not counted for the next side.
        out.render(2 * Mixer::BLOCK);
        b->play_event(ev(ShotEvent::BALL_CUSHION, 0.0, x, 3.0));
        const std::vector<float> buf = out.render(8820);
        double l = 0.0, r = 0.0;
        // The samples alternate left and right. Squares are summed, so half the amplitude appears
        // as a quarter in the ratio below.
        for (size_t i = 0; i < buf.size(); i += 2) {
            l += buf[i] * buf[i];
            r += buf[i + 1] * buf[i + 1];
        }
        if (x < 0) EXPECT_NEAR(r / l, 0.25, 0.01);  // pan -0.5: the right side at half amplitude
        else EXPECT_NEAR(l / r, 0.25, 0.01);
    }
}

TEST_F(BankFixture, SamplesAreDiscoveredByKindAndBin) {
    // The capital in Ball_ball_2.wav keeps it out of ball_ball, where it would have shown up as an
    // "any" bin. The ending is matched in either case, so cushion_1.WAV counts.
    samples({"ball_ball_weak_1.wav", "Ball_ball_2.wav", "cushion_1.WAV", "cue_hit_strong_1.wav",
             "ambience_room.wav"});
    // This companion file names the same recording as the .wav beside it, and the two must not
    // become two variants.
    write_text(dir / "samples" / "cue_hit_strong_1.wav.import", "[remap]\n");
    write_text(dir / "samples" / "notes.txt", "not a sound");
    // This file and the next have a fitting name but unreadable content. They must not count as
    // recordings, so that their kinds are still synthesized.
    write_text(dir / "samples" / "miscue_bad.wav", "RIFF garbage");
    write_text(dir / "samples" / "fail_tune.ogg", "not vorbis either");
    audio_test::write_tone_ogg(dir / "samples" / "ball_ball_strong_x.ogg", 0.2, 900.0, 44100);
    auto b = bank();
    using Bins = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(b->recording_bins("ball_ball"), (Bins{{"strong", 1}, {"weak", 1}}));
    // An Ogg Vorbis recording plays as it is (no reverb reduction) through a voice.
    EXPECT_EQ(b->_pick_rec("ball_ball", 4.0).stream->kind(), AudioStream::VORBIS);
    b->play_kind("ball_ball", 1.0, 4.0);
    ASSERT_EQ(b->played_count, 1);
    EXPECT_EQ(b->voice(0).stream()->kind(), AudioStream::VORBIS);
    // 4410 frames are 0.1 s, half of the 0.2 s tone. Its amplitude is 0.5, so a peak above 0.3
    // shows that the decoded sound reaches the output.
    const std::vector<float> heard = out.render(4410);
    float loud = 0.0f;
    for (float v : heard) loud = std::max(loud, std::fabs(v));
    EXPECT_GT(loud, 0.3f);
    EXPECT_EQ(b->recording_bins("cushion"), (Bins{{"any", 1}}));
    EXPECT_EQ(b->recording_bins("cue_hit"), (Bins{{"strong", 1}}));  // listed twice, counted once
    EXPECT_FALSE(b->has_recording("miscue"));
    EXPECT_FALSE(b->has_recording("fail"));
    EXPECT_TRUE(b->has_recording("ambience"));
    // A kind with a usable recording gets no synthesized entries; miscue and fail below keep
    // theirs.
    EXPECT_TRUE(b->synth_entries("ball_ball").empty());
    EXPECT_EQ(b->synth_entries("miscue").size(), 2u);
    EXPECT_EQ(b->synth_entries("fail").size(), 1u);
    EXPECT_TRUE(b->synth_entries("ambience").empty());
    auto amb = std::static_pointer_cast<const PcmStream>(b->_pick_rec("ambience", 0.0).stream);
    // The file on disk is a plain tone, so the loop over its full length is set by the bank.
    EXPECT_EQ(amb->loop_mode, PcmStream::LOOP_FORWARD);
    EXPECT_EQ(amb->effective_loop_end(), amb->frame_count());
    // Recorded kinds are not levelled by speed here: 0.1 gives 1.0, where the synthesized gain
    // would be about 0.05. The fail chime is synthesized and does follow gain_for.
    EXPECT_EQ(b->event_gain("ball_ball", 0.1), 1.0);
    EXPECT_EQ(b->event_gain("cue_hit", 3.0), 1.0);
    EXPECT_NEAR(b->event_gain("fail", 3.0), SoundBank::gain_for("fail", 3.0), 1e-12);
}

TEST_F(BankFixture, MissingSampleFolderMeansSynthesis) {
    fs::remove_all(dir / "samples");
    auto b = bank();
    EXPECT_FALSE(b->has_recording("ball_ball"));
    b->play_kind("ball_ball", 1.0, 2.0);
    EXPECT_EQ(b->played_count, 1);
}

TEST_F(BankFixture, RecordingsAreCleanedAtTheBanksLevelAndRedoneFromTheOriginals) {
    // Four times the length of the usual test tone, which leaves a longer tail for the reduction
    // to work on.
    write_tone_wav(dir / "samples" / "ball_ball_mid_1.wav", 8000, 1);
    WavData file;
    ASSERT_TRUE(Wav::read((dir / "samples" / "ball_ball_mid_1.wav").string(), file));
    auto pcm = [](const SoundBank::Stream& s) {
        return std::static_pointer_cast<const PcmStream>(s)->to_int16();
    };
    auto b0 = bank(true, 0);
    // At level 0 the samples must be those of the file, bit for bit.
    EXPECT_EQ(pcm(b0->_pick_rec("ball_ball", 1.0).stream), file.samples);
    auto b2 = bank(true, 2);
    const std::vector<int16_t> cleaned = pcm(b2->_pick_rec("ball_ball", 1.0).stream);
    EXPECT_NE(cleaned, file.samples);
    b2->set_dereverb_level(0);
    // The reduction cannot be undone, so getting the file's samples back shows that the originals
    // are kept and each new level starts from them.
    EXPECT_EQ(pcm(b2->_pick_rec("ball_ball", 1.0).stream), file.samples);
    b2->set_dereverb_level(9);
    // Levels above 3 are stored as 3.
    EXPECT_EQ(b2->dereverb_level, 3);
}

TEST_F(BankFixture, AmbienceLoopsQuietlyAndFollowsTheVolumes) {
    auto unbuilt = bank(false);
    unbuilt->set_ambience(true);
    // The ambience player does not exist before build, so callers have to expect null here.
    EXPECT_EQ(unbuilt->ambience_player(), nullptr);
    auto b = bank();
    b->set_ambience(true);
    ASSERT_TRUE(b->ambience_player()->is_playing());
    // The room tone has a fixed level of 0.03, which is multiplied by the master volume: 0.5 gives
    // 0.015, about -36.5 dB.
    EXPECT_NEAR(b->ambience_player()->volume_db(), 20.0 * std::log10(0.03), 1e-9);  // about -30.5 dB
    b->set_master(0.5);
    EXPECT_NEAR(b->ambience_player()->volume_db(), 20.0 * std::log10(0.015), 1e-9);
    // 4 s of mixing; a stream that does not loop would have ended after 3 s.
    out.render(44100 * 4);  // past the end of the 3 s loop
    EXPECT_TRUE(b->ambience_player()->is_playing());
    b->set_muted(true);
    // Muting stops the room tone and also lowers its level to the floor of -80 dB.
    EXPECT_FALSE(b->ambience_player()->is_playing());
    EXPECT_NEAR(b->ambience_player()->volume_db(), -80.0, 1e-9);
    b->set_muted(false);
    EXPECT_FALSE(b->ambience_player()->is_playing());  // stays off until switched on again
    b->set_ambience(true);
    b->set_ambience(false);
    EXPECT_FALSE(b->ambience_player()->is_playing());
}

TEST_F(BankFixture, BanksShareTheirBuses) {
    auto a = bank();
    const int buses = mixer.bus_count();
    EXPECT_EQ(buses, 1 + 1 + 1 + SoundBank::POOL + 1);  // Master, Music, the effects bus and 17 voice buses
    // Each voice goes through its own bus into the common effects bus, and from there to the
    // master.
    EXPECT_EQ(mixer.bus_send(SoundBank::voice_bus(3)), SoundBank::BUS_OUT);
    EXPECT_EQ(mixer.bus_send(SoundBank::BUS_OUT), Mixer::MASTER);
    auto b = bank();
    // The second bank has to find the existing buses; adding its own would make the count grow
    // with each bank.
    EXPECT_EQ(mixer.bus_count(), buses);
    // The index POOL is valid for voice_bus: it is the one bus beyond those of the 16 pooled
    // voices.
    EXPECT_TRUE(mixer.has_panner(SoundBank::voice_bus(SoundBank::POOL)));
}

TEST_F(BankFixture, DamagedSettingsKeepDefaultsAndClampNumbers) {
    write_text(settings(),
               "[volume]\nmaster=\"abc\"\ncushion=7.0\nmiscue=-3\nthis line is damaged\nmusic=inf\n"
               "[music]\nin_match=false\n");
    auto b = bank();
    struct Case {
        const char* key;
        double want;
    };
    // Finite numbers are clamped, so 7.0 becomes 1 and -3 becomes 0. Text and infinity are refused
    // instead, which leaves master and music at their defaults. The [music] section after the
    // damaged line is still read.
    for (const Case& c : std::vector<Case>{{"master", 1.0},
                                           {"cushion", 1.0},
                                           {"miscue", 0.0},
                                           {"music", 0.35},
                                           {"ball_ball", 1.0},
                                           {"cue_hit", 1.0},
                                           {"alert", 1.0}})
        EXPECT_EQ(b->get_volume(c.key), c.want) << c.key;
    EXPECT_FALSE(b->music_in_match);
    EXPECT_FALSE(music->in_match);
    fs::remove(settings());
    EXPECT_FALSE(b->load_settings());
    // Loading goes back to the defaults even when there is no file: the cushion returns from 1.0
    // to 0.8, and the match music is on again.
    EXPECT_EQ(b->get_volume("cushion"), 0.8);
    EXPECT_TRUE(b->music_in_match);
}

TEST_F(BankFixture, ASettingsFileThatCannotBeReadSaysSoByName) {
    struct Case {
        const char* what;
        std::function<void()> make;
        // How many lines load_settings may print: none for a missing or good file, one for a file
        // it cannot fully read.
        int lines;
    };
    const std::vector<Case> cases = {
        {"none", [] {}, 0},
        {"good", [&] { write_text(settings(), "[volume]\nmaster=0.5\n"); }, 0},
        {"damaged", [&] { write_text(settings(), "[volume]\nmaster=0.5\n%%%\n"); }, 1},
        {"a folder", [&] { fs::create_directories(settings()); }, 1},
        {"too large",
         [&] { write_text(settings(), "[volume]\n" + std::string(ConfigFile::MAX_BYTES, '\n')); }, 1},
    };
    // Built while there is no settings file and outside the capture, so its output does not enter
    // the counts.
    auto b = bank();
    for (const auto& c : cases) {
        // remove_all because one of the cases puts a folder at this path.
        fs::remove_all(settings());
        c.make();
        // The capture surrounds the load alone and is ended before any check, so that test
        // messages are not swallowed.
        testing::internal::CaptureStdout();
        b->load_settings();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << c.what << ": " << out;
        if (c.lines) {
            // Searching backwards from position 0 can match just at the start, so this tests for
            // the prefix.
            EXPECT_EQ(out.rfind("[소리] ", 0), 0u) << c.what << ": " << out;
            EXPECT_NE(out.find(SoundBank::SETTINGS_FILE), std::string::npos) << c.what << ": " << out;
        }
    }
}

TEST_F(BankFixture, SettingsRoundTripExactlyAndAlertCoversBothChimes) {
    auto a = bank();
    a->set_volume("music", 0.35);
    a->set_volume("alert", 0.1);
    a->set_volume("cushion", 0.12345);
    a->set_volume("master", 0.55);
    a->set_music_in_match(false);
    // "alert" has no sound of its own: setting it writes the same value to both chimes.
    EXPECT_EQ(a->kind_volume["score"], 0.1);
    EXPECT_EQ(a->kind_volume["fail"], 0.1);
    ASSERT_EQ(a->save_settings(), 0);
    ConfigFile cfg;
    ASSERT_TRUE(cfg.load(settings()));
    // One key for each volume setting; score and fail are saved together as "alert".
    EXPECT_EQ(cfg.keys("volume").size(), 7u);
    auto b = bank();
    EXPECT_EQ(b->get_volume("music"), 0.35);
    EXPECT_EQ(b->get_volume("alert"), 0.1);
    EXPECT_EQ(b->get_volume("alert"), b->kind_volume["score"]);
    // Volumes are saved with three decimals, so 0.12345 comes back as 0.123, while values with
    // fewer decimals return exactly.
    EXPECT_EQ(b->get_volume("cushion"), 0.123);
    EXPECT_EQ(b->get_volume("master"), 0.55);
    EXPECT_FALSE(b->music_in_match);
    b->reset_volumes();
    for (size_t i = 0; i < SoundBank::VOLUME_KEYS.size(); ++i)
        EXPECT_EQ(b->get_volume(SoundBank::VOLUME_KEYS[i]), SoundBank::DEFAULT_VOLUME[i]);
    EXPECT_TRUE(b->music_in_match);
    b->settings_path = (dir / "no_such_folder" / "sound_settings.cfg").string();
    // The folder is missing, so the write fails, and that has to show in the return value.
    EXPECT_NE(b->save_settings(), 0);
}

TEST_F(BankFixture, MusicValuesArePassedToThePlayer) {
    auto b = bank();
    b->set_volume("music", 0.5);
    b->set_volume("master", 0.7);
    b->set_volume("music", 3.0);
    // The 3.0 is clamped to 1 before it reaches the player.
    EXPECT_EQ(music->music, 1.0);
    EXPECT_EQ(music->master, 0.7);
    b->set_music_in_match(false);
    EXPECT_FALSE(music->in_match);
    b->set_volume("ball_ball", 0.2);
    // The volume of an effect is no concern of the music and leaves its values as they were.
    EXPECT_EQ(music->master, 0.7);
}
