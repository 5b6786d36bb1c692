/*
 * Mixes voices into stereo blocks through a tree of buses. A player puts a voice into the shared
 * core; for each block, mix() adds the sounding voices to their buses, then passes the buses,
 * deepest first, into their parents until Master reaches the output and, when switched on, the
 * capture buffer. A cursor per sound reads PCM or Vorbis frames, resamples them and ramps the gain
 * so that volume changes do not click. One mutex in the core covers all this state: the public
 * methods take it once, and the core's own methods expect it to be held.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

double db_to_linear(double db) { return std::pow(10.0, db / 20.0); }
double linear_to_db(double lin) { return lin > 1e-10 ? 20.0 * std::log10(lin) : -200.0; }

namespace {
// Where a voice is in its stream, and its present (ramped) gain.
struct Cursor {
    // Keeps the sound alive while it plays, as pcm, vorbis and dec all point into it; the player
    // may be given another stream meanwhile.
    std::shared_ptr<const AudioStream> stream;
    const PcmStream* pcm = nullptr;
    const VorbisStream* vorbis = nullptr;
    bool active = false;
    bool loop = false;
    int loop_begin = 0, loop_end = 0;  // PCM loop, frames
    int frames = 0;                    // PCM frame count
    int rate = 44100;
    double pos = 0.0;  // PCM: frame position; Vorbis: frames since the start, growing over loops
    float gain = 0.0f;
    // Vorbis: a window of decoded stereo frames [win_base, win_base + win_frames).
    std::unique_ptr<VorbisDecoder> dec;
    std::vector<float> win;
    int64_t win_base = 0;
    bool src_end = false;
    int64_t total = 0;  // frames of one pass

    int64_t win_frames() const { return static_cast<int64_t>(win.size() / 2); }

    // Returns false for no stream, empty PCM or undecodable Vorbis, and may then leave fields half
    // set, so the caller resets the cursor. A start past the end of an unlooped sound still
    // succeeds, and the first render ends it.
    bool start(std::shared_ptr<const AudioStream> s, double from_sec) {
        *this = Cursor();
        if (!s) return false;
        stream = std::move(s);
        if (stream->kind() == AudioStream::PCM) {
            pcm = static_cast<const PcmStream*>(stream.get());
            frames = pcm->frame_count();
            rate = pcm->mix_rate > 0 ? pcm->mix_rate : 44100;
            loop = pcm->loop_mode == PcmStream::LOOP_FORWARD;
            loop_begin = std::clamp(pcm->loop_begin, 0, frames);
            loop_end = pcm->effective_loop_end();
            if (loop_end <= loop_begin) loop = false;
            if (frames <= 0) return false;
            pos = std::max(0.0, from_sec) * rate;
            // With a loop of 100..300, frame 750 lies 650 past the loop start; 650 mod 200 is 50,
            // so play begins at 150.
            if (loop && pos >= loop_end)
                pos = loop_begin + std::fmod(pos - loop_begin, static_cast<double>(loop_end - loop_begin));
        } else {
            vorbis = static_cast<const VorbisStream*>(stream.get());
            dec = std::make_unique<VorbisDecoder>();
            if (!dec->open(&vorbis->bytes())) return false;
            rate = dec->rate();
            loop = vorbis->loop;
            total = dec->frame_count();
            pos = 0.0;
            const double skip = std::max(0.0, from_sec) * rate;
            if (skip >= 1.0) {
                // Decode forward to the start point (whole passes are skipped when looping).
                double target = skip;
                if (loop && total > 0) target = std::fmod(skip, static_cast<double>(total));
                const int64_t want = static_cast<int64_t>(target);
                // Dropping after each fill keeps the window to about one chunk however far in the
                // start lies; the loop stops with frame want in the window or at the end of the
                // data.
                while (!src_end && win_base + win_frames() <= want) {
                    fill();
                    drop_before(want);
                }
                pos = target;
            }
        }
        active = true;
        return true;
    }

    void drop_before(int64_t i) {
        // win_base moves with the erased frames, so win[0] stays frame win_base; an i before the
        // window drops nothing.
        const int64_t drop = std::min<int64_t>(i - win_base, win_frames());
        if (drop > 0) {
            win.erase(win.begin(), win.begin() + 2 * drop);
            win_base += drop;
        }
    }

    // Decodes the next chunk into the window; at the end of the file rewinds when looping.
    void fill() {
        float buf[2 * 1024];
        int n = dec->read(buf, 1024);
        // Frames of the next pass follow straight after the last ones, so interpolation runs
        // across the seam. If nothing comes after the rewind, src_end is set and the loops that
        // call fill() end.
        if (n <= 0 && loop && total > 0) {
            if (dec->rewind()) n = dec->read(buf, 1024);
        }
        if (n <= 0) {
            src_end = true;
            return;
        }
        win.insert(win.end(), buf, buf + 2 * n);
    }

    void vorbis_frame(int64_t i, float& l, float& r) {
        while (!src_end && win_base + win_frames() <= i) fill();
        if (i < win_base || i >= win_base + win_frames()) {
            l = r = 0.0f;
            return;
        }
        const size_t k = static_cast<size_t>(i - win_base) * 2;
        l = win[k];
        r = win[k + 1];
    }

    // Adds n frames at speed `step` into dst, the gain moving linearly from `gain` to g1.
    void render(float* dst, int n, double step, float g1) {
        const float g0 = gain;
        for (int k = 0; k < n && active; ++k) {
            // The last frame reaches g1 exactly and the next block carries on from there: 0 to 1
            // over 4 frames gives 0.25, 0.5, 0.75, 1.
            const float g = g0 + (g1 - g0) * static_cast<float>(k + 1) / static_cast<float>(n);
            float l0, r0, l1, r1;
            double fr;
            if (pcm) {
                if (!loop && pos >= frames) {
                    active = false;
                    break;
                }
                const int i = static_cast<int>(pos);
                fr = pos - i;
                l0 = pcm->sample(i, 0);
                r0 = pcm->sample(i, 1);
                int j = i + 1;
                // The neighbour of the loop's last frame is its first, so the wrap is interpolated
                // too; without a loop the last frame blends into silence.
                if (loop && j >= loop_end) j = loop_begin;
                if (j < frames) {
                    l1 = pcm->sample(j, 0);
                    r1 = pcm->sample(j, 1);
                } else {
                    l1 = r1 = 0.0f;
                }
                pos += step;
                if (loop) {
                    // Subtracting keeps the fraction of a frame; it is repeated because one step
                    // may be longer than a short loop.
                    const double len = loop_end - loop_begin;
                    while (pos >= loop_end) pos -= len;
                }
            } else {
                const int64_t i = static_cast<int64_t>(pos);
                vorbis_frame(i, l0, r0);
                if (src_end && i >= win_base + win_frames()) {
                    active = false;
                    break;
                }
                vorbis_frame(i + 1, l1, r1);
                fr = pos - static_cast<double>(i);
                pos += step;
                // Erasing shifts the rest of the window, so it waits until more than 4096 frames
                // lie behind. The position only grows here, so frames before i are not needed
                // again.
                if (win_base < i - 4096) drop_before(i);
            }
            const float f = static_cast<float>(fr);
            // Position 10.25 takes three quarters of frame 10 and one quarter of frame 11.
            dst[2 * k] += g * (l0 + (l1 - l0) * f);
            dst[2 * k + 1] += g * (r0 + (r1 - r0) * f);
        }
        gain = g1;
    }

    double position_sec() const {
        if (!active || rate <= 0) return 0.0;
        // A Vorbis pos grows over the passes: at 2500 in a file of 1000 frames the place is 500.
        // PCM was already folded back into its loop by render().
        if (vorbis && total > 0) return std::fmod(pos, static_cast<double>(total)) / rate;
        return pos / rate;
    }
};

// cur_gain and cur_pan are where the last block's ramp ended; volume_db and pan are the targets of
// the next one.
struct Bus {
    std::string name;
    int send = 0;  // index of the parent bus; Master's is -1
    double volume_db = 0.0;
    bool panner = false;
    double pan = 0.0;
    float cur_gain = 1.0f;
    float cur_pan = 0.0f;
    bool fed = false;       // something was mixed into the bus in this block
    bool fed_last = false;  // ... and in the block before
    std::vector<float> buf;
};
}  // namespace

struct MixerVoice {
    std::shared_ptr<const AudioStream> stream;
    double volume_db = 0.0;
    double pitch = 1.0;
    std::string bus = Mixer::MASTER;
    Cursor cur;
    Cursor tail;  // a sound cut by stop() or a restart, fading out over one block
};

// Shared by the mixer and its players. Buses are only added, so an index stays valid, and index 0
// is Master. The methods here do not lock; as a std::mutex cannot be taken twice by one thread,
// they must not call Mixer's public methods.
struct MixerCore {
    mutable std::mutex m;
    int rate = 44100;
    std::vector<Bus> buses;
    std::unordered_map<std::string, int> by_name;
    std::vector<int> order;  // buses deepest first, Master last
    std::vector<std::shared_ptr<MixerVoice>> voices;
    bool capture_on = false;
    size_t capture_cap = 0;  // floats
    std::vector<float> capture;
    int64_t capture_dropped = 0;
    int64_t mixed = 0;

    int find(const std::string& n) const {
        auto it = by_name.find(n);
        return it == by_name.end() ? -1 : it->second;
    }
    int depth(int i) const {
        int d = 0;
        // Master has depth 0, a bus sending to it 1. set_bus_send refuses cycles; the limit on d
        // would end the walk even in one.
        for (int b = i; buses[b].send >= 0 && d <= static_cast<int>(buses.size()); b = buses[b].send) ++d;
        return d;
    }
    void reorder() {
        order.resize(buses.size());
        for (size_t i = 0; i < buses.size(); ++i) order[i] = static_cast<int>(i);
        // A bus must have received all its children before it is passed on: if Drums sends to
        // Music, the order is Drums (2), Music (1), Master (0). The other way round, Drums would
        // land in a buffer already used for this block.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) > depth(b); });
    }
    int add(const std::string& name, const std::string& send) {
        int i = find(name);
        if (i >= 0) return i;
        Bus b;
        b.name = name;
        // Looked up before the new name is registered, so a bus naming itself as parent goes to
        // Master, as with an unknown parent.
        const int s = find(send);
        b.send = s >= 0 ? s : 0;
        b.buf.assign(2 * Mixer::BLOCK, 0.0f);
        buses.push_back(std::move(b));
        i = static_cast<int>(buses.size()) - 1;
        by_name[name] = i;
        reorder();
        return i;
    }

    // Takes n up to BLOCK, the size of the bus buffers, and adds to out, which the caller must
    // have cleared.
    void mix_block(float* out, int n) {
        for (Bus& b : buses) {
            std::fill(b.buf.begin(), b.buf.begin() + 2 * n, 0.0f);
            b.fed_last = b.fed;
            b.fed = false;
        }
        for (auto& vp : voices) {
            MixerVoice& v = *vp;
            // Found by name in each block, so a bus created after the player is picked up; until
            // then the voice goes to Master.
            int bi = find(v.bus);
            if (bi < 0) bi = 0;
            if (!v.tail.active && !v.cur.active) continue;
            buses[bi].fed = true;
            float* dst = buses[bi].buf.data();
            if (v.tail.active) {
                v.tail.render(dst, n, v.tail.rate / static_cast<double>(rate) * v.pitch, 0.0f);
                v.tail = Cursor();
            }
            if (v.cur.active) {
                // Source frames per output frame: a 22050 Hz sound in a 44100 Hz mix at pitch 2
                // gives 0.5 * 2 = 1.
                const double step = v.cur.rate / static_cast<double>(rate) * v.pitch;
                v.cur.render(dst, n, step, static_cast<float>(db_to_linear(v.volume_db)));
            }
        }
        for (int bi : order) {
            Bus& b = buses[bi];
            const float g1 = static_cast<float>(db_to_linear(b.volume_db));
            const float p1 = b.panner ? static_cast<float>(std::clamp(b.pan, -1.0, 1.0)) : 0.0f;
            if (!b.fed_last) {
                // Nothing sounded here in the last block: a new sound starts at the bus's settings.
                b.cur_gain = g1;
                b.cur_pan = p1;
            }
            // Children come first in the order, so a sound deep in the tree marks each bus on its
            // way up within the same block.
            if (b.fed && b.send >= 0) buses[b.send].fed = true;
            const float g0 = b.cur_gain, p0 = b.cur_pan;
            float* dst = b.send >= 0 ? buses[b.send].buf.data() : out;
            for (int k = 0; k < n; ++k) {
                const float t = static_cast<float>(k + 1) / static_cast<float>(n);
                const float g = g0 + (g1 - g0) * t;
                const float p = p0 + (p1 - p0) * t;
                // Works as a balance: the centre leaves both sides at full level, p = 0.5 halves
                // the left and keeps the right, and p = -1 silences the right.
                const float gl = g * std::min(1.0f, 1.0f - p);
                const float gr = g * std::min(1.0f, 1.0f + p);
                dst[2 * k] += b.buf[2 * k] * gl;
                dst[2 * k + 1] += b.buf[2 * k + 1] * gr;
            }
            b.cur_gain = g1;
            b.cur_pan = p1;
        }
        if (capture_on) {
            capture.insert(capture.end(), out, out + 2 * n);
            if (capture.size() > capture_cap) {
                // The oldest samples go first. Both sizes are even, so the buffer still begins
                // with a left sample.
                const size_t drop = capture.size() - capture_cap;
                capture.erase(capture.begin(), capture.begin() + static_cast<std::ptrdiff_t>(drop));
                capture_dropped += static_cast<int64_t>(drop / 2);
            }
        }
        mixed += n;
    }
};

// ---- Mixer ----

Mixer::Mixer(int mix_rate) : _c(std::make_shared<MixerCore>()) {
    _c->rate = mix_rate > 0 ? mix_rate : 44100;
    // Master has to be the first bus: add() and mix_block() fall back to index 0, and
    // set_bus_send() refuses to move it.
    Bus master;
    master.name = MASTER;
    master.send = -1;
    master.buf.assign(2 * BLOCK, 0.0f);
    _c->buses.push_back(std::move(master));
    _c->by_name[MASTER] = 0;
    _c->reorder();
}

Mixer& Mixer::main() {
    static Mixer* m = new Mixer();  // never destroyed: players may outlive static destruction order
    return *m;
}

int Mixer::mix_rate() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->rate;
}

void Mixer::set_mix_rate(int rate) {
    std::lock_guard<std::mutex> g(_c->m);
    // Steps are worked out again in each block, so sounds already playing keep their pitch at the
    // new rate.
    if (rate > 0) _c->rate = rate;
}

int Mixer::bus_count() const {
    std::lock_guard<std::mutex> g(_c->m);
    return static_cast<int>(_c->buses.size());
}

int Mixer::bus_index(const std::string& name) const {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->find(name);
}

std::string Mixer::bus_name(int index) const {
    std::lock_guard<std::mutex> g(_c->m);
    if (index < 0 || index >= static_cast<int>(_c->buses.size())) return "";
    return _c->buses[index].name;
}

int Mixer::add_bus(const std::string& name, const std::string& send) {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->add(name, send);
}

bool Mixer::set_bus_send(const std::string& name, const std::string& send) {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name), s = _c->find(send);
    if (i <= 0 || s < 0) return false;  // Master has no parent
    // Walks from the new parent up to Master; meeting the bus itself would close a circle. If
    // Drums sends to Music, Music cannot be sent to Drums.
    for (int b = s; b >= 0; b = _c->buses[b].send)
        if (b == i) return false;
    _c->buses[i].send = s;
    _c->reorder();
    return true;
}

std::string Mixer::bus_send(const std::string& name) const {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    if (i < 0 || _c->buses[i].send < 0) return "";
    return _c->buses[_c->buses[i].send].name;
}

void Mixer::set_bus_volume_db(const std::string& name, double db) {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    if (i >= 0 && std::isfinite(db)) _c->buses[i].volume_db = db;
}

double Mixer::bus_volume_db(const std::string& name) const {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    return i >= 0 ? _c->buses[i].volume_db : 0.0;
}

bool Mixer::add_panner(const std::string& name) {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    if (i < 0) return false;
    _c->buses[i].panner = true;
    return true;
}

bool Mixer::has_panner(const std::string& name) const {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    return i >= 0 && _c->buses[i].panner;
}

void Mixer::set_pan(const std::string& name, double pan) {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    // Kept even without a panner, but mix_block() uses it only once add_panner() has been called.
    if (i >= 0 && std::isfinite(pan)) _c->buses[i].pan = std::clamp(pan, -1.0, 1.0);
}

double Mixer::pan(const std::string& name) const {
    std::lock_guard<std::mutex> g(_c->m);
    const int i = _c->find(name);
    return i >= 0 ? _c->buses[i].pan : 0.0;
}

void Mixer::start_capture(double buffer_sec) {
    std::lock_guard<std::mutex> g(_c->m);
    _c->capture_on = true;
    _c->capture_cap = static_cast<size_t>(std::max(0.01, buffer_sec) * _c->rate) * 2;
    _c->capture.clear();
    _c->capture_dropped = 0;
}

void Mixer::stop_capture() {
    std::lock_guard<std::mutex> g(_c->m);
    // Frames captured so far stay and can still be fetched with take_capture(); start_capture() is
    // what clears them.
    _c->capture_on = false;
}

bool Mixer::capturing() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->capture_on;
}

int Mixer::take_capture(std::vector<float>& out) {
    std::lock_guard<std::mutex> g(_c->m);
    const int n = static_cast<int>(_c->capture.size() / 2);
    out.insert(out.end(), _c->capture.begin(), _c->capture.end());
    _c->capture.clear();
    return n;
}

int64_t Mixer::capture_dropped() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->capture_dropped;
}

void Mixer::mix(float* out, int frames) {
    // Held for the whole call, so a setting changed from another thread takes effect between
    // calls, not between the blocks of one.
    std::lock_guard<std::mutex> g(_c->m);
    std::fill(out, out + 2 * std::max(0, frames), 0.0f);
    for (int done = 0; done < frames;) {
        const int n = std::min(BLOCK, frames - done);
        _c->mix_block(out + 2 * done, n);
        done += n;
    }
}

int64_t Mixer::frames_mixed() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _c->mixed;
}

int Mixer::playing_voices() const {
    std::lock_guard<std::mutex> g(_c->m);
    int n = 0;
    // A sound fading out after stop() is in the tail and is not counted.
    for (auto& v : _c->voices) n += v->cur.active ? 1 : 0;
    return n;
}

// ---- StreamPlayer ----

StreamPlayer::StreamPlayer(Mixer& mixer, const std::string& bus)
    : _c(mixer._c), _v(std::make_shared<MixerVoice>()) {
    // No lock is needed yet, as the voice is not in the shared list. Holding the core by
    // shared_ptr lets a player outlive its Mixer.
    _v->bus = bus;
    std::lock_guard<std::mutex> g(_c->m);
    _c->voices.push_back(_v);
}

StreamPlayer::~StreamPlayer() {
    std::lock_guard<std::mutex> g(_c->m);
    auto& vs = _c->voices;
    vs.erase(std::remove(vs.begin(), vs.end(), _v), vs.end());
}

void StreamPlayer::set_stream(std::shared_ptr<const AudioStream> stream) {
    std::lock_guard<std::mutex> g(_c->m);
    // A sound already playing goes on from its cursor's own reference; the new stream is heard
    // from the next play().
    _v->stream = std::move(stream);
}

std::shared_ptr<const AudioStream> StreamPlayer::stream() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->stream;
}

void StreamPlayer::set_volume_db(double db) {
    std::lock_guard<std::mutex> g(_c->m);
    if (std::isfinite(db)) _v->volume_db = std::min(db, 24.0);
}

double StreamPlayer::volume_db() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->volume_db;
}

void StreamPlayer::set_pitch_scale(double p) {
    std::lock_guard<std::mutex> g(_c->m);
    // Staying above zero keeps the step positive, which Cursor::render() relies on because it only
    // moves forward.
    if (std::isfinite(p)) _v->pitch = std::clamp(p, 0.01, 16.0);
}

double StreamPlayer::pitch_scale() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->pitch;
}

void StreamPlayer::set_bus(const std::string& bus) {
    std::lock_guard<std::mutex> g(_c->m);
    _v->bus = bus;
}

std::string StreamPlayer::bus() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->bus;
}

void StreamPlayer::play(double from) {
    std::lock_guard<std::mutex> g(_c->m);
    // The running sound fades out over the next block while the new one begins; a second restart
    // before that block replaces the waiting tail.
    if (_v->cur.active) _v->tail = std::move(_v->cur);
    if (!_v->cur.start(_v->stream, from)) {
        _v->cur = Cursor();
        return;
    }
    // Set to the target, so the sound begins at its full volume instead of ramping up from 0 over
    // the first block.
    _v->cur.gain = static_cast<float>(db_to_linear(_v->volume_db));
}

void StreamPlayer::stop() {
    std::lock_guard<std::mutex> g(_c->m);
    if (_v->cur.active) _v->tail = std::move(_v->cur);
    // Moving from cur leaves its active flag set, so without this reset the voice would still
    // count as playing, with its stream gone.
    _v->cur = Cursor();
}

bool StreamPlayer::is_playing() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->cur.active;
}

double StreamPlayer::playback_position() const {
    std::lock_guard<std::mutex> g(_c->m);
    return _v->cur.position_sec();
}
