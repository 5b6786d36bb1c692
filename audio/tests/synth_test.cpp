// Synthesis: exact lengths, seeds, normalisation, brightness limits, the noise part and stream writing.
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {
// Checks the synthesiser's output sample by sample, without playing anything. The first two tests
// walk one shared table that hides the differing parameters of the sounds behind a call taking
// only a seed; the brightness and noise tests build their own tables for the three strike sounds.
// The rest feed hand-made input to the normalising, mode and stream steps, or look at the ambience
// loop point. Sounds are compared with exact equality where they must be identical, so even a
// rounding change in the synthesis can fail here.
struct Sound {
    const char* name;
    std::function<std::vector<float>(int seed)> make;
    // Length in samples, not seconds: 8820 is 0.2 s at 44100 Hz.
    size_t length;
    double peak;
};

const std::vector<Sound>& sounds() {
    static const std::vector<Sound> s = {
        {"ball_ball", [](int seed) { return Synth::ball_ball(1.8, seed); }, 5292, 0.9},
        {"cushion", [](int seed) { return Synth::cushion(1.0, seed); }, 8820, 0.9},
        {"cue", [](int seed) { return Synth::cue_hit(3.0, seed); }, 3969, 0.9},
        {"miscue", [](int seed) { return Synth::miscue(seed); }, 4851, 0.8},
        {"score", [](int) { return Synth::score(); }, 30869, 0.7},
        {"fail", [](int) { return Synth::fail(); }, 35280, 0.7},
        {"ambience", [](int seed) { return Synth::ambience(seed); }, 132300, 0.5},
    };
    return s;
}

// The 0.0 start value makes the sum run in double; an integer 0 would truncate after every
// addition. An empty vector gives NaN.
double mean(const std::vector<float>& x) { return std::accumulate(x.begin(), x.end(), 0.0) / x.size(); }
double peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}
}  // namespace

TEST(Synth, EverySoundHasItsExactLengthMeanZeroAndItsPeak) {
    for (const Sound& s : sounds()) {
        const std::vector<float> x = s.make(5);
        EXPECT_EQ(x.size(), s.length) << s.name;
        EXPECT_NEAR(mean(x), 0.0, 1e-6) << s.name;
        EXPECT_NEAR(peak(x), s.peak, 1e-6) << s.name;
    }
}

TEST(Synth, OneSeedGivesOneSoundAndSeedsDiffer) {
    for (const Sound& s : sounds()) {
        // Both calls must agree bit for bit, so a generator that carried state from one call to
        // the next would fail. Score and fail take no seed, hence the exception below.
        EXPECT_EQ(s.make(11), s.make(11)) << s.name;
        if (std::string(s.name) != "score" && std::string(s.name) != "fail") {
            EXPECT_NE(s.make(11), s.make(12)) << s.name;
        }
    }
}

TEST(Synth, BrightnessStopsAtItsLimits) {
    struct Case {
        const char* name;
        std::function<std::vector<float>(double)> make;
        double limit;
    };
    const std::vector<Case> cases = {
        {"ball_ball", [](double v) { return Synth::ball_ball(v, 3); }, 4.0},
        {"cushion", [](double v) { return Synth::cushion(v, 3); }, 3.0},
        {"cue", [](double v) { return Synth::cue_hit(v, 3); }, 6.0},
    };
    for (const Case& c : cases) {
        // Above the limit, more strength changes nothing: for ball_ball, 12.0 must give the same
        // samples as 4.0.
        EXPECT_EQ(c.make(c.limit), c.make(c.limit * 3.0)) << c.name;
        EXPECT_EQ(c.make(0.05 * c.limit), c.make(0.0)) << c.name;  // near 0 counts as 5 %
        EXPECT_EQ(c.make(0.05 * c.limit), c.make(0.001)) << c.name;
        // Guards against a brightness that is constant, which would pass the equality checks
        // above.
        EXPECT_NE(c.make(0.5 * c.limit), c.make(c.limit)) << c.name;
    }
    // The floor applies before the root: 0.0 counts as 0.05, giving about 0.224. For the cue, 12.0
    // is twice the limit of 6.0 and is held at 1.0.
    EXPECT_DOUBLE_EQ(Synth::brightness_ball(0.0), std::sqrt(0.05));
    EXPECT_DOUBLE_EQ(Synth::brightness_cue(12.0), 1.0);
}

