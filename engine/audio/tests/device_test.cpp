// The game's output: the SDL device under the dummy driver, and the silent offline fallback.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio_output.h"

TEST(AudioDevice, DummyDriverMixesOnTheDeviceThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mixer mixer;
    testing::internal::CaptureStdout();
    auto out = AudioOutput::open_for_game(mixer);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->is_device()) << printed;
    EXPECT_TRUE(printed.empty());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mixer.frames_mixed() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(mixer.frames_mixed(), 0);
    // A short sound driven from this thread plays out on the device's thread.
    StreamPlayer p(mixer);
    p.set_stream(PcmStream::from_int16(std::vector<int16_t>(2205, 8000), 44100, false));
    p.play();
    for (int i = 0; i < 20 && p.is_playing(); ++i) {
        p.set_volume_db(-i * 1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (p.is_playing() && std::chrono::steady_clock::now() < until + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(p.is_playing());
    out.reset();
}

TEST(AudioDevice, WithoutADeviceTheGameRunsSilentAfterOneLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    Mixer mixer;
    testing::internal::CaptureStdout();
    auto out = AudioOutput::open_for_game(mixer);
    const std::string printed = testing::internal::GetCapturedStdout();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->is_device());
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_EQ(printed.rfind("[소리]", 0), 0u);
    // The offline back end keeps time: a pumped second mixes a second.
    for (int i = 0; i < 60; ++i) out->pump(1.0 / 60.0);
    EXPECT_NEAR(static_cast<double>(mixer.frames_mixed()), 44100.0, 1.0);
}
