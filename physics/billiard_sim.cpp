#include "physics/billiard_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/collisions.h"
#include "physics/cue_strike.h"
#include "physics/poly_roots.h"

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Time within [0, H] at which the ball's centre reaches the cushion's contact line (reach rho
// in front of the segment); infinity when it does not, or not on the segment.
double cushion_time(const BallPhys& b, Vec2 a, const CushionSegment& seg, double rho, double H) {
    const double nx = seg.nx, ny = seg.ny;
    const double p = b.px * nx + b.py * ny;
    const double v = b.vx * nx + b.vy * ny;
    const double al = a.x * nx + a.y * ny;
    const double g0 = (seg.ax * nx + seg.ay * ny - rho) - p;
    double t;
    if (g0 <= 0.0) {
        if (v > 1e-9) {
            t = 0.0;
        } else {
            // At or past the line and leaving: the gap polynomial has its root at 0. Divide it by t
            // and look for the first fall of the quotient on (0, H], so a ball that curves back
            // into the cushion within the horizon is still caught.
            const double q[2] = {-v, -0.5 * al};
            t = PolyRoots::first_falling(q, 2, 0.0, H);
            if (!(t < INF)) return INF;
        }
    } else {
        if (v <= 0.0 && al <= 0.0) return INF;
        const double c[3] = {g0, -v, -0.5 * al};
        t = PolyRoots::first_falling(c, 3, 0.0, H);
        if (!(t < INF)) return INF;
    }
    // The contact must lie on the segment, ends included (the tangent may run either way along it).
    const double qx = b.px + b.vx * t + 0.5 * a.x * t * t - seg.ax;
    const double qy = b.py + b.vy * t + 0.5 * a.y * t * t - seg.ay;
    const double tx = seg.tx(), ty = seg.ty();
    const double s = qx * tx + qy * ty;
    const double len = (seg.bx - seg.ax) * tx + (seg.by - seg.ay) * ty;
    if (s < std::min(0.0, len) || s > std::max(0.0, len)) return INF;
    return t;
}

// Time within [0, H] at which balls a and b touch; infinity when they do not.
double pair_time(const BallPhys& a, const BallPhys& b, Vec2 aa, Vec2 ab, double H, double max_time) {
    if (!a.is_translating() && !b.is_translating()) return INF;
    const double px = b.px - a.px, py = b.py - a.py;
    const double vx = b.vx - a.vx, vy = b.vy - a.vy;
    const double ax = ab.x - aa.x, ay = ab.y - aa.y;
    const double d = a.r + b.r;
    const double pp = px * px + py * py;
    const double pv = px * vx + py * vy;
    const double pa = px * ax + py * ay;
    const double vv = vx * vx + vy * vy;
    const double va = vx * ax + vy * ay;
    const double aa2 = ax * ax + ay * ay;
    if (!(H < INF)) H = max_time;
    if (std::sqrt(pp) <= d) {
        if (pv < -1e-9) return 0.0;
        // Touching and not approaching: the contact polynomial has its root at 0. Divide it by t
        // and search the quotient on (0, H], so balls that separate and curve back are caught.
        const double q[4] = {2.0 * pv, vv + pa, va, 0.25 * aa2};
        return PolyRoots::first_falling(q, 4, 0.0, H);
    }
    const double lp = std::sqrt(pp), gap = lp - d;
    if (gap > std::sqrt(vv) * H + 0.5 * std::sqrt(aa2) * H * H) return INF;
    // Second cheap rejection: the distance is at least the separation along the present line of
    // centres, gap + u t + w t^2 / 2 over d. When that stays clear of contact by a margin far
    // above the rounding of the quartic, the quartic has no root either, so skipping the root
    // search changes no result.
    {
        const double u = pv / lp, w = pa / lp;
        double m = std::min(gap, gap + u * H + 0.5 * w * H * H);
        if (w > 0.0 && u < 0.0 && -u < w * H) {
            const double tv = -u / w;
            m = std::min(m, gap + u * tv + 0.5 * w * tv * tv);
        }
        if (m > 1e-9) return INF;
    }
    const double c[5] = {pp - d * d, 2.0 * pv, vv + pa, va, 0.25 * aa2};
    return PolyRoots::first_falling(c, 5, 0.0, H);
}

enum class Kind { NONE, PHASE, CUSHION, PAIR };

}  // namespace

BilliardSim::BilliardSim() : params(std::make_shared<const PhysicsParams>()) {}
BilliardSim::BilliardSim(const PhysicsParams& p) : params(std::make_shared<const PhysicsParams>(p)) {}
BilliardSim::BilliardSim(std::shared_ptr<const PhysicsParams> p)
    : params(p ? std::move(p) : std::make_shared<const PhysicsParams>()) {}

