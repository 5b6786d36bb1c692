#pragma once
// 2D affine transform used by the scene tree and the canvas.
#include <cmath>

#include "engine/core/geom.h"

// Maps p to (a*x + c*y + tx, b*x + d*y + ty): columns (a, b) and (c, d) are the x and y axes.
struct Transform2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr bool operator==(const Transform2D&) const = default;

    static Transform2D translation(Vec2f t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Transform2D scaling(Vec2f s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Transform2D rotation(float rad) {
        float cs = std::cos(rad), sn = std::sin(rad);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // Translation, then rotation, then scale applied to local points (the usual node transform).
    static Transform2D make(Vec2f pos, float rot, Vec2f scl) {
        return translation(pos) * rotation(rot) * scaling(scl);
    }

    Vec2f apply(Vec2f p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2f apply_vector(Vec2f v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // this * o: apply o first, then this.
    Transform2D operator*(const Transform2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float determinant() const { return a * d - b * c; }
    Transform2D inverse() const {
        float det = determinant();
        if (det == 0.0f) return {};
        float id = 1.0f / det;
        Transform2D r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    // Length scale along x and y (for line widths and font sizes under a transform).
    float scale_x() const { return std::sqrt(a * a + b * b); }
    float scale_y() const { return std::sqrt(c * c + d * d); }
    float uniform_scale() const { return std::sqrt(std::fabs(determinant())); }
    bool is_axis_aligned() const { return b == 0.0f && c == 0.0f; }
};
