// The mixer on the offline back end: levels, pan, routing, resampling, loops, ramps, Vorbis, capture.
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/audio_output.h"

namespace {

// A constant level lets a test read a gain straight off one output sample: 0.5 is stored as 16384.
// Keep v below 1.0, because 1.0 * 32768 does not fit in an int16_t.
std::shared_ptr<PcmStream> dc(float v, int frames, int rate = 44100) {
    std::vector<int16_t> s(static_cast<size_t>(frames), static_cast<int16_t>(v * 32768.0f));
    return PcmStream::from_int16(s, rate, false);
}

// The scale is 32767 here, so an amp of 1.0 still fits in 16 bits. The phase uses the stream's own
// rate, so hz is the tone heard at pitch 1 whatever the mixer's rate is.
std::shared_ptr<PcmStream> sine(double hz, int frames, double amp = 0.5, int rate = 44100) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(amp * 32767.0 * std::sin(2 * std::numbers::pi * hz * i / rate));
    return PcmStream::from_int16(s, rate, false);
}

// Counts sign changes in one channel of interleaved stereo, which gives two for each cycle of a
// sine. Each frame is compared with the one before it, so the loop begins at from + 1; a sample of
// exactly zero counts as positive.
int zero_crossings(const std::vector<float>& st, int ch, int from, int to) {
    int n = 0;
    for (int i = from + 1; i < to; ++i)
        if ((st[2 * (i - 1) + ch] < 0) != (st[2 * i + ch] < 0)) ++n;
    return n;
}

// The mixer is declared first because the offline output is built from it, and members are
// destroyed in reverse order, so the output goes before the mixer does.
struct MixerFixture : ::testing::Test {
    Mixer mixer;
    OfflineAudio out{mixer};
};
}  // namespace

// A factor is 10^(dB / 20): -6.0206 dB halves 0.5 to 0.25, and -20 dB takes a tenth of it, 0.05.
TEST_F(MixerFixture, VoiceLevelFollowsVolumeInDecibels) {
    struct Case {
        double db;
        float want;
    };
    for (const Case& c : std::vector<Case>{{0.0, 0.5f}, {-6.0206, 0.25f}, {-20.0, 0.05f}}) {
        StreamPlayer p(mixer);
        p.set_stream(dc(0.5f, 4000));
        p.set_volume_db(c.db);
        p.play();
        const std::vector<float> buf = out.render(1000);
        // Frame 500 lies past the first block of 256 frames, so a ramp from the start of the sound
        // is over. Even indices are the left channel, odd ones the right.
        EXPECT_NEAR(buf[2 * 500], c.want, 1e-3) << c.db;
        EXPECT_NEAR(buf[2 * 500 + 1], c.want, 1e-3) << c.db;
    }
}

// The panner is a balance that lowers just the far side: at pan 0.5 the right stays at 0.5 and the
// left falls to 0.5 * (1 - 0.5) = 0.25. The last case, pan 3.0, must act like 1.0.
TEST_F(MixerFixture, PannerSetsTheBalanceOfItsBus) {
    struct Case {
        double pan;
        float left, right;
    };
    mixer.add_bus("V", Mixer::MASTER);
    ASSERT_TRUE(mixer.add_panner("V"));
    for (const Case& c : std::vector<Case>{{0.0, 0.5f, 0.5f},
                                           {1.0, 0.0f, 0.5f},
                                           {-1.0, 0.5f, 0.0f},
                                           {0.5, 0.25f, 0.5f},
                                           {-0.5, 0.5f, 0.25f},
                                           {3.0, 0.0f, 0.5f}}) {
        mixer.set_pan("V", c.pan);
        StreamPlayer p(mixer, "V");
        p.set_stream(dc(0.5f, 3000));
        p.play();
        const std::vector<float> buf = out.render(2000);  // past the ramp of the pan change
        EXPECT_NEAR(buf[2 * 1500], c.left, 1e-3) << c.pan;
        EXPECT_NEAR(buf[2 * 1500 + 1], c.right, 1e-3) << c.pan;
    }
}

