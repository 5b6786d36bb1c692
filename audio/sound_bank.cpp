/*
 * Turns contacts of a simulated shot into mixer playback. build() fills _recs from the sample
 * folder, loads the settings, filters the recordings and synthesizes the kinds that ended up
 * without one; these steps depend on their order. Playback of effects goes through play_kind,
 * which picks a stream by kind and speed and gives it to the next voice of a fixed ring, while the
 * ambience has a player of its own outside that ring. play_shot is called repeatedly with an
 * advancing time and remembers how far it got. Random picks and pitch changes draw from the one
 * _rng, so an added or removed draw shifts all later ones.
 */
#include "audio/sound_bank.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "audio/dereverb.h"
#include "audio/music_player.h"
#include "audio/synth.h"
#include "engine/audio/wav.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"

namespace {
bool ends_with(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool begins_with(const std::string& s, const std::string& prefix) {
    // compare() stops at the end of s, so a name shorter than the prefix just compares unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Changes ASCII letters only; bytes of multi-byte characters pass through untouched.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The position feeds the synthesis seeds, so reordering KINDS changes the generated sounds.
int kind_position(const std::string& kind) {
    for (size_t i = 0; i < SoundBank::KINDS.size(); ++i)
        if (kind == SoundBank::KINDS[i]) return static_cast<int>(i);
    return -1;
}

// Null for kinds that have no speed bins, such as "score"; callers then ignore the speed.
const SoundBank::RecBin* rec_bin(const std::string& kind) {
    for (const auto& r : SoundBank::REC_BINS)
        if (kind == r.kind) return &r;
    return nullptr;
}

int bin_position(const std::string& bin) {
    for (size_t i = 0; i < SoundBank::BIN_ORDER.size(); ++i)
        if (bin == SoundBank::BIN_ORDER[i]) return static_cast<int>(i);
    return -1;
}

int bin_distance(const std::string& a, const std::string& b) {
    // Real bins are at most 2 apart, so 50 makes an "any" bin the last resort when a speed bin is
    // wanted.
    if (a == "any" || b == "any") return 50;
    return std::abs(bin_position(a) - bin_position(b));
}

// Empty for a missing key, a value that is not a number, or an infinity or NaN, so the caller
// keeps the value it already has.
std::optional<double> number(const ConfigFile& cfg, const char* section, const char* key) {
    const ConfigFile::Value* v = cfg.find(section, key);
    if (!v || v->kind != ConfigFile::Value::NUMBER || !std::isfinite(v->d)) return std::nullopt;
    return v->d;
}
}  // namespace

std::string SoundBank::SETTINGS_PATH() { return Paths::user_file(SETTINGS_FILE); }

std::string SoundBank::settings_file() const {
    return settings_path.empty() ? SETTINGS_PATH() : settings_path;
}

std::string SoundBank::voice_bus(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%sV%d", BUS_OUT, i);
    return buf;
}

SoundBank::SoundBank(Mixer& mixer) : _mixer(mixer) {
    kind_volume = {{"ball_ball", 1.0}, {"cushion", 0.8}, {"cue_hit", 1.0}, {"miscue", 1.0},
                   {"score", 1.0},     {"fail", 1.0},    {"ambience", 1.0}};
}

SoundBank::~SoundBank() = default;

// A player set through set_music_player wins; otherwise the shared one is asked for, with the flag
// telling whether this bank is built.
MusicPlayer* SoundBank::music_player() const {
    if (_music) return _music;
    return MusicPlayer::get_player(_ready_done);
}

void SoundBank::build() {
    if (_ready_done) return;
    // Set before load_settings runs, because that call reaches music_player(), which passes this
    // flag on.
    _ready_done = true;  // the bank is in the scene from here on
    _rng.seed(7);
    _discover();
    load_settings();
    // The unfiltered recordings are kept so that set_dereverb_level can start from them again
    // instead of filtering a filtered sound.
    _recs_loaded = _recs;
    _apply_dereverb();
    // Must follow _discover, since kinds that have a recording are skipped.
    _synthesize();
    _make_voices();
}

// ---- recordings ----

void SoundBank::_discover() {
    namespace fs = std::filesystem;
    const std::string dir = sample_dir.empty() ? Paths::app_file(SAMPLE_DIR) : sample_dir;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    // Without a readable folder _recs stays empty and the kinds are synthesized instead.
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified. Sorting fixes the index of each file in its bin, and also
    // which bin is filled first, which _pick_rec uses to settle ties.
    std::sort(names.begin(), names.end());
    std::set<std::string> loaded;
    for (std::string name : names) {
        // A packaged name is reduced to the name of the sound itself: "cushion_mid_1.wav.import"
        // becomes "cushion_mid_1.wav".
        if (ends_with(name, ".import")) name.resize(name.size() - 7);
        if (ends_with(name, ".remap")) name.resize(name.size() - 6);
        // Only the extension is matched regardless of case; the kind and bin prefixes below are
        // compared with the name as written.
        const std::string low = lower(name);
        const bool wav = ends_with(low, ".wav"), ogg = ends_with(low, ".ogg");
        if (!wav && !ogg) continue;
        std::string kind;
        for (const char* k : KINDS) {
            if (begins_with(name, k)) {
                kind = k;
                break;
            }
        }
        if (kind.empty()) continue;
        // "ball_ball_mid_2.wav" lands in "mid", while "ball_ball_2.wav" names no bin and stays in
        // "any".
        std::string bin = "any";
        for (const char* b : BIN_ORDER)
            if (begins_with(name, kind + "_" + b)) bin = b;
        if (loaded.count(name)) continue;  // listed under its own and its packaged name: once
        const std::string path = dir + "/" + name;
        Stream stream;
        if (wav) {
            WavData w;
            if (!Wav::read(path, w)) continue;
            auto s = Wav::to_stream(w);
            // Ambience loops over its whole length, whatever the file itself says about loops.
            if (kind == "ambience") {
                s->loop_mode = PcmStream::LOOP_FORWARD;
                s->loop_begin = 0;
                s->loop_end = s->frame_count();
            }
            stream = s;
        } else {
            auto s = VorbisStream::load(path);
            if (!s) continue;
            if (kind == "ambience") s->loop = true;
            stream = s;
        }
        // Recorded only after a successful load, so a file that failed under one listed name is
        // tried again under the other.
        loaded.insert(name);
        Bins& bins = _recs[kind];
        // Bins sit in a vector rather than a map to keep the order in which they were first
        // filled.
        auto b = std::find_if(bins.begin(), bins.end(), [&](const auto& p) { return p.first == bin; });
        if (b == bins.end()) {
            bins.emplace_back(bin, std::vector<Stream>{});
            b = bins.end() - 1;
        }
        b->second.push_back(stream);
    }
}

void SoundBank::_apply_dereverb() {
    // Only the short contact sounds are filtered; score, fail and ambience recordings play as
    // loaded.
    for (const char* kind : {"ball_ball", "cushion", "cue_hit", "miscue"}) {
        auto it = _recs.find(kind);
        if (it == _recs.end()) continue;
        for (auto& bin : it->second) {
            for (Stream& s : bin.second) {
                // The filter works on PCM samples, so Ogg recordings are left as they are.
                if (s->kind() != AudioStream::PCM) continue;
                // Replaces the pointer in _recs only; _recs_loaded still points at the unfiltered
                // stream.
                s = Dereverb::process_stream(std::static_pointer_cast<const PcmStream>(s), dereverb_level);
            }
        }
    }
}

void SoundBank::set_dereverb_level(int level) {
    dereverb_level = std::clamp(level, 0, 3);
    // Before build() the level is just stored, and build() applies it.
    if (!_ready_done) return;
    _recs = _recs_loaded;
    _apply_dereverb();
}

bool SoundBank::has_recording(const std::string& kind) const {
    auto it = _recs.find(kind);
    if (it == _recs.end()) return false;
    for (const auto& b : it->second)
        if (!b.second.empty()) return true;
    return false;
}

std::vector<std::pair<std::string, int>> SoundBank::recording_bins(const std::string& kind) const {
    std::vector<std::pair<std::string, int>> out;
    auto it = _recs.find(kind);
    if (it == _recs.end()) return out;
    for (const auto& b : it->second) out.emplace_back(b.first, static_cast<int>(b.second.size()));
    return out;
}

// Picks a file from the bin that fits the speed, avoiding the file played last from that bin. A
// ball_ball contact at 1.2 wants "mid", since 0.9 <= 1.2 < 2.5. If that bin was never filled, the
// nearest one serves: with only "strong" and "weak" present both are 1 away, and "strong" wins
// because its files sort first. Returns an empty Pick when the kind has no recording.
SoundBank::Pick SoundBank::_pick_rec(const std::string& kind, double speed) {
    auto it = _recs.find(kind);
    if (it == _recs.end() || it->second.empty()) return {};
    const Bins& bins = it->second;
    std::string want = "any";
    if (const RecBin* rb = rec_bin(kind)) {
        want = speed < rb->cut_weak_mid ? "weak" : speed < rb->cut_mid_strong ? "mid" : "strong";
    }
    const std::pair<std::string, std::vector<Stream>>* chosen = nullptr;
    for (const auto& b : bins)
        if (b.first == want) chosen = &b;
    if (!chosen) {
        // The nearest bin; a tie goes to the bin filled first.
        for (const auto& b : bins)
            if (!chosen || bin_distance(b.first, want) < bin_distance(chosen->first, want)) chosen = &b;
    }
    const auto& files = chosen->second;
    const int size = static_cast<int>(files.size());
    if (size == 0) return {};
    const std::string key = kind + "|" + chosen->first;
    int idx = static_cast<int>(_rng.range(0, size - 1));
    auto last = _last_pick.find(key);
    // A repeat is moved on by 1 to size - 1 places, which can never lead back to itself. With 3
    // files and a last pick of 1, the step is 1 or 2 and gives 2 or 0.
    if (size > 1 && last != _last_pick.end() && idx == last->second)
        idx = (idx + 1 + static_cast<int>(_rng.range(0, size - 2))) % size;
    _last_pick[key] = idx;
    return {files[static_cast<size_t>(idx)], chosen->first};
}

double SoundBank::_rec_factor(const std::string& kind, const std::string& bin, double speed) {
    const RecBin* rb = rec_bin(kind);
    const int pos = bin_position(bin);
    if (!rb || pos < 0) return 1.0;
    return std::clamp(std::pow(std::max(speed, 0.01) / rb->centre[static_cast<size_t>(pos)], 0.3), 0.6, 1.0);
}

// ---- synthesis ----

void SoundBank::_synthesize() {
    for (const char* k : {"ball_ball", "cushion", "cue_hit"}) {
        const std::string kind = k;
        if (has_recording(kind)) continue;
        std::vector<SynthEntry>& out = _synth[kind];
        out.clear();
        const int base = 1000 * (kind_position(kind) + 1);
        for (int li = 0; li < static_cast<int>(LEVELS.size()); ++li) {
            for (int v = 0; v < VARIANTS; ++v) {
                // Gives each level and variant its own seed: cushion has base 2000, so level index
                // 2, variant 1 uses 2021. The step of 10 keeps levels apart only while VARIANTS is
                // at most 10.
                const int seed = base + 10 * li + v;
                const double lv = LEVELS[static_cast<size_t>(li)];
                std::vector<float> x = kind == "ball_ball" ? Synth::ball_ball(lv, seed)
                                       : kind == "cushion" ? Synth::cushion(lv, seed)
                                                           : Synth::cue_hit(lv, seed);
                out.push_back({lv, Synth::to_wav(x)});
            }
        }
    }
    // Level 0 marks entries without a speed; _pick_synth then sees them as equally near and draws
    // among them.
    if (!has_recording("miscue"))
        _synth["miscue"] = {{0.0, Synth::to_wav(Synth::miscue(41))}, {0.0, Synth::to_wav(Synth::miscue(42))}};
    if (!has_recording("score")) _synth["score"] = {{0.0, Synth::to_wav(Synth::score())}};
    if (!has_recording("fail")) _synth["fail"] = {{0.0, Synth::to_wav(Synth::fail())}};
    if (!has_recording("ambience")) _synth["ambience"] = {{0.0, Synth::to_wav(Synth::ambience(61), true)}};
}

const std::vector<SoundBank::SynthEntry>& SoundBank::synth_entries(const std::string& kind) const {
    static const std::vector<SynthEntry> none;
    auto it = _synth.find(kind);
    return it == _synth.end() ? none : it->second;
}

// Picks among the variants of the level nearest in ratio, not in difference. At speed 1.6 the
// level 2.5 wins over 1.0, because ln(2.5/1.6) = 0.45 is less than ln(1.6/1.0) = 0.47.
SoundBank::Stream SoundBank::_pick_synth(const std::string& kind, double speed) {
    auto it = _synth.find(kind);
    if (it == _synth.end() || it->second.empty()) return nullptr;
    const auto& entries = it->second;
    std::vector<double> dist(entries.size(), 0.0);
    double best = 1e300;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].level > 0.0 && speed > 0.0)
            dist[i] = std::fabs(std::log(entries[i].level) - std::log(std::max(speed, 0.05)));
        best = std::min(best, dist[i]);
    }
    std::vector<size_t> cand;
    // Variants of one level share the same distance; the small tolerance gathers all of them as
    // candidates.
    for (size_t i = 0; i < entries.size(); ++i)
        if (dist[i] <= best + 0.000001) cand.push_back(i);
    const size_t pick = cand[static_cast<size_t>(_rng.range(0, static_cast<int64_t>(cand.size()) - 1))];
    return entries[pick].stream;
}

