/*
 * Pulls stereo float sound from a Mixer, either on demand into a buffer or from SDL's audio
 * callback. The game tries the device first and falls back to the offline output when it cannot be
 * opened, so the caller gets an output either way. The mixer is held by reference and must outlive
 * the output.
 */
#include "engine/audio/audio_output.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

void OfflineAudio::render(std::vector<float>& out, int frames) {
    if (frames <= 0) return;
    const size_t at = out.size();
    out.resize(at + 2 * static_cast<size_t>(frames));
    _mixer.mix(out.data() + at, frames);
}

std::vector<float> OfflineAudio::render(int frames) {
    std::vector<float> out;
    render(out, frames);
    return out;
}

void OfflineAudio::advance(double dt, std::vector<float>* out) {
    // Written as a negation so that NaN is rejected too.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    const double want = dt * _mixer.mix_rate() + _carry;
    const int frames = static_cast<int>(std::floor(want));
    // The fraction is carried over: at 44100 Hz, steps of 1/144 s want 306.25 frames and yield
    // 306, 306, 306, 307.
    _carry = want - frames;
    if (frames <= 0) return;
    if (out) {
        render(*out, frames);
    } else {
        // Mixed and thrown away, so the mixer still moves on.
        std::vector<float> scratch;
        render(scratch, frames);
    }
}

std::unique_ptr<AudioOutput> AudioOutput::open_for_game(Mixer& mixer) {
    std::string err;
    if (auto dev = SdlAudio::open(mixer, &err)) return dev;
    std::printf("[소리] 오디오 장치를 열 수 없어 소리 없이 계속합니다 (%s)\n", err.c_str());
    std::fflush(stdout);
    return std::make_unique<OfflineAudio>(mixer);
}

std::unique_ptr<SdlAudio> SdlAudio::open(Mixer& mixer, std::string* err) {
    std::unique_ptr<SdlAudio> a(new SdlAudio(mixer));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (err) *err = SDL_GetError();
        return nullptr;
    }
    a->_subsystem = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &SdlAudio::callback;
    want.userdata = a.get();
    a->_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (a->_dev == 0) {
        if (err) *err = SDL_GetError();
        return nullptr;  // the destructor ends the subsystem
    }
    a->_rate = have.freq;
    // Only the frequency may differ from the request, and the mixer must know it before the device
    // is unpaused.
    mixer.set_mix_rate(have.freq);
    SDL_PauseAudioDevice(a->_dev, 0);
    return a;
}

SdlAudio::~SdlAudio() {
    if (_dev != 0) SDL_CloseAudioDevice(_dev);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, unsigned char* stream, int len) {
    auto* a = static_cast<SdlAudio*>(self);
    // `len` is in bytes, at 8 per stereo frame: 4096 bytes are 512 frames.
    a->_mixer.mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}
