// Ball model, parameter records, cue strike and the two impact models.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "physics/ball_phys.h"
#include "physics/billiard_const.h"
#include "physics/billiard_sim.h"
#include "physics/collisions.h"
#include "physics/cue_strike.h"
#include "physics/physics_params.h"
#include "physics/table_spec.h"

namespace {

// Checks the physics of one ball and of one impact against closed-form numbers. Most cases set up
// a moving ball at the origin with ball(), fix its phase with classify(), then advance it with
// evolve() and do_transition() or pass it to a collision function, which changes it in place. The
// later cases run whole shots through BilliardSim on a table without cushions, so that sliding and
// rolling times can be compared with formulas. A second namespace block integrates the cushion
// impact independently and compares the result with Collisions::ball_cushion.
// PhysicsParams::override_e_cushion is static state shared by the tests, so the test that sets it
// also restores it.
constexpr double R = BilliardConst::R;
constexpr double G = BilliardConst::G;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int STOPPED = BilliardConst::MOTION_STOPPED;
constexpr int SLIDING = BilliardConst::MOTION_SLIDING;
constexpr int ROLLING = BilliardConst::MOTION_ROLLING;
constexpr int SPINNING = BilliardConst::MOTION_SPINNING;

// BallPhys::at leaves the ball in the stopped phase and this helper only fills in velocities, so
// the motion field does not match them yet. Call classify() before transition_time() or evolve();
// the impact tests pass the ball on unclassified.
BallPhys ball(double vx, double vy, double wx, double wy, double wz) {
    BallPhys b = BallPhys::at(0, 0.0, 0.0);
    b.vx = vx;
    b.vy = vy;
    b.wx = wx;
    b.wy = wy;
    b.wz = wz;
    return b;
}

// ---- classify ----------------------------------------------------------------------------------

struct ClassifyCase {
    const char* name;
    BallPhys b;
    int motion;
    bool zero_linear;  // vx, vy, wx, wy all 0 afterwards
};

// Slip at the cloth is vx - R*wy along x and vy + R*wx along y. A ball with wy = 1/R at vx = 1
// therefore has no slip and rolls, and one with (1 - 5e-8)/R has a slip of 5e-8, which still
// counts as none. Backspin of -10 on a resting ball gives a slip of 10*R, so it slides although
// its centre does not move.
TEST(BallPhys, ClassifyDecidesThePhaseInOrder) {
    const std::vector<ClassifyCase> cases = {
        {"creeping ball stops", ball(5e-8, 0, 0, 0, 0), STOPPED, true},
        {"centre strike slides", ball(2, 0, 0, 0, 0), SLIDING, false},
        {"exact roll rolls", ball(1, 0, 0, 1 / R, 3), ROLLING, false},
        {"roll within slip threshold", ball(1, 0, 0, (1 - 5e-8) / R, 0), ROLLING, false},
        {"pure vertical spin spins", ball(0, 0, 0, 0, 2), SPINNING, true},
        {"tiny spin with tiny motion spins and drops the motion", ball(3e-8, 0, 0, 3e-8 / R, 1e-3), SPINNING,
         true},
        {"spin below threshold stops", ball(0, 0, 0, 0, 5e-6), STOPPED, true},
        {"backspin at rest slides", ball(0, 0, 0, -10, 0), SLIDING, false},
    };
    for (const ClassifyCase& c : cases) {
        // classify() writes to the ball, so it works on a copy and the const case table keeps its
        // input.
        BallPhys b = c.b;
        b.classify();
        EXPECT_EQ(b.motion, c.motion) << c.name;
        // Exact zeros are required, not small values: a leftover of 3e-8 in a stopped or spinning
        // ball would let its position drift, and the checks on finished shots compare velocities
        // with 0.0.
        if (c.zero_linear) {
            EXPECT_EQ(b.vx, 0.0) << c.name;
            EXPECT_EQ(b.vy, 0.0) << c.name;
            EXPECT_EQ(b.wx, 0.0) << c.name;
            EXPECT_EQ(b.wy, 0.0) << c.name;
        }
        if (c.motion == STOPPED) {
            EXPECT_EQ(b.wz, 0.0) << c.name;
        }
    }
}

// The normal cloth takes 10 off the spin per second, so wz = 2 lasts 2 / 10 = 0.2 s, and half of
// that leaves 1.0. A stopped ball has no phase end, which is reported as infinity.
TEST(BallPhys, SpinningBallStopsAfterSpinOverDecel) {
    BallPhys b = ball(0, 0, 0, 0, 2);
    b.classify();
    ClothParams cloth = ClothParams::normal();
    EXPECT_DOUBLE_EQ(b.transition_time(cloth), 0.2);
    b.evolve(0.1, cloth);
    EXPECT_DOUBLE_EQ(b.wz, 1.0);
    b.evolve(b.transition_time(cloth), cloth);
    b.do_transition();
    EXPECT_EQ(b.motion, STOPPED);
    EXPECT_EQ(b.transition_time(cloth), INF);
}

TEST(BallPhys, CentreStrikeSlidesWithConstantSlipDirectionThenRolls) {
    BallPhys b = ball(2, 0, 0, 0, 0);
    b.classify();
    ClothParams cloth = ClothParams::normal();
    // Friction slows the centre by mu*G while the growing spin removes slip 2.5 times as fast, so
    // slip shrinks at 3.5*mu*G. Starting from 2 it is gone after 2 / (3.5*0.2*G), which is the 4 /
    // (7*0.2*G) written here.
    const double t_slide = 4.0 / (7.0 * 0.2 * G);
    EXPECT_NEAR(b.transition_time(cloth), t_slide, 1e-15);
    // Four steps of one fifth stop short of the phase end, so the slip must still be positive
    // after the last of them and must not have turned sideways.
    for (int k = 0; k < 4; ++k) {
        b.evolve(t_slide / 5, cloth);
        EXPECT_NEAR(b.slip_y(), 0.0, 1e-15);
        EXPECT_GT(b.slip_x(), 0.0);
    }
    // The remaining time is asked for again because the ball has moved on since the first query.
    // The new phase is read after do_transition(), once evolve() has reached the end of the slide.
    b.evolve(b.transition_time(cloth), cloth);
    b.do_transition();
    EXPECT_EQ(b.motion, ROLLING);
    // Rolling starts at 5/7 of the strike speed: 2 * 5/7 = 10/7.
    EXPECT_NEAR(b.speed(), 10.0 / 7.0, 1e-12);
    EXPECT_NEAR(b.slip_x(), 0.0, 1e-15);
}

// The ball slides with slip along both axes and carries vertical spin, so a negative step that was
// really applied would show up in the position, the velocity and both spin components compared
// here.
TEST(BallPhys, EvolveIgnoresNonPositiveSteps) {
    for (double dt : {0.0, -1.0, -1e-12}) {
        BallPhys b = ball(1, 0.5, 3, -2, 4);
        b.classify();
        BallPhys before = b;
        b.evolve(dt, ClothParams::normal());
        EXPECT_EQ(b.px, before.px);
        EXPECT_EQ(b.vx, before.vx);
        EXPECT_EQ(b.wx, before.wx);
        EXPECT_EQ(b.wz, before.wz);
    }
}

// A step longer than the phase stops at the phase end instead of running the motion backwards.
TEST(BallPhys, EvolveStopsAtThePhaseEnd) {
    const ClothParams cloth = ClothParams::normal();
    struct Case {
        const char* name;
        BallPhys b;
    };
    const std::vector<Case> cases = {
        {"sliding", ball(2, 0.5, 0, 0, 3)},
        {"rolling", ball(1, 0, 0, 1 / R, 3)},
        {"spinning", ball(0, 0, 0, 0, 3)},
    };
    for (const Case& c : cases) {
        // Both copies start from the same state; a takes exactly the time to its phase end and b
        // takes a far longer step.
        BallPhys a = c.b, b = c.b;
        a.classify();
        b.classify();
        a.evolve(a.transition_time(cloth), cloth);
        // The longest of these phases, rolling at speed 1 with mu 0.01, ends after about 10 s, so
        // 1000 s overshoots in the three cases. Exact equality is asked for because a clamped step
        // should do the same arithmetic as a step of transition_time().
        b.evolve(1000.0, cloth);
        EXPECT_EQ(a.px, b.px) << c.name;
        EXPECT_EQ(a.py, b.py) << c.name;
        EXPECT_EQ(a.vx, b.vx) << c.name;
        EXPECT_EQ(a.wz, b.wz) << c.name;
    }
}

TEST(BallPhys, AtUsesTheGivenBallOrCaromDefaults) {
    BallPhys a = BallPhys::at(2, 0.3, -0.2);
    EXPECT_EQ(a.id, 2);
    EXPECT_EQ(a.r, R);
    EXPECT_EQ(a.m, BilliardConst::M);
    EXPECT_EQ(a.motion, STOPPED);
    BallPhys b = BallPhys::at(1, 0, 0, BallSpec::make(0.05, 0.3));
    EXPECT_EQ(b.r, 0.05);
    EXPECT_EQ(b.m, 0.3);
    // A solid ball has inertia 2/5 * m * r^2, here 0.4 * 0.3 * 0.0025 = 0.0003.
    EXPECT_DOUBLE_EQ(b.inertia(), 0.4 * 0.3 * 0.05 * 0.05);
}

// ---- parameter records ---------------------------------------------------------------------------

TEST(ClothParams, Presets) {
    struct Case {
        ClothParams c;
        const char* name;
        double slide, roll, spin, ball;
    };
    // The last row is a default-constructed record: it must equal the normal preset, since code
    // that never picks a cloth gets these values.
    const std::vector<Case> cases = {
        {ClothParams::fast(), "fast", 0.18, 0.0046, 8.0, 0.055},
        {ClothParams::normal(), "normal", 0.2, 0.01, 10.0, 0.06},
        {ClothParams::slow(), "slow", 0.24, 0.014, 12.0, 0.07},
        {ClothParams(), "normal", 0.2, 0.01, 10.0, 0.06},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.c.name, k.name);
        EXPECT_EQ(k.c.mu_slide, k.slide) << k.name;
        EXPECT_EQ(k.c.mu_roll, k.roll) << k.name;
        EXPECT_EQ(k.c.spin_decel, k.spin) << k.name;
        EXPECT_EQ(k.c.mu_ball, k.ball) << k.name;
    }
}

