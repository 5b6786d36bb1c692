#pragma once
// Every sound effect the game needs, made from arithmetic: impact clicks and thumps whose brightness
// follows the impact speed, the miscue scrape, the score and fail chimes and a seamless room-tone loop.
// Each sound draws from its own generator seeded with the sound's seed, so one seed always gives the
// same sound.
#include <memory>
#include <vector>

#include "engine/audio/audio_stream.h"

class Synth {
public:
    static constexpr int SR = 44100;
    static constexpr double PEAK = 0.9;

    struct Mode {
        double freq;  // Hz
        double amp;
        double tau;  // decay time constant, s
        double phase = 0.0;
    };

    static std::vector<float> ball_ball(double speed, int seed, double noise_gain = 0.5, bool norm = true);
    static std::vector<float> cushion(double speed, int seed, double noise_gain = 0.5, bool norm = true);
    static std::vector<float> cue_hit(double speed, int seed, double noise_gain = 0.5, bool norm = true);
    static std::vector<float> miscue(int seed);
    static std::vector<float> score();
    static std::vector<float> fail();
    static std::vector<float> ambience(int seed);

    // A 16-bit mono 44100 Hz stream: each sample clamp(x, -1, 1) * 32767 cut toward zero; a stream that
    // does not loop fades out linearly over its last 132 samples, a looping one loops over all of it.
    static std::shared_ptr<PcmStream> to_wav(const std::vector<float>& samples, bool loop = false);

    // Building blocks, exposed for the tests.
    static int samples_for(double seconds) { return static_cast<int>(seconds * SR); }
    static std::vector<double> _modes(int n, const std::vector<Mode>& modes, double rise);
    static void _normalize(std::vector<double>& x, double peak);
    static double brightness_ball(double speed);
    static double brightness_cushion(double speed);
    static double brightness_cue(double speed);

private:
    static std::vector<double> _chime(const std::vector<double>& freqs, const std::vector<double>& starts,
                                      double duration);
};
