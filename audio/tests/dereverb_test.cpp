// Reverb-tail reduction: what is left alone, the stages, the levels and the measures.
#include "audio/dereverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/rng.h"

namespace {
// Feeds generated signals to Dereverb and compares the output with values worked out beforehand:
// input returned unchanged, an attack kept sample for sample, a tail share that falls with the
// level, and the two figures of measure. The signals are a click with a seeded noise tail, pure
// tones, and blocks of ones whose shares can be counted. The band cut is called directly on a tone
// at its centre, while process and process_stream are checked from outside.
constexpr int SR = 44100;

// A click at `at` followed by a long noisy tail (a recorded impact in a reverberant room).
std::vector<float> reverberant(int n, int at = 200, double tail_tau = 0.4) {
    // The fixed seed gives equal samples for equal arguments, so tests may call this again instead
    // of sharing one vector.
    Rng r(3);
    std::vector<float> x(static_cast<size_t>(n), 0.0f);
    x[at] = 0.9f;
    // The tail starts at a third of the 0.9 click, so the click stays the peak; with 0.4 s it
    // falls to 1/e after 17640 samples.
    for (int i = at + 1; i < n; ++i)
        x[i] = static_cast<float>(0.3 * r.uniform(-1, 1) * std::exp(-(i - at) / (tail_tau * SR)));
    return x;
}
}  // namespace

TEST(Dereverb, LeavesSoundsAloneWhenNothingIsToBeDone) {
    struct Case {
        const char* name;
        std::vector<float> x;
        int level;
    };
    std::vector<float> late = reverberant(2000);
    // 1.0 beats the 0.9 click at 200, and 8 ms (352 samples) after 1990 lies beyond the 2000
    // samples.
    late[1990] = 1.0f;  // the peak so late that the start point falls within the last 8 samples
    const std::vector<Case> cases = {
        {"level 0", reverberant(5000), 0},
        {"negative level", reverberant(5000), -2},
        {"63 samples", reverberant(63, 10), 3},
        {"late peak", late, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Dereverb::process(c.x, SR, c.level), c.x) << c.name;
    // Level 1 has to change this input, which shows that the equalities above come from the cases
    // and not from the signal. Levels over 3 act as 3.
    const std::vector<float> x = reverberant(5000);
    EXPECT_NE(Dereverb::process(x, SR, 1), x);
    EXPECT_EQ(Dereverb::process(x, SR, 5), Dereverb::process(x, SR, 3));
}

TEST(Dereverb, KeepsTheAttackAndShortensTheTailMoreAtEachLevel) {
    const std::vector<float> x = reverberant(SR);
    // 200 + 352 = 552. The start point itself still belongs to the attack, hence the <= in the
    // loop below.
    const int t0 = 200 + static_cast<int>(0.008 * SR);
    // Starts at the share of the untreated input; each level must then come out strictly below the
    // one before it.
    double prev_tail = Dereverb::measure(x, SR).tail;
    for (int level = 1; level <= 3; ++level) {
        const std::vector<float> y = Dereverb::process(x, SR, level);
        for (int i = 0; i <= t0; ++i) ASSERT_EQ(y[i], x[i]) << "level " << level << " sample " << i;
        const double tail = Dereverb::measure(y, SR).tail;
        EXPECT_LT(tail, prev_tail) << level;
        prev_tail = tail;
    }
}

TEST(Dereverb, BandCutFadesInOver10msAndRemovesItsShareOf330Hz) {
    std::vector<float> x(SR / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 330.0 * i / SR));
    const int t0 = 2000;
    for (int level = 1; level <= 3; ++level) {
        // The cut is applied to y in place, so y starts as a copy and x stays as the reference for
        // the checks.
        std::vector<double> y(x.begin(), x.end());
        Dereverb::_band_cut(x, y, t0, SR, Dereverb::EQ_CUT[level]);
        EXPECT_EQ(y[t0], x[t0]);  // the cut is 0 at the start point
        // At the centre the band-pass follows the tone, so the output is the tone times 1 - amount * fade.
        const double amount = Dereverb::EQ_CUT[level];
        for (int i = t0; i < t0 + 3000; ++i) {
            // 441 samples are 10 ms at 44100 Hz: the fade is 0 at t0, about 0.25 after 110 samples
            // and 1 from 441 on.
            const double w = std::min((i - t0) / 441.0, 1.0);
            ASSERT_NEAR(y[i], x[i] * (1.0 - amount * w), 0.01) << "level " << level << " sample " << i;
        }
        // The last 2000 samples hold about 15 periods of 330 Hz, enough for the largest sample to
        // come close to the amplitude.
        double amp = 0.0;
        for (size_t i = x.size() - 2000; i < x.size(); ++i) amp = std::max(amp, std::fabs(y[i]));
        EXPECT_NEAR(amp, 0.5 * (1.0 - amount), 0.01) << level;
    }
}

