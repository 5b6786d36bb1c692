/*
 * Turns outlines into what can be drawn: index triples for filled polygons, and point lists for
 * arcs and dashed lines. The functions keep no state between calls and return new vectors, leaving
 * their input as it was. Only triangulate leans on others here: signed_area gives it the winding,
 * and cross3 and in_tri decide which corners can be cut off.
 */
#include "engine/tessellate.h"

#include <algorithm>
#include <cmath>

namespace Tess {

float signed_area(const std::vector<Vec2f>& p) {
    double a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2f& u = p[i];
        const Vec2f& v = p[(i + 1) % n];
        // Summed in double because the products nearly cancel for a small polygon far from the
        // origin.
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return static_cast<float>(a * 0.5);
}

std::vector<Vec2f> dedupe(const std::vector<Vec2f>& pts, float eps) {
    std::vector<Vec2f> out;
    out.reserve(pts.size());
    // Each point is measured against the last one kept, so a run of tiny steps still yields a
    // point once it has drifted past eps. The last point is not compared with the first.
    for (auto& p : pts)
        if (out.empty() || (p - out.back()).length_squared() > eps * eps) out.push_back(p);
    return out;
}

namespace {
float cross3(Vec2f a, Vec2f b, Vec2f c) { return (b - a).cross(c - a); }
bool in_tri(Vec2f p, Vec2f a, Vec2f b, Vec2f c) {
    float d1 = cross3(a, b, p), d2 = cross3(b, c, p), d3 = cross3(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    // Points on an edge count as inside, for either winding, so a vertex touching a candidate ear
    // blocks it.
    return !(neg && pos);
}
}  // namespace

std::vector<int> triangulate(const std::vector<Vec2f>& poly_in) {
    std::vector<int> out;
    std::vector<Vec2f> poly = poly_in;
    // Drop a closing point equal to the first.
    while (poly.size() > 3 && (poly.front() - poly.back()).length_squared() < 1e-10f) poly.pop_back();
    int n = static_cast<int>(poly.size());
    if (n < 3) return out;
    float area = signed_area(poly);
    if (std::fabs(area) < 1e-12f) return out;
    std::vector<int> idx(n);
    // Only tail points were popped, so these indices also fit the caller's poly_in.
    for (int i = 0; i < n; ++i) idx[i] = area > 0 ? i : n - 1 - i;  // work counter-clockwise (cross > 0)
    out.reserve(static_cast<size_t>(n - 2) * 3);
    int guard = 0;
    while (idx.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        int m = static_cast<int>(idx.size());
        for (int i = 0; i < m; ++i) {
            int ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            Vec2f a = poly[ia], b = poly[ib], c = poly[ic];
            if (cross3(a, b, c) <= 0) continue;  // reflex or flat corner
            bool ear = true;
            for (int j = 0; j < m && ear; ++j) {
                int k = idx[j];
                if (k == ia || k == ib || k == ic) continue;
                if (in_tri(poly[k], a, b, c)) ear = false;
            }
            if (!ear) continue;
            // A counter-clockwise square first gives 3, 0, 1, leaving 1, 2, 3 for the final push.
            out.push_back(ia), out.push_back(ib), out.push_back(ic);
            idx.erase(idx.begin() + i);
            clipped = true;
            // The erase made m and i stale, so the scan restarts.
            break;
        }
        if (!clipped) {
            // Self-intersecting or numerically flat rest: drop a flat corner if any, else fan the rest.
            bool dropped = false;
            for (int i = 0; i < m; ++i) {
                Vec2f a = poly[idx[(i + m - 1) % m]], b = poly[idx[i]], c = poly[idx[(i + 1) % m]];
                if (std::fabs(cross3(a, b, c)) < 1e-9f) {
                    // A flat corner goes without a triangle, so the result can hold fewer than n -
                    // 2.
                    idx.erase(idx.begin() + i);
                    dropped = true;
                    break;
                }
            }
            if (!dropped) {
                for (int i = 1; i + 1 < m; ++i)
                    out.push_back(idx[0]), out.push_back(idx[i]), out.push_back(idx[i + 1]);
                return out;
            }
        }
    }
    if (idx.size() == 3) out.push_back(idx[0]), out.push_back(idx[1]), out.push_back(idx[2]);
    return out;
}

std::vector<Vec2f> arc_points(Vec2f c, float r, float a0, float a1, float px_scale) {
    float span = a1 - a0;
    float rp = std::max(r * px_scale, 0.5f);
    // Segment length of about 2 px on the circle, at least 8 per full turn, at most 512.
    int segs = static_cast<int>(std::ceil(std::fabs(span) * rp / 2.0f));
    segs =
        std::clamp(segs, std::max(2, static_cast<int>(std::ceil(std::fabs(span) / (6.2831853f / 8)))), 512);
    std::vector<Vec2f> pts;
    pts.reserve(segs + 1);
    for (int i = 0; i <= segs; ++i) {
        float a = a0 + span * i / segs;
        pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return pts;
}

std::vector<std::vector<Vec2f>> dashes(const std::vector<Vec2f>& pts, float dash, float gap) {
    std::vector<std::vector<Vec2f>> out;
    if (pts.size() < 2 || dash <= 0) return out;
    if (gap < 0) gap = dash;
    bool on = true;
    float left = dash;  // what remains of the current dash or gap
    std::vector<Vec2f> cur{pts[0]};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vec2f a = pts[i], b = pts[i + 1];
        float len = (b - a).length();
        float t = 0;
        // Length 10 with dash 4 and gap 2 gives 0-4 and 6-10. The strict comparison also keeps a
        // zero-length segment from reaching the division by len.
        while (len - t > left) {
            t += left;
            Vec2f p = a.lerp(b, t / len);
            if (on) {
                if (cur.empty() || (p - cur.back()).length_squared() > 1e-12f) cur.push_back(p);
                out.push_back(cur);
                cur.clear();
            } else {
                cur = {p};
            }
            on = !on;
            left = on ? dash : gap;
            if (gap <= 0 && !on) {
                on = true;
                left = dash;
                cur = {p};
            }
        }
        // The unused remainder carries over the corner; adding b below lets a dash bend there.
        left -= len - t;
        if (on && (cur.empty() || (b - cur.back()).length_squared() > 1e-12f)) cur.push_back(b);
    }
    if (on && cur.size() >= 2) out.push_back(cur);
    return out;
}

}  // namespace Tess