// Leaf feeds Group and Group feeds Master, each at half gain, so 0.8 arrives as 0.8 * 0.5 * 0.5 =
// 0.2.
TEST_F(MixerFixture, BusesChainTheirGainsAndUnknownBusesFeedMaster) {
    mixer.add_bus("Group", Mixer::MASTER);
    mixer.add_bus("Leaf", "Group");
    mixer.set_bus_volume_db("Group", -6.0206);
    mixer.set_bus_volume_db("Leaf", -6.0206);
    EXPECT_EQ(mixer.bus_send("Leaf"), "Group");
    StreamPlayer a(mixer, "Leaf"), b(mixer, "NoSuchBus");
    a.set_stream(dc(0.8f, 3000));
    a.play();
    out.render(1000);  // bus gains ramp in from 0 dB over the first block
    std::vector<float> buf = out.render(500);
    EXPECT_NEAR(buf[200], 0.2f, 1e-3);
    a.stop();
    b.set_stream(dc(0.3f, 3000));
    b.play();
    // The first voice still had half its stream left when it was stopped, so these 600 frames let
    // its one-block fade finish before the second voice is measured alone.
    out.render(600);
    buf = out.render(100);
    EXPECT_NEAR(buf[100], 0.3f, 1e-3);
}

TEST_F(MixerFixture, RoutesThatWouldLoopAreRefused) {
    mixer.add_bus("A");
    mixer.add_bus("B", "A");
    // B already feeds A, so sending A to B would close a ring. The next lines try the shortest
    // ring, a route out of the top bus, and a bus that does not exist.
    EXPECT_FALSE(mixer.set_bus_send("A", "B"));
    EXPECT_FALSE(mixer.set_bus_send("A", "A"));
    EXPECT_FALSE(mixer.set_bus_send(Mixer::MASTER, "A"));
    EXPECT_FALSE(mixer.set_bus_send("Nope", "A"));
    EXPECT_TRUE(mixer.set_bus_send("B", Mixer::MASTER));
    EXPECT_EQ(mixer.add_bus("A", "B"), mixer.bus_index("A"));  // an existing bus is left as it is
    EXPECT_EQ(mixer.bus_send("A"), Mixer::MASTER);
}

// Both the pitch and the ratio of stream rate to mixer rate set the reading speed. A 22050 Hz
// stream at pitch 1.5 advances 0.75 stream frames for each output frame, and its 441 Hz tone is
// heard at 661.5 Hz.
TEST_F(MixerFixture, PitchResamplesTheStream) {
    struct Case {
        double pitch;
        int stream_rate;
        double out_hz;  // a 441 Hz tone at its own rate, heard at the mixer's rate
    };
    for (const Case& c : std::vector<Case>{{1.0, 44100, 441.0},
                                           {2.0, 44100, 882.0},
                                           {0.5, 44100, 220.5},
                                           {1.0, 22050, 441.0},
                                           {1.5, 22050, 661.5}}) {
        StreamPlayer p(mixer);
        p.set_stream(sine(441.0, c.stream_rate, 0.5, c.stream_rate));  // one second of the stream
        p.set_pitch_scale(c.pitch);
        p.play();
        const std::vector<float> buf = out.render(4410);
        // 4410 frames are 0.1 s, and a sine crosses zero twice a cycle, so 441 Hz should give
        // about 88 crossings. The margin of 2 covers part cycles at the ends.
        EXPECT_NEAR(zero_crossings(buf, 0, 0, 4410), 2 * 0.1 * c.out_hz, 2.0)
            << c.pitch << " " << c.stream_rate;
        // The fade of the stopped voice is rendered away here, so it cannot add crossings to the
        // next case.
        p.stop();
        out.render(512);
    }
}

// At pitch 2 the 1000 frames last 500 output frames. After 400 the voice stands at stream frame
// 800; 200 more carry it past the end.
TEST_F(MixerFixture, VoiceEndsAfterItsLengthAtItsSpeed) {
    StreamPlayer p(mixer);
    p.set_stream(dc(0.5f, 1000));
    p.set_pitch_scale(2.0);
    p.play();
    out.render(400);
    EXPECT_TRUE(p.is_playing());
    EXPECT_NEAR(p.playback_position(), 800.0 / 44100.0, 1e-4);
    out.render(200);
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.playback_position(), 0.0);
}

