/*
 * Checks the player's shot controls: how setters wrap, clamp or reject values, how bar power
 * becomes speed, and how the fields end up in a Shot. The fixture counts change events, so many
 * tests verify both the stored value and whether listeners were told. The power curve is a static
 * switch shared by all inputs, which is why the fixture resets it around each test. The last test
 * covers the listener list itself, including what copying an input does to it.
 */
#include "shot/shot_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "shot/stroke_type.h"

namespace {

// Counts the `changed` events of one input.
class ShotInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is static and outlives the fixture, so a test that left it on would change the
        // speeds seen by later tests.
        ShotInput::linear = false;
        // Tests that need a count from a known point set events back to 0 after their own setup
        // calls.
        in.changed.connect([this] { ++events; });
    }
    void TearDown() override { ShotInput::linear = false; }
    ShotInput in;
    int events = 0;
};

TEST_F(ShotInputTest, Defaults) {
    EXPECT_EQ(in.aim_deg, 0.0);
    EXPECT_EQ(in.side, 0.0);
    EXPECT_EQ(in.vert, 0.0);
    EXPECT_EQ(in.elevation_deg, 0.0);
    EXPECT_EQ(in.power, 0.5);
    EXPECT_EQ(in.stroke, 0);
    EXPECT_DOUBLE_EQ(ShotInput::BAR_V_MAX, 9.6);
    EXPECT_DOUBLE_EQ(ShotInput::tip_limit(), 0.74);
}

TEST_F(ShotInputTest, AimWrapsIntoHalfOpenRange) {
    const std::vector<std::pair<double, double>> cases{
        {190.0, -170.0},  {180.0, -180.0}, {-180.0, -180.0}, {-190.0, 170.0}, {540.0, -180.0},
        {-540.0, -180.0}, {359.5, -0.5},   {720.25, 0.25},   {45.0, 45.0},    {-180.0 - 1e-14, -180.0},
    };
    // The input is not reset between cases, so 180 followed by -180 stores the same aim twice and
    // still has to count two events.
    for (const auto& [in_deg, want] : cases) {
        in.set_aim_deg(in_deg);
        EXPECT_NEAR(in.aim_deg, want, 1e-9) << "set_aim_deg(" << in_deg << ")";
        // The tolerance above would accept a value a hair below -180, so the half-open range is
        // checked on its own, without slack.
        EXPECT_GE(in.aim_deg, -180.0);
        EXPECT_LT(in.aim_deg, 180.0);
    }
    EXPECT_EQ(events, static_cast<int>(cases.size()));
}

TEST_F(ShotInputTest, NudgeSnapsToHundredthsAndAlwaysEmits) {
    in.set_aim_deg(10.0);
    events = 0;
    // 10.004 rounds back to 10.00, so the aim stays put, yet the event is still sent.
    in.nudge_aim_deg(0.004);
    EXPECT_DOUBLE_EQ(in.aim_deg, 10.0);
    EXPECT_EQ(events, 1);
    in.nudge_aim_deg(0.006);
    EXPECT_DOUBLE_EQ(in.aim_deg, 10.01);
    in.set_aim_deg(179.99);
    in.nudge_aim_deg(0.01);  // crosses the wrap
    EXPECT_NEAR(in.aim_deg, -180.0, 1e-9);
}

