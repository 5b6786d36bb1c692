/*
 * Builds rectangular tables centred on the origin: rectangle halves the sizes and lays four
 * cushions through make, and carom_large is a preset of it.
 */
#include "physics/table_spec.h"

#include <cmath>

CushionSegment CushionSegment::make(int id, double ax, double ay, double bx, double by, double nx, double ny,
                                    double height) {
    CushionSegment s;
    s.id = id;
    s.ax = ax;
    s.ay = ay;
    s.bx = bx;
    s.by = by;
    double l = std::sqrt(nx * nx + ny * ny);
    // A zero normal cannot be scaled, so the default (0, 1) stays.
    if (l > 0.0) {
        s.nx = nx / l;
        s.ny = ny / l;
    }
    s.height = height;
    return s;
}

TableSpec TableSpec::rectangle(const std::string& name, double length, double width, double height) {
    TableSpec t;
    t.name = name;
    t.half_x = length / 2.0;
    t.half_y = width / 2.0;
    t.cushion_height = height;
    double hx = t.half_x, hy = t.half_y;
    // Ends run counter-clockwise around the table; 2.84 by 1.42 puts this cushion at x = 1.42,
    // from y = -0.71 to 0.71.
    t.cushions.push_back(CushionSegment::make(0, hx, -hy, hx, hy, 1.0, 0.0, height));
    t.cushions.push_back(CushionSegment::make(1, -hx, hy, -hx, -hy, -1.0, 0.0, height));
    t.cushions.push_back(CushionSegment::make(2, hx, hy, -hx, hy, 0.0, 1.0, height));
    t.cushions.push_back(CushionSegment::make(3, -hx, -hy, hx, -hy, 0.0, -1.0, height));
    return t;
}

TableSpec TableSpec::carom_large() { return rectangle("carom_large", 2.84, 1.42, 0.037); }