TEST(TableSpec, DefaultHasNoCushionsAndCaromLargeHasFourInIdOrder) {
    EXPECT_TRUE(TableSpec().cushions.empty());
    TableSpec t = TableSpec::carom_large();
    ASSERT_EQ(t.cushions.size(), 4u);
    EXPECT_EQ(t.half_x, 1.42);
    EXPECT_EQ(t.half_y, 0.71);
    // The normals point away from the table centre, so a ball is heading into a cushion when its
    // velocity has a positive component along the normal. The impact code and the tests below
    // depend on this sign.
    const double normals[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.cushions[i].id, i);
        EXPECT_EQ(t.cushions[i].nx, normals[i][0]);
        EXPECT_EQ(t.cushions[i].ny, normals[i][1]);
        EXPECT_EQ(t.cushions[i].height, 0.037);
        // Both ends lie on the cushion line at distance half size along the normal.
        const double h = i < 2 ? 1.42 : 0.71;
        // The dot product with the normal gives the distance from the table centre. For the -x
        // cushion an end at x = -1.42 gives -1.42 * -1 = 1.42, so one expected value serves both
        // signs.
        EXPECT_DOUBLE_EQ(t.cushions[i].ax * normals[i][0] + t.cushions[i].ay * normals[i][1], h);
        EXPECT_DOUBLE_EQ(t.cushions[i].bx * normals[i][0] + t.cushions[i].by * normals[i][1], h);
    }
}

