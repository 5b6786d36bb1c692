#pragma once
// The game's sounds rendered without a sound device, for carom-sound, carom-audio and the sound scenes:
// the twelve synthesized sounds as WAV files, the reference shot played through a sound bank on the
// offline back end, and an offline music render.
#include <cstdio>
#include <string>
#include <vector>

#include "physics/shot_result.h"

namespace sound_tool {

struct ExportedSound {
    std::string name;
    int samples = 0;
    double peak = 0.0;
    double rms = 0.0;
    int err = 0;  // 0: written
};

// Writes the twelve sounds into dir (created when missing), one line each on `out`.
// Answers false when the folder or a file could not be written.
bool export_sounds(const std::string& dir, std::vector<ExportedSound>& done, std::FILE* out);

// The reference shot: fast cloth, the three start spots, white aimed at red + (0, 0.05), 4.0 m/s.
ShotResult reference_shot(double speed = 4.0);

struct SoundedEvent {
    double time = 0.0;  // s, the event's time in the shot
    std::string kind;
    double speed = 0.0;
    double x = 0.0;
    double pan = 0.0;
    double gain = 0.0;
};

struct ShotMix {
    int rate = 44100;
    std::vector<float> stereo;  // interleaved, from the master bus's capture tap
    std::vector<SoundedEvent> events;
    int played = 0;
    double duration = 0.0;
};

// Plays the shot through a sound bank (its samples from sample_dir, or synthesis; default volumes
// unless settings_path names a settings file) on the offline back end. play_shot is fed every `step`
// seconds of audio, so each sound starts within one step of its event.
ShotMix mix_shot(const ShotResult& shot, const std::string& sample_dir = "",
                 const std::string& settings_path = "", double step = 0.001);

struct MusicMix {
    int rate = 44100;
    std::vector<float> stereo;
    std::vector<std::string> lines;  // one per change of the music's state
};

// Title for 3 s, then a match song (crossfade), a win jingle at 7 s, to 11 s; the songs are test
// tones encoded as Ogg Vorbis into work_dir.
bool mix_music(const std::string& work_dir, MusicMix& mix, std::string* err);

bool write_stereo_wav(const std::string& path, const std::vector<float>& stereo, int rate, std::string* err);

}  // namespace sound_tool
