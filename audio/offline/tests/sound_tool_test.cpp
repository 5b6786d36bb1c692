// The sounds rendered offline: the exported sounds, the reference shot's mix (one onset per sounded event,
// the balance following the table position, no clipping) and the offline music render.
#include "audio/offline/sound_tool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/audio/wav.h"

namespace fs = std::filesystem;

namespace {
fs::path scratch(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("carom_sound_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    return d;
}

// Onset times (s) of a stereo mix: 1 ms windows whose energy jumps 6 dB over the 5 before and stands
// above -70 dBFS; onsets closer than 15 ms count as one.
std::vector<double> onsets(const std::vector<float>& st, int rate) {
    const int win = rate / 1000;
    const int n = static_cast<int>(st.size() / 2) / win;
    std::vector<double> e(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < n; ++k)
        for (int i = k * win; i < (k + 1) * win; ++i) {
            const double m = 0.5 * (st[2 * i] + st[2 * i + 1]);
            e[k] += m * m / win;
        }
    std::vector<double> out;
    for (int k = 5; k < n; ++k) {
        double before = 0.0;
        for (int j = k - 5; j < k; ++j) before = std::max(before, e[j]);
        if (e[k] > 4.0 * before && e[k] > 1e-7) {
            const double t = static_cast<double>(k) * win / rate;
            if (out.empty() || t - out.back() > 0.015) out.push_back(t);
        }
    }
    // The first window of a sound starting at time 0 has no 5 windows before it.
    if (n > 0 && e[0] > 1e-7 && (out.empty() || out.front() > 0.015)) out.insert(out.begin(), 0.0);
    return out;
}
}  // namespace

TEST(CaromSound, ExportWritesTheTwelveSoundsAsMono16BitWavs) {
    const fs::path dir = scratch("export") / "made" / "here";
    std::vector<sound_tool::ExportedSound> done;
    ASSERT_TRUE(sound_tool::export_sounds(dir.string(), done, nullptr));
    const std::map<std::string, int> want = {
        {"ball_ball_soft", 5292},  {"ball_ball_mid", 5292}, {"ball_ball_hard", 5292},
        {"ball_ball_hard2", 5292}, {"cushion_soft", 8820},  {"cushion_hard", 8820},
        {"cue_hit_soft", 3969},    {"cue_hit_hard", 3969},  {"miscue", 4851},
        {"score", 30869},          {"fail", 35280},         {"ambience", 132300}};
    ASSERT_EQ(done.size(), 12u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 12);
    for (const auto& s : done) {
        ASSERT_TRUE(want.count(s.name)) << s.name;
        EXPECT_EQ(s.samples, want.at(s.name)) << s.name;
        EXPECT_EQ(s.err, 0);
        WavData w;
        ASSERT_TRUE(Wav::read((dir / (s.name + ".wav")).string(), w)) << s.name;
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.frame_count(), want.at(s.name)) << s.name;
        EXPECT_LE(std::abs(w.samples.back()), 300) << s.name;  // faded out: the ambience file does not loop
    }
    fs::remove_all(dir.parent_path().parent_path());
    std::vector<sound_tool::ExportedSound> none;
    EXPECT_FALSE(sound_tool::export_sounds("/proc/carom-no-such-dir", none, nullptr));
    ASSERT_EQ(none.size(), 12u);
    EXPECT_NE(none[0].err, 0);
}

TEST(CaromSound, ShotMixHasOneOnsetPerSoundedEventPannedByPositionWithoutClipping) {
    const ShotResult shot = sound_tool::reference_shot(4.0);
    const sound_tool::ShotMix mix = sound_tool::mix_shot(shot, "/nonexistent-samples");
    ASSERT_GE(mix.events.size(), 5u);
    EXPECT_EQ(mix.played, static_cast<int>(mix.events.size()));
    const int rate = mix.rate;
    EXPECT_GE(mix.stereo.size() / 2.0 / rate, shot.duration + 0.45);

    // Through the WAV file, as a listener gets it.
    const fs::path dir = scratch("shot");
    fs::create_directories(dir);
    ASSERT_TRUE(sound_tool::write_stereo_wav((dir / "shot.wav").string(), mix.stereo, rate, nullptr));
    WavData w;
    ASSERT_TRUE(Wav::read((dir / "shot.wav").string(), w));
    ASSERT_EQ(w.channels, 2);
    std::vector<float> st(w.samples.size());
    int16_t peak = 0;
    for (size_t i = 0; i < st.size(); ++i) {
        st[i] = w.samples[i] / 32768.0f;
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(w.samples[i])));
    }
    EXPECT_LT(peak, 32767);  // no sample at full scale: nothing clipped
    fs::remove_all(dir);

    // Events closer than the onset resolution are heard as one.
    std::vector<double> want;
    for (const auto& e : mix.events)
        if (want.empty() || e.time - want.back() > 0.015) want.push_back(e.time);
    const std::vector<double> got = onsets(st, rate);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i], want[i], 0.010) << "event " << i;
    }

    // Balance over the first 30 ms of each sound: the far side plays at 1 - |pan|.
    for (const auto& e : mix.events) {
        const int a = static_cast<int>(e.time * rate), b = a + static_cast<int>(0.03 * rate);
        double l = 0.0, r = 0.0;
        for (int i = a; i < b; ++i) {
            l += st[2 * i] * st[2 * i];
            r += st[2 * i + 1] * st[2 * i + 1];
        }
        const double ratio = std::sqrt(std::min(l, r) / std::max(l, r));
        EXPECT_NEAR(ratio, 1.0 - std::fabs(e.pan), 0.05) << e.time;
        if (e.pan > 0.05) {
            EXPECT_GT(r, l) << e.time;
        }
        if (e.pan < -0.05) {
            EXPECT_GT(l, r) << e.time;
        }
    }
}

TEST(CaromSound, MusicMixCrossfadesAndDucksUnderTheJingle) {
    const fs::path dir = scratch("music");
    sound_tool::MusicMix mix;
    std::string err;
    ASSERT_TRUE(sound_tool::mix_music(dir.string(), mix, &err)) << err;
    fs::remove_all(dir);
    ASSERT_FALSE(mix.lines.empty());
    auto rms = [&](double from, double to) {
        double e = 0.0;
        const int a = static_cast<int>(from * mix.rate), b = static_cast<int>(to * mix.rate);
        for (int i = a; i < b; ++i) e += mix.stereo[2 * i] * mix.stereo[2 * i];
        return std::sqrt(e / (b - a));
    };
    const double title = rms(2.5, 3.0), match = rms(5.5, 6.5), ducked = rms(7.6, 8.0),
                 after = rms(10.0, 11.0);
    const double tone_rms = 0.5 / std::sqrt(2.0) / std::sqrt(3.0);  // three equal partials at 0.5 / 3 each
    EXPECT_NEAR(20 * std::log10(title / tone_rms), -18.2, 1.0);
    EXPECT_NEAR(20 * std::log10(match / tone_rms), -21.2, 1.0);
    EXPECT_NEAR(20 * std::log10(after / tone_rms), -21.2, 1.0);
    EXPECT_GT(ducked, 2.0 * match);          // the jingle over the ducked music
    EXPECT_LT(rms(0.0, 0.1), title / 10.0);  // the title fades in
}
