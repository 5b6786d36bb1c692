#pragma once
// The three cloth-speed levels of the settings and the cloth presets behind them. Levels are clamped to
// 0..2, steps of the older seven-step setting to 0..6.
#include <array>
#include <string>
#include <string_view>

#include "physics/cloth_params.h"

class ClothLevels {
public:
    static constexpr int COUNT = 3;
    static constexpr int DEFAULT = 1;
    static constexpr int REFERENCE = 0;  // the level roll distances are compared with
    static constexpr std::array<const char*, COUNT> NAMES{"빠름", "보통", "느림"};
    static constexpr std::array<int, 7> OLD7{0, 0, 1, 1, 1, 2, 2};

    static int clamp_level(int i);
    static std::string level_name(int i);
    static ClothParams params(int i);
    static int from_old7(int i);
    // "fastest"/"fast" -> 0, "normal" -> 1, "slow" -> 2, anything else -> DEFAULT.
    static int level_for_name(std::string_view name);

    // Path length (m) of one ball alone at (-1, 0.1) struck at its centre along (1, 0.2) at v m/s on a
    // simulator built with PhysicsParams::with_cloth(cloth), summed over samples every 0.02 s.
    static double roll_length(const ClothParams& cloth, double v);

    // Roll length of level i at 2 m/s as a percentage of the reference level's. All three figures are
    // computed on the first call (from any thread, exactly once) and kept for the life of the process.
    static double distance_pct(int i);
};
