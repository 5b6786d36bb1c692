#pragma once
// 16-bit PCM WAV files: reading with every chunk size checked against the file, and writing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"

struct WavData {
    int rate = 44100;
    int channels = 1;              // 1 or 2
    std::vector<int16_t> samples;  // interleaved when stereo

    int frame_count() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

class Wav {
public:
    // False (err says why) for a file that is missing, not RIFF/WAVE, not 16-bit PCM, or whose chunk
    // sizes run past the end of the file.
    static bool read(const std::string& path, WavData& out, std::string* err = nullptr);
    static bool parse(const std::string& bytes, WavData& out, std::string* err = nullptr);
    static std::string encode(const WavData& w);
    // Written atomically; false with err on failure.
    static bool write(const std::string& path, const WavData& w, std::string* err = nullptr);

    // Floats -1..1 to 16-bit: clamped, times 32767, cut toward zero.
    static int16_t to_int16(float x);
    static WavData from_floats(const std::vector<float>& samples, int rate, int channels);

    static std::shared_ptr<PcmStream> to_stream(const WavData& w);
    // A 16-bit stream's samples; false for an 8-bit stream.
    static bool from_stream(const PcmStream& s, WavData& out);
};
