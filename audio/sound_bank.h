#pragma once
// Makes a simulated shot audible: every cue strike, ball-ball and ball-cushion contact is played when
// the playback passes its time, chosen and levelled by the contact's speed and panned by where on the
// table it happened. Recorded samples (audio/samples) are used when they exist, cleaned of room reverb
// at build; kinds without recordings are synthesized. The bank also keeps the volume of each kind, the
// music volume and the match-music switch, passes the music values on to the music player, and owns
// the sound settings file.
//
// A plain object: build() once (the owner calls it when the bank joins the scene), then play_* calls.
// Everything runs on the main thread.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/mixer.h"
#include "engine/core/rng.h"
#include "physics/shot_event.h"
#include "physics/shot_result.h"

class MusicPlayer;

class SoundBank {
public:
    using Stream = std::shared_ptr<const AudioStream>;

    static constexpr std::array<const char*, 7> KINDS = {"ball_ball", "cushion", "cue_hit", "miscue",
                                                         "score",     "fail",    "ambience"};
    static constexpr std::array<const char*, 3> BIN_ORDER = {"weak", "mid", "strong"};
    struct RecBin {
        const char* kind;
        double cut_weak_mid;
        double cut_mid_strong;
        std::array<double, 3> centre;  // weak, mid, strong
    };
    static constexpr std::array<RecBin, 3> REC_BINS = {{{"ball_ball", 0.9, 2.5, {0.5, 1.5, 4.0}},
                                                        {"cushion", 0.65, 1.6, {0.4, 1.0, 2.5}},
                                                        {"cue_hit", 2.3, 5.0, {1.5, 3.5, 6.5}}}};
    static constexpr std::array<double, 4> LEVELS = {0.3, 1.0, 2.5, 5.0};
    static constexpr int VARIANTS = 3;
    static constexpr int POOL = 16;
    static constexpr double TABLE_HALF_X = 1.42;
    static constexpr double PAN_MAX = 0.5;
    static constexpr const char* BUS_OUT = "SoundBankSFX";
    static constexpr const char* SAMPLE_DIR = "audio/samples";
    static constexpr const char* SETTINGS_FILE = "sound_settings.cfg";
    static constexpr std::array<const char*, 7> VOLUME_KEYS = {"master",  "music",  "ball_ball", "cushion",
                                                               "cue_hit", "miscue", "alert"};
    static constexpr std::array<double, 7> DEFAULT_VOLUME = {1.0, 0.35, 1.0, 0.8, 1.0, 1.0, 1.0};

    // "sound_settings.cfg" in the user data folder.
    static std::string SETTINGS_PATH();

    struct Pick {
        Stream stream;
        std::string bin;
    };
    struct SynthEntry {
        double level;  // m/s; 0 for kinds without levels
        Stream stream;
    };

    explicit SoundBank(Mixer& mixer = Mixer::main());
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Set before build() to look elsewhere (tests, tools). Empty: the defaults.
    std::string sample_dir;
    std::string settings_path;
    // The settings file this bank reads and writes: settings_path, or SETTINGS_PATH() without one.
    std::string settings_file() const;
    // The music player that volumes are passed to; null: the run's player (made once the bank is built).
    void set_music_player(MusicPlayer* p) { _music = p; }
    MusicPlayer* music_player() const;

    // Builds once: recordings, settings, reverb reduction, synthesized fallbacks, buses and voices.
    void build();
    bool is_built() const { return _ready_done; }

    // Volumes and settings.
    double get_volume(const std::string& key) const;
    void set_volume(const std::string& key, double v);
    void set_master(double v);
    void set_kind_volume(const std::string& kind, double v);
    void set_music_in_match(bool on);
    void set_muted(bool m);
    void reset_volumes();
    int save_settings();
    // False when nothing could be read (no file, or a damaged one without a usable line).
    bool load_settings();

    // Playing.
    void play_kind(const std::string& kind, double gain = 1.0, double speed = 1.0, double pan = 0.0);
    void play_event(const ShotEvent& e);
    // The events of `result` whose time lies in (the last call's t, t]. A result is known by its address:
    // a different one, or a t smaller than the last, starts afresh (with the miscue scrape for a miscue);
    // call stop_shot() before replaying a new result kept at the same address.
    void play_shot(const ShotResult* result, double t);
    void stop_shot();
    void stop_all();
    void play_score();
    void play_fail();
    void set_ambience(bool on);
    double event_gain(const std::string& kind, double speed) const;
    static double gain_for(const std::string& kind, double speed);
    bool has_recording(const std::string& kind) const;
    Pick _pick_rec(const std::string& kind, double speed);
    static double _rec_factor(const std::string& kind, const std::string& bin, double speed);
    void set_dereverb_level(int level);

    // Fields.
    double master = 1.0;
    bool muted = false;
    std::map<std::string, double> kind_volume;
    double music_volume = 0.35;
    bool music_in_match = true;
    int dereverb_level = 2;
    int played_count = 0;

    // State, read by tests and the sound diagnostics.
    int next_voice() const { return _next_voice; }
    int voice_count() const { return static_cast<int>(_voices.size()); }
    const StreamPlayer& voice(int i) const { return *_voices[static_cast<size_t>(i)]; }
    const StreamPlayer* ambience_player() const { return _ambience.get(); }
    double ambience_db() const;
    const std::vector<SynthEntry>& synth_entries(const std::string& kind) const;
    // Bins of a kind's recordings in the order they were first filled, with their file counts.
    std::vector<std::pair<std::string, int>> recording_bins(const std::string& kind) const;
    static std::string voice_bus(int i);

private:
    using Bins = std::vector<std::pair<std::string, std::vector<Stream>>>;
    double _lin(const std::string& kind) const;
    Stream _pick_synth(const std::string& kind, double speed);
    void _discover();
    void _apply_dereverb();
    void _synthesize();
    void _make_voices();
    void _apply_ambience_volume();

    Mixer& _mixer;
    MusicPlayer* _music = nullptr;
    bool _ready_done = false;
    bool _loading = false;  // load_settings passes the music values on once, at its end
    std::map<std::string, Bins> _recs;
    std::map<std::string, Bins> _recs_loaded;
    std::map<std::string, std::vector<SynthEntry>> _synth;
    std::map<std::string, int> _last_pick;
    std::vector<std::unique_ptr<StreamPlayer>> _voices;
    std::unique_ptr<StreamPlayer> _ambience;
    int _next_voice = 0;
    const ShotResult* _shot = nullptr;
    double _last_t = -1.0;
    Rng _rng{7};
};
