/*
 * Renders, reads or records sounds, reduces them to a few figures and prints these as text or
 * Markdown tables. Analyze::run synthesizes each sound, measures it and saves it;
 * DereverbEval::run compares recorded samples before and after three strengths of reverb
 * reduction; MasterRec::run steps a shot, a sound bank and a mixer through time together and
 * measures the captured mix. The measures work on mono float samples and keep no state between
 * calls. A file that fails is reported and turns the exit status to 1, but the remaining sounds
 * are still measured.
 */
#include "tools/carom-audio/audio_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>

#include "audio/dereverb.h"
#include "audio/music_player.h"
#include "audio/offline/sound_tool.h"
#include "audio/sound_bank.h"
#include "audio/synth.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer.h"
#include "engine/audio/wav.h"
#include "engine/core/paths.h"

namespace fs = std::filesystem;

namespace {

// f must take exactly one double. snprintf cuts the text at 63 characters instead of running past
// the buffer.
std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Writes samples as a 16-bit mono WAV; false (one line on out) when the file could not be written.
bool write_wav(const std::string& path, const WavData& w, std::FILE* out) {
    std::string err;
    if (Wav::write(path, w, &err)) return true;
    std::fprintf(out, "[소리] 파일을 쓸 수 없어요: %s (%s)\n", path.c_str(), err.c_str());
    return false;
}

// Takes the samples through Synth's own WAV stream and parses that back, so the file holds what
// to_wav makes of them, including its handling of loop.
bool write_synth(const std::string& path, const std::vector<float>& x, bool loop, std::FILE* out) {
    WavData w;
    Wav::from_stream(*Synth::to_wav(x, loop), w);
    return write_wav(path, w, out);
}

// Gives "[a, b]" for two entries and "[]" for none.
std::string join_list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i];
    return s + "]";
}

}  // namespace

// ---- Analyze ---------------------------------------------------------------------------------------

double Analyze::peak(const std::vector<float>& d) {
    double p = 0.0;
    for (float v : d) p = std::max(p, std::fabs(static_cast<double>(v)));
    return p;
}

// Dividing by at least 1 makes an empty recording answer 0 instead of 0/0, which would be NaN.
double Analyze::rms(const std::vector<float>& d) {
    double e = 0.0;
    for (float v : d) e += static_cast<double>(v) * v;
    return std::sqrt(e / static_cast<double>(std::max<size_t>(d.size(), 1)));
}

double Analyze::dc(const std::vector<float>& d) {
    double s = 0.0;
    for (float v : d) s += v;
    return s / static_cast<double>(std::max<size_t>(d.size(), 1));
}

// The typical step is the RMS of the neighbouring differences. For 0, 0.1, 0.2, 0.3 the step is
// 0.1 and the ends lie 0.3 apart, giving 3; a value near 1 means the seam moves no more than an
// ordinary step. The floor of 1e-12 makes a constant signal answer 0 rather than divide by zero.
double Analyze::seam_jump(const std::vector<float>& d) {
    if (d.size() < 2) return 0.0;
    double e = 0.0;
    for (size_t i = 1; i < d.size(); ++i) {
        const double s = static_cast<double>(d[i]) - d[i - 1];
        e += s * s;
    }
    const double step = std::max(std::sqrt(e / static_cast<double>(d.size() - 1)), 1e-12);
    return std::fabs(static_cast<double>(d.front()) - d.back()) / step;
}