TEST_F(ShotInputTest, AimPoint) {
    const Vec2 cue(0.2, -0.1);
    in.set_aim_deg(33.0);
    events = 0;
    in.set_aim_point(cue, cue + Vec2(0.1, 0.0));  // closer than 4 ball radii (0.123 m)
    EXPECT_EQ(in.aim_deg, 33.0);
    EXPECT_EQ(events, 0);
    in.set_aim_point(cue, cue);  // the same point
    EXPECT_EQ(events, 0);

    in.set_aim_point(cue, cue + Vec2(0.0, 0.5));
    EXPECT_DOUBLE_EQ(in.aim_deg, 90.0);
    in.set_aim_point(cue, cue + Vec2(-1.0, 0.0));
    EXPECT_DOUBLE_EQ(in.aim_deg, -180.0);  // 180 wraps
    in.set_aim_point(cue, cue + Vec2(1.0, 0.3));
    EXPECT_DOUBLE_EQ(in.aim_deg, 16.7);  // 16.699... snapped to 0.01
    // Only the three accepted points count; the near point and the identical point sent nothing.
    EXPECT_EQ(events, 3);

    in.set_aim_deg(-74.6);
    // The direction is turned back into degrees with atan2, which checks both the sign and the
    // unit conversion of aim_dir.
    const Vec2 d = in.aim_dir();
    EXPECT_NEAR(d.length(), 1.0, 1e-12);
    EXPECT_NEAR(std::atan2(d.y, d.x) * 180.0 / std::numbers::pi, -74.6, 1e-9);
}

TEST_F(ShotInputTest, TipIsScaledOntoTheLimitCircle) {
    struct Case {
        double s, v;
        bool clamp;
        double want_s, want_v;
    };
    // Scaling both parts by one factor keeps the tip's direction: hypot(0.6, 0.6) is about 0.849,
    // so k is about 0.872 and each part becomes about 0.523.
    const double k = 0.74 / std::hypot(0.6, 0.6);
    const std::vector<Case> cases{
        {0.6, 0.6, true, 0.6 * k, 0.6 * k},  // about (0.523, 0.523)
        {0.9, 0.0, false, 0.9, 0.0},        {0.9, 0.0, true, 0.74, 0.0},
        {0.0, -2.0, true, 0.0, -0.74},      {0.74, 0.0, true, 0.74, 0.0},  // on the circle: unchanged
        {0.3, -0.2, true, 0.3, -0.2},
    };
    for (const Case& c : cases) {
        // With clamp false the tip may lie outside the circle, as the 0.9 case shows.
        in.set_tip(c.s, c.v, c.clamp);
        EXPECT_NEAR(in.side, c.want_s, 1e-12) << c.s << ", " << c.v;
        EXPECT_NEAR(in.vert, c.want_v, 1e-12) << c.s << ", " << c.v;
    }
    EXPECT_NEAR(cases[0].want_s, 0.523, 0.001);
    in.set_tip(0.5, 0.0);
    // The nudge would reach 1.0, so this shows that nudging clamps to the circle too.
    in.nudge_tip(0.5, 0.0);
    EXPECT_NEAR(in.side, 0.74, 1e-12);
    // One event per call, also when the tip did not move; the 2 are the set_tip and nudge_tip just
    // above.
    EXPECT_EQ(events, static_cast<int>(cases.size()) + 2);
}

TEST_F(ShotInputTest, ClampsOfElevationPowerAndStroke) {
    in.set_elevation(45.0);
    EXPECT_EQ(in.elevation_deg, 30.0);
    in.set_elevation(-3.0);
    EXPECT_EQ(in.elevation_deg, 0.0);
    in.set_power(-1.0);
    EXPECT_EQ(in.power, 0.0);
    in.set_power(1.5);
    EXPECT_EQ(in.power, 1.0);
    in.set_stroke(7);
    EXPECT_EQ(in.stroke, 3);
    in.set_stroke(-2);
    EXPECT_EQ(in.stroke, 0);
    // Each of the six setter calls sends one event, whether or not its value was clamped.
    EXPECT_EQ(events, 6);
}

TEST_F(ShotInputTest, ValuesThatAreNotNumbersKeepTheFieldAndStillEmit) {
    in.set_aim_deg(20.0);
    in.set_tip(0.1, 0.2);
    in.set_power(0.7);
    in.set_elevation(5.0);
    events = 0;
    // Each bad value must be caught before wrapping or clamping: comparisons with NaN are false,
    // so std::clamp would hand it straight through.
    in.set_aim_deg(NAN);
    in.set_aim_deg(INFINITY);
    // One bad part rejects the pair: vert stays 0.2 and does not become the valid 0.0 given here.
    in.set_tip(NAN, 0.0);
    in.set_power(NAN);
    in.set_elevation(NAN);
    EXPECT_EQ(in.aim_deg, 20.0);
    EXPECT_EQ(in.side, 0.1);
    EXPECT_EQ(in.vert, 0.2);
    EXPECT_EQ(in.power, 0.7);
    EXPECT_EQ(in.elevation_deg, 5.0);
    EXPECT_EQ(events, 5);
}

