#pragma once
// Back ends that pull mixed frames from a Mixer: the SDL audio device, and an offline renderer that
// mixes into a buffer (tests, tools, and the game when no audio device can be opened).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool is_device() const = 0;
    // Called once a frame with the frame time. A device mixes on its own thread and ignores it; the
    // offline back end mixes that much time (and discards it), so voices end and fades run on time.
    virtual void pump(double dt) { (void)dt; }

    // The game's output: the SDL audio device, or, when none can be opened, the offline back end after
    // one line on standard output; the game then runs silent.
    static std::unique_ptr<AudioOutput> open_for_game(Mixer& mixer);
};

class OfflineAudio : public AudioOutput {
public:
    explicit OfflineAudio(Mixer& mixer) : _mixer(mixer) {}
    bool is_device() const override { return false; }
    // Mixes `frames` stereo frames and appends them (interleaved) to out.
    void render(std::vector<float>& out, int frames);
    std::vector<float> render(int frames);
    // Mixes dt seconds, keeping the fraction of a frame for the next call, and appends to out when given.
    void advance(double dt, std::vector<float>* out = nullptr);
    void pump(double dt) override { advance(dt, nullptr); }

private:
    Mixer& _mixer;
    double _carry = 0.0;
};

class SdlAudio : public AudioOutput {
public:
    // Opens the default device at 44100 Hz stereo float (the mixer takes the rate the device gives);
    // null with err on failure.
    static std::unique_ptr<SdlAudio> open(Mixer& mixer, std::string* err = nullptr);
    ~SdlAudio() override;
    bool is_device() const override { return true; }
    int rate() const { return _rate; }

private:
    explicit SdlAudio(Mixer& mixer) : _mixer(mixer) {}
    static void callback(void* self, unsigned char* stream, int len);
    Mixer& _mixer;
    unsigned int _dev = 0;
    int _rate = 0;
    bool _subsystem = false;
};
