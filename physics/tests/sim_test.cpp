// Polynomial root search, the event loop, shot results and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "physics/billiard_sim.h"
#include "physics/collisions.h"
#include "physics/poly_roots.h"
#include "physics/shot_event.h"
#include "physics/shot_result.h"

namespace {

// Tests the chain from root finding to replay: PolyRoots finds when a polynomial first drops to
// zero, BilliardSim turns strikes, phase ends and contacts into a time-ordered event list, and
// ShotResult answers state queries and builds frames. Shots start either through simulate_shot(),
// which strikes a ball first, or through run(), which takes balls already in motion. Snapshots
// kept in the result are the source for ball_at(), state_at() and build_frames(). The last cases
// cover event text and quaternion arithmetic.
constexpr double R = BilliardConst::R;
constexpr double G = BilliardConst::G;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int SLIDING = BilliardConst::MOTION_SLIDING;
constexpr int ROLLING = BilliardConst::MOTION_ROLLING;
constexpr int STOPPED = BilliardConst::MOTION_STOPPED;

// Builds a ball at rest with the default orientation. The id is separate from the slot, which is
// the position in the list passed to the simulator; strikes and state queries use the slot.
BallState at(int id, double x, double y) {
    BallState s;
    s.id = id;
    s.pos = {x, y};
    return s;
}

// ---- PolyRoots -----------------------------------------------------------------------------------

TEST(PolyRoots, EvalAndDeriv) {
    const std::vector<double> c = {1, -3, 0, 2};  // 1 - 3t + 2t^3
    // Coefficients run from the constant term upward, so this is 1 - 3*2 + 2*8 = 11. An empty list
    // is the zero polynomial, and the derivative of a constant is such a list.
    EXPECT_EQ(PolyRoots::eval(c, 2.0), 11.0);
    EXPECT_EQ(PolyRoots::eval({}, 2.0), 0.0);
    EXPECT_EQ(PolyRoots::deriv(c), (std::vector<double>{-3, 0, 6}));
    EXPECT_TRUE(PolyRoots::deriv({5}).empty());
}

// Roots are wanted strictly between lo and hi, in rising order, and just where the sign flips. The
// double root of (t-1)^2 touches zero without crossing, so it is absent. The flat line has a
// leading coefficient of 0 and must not lead to a division by it.
TEST(PolyRoots, SignChanges) {
    struct Case {
        const char* name;
        std::vector<double> c;
        double lo, hi;
        std::vector<double> roots;
    };
    const std::vector<Case> cases = {
        {"constant", {3}, -1, 1, {}},
        {"linear inside", {-1, 2}, 0, 1, {0.5}},
        {"linear at an end is not inside", {-1, 1}, 0, 1, {}},
        {"flat linear", {1, 0}, 0, 1, {}},
        {"two roots of t^2 - 1", {-1, 0, 1}, -2, 2, {-1, 1}},
        {"double root does not change sign", {1, -2, 1}, 0, 2, {}},
        {"cubic (t-1)(t-2)(t-3)", {-6, 11, -6, 1}, 0, 4, {1, 2, 3}},
        {"quartic (t^2-1)(t^2-4)", {4, 0, -5, 0, 1}, -3, 3, {-2, -1, 1, 2}},
        {"sextic (t^2-1)(t^2-4)(t^2-9)", {-36, 0, 49, 0, -14, 0, 1}, 0, 4, {1, 2, 3}},
    };
    for (const Case& k : cases) {
        std::vector<double> r = PolyRoots::sign_changes(k.c, k.lo, k.hi);
        // Stops the test on a wrong count, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(r.size(), k.roots.size()) << k.name;
        for (size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(r[i], k.roots[i], 1e-12) << k.name;
    }
}

// The search wants the first time a positive value reaches zero, as when a gap closes. A start at
// or below zero is not a fall: t^4 - 5t^2 + 4 at 1.5 is about -2.2 and then rises through 2, so
// the answer is infinity. From 0.5 it starts positive and falls at 1.
TEST(PolyRoots, FirstFalling) {
    struct Case {
        const char* name;
        std::vector<double> c;
        double lo, hi, expect;
        // The default suits simple roots; the grazing case sets a wider one.
        double tol = 1e-12;
    };
    const std::vector<Case> cases = {
        {"1 - t on [0, 0.5]", {1, -1}, 0, 0.5, INF},
        {"hi below lo", {1, -1}, 2, 0, INF},
        {"hi equal lo", {1, -1}, 1, 1, INF},
        {"starts at or below zero", {-1, 1}, 0, 2, INF},
        {"rising only", {1, 1, 1}, 0, 5, INF},
        // Near a double root the evaluated value reaches 0 about sqrt(eps) early.
        {"graze of (t-1)^2 counts", {1, -2, 1}, 0, 2, 1.0, 2e-8},
        {"first of two roots", {2, -3, 1}, 0, 5, 1.0},
        {"negative then rising", {4, 0, -5, 0, 1}, 1.5, 3, INF},
        {"quartic's first fall", {4, 0, -5, 0, 1}, 0.5, 3, 1.0},
        {"quartic from the far left", {4, 0, -5, 0, 1}, -2.5, 3, -2.0},
        {"sextic (t^2-1)(t^2-4)(t^2-9)", {-36, 0, 49, 0, -14, 0, 1}, 1.5, 4, 2.0},
    };
    for (const Case& k : cases) {
        double t = PolyRoots::first_falling(k.c, k.lo, k.hi);
        // Infinity means that no fall was found and is compared exactly, since the distance
        // between two infinities is not a number.
        if (k.expect == INF) {
            EXPECT_EQ(t, INF) << k.name;
        } else {
            EXPECT_NEAR(t, k.expect, k.tol) << k.name;
            // Near the root alone is not enough: the value at the returned time must already be
            // zero or negative, so a contact is never reported while a gap remains.
            EXPECT_LE(PolyRoots::eval(k.c, t), 0.0) << k.name << ": the returned time is never early";
        }
    }
    // The crossing of 1 - t is found at 1 or one step of the reals after it.
    double t = PolyRoots::first_falling({1, -1}, 0, 2);
    EXPECT_GE(t, 1.0);
    EXPECT_LE(t, std::nextafter(1.0, 2.0));
}

// ---- the event loop ------------------------------------------------------------------------------

TEST(BilliardSim, SingleBallRunsToRestThroughCushions) {
    BilliardSim sim;
    ShotResult r = sim.simulate_shot({at(0, -1.0, 0.1)}, 0, Vec2{1, 0.2}, 2.0, 0, 0, 0, 0);
    ASSERT_GE(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].type, ShotEvent::CUE_STRIKE);
    EXPECT_EQ(r.events[0].ball_a, 0);
    EXPECT_EQ(r.events[0].pos, (Vec2{-1.0, 0.1}));
    // The aim (1, 0.2) is longer than 1, yet the speed stays 2, so the aim gives a direction and
    // no extra speed.
    EXPECT_NEAR(r.events[0].speed, 2.0, 1e-15);
    EXPECT_EQ(r.events[1].type, ShotEvent::MOTION_CHANGE);
    EXPECT_EQ(r.events[1].motion, ROLLING);
    // The slide ends after about 0.29 s, in which the ball covers less than 0.6 m; starting from x
    // = -1.0 it meets no cushion before that, so this is reliably the second event.
    EXPECT_NEAR(r.events[1].time, 4.0 / (7 * 0.2 * G), 1e-12);
    int cushions = 0;
    for (const ShotEvent& e : r.events) {
        if (e.type == ShotEvent::BALL_CUSHION) {
            ++cushions;
            EXPECT_GT(e.speed, 0.0);
            // The contact point lies on the cushion line.
            EXPECT_TRUE(std::fabs(std::fabs(e.pos.x) - 1.42) < 1e-6 ||
                        std::fabs(std::fabs(e.pos.y) - 0.71) < 1e-6);
        }
    }
    EXPECT_GE(cushions, 1);
    const ShotEvent& last = r.events.back();
    EXPECT_EQ(last.type, ShotEvent::MOTION_CHANGE);
    EXPECT_EQ(last.motion, STOPPED);
    EXPECT_EQ(r.duration, last.time);
    EXPECT_FALSE(r.truncated);
    EXPECT_FALSE(r.miscue);
}

TEST(BilliardSim, BallBallEventNamesLowerSlotAndMidpoint) {
    BilliardSim sim;
    // Ball 1 (slot 1) strikes ball 0 (slot 0) head-on.
    ShotResult r = sim.simulate_shot({at(0, 0.5, 0.0), at(1, -0.5, 0.0)}, 1, Vec2{1, 0}, 3.0, 0, 0, 0, 0);
    const ShotEvent* hit = nullptr;
    for (const ShotEvent& e : r.events)
        if (e.type == ShotEvent::BALL_BALL && !hit) hit = &e;
    ASSERT_NE(hit, nullptr);
    // Slot 1 does the striking, but the event lists the lower slot first, so ball_a does not tell
    // which ball was moving.
    EXPECT_EQ(hit->ball_a, 0);
    EXPECT_EQ(hit->ball_b, 1);
    // At contact the centres are at 0.5 and 0.5 - 2R, so their midpoint is 0.5 - R.
    EXPECT_NEAR(hit->pos.x, 0.5 - R, 1e-9);
    EXPECT_NEAR(hit->pos.y, 0.0, 1e-12);
    EXPECT_GT(hit->speed, 0.0);
    // Fields that do not belong to an event type hold -1.
    EXPECT_EQ(hit->cushion, -1);
    EXPECT_EQ(hit->motion, -1);
}

// A phase end and a contact at the same instant: the phase end is listed first, and the instant
// keeps one snapshot holding the state after both.
TEST(BilliardSim, PhaseEndBeforeContactAtOneInstant) {
    BilliardSim sim;
    // The balls start exactly touching, so their contact is due at time 0 as well. The phase is
    // set by hand because classify() would see no slip and choose rolling, and then there would be
    // no phase end at that instant.
    BallPhys a = BallPhys::at(0, 0, 0), b = BallPhys::at(1, 2 * R, 0);
    a.vx = 1.0;
    a.wy = 1.0 / R;
    a.motion = SLIDING;  // slip already 0: its sliding phase ends at once
    ShotResult r = sim.run({a, b}, 0);
    ASSERT_GE(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].type, ShotEvent::MOTION_CHANGE);
    EXPECT_EQ(r.events[0].time, 0.0);
    EXPECT_EQ(r.events[1].type, ShotEvent::BALL_BALL);
    EXPECT_EQ(r.events[1].time, 0.0);
    // Moving at 1.0, the first ball passes on 0.97 of its speed; a snapshot taken before the
    // impact would show 0 here.
    EXPECT_GT(r.ball_at(1, 0.0).vx, 0.9) << "the snapshot at 0 already holds the impact";
}

