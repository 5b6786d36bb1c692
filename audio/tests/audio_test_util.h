#pragma once
// Helpers for the audio tests: a scratch folder per test and generated sample and music files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/wav.h"
#include "engine/core/paths.h"

namespace audio_test {

inline std::filesystem::path scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    auto d =
        std::filesystem::temp_directory_path() / ("carom_audio_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// A short 16-bit mono tone; `salt` makes files of the same length differ.
inline void write_tone_wav(const std::filesystem::path& path, int frames = 2000, int salt = 0,
                           int rate = 44100) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[i] = static_cast<float>(0.6 * std::exp(-i / 400.0) * std::sin(0.05 * (salt + 3) * i));
    ASSERT_TRUE(Wav::write(path.string(), Wav::from_floats(x, rate, 1)));
}

// An Ogg Vorbis tone of `seconds`, at a low rate so long files encode quickly.
inline void write_tone_ogg(const std::filesystem::path& path, double seconds, double hz = 220.0,
                           int rate = 8000, double amp = 0.5) {
    const int n = static_cast<int>(seconds * rate);
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(amp * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(VorbisEncoder::encode(x, 1, rate, bytes));
    ASSERT_TRUE(Paths::atomic_write(path.string(), std::string(bytes.begin(), bytes.end())));
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    ASSERT_TRUE(Paths::atomic_write(path.string(), text));
}

}  // namespace audio_test
