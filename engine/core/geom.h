/*
 * Plain value types for points, rectangles and colours, with arithmetic that returns new values,
 * apart from the compound assignments on vectors. Rectangles are built from and taken apart into
 * vectors, and colours convert to and from packed integers. Nothing is range-checked on
 * construction; limits are applied only where a method does so itself.
 */
#pragma once
// Small float geometry and colour types for screen-space code (canvas, widgets, views).
#include <algorithm>
#include <cmath>
#include <cstdint>

struct Vec2f {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2f() = default;
    constexpr Vec2f(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2f operator+(Vec2f o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2f operator-(Vec2f o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2f operator-() const { return {-x, -y}; }
    constexpr Vec2f operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2f operator/(float s) const { return {x / s, y / s}; }
    // Component by component, for example to scale each axis differently; dot gives the scalar
    // product.
    constexpr Vec2f operator*(Vec2f o) const { return {x * o.x, y * o.y}; }
    Vec2f& operator+=(Vec2f o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2f& operator-=(Vec2f o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2f& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison with no tolerance, so results of different calculations may differ in the
    // last bit.
    constexpr bool operator==(const Vec2f&) const = default;

    constexpr float dot(Vec2f o) const { return x * o.x + y * o.y; }
    // Positive when o lies at a positive rotation from this vector: {1, 0} with {0, 1} gives 1.
    // Parallel vectors give 0.
    constexpr float cross(Vec2f o) const { return x * o.y - y * o.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when comparing distances; compare it with the squared limit.
    constexpr float length_squared() const { return x * x + y * y; }
    float distance_to(Vec2f o) const { return (*this - o).length(); }
    Vec2f normalized() const {
        float l = length();
        // A zero vector stays zero instead of dividing by zero and spreading NaN.
        return l > 0.0f ? Vec2f{x / l, y / l} : Vec2f{};
    }
    // The angle is in radians and turns x towards y: {1, 0} by a quarter turn gives about {0, 1},
    // which looks clockwise where y grows downwards.
    Vec2f rotated(float rad) const {
        float c = std::cos(rad), s = std::sin(rad);
        return {x * c - y * s, x * s + y * c};
    }
    float angle() const { return std::atan2(y, x); }
    // t is not clamped, so values outside 0..1 run past the end points.
    constexpr Vec2f lerp(Vec2f o, float t) const { return {x + (o.x - x) * t, y + (o.y - y) * t}; }
};
constexpr Vec2f operator*(float s, Vec2f v) { return {v.x * s, v.y * s}; }

// Stored as a corner and a size. A negative width or height is not normalised, and such a
// rectangle contains no point.
struct Rect2f {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    constexpr Rect2f() = default;
    constexpr Rect2f(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
    constexpr Rect2f(Vec2f pos, Vec2f size) : x(pos.x), y(pos.y), w(size.x), h(size.y) {}

    constexpr Vec2f position() const { return {x, y}; }
    constexpr Vec2f size() const { return {w, h}; }
    constexpr Vec2f end() const { return {x + w, y + h}; }
    constexpr Vec2f center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr float right() const { return x + w; }
    constexpr float bottom() const { return y + h; }
    // Half-open on the far edges, so two rectangles that share an edge never both claim a point.
    constexpr bool has_point(Vec2f p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    // Moves every side out by the amount: {10, 10, 20, 20} grown by 5 is {5, 5, 30, 30}. A
    // negative amount shrinks and can make the size negative.
    constexpr Rect2f grow(float by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    constexpr Rect2f grow_sides(float l, float t, float r, float b) const {
        return {x - l, y - t, w + l + r, h + t + b};
    }
    constexpr bool intersects(const Rect2f& o) const {
        // Strict comparisons: spans 0..10 and 10..20 only touch, so they do not intersect.
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    Rect2f intersection(const Rect2f& o) const {
        float nx = std::max(x, o.x), ny = std::max(y, o.y);
        float ex = std::min(x + w, o.x + o.w), ey = std::min(y + h, o.y + o.h);
        // No overlap, or only a shared edge, gives zero size instead of a negative one.
        if (ex <= nx || ey <= ny) return {nx, ny, 0, 0};
        return {nx, ny, ex - nx, ey - ny};
    }
    // Edges may coincide, so a rectangle encloses itself.
    constexpr bool encloses(const Rect2f& o) const {
        return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
    }
    constexpr float area() const { return w * h; }
    constexpr bool operator==(const Rect2f&) const = default;
};

// Channels are nominally 0..1 but may go outside until they are packed. The default is opaque
// black.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBB (opaque) or, with has_alpha, 0xRRGGBBAA.
    static constexpr Color hex(uint32_t v, bool has_alpha = false) {
        // Without has_alpha the top byte is ignored: 0xFF8000 gives red 1, green about 0.502, blue
        // 0.
        if (has_alpha)
            return {((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
                    (v & 0xff) / 255.0f};
        return {((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f, 1.0f};
    }
    static constexpr Color rgba8(int r8, int g8, int b8, int a8 = 255) {
        return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
    }
    constexpr Color with_alpha(float na) const { return {r, g, b, na}; }
    constexpr Color lerp(const Color& o, float t) const {
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
    // Towards white / black by amount 0..1, alpha kept.
    constexpr Color lightened(float amount) const {
        // Covers that share of the distance to 1: 0.2 by 0.5 gives 0.6.
        return {r + (1.0f - r) * amount, g + (1.0f - g) * amount, b + (1.0f - b) * amount, a};
    }
    constexpr Color darkened(float amount) const {
        return {r * (1.0f - amount), g * (1.0f - amount), b * (1.0f - amount), a};
    }
    // Multiplies alpha too; opaque white leaves a colour unchanged.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color&) const = default;
    uint32_t to_rgba8() const {
        // Clamping keeps each channel inside its own byte, and adding 0.5 rounds to nearest: 0.5
        // becomes 128. The byte order is the one hex reads with has_alpha.
        auto q = [](float f) { return static_cast<uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return (q(r) << 24) | (q(g) << 16) | (q(b) << 8) | q(a);
    }
};
