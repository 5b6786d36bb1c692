/*
 * A shot is chosen in narrowing stages that share one clock started on entry and one cancel flag.
 * Cheap probes rate every aim from probe_aims with a few power and tip combinations, the
 * best-rated aims each seed a full ShotSearch with a share of the time left, and pick_index weighs
 * the candidates of all searches together. If no candidate exists, think falls back step by step
 * to a weaker plan, so it returns one in every case. with_error is not called by think: the caller
 * applies it to the returned plan, and it draws from the brain's own rng.
 */
#include "ai/ai_brain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

#include "rules/rule_judge_3c.h"
#include "shot/shot_input.h"

namespace {

// Each value is the overlap of cue ball and object ball seen along the aim, 1.0 being a full hit.
// Only the last table holds 1.0, so levels 0 to 2 never probe a full ball.
constexpr std::array<double, 3> THICK0{0.75, 0.5, 0.25};
constexpr std::array<double, 4> THICK1{0.875, 0.75, 0.5, 0.25};
constexpr std::array<double, 7> THICK2{0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125};
constexpr std::array<double, 8> THICK3{1.0, 0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125};

using C = AiBrain::Combo;
// Each triple is power, side, vert. Sides come in mirrored pairs beside the centred entries, so
// neither spin direction is favoured.
constexpr std::array<C, 3> COMBO0{{{0.6, 0, 0.2}, {0.6, 0.4, 0.2}, {0.6, -0.4, 0.2}}};
constexpr std::array<C, 5> COMBO1{
    {{0.55, 0, 0.25}, {0.55, 0.45, 0.25}, {0.55, -0.45, 0.25}, {0.72, 0.45, -0.2}, {0.72, -0.45, -0.2}}};
constexpr std::array<C, 6> COMBO2{{{0.55, 0, 0.25},
                                   {0.55, 0.45, 0.25},
                                   {0.55, -0.45, 0.25},
                                   {0.72, 0.45, -0.25},
                                   {0.72, -0.45, -0.25},
                                   {0.72, 0, -0.3}}};
constexpr std::array<C, 8> COMBO3{{{0.5, 0, 0.3},
                                   {0.5, 0.45, 0.3},
                                   {0.5, -0.45, 0.3},
                                   {0.65, 0.45, -0.3},
                                   {0.65, -0.45, -0.3},
                                   {0.65, 0, 0},
                                   {0.8, 0.45, 0.2},
                                   {0.8, -0.45, 0.2}}};

int clamp_level(int l) { return std::clamp(l, 0, AiBrain::LEVEL_COUNT - 1); }

double snap100(double v) { return std::round(v * 100.0) / 100.0 + 0.0; }

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One probed aim with the cheapest plan found for it. seq is its place in probe order and decides
// between equal costs.
struct AimEntry {
    double cost;
    int seq;
    double aim;
    int ball;
    ShotPlan plan;
};

}  // namespace

std::span<const double> AiBrain::thick(int level) {
    switch (clamp_level(level)) {
        case 0: return THICK0;
        case 1: return THICK1;
        case 2: return THICK2;
        // Levels 3 and 4 share this table; they differ through their LEVELS rows.
        default: return THICK3;
    }
}

std::span<const AiBrain::Combo> AiBrain::combos(int level) {
    switch (clamp_level(level)) {
        case 0: return COMBO0;
        case 1: return COMBO1;
        case 2: return COMBO2;
        default: return COMBO3;
    }
}

// A level outside 0..4 is clamped. A seed of 0 or more makes the random draws repeatable, while a
// negative one asks the system for entropy.
AiBrain::AiBrain(int lvl, int64_t seed) : level(clamp_level(lvl)) {
    if (seed >= 0) {
        rng.seed(static_cast<uint64_t>(seed));
    } else {
        std::random_device rd;
        // One random_device draw has 32 bits, so two are joined to fill the 64-bit seed.
        rng.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
    }
}