TEST(BilliardSim, EventLimitTruncates) {
    PhysicsParams p;
    p.max_events = 5;
    BilliardSim sim(p);
    ShotResult r = sim.simulate_shot({at(0, -1.0, 0.1)}, 0, Vec2{1, 0.2}, 6.0, 0.3, 0, 0, 0);
    EXPECT_TRUE(r.truncated);
    // The strike is not counted against the limit: 5 further events plus the strike make 6.
    EXPECT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.duration, r.events.back().time);
}

TEST(BilliardSim, TimeLimitTruncates) {
    PhysicsParams p;
    p.max_time = 0.5;
    BilliardSim sim(p);
    ShotResult r = sim.simulate_shot({at(0, -1.0, 0.1)}, 0, Vec2{1, 0.2}, 6.0, 0, 0, 0, 0);
    EXPECT_TRUE(r.truncated);
    // A run cut off by time may end at or after the limit, but not before it.
    EXPECT_GE(r.duration, 0.5);
    // After the end of a truncated shot the balls hold their phase-end states; nothing runs back.
    BallPhys late = r.ball_at(0, 1e3), later = r.ball_at(0, 1e6);
    EXPECT_EQ(late.px, later.px);
    EXPECT_EQ(late.py, later.py);
    EXPECT_LT(std::fabs(late.px), 1.42);
    EXPECT_LT(std::fabs(late.py), 0.71);
}