// ---- voices ----

void SoundBank::_make_voices() {
    // The output bus has to exist before the voice buses are attached to it.
    if (_mixer.bus_index(BUS_OUT) < 0) _mixer.add_bus(BUS_OUT, Mixer::MASTER);
    _voices.clear();
    // Runs one past POOL: indexes 0 to 15 are the ring, and 16 is the ambience. Each gets a bus of
    // its own because panning is set per bus, so sounds that overlap can sit at different places.
    for (int i = 0; i <= POOL; ++i) {
        const std::string bus = voice_bus(i);
        if (_mixer.bus_index(bus) < 0) _mixer.add_bus(bus, BUS_OUT);
        _mixer.add_panner(bus);  // a bus made by an earlier bank already has it
        auto p = std::make_unique<StreamPlayer>(_mixer, bus);
        if (i < POOL) {
            _voices.push_back(std::move(p));
        } else {
            _mixer.set_pan(bus, 0.0);
            _ambience = std::move(p);
        }
    }
    _next_voice = 0;
    // Volumes loaded earlier in build() had no ambience player to act on, so they are applied
    // here.
    _apply_ambience_volume();
}

// Linear volume of a kind: master times its own volume, 0 when muted, and master alone for a kind
// without an entry.
double SoundBank::_lin(const std::string& kind) const {
    if (muted) return 0.0;
    auto it = kind_volume.find(kind);
    return master * (it == kind_volume.end() ? 1.0 : it->second);
}

