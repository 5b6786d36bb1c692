/*
 * Plays songs on two stream players that swap roles at each change, one fading in while the other
 * fades out, and jingles on a third. play_track turns the requested name into an effective one and
 * reaches _crossfade directly or through _next_match_song. _crossfade starts the new song at -80
 * dB and resets the fade clock both players share. Songs only become louder once update runs, so
 * it must be called regularly; it also stops the faded player, changes match songs and lowers the
 * music under a jingle.
 */
#include "audio/music_player.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "engine/core/config_file.h"
#include "engine/core/paths.h"

namespace {
std::unique_ptr<MusicPlayer>& the_player() {
    static std::unique_ptr<MusicPlayer> p;
    return p;
}

double track_offset(const std::string& name) {
    for (const auto& t : MusicPlayer::TRACKS)
        if (name == t.name) return t.offset_db;
    return 0.0;
}

bool is_track(const std::string& name) {
    for (const auto& t : MusicPlayer::TRACKS)
        if (name == t.name) return true;
    return false;
}

// A finite number stored under section/key, else nothing.
std::optional<double> number(const ConfigFile& cfg, const char* section, const char* key) {
    const ConfigFile::Value* v = cfg.find(section, key);
    if (!v || v->kind != ConfigFile::Value::NUMBER || !std::isfinite(v->d)) return std::nullopt;
    return v->d;
}
}  // namespace

// The order matters: the bus must exist before players are attached to it, and _dir and _settings
// are filled before the match pool and the stored volumes are read from them. A given seed makes
// the choice of songs repeatable.
MusicPlayer::MusicPlayer(Mixer& mixer, std::string music_dir, std::string settings_path,
                         std::optional<uint64_t> seed)
    : _mixer(mixer),
      _dir(music_dir.empty() ? Paths::app_file(MUSIC_DIR) : std::move(music_dir)),
      _settings(settings_path.empty() ? Paths::user_file(SETTINGS_FILE) : std::move(settings_path)) {
    if (_mixer.bus_index(BUS) < 0) _mixer.add_bus(BUS, Mixer::MASTER);
    for (auto& p : _players) {
        p = std::make_unique<StreamPlayer>(_mixer, BUS);
        p->set_volume_db(-80.0);
    }
    _jingle = std::make_unique<StreamPlayer>(_mixer, BUS);
    _jingle->set_volume_db(-80.0);
    if (seed) {
        _rng.seed(*seed);
    } else {
        std::random_device rd;
        _rng.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
    }
    match_pool = available_match_pool(_dir);
    load_settings();
}

MusicPlayer::~MusicPlayer() = default;

// Creates the player only for a caller in the tree; otherwise it may answer null, and want and
// jingle then do nothing.
MusicPlayer* MusicPlayer::get_player(bool from_in_tree) {
    auto& p = the_player();
    if (!p && from_in_tree) p = std::make_unique<MusicPlayer>(Mixer::main());
    return p.get();
}

MusicPlayer* MusicPlayer::instance() { return the_player().get(); }
void MusicPlayer::free_player() { the_player().reset(); }

void MusicPlayer::want(bool from_in_tree, const std::string& track) {
    if (MusicPlayer* p = get_player(from_in_tree)) p->play_track(track);
}

void MusicPlayer::jingle(bool from_in_tree, const std::string& name) {
    if (MusicPlayer* p = get_player(from_in_tree)) p->play_jingle(name);
}

// With the pool a, b, c and b played last, the choice is between a and c. If the pool holds
// nothing but the last song, it is used whole, so a song is still returned.
std::string MusicPlayer::pick_next(const std::vector<std::string>& pool, const std::string& last, Rng& r) {
    if (pool.empty()) return "";
    if (pool.size() == 1) return pool[0];
    std::vector<std::string> others;
    for (const auto& f : pool)
        if (f != last) others.push_back(f);
    const std::vector<std::string>& from = others.empty() ? pool : others;
    return from[static_cast<size_t>(r.range(0, static_cast<int64_t>(from.size()) - 1))];
}

