/*
 * Finds real roots on an interval by recursion over derivatives: between neighbouring sign changes
 * of its derivative a polynomial is monotonic, so a piece holds at most one crossing, which
 * bisection can locate. sign_changes and breakpoints call each other with one coefficient fewer
 * each time until the linear case is solved directly. first_falling scans the same kind of pieces
 * from left to right and stops at the first that drops from positive to zero or below. The vector
 * searches use the array routines up to MAX_COEFFS coefficients and the allocating ones beyond.
 */
#include "physics/poly_roots.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int MAXN = PolyRoots::MAX_COEFFS;

// Writes n - 1 coefficients into the caller's d: {5, 3, 2} gives {3, 4}.
int deriv_into(const double* c, int n, double* d) {
    for (int i = 1; i < n; ++i) d[i - 1] = static_cast<double>(i) * c[i];
    return n > 1 ? n - 1 : 0;
}

// Zero counts as neither sign, so a touching root is no sign change: (t - 1)^2 on (0, 3) has the
// values 1, 0, 4 at its breakpoints and reports nothing.
bool opposite(double a, double b) { return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0); }

// Keeps the end whose sign matches the left end; returns the midpoint of the final interval.
double bisect_plain(const double* c, int n, double x, double y) {
    double fx = PolyRoots::eval(c, n, x);
    for (int k = 0; k < PolyRoots::BISECT_ITERS; ++k) {
        double mid = 0.5 * (x + y);
        // Stops early once x and y are neighbouring doubles and the midpoint falls on one of them;
        // NaN ends the loop too.
        if (!(mid > x && mid < y)) break;
        double fm = PolyRoots::eval(c, n, mid);
        // An exact zero at mid does not match the left sign, so y moves onto it.
        bool same = fx > 0.0 ? fm > 0.0 : fm < 0.0;
        if (same) {
            x = mid;
            fx = fm;
        } else {
            y = mid;
        }
    }
    return 0.5 * (x + y);
}

// Keeps f > 0 at the left end and f <= 0 at the right end; returns the right end, so the answer
// is never before the true crossing.
double bisect_right(const double* c, int n, double x, double y) {
    for (int k = 0; k < PolyRoots::BISECT_ITERS; ++k) {
        double mid = 0.5 * (x + y);
        if (!(mid > x && mid < y)) break;
        if (PolyRoots::eval(c, n, mid) > 0.0) {
            x = mid;
        } else {
            y = mid;
        }
    }
    return y;
}

// Breakpoints lo, the sign changes of the derivative inside (lo, hi), hi; returns their count.
int breakpoints(const double* c, int n, double lo, double hi, double* bp) {
    int k = 0;
    bp[k++] = lo;
    // A constant or a line has no turning point, so the two ends are enough.
    if (n >= 3) {
        double d[MAXN];
        int nd = deriv_into(c, n, d);
        // bp must hold both ends plus up to n - 2 derivative roots, which the callers' MAXN + 2
        // covers.
        k += PolyRoots::sign_changes(d, nd, lo, hi, bp + k);
    }
    bp[k++] = hi;
    return k;
}

}  // namespace

double PolyRoots::eval(const double* c, int n, double t) {
    if (n <= 0) return 0.0;
    double r = c[n - 1];
    // Horner's scheme: {1, 2, 3} at t = 2 runs through 3, 8, 17.
    for (int i = n - 2; i >= 0; --i) r = r * t + c[i];
    return r;
}

int PolyRoots::sign_changes(const double* c, int n, double lo, double hi, double* out) {
    // The fixed buffers are sized for MAXN coefficients, so longer input is refused.
    if (n < 2 || n > MAXN) return 0;
    if (n == 2) {
        if (c[1] == 0.0) return 0;
        double r = -c[0] / c[1];
        if (r > lo && r < hi) {
            out[0] = r;
            return 1;
        }
        return 0;
    }
    double bp[MAXN + 2];
    int k = breakpoints(c, n, lo, hi, bp);
    int m = 0;
    double fx = eval(c, n, bp[0]);
    for (int i = 0; i + 1 < k; ++i) {
        double fy = eval(c, n, bp[i + 1]);
        if (opposite(fx, fy)) out[m++] = bisect_plain(c, n, bp[i], bp[i + 1]);
        fx = fy;
    }
    return m;
}

