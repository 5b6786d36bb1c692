#pragma once
// One straight cushion: its contact line at nose height and its outward normal.
#include "physics/billiard_const.h"

struct CushionSegment {
    int id = 0;
    double ax = 0.0, ay = 0.0;  // first end of the contact line, m
    double bx = 0.0, by = 0.0;  // second end, m
    double nx = 0.0, ny = 1.0;  // unit normal pointing out of the playing area
    double height = BilliardConst::CUSHION_H;

    // Stores the normal divided by its length.
    static CushionSegment make(int id, double ax, double ay, double bx, double by, double nx, double ny,
                               double height = BilliardConst::CUSHION_H);
    // Tangent: the normal turned clockwise by 90 degrees.
    double tx() const { return ny; }
    double ty() const { return -nx; }
    CushionSegment copy() const { return *this; }
};
