// The AI try's measures and texts, and where the replay's timeline ends: the fullness of the first
// hit from real simulations, the information line of a hit and of a miss, the physics of the try, and
// the end of the timeline for simulations and tracks of different lengths.
#include "lesson/pro_ai_try.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lesson/pro_replay.h"
#include "lesson/pro_shots.h"
#include "physics/billiard_sim.h"
#include "shot/shot_input.h"

namespace {

ProShotRecord layout(std::vector<Vec2> start, int cue = 0) {
    ProShotRecord s;
    s.start = std::move(start);
    s.cue = cue;
    return s;
}

ShotResult shoot(const ProShotRecord& s, double aim_deg, double speed) {
    const double a = aim_deg * M_PI / 180.0;
    return BilliardSim(*ProAiTry::params())
        .simulate_shot(s.start_balls(), s.cue, {std::cos(a), std::sin(a)}, speed, 0.0, 0.0, 0.0);
}

}  // namespace

TEST(ProAiTry, FullnessOfTheFirstHit) {
    const ProShotRecord s = layout({{-0.5, 0.0}, {0.0, 0.5}, {0.5, 0.0}});
    struct Case {
        const char* what;
        double aim;
        double want;  // -1: no ball hit
        double tol;
    };
    const double half = std::asin(2 * 0.03075 * 0.5 / 1.0) * 180.0 / M_PI;  // half-ball aim at red
    const std::vector<Case> cases = {
        {"straight full hit", 0.0, 1.0, 1e-6},
        {"half ball", half, 0.5, 0.02},
        {"half ball, other side", -half, 0.5, 0.02},
        {"straight up and down: no ball", 90.0, -1.0, 0.0},
    };
    for (const Case& c : cases) {
        const ShotResult r = shoot(s, c.aim, 1.5);
        const double got = ProAiTry::first_thickness(r, 0);
        if (c.want < 0) EXPECT_EQ(got, -1.0) << c.what;
        else EXPECT_NEAR(got, c.want, c.tol) << c.what;
    }
    // The yellow ball as cue ball hits nothing on the same layout when it is never struck towards one.
    EXPECT_EQ(ProAiTry::first_thickness(ShotResult{}, 1), -1.0);
}

TEST(ProAiTry, InformationLineOfAHitAndOfAMiss) {
    const ProShotRecord s = layout({{-0.5, 0.0}, {0.0, 0.5}, {0.5, 0.0}});
    struct Case {
        double aim;
        bool search_scored;
        const char* thick;
        const char* result_start;
        const char* result_end;
    };
    const std::vector<Case> cases = {
        {0.0, false, "두께 1.00", "놓침 — ", " (득점 길을 못 찾아 가장 가까운 샷)"},
        {90.0, false, "공을 못 맞힘", "놓침 — ", " (득점 길을 못 찾아 가장 가까운 샷)"},
        {90.0, true, "공을 못 맞힘", "놓침 — ", " (고른 길은 득점이었는데 치는 흔들림으로 놓침)"},
    };
    for (const Case& c : cases) {
        ProAiTry ai;
        ShotPlan p;
        p.aim_deg = c.aim;
        p.power = std::sqrt(1.5 / 8.0);
        ai.plan = p;
        ai.res = shoot(s, c.aim, ShotInput::speed_for_power(p.power));
        ai.thick = ProAiTry::first_thickness(*ai.res, 0);
        ShotPlan r = p;
        r.scored = c.search_scored;
        ai.returned = r;
        const std::string line = ai.info_line(0);
        EXPECT_EQ(line.find("AI: 당점 옆 +0.00 · 위아래 +0.00   "), 0u) << line;
        EXPECT_NE(line.find(c.thick), std::string::npos) << line;
        EXPECT_NE(line.find("속도 1.5 m/s   큐 기울기 0°   → "), std::string::npos) << line;
        const std::string res = ai.result_text(0);
        EXPECT_EQ(res.find(c.result_start), 0u) << res;
        EXPECT_EQ(res.substr(res.size() - std::string(c.result_end).size()), c.result_end) << res;
    }
    ProAiTry none;
    EXPECT_EQ(none.result_text(0), "");
    EXPECT_EQ(none.info_line(0), "");
    EXPECT_EQ(none.speed(), 0.0);
}

TEST(ProAiTry, PlaysOnTheFastClothWithTheGameCushionFriction) {
    auto p = ProAiTry::params();
    EXPECT_EQ(p->mu_cushion, 0.14);
    EXPECT_EQ(p->cloth.name, ClothParams::fast().name);
    // Each call builds its own set: a search never shares what the next simulation gets.
    EXPECT_NE(ProAiTry::params().get(), p.get());
}

TEST(ProReplayViewer, TimelineEndsAtTheLongerOfShotAndTrackAtMostTenSeconds) {
    struct Case {
        double sim;    // duration of the simulated shot
        double track;  // last real sample
        double dt;     // strike time on the recording's clock
        double want;
    };
    const std::vector<Case> cases = {
        {12.0, 8.0, 0.0, 10.0},  // a long simulation is cut at 10 s
        {3.0, 8.0, 0.5, 7.5},    // the track outlasts the simulation: until R - dt
        {3.0, 2.0, 0.4, 3.0},   {0.0, 0.0, 0.0, 0.0}, {2.0, 30.0, 1.0, 10.0},
    };
    for (const Case& c : cases) {
        ProReplayViewer v;
        ProShotRecord s = layout({{-0.5, 0.0}, {0.0, 0.5}, {0.5, 0.0}});
        s.fits = Json::Value::object();
        s.fits["0.14"] = {{"dt", c.dt}};
        s.t = {0.0, c.track};
        s.pos.resize(2);
        v.shot = s;
        ShotResult r;
        r.duration = c.sim;
        v.res = r;
        EXPECT_DOUBLE_EQ(v.end_time(), c.want) << c.sim << " " << c.track << " " << c.dt;
        // In "ai" mode the AI's result decides once there is one.
        v.mode = "ai";
        EXPECT_DOUBLE_EQ(v.end_time(), c.want);
        ShotResult ai;
        ai.duration = 9.0;
        v.ai.res = ai;
        EXPECT_DOUBLE_EQ(v.end_time(), std::min(std::max(9.0, c.track - c.dt), 10.0));
    }
}