struct CurveCase {
    const char* name;
    bool linear;
    // A callable rather than a number, because the result depends on the linear flag at the moment
    // of the call.
    std::function<double()> got;
    double want;
};

TEST_F(ShotInputTest, PowerCurves) {
    ShotInput soft;
    soft.set_stroke(StrokeType::SOFT);
    // The square bar curve gives 9.6 * p * p, so 0.5 gives 2.4; the linear one gives 9.6 * p, so
    // 4.8. The planned-speed curve is 8 * p * p on either setting, so 0.5 gives 2.0. Converting
    // between the scales goes through the speed: linear bar 0.5 is 4.8, and sqrt(4.8 / 8) is about
    // 0.775 on the plan scale. Bar 1 exceeds the plan's top speed of 8 and is capped at 1.
    const std::vector<CurveCase> cases{
        {"bar 1 square", false, [] { return ShotInput::bar_speed(1.0); }, 9.6},
        {"bar 0.5 square", false, [] { return ShotInput::bar_speed(0.5); }, 2.4},
        {"bar 2 is bar 1", false, [] { return ShotInput::bar_speed(2.0); }, 9.6},
        {"bar -1 is bar 0", false, [] { return ShotInput::bar_speed(-1.0); }, 0.0},
        {"bar NaN is bar 0", false, [] { return ShotInput::bar_speed(NAN); }, 0.0},
        {"plan_to_bar(1) square", false, [] { return ShotInput::plan_to_bar(1.0); }, std::sqrt(8.0 / 9.6)},
        {"bar_to_plan(1) capped", false, [] { return ShotInput::bar_to_plan(1.0); }, 1.0},
        {"bar_to_plan(0.5) square", false, [] { return ShotInput::bar_to_plan(0.5); }, std::sqrt(2.4 / 8.0)},
        {"bar_for_speed(2.4) square", false, [] { return ShotInput::bar_for_speed(2.4); }, 0.5},
        {"bar_for_speed(20) square", false, [] { return ShotInput::bar_for_speed(20.0); }, 1.0},
        {"bar_for_speed(-1)", false, [] { return ShotInput::bar_for_speed(-1.0); }, 0.0},
        {"speed_for_power(0.5)", false, [] { return ShotInput::speed_for_power(0.5); }, 2.0},
        {"speed_for_power(3)", false, [] { return ShotInput::speed_for_power(3.0); }, 8.0},
        {"soft bar 1", false, [&soft] { return soft.speed_at(1.0); }, 9.6 * 0.85},
        {"bar 0.5 linear", true, [] { return ShotInput::bar_speed(0.5); }, 4.8},
        {"plan_to_bar(1) linear", true, [] { return ShotInput::plan_to_bar(1.0); }, 8.0 / 9.6},
        {"bar_to_plan(0.5) linear", true, [] { return ShotInput::bar_to_plan(0.5); }, std::sqrt(4.8 / 8.0)},
        {"bar_for_speed(4.8) linear", true, [] { return ShotInput::bar_for_speed(4.8); }, 0.5},
        {"speed_for_power ignores linear", true, [] { return ShotInput::speed_for_power(0.5); }, 2.0},
        {"soft bar 1 linear", true, [&soft] { return soft.speed_at(1.0); }, 9.6 * 0.85},
    };
    for (const CurveCase& c : cases) {
        // Must be set before got() runs, or the case would be computed on the previous case's
        // curve.
        ShotInput::linear = c.linear;
        EXPECT_NEAR(c.got(), c.want, 1e-12) << c.name;
    }
}