TEST(Synth, NoiseGainOnlyTouchesTheNoiseSpanAndNormOffKeepsRawLevels) {
    struct Case {
        const char* name;
        std::function<std::vector<float>(double noise, bool norm)> make;
        // Number of leading samples the noise may touch. With 52, samples 0 to 51 may differ and
        // sample 52 onwards must match exactly.
        size_t noise_span;
    };
    const std::vector<Case> cases = {
        {"ball_ball", [](double g, bool n) { return Synth::ball_ball(2.0, 9, g, n); }, 52},
        {"cushion", [](double g, bool n) { return Synth::cushion(2.0, 9, g, n); }, 1764},
        {"cue", [](double g, bool n) { return Synth::cue_hit(2.0, 9, g, n); }, 176},
    };
    for (const Case& c : cases) {
        // Both are taken without normalising, since scaling each to its own peak would make the
        // tails differ too.
        const std::vector<float> full = c.make(0.5, false), modal = c.make(0.0, false);
        ASSERT_EQ(full.size(), modal.size());
        double inside = 0.0;
        for (size_t i = 0; i < full.size(); ++i) {
            if (i < c.noise_span)
                inside = std::max(inside, static_cast<double>(std::fabs(full[i] - modal[i])));
            else EXPECT_EQ(full[i], modal[i]) << c.name << " sample " << i;
        }
        // Without this, a noise gain that was ignored would pass the loop.
        EXPECT_GT(inside, 0.0) << c.name;
        EXPECT_EQ(modal[0], 0.0f) << c.name;  // the softened onset starts at exactly 0
        EXPECT_NE(peak(modal), 0.9) << c.name;
        // Normalising the raw sound gives the normal one.
        std::vector<double> raw(full.begin(), full.end());
        // Works in place on doubles. The raw samples were already rounded to float, so the
        // comparison below needs a tolerance.
        Synth::_normalize(raw, 0.9);
        const std::vector<float> norm = c.make(0.5, true);
        for (size_t i = 0; i < norm.size(); i += 97) EXPECT_NEAR(norm[i], raw[i], 1e-6) << c.name;
    }
}

TEST(Synth, NormalisingSilenceLeavesItSilent) {
    std::vector<double> z(100, 0.0);
    // The peak here is 0, so an unguarded division by it would give NaN, which never compares
    // equal.
    Synth::_normalize(z, 0.9);
    EXPECT_EQ(z, std::vector<double>(100, 0.0));
}

TEST(Synth, ModesSoftenTheOnsetAndStopBelowMinus80dB) {
    const std::vector<double> x = Synth::_modes(44100, {{1000.0, 1.0, 0.01, 1.0}}, 0.001);
    EXPECT_EQ(x[0], 0.0);
    // The envelope falls below 0.0001 after tau * ln(10000) = 92.1 ms; nothing is added after that.
    const int stop = static_cast<int>(std::ceil(0.01 * 44100 * std::log(10000.0)));
    for (int i = stop + 1; i < 44100; i += 13) EXPECT_EQ(x[i], 0.0);
    // Pins the cut from the other side: a mode ended too early would fail here.
    EXPECT_NE(x[stop - 10], 0.0);
}

TEST(Synth, ToWavWritesClampedSamplesAndFadesTheEnd) {
    std::vector<float> x(1000, 0.5f);
    x[0] = 1.0f;
    x[1] = -1.0f;
    x[2] = 1.7f;
    x[3] = -2.0f;
    auto s = Synth::to_wav(x);
    const std::vector<int16_t> v = s->to_int16();
    ASSERT_EQ(v.size(), 1000u);
    // Full scale is 32767 in both directions, so -1.0 gives -32767, not -32768. Values beyond 1.0
    // are clamped instead of wrapping round.
    EXPECT_EQ(v[0], 32767);
    EXPECT_EQ(v[1], -32767);
    EXPECT_EQ(v[2], 32767);
    EXPECT_EQ(v[3], -32767);
    // 0.5 * 32767 is 16383.5, and the fraction is dropped, not rounded.
    EXPECT_EQ(v[500], 16383);
    EXPECT_EQ(v[1000 - 132], 16383);  // the fade starts at full level
    for (int i = 1000 - 131; i < 1000; ++i) {
        const double want = 0.5 * (1.0 - (i - (1000 - 132)) / 132.0) * 32767.0;
        // Repeats the cast to float before scaling so the truncated result matches exactly. The
        // last sample has gain 1/132 and comes out as 124, not 0.
        EXPECT_EQ(v[i], static_cast<int16_t>(
                            std::trunc(static_cast<float>(0.5 * (1.0 - (i - 868) / 132.0)) * 32767.0)));
        EXPECT_NEAR(v[i], want, 1.0);
    }
    EXPECT_EQ(s->mix_rate, 44100);
    EXPECT_FALSE(s->stereo);
    EXPECT_EQ(s->loop_mode, PcmStream::LOOP_DISABLED);

    auto loop = Synth::to_wav(x, true);
    EXPECT_EQ(loop->to_int16()[999], 16383);  // no fade
    EXPECT_EQ(loop->loop_mode, PcmStream::LOOP_FORWARD);
    EXPECT_EQ(loop->loop_begin, 0);
    // The loop end is one past the last sample index, 999.
    EXPECT_EQ(loop->loop_end, 1000);

    auto tiny = Synth::to_wav(std::vector<float>(10, 0.5f));  // shorter than the fade
    EXPECT_EQ(tiny->to_int16()[0], 16383);
    // The ramp must shrink to fit the sound: a 132-sample ramp begun at sample 0 would still be at
    // about 93 % here, far above the bound of 3276.
    EXPECT_LT(tiny->to_int16()[9], 16383 / 5);
}

TEST(Synth, AmbienceLoopsWithoutAClick) {
    const std::vector<float> x = Synth::ambience(1);
    double max_step = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
        max_step = std::max(max_step, static_cast<double>(std::fabs(x[i] - x[i - 1])));
    // When looping, the last sample is followed by the first, so that jump may be no larger than
    // the largest step inside the sound.
    EXPECT_LE(std::fabs(x.front() - x.back()), max_step);
}
