// Runs the carom-sim program and checks its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

ToolRun run(const std::vector<std::string>& args) {
    const std::string dir = ::testing::TempDir();
    // Unique per process and call: CTest runs the tests of this program in parallel processes.
    static int calls = 0;
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(++calls);
    const std::string out = dir + "carom_sim_out_" + tag + ".txt",
                      err = dir + "carom_sim_err_" + tag + ".txt";
    // Single quotes keep the shell from treating the semicolons in --balls as command ends; the
    // arguments must not hold a single quote themselves.
    std::string cmd = "'" + std::string(CAROM_SIM_PATH) + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + out + "' 2>'" + err + "'";
    ToolRun r;
    int st = std::system(cmd.c_str());
    // -1 marks a shell that did not exit normally, so it matches neither 0 nor 2.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// getline yields no extra empty entry after the final newline, which the counts from the end rely
// on.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
}

// A valid three-ball shot. Its options come first in the command, so a test can override one by
// appending it again.
const std::vector<std::string> SHOT = {
    "--balls", "-0.71,0.1825;-0.71,0;0.71,0", "--cue", "0", "--aim-deg", "-7.3", "--speed", "4"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

TEST(CaromSim, PrintsEventsDurationAndFinalBalls) {
    ToolRun r = run(SHOT);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = lines(r.out);
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "0.0000 cue strike ball 0 v=4.000");
    // Without --frames or --judge the last four lines are the duration and three balls, hence size
    // - 4. rfind with position 0 tests for a prefix.
    EXPECT_EQ(l[l.size() - 4].rfind("duration ", 0), 0u);
    EXPECT_NE(l[l.size() - 4].find(" truncated 0 miscue 0"), std::string::npos);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l[l.size() - 3 + i].rfind("final ball " + std::to_string(i) + " (", 0), 0u);
    EXPECT_TRUE(r.err.empty());
}

TEST(CaromSim, OptionsInBothFormsAndFrames) {
    ToolRun a = run(with(SHOT, {"--side=0.3", "--vert", "-0.2", "--elev=10", "--cloth", "slow", "--frames"}));
    ASSERT_EQ(a.status, 0) << a.err;
    std::vector<std::string> l = lines(a.out);
    EXPECT_EQ(l.back().rfind("frames ", 0), 0u);
    // Adding 7 skips the word frames and its space to reach the number.
    EXPECT_GT(std::atoi(l.back().c_str() + 7), 10);
    // Each valued option swaps its form against the first run, so equal output shows that --key
    // value and --key=value parse alike.
    ToolRun b = run(with(SHOT, {"--side", "0.3", "--vert=-0.2", "--elev", "10", "--cloth=slow", "--frames"}));
    EXPECT_EQ(a.out, b.out);
    // A side offset of 0.76 is far enough out to be a miscue.
    ToolRun m = run(with(SHOT, {"--side", "0.76"}));
    EXPECT_NE(m.out.find("miscue 1"), std::string::npos);
}

TEST(CaromSim, JsonHoldsEveryEventAtFullPrecision) {
    ToolRun t = run(with(SHOT, {"--cushion-steps", "100"}));
    ToolRun j = run(with(SHOT, {"--cushion-steps", "100", "--json"}));
    ASSERT_EQ(j.status, 0) << j.err;
    ASSERT_EQ(lines(j.out).size(), 1u);
    // With exceptions turned off, bad JSON gives a discarded value that the next line can assert
    // on.
    nlohmann::json d = nlohmann::json::parse(j.out, nullptr, false);
    ASSERT_FALSE(d.is_discarded());
    // The text run has the same settings, so its lines less the duration and three ball lines are
    // the events.
    const size_t events = lines(t.out).size() - 4;
    ASSERT_EQ(d["events"].size(), events);
    EXPECT_EQ(d["events"][0]["type"], 0);
    EXPECT_EQ(d["events"][0]["speed"], 4.0);
    ASSERT_EQ(d["final"].size(), 3u);
    for (const char* k : {"id", "pos", "vel", "ang_vel", "motion"})
        EXPECT_TRUE(d["final"][0].contains(k)) << k;
    EXPECT_EQ(d["truncated"], false);
    EXPECT_EQ(d["miscue"], false);
    // The duration line shows 4 decimals of the same number.
    char buf[64];
    std::snprintf(buf, sizeof buf, "duration %.4f", d["duration"].get<double>());
    EXPECT_NE(t.out.find(buf), std::string::npos);
    // buf + 9 skips the label and its space. The JSON number must differ from the one rounded to 4
    // decimals, which shows that more digits were written.
    EXPECT_NE(d["duration"].get<double>(), std::atof(buf + 9));
}

TEST(CaromSim, BadArgumentsPrintOneUsageLineAndExitTwo) {
    // The rows break different rules: for example cue 2 with only balls 0 and 1, four balls, a
    // centre at 1.5, two centres 0.03 apart, or --side with nothing after it. The rows that append
    // a second --speed to SHOT rely on the later one winning.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--balls", "0,0", "--cue", "0", "--aim-deg", "0"},
        with(SHOT, {"--speed", "fast"}),
        with(SHOT, {"--speed", "-1"}),
        with(SHOT, {"--speed=nan"}),
        {"--balls", "0,0;0.5,0", "--cue", "2", "--aim-deg", "0", "--speed", "1"},
        {"--balls", "0,0,0", "--cue", "0", "--aim-deg", "0", "--speed", "1"},
        {"--balls", "0,0;1,0;0.5,0.5;-0.5,0", "--cue", "0", "--aim-deg", "0", "--speed", "1"},
        {"--balls", "1.5,0", "--cue", "0", "--aim-deg", "0", "--speed", "1"},
        {"--balls", "0,0;0.03,0", "--cue", "0", "--aim-deg", "0", "--speed", "1"},
        with(SHOT, {"--cloth", "velvet"}),
        with(SHOT, {"--cushion-steps", "0"}),
        with(SHOT, {"--cushion-steps", "2.5"}),
        with(SHOT, {"--frames=1"}),
        with(SHOT, {"--colour", "red"}),
        with(SHOT, {"stray"}),
        with(SHOT, {"--side"}),
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c) shown += a + " ";
        ToolRun r = run(c);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
        EXPECT_EQ(lines(r.err).size(), 1u) << shown;
        EXPECT_NE(r.err.find("usage: carom-sim"), std::string::npos) << shown;
    }
}

}  // namespace