double PolyRoots::first_falling(const double* c, int n, double lo, double hi) {
    // Written as !(hi > lo) so that a NaN bound is turned away as well.
    if (!(hi > lo) || n <= 0 || n > MAXN) return INF;
    double bp[MAXN + 2];
    int k = breakpoints(c, n, lo, hi, bp);
    double fx = eval(c, n, bp[0]);
    for (int i = 0; i + 1 < k; ++i) {
        double fy = eval(c, n, bp[i + 1]);
        // For {3, -4, 1} on [0, 5] the breakpoints 0, 2, 5 have the values 3, -1, 8, so the first
        // piece is bisected towards t = 1. A start at exactly zero does not count as falling.
        if (fx > 0.0 && fy <= 0.0) return bisect_right(c, n, bp[i], bp[i + 1]);
        fx = fy;
    }
    return INF;
}

double PolyRoots::eval(const std::vector<double>& c, double t) {
    if (c.empty()) return 0.0;
    double r = c.back();
    for (int i = static_cast<int>(c.size()) - 2; i >= 0; --i) r = r * t + c[i];
    return r;
}

std::vector<double> PolyRoots::deriv(const std::vector<double>& c) {
    std::vector<double> d;
    for (size_t i = 1; i < c.size(); ++i) d.push_back(static_cast<double>(i) * c[i]);
    return d;
}

namespace {

// The same algorithm for any number of coefficients (the fixed-size routines above serve the
// simulator's quadratics and quartics without allocating).
double eval_any(const std::vector<double>& c, double t) { return PolyRoots::eval(c, t); }

double bisect_plain_any(const std::vector<double>& c, double x, double y) {
    double fx = eval_any(c, x);
    for (int k = 0; k < PolyRoots::BISECT_ITERS; ++k) {
        double mid = 0.5 * (x + y);
        if (!(mid > x && mid < y)) break;
        double fm = eval_any(c, mid);
        bool same = fx > 0.0 ? fm > 0.0 : fm < 0.0;
        if (same) {
            x = mid;
            fx = fm;
        } else {
            y = mid;
        }
    }
    return 0.5 * (x + y);
}

double bisect_right_any(const std::vector<double>& c, double x, double y) {
    for (int k = 0; k < PolyRoots::BISECT_ITERS; ++k) {
        double mid = 0.5 * (x + y);
        if (!(mid > x && mid < y)) break;
        if (eval_any(c, mid) > 0.0) {
            x = mid;
        } else {
            y = mid;
        }
    }
    return y;
}

std::vector<double> breakpoints_any(const std::vector<double>& c, double lo, double hi) {
    std::vector<double> bp{lo};
    if (c.size() >= 3) {
        // Goes through the public overload, so the recursion switches to the fixed-size routines
        // as soon as the derivative fits them.
        std::vector<double> d = PolyRoots::sign_changes(PolyRoots::deriv(c), lo, hi);
        bp.insert(bp.end(), d.begin(), d.end());
    }
    bp.push_back(hi);
    return bp;
}

}  // namespace

std::vector<double> PolyRoots::sign_changes(const std::vector<double>& c, double lo, double hi) {
    if (c.size() <= static_cast<size_t>(MAX_COEFFS)) {
        // At most MAX_COEFFS - 1 sign changes are possible here, so out has room.
        double out[MAX_COEFFS];
        int m = sign_changes(c.data(), static_cast<int>(c.size()), lo, hi, out);
        return std::vector<double>(out, out + m);
    }
    std::vector<double> bp = breakpoints_any(c, lo, hi), roots;
    for (size_t i = 0; i + 1 < bp.size(); ++i)
        if (opposite(eval_any(c, bp[i]), eval_any(c, bp[i + 1])))
            roots.push_back(bisect_plain_any(c, bp[i], bp[i + 1]));
    return roots;
}

double PolyRoots::first_falling(const std::vector<double>& c, double lo, double hi) {
    if (c.size() <= static_cast<size_t>(MAX_COEFFS))
        return first_falling(c.data(), static_cast<int>(c.size()), lo, hi);
    if (!(hi > lo)) return INF;
    std::vector<double> bp = breakpoints_any(c, lo, hi);
    for (size_t i = 0; i + 1 < bp.size(); ++i)
        if (eval_any(c, bp[i]) > 0.0 && eval_any(c, bp[i + 1]) <= 0.0)
            return bisect_right_any(c, bp[i], bp[i + 1]);
    return INF;
}
