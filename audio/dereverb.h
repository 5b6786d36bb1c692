#pragma once
// Shortens and thins the room-reverb tail of a mono recording while leaving its attack alone: from
// 8 ms after the peak, a cut of the band around 330 Hz, an exponential decay, and a downward
// expander for quiet tail material. Level 0 leaves a sound as it came; 1..3 grow stronger.
#include <array>
#include <memory>
#include <vector>

#include "engine/audio/audio_stream.h"

class Dereverb {
public:
    static constexpr double ATTACK_KEEP = 0.008;
    static constexpr double BAND_HZ = 330.0;
    static constexpr double BAND_Q = 0.6;
    static constexpr double EXP_THR_DB = -18.0;
    static constexpr std::array<double, 4> EQ_CUT = {0.0, 0.3, 0.5, 0.7};
    static constexpr std::array<double, 4> TAU = {0.0, 0.14, 0.07, 0.035};
    static constexpr std::array<double, 4> EXP_RATIO = {1.0, 1.25, 1.6, 2.0};

    struct Measure {
        double rt30 = -1.0;  // s from the loudest 2 ms block to the first block 30 dB below it; -1 if none
        double tail = 0.0;   // share of the energy from 40 ms after the loudest block on
    };

    // The processed copy; x unchanged for level 0 (after clamping to 0..3), fewer than 64 samples, or
    // a peak so late that the start point falls within the last 8 samples.
    static std::vector<float> process(const std::vector<float>& x, int sr, int level);
    // A new 16-bit mono stream; the very stream for level <= 0 or a stream that is not 16-bit, is
    // stereo or loops.
    static std::shared_ptr<const PcmStream> process_stream(const std::shared_ptr<const PcmStream>& stream,
                                                           int level);
    // For a sound shorter than one block, or a rate below 500 Hz (no whole 2 ms block), rt30 is -1 and
    // tail 0.
    static Measure measure(const std::vector<float>& x, int sr);

    // The stages of process, exposed for the tests. _start_point answers the index 8 ms after the
    // first loudest sample (and that sample's magnitude in peak).
    static int _start_point(const std::vector<float>& x, int sr, double* peak = nullptr);
    static void _band_cut(const std::vector<float>& x, std::vector<double>& y, int t0, int sr, double amount);
    static void _decay(std::vector<double>& y, int t0, int sr, double tau);
    static void _expand(std::vector<double>& y, int t0, int sr, double peak, double ratio);
};