double Analyze::fft_energy_above(const std::vector<float>& d, double f) {
    // The radix-2 transform needs a power of two, so the samples are padded with zeros: 3000
    // samples use 4096 points.
    size_t n = 1024;
    while (n < d.size()) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < d.size(); ++i) a[i] = {static_cast<double>(d[i]), 0.0};
    // Bit-reversed order.
    for (size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits mirrored, kept up to date by adding one from the top bit downwards:
        // set bits are cleared as the carry passes, then the first clear bit is set. For n = 8, j
        // runs 4, 2, 6, 1, 5, 3, 7.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; without the test the second visit
        // would undo the first.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into transforms of len points, in
    // place. This relies on the reordering above, which put the inputs of each small transform
    // side by side.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t j = 0; j < len / 2; ++j) {
                const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    // Rounds down to a bin, so the bin just below f may count as high: with 1024 points at 44100
    // Hz, 8000 Hz gives 185.76, and bin 185 lies near 7967 Hz.
    const size_t kmin = static_cast<size_t>(std::max(0.0, f / Synth::SR * static_cast<double>(n)));
    double total = 0.0, high = 0.0;
    // Bin 0 holds the plain sum of the samples and is left out of both totals. The bins above n /
    // 2 mirror the lower ones for real input, so adding them would tell nothing new.
    for (size_t k = 1; k < n / 2; ++k) {
        const double e = std::norm(a[k]);
        total += e;
        if (k >= kmin) high += e;
    }
    return total > 0.0 ? high / total : 0.0;
}

std::string Analyze::default_dir() { return Paths::user_data_dir() + "/sound_analysis"; }

int Analyze::run(const std::string& dir, std::FILE* out) {
    // A failure here does not end the run: the table is still measured and printed, and only the
    // exit status shows the failure.
    bool ok = Paths::make_dirs(dir);
    if (!ok) std::fprintf(out, "[소리] 폴더를 만들 수 없어요: %s\n", dir.c_str());
    using Make = std::function<std::vector<float>(double, int, double, bool)>;
    struct Impact {
        const char* kind;
        double speed;
        Make make;
    };
    const Make bb = [](double v, int s, double g, bool n) { return Synth::ball_ball(v, s, g, n); };
    const Make cu = [](double v, int s, double g, bool n) { return Synth::cushion(v, s, g, n); };
    const Make cq = [](double v, int s, double g, bool n) { return Synth::cue_hit(v, s, g, n); };
    const Impact impacts[] = {{"ball_ball", 0.4, bb}, {"ball_ball", 1.8, bb}, {"ball_ball", 5.0, bb},
                              {"cushion", 0.5, cu},   {"cushion", 3.0, cu},   {"cue_hit", 1.5, cq},
                              {"cue_hit", 7.0, cq}};
    std::vector<std::vector<std::string>> rows;
    auto base_row = [](const std::string& name, const std::vector<float>& x) {
        return std::vector<std::string>{name, fmt("%.3f", peak(x)), fmt("%.3f", rms(x)), fmt("%+.4f", dc(x)),
                                        fmt("%.1f%%", 100.0 * fft_energy_above(x, 8000.0))};
    };
    for (const Impact& im : impacts) {
        const std::string label = std::string(im.kind) + " " + fmt("%.1f", im.speed);
        // The two renderings differ only in the third argument, 0.5 against 0.0, so subtracting
        // them sample by sample leaves what that argument adds. The speed, seed and flag must stay
        // equal, or the difference would hold other parts of the sound too.
        const std::vector<float> full = im.make(im.speed, 2, 0.5, false);
        const std::vector<float> modes = im.make(im.speed, 2, 0.0, false);
        std::vector<float> noise(std::min(full.size(), modes.size()));
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = full[i] - modes[i];
        const std::vector<float> x = im.make(im.speed, 2, 0.5, true);
        const double rf = rms(full), rn = rms(noise);
        std::vector<std::string> row = base_row(label, x);
        // Squared RMS values compare energies: 0.02 against 0.2 is a tenth of the level but 1% of
        // the energy. The floor covers a silent rendering.
        row.push_back(fmt("%.1f%%", 100.0 * rn * rn / std::max(rf * rf, 1e-12)));
        // Impacts do not loop; the dash keeps the row as wide as the table's seven columns.
        row.push_back("-");
        rows.push_back(row);
        std::string file = label;
        std::replace(file.begin(), file.end(), ' ', '_');
        // The write stands before "&& ok" on purpose: the other way round, one failure would
        // short-circuit the writes of all later sounds.
        ok = write_synth(dir + "/" + file + ".wav", x, false, out) && ok;
    }
    struct Other {
        const char* name;
        std::vector<float> x;
        bool loop;
    };
    const Other others[] = {{"miscue", Synth::miscue(1), false},
                            {"score", Synth::score(), false},
                            {"fail", Synth::fail(), false},
                            {"ambience", Synth::ambience(1), true}};
    for (const Other& o : others) {
        std::vector<std::string> row = base_row(o.name, o.x);
        row.push_back("-");
        row.push_back(o.loop ? fmt("%.2f", seam_jump(o.x)) : "-");
        rows.push_back(row);
        ok = write_synth(dir + "/" + o.name + ".wav", o.x, o.loop, out) && ok;
    }
    // Picks the ambience by position, so the order of others must keep it at index 3.
    const std::vector<float>& amb = others[3].x;
    std::fprintf(out, "%s: 500 Hz 이상 %.2f%%, 1 kHz 이상 %.3f%%, 2 kHz 이상 %.4f%%\n", "ambience",
                 100.0 * fft_energy_above(amb, 500.0), 100.0 * fft_energy_above(amb, 1000.0),
                 100.0 * fft_energy_above(amb, 2000.0));
    std::fprintf(out,
                 "| 소리 | 최대 | RMS | 직류 | 8kHz 이상 에너지 | 잡음 에너지/전체 | 고리 이음새 튐 |\n");
    std::fprintf(out, "|---|---|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        std::string line = "| ";
        for (size_t i = 0; i < row.size(); ++i) line += (i ? " | " : "") + row[i];
        std::fprintf(out, "%s |\n", line.c_str());
    }
    return ok ? 0 : 1;
}