TEST_F(ShotInputTest, SpeedFollowsPowerStrokeAndCurve) {
    in.set_power(0.5);
    EXPECT_DOUBLE_EQ(in.speed(), 2.4);
    in.set_stroke(StrokeType::PUSH);
    EXPECT_DOUBLE_EQ(in.speed(), 2.4 * 1.05);
    // No setter is called after this, so speed() has to read the flag each time instead of keeping
    // a stored result.
    ShotInput::linear = true;
    EXPECT_DOUBLE_EQ(in.speed(), 4.8 * 1.05);
    // Round trip through the bar on both curves.
    for (bool lin : {false, true}) {
        ShotInput::linear = lin;
        for (double p : {0.0, 0.1, 0.37, 0.9, 1.0})
            EXPECT_NEAR(ShotInput::bar_for_speed(ShotInput::bar_speed(p)), p, 1e-12) << lin << " " << p;
    }
}

// The input's shot strikes along the input's own direction (degrees divided by 180/π), while a shot made from
// degrees alone (a plan, a shot message) turns them with Shot::dir_of (degrees times π/180). The aims below
// are ones where the two differ in the last bit, which is enough to change a three-ball shot.
TEST_F(ShotInputTest, ItsShotCarriesTheInputWithTheInputsOwnDirection) {
    in.set_tip(0.2, -0.3);
    in.set_elevation(4.5);
    in.set_stroke(StrokeType::SOFT);
    in.set_power(0.6);
    for (double aim : {166.23, -152.6, -103.28}) {
        SCOPED_TRACE(aim);
        in.set_aim_deg(aim);
        // Guards the test itself: if both conversions gave the same bits, the exact comparisons
        // below would pass whichever one the shot used.
        ASSERT_NE(Shot::dir_of(aim), in.aim_dir()) << "the two directions agree here: the case shows nothing";
        const Shot s = in.shot();
        EXPECT_EQ(std::tie(s.stroke, s.aim_deg, s.speed, s.side, s.vert, s.elevation_deg),
                  std::make_tuple(StrokeType::SOFT, aim, in.speed(), 0.2, -0.3, 4.5));
        // Compared exactly, since a tolerance would hide the last-bit difference this test is
        // about.
        EXPECT_EQ(s.aim_dir(), in.aim_dir());
        // shot_at takes its own power, 0.3, and leaves the stored 0.6 out of the speed.
        EXPECT_EQ(in.shot_at(0.3).speed, in.speed_at(0.3));
        EXPECT_EQ(in.shot_at(0.3).aim_dir(), in.aim_dir());

        Shot from_degrees = s;
        // Without a stored direction, aim_dir has to work it out from aim_deg.
        from_degrees.dir.reset();
        const double a = aim * std::numbers::pi / 180.0;
        EXPECT_EQ(from_degrees.aim_dir(), Vec2(std::cos(a), std::sin(a)));
    }
}

TEST(CallbackListTest, DisconnectDuringEmitAndCopiesCarryNoListeners) {
    ShotInput in;
    int a = 0, b = 0;
    int id_a = 0;
    // The listener captures id_a by reference because its id is known only once connect has
    // returned.
    id_a = in.changed.connect([&] {
        ++a;
        in.changed.disconnect(id_a);
    });
    in.changed.connect([&] { ++b; });
    in.set_power(0.2);
    in.set_power(0.3);
    EXPECT_EQ(a, 1);
    // The second listener hears both changes, so removing the first one in the middle of an emit
    // must not skip the one after it.
    EXPECT_EQ(b, 2);

    ShotInput snapshot = in;  // an undo snapshot must not notify the live listeners
    EXPECT_EQ(snapshot.power, 0.3);
    EXPECT_EQ(snapshot.changed.size(), 0);
    snapshot.set_power(0.9);
    EXPECT_EQ(b, 2);
    in = snapshot;  // restoring the fields keeps the live listeners
    // One listener is left, because the first disconnected itself earlier.
    EXPECT_EQ(in.changed.size(), 1);
    in.changed.emit();
    // Exactly one more than before: the assignment itself sent nothing, and the explicit emit
    // reached the kept listener.
    EXPECT_EQ(b, 3);
}

}  // namespace
