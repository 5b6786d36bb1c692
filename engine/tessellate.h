#pragma once
// Geometry helpers of the GL canvas: polygon triangulation, stroke outlines, arcs and dash splitting.
#include <vector>

#include "engine/core/geom.h"

namespace Tess {
// Triangulates a simple polygon (convex or concave, either winding) by ear clipping: three indices per
// triangle. Degenerate input (fewer than 3 points, zero area) gives nothing.
std::vector<int> triangulate(const std::vector<Vec2f>& poly);
// Signed area (positive when counter-clockwise in a y-up frame, i.e. clockwise on screen).
float signed_area(const std::vector<Vec2f>& poly);
// Points along an arc from a0 to a1 (radians); the count follows the radius in pixels (smooth at px_scale).
std::vector<Vec2f> arc_points(Vec2f c, float r, float a0, float a1, float px_scale = 1);
// Splits a polyline into dashes of length dash separated by gap, the pattern running on across corners.
std::vector<std::vector<Vec2f>> dashes(const std::vector<Vec2f>& pts, float dash, float gap);
// Removes consecutive duplicate points (closer than eps).
std::vector<Vec2f> dedupe(const std::vector<Vec2f>& pts, float eps = 1e-4f);
}  // namespace Tess
