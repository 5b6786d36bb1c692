/*
 * Finds the loudest sample of a sound, leaves what comes before and just after it alone, and thins
 * the rest in three stages that work in place on a double copy. process runs them in a fixed
 * order: _band_cut filters the untouched input and subtracts from the copy, _decay fades the copy,
 * and _expand pushes down what has become quiet, measured against the original peak.
 * process_stream wraps this for 16-bit streams, while measure is independent and only reports how
 * long and how strong a tail is.
 */
#include "audio/dereverb.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/wav.h"

// The strict comparison keeps the first of equal peaks. At 44100 Hz the 8 ms come to 352 samples,
// so a peak at index 100 gives 452. The result can lie beyond the end, which process checks before
// it runs the stages.
int Dereverb::_start_point(const std::vector<float>& x, int sr, double* peak) {
    double pk = 0.0;
    int p = 0;
    for (int i = 0; i < static_cast<int>(x.size()); ++i) {
        if (std::fabs(x[i]) > pk) {
            pk = std::fabs(x[i]);
            p = i;
        }
    }
    if (peak) *peak = pk;
    return p + static_cast<int>(ATTACK_KEEP * sr);
}

void Dereverb::_band_cut(const std::vector<float>& x, std::vector<double>& y, int t0, int sr, double amount) {
    // A constant 0 dB peak band-pass over the whole input, subtracted after t0 with a 10 ms fade-in.
    const double w0 = 2.0 * 3.14159265358979323846 * BAND_HZ / sr;
    // Two-pole band-pass coefficients, already divided by a0. The middle input coefficient is
    // zero, so x1 is missing from the sum below and is kept only to become x2.
    const double alpha = std::sin(w0) / (2.0 * BAND_Q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    const int ramp = std::max(1, static_cast<int>(0.01 * sr));
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    // The filter runs from the first sample although nothing is subtracted before t0. Its state
    // has then followed the sound, and the cut does not begin with a start-up transient.
    for (int i = 0; i < static_cast<int>(x.size()); ++i) {
        const double xi = x[i];
        const double bp = b0 * xi + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = xi;
        y2 = y1;
        y1 = bp;
        if (i > t0) {
            const double w = std::min(static_cast<double>(i - t0) / ramp, 1.0);
            y[i] -= amount * w * bp;
        }
    }
}

// The gain is 1 at t0 and falls to about 0.37 after tau seconds, which is 35 ms at level 3. tau
// must be above zero, and process returns before this stage for level 0, whose entry is 0.
void Dereverb::_decay(std::vector<double>& y, int t0, int sr, double tau) {
    for (int i = t0 + 1; i < static_cast<int>(y.size()); ++i) y[i] *= std::exp(-(i - t0) / (tau * sr));
}

void Dereverb::_expand(std::vector<double>& y, int t0, int sr, double peak, double ratio) {
    // Instant rise, 20 ms fall, following the signal as the earlier stages left it; only lowers samples.
    const double thr = peak * std::pow(10.0, EXP_THR_DB / 20.0);
    const double rel = std::exp(-1.0 / (0.02 * sr));
    double e = 0.0;
    for (int i = 0; i < static_cast<int>(y.size()); ++i) {
        // The envelope is followed from the start, so at t0 it still carries the attack and falls
        // from there.
        e = std::max(std::fabs(y[i]), e * rel);
        // The gain depends on how far the envelope is below the threshold: at half of it, ratio 2
        // gives 0.5 and ratio 1.6 gives about 0.66.
        if (i > t0 && e < thr) y[i] *= std::pow(std::max(e, 0.000001) / thr, ratio - 1.0);
    }
}

std::vector<float> Dereverb::process(const std::vector<float>& x, int sr, int level) {
    level = std::clamp(level, 0, 3);
    const int n = static_cast<int>(x.size());
    if (level == 0 || n < 64 || sr <= 0) return x;
    double pk = 0.0;
    const int t0 = _start_point(x, sr, &pk);
    if (t0 >= n - 8) return x;
    std::vector<double> y(x.begin(), x.end());
    _band_cut(x, y, t0, sr, EQ_CUT[level]);
    _decay(y, t0, sr, TAU[level]);
    _expand(y, t0, sr, pk, EXP_RATIO[level]);
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[i] = static_cast<float>(y[i]);
    return out;
}

std::shared_ptr<const PcmStream> Dereverb::process_stream(const std::shared_ptr<const PcmStream>& stream,
                                                          int level) {
    if (!stream || level <= 0 || stream->format != PcmStream::FORMAT_16_BITS || stream->stereo ||
        stream->loop_mode != PcmStream::LOOP_DISABLED)
        return stream;
    const std::vector<int16_t> s = stream->to_int16();
    std::vector<float> x(s.size());
    for (size_t i = 0; i < s.size(); ++i) x[i] = static_cast<float>(s[i]) / 32768.0f;
    const std::vector<float> y = process(x, stream->mix_rate, level);
    std::vector<int16_t> o(y.size());
    for (size_t i = 0; i < y.size(); ++i) o[i] = Wav::to_int16(y[i]);
    return PcmStream::from_int16(o, stream->mix_rate, false);
}

Dereverb::Measure Dereverb::measure(const std::vector<float>& x, int sr) {
    Measure m;
    const int blk = static_cast<int>(0.002 * sr);
    if (blk <= 0) return m;
    const int nb = static_cast<int>(x.size()) / blk;
    if (nb <= 0) return m;
    std::vector<double> env(static_cast<size_t>(nb), 0.0);
    int pkb = 0;
    for (int b = 0; b < nb; ++b) {
        for (int i = 0; i < blk; ++i)
            env[b] = std::max(env[b], static_cast<double>(std::fabs(x[b * blk + i])));
        if (env[b] > env[pkb]) pkb = b;
    }
    // 30 dB down is about 0.032 of the loudest block. For silence the threshold is 0, no block is
    // below it, and rt30 stays -1.
    const double thr = env[pkb] * std::pow(10.0, -30.0 / 20.0);
    for (int b = pkb; b < nb; ++b) {
        if (env[b] < thr) {
            m.rt30 = static_cast<double>(b - pkb) * blk / sr;
            break;
        }
    }
    double all = 0.0, tail = 0.0;
    // Counted from the start of the loudest block, not from the peak sample in it. The energy sums
    // also take in the samples after the last whole block, which the envelope leaves out.
    const size_t from = static_cast<size_t>(pkb) * blk + static_cast<size_t>(0.04 * sr);
    for (size_t i = 0; i < x.size(); ++i) {
        const double e = static_cast<double>(x[i]) * x[i];
        all += e;
        if (i >= from) tail += e;
    }
    m.tail = tail / std::max(all, 1e-12);
    return m;
}