void SoundBank::play_kind(const std::string& kind, double gain, double speed, double pan) {
    if (!std::isfinite(gain)) return;
    if (!std::isfinite(speed)) speed = 0.0;
    double lin = _lin(kind) * gain;
    // Written as a negated comparison so that NaN is refused too. The threshold is about -66 dB
    // and also keeps the logarithm below away from zero, as _rec_factor never goes under 0.6.
    if (!(lin > 0.0005) || _voices.empty()) return;
    Stream stream;
    if (has_recording(kind)) {
        Pick p = _pick_rec(kind, speed);
        stream = p.stream;
        lin *= _rec_factor(kind, p.bin, speed);
    } else {
        stream = _pick_synth(kind, speed);
    }
    if (!stream) return;
    ++played_count;
    const int i = _next_voice;
    // The ring advances without asking whether a voice is still busy, so the 17th sound takes over
    // the voice of the first.
    _next_voice = (_next_voice + 1) % POOL;
    StreamPlayer& v = *_voices[static_cast<size_t>(i)];
    v.set_stream(stream);
    v.set_volume_db(20.0 * std::log10(std::min(lin, 1.0)));
    // Up to 2% of random pitch change keeps repeated sounds from being identical.
    v.set_pitch_scale(1.0 + _rng.uniform(-0.02, 0.02));
    _mixer.set_pan(voice_bus(i), std::clamp(std::isfinite(pan) ? pan : 0.0, -1.0, 1.0));
    v.play(0.0);
}