TEST(BilliardSim, MiscueStrikesWeakWithoutSpin) {
    BilliardSim sim;
    ShotResult r = sim.simulate_shot({at(0, 0, 0)}, 0, Vec2{0, 2}, 4.0, 0.76, 0, 0, 0);
    EXPECT_TRUE(r.miscue);
    // An offset of 0.76 lies just past the limit of 0.75, so 0.3 of the speed remains: 4.0 * 0.3 =
    // 1.2, along the aim.
    EXPECT_NEAR(r.events[0].speed, 1.2, 1e-12);
    BallPhys b = r.ball_at(0, 0);
    EXPECT_NEAR(b.vy, 1.2, 1e-12);
    EXPECT_EQ(b.wz, 0.0);
}

TEST(BilliardSim, GivenBallsAreNotChangedAndSharedParamsWork) {
    auto params = std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothParams::fast()));
    BilliardSim a(params), b(params);
    // Both simulators point to the same record; it is shared, not copied.
    EXPECT_EQ(a.params.get(), b.params.get());
    EXPECT_EQ(a.params->cloth.name, "fast");
    std::vector<BallState> balls = {at(0, -0.5, 0), at(1, 0.5, 0.2), at(2, 0.6, -0.3)};
    ShotResult r = a.simulate_shot(balls, 0, Vec2{1, 0.1}, 3.0, 0.2, 0.1, 5, 0);
    EXPECT_EQ(balls[0].pos, (Vec2{-0.5, 0}));
    EXPECT_EQ(balls[0].vel, (Vec2{}));
    EXPECT_EQ(BilliardSim().params->cloth.name, "normal");
    // A null pointer falls back to the default parameters, so params can be dereferenced after
    // this constructor too.
    EXPECT_EQ(BilliardSim(std::shared_ptr<const PhysicsParams>()).params->cloth.name, "normal");
}

