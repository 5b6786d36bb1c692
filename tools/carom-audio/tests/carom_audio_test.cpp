// carom-audio's measures and runs, on sounds and files the tests make themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/dereverb.h"
#include "audio/synth.h"
#include "engine/audio/wav.h"
#include "tools/carom-audio/audio_tools.h"

namespace fs = std::filesystem;

namespace {

// Checks three parts of the audio tool: the sound measures and files of Analyze, the table of
// DereverbEval, and the recording of MasterRec. Most tests call run() directly and let captured()
// turn its FILE* output into text, which lines_of() then splits. The command-line tests start the
// built program in a shell instead, and compare its exit status and message. Tests that touch the
// disk use the UserDir fixture, which must point XDG_DATA_HOME at a fresh folder before any code
// looks up the user data path. Expected figures come from small hand-made signals or from
// measuring the written file a second time.
fs::path scratch(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("carom_audio_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs f with its output in a temporary file and answers the text.
template <class F>
std::string captured(F f, int* status) {
    // One stream serves both ways: f writes to it, then the loop below reads the same bytes back,
    // so f must not close it.
    std::FILE* tmp = std::tmpfile();
    *status = f(tmp);
    // C needs a flush or a reposition between writing and reading one stream; the rewind also puts
    // the first read at byte 0 instead of at the end of the text.
    std::fflush(tmp);
    std::rewind(tmp);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) s.append(buf, n);
    std::fclose(tmp);
    return s;
}

// getline drops the line break, and a final one adds no empty entry: "a\nb\n" gives 2 lines. The
// exact line counts in the tests rely on this.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Sample i is the wave at i / Synth::SR seconds. With the default amplitude of 0.5, the sum of two
// such tones stays within -1..1.
std::vector<float> sine(double hz, int n, double amp = 0.5) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * hz * i / Synth::SR));
    return x;
}

// ASSERT_TRUE works only in a function returning void, and it leaves just this helper: a failed
// write marks the test as failed, but the caller goes on.
void write_mono(const fs::path& p, const std::vector<float>& x) {
    ASSERT_TRUE(Wav::write(p.string(), Wav::from_floats(x, Synth::SR, 1)));
}

// env stands in front of the program in the shell command, so it can be a plain NAME=value or a
// whole "cd folder && NAME=value". Stderr is joined to stdout, so the text answered holds messages
// from both.
std::string run_cli(const std::string& args, const std::string& env, int* status) {
    const std::string cmd = env + " " + CAROM_AUDIO_EXE + " " + args + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
    // pclose waits for the shell and answers a wait status, not an exit code. It has to be
    // unpacked, and a run that did not exit normally becomes -1, which no case expects.
    const int rc = ::pclose(p);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return s;
}

// A fresh user data folder, so nothing reads or writes the real one.
class UserDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart, and the process id inside
        // scratch() those of parallel runs. The variable set next holds for the whole process, so
        // code called directly and programs started by run_cli both see it.
        home = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    // Only the folder goes; XDG_DATA_HOME still names it until the next SetUp sets it again.
    void TearDown() override { fs::remove_all(home); }
    fs::path home;
};

}  // namespace

