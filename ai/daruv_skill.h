#pragma once
// The rules that make the default persona as strong as the player in front of it: the player's
// average estimate, a swayed target per match, a per-device correction and the conversion of a
// target average into the brain's skill multiplier. Class-level only, no state.
#include <array>
#include <map>
#include <string>
#include <utility>

#include "ai/ai_brain.h"
#include "engine/core/rng.h"

class DaruvSkill {
public:
    static constexpr const char* NAME = "zu";
    static constexpr int SEARCH_LEVEL = AiBrain::PRO;
    static constexpr int LEVEL = AiBrain::PRO;
    static constexpr double START_AVG = 0.4;
    static constexpr double AVG_MIN = 0.15;
    static constexpr double AVG_MAX = 2.0;
    static constexpr int FAST_GAMES = 4;
    static constexpr double SLOW_W = 0.2;
    static constexpr double SWAY = 0.1;
    static constexpr double M_LO = 0.5;
    static constexpr double M_HI = 5.0;
    static constexpr int PHONE_THINK_MS = 3000;
    static constexpr double CORR_MIN = 0.4;
    static constexpr double CORR_MAX = 1.5;
    static constexpr double CORR_RATE = 0.3;
    static constexpr std::array<std::pair<double, double>, 5> M0_TABLE{
        {{0.2, 4.9}, {0.4, 2.8}, {0.6, 2.1}, {1.0, 1.42}, {1.5, 1.0}}};

    // An information record: keys "n", "avg_n", "avg", "avg_ema".
    using Info = std::map<std::string, double>;

    static int level_for(const std::string& opponent = "");
    static double estimate(const Info& info = {});
    static double update(double est, int n, double game_avg);
    static double match_target(double est, Rng* rng = nullptr);
    static double correct(double corr, double target, double daruv_avg);
    static void apply(AiBrain& brain, double target_avg, int think_ms = 0, double corr = 1.0);
    static double m0_for(double avg);
};
