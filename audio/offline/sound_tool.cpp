/*
 * Renders synthesized effects, a simulated shot and a music sequence into memory or WAV files. The
 * effects go straight from synthesis to disk, while the shot and the music each run on a Mixer of
 * their own, pulled forward in fixed steps by OfflineAudio between start_capture and take_capture.
 * In each step the bank or the player is driven first and the audio is advanced after, so a change
 * is heard in the step that caused it. The functions share no state: reference_shot gives a result
 * that mix_shot can play, and write_stereo_wav stores the interleaved buffer of either mix.
 */
#include "audio/offline/sound_tool.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>

#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "audio/synth.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/wav.h"
#include "engine/core/paths.h"
#include "physics/billiard_sim.h"
#include "physics/physics_params.h"

namespace sound_tool {

namespace {
// Largest absolute sample, so negative swings count too; 0 for an empty buffer.
double peak_of(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}
// Squares are summed in double to keep precision over long buffers. The divisor is at least 1, so
// an empty buffer gives 0 instead of 0/0.
double rms_of(const std::vector<float>& x) {
    double e = 0.0;
    for (float v : x) e += static_cast<double>(v) * v;
    return std::sqrt(e / std::max<size_t>(x.size(), 1));
}
}  // namespace

bool export_sounds(const std::string& dir, std::vector<ExportedSound>& done, std::FILE* out) {
    struct Item {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::vector<float> (*make)();
    };
    const Item items[] = {
        {"ball_ball_soft", [] { return Synth::ball_ball(0.4, 1); }},
        {"ball_ball_mid", [] { return Synth::ball_ball(1.8, 2); }},
        {"ball_ball_hard", [] { return Synth::ball_ball(5.0, 3); }},
        {"ball_ball_hard2", [] { return Synth::ball_ball(5.0, 4); }},
        {"cushion_soft", [] { return Synth::cushion(0.5, 1); }},
        {"cushion_hard", [] { return Synth::cushion(3.0, 2); }},
        {"cue_hit_soft", [] { return Synth::cue_hit(1.5, 1); }},
        {"cue_hit_hard", [] { return Synth::cue_hit(7.0, 2); }},
        {"miscue", [] { return Synth::miscue(1); }},
        {"score", [] { return Synth::score(); }},
        {"fail", [] { return Synth::fail(); }},
        {"ambience", [] { return Synth::ambience(1); }},
    };
    // A folder failure does not end the export: each sound is still rendered and its write tried,
    // so done gets an entry with an error code for every item.
    bool ok = Paths::make_dirs(dir);
    if (!ok && out) std::fprintf(out, "[소리] 폴더를 만들 수 없어요: %s\n", dir.c_str());
    for (const Item& it : items) {
        ExportedSound s;
        s.name = it.name;
        const std::vector<float> x = it.make();
        s.samples = static_cast<int>(x.size());
        s.peak = peak_of(x);
        s.rms = rms_of(x);
        WavData w;
        Wav::from_stream(*Synth::to_wav(x, false), w);
        // Cleared first, so a code left by an earlier call is not blamed on this write. A failure
        // that sets no errno is reported as EIO, which keeps err nonzero for every failed file.
        errno = 0;
        if (!Wav::write(dir + "/" + it.name + ".wav", w)) {
            s.err = errno != 0 ? errno : EIO;
            ok = false;
        }
        if (out)
            std::fprintf(out, "%-16s %6.3f s  peak=%.3f  rms=%.3f  err=%d\n", s.name.c_str(),
                         s.samples / static_cast<double>(Synth::SR), s.peak, s.rms, s.err);
        done.push_back(s);
    }
    return ok;
}

ShotResult reference_shot(double speed) {
    BilliardSim sim(PhysicsParams::with_cloth(ClothParams::fast()));
    std::vector<BallState> balls(3);
    const Vec2 spots[3] = {{0.75733, -0.30293}, {-0.852, -0.20827}, {-0.284, 0.26507}};
    for (int i = 0; i < 3; ++i) {
        balls[i].id = i;
        balls[i].pos = spots[i];
    }
    // From ball 0 to ball 2, shifted 0.05 in y: (-1.04133, 0.568 + 0.05 = 0.618). Its length is
    // about 1.211, so the unit aim is about (-0.860, 0.510).
    const Vec2 d = spots[2] - spots[0] + Vec2(0.0, 0.05);
    const Vec2 aim = d / std::sqrt(d.x * d.x + d.y * d.y);
    return sim.simulate_shot(balls, 0, aim, speed, 0.0, 0.0, 0.0, 1.0 / 60.0);
}

ShotMix mix_shot(const ShotResult& shot, const std::string& sample_dir, const std::string& settings_path,
                 double step) {
    ShotMix mix;
    Mixer mixer(44100);
    OfflineAudio out(mixer);
    // The tool's own music player: the bank hands it the music values, nothing is asked to play.
    const std::string none = (std::filesystem::temp_directory_path() / "carom-sound-no-music").string();
    // An empty path would make the music player fall back to the settings in the user data folder,
    // and the mix would then depend on the machine. A file name in the temp folder stands in for
    // it.
    const std::string settings =
        settings_path.empty()
            ? (std::filesystem::temp_directory_path() / "carom-sound-no-settings.cfg").string()
            : settings_path;
    // Declared before the bank, which keeps a pointer to it, and so destroyed after it.
    MusicPlayer music(mixer, none, settings, 1);
    SoundBank bank(mixer);
    bank.sample_dir = sample_dir;
    bank.settings_path = settings;
    bank.set_music_player(&music);
    bank.build();
    // Longer than the loop below, which stops about 0.5 s after the shot's end.
    mixer.start_capture(shot.duration + 5.0);

    for (const ShotEvent& e : shot.events) {
        const char* kind = e.type == ShotEvent::CUE_STRIKE     ? "cue_hit"
                           : e.type == ShotEvent::BALL_BALL    ? "ball_ball"
                           : e.type == ShotEvent::BALL_CUSHION ? "cushion"
                                                               : nullptr;
        // Other event types have no sound here and are left out of the list.
        if (!kind) continue;
        SoundedEvent s;
        s.time = e.time;
        s.kind = kind;
        s.speed = e.speed;
        s.x = e.pos.x;
        // Positions past the table half-width are clamped, so the pan stays within PAN_MAX either
        // way; halfway to the negative side gives -0.5 * PAN_MAX.
        s.pan = std::clamp(e.pos.x / SoundBank::TABLE_HALF_X, -1.0, 1.0) * SoundBank::PAN_MAX;
        s.gain = bank.event_gain(kind, e.speed);
        mix.events.push_back(s);
    }
    // Audio time runs with the playback time: at every step the bank starts what has become due, then
    // that step is mixed.
    const double end = shot.duration + 0.5;
    double t = 0.0;
    // step must be positive or the loop never ends. With 0.001, an event at 0.5004 s is started by
    // the call at about 0.501 s.
    while (t <= end) {
        bank.play_shot(&shot, t);
        out.advance(step);
        t += step;
    }
    mixer.take_capture(mix.stereo);
    mix.played = bank.played_count;
    mix.duration = shot.duration;
    mix.rate = mixer.mix_rate();
    return mix;
}

bool mix_music(const std::string& work_dir, MusicMix& mix, std::string* err) {
    const int rate = 44100;
    if (!Paths::make_dirs(work_dir)) {
        if (err) *err = "cannot create " + work_dir;
        return false;
    }
    // Test tones: a title chord, a match chord a fifth lower, and a rising win arpeggio.
    auto tone = [&](const std::string& file, std::vector<double> hz, double seconds, bool arpeggio) {
        const int n = static_cast<int>(seconds * rate);
        std::vector<float> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            double v = 0.0;
            for (size_t k = 0; k < hz.size(); ++k) {
                // Note k of the arpeggio joins at 0.15 * k seconds and keeps sounding: four notes
                // enter at 0, 0.15, 0.30 and 0.45 s.
                if (arpeggio && t < 0.15 * k) continue;
                v += std::sin(2.0 * 3.14159265358979 * hz[k] * t);
            }
            // Dividing by the number of partials bounds the sum at 0.5 however their phases meet.
            x[i] = static_cast<float>(0.5 * v / hz.size());
        }
        // Linear fade over the last 0.05 s, 2205 samples at 44100 Hz; the min leaves earlier
        // samples unchanged.
        if (arpeggio)
            for (int i = 0; i < n; ++i) x[i] *= static_cast<float>(std::min(1.0, (n - i) / (0.05 * rate)));
        std::vector<uint8_t> bytes;
        if (!VorbisEncoder::encode(x, 1, rate, bytes)) return false;
        return Paths::atomic_write(work_dir + "/" + file, std::string(bytes.begin(), bytes.end()), err);
    };
    if (!tone("title.ogg", {440.0, 554.37, 659.26}, 4.0, false) ||
        !tone("match.ogg", {293.66, 369.99, 440.0}, 6.0, false) ||
        !tone("win.ogg", {523.25, 659.26, 783.99, 1046.5}, 1.2, true)) {
        // A failed encode leaves err untouched, so a general message fills it in; a message
        // already there is kept.
        if (err && err->empty()) *err = "cannot write the test tones";
        return false;
    }
    Mixer mixer(rate);
    OfflineAudio out(mixer);
    MusicPlayer player(mixer, work_dir, work_dir + "/sound_settings.cfg", 1);
    mixer.start_capture(30.0);
    const double dt = 1.0 / 60.0;
    std::string last;
    char buf[200];
    for (int f = 0; f <= 11 * 60; ++f) {
        const double t = f * dt;
        player.play_track(t < 3.0 ? "title" : "match");
        // Compared by frame number, so the jingle is requested exactly once, at frame 420.
        if (f == 7 * 60) player.play_jingle("win");
        player.update(dt);
        out.advance(dt);
        const bool jingle = player.jingle_player().is_playing();
        // Volumes and duck are left out of this key, since they move from frame to frame during a
        // fade and would log a line each time.
        const std::string state = player.effective() + "|" + player.current_file() + "|" +
                                  (jingle ? "j" : "") + "|" +
                                  std::to_string(player.previous_player().is_playing());
        // Besides changes, a line is logged every 60 frames, which shows the levels during long
        // steady stretches.
        if (state != last || f % 60 == 0) {
            // The temporary string behind the "dB" text lives until this whole call ends, so its
            // c_str() stays valid while snprintf reads it. A stopped current player is shown as
            // -80 dB.
            std::snprintf(
                buf, sizeof buf, "%5.2f s  %-6s %-10s cur=%6.1f dB  prev=%s  jingle=%s  duck=%.2f", t,
                player.effective().c_str(), player.current_file().c_str(),
                player.current_player().is_playing() ? player.current_player().volume_db() : -80.0,
                player.previous_player().is_playing()
                    ? (std::to_string(static_cast<int>(std::lround(player.previous_player().volume_db()))) +
                       " dB")
                          .c_str()
                    : "-",
                jingle ? "on" : "off", player.duck());
            mix.lines.emplace_back(buf);
            last = state;
        }
    }
    mixer.take_capture(mix.stereo);
    mix.rate = rate;
    return true;
}

bool write_stereo_wav(const std::string& path, const std::vector<float>& stereo, int rate, std::string* err) {
    const std::filesystem::path p(path);
    // A bare file name has no parent path, so no folder is created for it.
    if (p.has_parent_path()) Paths::make_dirs(p.parent_path().string());
    return Wav::write(path, Wav::from_floats(stereo, rate, 2), err);
}

}  // namespace sound_tool