std::vector<std::string> MusicPlayer::available_match_pool(const std::string& dir) {
    const std::string d = dir.empty() ? Paths::app_file(MUSIC_DIR) : dir;
    std::vector<std::string> out;
    for (const char* f : MATCH_POOL)
        if (Paths::exists(d + "/" + f)) out.emplace_back(f);
    return out;
}

// The cache is keyed by file name alone, so the loop flag set at the first load stays. A missing
// or unreadable file is cached as null and not tried again.
std::shared_ptr<const AudioStream> MusicPlayer::_load(const std::string& file, bool as_track) {
    auto it = _cache.find(file);
    if (it != _cache.end()) return it->second;
    std::shared_ptr<VorbisStream> s;
    const std::string path = _dir + "/" + file;
    if (Paths::exists(path)) s = VorbisStream::load(path);
    if (s) s->loop = as_track;
    _cache[file] = s;
    return s;
}

// current keeps the wish even when it cannot be played now. Asking for "match" outside a match
// leaves _effective empty, and set_in_match(true) later replays the wish. An unchanged effective
// track returns early, so repeated calls do not restart the song.
void MusicPlayer::play_track(const std::string& track) {
    current = track;
    std::string eff = track;
    if (!is_track(track)) eff = "";
    if (eff == "match" && !in_match) eff = "";
    if (eff == _effective) return;
    _effective = eff;
    if (eff == "match") {
        _next_match_song();
    } else if (eff.empty()) {
        _crossfade("");
    } else {
        for (const auto& t : TRACKS)
            if (eff == t.name) _crossfade(t.file);
    }
}

void MusicPlayer::_crossfade(const std::string& file) {
    // The outgoing song fades out from the level it has reached.
    const StreamPlayer& out = *_players[_cur];
    // Read before the players swap. If the old song was a quarter into its fade-in, it fades out
    // from 0.25 instead of jumping to full level first.
    _prev_from = out.is_playing() ? std::clamp(_fade / FADE_IN, 0.0, 1.0) : 0.0;
    _cur = 1 - _cur;
    StreamPlayer& in = *_players[_cur];
    in.stop();                  // a song still fading out from an earlier change is cut
    // update looks up the loudness offset by this name, so _effective must be set before a
    // crossfade.
    _track[_cur] = _effective;  // the outgoing player keeps its own track name
    _cur_file = file;
    if (!file.empty()) {
        // If the file cannot be loaded, the new slot stays stopped and the old song still fades
        // out into silence.
        if (auto s = _load(file, true)) {
            in.set_stream(s);
            in.set_volume_db(-80.0);
            in.play(0.0);
        }
    }
    _fade = 0.0;
}

void MusicPlayer::_next_match_song() {
    std::string f = pick_next(match_pool, _last_match, _rng);
    if (f.empty()) f = "match.ogg";
    _last_match = f;
    _crossfade(f);
    auto s = _load(f, true);
    const double len = s ? s->length() : 0.0;
    // Rounds up to whole plays, so a song is not cut in the middle: one 0.4 times MATCH_MIN_SEC
    // long plays ceil(2.5) = 3 times. Without a usable length the wait is infinite and the timer
    // never changes the song.
    _to_next = len > 1.0 ? len * std::ceil(MATCH_MIN_SEC / len) : std::numeric_limits<double>::infinity();
}

void MusicPlayer::play_jingle(const std::string& name) {
    const char* file = nullptr;
    for (const auto& j : JINGLES)
        if (name == j.first) file = j.second;
    // A nearly silent setting skips the jingle, which also keeps zero away from the logarithm
    // below.
    if (!file || master * music <= 0.001) return;
    auto s = _load(file, false);
    if (!s) return;
    _jingle->set_stream(s);
    // Volumes of 0.5 and 0.5 give a gain of 0.4, about -8 dB, and the clamp stops at 0 dB. The
    // level is set once, so later volume changes do not reach a jingle already playing.
    _jingle->set_volume_db(20.0 * std::log10(std::clamp(master * music * 1.6, 0.0, 1.0)));
    _jingle->play(0.0);
}

void MusicPlayer::set_master(double v) {
    // NaN passes through clamp unchanged, so a value that is not finite is dropped and the old
    // volume stays.
    if (std::isfinite(v)) master = std::clamp(v, 0.0, 1.0);
}