TEST(AnalyzeMeasures, LevelsOfSmallLists) {
    struct Case {
        std::vector<float> d;
        double peak, rms, dc, seam;
    };
    // The seam is the jump from the last sample to the first, divided by the RMS of the steps
    // between neighbours. For {1, -1} the jump is 2 and the only step is 2, so 1.0. In the
    // four-sample row the jump is 0.25 and the steps are 0.5, -0.75 and 0.5, whose squares 0.25,
    // 0.5625 and 0.25 are averaged over three steps, not four samples.
    const std::vector<Case> cases = {
        {{}, 0.0, 0.0, 0.0, 0.0},
        {{0.5f}, 0.5, 0.5, 0.5, 0.0},
        {{1.0f, -1.0f}, 1.0, 1.0, 0.0, 1.0},
        {{0.0f, 0.5f, -0.25f, 0.25f},
         0.5,
         std::sqrt((0.25 + 0.0625 + 0.0625) / 4),
         0.125,
         0.25 / std::sqrt((0.25 + 0.5625 + 0.25) / 3)},
        {{0.0f, 0.0f, 0.0f}, 0.0, 0.0, 0.0, 0.0},  // no step at all: the divisor's floor, no division by 0
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_NEAR(Analyze::peak(c.d), c.peak, 1e-9);
        EXPECT_NEAR(Analyze::rms(c.d), c.rms, 1e-9);
        EXPECT_NEAR(Analyze::dc(c.d), c.dc, 1e-9);
        EXPECT_NEAR(Analyze::seam_jump(c.d), c.seam, 1e-6);
    }
}

