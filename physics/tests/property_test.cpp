// Properties that every simulated shot keeps, over a seeded corpus of random three-ball shots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "physics/billiard_sim.h"
#include "physics/collisions.h"
#include "physics/random_shots.h"

namespace {

// Simulates a fixed set of random three-ball shots and checks that what comes out is physically
// possible and repeatable. corpus() builds the shots once, simulate() runs one of them, and
// check_shot() walks the result and returns the first broken property as text. The same shots are
// then run at a coarser cushion setting, and again from eight threads that share one simulator,
// where identical() compares results bit by bit with a serial run. The thread test depends on the
// parameters and the corpus staying unchanged while the threads run.
constexpr int SHOTS = 2000;
constexpr uint64_t SEED = 20261231;
constexpr double R = BilliardConst::R;

// The list is built on the first call and shared afterwards. C++ guarantees that a local static is
// initialised once even with several threads calling, and later calls just read it.
const std::vector<RandomShot>& corpus() {
    static const std::vector<RandomShot> shots = RandomShots::make(SHOTS, SEED);
    return shots;
}

// Movement plus rotation about three axes. There is no height term, since the state has no
// vertical position.
double energy(const BallPhys& b) {
    return 0.5 * b.m * (b.vx * b.vx + b.vy * b.vy) +
           0.5 * b.inertia() * (b.wx * b.wx + b.wy * b.wy + b.wz * b.wz);
}

ShotResult simulate(const BilliardSim& sim, const RandomShot& s, double frame_dt) {
    return sim.simulate_shot(s.balls, s.cue, s.aim, s.speed, s.side, s.vert, s.elev, frame_dt);
}

// Returns "" when the shot keeps every property, else the first broken one.
std::string check_shot(const ShotResult& r, int nballs) {
    std::ostringstream why;
    if (r.events.empty() || r.events[0].type != ShotEvent::CUE_STRIKE || r.events[0].time != 0.0)
        return "the strike is not first";
    // Equal times are accepted, because a phase end and a contact can fall on the same instant.
    for (size_t i = 1; i < r.events.size(); ++i) {
        if (r.events[i].time < r.events[i - 1].time) return "events out of time order";
        if (r.events[i].type == ShotEvent::CUE_STRIKE) return "a second strike";
    }
    if (r.duration != r.events.back().time) return "duration is not the last event's time";
    // A truncated shot may end with balls still moving, so rest is demanded just from shots that
    // ran to their end. The comparison is exact because stopping sets these values to 0.
    if (!r.truncated) {
        for (int i = 0; i < nballs; ++i) {
            BallPhys b = r.ball_at(i, r.duration);
            if (b.motion != BilliardConst::MOTION_STOPPED || b.vx != 0.0 || b.vy != 0.0 || b.wz != 0.0) {
                why << "ball " << i << " still moves at the end";
                return why.str();
            }
        }
    }
    // Sampled every millisecond: inside the cushion contact lines, no overlap, energy not rising.
    const double line_x = BilliardConst::HALF_X - Collisions::cushion_reach(0.037, R);
    // A ball centre can come no closer to a cushion than the reach, about 0.0301, so the limit
    // across the table is about 0.71 - 0.0301 = 0.6799.
    const double line_y = BilliardConst::HALF_Y - Collisions::cushion_reach(0.037, R);
    // Starting from infinity lets the first sample pass the energy check without a special case.
    double e_prev = INFINITY;
    const long samples = static_cast<long>(std::floor(r.duration * 1000.0)) + 1;
    for (long k = 0; k <= samples; ++k) {
        // The last index takes the duration itself. A shot of 2.0005 s has 2001 samples, so k runs
        // to 2000 in whole milliseconds and k = 2001 reads the exact end.
        const double t = k < samples ? k * 1e-3 : r.duration;
        // The array holds three balls, so nballs must not exceed 3.
        BallPhys b[3];
        double e = 0.0;
        for (int i = 0; i < nballs; ++i) {
            b[i] = r.ball_at(i, t);
            e += energy(b[i]);
            if (std::fabs(b[i].px) > line_x + 1e-9 || std::fabs(b[i].py) > line_y + 1e-9) {
                why << "ball " << i << " beyond a cushion line at t=" << t << " (" << b[i].px << ", "
                    << b[i].py << ")";
                return why.str();
            }
        }
        for (int i = 0; i < nballs; ++i)
            for (int j = i + 1; j < nballs; ++j)
                if (std::hypot(b[i].px - b[j].px, b[i].py - b[j].py) < 2 * R - 1e-9) {
                    why << "balls " << i << " and " << j << " overlap at t=" << t;
                    return why.str();
                }
        // The relative part absorbs rounding at normal energies, and the absolute part does so
        // when the balls are nearly at rest and the relative part is almost nothing.
        if (e > e_prev * (1.0 + 1e-12) + 1e-15) {
            why << "energy rises at t=" << t << " from " << e_prev << " to " << e;
            return why.str();
        }
        e_prev = e;
    }
    // Positions are continuous across every event; energy does not rise across it either.
    for (size_t k = 1; k < r.events.size(); ++k) {
        const double t = r.events[k].time;
        // An event at the start has no earlier state to compare with; one nanosecond before it
        // would be a negative time.
        if (t < 1e-9) continue;
        double e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < nballs; ++i) {
            // The state at t already includes the event, while the one a nanosecond earlier does
            // not. In that gap a ball at 10 m/s moves 1e-8, which sets the jump limit below.
            BallPhys a = r.ball_at(i, t - 1e-9), c = r.ball_at(i, t);
            e0 += energy(a);
            e1 += energy(c);
            if (std::hypot(a.px - c.px, a.py - c.py) > 1e-8) {
                why << "ball " << i << " jumps at event " << k << " t=" << t;
                return why.str();
            }
        }
        if (e1 > e0 * (1.0 + 1e-12) + 1e-15) {
            why << "energy rises across event " << k << " (type " << r.events[k].type << ") from " << e0
                << " to " << e1;
            return why.str();
        }
    }
    for (const ShotFrame& f : r.frames)
        for (const BallState& s : f.balls)
            if (std::fabs(s.orientation.length() - 1.0) > 1e-12)
                return "orientation is not a unit quaternion";
    if (!r.frames.empty() && r.frames.back().t != r.duration) return "last frame is not at the duration";
    return "";
}