std::vector<AiBrain::ProbeAim> AiBrain::probe_aims(const std::vector<BallState>& balls, int cue_id, int level,
                                                   bool break_shot) {
    std::vector<ProbeAim> out;
    Vec2 c;
    for (const BallState& b : balls)
        if (b.id == cue_id) {
            c = b.pos;
            break;
        }
    for (const BallState& ball : balls) {
        if (ball.id == cue_id) continue;
        if (break_shot && ball.id != RuleJudge3C::RED_ID) continue;
        const Vec2 rel = ball.pos - c;
        const double L = rel.length();
        const double dir_deg = std::atan2(rel.y, rel.x) * 180.0 / std::numbers::pi;
        for (double f : thick(level)) {
            const int sides = f >= 1.0 ? 1 : 2;
            for (int si = 0; si < sides; ++si) {
                const double s = si == 0 ? 1.0 : -1.0;
                // Distance by which the aim line must pass the object ball's centre: 0 for a full
                // hit, R for half, close to 2R for a graze. Seen from the cue ball this is an
                // angle of asin(d / L) off the centre line. With f = 0.5 and L = 10R that is
                // asin(0.1), about 5.74 degrees to either side.
                const double d = 2.0 * R * (1.0 - f);
                // Keeps the asin argument below 1, and also skips L = 0 before it would be divided
                // by.
                if (d >= L) continue;
                // Snapped before the line test below, so the angle that is tested is exactly the
                // angle that is returned.
                const double a = snap100(dir_deg - s * std::asin(d / L) * 180.0 / std::numbers::pi);
                if (ShotSearch::first_ball_on_line(balls, cue_id, ShotSearch::aim_dir(a)) != ball.id)
                    continue;
                out.push_back({a, ball.id});
            }
        }
    }
    return out;
}

std::string AiBrain::level_name(int l) { return LEVEL_NAMES[clamp_level(l)]; }

int AiBrain::limit_ms() const {
    int limit = LEVELS[clamp_level(level)].think_ms;
    if (think_ms_cap > 0) limit = std::min(limit, think_ms_cap);
    return limit;
}

ShotPlan AiBrain::think(const std::vector<BallState>& balls, int cue_id, const PhysicsParams& params,
                        int stroke) {
    // Copies the parameters into shared ownership, so the caller's object need not be shared with
    // the searches.
    return think(balls, cue_id, std::make_shared<const PhysicsParams>(params), stroke);
}