// ---- DereverbEval ----------------------------------------------------------------------------------

std::string DereverbEval::default_dir() { return Paths::app_file(SoundBank::SAMPLE_DIR); }

std::vector<std::string> DereverbEval::eligible_files(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // With an error_code the iterator does not throw: a folder that cannot be opened gives an
    // empty list, and an error midway ends the loop with the names read so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".wav") == 0 && n.rfind("ambience", 0) != 0)
            names.push_back(n);
    }
    // Directory order is unspecified; sorting keeps the table rows in the same order from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

int DereverbEval::run(const std::string& sample_dir, std::FILE* out) {
    std::error_code ec;
    if (!fs::is_directory(sample_dir, ec)) {
        std::fprintf(out, "[소리] 샘플 폴더가 없어요: %s\n", sample_dir.c_str());
        return 1;
    }
    const std::vector<std::string> names = eligible_files(sample_dir);
    if (names.empty()) {
        std::fprintf(out, "[소리] 샘플 폴더에 잴 WAV 파일이 없어요: %s\n", sample_dir.c_str());
        return 1;
    }
    std::fprintf(out, "| 파일 | 원본 잔향(ms) | 1 | 2 | 3 | 원본 꼬리%% | 1 | 2 | 3 |\n");
    std::fprintf(out, "|---|---|---|---|---|---|---|---|---|\n");
    // Index 0 is the untouched recording, 1 to 3 the reduction levels. Reverb times have a count
    // per level because a file can lack one, while the tail shares use the number of files read.
    double rt_sum[4] = {0, 0, 0, 0}, tail_sum[4] = {0, 0, 0, 0};
    int rt_n[4] = {0, 0, 0, 0}, n = 0;
    bool ok = true;
    for (const std::string& name : names) {
        WavData w;
        std::string err;
        if (!Wav::read(sample_dir + "/" + name, w, &err)) {
            std::fprintf(out, "[소리] 읽을 수 없는 파일: %s (%s)\n", name.c_str(), err.c_str());
            // The file is left out of n and the sums, so it does not distort the averages.
            ok = false;
            continue;
        }
        // A stereo file is measured as the mean of its channels.
        const int frames = w.frame_count();
        std::vector<float> x(static_cast<size_t>(frames));
        // Scales 16-bit samples to -1..1 and averages the frame: a stereo frame of 16384 and 0
        // gives (0.5 + 0) / 2 = 0.25.
        for (int i = 0; i < frames; ++i) {
            double s = 0.0;
            for (int c = 0; c < w.channels; ++c)
                s += w.samples[static_cast<size_t>(i * w.channels + c)] / 32768.0;
            x[static_cast<size_t>(i)] = static_cast<float>(s / w.channels);
        }
        std::string rt[4];
        double tail[4];
        for (int level = 0; level < 4; ++level) {
            const std::vector<float> y = level == 0 ? x : Dereverb::process(x, w.rate, level);
            const Dereverb::Measure m = Dereverb::measure(y, w.rate);
            // A negative rt30 is taken as no measured time: the cell shows a dash, and the file
            // adds nothing to that level's average.
            if (m.rt30 >= 0.0) {
                rt[level] = fmt("%.0f", m.rt30 * 1000.0);
                rt_sum[level] += m.rt30 * 1000.0;
                ++rt_n[level];
            } else {
                rt[level] = "-";
            }
            tail[level] = m.tail * 100.0;
            tail_sum[level] += tail[level];
        }
        ++n;
        std::fprintf(out, "| %s | %s | %s | %s | %s | %.1f | %.1f | %.1f | %.1f |\n", name.c_str(),
                     rt[0].c_str(), rt[1].c_str(), rt[2].c_str(), rt[3].c_str(), tail[0], tail[1], tail[2],
                     tail[3]);
    }
    std::vector<std::string> rts, tails;
    for (int level = 0; level < 4; ++level) {
        // std::round takes halves away from zero before formatting, so 2.5 prints as 3, where
        // printf alone commonly gives 2. The averages of two levels may rest on different sets of
        // files.
        rts.push_back(rt_n[level] ? fmt("%.0f", std::round(rt_sum[level] / rt_n[level])) : "-");
        tails.push_back(n ? fmt("%.1f", std::round(tail_sum[level] / n * 10.0) / 10.0) : "-");
    }
    std::fprintf(out, "평균 잔향(ms): %s  평균 꼬리%%: %s\n", join_list(rts).c_str(),
                 join_list(tails).c_str());
    return ok ? 0 : 1;
}