double SoundBank::gain_for(const std::string& kind, double speed) {
    const double ref = kind == "cushion" ? 3.0 : kind == "cue_hit" ? 6.0 : 4.0;
    return std::clamp(std::pow(std::max(speed, 0.0) / ref, 0.8), 0.04, 1.0);
}

// Recordings get 1.0 because play_kind already scales them by _rec_factor; using gain_for as well
// would count the speed twice.
double SoundBank::event_gain(const std::string& kind, double speed) const {
    return has_recording(kind) ? 1.0 : gain_for(kind, speed);
}

void SoundBank::play_event(const ShotEvent& e) {
    // Positions past the table edge are held at the edge. With x = 0.71, half of TABLE_HALF_X, the
    // pan is 0.5 * 0.5 = 0.25.
    const double pan = std::clamp(e.pos.x / TABLE_HALF_X, -1.0, 1.0) * PAN_MAX;
    const char* kind = nullptr;
    switch (e.type) {
        case ShotEvent::CUE_STRIKE: kind = "cue_hit"; break;
        case ShotEvent::BALL_BALL: kind = "ball_ball"; break;
        case ShotEvent::BALL_CUSHION: kind = "cushion"; break;
        default: return;  // a change of motion phase is silent
    }
    play_kind(kind, event_gain(kind, e.speed), e.speed, pan);
}