ShotResult BilliardSim::simulate_shot(const std::vector<BallState>& balls, int cue_id, Vec2 aim, double speed,
                                      double side, double vert, double elevation_deg, double frame_dt) const {
    const PhysicsParams& P = *params;
    std::vector<BallPhys> phys;
    std::vector<Quat> orient;
    phys.reserve(balls.size());
    orient.reserve(balls.size());
    int cue = -1;
    for (const BallState& s : balls) {
        if (s.id == cue_id && cue < 0) cue = static_cast<int>(phys.size());
        phys.push_back(BallPhys::at(s.id, s.pos.x, s.pos.y, P.ball));
        orient.push_back(s.orientation);
    }
    CueStrike strike = CueStrike::compute(aim.x, aim.y, speed, side, vert, elevation_deg, P);
    if (cue >= 0) strike.apply_to(phys[cue]);
    ShotResult res = run(phys, frame_dt, orient);
    res.miscue = strike.miscue;
    ShotEvent ev;
    ev.type = ShotEvent::CUE_STRIKE;
    ev.time = 0.0;
    ev.ball_a = cue_id;
    if (cue >= 0) {
        ev.pos = balls[cue].pos;
        ev.speed = std::sqrt(strike.vx * strike.vx + strike.vy * strike.vy);
    }
    res.events.insert(res.events.begin(), ev);
    return res;
}

ShotResult BilliardSim::run(const std::vector<BallPhys>& start, double frame_dt,
                            const std::vector<Quat>& orient) const {
    const PhysicsParams& P = *params;
    const ClothParams& cloth = P.cloth;
    const std::vector<CushionSegment>& cushions = P.table.cushions;
    const int n = static_cast<int>(start.size());
    const int nc = static_cast<int>(cushions.size());

    std::vector<BallPhys> balls = start;
    ShotResult res;
    res._cloth = cloth;
    res._slots = n;
    double t = 0.0;
    res._take_snapshot(t, balls);

    std::vector<double> reach(static_cast<size_t>(n) * nc);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < nc; ++k)
            reach[i * nc + k] = P.cushion_reach >= 0.0
                                    ? P.cushion_reach
                                    : Collisions::cushion_reach(cushions[k].height, balls[i].r);

    std::vector<double> T(n);
    std::vector<Vec2> acc(n);
    int count = 0;
    for (;;) {
        if (count >= P.max_events || t >= P.max_time) {
            res.truncated = true;
            break;
        }
        for (int i = 0; i < n; ++i) {
            T[i] = balls[i].transition_time(cloth);
            acc[i] = balls[i].accel(cloth);
        }
        double best = INF;
        Kind kind = Kind::NONE;
        int ia = -1, ib = -1;
        // Phase ends, then cushion contacts, then ball-ball contacts; only a strictly earlier
        // time replaces the best so far, which fixes the order of simultaneous events.
        for (int i = 0; i < n; ++i) {
            if (T[i] < best) {
                best = T[i];
                kind = Kind::PHASE;
                ia = i;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (!balls[i].is_translating()) continue;
            double H = std::min(T[i], best);
            for (int k = 0; k < nc; ++k) {
                double tc = cushion_time(balls[i], acc[i], cushions[k], reach[i * nc + k], H);
                if (tc < best) {
                    best = tc;
                    H = tc;
                    kind = Kind::CUSHION;
                    ia = i;
                    ib = k;
                }
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                double H = std::min(std::min(T[i], T[j]), best);
                double tp = pair_time(balls[i], balls[j], acc[i], acc[j], H, P.max_time);
                if (tp < best) {
                    best = tp;
                    kind = Kind::PAIR;
                    ia = i;
                    ib = j;
                }
            }
        }
        if (kind == Kind::NONE) break;

        for (BallPhys& b : balls) b.evolve(best, cloth);
        t += best;
        ++count;

        ShotEvent ev;
        ev.time = t;
        if (kind == Kind::PHASE) {
            BallPhys& b = balls[ia];
            b.do_transition();
            ev.type = ShotEvent::MOTION_CHANGE;
            ev.ball_a = b.id;
            ev.pos = {b.px, b.py};
            ev.motion = b.motion;
        } else if (kind == Kind::CUSHION) {
            BallPhys& b = balls[ia];
            const CushionSegment& seg = cushions[ib];
            double rho = reach[ia * nc + ib];
            ev.type = ShotEvent::BALL_CUSHION;
            ev.ball_a = b.id;
            ev.cushion = seg.id;
            ev.pos = {b.px + rho * seg.nx, b.py + rho * seg.ny};
            ev.speed = Collisions::ball_cushion(b, seg, P);
        } else {
            BallPhys& a = balls[ia];
            BallPhys& b = balls[ib];
            ev.type = ShotEvent::BALL_BALL;
            ev.ball_a = a.id;
            ev.ball_b = b.id;
            ev.pos = {0.5 * (a.px + b.px), 0.5 * (a.py + b.py)};
            ev.speed = Collisions::ball_ball(a, b, P);
        }
        res.events.push_back(ev);
        res._take_snapshot(t, balls);
    }
    res.duration = t;
    if (frame_dt > 0.0) res.build_frames(frame_dt, orient);
    return res;
}
