#pragma once
// Real roots of polynomials on an interval. Coefficients ascend: c[0] + c[1] t + c[2] t^2 + ...
#include <vector>

struct PolyRoots {
    PolyRoots() = delete;
    static constexpr int BISECT_ITERS = 80;
    // Most coefficients the fixed-size routines take (the ball-ball quartic).
    static constexpr int MAX_COEFFS = 5;

    static double eval(const std::vector<double>& c, double t);
    static std::vector<double> deriv(const std::vector<double>& c);
    // Points strictly inside (lo, hi) where the polynomial changes sign, ascending.
    static std::vector<double> sign_changes(const std::vector<double>& c, double lo, double hi);
    // First moment in [lo, hi] at which the polynomial passes from positive to zero or below;
    // infinity when hi <= lo or there is none.
    static double first_falling(const std::vector<double>& c, double lo, double hi);

    // The same on a plain array of n <= MAX_COEFFS coefficients, without allocating.
    static double eval(const double* c, int n, double t);
    static int sign_changes(const double* c, int n, double lo, double hi, double* out);
    static double first_falling(const double* c, int n, double lo, double hi);
};