void MusicPlayer::set_music(double v) {
    if (std::isfinite(v)) music = std::clamp(v, 0.0, 1.0);
}

void MusicPlayer::set_in_match(bool on) {
    in_match = on;
    play_track(current);
}

bool MusicPlayer::load_settings() {
    ConfigFile cfg;
    // Damaged lines are skipped and what could be read counts; the sound bank, which reads the same
    // file, reports the damage.
    if (!cfg.load(_settings) && cfg.sections().empty()) return false;
    if (auto m = number(cfg, "volume", "master")) master = std::clamp(*m, 0.0, 1.0);
    if (auto m = number(cfg, "volume", "music")) music = std::clamp(*m, 0.0, 1.0);
    // Only the stored switch; the track is not touched here, so loading never starts and cuts a song.
    in_match = cfg.get_bool("music", "in_match", true);
    return true;
}

std::string MusicPlayer::song_name() const {
    const StreamPlayer& p = *_players[_cur];
    if (_cur_file.empty() || !p.is_playing()) return "";
    for (const auto& s : SONG_NAMES)
        if (_cur_file == s.file) return s.title;
    const size_t dot = _cur_file.rfind('.');
    return dot == std::string::npos ? _cur_file : _cur_file.substr(0, dot);
}

// Refers to the incoming song; one still fading out on the other player is not reported.
double MusicPlayer::song_position() const {
    const StreamPlayer& p = *_players[_cur];
    return p.is_playing() ? p.playback_position() : 0.0;
}

double MusicPlayer::song_length() const {
    const StreamPlayer& p = *_players[_cur];
    if (!p.is_playing()) return 0.0;
    auto s = p.stream();
    return s ? s->length() : 0.0;
}

// A pool of one song still allows a skip, which crossfades that song into its own beginning.
bool MusicPlayer::can_skip() const { return _effective == "match" && !match_pool.empty(); }

bool MusicPlayer::skip_match_song() {
    if (!can_skip()) return false;
    _next_match_song();
    return true;
}

double MusicPlayer::level_db(double v, const std::string& track) const {
    // Squaring gives finer control at low volumes: 0.5 becomes 0.25, about -12 dB. The floor keeps
    // the logarithm finite, and the final limit is applied after the offset and the ducking.
    double db = 20.0 * std::log10(std::max(v * v, 0.00001));
    db += track_offset(track);
    db += DUCK_DB * _duck;
    return std::max(db, -80.0);
}

void MusicPlayer::update(double dt) {
    // The negated comparison also catches NaN, so a bad time step counts as zero and cannot spoil
    // the fade clock.
    if (!(dt >= 0.0) || !std::isfinite(dt)) dt = 0.0;
    _fade += dt;
    // With one song or none in the pool the countdown is not used, and the song simply loops.
    if (_effective == "match" && match_pool.size() > 1) {
        _to_next -= dt;
        if (_to_next <= 0.0) _next_match_song();
    }
    const double target = _jingle->is_playing() ? 1.0 : 0.0;
    // Ducking is complete after 0.25 s and takes 1.25 s to lift again; min and max keep it from
    // overshooting the target.
    if (_duck < target) _duck = std::min(target, _duck + 4.0 * dt);
    else if (_duck > target) _duck = std::max(target, _duck - 0.8 * dt);

    const double base = master * music;
    StreamPlayer& cur = *_players[_cur];
    StreamPlayer& prev = *_players[1 - _cur];
    if (cur.is_playing())
        cur.set_volume_db(level_db(base * std::clamp(_fade / FADE_IN, 0.0, 1.0), _track[_cur]));
    if (prev.is_playing()) {
        // The old song's fade runs on the same clock as the new one's. Once it reaches zero the
        // player is stopped, leaving it idle for the next change.
        const double f = 1.0 - std::clamp(_fade / FADE_OUT, 0.0, 1.0);
        prev.set_volume_db(level_db(base * _prev_from * f, _track[1 - _cur]));
        if (f <= 0.0) prev.stop();
    }
}
