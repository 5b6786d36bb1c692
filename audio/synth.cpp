#include "audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/wav.h"
#include "engine/core/rng.h"

namespace {
constexpr double TAU = 2 * std::numbers::pi;

// The uniform draw U(a, b) of the recipes.
double U(Rng& r, double a, double b) { return r.uniform(a, b); }

std::vector<float> to_float(const std::vector<double>& x) {
    std::vector<float> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<float>(x[i]);
    return out;
}

// Coefficient for the one-pole low-pass y += a * (x - y). It lies between 0 and 1 for any positive
// cutoff, which keeps the filter stable.
double lp_coef(double fc) { return 1.0 - std::exp(-TAU * fc / Synth::SR); }
}  // namespace

// Brightness rises with speed up to a limit: a speed of 1.0 gives sqrt(0.25) = 0.5, and 4.0 or
// more gives 1. The floor of 0.05 keeps it from reaching 0.
double Synth::brightness_ball(double speed) { return std::sqrt(std::clamp(speed / 4.0, 0.05, 1.0)); }
double Synth::brightness_cushion(double speed) { return std::sqrt(std::clamp(speed / 3.0, 0.05, 1.0)); }
double Synth::brightness_cue(double speed) { return std::pow(std::clamp(speed / 6.0, 0.05, 1.0), 0.4); }

// Sums decaying sines, where tau is the decay time in seconds. A positive rise fades the start in
// from zero, which removes the step that modes with a nonzero phase would begin with.
std::vector<double> Synth::_modes(int n, const std::vector<Mode>& modes, double rise) {
    std::vector<double> out(static_cast<size_t>(std::max(0, n)), 0.0);
    for (const Mode& m : modes) {
        const double k = TAU * m.freq / SR;
        for (int i = 0; i < n; ++i) {
            const double e = std::exp(-i / (m.tau * SR));
            // The envelope only falls, so the rest of this mode is below 0.0001 and can be
            // skipped.
            if (e < 0.0001) break;
            out[i] += m.amp * e * std::sin(k * i + m.phase);
        }
    }
    if (rise > 0.0) {
        // After six rise times the fade-in factor is above 0.997, so later samples are left alone.
        const int lim = std::min(n, static_cast<int>(6.0 * rise * SR));
        for (int i = 0; i < lim; ++i) out[i] *= 1.0 - std::exp(-i / (rise * SR));
    }
    return out;
}

// Removes the mean before measuring the peak, since the shift changes the largest value. A
// practically silent buffer is not scaled, which avoids dividing by almost zero.
void Synth::_normalize(std::vector<double>& x, double peak) {
    if (x.empty()) return;
    double mean = 0.0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(x.size());
    double mx = 0.0;
    for (double& v : x) {
        v -= mean;
        mx = std::max(mx, std::fabs(v));
    }
    if (mx > 1e-9) {
        const double s = peak / mx;
        for (double& v : x) v *= s;
    }
}

std::vector<float> Synth::ball_ball(double speed, int seed, double noise_gain, bool norm) {
    Rng r(static_cast<uint64_t>(seed));
    const int n = samples_for(0.12);
    const double b = brightness_ball(speed);
    const double pitch = (1.0 + 0.03 * b) * (1.0 + U(r, -0.03, 0.03));
    // Columns are frequency in Hz, amplitude and decay time in seconds.
    static const double base[4][3] = {
        {2350, 1.0, 0.0095}, {3800, 0.75, 0.006}, {5700, 0.5, 0.004}, {8300, 0.2, 0.0025}};
    std::vector<Mode> modes;
    for (int k = 0; k < 4; ++k) {
        const double j = U(r, -0.012, 0.012);
        const double g = U(r, 0.85, 1.15);
        const double ph = U(r, 0.0, TAU);
        // Higher modes fade faster with falling brightness: at b = 0.5 the four are scaled by 1,
        // 0.5, 0.25 and 0.125, so slow contacts sound duller.
        modes.push_back({base[k][0] * pitch * (1.0 + j), base[k][1] * std::pow(b, k) * g, base[k][2], ph});
    }
    std::vector<double> x = _modes(n, modes, 0.00006);
    // Click: differenced white noise that dies away within a third of a millisecond.
    double prev = 0.0;
    for (int i = 0; i < 52 && i < n; ++i) {
        const double v = U(r, -1.0, 1.0);
        x[i] += noise_gain * 0.5 * b * (v - prev) * std::exp(-i / (0.0003 * SR));
        prev = v;
    }
    if (norm) _normalize(x, PEAK);
    return to_float(x);
}

std::vector<float> Synth::cushion(double speed, int seed, double noise_gain, bool norm) {
    Rng r(static_cast<uint64_t>(seed));
    const int n = samples_for(0.2);
    const double b = brightness_cushion(speed);
    const double f0 = 135.0 * (1.0 + U(r, -0.05, 0.05));
    std::vector<double> x = _modes(
        n, {{f0, 1.0, 0.03, 0.0}, {2.1 * f0, 0.45, 0.018, 1.0}, {3.7 * f0, 0.25 * b, 0.01, 2.0}}, 0.0006);
    // Harder hits let more treble into the noise: the cutoff runs from about 1035 Hz at the lowest
    // brightness to 2200 Hz at the highest.
    const double a = lp_coef(700.0 + 1500.0 * b);
    double lp = 0.0;
    for (int i = 0; i < 1764 && i < n; ++i) {
        lp += a * (U(r, -1.0, 1.0) - lp);
        // The last factor starts at zero, so the noise swells in rather than beginning with a
        // step.
        x[i] += noise_gain * 1.3 * lp * std::exp(-i / (0.008 * SR)) * (1.0 - std::exp(-i / (0.0004 * SR)));
    }
    if (norm) _normalize(x, PEAK);
    return to_float(x);
}