// ---- re-contact after a separation within one horizon ------------------------------------------

// A ball that has just left another ball, with backspin that pulls it back: the return contact
// must be found (before, the pair was skipped for the rest of the phase and the ball passed through).
TEST(Recontact, BallCurvingBackIntoABallIsCaught) {
    BilliardSim sim;
    BallPhys a = BallPhys::at(0, 0, 0), b = BallPhys::at(1, 2 * R, 0);
    a.vx = -0.1;  // leaving b
    // The slip is -0.1 - 50*R, about -1.6, so friction pushes toward +x at 0.2*G, nearly 2. The
    // ball turns round after about 0.05 s and is back after about 0.1 s, while still sliding. That
    // is why the hit must come later than 0.05.
    a.wy = 50.0;  // backspin relative to that motion: the cloth pulls it back toward b
    a.classify();
    ASSERT_EQ(a.motion, SLIDING);
    ShotResult r = sim.run({a, b}, 0);
    const ShotEvent* hit = nullptr;
    for (const ShotEvent& e : r.events)
        if (e.type == ShotEvent::BALL_BALL && !hit) hit = &e;
    ASSERT_NE(hit, nullptr);
    EXPECT_GT(hit->time, 0.05);
    EXPECT_GT(hit->speed, 0.0);
    // Samples the whole shot each millisecond: a missed contact would show up as centres closer
    // than two radii.
    for (double t = 0; t < r.duration; t += 1e-3) {
        BallPhys p = r.ball_at(0, t), q = r.ball_at(1, t);
        ASSERT_GE(std::hypot(p.px - q.px, p.py - q.py), 2 * R - 1e-9) << t;
    }
}

// The same for a ball that leaves a cushion and curves back into it.
TEST(Recontact, BallCurvingBackIntoACushionIsCaught) {
    BilliardSim sim;
    const double line = 1.42 - Collisions::cushion_reach(0.037, R);
    // The ball starts on the contact line and then a hair beyond it, as rounding can leave it
    // after an impact. The return must be found from both places.
    for (double start : {line, line + 1e-12}) {
        BallPhys a = BallPhys::at(0, start, 0.0);
        a.vx = -0.1;
        a.wy = 50.0;
        a.classify();
        ShotResult r = sim.run({a}, 0);
        int hits = 0;
        for (const ShotEvent& e : r.events)
            if (e.type == ShotEvent::BALL_CUSHION && e.cushion == 0) ++hits;
        EXPECT_GE(hits, 1);
        for (double t = 1e-3; t < r.duration; t += 1e-3) ASSERT_LE(r.ball_at(0, t).px, line + 1e-9) << t;
    }
}

