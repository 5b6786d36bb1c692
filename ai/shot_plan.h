#pragma once
// One candidate shot: the six inputs of a stroke and what an evaluation found out about it.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "physics/vec.h"
#include "shot/shot.h"

struct ShotPlan {
    static constexpr double INF = std::numeric_limits<double>::infinity();

    // Inputs.
    double aim_deg = 0.0;        // degrees from +x
    double power = 0.5;          // planning power 0..1 (ShotInput::speed_for_power)
    double side = 0.0;           // tip offset sideways, ball radii (+ right)
    double vert = 0.0;           // tip offset up/down, ball radii (+ top)
    double elevation_deg = 0.0;  // cue elevation
    int stroke = 0;              // StrokeType kind

    // Evaluation (written by a search).
    bool scored = false;
    double cost = INF;
    double safety = -1.0;  // share of the jittered variants that still score; -1 not measured
    int first_id = -1;
    int cushions = 0;
    std::string route;     // cue-ball cushion ids in time order, "2-0-3"
    double closest = INF;  // gap to the second object ball after the third cushion, m
    bool second_hit = false;
    std::string reason;  // the judge's reason text
    bool exact = false;
    std::vector<Vec2> path;         // exact evaluations only
    std::vector<Vec2> path_hits;    // exact evaluations only
    std::map<int, Vec2> final_pos;  // exact evaluations only, by ball id

    // Tags of a fast evaluation: its sequence number within the search (-1 none) and, once the
    // safety was measured, the jitter rows whose variant scored (bit i = row i).
    int _order = -1;
    uint32_t _good_rows = 0;

    // A new plan with the six inputs; every evaluation field at its default.
    ShotPlan copy() const;
    // The plan as it is struck: speed ShotInput::speed_for_power(power) times the stroke's speed factor, the
    // direction Shot::dir_of(aim_deg).
    Shot shot() const;
    // "%.4f|%.4f|%.4f|%.4f|%.3f|%d" of aim, power, side, vert, elevation and stroke.
    std::string key() const;
    // Two display lines; base_aim is the aim the player had, stroke_name the stroke's Korean name.
    std::vector<std::string> summary_lines(double base_aim, const std::string& stroke_name) const;
    // How a plan that does not score missed.
    std::string miss_words() const;

    // Helpers of the display texts.
    static std::string tip_words(double side, double vert);
    // Two decimals with an explicit sign; the minus is U+2212.
    static std::string signed_text(double v);
};
