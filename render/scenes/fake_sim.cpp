/*
 * Advances three balls by cutting each frame's time into short substeps. A substep first slows and
 * moves every ball and mirrors it at the cushions, then resolves the ball pairs, and last derives
 * spin, orientation and the motion code from the final velocities. Because motion is written in
 * that last pass, all_stopped() reflects a shot only after a following step().
 */
#include "render/scenes/fake_sim.h"

#include <algorithm>
#include <cmath>

namespace {
using Mat3 = std::array<std::array<double, 3>, 3>;

Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// The unit quaternion of a rotation matrix.
Quat quat_of(const Mat3& m) {
    // Each branch divides by four times one quaternion component, chosen so that it is not near
    // zero. The identity has trace 3, so s = 4 and w = 1; a half turn about x has trace -1 and
    // takes the next branch, where s = 4 and x = 1.
    const double tr = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (tr > 0.0) {
        const double s = std::sqrt(tr + 1.0) * 2.0;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25 * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        q = {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        q = {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
    }
    return q.normalized();
}
}  // namespace

BallState FakeBallState::as_ball_state() const {
    BallState b;
    b.id = id;
    b.pos = pos;
    b.vel = vel;
    b.ang_vel = ang_vel;
    b.orientation = orientation;
    b.motion = motion;
    return b;
}

Quat FakeSim::mockup_orientation() {
    const double cy = std::cos(0.5), sy = std::sin(0.5), cx = std::cos(0.7), sx = std::sin(0.7);
    const Mat3 d = {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    const Mat3 ry = {{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
    const Mat3 rx = {{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
    // d mirrors y, and using it on both sides cancels the mirroring, so the product is a proper
    // rotation that quat_of can convert. The conjugate then gives its inverse.
    return quat_of(mul(mul(d, ry), mul(rx, d))).conjugate();
}

void FakeSim::reset() {
    // Fresh records also clear velocity, spin and motion. The count must stay 3, as shoot and
    // _substep index the balls directly.
    balls.assign(3, FakeBallState{});
    for (int i = 0; i < 3; ++i) {
        balls[i].id = i;
        balls[i].pos = START[static_cast<size_t>(i)];
    }
    balls[0].orientation = mockup_orientation();
    balls[1].orientation = Quat::from_axis_angle(Vec3{0.3, 1.0, 0.2}.normalized(), 1.1);
    balls[2].orientation = Quat::from_axis_angle(Vec3{1.0, 0.4, -0.3}.normalized(), 2.0);
}

void FakeSim::shoot(Vec2 dir, double speed, double side_spin) {
    const double l = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    const Vec2 u = l > 0.0 ? Vec2{dir.x / l, dir.y / l} : Vec2{};
    balls[0].vel = {u.x * speed, u.y * speed};
    // Just z is set, because _substep overwrites x and y from the velocity.
    balls[0].ang_vel.z = side_spin;
}

bool FakeSim::all_stopped() const {
    return std::all_of(balls.begin(), balls.end(), [](const FakeBallState& b) { return b.motion == 0; });
}

void FakeSim::step(double dt) {
    // Also rejects NaN and infinity, which could not be converted to an int below.
    if (!(dt > 0.0) || !std::isfinite(dt)) return;
    // A dt of 0.005 gives 2.5, rounded up to 3 substeps. Short ones keep a ball from jumping past
    // another: at speed 5 it moves at most 0.01, against a diameter of 0.0615.
    const int n = std::max(1, static_cast<int>(std::ceil(dt / MAX_SUBSTEP)));
    for (int i = 0; i < n; ++i) _substep(dt / n);
}

std::vector<BallState> FakeSim::ball_states() const {
    std::vector<BallState> out;
    for (const FakeBallState& b : balls) out.push_back(b.as_ball_state());
    return out;
}

void FakeSim::_substep(double h) {
    for (FakeBallState& b : balls) {
        const double sp = std::sqrt(b.vel.x * b.vel.x + b.vel.y * b.vel.y);
        if (sp > 0.0) {
            // Clamped at zero so that slowing cannot reverse the ball.
            const double k = std::max(sp - ROLL_DECEL * h, 0.0) / sp;
            b.vel = {b.vel.x * k, b.vel.y * k};
        }
        b.pos = {b.pos.x + b.vel.x * h, b.pos.y + b.vel.y * h};
        if (b.pos.x > HX - R) {
            // Folds the overshoot back inside: the limit is 1.38925, so x = 1.39 becomes 1.3885.
            b.pos.x = 2.0 * (HX - R) - b.pos.x;
            // The sign is forced inward, not flipped, since the pair pass can push a ball over the
            // limit while it already moves inward.
            b.vel.x = -std::fabs(b.vel.x) * CUSHION_E;
        } else if (b.pos.x < -HX + R) {
            b.pos.x = 2.0 * (-HX + R) - b.pos.x;
            b.vel.x = std::fabs(b.vel.x) * CUSHION_E;
        }
        if (b.pos.y > HY - R) {
            b.pos.y = 2.0 * (HY - R) - b.pos.y;
            b.vel.y = -std::fabs(b.vel.y) * CUSHION_E;
        } else if (b.pos.y < -HY + R) {
            b.pos.y = 2.0 * (-HY + R) - b.pos.y;
            b.vel.y = std::fabs(b.vel.y) * CUSHION_E;
        }
    }
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs) {
        FakeBallState& a = balls[static_cast<size_t>(pr[0])];
        FakeBallState& b = balls[static_cast<size_t>(pr[1])];
        const Vec2 d{b.pos.x - a.pos.x, b.pos.y - a.pos.y};
        const double dist = std::sqrt(d.x * d.x + d.y * d.y);
        // Coinciding centres give no direction to divide out, so such a pair is skipped.
        if (!(dist > 1e-9 && dist < 2.0 * R)) continue;
        const Vec2 n{d.x / dist, d.y / dist};
        const double rel = (a.vel.x - b.vel.x) * n.x + (a.vel.y - b.vel.y) * n.y;
        // Positive means approaching; balls already separating get no second impulse.
        if (rel > 0.0) {
            // Half each for equal masses: a head-on hit with rel = 1 leaves a with 0.025 and b
            // with 0.975.
            const double imp = rel * (1.0 + BALL_E) / 2.0;
            a.vel = {a.vel.x - n.x * imp, a.vel.y - n.y * imp};
            b.vel = {b.vel.x + n.x * imp, b.vel.y + n.y * imp};
        }
        // Each ball backs off by half the overlap, leaving the pair just touching.
        const double push = (2.0 * R - dist) / 2.0;
        a.pos = {a.pos.x - n.x * push, a.pos.y - n.y * push};
        b.pos = {b.pos.x + n.x * push, b.pos.y + n.y * push};
    }
    for (FakeBallState& b : balls) {
        double wz = b.ang_vel.z;
        wz = wz > 0.0 ? std::max(0.0, wz - SPIN_DECEL * h) : std::min(0.0, wz + SPIN_DECEL * h);
        // Rolling without slipping: x and y follow from the velocity, so the contact point stands
        // still. Only z carries over between substeps.
        b.ang_vel = {-b.vel.y / R, b.vel.x / R, wz};
        const double w = b.ang_vel.length();
        // The new turn goes on the left because ang_vel is in world axes; normalizing stops
        // rounding from building up.
        if (w > 1e-6) b.orientation = (Quat::from_axis_angle(b.ang_vel, w * h) * b.orientation).normalized();
        const double sp = std::sqrt(b.vel.x * b.vel.x + b.vel.y * b.vel.y);
        if (sp > 0.001) {
            b.motion = 2;
        } else {
            // Snaps the remaining creep to zero so the ball can come to rest; enough side spin
            // still keeps it counted as moving.
            b.vel = {0.0, 0.0};
            b.motion = std::fabs(wz) > 0.05 ? 3 : 0;
        }
    }
}