// ---- MasterRec -------------------------------------------------------------------------------------

std::string MasterRec::default_path() { return Paths::user_data_dir() + "/sound_analysis/master.wav"; }

// Reads the leading number and ignores what follows: "2.7" gives 2, "3x" gives 3, while "abc",
// "inf" and "nan" give 0. Clamping comes before the cast because converting a double outside int's
// range is undefined. A negative result makes run keep the bank's own level.
int MasterRec::parse_level(const std::string& s) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || errno == ERANGE || !std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

MasterRec::Quiet MasterRec::quiet_levels(const std::vector<float>& rec, int sr, double end_s,
                                         const std::vector<double>& events) {
    Quiet q;
    // 2205 samples at 44100 Hz. Rates below 20 round down to an empty window, which would never
    // advance the loop below, so they return the defaults.
    const int win = static_cast<int>(0.05 * sr);
    if (win <= 0) return q;
    std::vector<double> levels;
    // Windows lie end to end, and an incomplete one at the end of the recording is dropped.
    for (size_t start = 0; start + static_cast<size_t>(win) <= rec.size();
         start += static_cast<size_t>(win)) {
        double p = 0.0, e = 0.0;
        for (size_t i = start; i < start + static_cast<size_t>(win); ++i) {
            p = std::max(p, std::fabs(static_cast<double>(rec[i])));
            e += static_cast<double>(rec[i]) * rec[i];
        }
        // Taken before the tests below, so the peak also covers loud windows and those after
        // end_s. For the same reason the end_s test continues instead of breaking.
        q.peak = std::max(q.peak, p);
        const double centre = (static_cast<double>(start) + 0.5 * win) / sr;
        if (centre >= end_s) continue;
        bool near = false;
        // For an event at 1.0 s, a window centred at 1.225 s is left out and one at 1.275 s is
        // kept. The longer side lies after the event, where its sound rings out.
        for (double t : events)
            if (t - 0.05 < centre && centre < t + 0.25) near = true;
        if (near) continue;
        // RMS 0.1 becomes -20 dB; the floor of 1e-9 limits silence to -180 dB, since the logarithm
        // of 0 is minus infinity.
        levels.push_back(20.0 * std::log10(std::max(std::sqrt(e / win), 1e-9)));
    }
    std::sort(levels.begin(), levels.end());
    q.count = static_cast<int>(levels.size());
    // An even count takes the upper of the two middle values. Without quiet windows, the median
    // stays at -999 and min and max at 0.
    if (!levels.empty()) {
        q.median = levels[levels.size() / 2];
        q.min = levels.front();
        q.max = levels.back();
    }
    return q;
}

