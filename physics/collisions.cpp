#include "physics/collisions.h"

#include <algorithm>
#include <cmath>

namespace {

// Ball state in the cushion frame (tangent, normal into the cushion, up).
struct CushionState {
    double xd, yd;     // velocity along the tangent and into the cushion
    double wx, wy, wz; // spin about the tangent, the normal and the vertical
};

// Constants of one cushion impact.
struct CushionConsts {
    double R, inv_m, k_spin;     // radius, 1/M, 5/(2 M R)
    double sin_t, cos_t;         // angle of the line centre -> cushion nose
    double mu_w, mu_s;           // cushion and cloth friction
};

// Rates of change of the state over the normal impulse at the cushion.
inline CushionState mathavan_rates(const CushionState& s, const CushionConsts& k) {
    // Slip at the cushion contact.
    double sx = s.xd + k.R * s.wy * k.sin_t - k.R * s.wz * k.cos_t;
    double sy = -s.yd * k.sin_t + k.R * s.wx;
    double cphi = 0.0, sphi = 0.0;
    double sl = std::sqrt(sx * sx + sy * sy);
    if (sl > 1e-9) {
        cphi = sx / sl;
        sphi = sy / sl;
    }
    // Slip at the cloth contact.
    double cx = s.xd - k.R * s.wy;
    double cy = s.yd + k.R * s.wx;
    double cphi2 = 0.0, sphi2 = 0.0;
    double cl = std::sqrt(cx * cx + cy * cy);
    if (cl > 1e-9) {
        cphi2 = cx / cl;
        sphi2 = cy / cl;
    }
    double nc = k.sin_t + k.mu_w * sphi * k.cos_t;
    CushionState d;
    d.xd = -k.inv_m * (k.mu_w * cphi + k.mu_s * cphi2 * nc);
    d.yd = -k.inv_m * (k.cos_t - k.mu_w * k.sin_t * sphi + k.mu_s * sphi2 * nc);
    d.wx = -k.k_spin * (k.mu_w * sphi + k.mu_s * sphi2 * nc);
    d.wy = -k.k_spin * (k.mu_w * cphi * k.sin_t - k.mu_s * cphi2 * nc);
    d.wz = k.k_spin * k.mu_w * cphi * k.cos_t;
    return d;
}

}  // namespace

double Collisions::ball_ball(BallPhys& a, BallPhys& b, const PhysicsParams& params) {
    double dx = b.px - a.px, dy = b.py - a.py;
    double dl = std::sqrt(dx * dx + dy * dy);
    // Coincident centres have no direction between them: use +x instead of dividing by zero.
    double nx = 1.0, ny = 0.0;
    if (dl > 0.0) {
        nx = dx / dl;
        ny = dy / dl;
    }
    double ra = a.r, rb = b.r;
    // Contact point velocities.
    double cax = a.vx - ra * a.wz * ny, cay = a.vy + ra * a.wz * nx, caz = ra * (a.wx * ny - a.wy * nx);
    double cbx = b.vx + rb * b.wz * ny, cby = b.vy - rb * b.wz * nx, cbz = -rb * (b.wx * ny - b.wy * nx);
    double wx = cax - cbx, wy = cay - cby, wz = caz - cbz;
    double vn = wx * nx + wy * ny;
    if (vn <= 0.0) return 0.0;

    double jn = (1.0 + params.e_ball) * vn / (1.0 / a.m + 1.0 / b.m);
    double tx = wx - vn * nx, ty = wy - vn * ny, tz = wz;
    double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    double jt = 0.0, thx = 0.0, thy = 0.0, thz = 0.0;
    if (tl > 1e-12) {
        jt = std::min(params.cloth.mu_ball * jn, tl / (3.5 / a.m + 3.5 / b.m));
        thx = tx / tl;
        thy = ty / tl;
        thz = tz / tl;
    }
    double Jx = -jn * nx - jt * thx, Jy = -jn * ny - jt * thy;
    a.vx += Jx / a.m;
    a.vy += Jy / a.m;
    b.vx -= Jx / b.m;
    b.vy -= Jy / b.m;
    if (jt != 0.0) {
        double kx = ny * thz, ky = -nx * thz, kz = nx * thy - ny * thx;
        double fa = -jt * ra / a.inertia(), fb = -jt * rb / b.inertia();
        a.wx += fa * kx;
        a.wy += fa * ky;
        a.wz += fa * kz;
        b.wx += fb * kx;
        b.wy += fb * ky;
        b.wz += fb * kz;
    }
    a.classify();
    b.classify();
    return vn;
}

double Collisions::cushion_sin_theta(double h, double r) { return (h - r) / r; }

double Collisions::cushion_reach(double h, double r) {
    double s = std::clamp(cushion_sin_theta(h, r), -1.0, 1.0);
    return r * std::sqrt(1.0 - s * s);
}

double Collisions::ball_cushion(BallPhys& ball, const CushionSegment& cushion, const PhysicsParams& params) {
    double nx = cushion.nx, ny = cushion.ny;
    double tx = cushion.tx(), ty = cushion.ty();
    CushionState s;
    s.xd = ball.vx * tx + ball.vy * ty;
    s.yd = ball.vx * nx + ball.vy * ny;
    if (s.yd <= 0.0) return 0.0;
    s.wx = ball.wx * tx + ball.wy * ty;
    s.wy = ball.wx * nx + ball.wy * ny;
    s.wz = ball.wz;
    const double yd0 = s.yd;

    CushionConsts k;
    k.R = ball.r;
    k.inv_m = 1.0 / ball.m;
    k.k_spin = 5.0 / (2.0 * ball.m * ball.r);
    // A nose higher than the ball's top (or below its bottom) is clamped to the nearest contact.
    k.sin_t = std::clamp(cushion_sin_theta(cushion.height, ball.r), -1.0, 1.0);
    k.cos_t = std::sqrt(1.0 - k.sin_t * k.sin_t);
    k.mu_w = params.mu_cushion;
    k.mu_s = params.cloth.mu_slide;
    const double e = params.e_cushion;

    const int n = std::max(1, params.cushion_steps);
    const double dp = ball.m * yd0 / n;
    const double half = 0.5 * dp;
    const long limit = 40L * n;
    double work = 0.0, work_c = 0.0;
    bool compressing = true;
    for (long it = 0; it < limit; ++it) {
        CushionState r1 = mathavan_rates(s, k);
        CushionState mid{s.xd + half * r1.xd, s.yd + half * r1.yd, s.wx + half * r1.wx, s.wy + half * r1.wy,
                         s.wz + half * r1.wz};
        CushionState r2 = mathavan_rates(mid, k);
        work += mid.yd * k.cos_t * dp;
        s.xd += dp * r2.xd;
        s.yd += dp * r2.yd;
        s.wx += dp * r2.wx;
        s.wy += dp * r2.wy;
        s.wz += dp * r2.wz;
        if (compressing) {
            if (s.yd <= 0.0) {
                compressing = false;
                work_c = work;
            }
        } else if (work <= work_c * (1.0 - e * e)) {
            break;
        }
    }

    ball.vx = s.xd * tx + s.yd * nx;
    ball.vy = s.xd * ty + s.yd * ny;
    ball.wx = s.wx * tx + s.wy * nx;
    ball.wy = s.wx * ty + s.wy * ny;
    ball.wz = s.wz;
    ball.classify();
    return yd0;
}