// cancel is only read here, never cleared, so the caller must reset it before the next call. If it
// is already set on entry, no probe or search runs and the plan comes from the straight-aim
// fallback.
ShotPlan AiBrain::think(const std::vector<BallState>& balls, int cue_id,
                        std::shared_ptr<const PhysicsParams> params, int stroke) {
    const Clock::time_point t0 = Clock::now();
    const LevelRow& row = LEVELS[clamp_level(level)];
    // An infinite limit makes every time comparison below false, which leaves only the evaluation
    // budgets and cancel to stop the work.
    const double limit = unlimited_time ? std::numeric_limits<double>::infinity() : limit_ms();
    last_evals = 0;
    last_exact = 0;

    ShotSearch probe;
    ShotPlan base0;
    base0.stroke = stroke;
    probe.setup(balls, cue_id, base0, params);
    probe.is_break = break_shot;
    probe.outer_cancel = &cancel;

    Vec2 c;
    for (const BallState& b : balls)
        if (b.id == cue_id) {
            c = b.pos;
            break;
        }

    std::vector<AimEntry> entries;
    for (const ProbeAim& pa : probe_aims(balls, cue_id, level, break_shot)) {
        bool any = false;
        bool over = false;
        ShotPlan best;
        for (const Combo& cb : combos(level)) {
            // Probing may use 45% of the limit, for example 405 of the 900 ms at level 0; the rest
            // is kept for the searches. The check runs before each evaluation, so an aim cut short
            // still enters the list with the best combination it had tried.
            if (cancel.load() || ms_since(t0) > 0.45 * limit) {
                over = true;
                break;
            }
            ShotPlan p;
            p.aim_deg = pa.aim;
            p.power = cb.power;
            p.side = cb.side;
            p.vert = cb.vert;
            p.elevation_deg = 0.0;
            p.stroke = stroke;
            ShotPlan r = probe.eval_fast(p, pa.ball);
            if (!any || r.cost < best.cost) best = r;
            any = true;
        }
        // An aim without a single evaluation is left out, because best would hold no rated plan.
        if (any) entries.push_back({best.cost, static_cast<int>(entries.size()), pa.aim, pa.ball, best});
        if (over) break;  // no later aim is evaluated once the probe's share is spent
    }
    last_evals += probe.evals.load();
    // Cheapest aim first, equal costs in probe order, so a seeded run always searches the same
    // seeds.
    std::stable_sort(entries.begin(), entries.end(), [](const AimEntry& x, const AimEntry& y) {
        if (x.cost != y.cost) return x.cost < y.cost;
        return x.seq < y.seq;
    });

    std::vector<ShotPlan> cands;
    bool have_nearest = false;
    ShotPlan nearest;
    int used = 0;
    for (const AimEntry& e : entries) {
        if (used >= row.seeds || cancel.load()) break;
        const double left = limit - ms_since(t0);
        // The first seed is searched however little time is left; each later one needs at least
        // 150 ms.
        if (left < 150.0 && used >= 1) break;
        ++used;
        ShotSearch s;
        s.max_evals = row.search_evals;
        s.max_exact = 4;
        s.max_candidates = 3;
        if (unlimited_time) {
            // The infinite time left cannot be converted to an integer, so a huge finite value
            // stands in for no limit.
            s.max_ms = std::numeric_limits<int64_t>::max() / 4;
        } else {
            // used already counts this seed, so the divisor is the number of seeds still to run,
            // this one included. With 3 seeds and 1500 ms left the first gets 500, and time it
            // does not use passes to the others. The lower bound of 100 ms also covers a negative
            // remainder.
            const double share = std::floor(left / std::max(row.seeds - used + 1, 1));
            s.max_ms = static_cast<int64_t>(std::max(share, 100.0));
        }
        s.setup(balls, cue_id, e.plan.copy(), params);
        s.is_break = break_shot;
        s.want_first = e.ball;
        s.outer_cancel = &cancel;
        s.run();
        last_evals += s.evals.load();
        last_exact += s.exact_evals;
        for (ShotPlan& p : s.candidates) cands.push_back(std::move(p));
        // Keeps the cheapest nearest plan over all searches, to be used only when none of them
        // delivers a candidate.
        if (s.has_nearest && (!have_nearest || s.nearest.cost < nearest.cost)) {
            nearest = s.nearest;
            have_nearest = true;
        }
    }

    ShotPlan pick;
    const int pi = pick_index(cands, level, cue_id);
    const bool picked = pi >= 0;
    if (picked) pick = cands[pi];
    // Fallback order: the nearest plan of the searches, then the cheapest probed plan, then a
    // plain shot at half power straight at the last object ball in the list.
    if (!picked) {
        if (have_nearest) {
            pick = nearest;
        } else if (!entries.empty()) {
            pick = entries.front().plan;
        } else {
            pick = ShotPlan();
            pick.power = 0.5;
            pick.stroke = stroke;
            for (auto it = balls.rbegin(); it != balls.rend(); ++it)
                if (it->id != cue_id) {
                    const Vec2 rel = it->pos - c;
                    pick.aim_deg = std::atan2(rel.y, rel.x) * 180.0 / std::numbers::pi;
                    break;
                }
        }
    }

    last_ms = ms_since(t0);
    char buf[256];
    // The note follows the scored flag of the plan itself, not the way it was picked. A negative
    // safety is shown as 0%, and 0.734 as 73%.
    if (pick.scored) {
        char sbuf[64];
        std::snprintf(sbuf, sizeof sbuf, "안전도 %d%%",
                      static_cast<int>(std::lround(std::max(pick.safety, 0.0) * 100.0)));
        std::snprintf(buf, sizeof buf, "득점 후보 %d개 · %s", static_cast<int>(cands.size()), sbuf);
    } else {
        std::snprintf(buf, sizeof buf, "득점 후보 %d개 · %s", static_cast<int>(cands.size()),
                      "득점 길 못 찾음 — 가장 가까운 샷");
    }
    last_note = buf;
    return pick;
}