TEST(CushionSegment, MakeNormalisesAndTangentTurnsClockwise) {
    // The normal is passed as (0, 2) and must come back with length 1. The tangent is (ny, -nx),
    // here (1, -0.0); the comparison treats -0.0 and 0.0 as equal.
    CushionSegment s = CushionSegment::make(5, 0, 0, 1, 0, 0, 2, 0.04);
    EXPECT_EQ(s.nx, 0.0);
    EXPECT_EQ(s.ny, 1.0);
    EXPECT_EQ(s.tx(), 1.0);
    EXPECT_EQ(s.ty(), -0.0);
    EXPECT_EQ(s.height, 0.04);
}

TEST(PhysicsParams, WithClothAndOverride) {
    struct Case {
        double override_e;
        double expect;
    };
    // Only a positive override replaces the cushion restitution: -1 and 0 both leave the default
    // 0.9, while 0.8 and 0.97 are taken as given.
    const std::vector<Case> cases = {{-1.0, 0.9}, {0.0, 0.9}, {0.8, 0.8}, {0.97, 0.97}};
    for (const Case& c : cases) {
        // with_cloth() reads this static value when it builds the record, so it has to be set
        // before the call. A plain PhysicsParams() does not look at it.
        PhysicsParams::override_e_cushion = c.override_e;
        PhysicsParams p = PhysicsParams::with_cloth(ClothParams::slow());
        EXPECT_EQ(p.e_cushion, c.expect) << c.override_e;
        EXPECT_EQ(p.cloth.name, "slow");
        EXPECT_EQ(PhysicsParams().e_cushion, 0.9) << "a default record ignores the override";
    }
    // Without this reset the 0.97 from the last row would stay in the process and change the
    // restitution of records that later tests build through with_cloth().
    PhysicsParams::override_e_cushion = -1.0;
    PhysicsParams d;
    EXPECT_EQ(d.e_ball, 0.94);
    EXPECT_EQ(d.mu_cushion, 0.14);
    EXPECT_EQ(d.cushion_steps, 400);
    EXPECT_EQ(d.cushion_reach, -1.0);
    EXPECT_EQ(d.miscue_limit, 0.75);
    EXPECT_EQ(d.max_time, 60.0);
    EXPECT_EQ(d.max_events, 3000);
    // Default parameters carry a table with four cushions, unlike a bare TableSpec(), which has
    // none. Tests that need a ball to run freely must therefore assign TableSpec() themselves.
    EXPECT_EQ(d.table.cushions.size(), 4u);
}