TEST(Dereverb, MeasureFindsTheThirtyDecibelFall) {
    struct Case {
        const char* name;
        double tau;  // s; 0: a steady tone
        double want_rt30;
    };
    // exp(-t / tau) reaches 10^-1.5 at t = 3.454 tau, so 0.01 s gives about 0.035 s and 0.05 s
    // about 0.173 s. A steady tone has no such fall, which is reported as -1.
    const double fall = std::log(std::pow(10.0, 1.5));  // 30 dB in time constants
    for (const Case& c :
         std::vector<Case>{{"fast", 0.01, 0.01 * fall}, {"slow", 0.05, 0.05 * fall}, {"steady", 0.0, -1.0}}) {
        std::vector<float> x(SR);
        for (int i = 0; i < SR; ++i) {
            const double env = c.tau > 0 ? std::exp(-i / (c.tau * SR)) : 1.0;
            x[i] = static_cast<float>(env * std::sin(2 * std::numbers::pi * 1000.0 * i / SR));
        }
        const Dereverb::Measure m = Dereverb::measure(x, SR);
        if (c.want_rt30 < 0) EXPECT_EQ(m.rt30, -1.0) << c.name;
        else EXPECT_NEAR(m.rt30, c.want_rt30, 0.0025) << c.name;
    }
}

TEST(Dereverb, MeasureTailShareAndShortInput) {
    std::vector<float> x(SR / 10, 0.0f);
    // 88 samples are one 2 ms block at 44100 Hz, and 1764 samples are 40 ms. As the samples are 0
    // or 1, the tail share is a plain count: 100 / 188, about 0.53.
    for (int i = 0; i < 88; ++i) x[i] = 1.0f;             // the loudest block
    for (int i = 1764; i < 1764 + 100; ++i) x[i] = 1.0f;  // 100 samples from 40 ms on
    EXPECT_NEAR(Dereverb::measure(x, SR).tail, 100.0 / 188.0, 1e-9);
    // 50 samples do not fill one block, so both measures give their "nothing found" values.
    const Dereverb::Measure short_one = Dereverb::measure(std::vector<float>(50, 0.5f), SR);
    EXPECT_EQ(short_one.rt30, -1.0);
    EXPECT_EQ(short_one.tail, 0.0);
    EXPECT_EQ(Dereverb::measure(x, 400).rt30, -1.0);  // no whole 2 ms block at 400 Hz
}

TEST(Dereverb, StreamsThatAreNotPlainMono16BitComeBackAsTheyAre) {
    std::vector<int16_t> s(4000);
    // A single peak of 30000 at sample 100 over a pattern of at most 1800 fixes where the attack
    // lies.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i == 100 ? 30000 : (i % 7) * 300);
    auto mono = std::shared_ptr<const PcmStream>(PcmStream::from_int16(s, 22050, false));
    auto stereo = std::shared_ptr<const PcmStream>(PcmStream::from_int16(s, 22050, true));
    auto looped = PcmStream::from_int16(s, 22050, false);
    looped->loop_mode = PcmStream::LOOP_FORWARD;
    auto eight = PcmStream::from_int16(s, 22050, false);
    eight->format = PcmStream::FORMAT_8_BITS;
    std::shared_ptr<const PcmStream> cl = looped, ce = eight;
    // Comparing pointers checks that the very same stream object comes back, not an equal copy.
    EXPECT_EQ(Dereverb::process_stream(stereo, 2), stereo);
    EXPECT_EQ(Dereverb::process_stream(cl, 2), cl);
    EXPECT_EQ(Dereverb::process_stream(ce, 2), ce);
    EXPECT_EQ(Dereverb::process_stream(mono, 0), mono);
    EXPECT_EQ(Dereverb::process_stream(mono, -1), mono);
    auto out = Dereverb::process_stream(mono, 2);
    ASSERT_NE(out, mono);
    EXPECT_EQ(out->mix_rate, 22050);
    EXPECT_FALSE(out->stereo);
    EXPECT_EQ(out->loop_mode, PcmStream::LOOP_DISABLED);
    EXPECT_EQ(out->frame_count(), 4000);
    // The attack (through 8 ms after the peak) only passes the 16-bit decode and encode.
    const std::vector<int16_t> o = out->to_int16();
    // 8 ms at 22050 Hz are 176 samples, so the range ends at 276. Dividing by 32768 and
    // multiplying by 32767 with truncation turns 30000 into 29999 and 300 into 299.
    for (int i = 0; i <= 100 + static_cast<int>(0.008 * 22050); ++i)
        EXPECT_EQ(o[i], static_cast<int16_t>(std::trunc(s[i] / 32768.0f * 32767.0))) << i;
}
