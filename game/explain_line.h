#pragma once
// An explanation line drawn over the table: the cue ball's path ("cue"), the first object ball's
// path ("obj") or a planned shot's cue-ball path ("plan"), with numbered cushion contacts.
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "physics/vec.h"

struct ExplainLine {
    // Caps on lines read from the network, so a hostile message cannot make us draw without end.
    static constexpr int MAX_LINES = 16;
    static constexpr int MAX_POINTS = 1000;
    static constexpr int MAX_NUMS = 32;
    // Points farther than a metre beyond the cushions (1.42 m and 0.71 m from the cloth's centre) are
    // no line of ours: they are refused when read.
    static constexpr double LIMIT_X = 1.42 + 1.0;
    static constexpr double LIMIT_Y = 0.71 + 1.0;

    std::string kind = "cue";
    std::vector<Vec2> pts;
    std::vector<Vec2> nums;

    // JSON form: {"kind", "pts": [[x, y], ...], "nums": [[x, y], ...]}, coordinates snapped to 0.001 m.
    Json::Value to_json() const;
    static Json::Value list_to_json(const std::vector<ExplainLine>& lines);
    // Missing "pts"/"nums" are empty, a missing "kind" is "cue"; points that are not two finite numbers,
    // or lie beyond LIMIT_X or LIMIT_Y, are skipped; counts are capped.
    static std::vector<ExplainLine> lines_from_json(const Json::Value& list);
};