int MasterRec::run(const Options& opt, std::FILE* out) {
    const std::string path = opt.path.empty() ? default_path() : opt.path;
    Mixer mixer(44100);
    OfflineAudio audio(mixer);
    mixer.start_capture(1.0);
    const std::string settings = SoundBank::SETTINGS_PATH();
    // The tool's own music player, silent: the bank passes it the music volumes only.
    const std::string no_music = (fs::temp_directory_path() / "carom-audio-no-music").string();
    MusicPlayer music(mixer, no_music, settings, 1);
    SoundBank bank(mixer);
    bank.set_music_player(&music);
    // Set before build(), so the bank is built with the requested level already in place.
    if (opt.level >= 0) bank.dereverb_level = opt.level;
    bank.build();

    const ShotResult shot = sound_tool::reference_shot(4.0);
    std::vector<float> rec, block;
    const double dt = 1.0 / 60.0;
    double t = 0.0;
    bool first = true;
    // One pass is a 1/60 s frame. The shot's sounds up to t are started first, then the audio
    // advances by the same dt, then the new samples are collected; collecting before advancing
    // would leave the last frame out of rec.
    while (true) {
        t += dt;
        if (first && opt.ambience) bank.set_ambience(true);
        first = false;
        bank.play_shot(&shot, t);
        audio.advance(dt);
        block.clear();
        mixer.take_capture(block);
        // The capture is interleaved stereo; each left and right pair is averaged to one mono
        // sample, so 0.4 and 0.2 give 0.3.
        for (size_t i = 0; i + 1 < block.size(); i += 2) rec.push_back(0.5f * (block[i] + block[i + 1]));
        // Half a second past the shot's end lets the last sounds ring out into the recording.
        if (t > shot.duration + 0.5) break;
    }
    bank.stop_shot();
    bank.set_ambience(false);

    const int sr = mixer.mix_rate();
    const double rec_s = static_cast<double>(rec.size()) / sr;
    std::fprintf(out, "mix_rate=%d recorded_s=%.3f game_t=%.3f duration=%.3f\n", sr, rec_s, t, shot.duration);
    bool ok = true;
    const fs::path p(path);
    // A bare file name has no parent path and needs no folder. If the folder cannot be made the
    // write is skipped, but the measures below are still printed.
    if (p.has_parent_path() && !Paths::make_dirs(p.parent_path().string())) {
        std::fprintf(out, "[소리] 폴더를 만들 수 없어요: %s\n", p.parent_path().string().c_str());
        ok = false;
    }
    if (ok) ok = write_wav(path, Wav::from_floats(rec, sr, 1), out);

    // Maps shot time to recording time, as the two lengths may differ slightly: 5.94 s recorded
    // over 6.0 s of game time gives 0.99, so an event at 2.0 s is looked for at 1.98 s.
    const double scale = t > 0.0 ? rec_s / t : 1.0;
    std::vector<double> events;
    // Motion changes are not treated as sounding events, so the windows around them can still
    // count as quiet.
    for (const ShotEvent& e : shot.events)
        if (e.type != ShotEvent::MOTION_CHANGE) events.push_back(e.time * scale);
    const Quiet q = quiet_levels(rec, sr, shot.duration * scale, events);
    std::fprintf(
        out,
        "master peak=%.3f (%.1f dBFS)  quiet windows=%d  quiet RMS median=%.1f dBFS  min=%.1f max=%.1f\n",
        q.peak, 20.0 * std::log10(std::max(q.peak, 1e-9)), q.count, q.median, q.min, q.max);
    std::fprintf(out, "dc=%+.5f\n", Analyze::dc(rec));
    return ok ? 0 : 1;
}
