#pragma once
// Measures of the sound effects without a screen: the synthesized sounds' levels, DC, high-frequency
// and noise shares; the recorded samples' reverb time and tail share at every reverb-reduction level;
// and a recording of the main output while the reference shot is played through a sound bank.
// Each run prints Markdown tables to `out` and answers its exit status (0: done; 1: a file could not
// be read or written).
#include <cstdio>
#include <string>
#include <vector>

class Analyze {
public:
    static double peak(const std::vector<float>& d);
    static double rms(const std::vector<float>& d);
    static double dc(const std::vector<float>& d);
    // abs(first - last) over the typical step between neighbouring samples: how much a loop clicks.
    static double seam_jump(const std::vector<float>& d);
    // Share of the spectral energy at or above f Hz (44100 Hz samples), by a radix-2 FFT over at least
    // 1024 points; 0 when the spectrum holds no energy.
    static double fft_energy_above(const std::vector<float>& d, double f);

    // Writes the eleven sounds into dir (created when missing) and prints the table.
    static int run(const std::string& dir, std::FILE* out);
    static std::string default_dir();  // sound_analysis in the user data folder
};

class DereverbEval {
public:
    // The .wav files of dir not starting with "ambience", by name.
    static std::vector<std::string> eligible_files(const std::string& dir);
    static int run(const std::string& sample_dir, std::FILE* out);
    static std::string default_dir();  // audio/samples of the application data
};

class MasterRec {
public:
    struct Options {
        std::string path;  // empty: default_path()
        bool ambience = false;
        int level = -1;  // < 0: the bank's own reverb-reduction level
    };
    struct Quiet {
        double peak = 0.0;
        int count = 0;
        double median = -999.0;
        double min = 0.0;
        double max = 0.0;
    };
    // Level argument: a number's whole part; a text that is not a number counts as 0.
    static int parse_level(const std::string& s);
    // Windows of 0.05 s; a window is quiet when its centre lies before end_s and outside every
    // (e - 0.05, e + 0.25) around the event times.
    static Quiet quiet_levels(const std::vector<float>& rec, int sr, double end_s,
                              const std::vector<double>& events);
    static int run(const Options& opt, std::FILE* out);
    static std::string default_path();  // sound_analysis/master.wav in the user data folder
};