TEST(Properties, RandomShotsKeepEveryProperty) {
    BilliardSim sim;
    int failures = 0, truncated = 0;
    size_t events = 0;
    for (int n = 0; n < SHOTS; ++n) {
        ShotResult r = simulate(sim, corpus()[n], 1.0 / 60.0);
        events += r.events.size();
        truncated += r.truncated ? 1 : 0;
        std::string why = check_shot(r, 3);
        // Failures are counted in full but just the first ten are printed, so a broad break does
        // not flood the output.
        if (!why.empty() && ++failures <= 10) ADD_FAILURE() << "shot " << n << ": " << why;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(truncated, 0);
    // Requires more than five events per shot on average, so the properties cannot pass on shots
    // where almost nothing happens.
    EXPECT_GT(events, static_cast<size_t>(SHOTS) * 5);
}

// The fast evaluation setting keeps the same properties.
TEST(Properties, FastCushionStepsKeepTheProperties) {
    PhysicsParams p;
    p.cushion_steps = 100;
    BilliardSim sim(p);
    int failures = 0;
    // Takes every fourth shot, 500 in total. Frame step 0 builds no frames, so the frame checks
    // have nothing to visit here.
    for (int n = 0; n < SHOTS; n += 4) {
        std::string why = check_shot(simulate(sim, corpus()[n], 0.0), 3);
        if (!why.empty() && ++failures <= 10) ADD_FAILURE() << "shot " << n << ": " << why;
    }
    EXPECT_EQ(failures, 0);
}

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 differ, and a NaN matches the
// same NaN.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool identical(const ShotResult& a, const ShotResult& b, int nballs) {
    if (a.events.size() != b.events.size() || a.frames.size() != b.frames.size()) return false;
    if (!same_bits(a.duration, b.duration) || a.miscue != b.miscue || a.truncated != b.truncated)
        return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const ShotEvent &x = a.events[i], &y = b.events[i];
        if (x.type != y.type || x.ball_a != y.ball_a || x.ball_b != y.ball_b || x.cushion != y.cushion ||
            x.motion != y.motion || !same_bits(x.time, y.time) || !same_bits(x.speed, y.speed) ||
            !same_bits(x.pos.x, y.pos.x) || !same_bits(x.pos.y, y.pos.y))
            return false;
    }
    for (int i = 0; i < nballs; ++i) {
        // Sampling at 37 percent of the duration compares states worked out between events as
        // well, not just what the event list records.
        BallPhys p = a.ball_at(i, a.duration * 0.37), q = b.ball_at(i, b.duration * 0.37);
        if (!same_bits(p.px, q.px) || !same_bits(p.py, q.py) || !same_bits(p.wz, q.wz)) return false;
    }
    for (size_t f = 0; f < a.frames.size(); ++f)
        for (int i = 0; i < nballs; ++i) {
            const Quat &p = a.frames[f].balls[i].orientation, &q = b.frames[f].balls[i].orientation;
            if (!same_bits(p.x, q.x) || !same_bits(p.w, q.w)) return false;
        }
    return true;
}

// One simulator and one parameter record shared by eight threads give the serial results bit for bit.
TEST(Properties, EightThreadsGiveBitIdenticalResults) {
    const int shots = SHOTS;
    auto params = std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothParams::normal()));
    const BilliardSim sim(params);
    std::vector<ShotResult> ref;
    // Every eighth shot also builds frames. The threads must use the same rule for the frame step,
    // or the frame counts would differ.
    for (int n = 0; n < shots; ++n) ref.push_back(simulate(sim, corpus()[n], n % 8 == 0 ? 1.0 / 60.0 : 0.0));

    // Each thread writes its own element, so the counters need no lock; they are read after the
    // join. Test assertions also wait until then and stay on the main thread.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        // The thread number is captured by value because the loop variable changes while the
        // threads are starting.
        threads.emplace_back([&, k] {
            // Each thread walks the corpus from a different start so the same shots overlap in time.
            for (int m = 0; m < shots; ++m) {
                // With 2000 shots, thread 1 starts at shot 250 and thread 2 at 500; the remainder
                // wraps them round so that each covers the full list.
                int n = (m + k * shots / 8) % shots;
                ShotResult r = simulate(sim, corpus()[n], n % 8 == 0 ? 1.0 / 60.0 : 0.0);
                if (!identical(r, ref[n], 3)) ++mismatches[k];
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

}  // namespace