// Speed shapes only the two upper modes and the noise level here; the noise cutoff is fixed.
std::vector<float> Synth::cue_hit(double speed, int seed, double noise_gain, bool norm) {
    Rng r(static_cast<uint64_t>(seed));
    const int n = samples_for(0.09);
    const double b = brightness_cue(speed);
    const double p = 1.0 + U(r, -0.04, 0.04);
    std::vector<double> x = _modes(n,
                                   {{950.0 * p, 0.8, 0.007, 0.0},
                                    {2100.0 * p, 1.0, 0.0045, 1.0},
                                    {3500.0 * p, 0.55 * b, 0.003, 2.0},
                                    {5200.0 * p, 0.25 * b, 0.002, 3.0}},
                                   0.0004);
    const double a = lp_coef(3500.0);
    double lp = 0.0;
    for (int i = 0; i < 176 && i < n; ++i) {
        lp += a * (U(r, -1.0, 1.0) - lp);
        x[i] += noise_gain * 0.8 * lp * std::exp(-i / (0.0012 * SR));
    }
    if (norm) _normalize(x, PEAK);
    return to_float(x);
}

std::vector<float> Synth::miscue(int seed) {
    Rng r(static_cast<uint64_t>(seed));
    const int n = samples_for(0.11);
    std::vector<double> x(static_cast<size_t>(n));
    double low = 0.0, band = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        const double fc = 3000.0 + (1400.0 - 3000.0) * u;
        const double f = 2.0 * std::sin(std::numbers::pi * fc / SR);
        const double v = U(r, -1.0, 1.0);
        // One step of a state-variable filter whose centre slides from 3000 down to 1400 Hz. The
        // order matters: band uses the new high, and low uses the new band. The 0.25 is the
        // damping; a smaller value would ring more.
        const double high = v - low - 0.25 * band;
        band += f * high;
        low += f * band;
        // Rises over the first quarter of the sound while decaying throughout, ending near 3% of
        // full level.
        const double env = std::sin(std::numbers::pi / 2.0 * std::min(4.0 * u, 1.0)) * std::exp(-3.5 * u);
        x[i] = band * env;
    }
    _normalize(x, 0.8);
    return to_float(x);
}

// Each frequency needs a matching entry in starts. Notes overlap and are summed, and each counts
// its phase from its own start, so it enters at zero.
std::vector<double> Synth::_chime(const std::vector<double>& freqs, const std::vector<double>& starts,
                                  double duration) {
    const int n = samples_for(duration);
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    for (size_t k = 0; k < freqs.size(); ++k) {
        const int s0 = static_cast<int>(starts[k] * SR);
        const double w = TAU * freqs[k] / SR;
        for (int i = std::max(0, s0); i < n; ++i) {
            const int m = i - s0;
            const double t = static_cast<double>(m) / SR;
            x[i] += std::exp(-t / 0.22) * (1.0 - std::exp(-t / 0.003)) *
                    (std::sin(w * m) + 0.3 * std::sin(2.0 * w * m) + 0.1 * std::sin(3.0 * w * m));
        }
    }
    _normalize(x, 0.7);
    return x;
}

std::vector<float> Synth::score() { return to_float(_chime({659.0, 880.0}, {0.0, 0.11}, 0.7)); }
std::vector<float> Synth::fail() { return to_float(_chime({294.0, 220.0}, {0.0, 0.14}, 0.8)); }

std::vector<float> Synth::ambience(int seed) {
    Rng r(static_cast<uint64_t>(seed));
    const int n = samples_for(3.0);
    const int seam = samples_for(0.2);
    const double a = lp_coef(200.0);
    // The extra seam samples are the noise that follows the loop's end; they are blended into its
    // start and then cut off.
    std::vector<double> x(static_cast<size_t>(n + seam));
    double lp1 = 0.0, lp2 = 0.0;
    for (int i = 0; i < n + seam; ++i) {
        lp1 += a * (U(r, -1.0, 1.0) - lp1);
        lp2 += a * (lp1 - lp2);
        x[i] = lp2;
    }
    // The loop's start becomes the continuation of its own end, so the wrap is as smooth as any step.
    for (int i = 0; i < seam; ++i) {
        const double w = static_cast<double>(i) / seam;
        x[i] = x[i] * w + x[n + i] * (1.0 - w);
    }
    x.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / SR;
        // The hum is added after the blend and closes by itself, because 3 seconds hold exactly
        // 180 and 360 cycles. Another length must also hold whole cycles or the loop will click.
        x[i] = 1.5 * x[i] + 0.4 * std::sin(TAU * 60.0 * t) + 0.2 * std::sin(TAU * 120.0 * t);
    }
    _normalize(x, 0.5);
    return to_float(x);
}

std::shared_ptr<PcmStream> Synth::to_wav(const std::vector<float>& samples, bool loop) {
    std::vector<int16_t> s(samples.size());
    const int count = static_cast<int>(samples.size());
    // The last samples fade out linearly so that the sound does not end in a click. A loop gets no
    // fade, since it would dip at each wrap; nf is then 0, k stays negative and the division is
    // never reached.
    const int nf = loop ? 0 : std::min(132, count);
    for (int i = 0; i < count; ++i) {
        double x = samples[i];
        const int k = i - (count - nf);
        if (k >= 0) x *= 1.0 - static_cast<double>(k) / nf;
        s[i] = Wav::to_int16(static_cast<float>(x));
    }
    auto st = PcmStream::from_int16(s, SR, false);
    if (loop) {
        st->loop_mode = PcmStream::LOOP_FORWARD;
        st->loop_begin = 0;
        st->loop_end = count;
    }
    return st;
}