// Each case gives a range for the share, from 0 to 1, of the energy at or above f. Pure tones get
// a little room because their energy spreads over neighbouring bins; silence and an empty list
// must give exactly 0 rather than 0 / 0.
TEST(AnalyzeMeasures, EnergyShareAboveAFrequency) {
    struct Case {
        const char* what;
        std::vector<float> d;
        double f, lo, hi;
    };
    // Equal amplitudes on either side of 8 kHz carry equal energy, so the share must come out near
    // one half.
    std::vector<float> two = sine(500.0, 4096);
    const std::vector<float> high = sine(12000.0, 4096, 0.5);
    for (size_t i = 0; i < two.size(); ++i) two[i] += high[i];
    // A single 1 among zeros has the same energy in every bin, so the share is just a count of
    // bins. At 44100 Hz, 8000 * 1024 / 44100 = 185.76, taken down to bin 185; bins 185..511 are
    // 327 of 511, about 0.64.
    std::vector<float> impulse(300, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<Case> cases = {
        {"low tone", sine(440.0, 8192), 8000.0, 0.0, 0.001},
        {"high tone", sine(12000.0, 8192), 8000.0, 0.999, 1.0},
        {"two equal tones", two, 8000.0, 0.49, 0.51},
        {"silence", std::vector<float>(5000, 0.0f), 8000.0, 0.0, 0.0},
        {"empty", {}, 8000.0, 0.0, 0.0},
        // 300 samples are padded to 1024 points: a flat spectrum over bins 1..511, 8 kHz at bin 185.
        {"short impulse", impulse, 8000.0, (511.0 - 185.0 + 1.0) / 511.0 - 1e-9,
         (511.0 - 185.0 + 1.0) / 511.0 + 1e-9},
        {"from 0 Hz", sine(3000.0, 2000), 0.0, 1.0 - 1e-12, 1.0 + 1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double s = Analyze::fft_energy_above(c.d, c.f);
        EXPECT_GE(s, c.lo);
        EXPECT_LE(s, c.hi);
    }
}

TEST_F(UserDir, AnalyzeWritesElevenSoundsAndTheTable) {
    // Neither "made" nor "here" exists yet, so the run has to create the parent folder too.
    const fs::path dir = home / "made" / "here";
    int status = -1;
    const std::string out = captured([&](std::FILE* f) { return Analyze::run(dir.string(), f); }, &status);
    EXPECT_EQ(status, 0) << out;
    const std::vector<std::string> names = {"ball_ball_0.4", "ball_ball_1.8", "ball_ball_5.0", "cushion_0.5",
                                            "cushion_3.0",   "cue_hit_1.5",   "cue_hit_7.0",   "miscue",
                                            "score",         "fail",          "ambience"};
    // Counting the .wav files catches a surplus one, which the loop over the names would not
    // notice.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".wav";
    EXPECT_EQ(files, 11);
    for (const std::string& n : names) {
        WavData w;
        EXPECT_TRUE(Wav::read((dir / (n + ".wav")).string(), w)) << n;
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.channels, 1);
    }
    const std::vector<std::string> l = lines_of(out);
    // One ambience line, two header lines and eleven rows. The rows start at l[3] in the order of
    // the names above, so "fail", the tenth, is l[12] and "ambience" is l[13]. The assertion stops
    // the test before a short output is indexed.
    ASSERT_EQ(l.size(), 1u + 2u + 11u) << out;
    // rfind(text, 0) can match only at position 0, so a result of 0 means "starts with". The tests
    // use it to leave the measured figures after the prefix open.
    EXPECT_EQ(l[0].rfind("ambience: 500 Hz 이상 ", 0), 0u);
    EXPECT_EQ(l[1], "| 소리 | 최대 | RMS | 직류 | 8kHz 이상 에너지 | 잡음 에너지/전체 | 고리 이음새 튐 |");
    EXPECT_EQ(l[2], "|---|---|---|---|---|---|---|");
    EXPECT_EQ(l[3].rfind("| ball_ball 0.4 | 0.900 | ", 0), 0u) << l[3];  // normalised to the synth's peak
    // The last column is the loop's seam jump, and a sound that is not looped shows a dash there.
    EXPECT_EQ(l[3].substr(l[3].size() - 4), " - |");
    EXPECT_EQ(l[12].rfind("| fail | ", 0), 0u);
    EXPECT_EQ(l[13].rfind("| ambience | ", 0), 0u);
    EXPECT_EQ(l[13].find(" | - | - |"), std::string::npos) << "the ambience row carries its seam jump";
    // The ambience's written file is the loop form: no fade-out at the end.
    WavData amb;
    ASSERT_TRUE(Wav::read((dir / "ambience.wav").string(), amb));
    // Comparing with a second synthesis relies on the same argument giving the same samples each
    // time.
    const std::vector<float> synth = Synth::ambience(1);
    ASSERT_EQ(amb.samples.size(), synth.size());
    EXPECT_EQ(amb.samples.back(), Wav::to_int16(synth.back()));
}

TEST_F(UserDir, AnalyzeCommandLine) {
    struct Case {
        std::string args;
        int status;
        const char* first_line_starts;
    };
    const std::string env = "XDG_DATA_HOME=" + home.string();
    // A plain file placed where the path needs a folder makes creating "file/sub" fail whatever
    // the user's permissions are.
    fs::create_directories(home / "blocker");
    std::ofstream(home / "blocker" / "file") << "x";
    const std::vector<Case> cases = {
        {"analyze", 0, "ambience: "},
        {"analyze rel_out", 0, "ambience: "},
        {"analyze " + (home / "blocker" / "file" / "sub").string(), 1, "[소리] 폴더를 만들 수 없어요"},
        {"analyze a b", 2, "[소리] 사용법"},
        {"", 2, "[소리] 사용법"},
        {"nonsense", 2, "[소리] 사용법"},
        {"dereverb-eval extra", 2, "[소리] 사용법"},
        {"--help", 0, "[소리] 사용법"},
        {"--level=2 analyze", 2, "[소리] 알 수 없는 인자: --level=2 · 사용법"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        // The change of folder comes first in the shell line, so "rel_out" lands inside the test's
        // own folder and goes away with it.
        const std::string out = run_cli(c.args, "cd " + home.string() + " && " + env, &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_EQ(out.rfind(c.first_line_starts, 0), 0u) << out;
        // A refused command line must print a single line. --help also starts with the usage text
        // but exits with 0, so its length is left open.
        if (c.status == 2) {
            EXPECT_EQ(lines_of(out).size(), 1u);
        }
    }
    EXPECT_TRUE(fs::exists(home / "carom" / "sound_analysis" / "ball_ball_0.4.wav"));
    EXPECT_TRUE(fs::exists(home / "rel_out" / "ambience.wav")) << "relative to the working directory";
}

TEST_F(UserDir, DereverbEvalRowsAndAverages) {
    const fs::path samples = home / "data" / "audio" / "samples";
    fs::create_directories(samples);
    // The files are created in the order b, a, c, while the rows are expected by name, so a table
    // in order of creation would fail.
    write_mono(samples / "b_ball.wav", Synth::ball_ball(1.8, 2));
    write_mono(samples / "a_cushion.wav", Synth::cushion(3.0, 2));
    write_mono(samples / "c_drone.wav", sine(220.0, 22050));  // never falls 30 dB
    write_mono(samples / "ambience_room.wav", Synth::ambience(1));
    std::ofstream(samples / "notes.txt") << "not a sound";
    int status = -1;
    const std::string out =
        captured([&](std::FILE* f) { return DereverbEval::run(samples.string(), f); }, &status);
    EXPECT_EQ(status, 0) << out;
    const std::vector<std::string> l = lines_of(out);
    // Two header lines, three rows and one line of averages: the ambience file and the text file
    // in the folder get no row.
    ASSERT_EQ(l.size(), 2u + 3u + 1u) << out;
    EXPECT_EQ(l[0], "| 파일 | 원본 잔향(ms) | 1 | 2 | 3 | 원본 꼬리% | 1 | 2 | 3 |");
    EXPECT_EQ(l[1], "|---|---|---|---|---|---|---|---|---|");
    EXPECT_EQ(l[2].rfind("| a_cushion.wav | ", 0), 0u);
    EXPECT_EQ(l[3].rfind("| b_ball.wav | ", 0), 0u);
    EXPECT_EQ(l[4].rfind("| c_drone.wav | - | ", 0), 0u) << l[4];  // the reduction alone makes it decay
    EXPECT_EQ(out.find("ambience"), std::string::npos);
    EXPECT_EQ(out.find("notes"), std::string::npos);

    // Level 0 shows the unreduced sound's own figures; the averages leave out the drone's "-".
    WavData w;
    ASSERT_TRUE(Wav::read((samples / "b_ball.wav").string(), w));
    std::vector<float> x;
    // The measure runs on the 16-bit samples read back from the file, not on the synth's floats,
    // so the rounding done in writing is part of the expected figure too. Dividing by 32768 maps
    // -32768 to -1.0.
    for (int16_t s : w.samples) x.push_back(s / 32768.0f);
    const Dereverb::Measure m = Dereverb::measure(x, w.rate);
    char head[128];
    // rt30 is in seconds and the table in milliseconds, so 0.25 would be shown as 250.
    std::snprintf(head, sizeof head, "| b_ball.wav | %.0f | ", m.rt30 * 1000.0);
    EXPECT_EQ(l[3].rfind(head, 0), 0u) << l[3];
    WavData wc;
    ASSERT_TRUE(Wav::read((samples / "a_cushion.wav").string(), wc));
    std::vector<float> xc;
    for (int16_t s : wc.samples) xc.push_back(s / 32768.0f);
    const Dereverb::Measure mc = Dereverb::measure(xc, wc.rate);
    char avg[64];
    // The divisor is 2, not 3, because the drone has no decay time of its own. With 100 and 200 ms
    // the average is 150; counting the drone as 0 would give 100.
    std::snprintf(avg, sizeof avg, "평균 잔향(ms): [%.0f, ", std::round((m.rt30 + mc.rt30) * 1000.0 / 2.0));
    EXPECT_EQ(l[5].rfind(avg, 0), 0u) << l[5];
}

TEST_F(UserDir, DereverbEvalBadFolders) {
    struct Case {
        const char* what;
        // The folder is built by a function so that each one is made only when its case runs, and
        // its path can use the fixture's home.
        std::function<fs::path()> make;
        int status;
        const char* line_starts;
    };
    const std::vector<Case> cases = {
        {"missing", [&] { return home / "nope"; }, 1, "[소리] 샘플 폴더가 없어요"},
        {"only ambience and text",
         [&] {
             const fs::path d = home / "only";
             fs::create_directories(d);
             write_mono(d / "ambience.wav", Synth::ambience(1));
             std::ofstream(d / "x.txt") << "x";
             return d;
         },
         1, "[소리] 샘플 폴더에 잴 WAV 파일이 없어요"},
        {"a damaged file beside a good one",
         [&] {
             const fs::path d = home / "damaged";
             fs::create_directories(d);
             std::ofstream(d / "a_bad.wav") << "RIFF\x10\0\0\0WAVEjunk";
             write_mono(d / "b_good.wav", Synth::ball_ball(1.8, 2));
             return d;
         },
         1, "| 파일 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = c.make();
        int status = -1;
        const std::string out =
            captured([&](std::FILE* f) { return DereverbEval::run(dir.string(), f); }, &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_EQ(out.rfind(c.line_starts, 0), 0u) << out;
        // An unreadable file makes the status 1 but does not end the run. a_bad.wav sorts before
        // b_good.wav, so the good file's row shows that the loop went on after the failure.
        if (std::string(c.what).find("damaged") != std::string::npos) {
            EXPECT_NE(out.find("[소리] 읽을 수 없는 파일: a_bad.wav"), std::string::npos) << out;
            EXPECT_NE(out.find("| b_good.wav |"), std::string::npos) << out;
        }
    }
    // The command line reads the samples folder of the application data.
    int status = -1;
    // Without a folder argument the samples path comes from CAROM_DATA_DIR; naming a folder that
    // was never made must lead to the same message as the "missing" case.
    const std::string out =
        run_cli("dereverb-eval", "CAROM_DATA_DIR=" + (home / "nowhere").string(), &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.rfind("[소리] 샘플 폴더가 없어요", 0), 0u) << out;
}

TEST(MasterRecMeasures, LevelArgument) {
    struct Case {
        const char* text;
        int level;
    };
    // The number at the start counts and the rest is dropped, so "1.7" gives 1 and "3x" gives 3.
    // Text without a leading number gives 0, not an error.
    const std::vector<Case> cases = {{"2", 2},   {"0", 0}, {"-1", -1}, {"1.7", 1},
                                     {"abc", 0}, {"", 0},  {"3x", 3}};
    for (const Case& c : cases) EXPECT_EQ(MasterRec::parse_level(c.text), c.level) << c.text;
}

TEST(MasterRecMeasures, QuietWindows) {
    const int sr = 1000;  // 50-sample windows
    // Ten windows of constant levels 0.1 .. 1.0; window k's centre is at 0.025 + 0.05 k s.
    std::vector<float> rec;
    // Flipping the sign at each sample makes a window's RMS equal to its amplitude, so window k
    // measures exactly 0.1 * (k + 1).
    for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 50; ++i) rec.push_back(0.1f * (k + 1) * (i % 2 ? 1.0f : -1.0f));
    rec.push_back(0.99f);  // a short rest: left out of the windows and of the peak
    auto db = [](double a) { return 20.0 * std::log10(a); };
    struct Case {
        const char* what;
        double end_s;
        std::vector<double> events;
        int count;
        double median, min, max;
    };
    // The median is the sorted entry at count / 2. Ten windows give entry 5, level 0.6. An end of
    // 0.3 s keeps the centres 0.025 to 0.275, six windows, and entry 3 is 0.4. The event leaves
    // windows 0, 1, 2 and 9, and entry 2 of 0.1, 0.2, 0.3, 1.0 is 0.3.
    const std::vector<Case> cases = {
        {"all quiet, even count: upper middle", 1.0, {}, 10, db(0.6), db(0.1), db(1.0)},
        {"end cuts the last windows", 0.3, {}, 6, db(0.4), db(0.1), db(0.6)},
        // An event at 0.2 s silences centres in (0.15, 0.45): windows 3..8.
        {"event window", 1.0, {0.2}, 4, db(0.3), db(0.1), db(1.0)},
        {"nothing quiet", 0.0, {}, 0, -999.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MasterRec::Quiet q = MasterRec::quiet_levels(rec, sr, c.end_s, c.events);
        // The peak covers all full windows, quiet or not, so it stays 1.0 even in the case where
        // no window is quiet.
        EXPECT_NEAR(q.peak, 1.0, 1e-6);
        EXPECT_EQ(q.count, c.count);
        EXPECT_NEAR(q.median, c.median, 1e-4);
        EXPECT_NEAR(q.min, c.min, 1e-4);
        EXPECT_NEAR(q.max, c.max, 1e-4);
    }
    // An empty recording has no window at all: the median falls back to -999 and the peak to 0.
    const MasterRec::Quiet none = MasterRec::quiet_levels({}, 44100, 5.0, {});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.peak, 0.0);
    EXPECT_EQ(none.median, -999.0);
}

TEST_F(UserDir, MasterRecRecordsTheShot) {
    struct Case {
        const char* what;
        MasterRec::Options opt;
    };
    // The order matters: the comparison at the end takes entry 0 as the run without ambience and
    // entry 1 as the run with it. Level -1 leaves the sound bank's own setting, and the second
    // path lies in folders that do not exist yet.
    const std::vector<Case> cases = {
        {"default path, bank's own level", {"", false, -1}},
        {"level 0 with ambience", {(home / "new" / "dir" / "m.wav").string(), true, 0}},
    };
    std::vector<double> medians;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        const std::string out = captured([&](std::FILE* f) { return MasterRec::run(c.opt, f); }, &status);
        EXPECT_EQ(status, 0) << out;
        const std::vector<std::string> l = lines_of(out);
        ASSERT_EQ(l.size(), 3u) << out;
        EXPECT_EQ(l[0].rfind("mix_rate=44100 recorded_s=", 0), 0u) << l[0];
        double peak = 0, peak_db = 0, median = 0;
        int quiet = 0;
        // sscanf answers how many values it filled, so 4 proves both the fixed words and the four
        // numbers up to the median.
        ASSERT_EQ(
            std::sscanf(l[1].c_str(), "master peak=%lf (%lf dBFS)  quiet windows=%d  quiet RMS median=%lf",
                        &peak, &peak_db, &quiet, &median),
            4)
            << l[1];
        EXPECT_GT(peak, 0.05);
        EXPECT_LE(peak, 1.0);
        EXPECT_GT(quiet, 0);
        medians.push_back(median);
        EXPECT_EQ(l[2].rfind("dc=", 0), 0u);
        const std::string path =
            c.opt.path.empty() ? (home / "carom" / "sound_analysis" / "master.wav").string() : c.opt.path;
        WavData w;
        ASSERT_TRUE(Wav::read(path, w)) << path;
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.channels, 1);
        // More than 44100 frames at 44100 Hz means that over a second was recorded.
        EXPECT_GT(w.frame_count(), 44100);
    }
    // The room ambience, on from the first frame, fills the quiet between the contacts.
    EXPECT_GT(medians[1], medians[0] + 10.0);
}

TEST_F(UserDir, MasterRecCommandLineErrors) {
    fs::create_directories(home / "blocker");
    std::ofstream(home / "blocker" / "file") << "x";
    struct Case {
        std::string args;
        int status;
        const char* text;
    };
    // The first case fails on the folder, since a plain file stands in its path, and gives 1; the
    // second has one argument too many and gives 2.
    const std::vector<Case> cases = {
        {"master-rec " + (home / "blocker" / "file" / "m.wav").string(), 1, "[소리] 폴더를 만들 수 없어요"},
        {"master-rec a.wav off 1 extra", 2, "[소리] 사용법"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        int status = -1;
        const std::string out = run_cli(c.args, "XDG_DATA_HOME=" + home.string(), &status);
        EXPECT_EQ(status, c.status) << out;
        // The message may stand anywhere in the output, so lines printed before it do not fail the
        // case.
        EXPECT_NE(out.find(c.text), std::string::npos) << out;
    }
}