// ---- cue strike ----------------------------------------------------------------------------------

TEST(CueStrike, TipOffsetsAndLimits) {
    const PhysicsParams p;
    struct Case {
        const char* name;
        double side, vert, elev, speed;
        double vx, vy, wx, wy, wz;
        bool miscue;
    };
    const double v = 3.0;
    // Offsets are fractions of the radius, and spin is 2.5 * offset * v / R. Following through at
    // 0.4 gives 2.5 * 0.4 = 1, so wy = v/R and the ball rolls at once; side 0.5 gives wz = 1.25 *
    // v/R. The pair 0.45 and 0.6 has length sqrt(0.2025 + 0.36) = 0.75, so the limit itself is
    // still a hit. Past it, the ball gets 0.3 of the speed, 4.0 * 0.3 = 1.2, and no spin.
    const std::vector<Case> cases = {
        {"centre: no spin", 0, 0, 0, v, v, 0, 0, 0, 0, false},
        {"vert 0.4: exact roll", 0, 0.4, 0, v, v, 0, 0, v / R, 0, false},
        {"side 0.5: counter-clockwise spin", 0.5, 0, 0, v, v, 0, 0, 0, 1.25 * v / R, false},
        {"side -0.5: clockwise spin", -0.5, 0, 0, v, v, 0, 0, 0, -1.25 * v / R, false},
        {"draw -0.5: backspin", 0, -0.5, 0, v, v, 0, 0, -1.25 * v / R, 0, false},
        {"offset 0.75 is still a hit", 0.45, 0.6, 0, v, v, 0, 0, 0.6 * 2.5 * v / R, 0.45 * 2.5 * v / R,
         false},
        {"offset 0.76 miscues", 0.76, 0, 0, 4.0, 1.2, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        CueStrike s = CueStrike::compute(1, 0, c.speed, c.side, c.vert, c.elev, p);
        EXPECT_EQ(s.miscue, c.miscue) << c.name;
        EXPECT_NEAR(s.vx, c.vx, 1e-12) << c.name;
        EXPECT_NEAR(s.vy, c.vy, 1e-12) << c.name;
        EXPECT_NEAR(s.wx, c.wx, 1e-9) << c.name;
        EXPECT_NEAR(s.wy, c.wy, 1e-9) << c.name;
        EXPECT_NEAR(s.wz, c.wz, 1e-9) << c.name;
    }
}

TEST(CueStrike, VertFortyPercentRollsAtOnce) {
    BallPhys b = BallPhys::at(0, 0, 0);
    // apply_to() also sets the phase, so no classify() call is needed after it.
    CueStrike::compute(1, 0, 2.5, 0, 0.4, 0, PhysicsParams()).apply_to(b);
    EXPECT_EQ(b.motion, ROLLING);
    CueStrike::compute(1, 0, 2.5, 0, 0, 0, PhysicsParams()).apply_to(b);
    EXPECT_EQ(b.motion, SLIDING);
    // The second strike hits the same ball, which still holds the spin of the first. A slip equal
    // to the full 2.5 shows that a strike replaces the old spin instead of adding to it.
    EXPECT_DOUBLE_EQ(b.slip_x(), 2.5);
}

TEST(CueStrike, LeavesAlongTheAimAndClampsElevation) {
    const PhysicsParams p;
    // The aim need not have unit length: (3, 4) becomes (0.6, 0.8), and speed 2 gives (1.2, 1.6).
    // Side, follow and a raised cue change the spin but not this direction or speed.
    CueStrike a = CueStrike::compute(3, 4, 2, 0.3, 0.2, 15, p);
    EXPECT_NEAR(a.vx, 1.2, 1e-12);
    EXPECT_NEAR(a.vy, 1.6, 1e-12);
    // 95 and 89 degrees must give identical spin, so the upper limit on elevation lies at or below
    // 89. A negative elevation is treated as a level cue.
    CueStrike e95 = CueStrike::compute(1, 1, 2, 0.3, 0.1, 95, p);
    CueStrike e89 = CueStrike::compute(1, 1, 2, 0.3, 0.1, 89, p);
    EXPECT_EQ(e95.wx, e89.wx);
    EXPECT_EQ(e95.wy, e89.wy);
    EXPECT_EQ(e95.wz, e89.wz);
    CueStrike neg = CueStrike::compute(1, 0, 2, 0.3, 0.1, -10, p);
    CueStrike flat = CueStrike::compute(1, 0, 2, 0.3, 0.1, 0, p);
    EXPECT_EQ(neg.wz, flat.wz);
}

// ---- ball-ball ---------------------------------------------------------------------------------

TEST(BallBall, HeadOnSendsNinetySevenPercent) {
    for (double v : {0.5, 2.0, 7.0}) {
        // The second ball touches the first on the +x side, so the line of centres is the
        // direction of travel and the whole speed is approach speed.
        BallPhys a = ball(v, 0, 0, 0, 0), b = BallPhys::at(1, 2 * R, 0);
        double vn = Collisions::ball_ball(a, b, PhysicsParams());
        EXPECT_DOUBLE_EQ(vn, v);
        // For equal masses the struck ball takes (1 + e)/2 of the approach speed and the other
        // keeps (1 - e)/2. With e = 0.94 and v = 2 that is 1.94 and 0.06. The return value is the
        // approach speed before the impact, not after it.
        EXPECT_NEAR(b.vx, 0.97 * v, 1e-12);
        EXPECT_NEAR(a.vx, 0.03 * v, 1e-12);
        EXPECT_EQ(b.vy, 0.0);
        EXPECT_EQ(b.motion, SLIDING);
    }
}

TEST(BallBall, NotApproachingChangesNothing) {
    struct Case {
        const char* name;
        BallPhys a, b;
    };
    BallPhys still = BallPhys::at(1, 2 * R, 0);
    BallPhys away = ball(-1, 0, 0, 0, 0);
    // This ball moves across the line of centres, so its approach speed is zero. Its spin alone
    // must not produce any friction, because friction needs a normal impulse.
    BallPhys tangent = ball(0, 1, 5, 0, 20);
    const std::vector<Case> cases = {
        {"both at rest", BallPhys::at(0, 0, 0), still},
        {"moving apart", away, still},
        {"sliding past, spin only", tangent, still},
    };
    for (const Case& c : cases) {
        BallPhys a = c.a, b = c.b;
        EXPECT_EQ(Collisions::ball_ball(a, b, PhysicsParams()), 0.0) << c.name;
        EXPECT_EQ(a.vx, c.a.vx) << c.name;
        EXPECT_EQ(a.vy, c.a.vy) << c.name;
        EXPECT_EQ(a.wz, c.a.wz) << c.name;
        EXPECT_EQ(b.vx, c.b.vx) << c.name;
        // These balls were never classified, so the moving ones still say stopped. An unchanged
        // motion field shows that the early return skips reclassification as well.
        EXPECT_EQ(a.motion, c.a.motion) << c.name;
    }
}

// Two balls at one centre have no direction between them; the impact uses +x and stays finite.
TEST(BallBall, CoincidentCentresUsePlusX) {
    // A unit vector from a zero distance would divide by zero and spread NaN through both balls.
    // With +x as the substitute normal, the approach speed is simply a.vx = 2.
    BallPhys a = ball(2, 0.5, 0, 0, 0), b = BallPhys::at(1, 0, 0);
    double vn = Collisions::ball_ball(a, b, PhysicsParams());
    EXPECT_DOUBLE_EQ(vn, 2.0);
    EXPECT_NEAR(b.vx, 0.97 * 2.0, 0.2);
    for (double x : {a.vx, a.vy, a.wx, a.wy, a.wz, b.vx, b.vy, b.wx, b.wy, b.wz})
        EXPECT_TRUE(std::isfinite(x));
    // With the same substitute normal, a ball moving toward -x counts as leaving, so the pair is
    // not hit again.
    BallPhys c = ball(-2, 0, 0, 0, 0), d = BallPhys::at(1, 0, 0);
    EXPECT_EQ(Collisions::ball_ball(c, d, PhysicsParams()), 0.0);
}

// A stun (no spin) half-ball hit: the two balls leave about 90 degrees apart (exactly 90 for
// elastic frictionless balls; restitution 0.94 and ball friction close it by a few degrees).
TEST(BallBall, HalfBallStunSplitsNearNinetyDegrees) {
    for (double v : {1.0, 3.0, 6.0}) {
        // Cut angle 30 degrees: the line of centres is 30 degrees off the cue ball's path.
        const double cut = 30.0 * M_PI / 180.0;
        BallPhys a = ball(v, 0, 0, 0, 0);
        // The approach speed is v*cos(30) = 0.866v. Before friction, the struck ball leaves along
        // 30 degrees, and the cue ball keeps 0.5v across the line plus 0.03 * 0.866v = 0.026v
        // along it. That tilts its path 3 degrees inward, so the angle is near 87, and friction
        // closes it a little more.
        BallPhys b = BallPhys::at(1, 2 * R * std::cos(cut), 2 * R * std::sin(cut));
        ASSERT_GT(Collisions::ball_ball(a, b, PhysicsParams()), 0.0);
        double ang = std::fabs(std::atan2(a.vy, a.vx) - std::atan2(b.vy, b.vx)) * 180.0 / M_PI;
        EXPECT_GT(ang, 80.0) << v;
        EXPECT_LT(ang, 90.0) << v;
    }
}

// ---- ball-cushion --------------------------------------------------------------------------------

TEST(Cushion, GeometryOfTheNose) {
    // The nose touches the ball above its centre. The sine of that contact angle is (height -
    // r)/r, and the reach is the horizontal distance from ball centre to nose, r times the cosine.
    // With the nose at centre height the angle is 0 and the reach is the full radius.
    const double s = Collisions::cushion_sin_theta(0.037, R);
    EXPECT_DOUBLE_EQ(s, (0.037 - R) / R);
    EXPECT_NEAR(std::asin(s) * 180.0 / M_PI, 11.7, 0.05);
    EXPECT_NEAR(Collisions::cushion_reach(0.037, R), 0.0301, 0.00005);
    EXPECT_DOUBLE_EQ(Collisions::cushion_reach(R, R), R);
}

TEST(Cushion, AlongOrAwayChangesNothing) {
    const CushionSegment top = TableSpec::carom_large().cushions[2];
    // The three balls run parallel to the +y cushion, away from it, and rest. They sit at the
    // table centre, because ball_cushion() decides by velocity and leaves it to its caller to
    // establish contact.
    for (BallPhys b0 : {ball(1.5, 0, 0, 0, 4), ball(1, -0.5, 3, 1, 0), ball(0, 0, 0, 0, 0)}) {
        BallPhys b = b0;
        EXPECT_EQ(Collisions::ball_cushion(b, top, PhysicsParams()), 0.0);
        EXPECT_EQ(b.vx, b0.vx);
        EXPECT_EQ(b.vy, b0.vy);
        EXPECT_EQ(b.wx, b0.wx);
        EXPECT_EQ(b.wz, b0.wz);
    }
}

TEST(Cushion, HeadOnWithoutSpinReboundsWithTangentSpin) {
    const TableSpec t = TableSpec::carom_large();
    for (const CushionSegment& c : t.cushions) {
        for (int steps : {100, 400}) {
            PhysicsParams p;
            p.cushion_steps = steps;
            const double v = 2.0;
            // The velocity is laid along the outward normal, so one formula drives the ball
            // straight into whichever cushion is being tested.
            BallPhys b = ball(v * c.nx, v * c.ny, 0, 0, 0);
            double vn = Collisions::ball_cushion(b, c, p);
            EXPECT_EQ(vn, v);
            // A negative value along the outward normal means the ball is coming back. It must
            // keep more than half its speed but less than all of it.
            const double out = b.vx * c.nx + b.vy * c.ny;
            EXPECT_LT(out, -0.5 * v) << "rebounds away";
            EXPECT_GT(out, -v);
            const double wt = b.wx * c.tx() + b.wy * c.ty();
            EXPECT_GT(std::fabs(wt), 1.0) << "spin about the cushion's tangent";
            // With no side spin and no sideways speed nothing favours either direction along the
            // cushion, so the rebound must stay on the normal.
            EXPECT_NEAR(b.vx * c.tx() + b.vy * c.ty(), 0.0, 1e-12);
        }
    }
}

// Rebound angle from the normal right after the impact, for a rolling ball coming in at 45 degrees
// onto the +y cushion with vertical spin wz.
double rebound_angle_deg(double wz) {
    const CushionSegment top = TableSpec::carom_large().cushions[2];
    const double v = 1.5, c = std::sqrt(0.5);
    // Rolling needs wx = -vy/R and wy = vx/R; with these the ball reaches the cushion without slip
    // on the cloth, whatever wz is.
    BallPhys b = ball(v * c, v * c, -v * c / R, v * c / R, wz);
    Collisions::ball_cushion(b, top, PhysicsParams());
    EXPECT_LT(b.vy, 0.0);
    // The angle is 0 for a ball coming straight back and approaches 90 as the path flattens along
    // the cushion. The check that vy is negative keeps it below 90.
    return std::atan2(b.vx, -b.vy) * 180.0 / M_PI;
}

TEST(Cushion, RunningSideWidensReverseSideNarrows) {
    // The margin of 1 degree on either side of this value keeps rounding from passing for an
    // effect. At w = 60 the spin moves the contact point by about -0.0301 * 60 = -1.8 along x,
    // more than the forward speed of 1.06 and the small share from roll, so friction at first
    // pushes toward +x and the rebound widens.
    const double plain = rebound_angle_deg(0.0);
    for (double w : {20.0, 60.0, 120.0}) {
        // Moving toward +x into the +y cushion, counter-clockwise spin runs, clockwise spin checks.
        EXPECT_GT(rebound_angle_deg(+w), plain + 1.0) << w;
        EXPECT_LT(rebound_angle_deg(-w), plain - 1.0) << w;
    }
}

// ---- physical figures through the simulator -----------------------------------------------------

struct ClothCase {
    const char* name;
    ClothParams cloth;
};

std::vector<ClothCase> cloths() {
    return {{"fast", ClothParams::fast()}, {"normal", ClothParams::normal()}, {"slow", ClothParams::slow()}};
}

TEST(Physical, SlidingTimeAndRollingSpeedPerCloth) {
    for (const ClothCase& c : cloths()) {
        PhysicsParams p = PhysicsParams::with_cloth(c.cloth);
        p.table = TableSpec();  // no cushions: the ball runs freely
        BilliardSim sim(p);
        for (double v : {0.5, 2.0, 6.0}) {
            BallState s;
            s.pos = {0, 0};
            ShotResult r = sim.simulate_shot({s}, 0, {1, 0}, v, 0, 0, 0, 0);
            // On an empty table the ball has a strike, the end of its slide and the end of its
            // roll; the index used next relies on that.
            ASSERT_GE(r.events.size(), 3u);
            const ShotEvent& e = r.events[1];
            EXPECT_EQ(e.type, ShotEvent::MOTION_CHANGE);
            EXPECT_EQ(e.motion, ROLLING);
            // The slide time grows with speed and falls with friction: 2 on the normal cloth gives
            // 4 / (1.4*G), about 0.29 s.
            const double t_slide = 2 * v / (7 * c.cloth.mu_slide * G);
            EXPECT_NEAR(e.time, t_slide, 1e-12) << c.name << " " << v;
            EXPECT_NEAR(r.ball_at(0, e.time).speed(), 5.0 / 7.0 * v, 1e-12) << c.name << " " << v;
        }
    }
}

TEST(Physical, StopTimeAndDistancePerCloth) {
    for (const ClothCase& c : cloths()) {
        PhysicsParams p = PhysicsParams::with_cloth(c.cloth);
        p.table = TableSpec();
        BilliardSim sim(p);
        const double v = 1.0;
        BallPhys b = BallPhys::at(0, 0, 0);
        b.vx = v;
        b.wy = v / R;
        // run() takes ball states directly, without a strike to set the phase, so the ball must be
        // classified first.
        b.classify();
        ASSERT_EQ(b.motion, ROLLING);
        ShotResult r = sim.run({b}, 0);
        const double mu = c.cloth.mu_roll;
        // Rolling slows the ball by mu*G. On the normal cloth speed 1 lasts about 10 s and covers
        // about 5 m, farther than the table is long, which is why the cushions are removed above.
        EXPECT_NEAR(r.duration, v / (mu * G), 1e-9) << c.name;
        EXPECT_NEAR(r.ball_at(0, r.duration).px, v * v / (2 * mu * G), 1e-9) << c.name;
        EXPECT_FALSE(r.truncated);
    }
}

TEST(Physical, SideSpinSurvivesTheStrikeAsVerticalSpin) {
    BilliardSim sim;
    BallState s;
    const double v = 2.0;
    ShotResult r = sim.simulate_shot({s}, 0, {1, 0}, v, 0.5, 0, 0, 0);
    // A query at time 0 returns the state just after the strike, so the spin is read before the
    // cloth has taken any of it.
    BallPhys b = r.ball_at(0, 0.0);
    EXPECT_NEAR(b.wz, 1.25 * v / R, 1e-9);
    EXPECT_NEAR(b.wx, 0.0, 1e-12);
    EXPECT_NEAR(b.wy, 0.0, 1e-12);
}

}  // namespace

