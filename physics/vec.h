/*
 * Supplies the value types the motion code computes with. Vec2 and Vec3 carry plain component
 * arithmetic, and Quat builds on Vec3: from_axis_angle makes a turn, the product chains turns and
 * rotate applies one to a vector. Products are not renormalised, so code that keeps multiplying
 * turns has to call normalized() itself. Both normalized() and from_axis_angle give a defined
 * result for zero length, while the division operators check nothing.
 */
#pragma once
// Double-precision 2D/3D vectors and unit quaternions used by the shot simulator.
#include <cmath>

struct Vec2 {
    double x = 0.0, y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(double s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison per component: values that differ by one rounding step are unequal, and a
    // NaN component makes a vector unequal to itself.
    constexpr bool operator==(const Vec2&) const = default;

    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    // z component of the 3D cross product.
    constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
    constexpr double length_sq() const { return x * x + y * y; }
    double length() const { return std::sqrt(x * x + y * y); }
    // Unit vector; the zero vector stays zero.
    Vec2 normalized() const {
        double l = length();
        // The test is also false for a NaN length, which therefore yields the zero vector. So does
        // a length whose squares underflow: x = 1e-200 squares to 0.
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
};

inline constexpr Vec2 operator*(double s, Vec2 v) { return {v.x * s, v.y * s}; }

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr Vec3() = default;
    constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr double dot(Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters, since swapping the operands negates the result: (1,0,0) cross (0,1,0) is
    // (0,0,1).
    constexpr Vec3 cross(Vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    constexpr double length_sq() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        double l = length();
        return l > 0.0 ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

inline constexpr Vec3 operator*(double s, Vec3 v) { return {v.x * s, v.y * s, v.z * s}; }

// Rotation quaternion (x, y, z vector part, w scalar part).
struct Quat {
    // The default w = 1 makes a fresh quaternion the identity, not an unusable zero.
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    constexpr Quat() = default;
    constexpr Quat(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {}; }
    // Rotation by `angle` radians about `axis` (need not be unit; a zero axis gives the identity).
    static Quat from_axis_angle(Vec3 axis, double angle) {
        double l = axis.length();
        // Written as a negation so that a NaN length is caught together with zero.
        if (!(l > 0.0)) return {};
        // Dividing by l here scales the axis to unit length in the same step. Axis (0,0,2) with
        // angle pi gives s = 0.5 and the result (0,0,1,0), up to rounding.
        double s = std::sin(0.5 * angle) / l;
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5 * angle)};
    }

    // Hamilton product: (a * b) applies b first, then a.
    constexpr Quat operator*(const Quat& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
                w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    constexpr bool operator==(const Quat&) const = default;

    constexpr double dot(const Quat& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }
    double length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    // Unit quaternion; a zero quaternion reads as the identity.
    Quat normalized() const {
        double l = length();
        if (!(l > 0.0) || !std::isfinite(l)) return {};
        return {x / l, y / l, z / l, w / l};
    }
    // The inverse rotation for a unit quaternion; there is no division by the length, so it is not
    // the inverse for other lengths.
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    // The vector v rotated by this (unit) quaternion.
    constexpr Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        // Two cross products replace the full product q * v * conjugate(q), which is equal only at
        // unit length. A quarter turn about z has u = (0,0,0.7071) and w = 0.7071; for v =
        // (1,0,0), t is (0,1.4142,0), t * w adds (0,1,0), u cross t adds (-1,0,0), and the result
        // is (0,1,0).
        Vec3 t = u.cross(v) * 2.0;
        return v + t * w + u.cross(t);
    }

    // Spherical interpolation between unit quaternions along the shorter arc, t in [0, 1].
    static Quat slerp(const Quat& a, const Quat& b_in, double t) {
        Quat b = b_in;
        double c = a.dot(b);
        // b and -b are the same rotation, so a negative dot product means the other sign of b lies
        // nearer; without the flip the blend would take the long way round.
        if (c < 0.0) {
            b = {-b.x, -b.y, -b.z, -b.w};
            c = -c;
        }
        double ka, kb;
        // Near c = 1 the sine below tends to zero and rounding can push c above 1, where acos
        // gives NaN. Under about 0.032 radians linear weights are close enough, and the final
        // normalized() restores the length.
        if (c > 0.9995) {
            ka = 1.0 - t;
            kb = t;
        } else {
            double th = std::acos(c);
            double s = std::sin(th);
            ka = std::sin((1.0 - t) * th) / s;
            kb = std::sin(t * th) / s;
        }
        return Quat{a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb}
            .normalized();
    }
};
