#pragma once
// Background music: one looping track per place in the program, crossfaded when the place changes; a
// rotating playlist of match songs; win and lose jingles that duck the music. Screens say which track
// they want as often as they like; nothing restarts while that track plays.
//
// A plain object driven by update(dt) once a frame (the owner keeps calling it while the game is
// paused). One player per run is reached through get_player(); tests and tools may make their own with
// a mixer, folders and a seed of their choosing.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/mixer.h"
#include "engine/core/rng.h"

class MusicPlayer {
public:
    struct Track {
        const char* name;
        const char* file;
        double offset_db;
    };
    struct Song {
        const char* file;
        const char* title;
    };
    static constexpr std::array<Track, 4> TRACKS = {{{"title", "title.ogg", 0.0},
                                                     {"lobby", "lobby.ogg", 0.0},
                                                     {"lesson", "lesson.ogg", -1.0},
                                                     {"match", "match.ogg", -3.0}}};
    static constexpr std::array<const char*, 8> MATCH_POOL = {"match.ogg",   "match_2.ogg", "match_3.ogg",
                                                              "match_4.ogg", "match_5.ogg", "match_6.ogg",
                                                              "match_7.ogg", "match_8.ogg"};
    static constexpr std::array<std::pair<const char*, const char*>, 2> JINGLES = {
        {{"win", "win.ogg"}, {"lose", "lose.ogg"}}};
    static constexpr std::array<Song, 11> SONG_NAMES = {{{"title.ogg", "즐거운 밤"},
                                                         {"lobby.ogg", "한마당 라운지"},
                                                         {"lesson.ogg", "따뜻한 레슨"},
                                                         {"match.ogg", "고요한 큐"},
                                                         {"match_2.ogg", "느린 오후"},
                                                         {"match_3.ogg", "초록 펠트"},
                                                         {"match_4.ogg", "밤 창가"},
                                                         {"match_5.ogg", "물결"},
                                                         {"match_6.ogg", "고요한 초크"},
                                                         {"match_7.ogg", "느린 보사"},
                                                         {"match_8.ogg", "새벽 연습"}}};
    static constexpr const char* BUS = "Music";
    static constexpr double FADE_IN = 1.8;
    static constexpr double FADE_OUT = 1.2;
    static constexpr double DUCK_DB = -14.0;
    static constexpr double MATCH_MIN_SEC = 120.0;
    static constexpr double DEFAULT_MUSIC = 0.35;
    static constexpr const char* MUSIC_DIR = "audio/music";
    static constexpr const char* SETTINGS_FILE = "sound_settings.cfg";

    // music_dir empty: audio/music of the application data; settings_path empty: the sound settings
    // file in the user data folder; no seed: an unpredictable one.
    explicit MusicPlayer(Mixer& mixer, std::string music_dir = "", std::string settings_path = "",
                         std::optional<uint64_t> seed = std::nullopt);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The one player of the run: answered when it exists; otherwise made (on the main mixer) when the
    // asker is in the scene tree, else null.
    static MusicPlayer* get_player(bool from_in_tree);
    static MusicPlayer* instance();
    // Ends the run's player (shutdown, tests).
    static void free_player();
    static void want(bool from_in_tree, const std::string& track);
    static void jingle(bool from_in_tree, const std::string& name);
    // A file of pool other than last, uniformly (any when all equal last); "" for an empty pool.
    static std::string pick_next(const std::vector<std::string>& pool, const std::string& last, Rng& r);
    // The files of MATCH_POOL that exist in dir (empty: the application's music folder), in list order.
    static std::vector<std::string> available_match_pool(const std::string& dir = "");

    void play_track(const std::string& track);
    void play_jingle(const std::string& name);
    void set_master(double v);
    void set_music(double v);
    void set_in_match(bool on);
    bool load_settings();

    std::string song_name() const;
    double song_position() const;
    double song_length() const;
    bool can_skip() const;
    bool skip_match_song();

    // One frame of dt seconds: fades, duck and the match rotation.
    void update(double dt);

    double master = 1.0;
    double music = DEFAULT_MUSIC;
    bool in_match = true;
    std::string current;
    std::vector<std::string> match_pool;

    // State, read by tests and the sound diagnostics.
    const std::string& effective() const { return _effective; }
    const std::string& current_file() const { return _cur_file; }
    const std::string& last_match_file() const { return _last_match; }
    double duck() const { return _duck; }
    double fade_clock() const { return _fade; }
    double time_to_next_song() const { return _to_next; }
    const StreamPlayer& current_player() const { return *_players[_cur]; }
    const StreamPlayer& previous_player() const { return *_players[1 - _cur]; }
    const StreamPlayer& jingle_player() const { return *_jingle; }
    const std::string& current_track() const { return _track[_cur]; }
    const std::string& previous_track() const { return _track[1 - _cur]; }
    // The dB value for a linear level on a track, with the duck applied (never below -80).
    double level_db(double v, const std::string& track) const;

private:
    std::shared_ptr<const AudioStream> _load(const std::string& file, bool as_track);
    void _crossfade(const std::string& file);
    void _next_match_song();

    Mixer& _mixer;
    std::string _dir;
    std::string _settings;
    Rng _rng;
    std::unique_ptr<StreamPlayer> _players[2];
    std::unique_ptr<StreamPlayer> _jingle;
    int _cur = 0;
    std::string _track[2];
    std::string _cur_file;
    double _prev_from = 1.0;  // the outgoing song's level factor when its fade-out began
    std::string _effective;
    double _fade = 0.0;
    double _duck = 0.0;
    std::string _last_match;
    double _to_next = 0.0;
    std::map<std::string, std::shared_ptr<const AudioStream>> _cache;  // null: missing
};