void SoundBank::play_shot(const ShotResult* result, double t) {
    if (!std::isfinite(t)) return;
    if (result != _shot || t < _last_t) {
        _shot = result;
        // Starting from -1 lets events at time 0 play on the first call. For a negative t the
        // window starts at t itself and is empty.
        _last_t = t >= 0.0 ? -1.0 : t;
        if (result && result->miscue) play_kind("miscue", 0.8, 1.0, 0.0);
    }
    if (!result) return;
    for (const ShotEvent& e : result->events) {
        // Stopping at the first later event relies on the events being sorted by time.
        if (e.time > t) break;
        if (e.time > _last_t) play_event(e);
    }
    _last_t = t;
}

// Forgets the shot, so the next play_shot starts afresh; voices already sounding are left to
// finish.
void SoundBank::stop_shot() {
    _shot = nullptr;
    _last_t = -1.0;
}

void SoundBank::stop_all() {
    stop_shot();
    for (auto& v : _voices) v->stop();
    if (_ambience) _ambience->stop();
}

void SoundBank::play_score() { play_kind("score", 0.5, 1.0, 0.0); }
void SoundBank::play_fail() { play_kind("fail", 0.5, 1.0, 0.0); }

// The ambience is kept quiet: at full volume it sits at 20 * log10(0.03) = -30.5 dB. The floor
// gives -80 dB when muted instead of the logarithm of zero.
double SoundBank::ambience_db() const { return 20.0 * std::log10(std::max(_lin("ambience") * 0.03, 0.0001)); }

void SoundBank::_apply_ambience_volume() {
    if (_ambience) _ambience->set_volume_db(ambience_db());
}

void SoundBank::set_ambience(bool on) {
    if (!_ready_done || !_ambience) return;
    if (!on) {
        _ambience->stop();
        return;
    }
    Stream s = has_recording("ambience") ? _pick_rec("ambience", 0.0).stream : _pick_synth("ambience", 0.0);
    if (!s) return;
    _ambience->set_stream(s);
    _apply_ambience_volume();
    _ambience->play(0.0);
}

// ---- volumes and settings ----