// ---- results, state queries and frames ---------------------------------------------------------

TEST(ShotResult, StateQueriesBeforeAndAfter) {
    BilliardSim sim;
    std::vector<BallState> balls = {at(0, -0.5, 0), at(1, 0.5, 0.2), at(2, 0.6, -0.3)};
    ShotResult r = sim.simulate_shot(balls, 0, Vec2{1, 0}, 2.0, 0, 0, 0, 0);
    EXPECT_TRUE(r.frames.empty());
    // A time before the start is answered with the state at 0, which already includes the strike;
    // that is why slot 0 moves at 2.0 below.
    std::vector<BallState> s0 = r.state_at(-1);
    ASSERT_EQ(s0.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s0[i].id, balls[i].id);
        EXPECT_EQ(s0[i].pos, balls[i].pos);
        EXPECT_EQ(s0[i].orientation, Quat());
    }
    EXPECT_NEAR(s0[0].vel.x, 2.0, 1e-15);
    EXPECT_EQ(s0[1].vel, (Vec2{}));
    // A time past the end gives the final state, not a continued motion.
    std::vector<BallState> end = r.state_at(r.duration + 100);
    std::vector<BallState> at_end = r.state_at(r.duration);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(end[i].pos, at_end[i].pos);
        EXPECT_EQ(end[i].motion, STOPPED);
        EXPECT_EQ(end[i].vel, (Vec2{}));
    }
}

TEST(ShotResult, WithoutSnapshotsAnswersNothing) {
    // Holds events and frames but no snapshots, so there is nothing to work out a ball's state
    // from: state_at() returns an empty list and ball_at() a default ball.
    ShotResult r;
    ShotEvent e;
    r.events.push_back(e);
    ShotFrame f;
    f.balls.push_back(at(0, 0.1, 0.2));
    r.frames.push_back(f);
    r.duration = 1.0;
    EXPECT_TRUE(r.state_at(0.5).empty());
    EXPECT_EQ(r.ball_at(0, 0.5).px, 0.0);
    r.build_frames(1.0 / 60);  // nothing to rebuild from: the received frames stay
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].balls[0].pos, (Vec2{0.1, 0.2}));
}

TEST(ShotResult, FrameCountsAndLastFrameAtDuration) {
    BilliardSim sim;
    struct Case {
        double duration;
        double dt;
        size_t frames;
    };
    // At 60 frames per second, 1.01 s spans 60.6 steps: frames 0 to 60 make 61, and one more at
    // the exact duration makes 62. A duration of 0.5 with step 0.1 ends on a step, so its last
    // frame is not doubled and 6 remain. Zero duration still gives one frame.
    const std::vector<Case> cases = {{1.01, 1.0 / 60, 62}, {0.0, 1.0 / 60, 1}, {0.5, 0.1, 6}};
    for (const Case& c : cases) {
        ShotResult r = sim.simulate_shot({at(0, -1.0, 0.1)}, 0, Vec2{1, 0.2}, 2.0, 0, 0, 0, 0);
        // The duration is overwritten after the shot, so frame counts can be tested without
        // finding shots of exactly these lengths; the snapshots stay as simulated.
        r.duration = c.duration;
        r.build_frames(c.dt);
        ASSERT_EQ(r.frames.size(), c.frames) << c.duration;
        EXPECT_EQ(r.frames.front().t, 0.0);
        EXPECT_EQ(r.frames.back().t, c.duration);
        for (size_t i = 1; i < r.frames.size(); ++i) EXPECT_GT(r.frames[i].t, r.frames[i - 1].t);
    }
    // The frame step is left out here and its default builds frames. A strike of speed 0 moves
    // nothing, so one frame at time 0 is the whole replay.
    ShotResult still = sim.simulate_shot({at(0, 0, 0)}, 0, Vec2{1, 0}, 0.0, 0, 0, 0);
    EXPECT_EQ(still.duration, 0.0);
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_EQ(still.frames[0].t, 0.0);
    ShotResult none = sim.simulate_shot({at(0, 0, 0)}, 0, Vec2{1, 0}, 1.0, 0, 0, 0, 0);
    // Passing 0 as the frame step skips the frames, but the state can still be queried from the
    // snapshots.
    EXPECT_TRUE(none.frames.empty());
    EXPECT_EQ(none.state_at(0.1).size(), 1u);
}

