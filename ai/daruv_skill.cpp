/*
 * Turns a player's average into strength settings for an AiBrain. estimate reads a stored average
 * or falls back to a default, update moves it after a game, and match_target sways it for a match.
 * apply feeds the target through m0_for and scales the result by the factor that correct
 * maintains.
 */
#include "ai/daruv_skill.h"

#include <algorithm>
#include <cmath>

namespace {

double clamp_avg(double a) { return std::clamp(a, DaruvSkill::AVG_MIN, DaruvSkill::AVG_MAX); }

}  // namespace

int DaruvSkill::level_for(const std::string&) { return SEARCH_LEVEL; }

double DaruvSkill::estimate(const Info& info) {
    double n = 0.0;
    if (auto it = info.find("n"); it != info.end()) n = it->second;
    else if (auto it2 = info.find("avg_n"); it2 != info.end()) n = it2->second;
    // The negated test also catches NaN, so a stored average is ignored unless a positive count
    // backs it.
    if (!(n > 0.0)) return START_AVG;
    double a = START_AVG;
    if (auto it = info.find("avg"); it != info.end()) a = it->second;
    else if (auto it2 = info.find("avg_ema"); it2 != info.end()) a = it2->second;
    if (!std::isfinite(a)) a = START_AVG;
    return clamp_avg(a);
}

double DaruvSkill::update(double est, int n, double game_avg) {
    if (game_avg < 0.0 || std::isnan(game_avg)) return est;
    // The weight falls from 1/2 at n = 0 to 1/5 at n = 3, which equals SLOW_W, so the switch at
    // four games has no jump.
    const double w = n < FAST_GAMES ? 1.0 / (std::max(n, 0) + 2) : SLOW_W;
    // Bounds the pull of one freak game: with est 0.4 the game counts as 0.16 to 1.0.
    const double g = std::clamp(game_avg, 0.4 * est, 2.5 * est);
    return clamp_avg(est + w * (g - est));
}

double DaruvSkill::match_target(double est, Rng* rng) {
    const double f = rng ? 1.0 + rng->uniform(-SWAY, SWAY) : 1.0;
    return clamp_avg(est * f);
}

double DaruvSkill::correct(double corr, double target, double daruv_avg) {
    if (!(target > 0.0) || !(daruv_avg >= 0.0)) return corr;
    const double r = std::clamp(daruv_avg / target, 0.5, 2.0);
    // M0_TABLE pairs larger multipliers with lower averages, so playing above target must raise
    // corr: twice the target gives 2^0.3, about 1.23 times.
    return std::clamp(corr * std::pow(r, CORR_RATE), CORR_MIN, CORR_MAX);
}

double DaruvSkill::m0_for(double avg) {
    const double a = clamp_avg(std::isnan(avg) ? START_AVG : avg);
    // The last segment stays selected above 1.5 and extends the log-log line: an average of 2.0
    // gives about 0.78.
    size_t seg = M0_TABLE.size() - 2;
    for (size_t i = 0; i + 1 < M0_TABLE.size(); ++i)
        if (M0_TABLE[i + 1].first >= a) {
            seg = i;
            break;
        }
    const double x0 = std::log(M0_TABLE[seg].first), x1 = std::log(M0_TABLE[seg + 1].first);
    const double y0 = std::log(M0_TABLE[seg].second), y1 = std::log(M0_TABLE[seg + 1].second);
    return std::exp(y0 + (y1 - y0) * (std::log(a) - x0) / (x1 - x0));
}

void DaruvSkill::apply(AiBrain& brain, double target_avg, int think_ms, double corr) {
    brain.level = AiBrain::PRO;
    brain.skill_m0 = m0_for(target_avg) * std::clamp(corr, CORR_MIN, CORR_MAX);
    brain.skill_m_lo = M_LO;
    brain.skill_m_hi = M_HI;
    brain.think_ms_cap = think_ms > 0 ? think_ms : -1;
}