TEST_F(MixerFixture, ForwardLoopKeepsPlayingAndWrapsItsPosition) {
    auto s = sine(441.0, 1000);
    s->loop_mode = PcmStream::LOOP_FORWARD;
    // The loop spans 900 frames, exactly nine cycles of 100 frames, so the tone joins itself at
    // the seam. Once past frame 100 the position stays between 100 and 1000.
    s->loop_begin = 100;
    s->loop_end = 1000;
    StreamPlayer p(mixer);
    p.set_stream(s);
    p.play();
    const std::vector<float> buf = out.render(20000);
    EXPECT_TRUE(p.is_playing());
    const double pos = p.playback_position() * 44100.0;
    EXPECT_GE(pos, 100.0);
    EXPECT_LT(pos, 1000.0);
    float late = 0.0f;
    // The last 1000 frames cover more than one pass of the loop, so a peak near the amplitude of
    // 0.5 shows that sound is still coming.
    for (int i = 19000; i < 20000; ++i) late = std::max(late, std::fabs(buf[2 * i]));
    EXPECT_GT(late, 0.4f);
}

TEST_F(MixerFixture, VolumeStepsAreRampedWithinOneBlock) {
    StreamPlayer p(mixer);
    p.set_stream(dc(0.5f, 20000));
    p.play();
    // One block is rendered first so that the voice is sounding at its full level when the volume
    // changes.
    out.render(Mixer::BLOCK);
    p.set_volume_db(-80.0);
    const std::vector<float> buf = out.render(2 * Mixer::BLOCK);
    float max_step = 0.0f;
    for (int i = 1; i < 2 * Mixer::BLOCK; ++i)
        max_step = std::max(max_step, std::fabs(buf[2 * i] - buf[2 * (i - 1)]));
    // A linear ramp from 0.5 to almost nothing over 256 frames moves about 0.00195 per frame; a
    // larger step would be a click.
    EXPECT_LE(max_step, 0.5f / Mixer::BLOCK + 1e-5f);
    EXPECT_NEAR(buf[2 * (Mixer::BLOCK - 1)], 0.5f * 1e-4f, 1e-5f);  // the block ends at the new level
}

TEST_F(MixerFixture, StopAndRestartFadeTheCutSoundOverOneBlock) {
    struct Case {
        const char* name;
        bool restart;
    };
    for (const Case& c : std::vector<Case>{{"stop", false}, {"restart", true}}) {
        StreamPlayer p(mixer);
        p.set_stream(dc(0.5f, 20000));
        p.play();
        out.render(1000);
        if (c.restart) {
            // The new stream is silent, so whatever is heard after the restart is the fade of the
            // old sound.
            p.set_stream(dc(0.0f, 20000));
            p.play();
        } else {
            p.stop();
        }
        // After stop() the voice reports that it is not playing at once, although its fade has yet
        // to be mixed.
        EXPECT_EQ(p.is_playing(), c.restart) << c.name;
        const std::vector<float> buf = out.render(2 * Mixer::BLOCK);
        // The first step is measured from 0.5, the level of the last frame rendered before the
        // cut, so a jump at the block boundary is caught too.
        float max_step = std::fabs(buf[0] - 0.5f);
        for (int i = 1; i < 2 * Mixer::BLOCK; ++i)
            max_step = std::max(max_step, std::fabs(buf[2 * i] - buf[2 * (i - 1)]));
        EXPECT_LE(max_step, 0.5f / Mixer::BLOCK + 1e-5f) << c.name;
        EXPECT_NEAR(buf[2 * (2 * Mixer::BLOCK - 1)], 0.0f, 1e-6f) << c.name;
        p.stop();
        out.render(Mixer::BLOCK);
    }
}

