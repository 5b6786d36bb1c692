#include "physics/collisions.h"

#include <algorithm>
#include <cmath>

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
    const double nx = cushion.nx, ny = cushion.ny;
    const double tx = cushion.tx(), ty = cushion.ty();
    double xd = ball.vx * tx + ball.vy * ty;
    double yd = ball.vx * nx + ball.vy * ny;
    if (yd <= 0.0) return 0.0;
    double wx = ball.wx * tx + ball.wy * ty;
    double wy = ball.wx * nx + ball.wy * ny;
    double wz = ball.wz;
    const double yd0 = yd;

    const double R = ball.r, M = ball.m;
    const double st = std::clamp(cushion_sin_theta(cushion.height, R), -1.0, 1.0);
    const double ct = std::sqrt(1.0 - st * st);
    const double mw = params.mu_cushion, ms = params.cloth.mu_slide;
    const double e = params.e_cushion;
    const double im = 1.0 / M, ks = 5.0 / (2.0 * M * R);
    const int n = std::max(1, params.cushion_steps);
    const double dp = M * yd0 / n;
    const double half = 0.5 * dp;
    const long limit = 40L * n;

    // The impact is integrated over the normal impulse P with the midpoint rule. The rates of the
    // state (xd, yd, wx, wy, wz) over P (cushion-impact model of Mathavan et al.) are, with the
    // slip directions phi at the cushion and phi' at the cloth and Nc = sin t + mu_w sin phi cos t:
    //   dxd = -(mu_w cos phi + mu_s cos phi' Nc) / M
    //   dyd = -(cos t - mu_w sin t sin phi + mu_s sin phi' Nc) / M
    //   dwx = -5/(2MR) (mu_w sin phi + mu_s sin phi' Nc)
    //   dwy = -5/(2MR) (mu_w cos phi sin t - mu_s cos phi' Nc)
    //   dwz =  5/(2MR) mu_w cos phi cos t
    // Rates of the state over P: with u = (cos phi, sin phi, cos phi' Nc, sin phi' Nc) they are
    // affine, d = c0 + A u.
    const double a1x = -im * mw, a1wy = -ks * mw * st, a1wz = ks * mw * ct;  // cos phi
    const double a2y = im * mw * st, a2wx = -ks * mw;                        // sin phi
    const double a3x = -im * ms, a3wy = ks * ms;                             // cos phi' Nc
    const double a4y = -im * ms, a4wx = -ks * ms;                            // sin phi' Nc
    const double c0y = -im * ct;
    // The slips (sx, sy at the cushion, cx, cy at the cloth) are linear in the state, so their
    // rates are affine in u as well; integrating them directly keeps the square roots on the
    // shortest dependency chain.
    const double Rs = R * st, Rc = R * ct;
    const double sx1 = a1x + Rs * a1wy - Rc * a1wz, sx3 = a3x + Rs * a3wy;
    const double sy0 = -st * c0y, sy2 = -st * a2y + R * a2wx, sy4 = -st * a4y + R * a4wx;
    const double cx1 = a1x - R * a1wy, cx3 = a3x - R * a3wy;
    const double cy0 = c0y, cy2 = a2y + R * a2wx, cy4 = a4y + R * a4wx;
    const double mwct = mw * ct;

    // Step constants: the same rates scaled by half a step and by a whole step.
    struct Scaled {
        double sx1, sx3, sy0, sy2, sy4, cx1, cx3, cy0, cy2, cy4;
    };
    auto scaled = [&](double h) {
        return Scaled{h * sx1, h * sx3, h * sy0, h * sy2, h * sy4,
                      h * cx1, h * cx3, h * cy0, h * cy2, h * cy4};
    };
    const Scaled H = scaled(half), D = scaled(dp);
    const double hy0 = half * c0y, hy2 = half * a2y, hy4 = half * a4y;
    const double dy0 = dp * c0y, dy2 = dp * a2y, dy4 = dp * a4y;
    const double dx1 = dp * a1x, dx3 = dp * a3x, dwx2 = dp * a2wx, dwx4 = dp * a4wx;
    const double dwy1 = dp * a1wy, dwy3 = dp * a3wy, dwz1 = dp * a1wz;
    const double wstep = ct * dp;

    double sx = xd + Rs * wy - Rc * wz, sy = -st * yd + R * wx;
    double cx = xd - R * wy, cy = yd + R * wx;
    double work = 0.0, work_c = 0.0;
    bool compressing = true;
    for (long it = 0; it < limit; ++it) {
        // First rate evaluation, at the start of the step.
        double la = std::sqrt(sx * sx + sy * sy), lb = std::sqrt(cx * cx + cy * cy);
        double cp = 0.0, sp = 0.0, cp2 = 0.0, sp2 = 0.0;
        if (la > 1e-9) {
            const double il = 1.0 / la;
            cp = sx * il;
            sp = sy * il;
        }
        if (lb > 1e-9) {
            const double il = 1.0 / lb;
            cp2 = cx * il;
            sp2 = cy * il;
        }
        double nc = st + mwct * sp;
        double u3 = cp2 * nc, u4 = sp2 * nc;
        // Midpoint slips and normal speed.
        const double msx = (sx + H.sx1 * cp) + H.sx3 * u3;
        const double msy = (sy + H.sy0 + H.sy2 * sp) + H.sy4 * u4;
        const double mcx = (cx + H.cx1 * cp) + H.cx3 * u3;
        const double mcy = (cy + H.cy0 + H.cy2 * sp) + H.cy4 * u4;
        const double myd = (yd + hy0 + hy2 * sp) + hy4 * u4;
        // Second evaluation, at the midpoint; its rates advance the whole step.
        la = std::sqrt(msx * msx + msy * msy);
        lb = std::sqrt(mcx * mcx + mcy * mcy);
        cp = sp = cp2 = sp2 = 0.0;
        if (la > 1e-9) {
            const double il = 1.0 / la;
            cp = msx * il;
            sp = msy * il;
        }
        if (lb > 1e-9) {
            const double il = 1.0 / lb;
            cp2 = mcx * il;
            sp2 = mcy * il;
        }
        nc = st + mwct * sp;
        u3 = cp2 * nc;
        u4 = sp2 * nc;
        work += myd * wstep;
        sx = (sx + D.sx1 * cp) + D.sx3 * u3;
        sy = (sy + D.sy0 + D.sy2 * sp) + D.sy4 * u4;
        cx = (cx + D.cx1 * cp) + D.cx3 * u3;
        cy = (cy + D.cy0 + D.cy2 * sp) + D.cy4 * u4;
        xd += dx1 * cp + dx3 * u3;
        yd += dy0 + dy2 * sp + dy4 * u4;
        wx += dwx2 * sp + dwx4 * u4;
        wy += dwy1 * cp + dwy3 * u3;
        wz += dwz1 * cp;
        if (compressing) {
            if (yd <= 0.0) {
                compressing = false;
                work_c = work;
            }
        } else if (work <= work_c * (1.0 - e * e)) {
            break;
        }
    }

    ball.vx = xd * tx + yd * nx;
    ball.vy = xd * ty + yd * ny;
    ball.wx = wx * tx + wy * nx;
    ball.wy = wx * ty + wy * ny;
    ball.wz = wz;
    ball.classify();
    return yd0;
}