namespace {

// The cushion impact written straight from the rate equations, one state vector and two rate
// evaluations per midpoint step; the simulator's integration must agree with it.
BallPhys reference_cushion(BallPhys b, const CushionSegment& c, const PhysicsParams& p) {
    const double tx = c.tx(), ty = c.ty();
    // The state is held in the cushion's own axes: speed along the tangent, speed into the
    // cushion, spin about the tangent, spin about the normal, and vertical spin.
    double s[5] = {b.vx * tx + b.vy * ty, b.vx * c.nx + b.vy * c.ny, b.wx * tx + b.wy * ty,
                   b.wx * c.nx + b.wy * c.ny, b.wz};
    if (s[1] <= 0) return b;
    const double Rb = b.r, M = b.m, st = (c.height - Rb) / Rb, ct = std::sqrt(1 - st * st);
    const double mw = p.mu_cushion, ms = p.cloth.mu_slide, e = p.e_cushion;
    // Returns the change of the five values per unit of normal impulse. The first slip (sx, sy) is
    // at the nose, the second (cx, cy) at the cloth, and each friction force acts against its own
    // slip.
    auto rates = [&](const double* q, double* d) {
        double sx = q[0] + Rb * q[3] * st - Rb * q[4] * ct, sy = -q[1] * st + Rb * q[2];
        double cp = 0, sp = 0, cp2 = 0, sp2 = 0, l = std::hypot(sx, sy);
        // Below this slip the direction is undefined, so friction is left at zero instead of
        // dividing by a tiny length. The cloth slip is handled the same way.
        if (l > 1e-9) cp = sx / l, sp = sy / l;
        double cx = q[0] - Rb * q[3], cy = q[1] + Rb * q[2], l2 = std::hypot(cx, cy);
        if (l2 > 1e-9) cp2 = cx / l2, sp2 = cy / l2;
        // nc is the downward part of the nose contact, which presses the ball onto the cloth;
        // cloth friction during the impact is proportional to it.
        double nc = st + mw * sp * ct, k = 5 / (2 * M * Rb);
        d[0] = -(mw * cp + ms * cp2 * nc) / M;
        d[1] = -(ct - mw * st * sp + ms * sp2 * nc) / M;
        d[2] = -k * (mw * sp + ms * sp2 * nc);
        d[3] = -k * (mw * cp * st - ms * cp2 * nc);
        d[4] = k * mw * cp * ct;
    };
    const int n = p.cushion_steps;
    // One step is the impulse that would stop the normal motion alone, divided by n. Friction and
    // the rebound need more than that, so the loop below is not limited to n steps; its bound of
    // 40*n only guarantees an end.
    const double dp = M * s[1] / n;
    double w = 0, wc = 0;
    bool comp = true;
    for (long it = 0; it < 40L * n; ++it) {
        double k1[5], mid[5], k2[5];
        rates(s, k1);
        for (int i = 0; i < 5; ++i) mid[i] = s[i] + dp / 2 * k1[i];
        rates(mid, k2);
        // Work done along the normal, using the speed at the midpoint: it grows while the ball
        // moves in and shrinks once it moves out.
        w += mid[1] * ct * dp;
        for (int i = 0; i < 5; ++i) s[i] += dp * k2[i];
        // Compression ends when the normal speed reaches zero, and the work so far is kept. The
        // ball leaves when e^2 of it has been returned: with e = 0.9 the loop ends once w has
        // dropped to 0.19 of that amount.
        if (comp) {
            if (s[1] <= 0) comp = false, wc = w;
        } else if (w <= wc * (1 - e * e)) {
            break;
        }
    }
    // Turns the result back from tangent and normal into table axes; the vertical spin is the same
    // in both.
    b.vx = s[0] * tx + s[1] * c.nx;
    b.vy = s[0] * ty + s[1] * c.ny;
    b.wx = s[2] * tx + s[3] * c.nx;
    b.wy = s[2] * ty + s[3] * c.ny;
    b.wz = s[4];
    b.classify();
    return b;
}

TEST(Cushion, IntegrationAgreesWithTheRateEquations) {
    const TableSpec t = TableSpec::carom_large();
    struct Case {
        const char* name;
        double vx, vy, wx, wy, wz;
    };
    const std::vector<Case> cases = {
        {"head-on stun", 0, 2, 0, 0, 0},
        {"rolling at 40 degrees with side", 2.3, 1.9, -1.9 / R, 2.3 / R, 40},
        {"draw into the cushion", 0.5, 3, 80, 0, -30},
        {"fast and thin", 8, 0.4, 0, 0, 0},
        {"slow crawl", 0.01, 0.02, -0.02 / R, 0.01 / R, 0},
    };
    for (int steps : {100, 400}) {
        PhysicsParams p;
        p.cushion_steps = steps;
        for (const Case& c : cases) {
            BallPhys b = ball(c.vx, c.vy, c.wx, c.wy, c.wz);
            // The reference works on a copy and must run first, because the call after it
            // overwrites b.
            BallPhys ref = reference_cushion(b, t.cushions[2], p);
            Collisions::ball_cushion(b, t.cushions[2], p);
            const double v = std::hypot(c.vx, c.vy);
            // The tolerance scales with the incoming speed, so the crawl at about 0.02 is held to
            // the same relative accuracy as the shot at 8. Spins are scaled by v / R for the same
            // reason.
            EXPECT_NEAR(b.vx, ref.vx, 1e-9 * v) << c.name;
            EXPECT_NEAR(b.vy, ref.vy, 1e-9 * v) << c.name;
            EXPECT_NEAR(b.wx, ref.wx, 1e-9 * v / R) << c.name;
            EXPECT_NEAR(b.wy, ref.wy, 1e-9 * v / R) << c.name;
            EXPECT_NEAR(b.wz, ref.wz, 1e-9 * v / R) << c.name;
            EXPECT_EQ(b.motion, ref.motion) << c.name;
        }
    }
}

}  // namespace