// A rolling ball turns about the axis across its path by distance / radius.
TEST(ShotResult, FramesIntegrateOrientation) {
    PhysicsParams p;
    p.table = TableSpec();
    BilliardSim sim(p);
    BallState s = at(0, 0, 0);
    // A vertical offset of 0.4 makes the ball roll from the first moment, so no slide spoils the
    // link between distance and angle.
    ShotResult r = sim.simulate_shot({s}, 0, Vec2{1, 0}, 0.5, 0, 0.4, 0, 1.0 / 60);
    ASSERT_GT(r.frames.size(), 10u);
    const ShotFrame& f = r.frames[10];
    const double dist = f.balls[0].pos.x;
    const Quat& q = f.balls[0].orientation;
    EXPECT_NEAR(q.length(), 1.0, 1e-12);
    // A unit quaternion holds the cosine of half the angle in w and its sine as the length of the
    // other three. After ten frames the ball has gone about 0.08 m, which is a turn of roughly 2.7
    // radians.
    const double angle = 2.0 * std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), q.w);
    EXPECT_NEAR(angle, dist / R, 1e-3);
    EXPECT_GT(q.y, 0.0) << "rolling toward +x turns about +y";
    // Start orientations are honoured.
    Quat q0 = Quat::from_axis_angle({0, 0, 1}, 0.7);
    // Rebuilding replaces the earlier frames, and the first new one must carry the given
    // orientation unchanged.
    r.build_frames(1.0 / 60, {q0});
    EXPECT_EQ(r.frames[0].balls[0].orientation, q0);
}

TEST(ShotEvent, DescribeLines) {
    struct Case {
        ShotEvent e;
        std::string line;
    };
    // Arguments follow the order type, time, ball a, ball b, cushion, x, y, speed, motion.
    auto ev = [](int type, double t, int a, int b, int c, double x, double y, double v, int m) {
        ShotEvent e;
        e.type = type;
        e.time = t;
        e.ball_a = a;
        e.ball_b = b;
        e.cushion = c;
        e.pos = {x, y};
        e.speed = v;
        e.motion = m;
        return e;
    };
    // Time and position print with four decimals and speeds with three, so 0.4567 becomes 0.457.
    // The unknown type 9 falls through to the motion line instead of failing.
    const std::vector<Case> cases = {
        {ev(0, 0, 1, -1, -1, 0.1, 0.2, 3.25, -1), "0.0000 cue strike ball 1 v=3.250"},
        {ev(1, 0.12345, 0, 2, -1, -0.5, 0.25, 1.5, -1),
         "0.1235 ball 0 - ball 2 at (-0.5000, 0.2500) vn=1.500"},
        {ev(2, 1.5, 2, -1, 3, 0.3, -0.71, 0.4567, -1),
         "1.5000 ball 2 - cushion 3 at (0.3000, -0.7100) vn=0.457"},
        {ev(3, 2.0, 1, -1, -1, 0, 0, 0, 2), "2.0000 ball 1 -> motion 2"},
        {ev(9, 2.0, 1, -1, -1, 0, 0, 0, 0), "2.0000 ball 1 -> motion 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.e.describe(), c.line);
}

TEST(Quat, SlerpAndRotate) {
    Quat a, b = Quat::from_axis_angle({0, 0, 1}, M_PI / 2);
    // Halfway between no turn and 90 degrees about z is 45 degrees, so the x axis lands on (cos
    // 45, sin 45).
    Quat h = Quat::slerp(a, b, 0.5);
    Vec3 v = h.rotate({1, 0, 0});
    EXPECT_NEAR(v.x, std::cos(M_PI / 4), 1e-12);
    EXPECT_NEAR(v.y, std::sin(M_PI / 4), 1e-12);
    EXPECT_EQ(Quat::slerp(a, b, 0.0), a);
    EXPECT_NEAR(Quat::slerp(a, b, 1.0).dot(b), 1.0, 1e-12);
    // A quaternion of length zero has no direction to scale, so normalising it gives the identity
    // instead of dividing by zero.
    EXPECT_EQ(Quat(0, 0, 0, 0).normalized(), Quat());
}

}  // namespace
