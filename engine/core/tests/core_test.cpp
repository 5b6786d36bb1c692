/*
 * Checks the core helpers with GoogleTest: command lines, config files, paths, JSON, frame pacing,
 * random numbers, the worker thread, angles and the clock. Many tests run a table of cases through
 * one loop and stream the case's input into the failure message, so a failing row can be told from
 * the others. Tests that leave files on disk do so in a TempDir of their own, so they do not
 * depend on each other's files or order.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/angle.h"
#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/core/config_file.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/rng.h"
#include "engine/core/usage.h"
#include "engine/core/worker.h"

namespace fs = std::filesystem;

namespace {

// Makes a fresh folder under /tmp and removes it with its content at the end of the scope, also
// when a failed ASSERT returns early from the test.
struct TempDir {
    fs::path dir;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/carom-core-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights come back first, since a folder without them could not be emptied. The
        // error codes keep the destructor from throwing.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& n) const { return (dir / n).string(); }
};

}  // namespace

TEST(Args, Table) {
    struct Case {
        std::vector<std::string> in;
        std::string key;
        bool present;
        std::string value;
    };
    // The rows fix these rules: the last of a repeated key wins, only the first "=" splits
    // ("--name=a=b" gives "a=b"), a bare key reads as "1", and an argument with an empty key is
    // not kept.
    const std::vector<Case> cases = {
        {{"--practice"}, "practice", true, "1"},
        {{"--speed=2.5"}, "speed", true, "2.5"},
        {{"--speed=1", "--speed=3"}, "speed", true, "3"},
        {{"--name=a=b"}, "name", true, "a=b"},
        {{"--empty="}, "empty", true, ""},
        {{"plain"}, "plain", true, "1"},
        {{"speed=2"}, "speed", true, "2"},
        {{"--=x"}, "", false, ""},
        {{"--"}, "", false, ""},
    };
    for (const auto& c : cases) {
        Args a = Args::from(c.in);
        EXPECT_EQ(a.has(c.key), c.present) << c.in[0];
        if (c.present) {
            EXPECT_EQ(a.get(c.key), c.value) << c.in[0];
        }
    }
    // Once a lone "--" is present, only the arguments after it count, so engine-thing must be
    // absent while speed and target are read.
    const char* argv[] = {"carom", "--engine-thing", "--", "--speed=abc", "--target=12"};
    Args p = Args::parse(5, const_cast<char**>(argv));
    EXPECT_FALSE(p.has("engine-thing"));
    EXPECT_EQ(p.get_double("speed", 1.0), 1.0);  // text is not a number
    EXPECT_EQ(p.get_int("target", 10), 12);
    // "inf" and "nan" are numbers to the C library's parsers, yet here they must give the default.
    EXPECT_EQ(Args::from({"--v=inf"}).get_double("v", 7.0), 7.0);
    EXPECT_EQ(Args::from({"--v=nan"}).get_double("v", 7.0), 7.0);
}

TEST(Usage, HelpBeforeALoneDashDashAndEveryKeyKnown) {
    struct Case {
        std::vector<const char*> argv;
        bool help;
        int status;  // of check() with the keys "size" and, from the second list, "fixed-step"
        const char* line;
    };
    // The help flag and the status are tested apart. check() does not know "--help" and refuses it
    // even in the rows where wants_help is true; it is screen() that asks for help first.
    const std::vector<Case> cases = {
        {{"p", "--help"}, true, Usage::BAD_STATUS, "알 수 없는 인자: --help"},
        {{"p", "--size=3", "-h"}, true, Usage::BAD_STATUS, "알 수 없는 인자: -h"},
        {{"p", "--", "--help"}, false, Usage::BAD_STATUS, "알 수 없는 인자: --help"},
        {{"p", "--size=3", "--fixed-step"}, false, Usage::GO_ON, ""},
        {{"p", "--sizes=3"}, false, Usage::BAD_STATUS, "알 수 없는 인자: --sizes"},
        {{"p", "plain"}, false, Usage::BAD_STATUS, "알 수 없는 인자: --plain"},
        {{"p", "--=3"}, false, Usage::BAD_STATUS, "알 수 없는 인자: --=3"},
    };
    const Usage u("사용법: p [--size=N]\n");
    const std::string_view more[] = {"fixed-step"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[1]);
        char** argv = const_cast<char**>(c.argv.data());
        const int argc = static_cast<int>(c.argv.size());
        EXPECT_EQ(Usage::wants_help(argc, argv), c.help);
        // The capture starts just before check() and ends right after it, so it holds nothing but
        // what check() printed.
        testing::internal::CaptureStdout();
        EXPECT_EQ(u.check(Args::parse(argc, argv), {"size"}, more), c.status);
        const std::string out = testing::internal::GetCapturedStdout();
        // A refusal prints its line, a newline and the whole usage; going on prints nothing at
        // all.
        EXPECT_EQ(out, c.status == Usage::GO_ON ? "" : std::string(c.line) + "\n" + u.text());
    }
}

TEST(ConfigFile, RoundTripAndTypes) {
    TempDir t;
    ConfigFile c;
    // The quote, the backslash and the newline each have a meaning in the file's text, so they
    // survive only if saving escapes them and loading undoes it.
    c.set_string("game", "name", "홍길동 \"q\" \\ back\nslash");
    c.set_double("game", "e", 0.35);
    c.set_int("game", "n", 7);
    c.set_bool("game", "on", true);
    // A NaN must not reach the file: after loading, the key is absent and keys() below does not
    // list it.
    c.set_double("game", "bad", std::nan(""));
    // The key itself holds a space, "=" and brackets, the marks that otherwise split a line or
    // open a section.
    c.set_string("other", "weird key=[x]", "v");
    ASSERT_TRUE(c.save(t.file("a.cfg"))) << c.error();

    ConfigFile r;
    ASSERT_TRUE(r.load(t.file("a.cfg"))) << r.error();
    EXPECT_EQ(r.get_string("game", "name", ""), "홍길동 \"q\" \\ back\nslash");
    EXPECT_DOUBLE_EQ(r.get_double("game", "e", 0), 0.35);
    EXPECT_EQ(r.get_int("game", "n", 0), 7);
    EXPECT_TRUE(r.get_bool("game", "on", false));
    EXPECT_FALSE(r.has("game", "bad"));
    EXPECT_EQ(r.get_string("other", "weird key=[x]", ""), "v");
    // Wrong type reads as the default.
    EXPECT_EQ(r.get_double("game", "name", 1.5), 1.5);
    EXPECT_EQ(r.get_string("game", "n", "d"), "d");
    // Keys come back in the order they were first set, not sorted.
    EXPECT_EQ(r.keys("game"), (std::vector<std::string>{"name", "e", "n", "on"}));
}

TEST(ConfigFile, RealsKeepADecimalPointIntegersDoNot) {
    struct Case {
        double real;
        const char* text;
    };
    // A whole real gets ".0" so that it reads back as a real, while 1e20 needs none because its
    // exponent already marks it as one.
    const std::vector<Case> cases = {{1.0, "v=1.0"}, {0.35, "v=0.35"}, {-2.0, "v=-2.0"}, {1e20, "v=1e+20"}};
    for (const auto& c : cases) {
        ConfigFile f;
        f.set_double("s", "v", c.real);
        EXPECT_NE(f.to_text().find(c.text), std::string::npos) << f.to_text();
        ConfigFile r;
        ASSERT_TRUE(r.parse(f.to_text()));
        // The comparison is exact on purpose: the written text must carry enough digits to give
        // back the same double.
        EXPECT_EQ(r.get_double("s", "v", 0), c.real);
    }
    ConfigFile i;
    i.set_int("s", "n", 3);
    // The newline in the searched text matters, since "n=3" alone would also be found in "n=3.0".
    EXPECT_NE(i.to_text().find("n=3\n"), std::string::npos);
    // A real read from a file is written back as a real, an integer as an integer.
    ConfigFile k;
    ASSERT_TRUE(k.parse("[s]\na=2.0\nb=7\n"));
    EXPECT_NE(k.to_text().find("a=2.0"), std::string::npos);
    EXPECT_NE(k.to_text().find("b=7\n"), std::string::npos);
}

TEST(ConfigFile, TextCannotInjectKeysOrSections) {
    ConfigFile c;
    // Written without escapes, this value would close its own quote, open a section "evil" and set
    // admin there.
    c.set_string("s", "nick", "x\"\n[evil]\nadmin=true");
    ConfigFile r;
    ASSERT_TRUE(r.parse(c.to_text()));
    EXPECT_EQ(r.sections(), std::vector<std::string>{"s"});
    EXPECT_EQ(r.keys("s"), std::vector<std::string>{"nick"});
    EXPECT_EQ(r.get_string("s", "nick", ""), "x\"\n[evil]\nadmin=true");
}

TEST(ConfigFile, DamagedAndNonFinite) {
    struct Case {
        const char* text;
        bool ok;
        double e;  // value of [g] e read with default 9
    };
    // A false result does not mean nothing was read: with a garbage line in the middle, e=0.25
    // after it still counts. A key before any section, a broken header and a number too large for
    // a double (1e999) leave the default 9.
    const std::vector<Case> cases = {
        {"[g]\ne=0.5\n", true, 0.5},
        {"[g]\ne=nan\n", false, 9},
        {"[g]\ne=inf\n", false, 9},
        {"[g]\ne=1e999\n", false, 9},
        {"[g]\ngarbage line\ne=0.25\n", false, 0.25},
        {"e=0.5\n", false, 9},
        {"[g\ne=0.5\n", false, 9},
        {"[g]\ne=\"unterminated\n", false, 9},
        {"\x01\x02\xff\xfe", false, 9},
        {"", true, 9},
    };
    for (const auto& c : cases) {
        ConfigFile f;
        EXPECT_EQ(f.parse(c.text), c.ok) << c.text;
        EXPECT_EQ(f.get_double("g", "e", 9), c.e) << c.text;
    }
    ConfigFile missing;
    EXPECT_FALSE(missing.load("/nonexistent/dir/x.cfg"));
    EXPECT_FALSE(missing.error().empty());
}

TEST(ConfigFile, AnySectionNameKeepsItsKeys) {
    // Names that differ only in characters the bracket line cannot hold bare must stay apart.
    const std::vector<std::string> names = {"a]b",    "a[b", "a_b", "a\nb",       "a\rb",    "[ab]",
                                            "\"ab\"", "\"",  "",    "플레이어 1", " padded "};
    // Each section stores its own index, so two names that became one on writing would show up as
    // a wrong number as well as a shorter section list.
    ConfigFile c;
    for (size_t i = 0; i < names.size(); ++i) c.set_int(names[i], "v", static_cast<int>(i));
    ConfigFile r;
    ASSERT_TRUE(r.parse(c.to_text())) << r.error() << "\n" << c.to_text();
    EXPECT_EQ(r.sections(), names);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(r.get_int(names[i], "v", -1), static_cast<int>(i)) << names[i];
    // Plain names stay bare, as older files have them.
    EXPECT_NE(c.to_text().find("[a_b]\n"), std::string::npos);
    EXPECT_NE(c.to_text().find("[플레이어 1]\n"), std::string::npos);
    // A quoted name with anything after its closing bracket is damaged.
    ConfigFile d;
    EXPECT_FALSE(d.parse("[\"x\"]y\nv=1\n"));
    EXPECT_FALSE(d.has("x", "v"));
}

TEST(ConfigFile, IndexedLookupsAndTheSizeCap) {
    TempDir t;
    // Many keys in many sections read back in order, each once (the lookups are indexed).
    std::string text;
    // The value s * 1000 + k is different for each pair, so a lookup that lands in the wrong place
    // cannot pass: k399 of s49 is 49 * 1000 + 399 = 49399.
    for (int s = 0; s < 50; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 400; ++k)
            text += "k" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\n";
    }
    text += "[s7]\nk3=-1\n";  // a repeated section adds to the first, a repeated key overwrites
    ConfigFile r;
    ASSERT_TRUE(r.parse(text));
    EXPECT_EQ(r.sections().size(), 50u);
    EXPECT_EQ(r.keys("s7").size(), 400u);
    EXPECT_EQ(r.get_int("s7", "k3", 0), -1);
    EXPECT_EQ(r.get_int("s49", "k399", 0), 49399);
    // Removing the first key moves the others forward, so k399 must still be found afterwards.
    // Setting k0 again then adds it at the end instead of in its old place.
    r.erase("s7", "k0");
    EXPECT_EQ(r.keys("s7").front(), "k1");
    EXPECT_EQ(r.get_int("s7", "k399", 0), 7399);
    r.set_int("s7", "k0", 5);
    EXPECT_EQ(r.keys("s7").back(), "k0");

    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool missing;
    };
    // make prepares whatever should lie at the given path. The oversized file begins with a valid
    // e=0.5, so reading the default 9 below shows that none of it was taken in.
    const std::vector<Case> cases = {
        {"over the cap",
         [](const std::string& p) {
             std::string big = "[g]\ne=0.5\n";
             while (big.size() <= ConfigFile::MAX_BYTES) big += "pad=1\n";
             ASSERT_TRUE(Paths::atomic_write(p, big));
         },
         false},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, false},
        {"no file", [](const std::string&) {}, true},
    };
    for (const auto& c : cases) {
        const std::string p = t.file(std::string(c.what) + ".cfg");
        c.make(p);
        ConfigFile f;
        // An earlier value is put in first, so the empty section list after the failed load proves
        // that load drops the old content.
        f.set_int("old", "v", 1);
        EXPECT_FALSE(f.load(p)) << c.what;
        EXPECT_EQ(f.missing(), c.missing) << c.what;
        EXPECT_NE(f.error().find(p), std::string::npos) << c.what << ": " << f.error();
        EXPECT_TRUE(f.sections().empty()) << c.what;
        EXPECT_EQ(f.get_double("g", "e", 9), 9) << c.what;
        // A writer may start afresh only where there is no file at all.
        EXPECT_EQ(f.load_for_update(p), c.missing) << c.what;
    }
    // Damaged lines: the rest reads, yet a writer must leave the file alone.
    ASSERT_TRUE(Paths::atomic_write(t.file("damaged.cfg"), "[g]\ne=0.5\n%%% not a line\n"));
    ConfigFile damaged;
    EXPECT_FALSE(damaged.load_for_update(t.file("damaged.cfg")));
    EXPECT_EQ(damaged.get_double("g", "e", 9), 0.5);
    // At the cap a file still reads.
    std::string fits = "[g]\ne=0.5\n";
    // Newlines fill the file to exactly MAX_BYTES: blank lines are valid, and the cap itself is
    // still allowed.
    fits += std::string(ConfigFile::MAX_BYTES - fits.size(), '\n');
    ASSERT_TRUE(Paths::atomic_write(t.file("fits.cfg"), fits));
    ConfigFile f;
    EXPECT_TRUE(f.load(t.file("fits.cfg"))) << f.error();
    EXPECT_FALSE(f.missing());
    EXPECT_EQ(f.get_double("g", "e", 9), 0.5);
    EXPECT_TRUE(f.load_for_update(t.file("fits.cfg")));
}

TEST(ConfigFile, FailedSaveKeepsOldFile) {
    TempDir t;
    ConfigFile c;
    c.set_int("g", "v", 1);
    ASSERT_TRUE(c.save(t.file("s.cfg")));
    // A file-size limit makes the write fail part-way, for any user (root too).
    c.set_string("g", "big", std::string(64 * 1024, 'x'));
    c.set_int("g", "v", 2);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Crossing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, write reports an error instead.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old value can be put back without special rights.
    // 4096 bytes is far below the 64 KiB value being saved.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are back, so that
    // the limit does not touch the test's own output or later tests.
    bool saved = c.save(t.file("s.cfg"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(c.error().empty());
    ConfigFile r;
    ASSERT_TRUE(r.load(t.file("s.cfg")));
    // The value is the 1 of the first save, not the 2 that was set before the failed one.
    EXPECT_EQ(r.get_int("g", "v", 0), 1);
    EXPECT_FALSE(r.has("g", "big"));
    int n = 0;
    for (auto& e : fs::directory_iterator(t.dir)) n += e.is_regular_file();
    EXPECT_EQ(n, 1);  // the temporary file was removed
}

TEST(Paths, AtomicWriteIntoMissingFolderFails) {
    std::string err;
    EXPECT_FALSE(Paths::atomic_write("/nonexistent-carom/x/y.cfg", "data", &err));
    EXPECT_FALSE(err.empty());
    TempDir t;
    ASSERT_TRUE(Paths::atomic_write(t.file("tok"), "secret", nullptr, 0600));
    struct stat st {};
    ASSERT_EQ(::stat(t.file("tok").c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary files are left behind.
    int n = 0;
    for (auto& e : fs::directory_iterator(t.dir)) n += e.is_regular_file();
    // The one file counted is "tok" itself.
    EXPECT_EQ(n, 1);
}

TEST(Json, NeverThrows) {
    bool ok = true;
    // ok starts as true, so the false below must have been written by parse.
    Json::Value bad = Json::parse("{\"a\":", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(bad.is_null());
    Json::Value j =
        Json::parse(R"({"n": 3.7, "s": "x", "b": true, "big": 1e300, "neg": -5, "arr": [1]})", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Json::num(j, "n", 0), 3.7);
    EXPECT_EQ(Json::num(j, "s", 1.5), 1.5);
    EXPECT_EQ(Json::integer(j, "n", 0), 3);
    // 1e300 is a valid number but fits no integer type, so the default comes back.
    EXPECT_EQ(Json::integer(j, "big", -1), -1);
    EXPECT_EQ(Json::integer(j, "neg", 0, 0, 10), 0);
    EXPECT_EQ(Json::str(j, "n", "d"), "d");
    EXPECT_TRUE(Json::boolean(j, "b", false));
    // Looking up a key in an array, which has none, gives the default as well.
    EXPECT_EQ(Json::num(j["arr"], "x", 2.0), 2.0);
    // The bytes ff and fe never occur in valid UTF-8, and dump must still cope with them.
    Json::Value u = std::string("ok \xff\xfe end");
    EXPECT_NO_THROW(Json::dump(u));
}

TEST(Json, NestingDeeperThanOurFilesIsDamaged) {
    // Wraps a 1 in depth pairs: nested(2, "[", "]") gives "[[1]]".
    auto nested = [](int depth, const char* open, const char* close) {
        std::string t;
        for (int i = 0; i < depth; ++i) t += open;
        t += "1";
        for (int i = 0; i < depth; ++i) t += close;
        return t;
    };
    struct Case {
        std::string text;
        bool ok;
    };
    // MAX_DEPTH itself is allowed and one more is not. A depth of 100000 could exhaust the stack
    // of a parser that calls itself for each level, so it has to be refused before that.
    const std::vector<Case> cases = {
        {nested(Json::MAX_DEPTH, "[", "]"), true},
        {nested(Json::MAX_DEPTH + 1, "[", "]"), false},
        {nested(Json::MAX_DEPTH + 1, "{\"a\":", "}"), false},
        {nested(100000, "[", "]"), false},
        {"{\"fits\": " + nested(100000, "[", "]") + "}", false},
        // Brackets inside texts are not nesting, escaped quotes included.
        {"{\"s\": \"" + nested(1000, "[", "]") + "\\\"" + nested(1000, "{", "}") + "\"}", true},
        // Many siblings are not depth.
        {"[" +
             [] {
                 std::string t;
                 // Ten thousand siblings, each two deep inside the outer array: a counter that
                 // failed to go down at closing brackets would refuse this text.
                 for (int i = 0; i < 10000; ++i) t += i ? ",[[1]]" : "[[1]]";
                 return t;
             }() +
             "]",
         true},
    };
    for (const auto& c : cases) {
        // ok starts as the wrong answer, so a parse that leaves it alone fails the case.
        bool ok = !c.ok;
        Json::Value v = Json::parse(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text.substr(0, 40);
        if (!c.ok) {
            EXPECT_TRUE(v.is_null());
        }
    }
}

TEST(FramePacer, NeverFasterThanTheDisplayAtMostSixtyWithoutVsync) {
    struct IntervalCase {
        bool vsync;
        double hz;
        double want;
    };
    // With vsync the interval follows the display. Without it the slower of the display and 60 Hz
    // counts, so 144 gives 1/60 and 30 gives 1/30. A rate of 0 or NaN is taken as 60.
    for (const IntervalCase& c : std::vector<IntervalCase>{{true, 144, 1.0 / 144},
                                                           {true, 60, 1.0 / 60},
                                                           {true, 0, 1.0 / 60},
                                                           {false, 144, 1.0 / 60},
                                                           {false, 30, 1.0 / 30},
                                                           {false, 0, 1.0 / 60},
                                                           {true, std::nan(""), 1.0 / 60}})
        EXPECT_DOUBLE_EQ(FramePacer::interval(c.vsync, c.hz), c.want) << c.vsync << " " << c.hz;

    // Frames shown at these times (seconds, 10 ms frames), and the wait the pacer asks for after each.
    struct Step {
        double now, wait;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const double I = 0.1;
    // In the steady case frames are due at 0.10, 0.20 and 0.30, so a frame that ends 0.01 after
    // one due time waits 0.09 for the next. After the late frame at 0.35 the due times count from
    // there: 0.36 waits until 0.45.
    const std::vector<Case> cases = {
        {"steady", {{0.00, 0.0}, {0.01, 0.09}, {0.11, 0.09}, {0.21, 0.09}}},
        {"a frame that took longer than an interval starts the rhythm again",
         {{0.00, 0.0}, {0.01, 0.09}, {0.35, 0.0}, {0.36, 0.09}}},
        {"a clock that jumps back starts again", {{5.00, 0.0}, {5.01, 0.09}, {1.00, 0.0}, {1.01, 0.09}}},
    };
    for (const auto& c : cases) {
        // The pacer remembers the rhythm between calls, so each case needs a new one and its steps
        // must run in order.
        FramePacer p;
        for (const Step& s : c.steps)
            EXPECT_NEAR(p.wait(s.now, I), s.wait, 1e-12) << c.what << " at " << s.now;
    }
    FramePacer p;
    p.wait(0.0, I);
    EXPECT_EQ(p.wait(0.01, 0.0), 0.0);  // no interval: no pacing
}

TEST(Rng, SeededAndGaussian) {
    Rng a(42), b(42);
    // A hundred draws take turns between newly made values and stored spares, so both paths are
    // compared.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.gauss(), b.gauss());
    Rng r(7);
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double g = r.gauss(1.0, 2.0);
        sum += g;
        sq += g * g;
    }
    // The variance is the mean of the squares less the square of the mean. With sd 2 and 20000
    // draws the mean strays by about 2 / sqrt(20000) = 0.014, well inside the tolerance of 0.05,
    // and the fixed seed makes each run the same.
    double mean = sum / n, var = sq / n - mean * mean;
    EXPECT_NEAR(mean, 1.0, 0.05);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.05);
    for (int i = 0; i < 1000; ++i) {
        auto v = r.range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 3);
        double u = r.uniform();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 1), 5);
}

TEST(Worker, StartJoinAndRestart) {
    std::atomic<int> runs{0};
    {
        Worker w;
        EXPECT_TRUE(w.start([&] { runs++; }));
        // The refusal does not depend on timing: even if the first function has already returned,
        // its thread still has to be joined.
        EXPECT_FALSE(w.start([&] { runs++; }));  // held until joined
        w.join();
        EXPECT_FALSE(w.is_alive());
        EXPECT_TRUE(w.start([&] { runs++; }));
    }  // joins on destroy
    // The refused start must not have run, which leaves two. The worker's destructor has joined by
    // now, so the count is final.
    EXPECT_EQ(runs.load(), 2);
}

// The game screen's aim display, zu's aim arc and the plan's aim difference all wrap with it: the edges
// at half a turn are part of what they draw.
TEST(Angle, Wrap180KeepsItsEdges) {
    struct Case {
        double in, out;
    };
    // The range includes -180 and leaves out 180, so 180 and 540 both give -180, and 725.25 less
    // two turns is 5.25. The last row is the one exception, caused by rounding.
    const Case cases[] = {
        {0.0, 0.0},
        {179.5, 179.5},
        {180.0, -180.0},
        {-180.0, -180.0},
        {190.0, -170.0},
        {-190.0, 170.0},
        {540.0, -180.0},
        {-900.0, -180.0},
        {725.25, 5.25},
        {-179.75, -179.75},
        {std::nextafter(-180.0, -360.0), 180.0},  // the turn added rounds up to 360
    };
    for (const Case& c : cases) EXPECT_EQ(wrap180(c.in), c.out) << c.in;
}

TEST(Clock, FixedStep) {
    Clock c;
    c.set_fixed_step(true);
    EXPECT_EQ(c.msec(), 0);
    // Six steps of 1/60 s make 100 ms.
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(c.tick(), 1.0 / 60.0);
    EXPECT_EQ(c.msec(), 100);
    c.tick();
    // Seven frames are 116.67 ms, cut to 116. The time comes from the number of frames; adding up
    // whole milliseconds would give 7 * 16 = 112. With 53 more frames it is 60 frames, exactly
    // 1000 ms.
    EXPECT_EQ(c.msec(), 116);
    c.advance_frames(53);
    EXPECT_EQ(c.msec(), 1000);
}
