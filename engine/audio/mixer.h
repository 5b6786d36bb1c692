#pragma once
// Our software mixer: named buses (gain, an optional panner, routed to a parent bus, "Master" at the
// top), stream players (volume in dB, pitch by resampling, PCM and Ogg Vorbis streams, loops), a
// capture tap on the master output, and mix() that a back end calls for blocks of stereo frames.
//
// Every change of a voice's or bus's gain or pan is ramped linearly over one block of BLOCK frames
// inside mix(), and a voice that is stopped or restarted while sounding fades out over one block,
// so no step is heard as a click. All operations lock one mutex: players are driven from the main
// thread while a device's callback mixes on its own thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"

struct MixerCore;
struct MixerVoice;

class Mixer {
public:
    static constexpr int BLOCK = 256;
    static constexpr const char* MASTER = "Master";

    explicit Mixer(int mix_rate = 44100);
    // The process-wide mixer that the game's buses and players use.
    static Mixer& main();

    int mix_rate() const;
    // Set by the back end before anything plays (a device may give another rate than asked).
    void set_mix_rate(int rate);

    // Buses. "Master" always exists (index 0) and is the output.
    int bus_count() const;
    int bus_index(const std::string& name) const;  // -1 when there is none
    std::string bus_name(int index) const;
    // Adds a bus routed to `send` (Master when that bus does not exist) and answers its index; a name
    // that exists already answers its index and changes nothing.
    int add_bus(const std::string& name, const std::string& send = MASTER);
    // False for an unknown bus or a route that would make a loop.
    bool set_bus_send(const std::string& name, const std::string& send);
    std::string bus_send(const std::string& name) const;
    void set_bus_volume_db(const std::string& name, double db);
    double bus_volume_db(const std::string& name) const;
    // The panner effect: the bus's stereo balance, pan -1 (left) .. 1 (right).
    bool add_panner(const std::string& name);
    bool has_panner(const std::string& name) const;
    void set_pan(const std::string& name, double pan);
    double pan(const std::string& name) const;

    // Capture tap on the master output: while on, mixed frames are kept, at most buffer_sec of them
    // (the oldest are dropped first and counted).
    void start_capture(double buffer_sec);
    void stop_capture();
    bool capturing() const;
    // Appends the frames captured so far (interleaved stereo) to out and answers their count.
    int take_capture(std::vector<float>& out);
    int64_t capture_dropped() const;

    // Mixes `frames` stereo frames into out (interleaved, overwritten).
    void mix(float* out, int frames);
    int64_t frames_mixed() const;
    int playing_voices() const;

private:
    friend class StreamPlayer;
    std::shared_ptr<MixerCore> _c;
};

// One voice of the mixer. Must be used from one thread (the main thread); the mixer may mix on another.
class StreamPlayer {
public:
    explicit StreamPlayer(Mixer& mixer, const std::string& bus = Mixer::MASTER);
    ~StreamPlayer();
    StreamPlayer(const StreamPlayer&) = delete;
    StreamPlayer& operator=(const StreamPlayer&) = delete;

    void set_stream(std::shared_ptr<const AudioStream> stream);
    std::shared_ptr<const AudioStream> stream() const;
    void set_volume_db(double db);
    double volume_db() const;
    // Playback speed factor (pitch follows); clamped to 0.01..16.
    void set_pitch_scale(double p);
    double pitch_scale() const;
    // The bus that this voice feeds; an unknown name feeds Master.
    void set_bus(const std::string& bus);
    std::string bus() const;

    // Starts the stream from `from` seconds; a sound still playing on this voice fades out over one block.
    void play(double from = 0.0);
    void stop();
    bool is_playing() const;
    // Seconds into the present pass through the stream; 0 when not playing.
    double playback_position() const;

private:
    std::shared_ptr<MixerCore> _c;
    std::shared_ptr<MixerVoice> _v;
};

// Decibels to a linear factor and back (a factor of 0 or less reads as -200 dB).
double db_to_linear(double db);
double linear_to_db(double lin);