TEST_F(MixerFixture, VorbisStreamsPlayOnceOrLoop) {
    const int rate = 44100;
    std::vector<float> tone(static_cast<size_t>(rate / 2));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate));
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(VorbisEncoder::encode(tone, 1, rate, ogg));
    auto s = VorbisStream::from_bytes(ogg);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frame_count(), rate / 2);
    EXPECT_NEAR(s->length(), 0.5, 1e-9);
    EXPECT_EQ(VorbisStream::from_bytes(std::vector<uint8_t>(100, 7)), nullptr);

    for (bool loop : {false, true}) {
        // The loop flag belongs to the stream and not to the player, so each pass decodes a stream
        // of its own.
        auto copy = VorbisStream::from_bytes(ogg);
        copy->loop = loop;
        StreamPlayer p(mixer);
        p.set_stream(copy);
        p.play();
        const std::vector<float> buf = out.render(rate);
        double e = 0.0;
        for (int i = 1000; i < 20000; ++i) e += buf[2 * i] * buf[2 * i];
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The window of 19000
        // frames ends before the 22050 frames of the stream do; the margin allows for lossy
        // coding.
        EXPECT_NEAR(std::sqrt(e / 19000), 0.5 / std::sqrt(2.0), 0.02) << loop;
        EXPECT_EQ(p.is_playing(), loop);
        float tail = 0.0f;
        // This starts 2000 frames after the first pass has ended: a looping stream is loud there,
        // and one that plays once must be exactly silent.
        for (int i = rate / 2 + 2000; i < rate; ++i) tail = std::max(tail, std::fabs(buf[2 * i]));
        if (loop) {
            EXPECT_GT(tail, 0.4f);
            EXPECT_LT(p.playback_position(), 0.5);
        } else {
            EXPECT_EQ(tail, 0.0f);
        }
        p.stop();
        out.render(Mixer::BLOCK);
    }
}

TEST_F(MixerFixture, VorbisPlaysFromAnOffset) {
    std::vector<float> ramp(44100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * i / 44100));
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(VorbisEncoder::encode(ramp, 1, 44100, ogg));
    auto s = VorbisStream::from_bytes(ogg);
    StreamPlayer p(mixer);
    p.set_stream(s);
    p.play(0.75);
    EXPECT_NEAR(p.playback_position(), 0.75, 1e-3);
    // Starting at 0.75 s leaves 11025 of 44100 frames. This renders all but 100 of them, and the
    // next 300 run past the end.
    out.render(44100 / 4 - 100);
    EXPECT_TRUE(p.is_playing());
    out.render(300);
    EXPECT_FALSE(p.is_playing());
}

TEST_F(MixerFixture, CaptureTapHoldsTheMasterOutput) {
    StreamPlayer p(mixer);
    p.set_stream(sine(300.0, 10000));
    p.play();
    mixer.start_capture(1.0);
    const std::vector<float> buf = out.render(3000);
    std::vector<float> cap;
    EXPECT_EQ(mixer.take_capture(cap), 3000);
    // Exact equality holds because the tap keeps the very frames that mix() wrote out.
    EXPECT_EQ(cap, buf);
    EXPECT_EQ(mixer.take_capture(cap), 0);

    mixer.start_capture(0.01);  // 441 frames
    out.render(1000);
    // take_capture() appends, so frames from the earlier take must be cleared first.
    cap.clear();
    EXPECT_EQ(mixer.take_capture(cap), 441);
    EXPECT_EQ(mixer.capture_dropped(), 1000 - 441);
    mixer.stop_capture();
    out.render(100);
    EXPECT_EQ(mixer.take_capture(cap), 0);
}

// A step of 1/60 s is 735 frames, but the product may land just below that in floating point. If
// each call dropped its fraction, 60 steps could lose up to 60 frames.
TEST_F(MixerFixture, AdvanceKeepsFractionsOfFrames) {
    std::vector<float> buf;
    for (int i = 0; i < 60; ++i) out.advance(1.0 / 60.0, &buf);
    EXPECT_NEAR(static_cast<double>(buf.size() / 2), 44100.0, 1.0);
    EXPECT_EQ(mixer.frames_mixed(), static_cast<int64_t>(buf.size() / 2));
}