double SoundBank::get_volume(const std::string& key) const {
    if (key == "master") return master;
    if (key == "music") return music_volume;
    // "alert" covers both score and fail; set_volume writes the two together, so reading one of
    // them is enough.
    const std::string kind = key == "alert" ? "score" : key;
    auto it = kind_volume.find(kind);
    return it == kind_volume.end() ? 1.0 : it->second;
}

void SoundBank::set_volume(const std::string& key, double v) {
    if (!std::isfinite(v)) return;
    v = std::clamp(v, 0.0, 1.0);
    if (key == "master") {
        set_master(v);
    } else if (key == "music") {
        music_volume = v;
        // While load_settings runs the value is only stored, and the player receives it at the
        // end.
        if (!_loading)
            if (MusicPlayer* p = music_player()) p->set_music(v);
    } else if (key == "alert") {
        set_kind_volume("score", v);
        set_kind_volume("fail", v);
    } else {
        set_kind_volume(key, v);
    }
}

void SoundBank::set_master(double v) {
    if (!std::isfinite(v)) return;
    master = std::clamp(v, 0.0, 1.0);
    _apply_ambience_volume();
    if (!_loading)
        if (MusicPlayer* p = music_player()) p->set_master(master);
}

void SoundBank::set_kind_volume(const std::string& kind, double v) {
    if (!std::isfinite(v)) return;
    kind_volume[kind] = std::clamp(v, 0.0, 1.0);
    // Called for every kind, since a change to "ambience" has to reach a player that may be
    // sounding already.
    _apply_ambience_volume();
}

void SoundBank::set_music_in_match(bool on) {
    music_in_match = on;
    if (!_loading)
        if (MusicPlayer* p = music_player()) p->set_in_match(on);
}

void SoundBank::set_muted(bool m) {
    muted = m;
    // Muting stops the ambience as well; unmuting restores its level, but it sounds again only
    // after set_ambience(true).
    if (m) stop_all();
    _apply_ambience_volume();
}

// Ambience is not among VOLUME_KEYS, so its volume is neither reset here nor saved.
void SoundBank::reset_volumes() {
    for (size_t i = 0; i < VOLUME_KEYS.size(); ++i) set_volume(VOLUME_KEYS[i], DEFAULT_VOLUME[i]);
    set_music_in_match(true);
}

// Returns 0 or an errno value. errno is cleared first so that an old error is not reported, and
// EIO stands in when the failed save left none.
int SoundBank::save_settings() {
    ConfigFile cfg;
    for (const char* key : VOLUME_KEYS)
        cfg.set_double("volume", key, std::round(get_volume(key) * 1000.0) / 1000.0);
    cfg.set_bool("music", "in_match", music_in_match);
    errno = 0;
    if (cfg.save(settings_file())) return 0;
    return errno != 0 ? errno : EIO;
}

bool SoundBank::load_settings() {
    // Values are settled first and handed to the music player once, at the end, so that loading
    // never starts a match song only to cut it again.
    _loading = true;
    // Defaults go in first, so a key the file lacks ends at its default rather than at the value
    // from before the load.
    reset_volumes();
    ConfigFile cfg;
    const bool clean = cfg.load(settings_file());
    // A missing file keeps the defaults quietly; a damaged one keeps the lines that could be read (or
    // none: a folder, a file over the size cap) and says so once.
    if (!clean && !cfg.missing()) {
        std::printf("[소리] %s 파일을 다 읽지 못해 나머지는 기본값을 써요 (%s)\n",
                    std::filesystem::path(settings_file()).filename().c_str(), cfg.error().c_str());
        std::fflush(stdout);
    }
    // A damaged file still counts as read when at least one section came through.
    const bool ok = clean || !cfg.sections().empty();
    if (ok) {
        for (const char* key : VOLUME_KEYS)
            if (auto v = number(cfg, "volume", key)) set_volume(key, *v);
        set_music_in_match(cfg.get_bool("music", "in_match", true));
    }
    _loading = false;
    if (MusicPlayer* p = music_player()) {
        p->set_master(master);
        p->set_music(music_volume);
        p->set_in_match(music_in_match);
    }
    return ok;
}