int AiBrain::pick_index(const std::vector<ShotPlan>& candidates, int level, int cue_id) {
    const LevelRow& row = LEVELS[clamp_level(level)];
    int best = -1;
    double best_score = 0.0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ShotPlan& p = candidates[i];
        // Power costs score only above STRONG_POWER, in proportion to the excess.
        double sc = p.safety - ShotSearch::STRONG_PENALTY * std::max(0.0, p.power - ShotSearch::STRONG_POWER);
        // The weight is 0 below level 3, where the leave is not computed at all. At level 4 a
        // leave worth 1.0 adds 0.25, as much as 25 points of safety.
        if (row.position > 0.0) sc += row.position * position_value(p.final_pos, cue_id);
        // The test for best < 0 lets the first candidate in even when its score is negative.
        if (best < 0 || sc > best_score) {
            best_score = sc;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Rates the leave from 0.5 upwards or downwards. With two object balls the result lies between
// -0.8 and 1.0. No positions at all gives 0.0, which is less than an ordinary leave.
double AiBrain::position_value(const std::map<int, Vec2>& final_pos, int cue_id) {
    if (final_pos.empty()) return 0.0;
    constexpr double HX = 1.42, HY = 0.71;
    double v = 0.5;
    Vec2 cue;
    auto it = final_pos.find(cue_id);
    if (it != final_pos.end()) cue = it->second;
    std::vector<Vec2> obj;
    for (const auto& [id, p] : final_pos)
        if (id != cue_id) obj.push_back(p);
    // Free space between the ball's edge and the nearest cushion, with the table centre as origin
    // and HX, HY as half its length and width.
    auto gap = [](Vec2 p) { return std::min(HX - std::fabs(p.x), HY - std::fabs(p.y)) - R; };
    if (gap(cue) < 0.04) v -= 0.3;
    for (const Vec2& o : obj) {
        if ((o - cue).length() - 2.0 * R < 0.01) v -= 0.4;
        if (gap(o) < 0.02) v -= 0.1;
    }
    // The spacing bonuses need exactly two object balls: one for balls neither bunched nor far
    // apart, one when the closer of them lies at a comfortable distance from the cue ball.
    if (obj.size() == 2) {
        const double between = (obj[0] - obj[1]).length();
        if (between > 0.15 && between < 0.9) v += 0.25;
        const double near = std::min((obj[0] - cue).length(), (obj[1] - cue).length());
        if (near > 0.3 && near < 1.2) v += 0.25;
    }
    return v;
}

// Scales m0 by a power of safety that is 1 at safety 0.75, since (0.75 + 0.1) / 0.85 = 1. It falls
// to about 0.08 at safety 0 and rises to about 1.36 at safety 1, so surer shots get more error. lo
// must not exceed hi.
double AiBrain::skill_m(double m0, double safety, double lo, double hi) {
    const double s = std::clamp(safety, 0.0, 1.0);
    const double m = m0 * std::pow((s + 0.1) / 0.85, SKILL_K);
    return std::clamp(m, lo, hi);
}

AiBrain::Sigma AiBrain::error_sigma(const ShotPlan& plan) const {
    // A skill_m0 of 0 or more replaces the level's fixed errors with scaled ones; the default -1
    // leaves them in force. A plan that does not score counts as safety 0 and so gets the smallest
    // multiplier.
    if (skill_m0 >= 0.0) {
        const double m = skill_m(skill_m0, plan.scored ? plan.safety : 0.0, skill_m_lo, skill_m_hi);
        return {SKILL_BASE.aim * m, SKILL_BASE.power * m, SKILL_BASE.tip * m};
    }
    const LevelRow& row = LEVELS[clamp_level(level)];
    return {row.err_aim, row.err_pow, row.err_tip};
}

// Works on a copy and leaves the given plan alone. A sigma of 0 draws no random number, so at
// level 4 without skill scaling the plan is only held to the tip limit and rounded, and rng does
// not advance.
ShotPlan AiBrain::with_error(const ShotPlan& plan) {
    const Sigma sg = error_sigma(plan);
    ShotPlan p = plan.copy();
    if (sg.aim > 0.0) p.aim_deg += rng.gauss(0.0, sg.aim);
    if (sg.power > 0.0) p.power = std::clamp(p.power + rng.gauss(0.0, sg.power), 0.05, 1.0);
    if (sg.tip > 0.0) {
        p.side += rng.gauss(0.0, sg.tip);
        p.vert += rng.gauss(0.0, sg.tip);
    }
    // Error can push the tip past the allowed radius. Scaling both parts by the same factor brings
    // it back to the edge without changing its direction.
    const double lim = ShotInput::tip_limit();
    const double len = std::sqrt(p.side * p.side + p.vert * p.vert);
    if (len > lim) {
        p.side *= lim / len;
        p.vert *= lim / len;
    }
    p.aim_deg = snap100(p.aim_deg);
    p.power = snap100(p.power);
    p.side = snap100(p.side);
    p.vert = snap100(p.vert);
    return p;
}
