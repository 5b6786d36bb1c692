#pragma once
// The table: half sizes and the cushion segments.
#include <string>
#include <vector>

#include "physics/billiard_const.h"
#include "physics/cushion_segment.h"

struct TableSpec {
    std::string name = "carom_large";
    double half_x = BilliardConst::HALF_X;
    double half_y = BilliardConst::HALF_Y;
    double cushion_height = BilliardConst::CUSHION_H;
    std::vector<CushionSegment> cushions;  // empty unless built by a factory

    // Four segments in the order +x, -x, +y, -y (ids 0..3), all of the given height.
    static TableSpec rectangle(const std::string& name, double length, double width, double height);
    static TableSpec carom_large();
    TableSpec copy() const { return *this; }
};
