/*
 * Looks for scoring shots by simulating variants of one base plan. setup copies the balls and
 * builds a fast and an exact simulator; run then plays a grid, walks downhill from the cheapest
 * misses, measures how scorers survive small errors, and replays the best ones exactly. The stages
 * share _plans, which grows through _fast and is addressed by index, with _by_key to find repeats
 * and _scoring to list the hits. The stages before confirmation stop at rising fractions of one
 * budget, so what an early stage leaves unspent passes to the next.
 */
#include "ai/shot_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "rules/shot_road.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace {

// The steady clock is monotonic, so a change of system time cannot stretch or cut the budget.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nearest multiple of 1/k; a negative zero becomes zero so that keys agree.
double snap(double v, double k) { return std::round(v * k) / k + 0.0; }

// Scales both offsets by one factor, which keeps the direction of the tip offset while bringing it
// back onto the limit circle.
void limit_tip(double& side, double& vert) {
    const double lim = ShotInput::tip_limit();
    const double len = std::sqrt(side * side + vert * vert);
    if (len > lim) {
        side *= lim / len;
        vert *= lim / len;
    }
}

// Shot results are addressed by position in _balls, not by ball id, so ids go through here first;
// -1 means the id is absent.
int slot_of(const std::vector<BallState>& balls, int id) {
    for (size_t i = 0; i < balls.size(); ++i)
        if (balls[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

Vec2 ShotSearch::aim_dir(double aim_deg) { return Shot::dir_of(aim_deg); }

void ShotSearch::setup(const std::vector<BallState>& balls, int cue_id, const ShotPlan& base_plan,
                       const PhysicsParams& params) {
    setup(balls, cue_id, base_plan, std::make_shared<const PhysicsParams>(params));
}

void ShotSearch::setup(const std::vector<BallState>& balls, int cue_id, const ShotPlan& base_plan,
                       std::shared_ptr<const PhysicsParams> params) {
    _balls.clear();
    for (const BallState& b : balls) {
        // Id, position and orientation are carried over; the remaining fields start at their
        // defaults, whatever the caller's balls held.
        BallState s;
        s.id = b.id;
        s.pos = b.pos;
        s.orientation = b.orientation;
        _balls.push_back(s);
    }
    _cue_id = cue_id;
    base = base_plan.copy();
    // The negated comparison replaces NaN as well as negative elevations.
    if (!(base.elevation_deg >= 0.0)) base.elevation_deg = 0.0;
    base.elevation_deg = std::min(base.elevation_deg, ShotInput::ELEV_MAX);
    _params = params ? std::move(params) : std::make_shared<const PhysicsParams>();
    _exact_sim = std::make_unique<BilliardSim>(_params);
    PhysicsParams fast = StrokeType::params_for(*_params, StrokeType::NORMAL);
    // The knob is read at this point, so changing fast_cushion_steps later has no effect until
    // setup runs again.
    fast.cushion_steps = fast_cushion_steps;
    _fast_sim = std::make_unique<BilliardSim>(std::make_shared<const PhysicsParams>(fast));
    // Replaces an earlier want_first. The result is -1 when the base line meets no ball, and that
    // switches off the first-ball check in _score and _measure_safety.
    want_first = first_ball_on_line(_balls, cue_id, aim_dir(base.aim_deg));
}

bool ShotSearch::_cancelled() const {
    // Relaxed loads are enough because the flags carry no other data between threads.
    return cancel.load(std::memory_order_relaxed) ||
           (outer_cancel && outer_cancel->load(std::memory_order_relaxed));
}

void ShotSearch::_start_clock() { _start_ns.store(now_ns()); }

double ShotSearch::_elapsed() const {
    const int64_t s = _start_ns.load();
    if (s < 0) return 0.0;
    return static_cast<double>(now_ns() - s) / 1e6;
}

double ShotSearch::progress() const {
    if (done.load()) return 1.0;
    const double e = static_cast<double>(evals.load()) / std::max(max_evals, 1);
    const double t = _elapsed() / static_cast<double>(std::max<int64_t>(max_ms, 1));
    // Evaluations and time can both overrun their limits, so the cap at 0.99 reserves 1.0 for
    // done.
    return std::clamp(std::max(e, t), 0.0, 0.99);
}

// Counts and time are totals for the search, not per stage. With the default 320 evaluations and
// 2000 ms, the grid ends at 96 or 600 ms, the pattern search at 198 or 1240 ms, and the safety
// stage at 288 or 1800 ms. Stages test this between plans, so a running simulation or set of
// safety variants is finished first.
bool ShotSearch::_out_of_budget(double f) {
    if (_cancelled()) return true;
    if (evals.load() >= static_cast<int>(std::floor(max_evals * f))) return true;
    if (_elapsed() >= std::floor(static_cast<double>(max_ms) * f)) {
        timed_out = true;
        return true;
    }
    return false;
}

ShotOutcome ShotSearch::_play(const BilliardSim& sim, const ShotPlan& p) const {
    return ShotRoad::play(sim, _balls, _cue_id, is_break, p.shot(), 0.0);
}

// Walks the events once to find the two object balls and the cushion route, then turns the outcome
// into a cost that the pattern search can descend. It reads want_first, so that must be set before
// a plan is scored.
void ShotSearch::_score(ShotPlan& p, const ShotOutcome& o, bool with_path) const {
    const ShotResult& res = o.result;
    const ShotVerdict& v = o.verdict;
    p.reason = v.reason;
    p.first_id = v.first_object_id;
    p.scored = false;
    p.second_hit = false;
    p.closest = ShotPlan::INF;

    int first_obj = -1, second_obj = -1;
    double t2 = ShotPlan::INF, t3 = ShotPlan::INF;
    std::vector<int> route;
    std::vector<Vec2> hits;
    for (const ShotEvent& e : res.events) {
        if (e.type == ShotEvent::BALL_BALL && (e.ball_a == _cue_id || e.ball_b == _cue_id)) {
            const int other = e.ball_a == _cue_id ? e.ball_b : e.ball_a;
            if (first_obj < 0) {
                first_obj = other;
            } else if (second_obj < 0 && other != first_obj) {
                second_obj = other;
                t2 = e.time;
            }
        } else if (e.type == ShotEvent::BALL_CUSHION && e.ball_a == _cue_id && e.time <= t2) {
            // t2 is infinite until the second object ball is hit, so cushions up to that moment
            // join the route and later ones are left out.
            route.push_back(e.cushion);
            hits.push_back(e.pos);
            if (route.size() == 3) t3 = e.time;
        }
    }
    p.route.clear();
    for (size_t i = 0; i < route.size(); ++i) {
        if (i) p.route += "-";
        p.route += std::to_string(route[i]);
    }
    const int count = static_cast<int>(route.size());
    p.cushions = second_obj >= 0 ? v.cushions_before_second : count;

    // Lower cost means nearer to scoring. After three cushions without the second ball it is the
    // remaining gap in metres; hitting that ball without scoring costs 3.5 to 5, and fewer than
    // three cushions without it 5.5 to 6.5. Two cushions therefore cost 4.0 with the second ball
    // hit and 5.5 without.
    if (res.miscue || first_obj < 0) {
        p.cost = 10.0;
    } else if (want_first >= 0 && first_obj != want_first) {
        // Checked ahead of the scoring case, so a shot that scores off a different first ball
        // still counts as a miss.
        p.cost = 9.0;
    } else if (v.scored) {
        p.cost = 0.0;
        p.scored = true;
        p.second_hit = true;
    } else if (second_obj >= 0) {
        p.cost = 3.5 + 0.5 * (3 - std::min(p.cushions, 3));
        p.second_hit = true;
    } else if (count < 3) {
        p.cost = 5.0 + 0.5 * (3 - count);
    } else {
        // Closest approach of the cue ball to the other object ball after the third cushion.
        int other_id = -1;
        for (const BallState& b : _balls)
            if (b.id != _cue_id && b.id != first_obj) {
                other_id = b.id;
                break;
            }
        const int cs = slot_of(_balls, _cue_id), os = slot_of(_balls, other_id);
        if (cs >= 0 && os >= 0) {
            auto dist = [&](double t) {
                const BallPhys a = res.ball_at(cs, t), b = res.ball_at(os, t);
                return std::hypot(a.px - b.px, a.py - b.py);
            };
            // The search for the closest approach covers at most six seconds after the third
            // cushion and does not run past the end of the shot.
            const double end = std::min(res.duration, t3 + 6.0);
            double best = ShotPlan::INF, best_t = t3;
            // A coarse pass at 0.04 s finds the neighbourhood of the minimum, and the pass below
            // refines it at 0.008 s. A best sample at 1.00 s is refined over 0.96 to 1.04 s. Times
            // come from k, so rounding errors do not add up.
            for (int k = 0;; ++k) {
                const double t = t3 + 0.04 * k;
                if (t > end) break;
                const double d = dist(t);
                if (d < best) {
                    best = d;
                    best_t = t;
                }
            }
            const double lo = std::max(t3, best_t - 0.04), hi = std::min(end, best_t + 0.04);
            for (int k = 0;; ++k) {
                const double t = lo + 0.008 * k;
                if (t > hi) break;
                best = std::min(best, dist(t));
            }
            // Centre distance minus two radii is the gap between the surfaces; the floor at zero
            // absorbs rounding and sampled contact.
            if (std::isfinite(best)) p.closest = std::max(best - 2.0 * R, 0.0);
        }
        p.cost = p.closest;
    }

    if (with_path) {
        p.path.clear();
        p.path_hits = hits;
        p.final_pos.clear();
        const int cs = slot_of(_balls, _cue_id);
        // The drawn path ends at the second object ball, whereas final_pos below is taken at the
        // end of the shot.
        const double T = second_obj >= 0 ? std::min(t2, res.duration) : res.duration;
        // Aims at 0.02 s per segment within 2 to 400 segments: a 10 s path would need 500, so it
        // gets 400 of 0.025 s.
        const int n = std::clamp(static_cast<int>(T / 0.02), 2, 400);
        if (cs >= 0)
            for (int k = 0; k <= n; ++k) {
                const BallPhys b = res.ball_at(cs, k * T / n);
                p.path.push_back({b.px, b.py});
            }
        for (size_t i = 0; i < _balls.size(); ++i) {
            const BallPhys b = res.ball_at(static_cast<int>(i), res.duration);
            p.final_pos[_balls[i].id] = {b.px, b.py};
        }
    }
}

// Returns an index rather than a reference because push_back can move the elements of _plans. A
// plan whose key is known costs no simulation and leaves evals unchanged, which _pattern_search
// relies on to count fresh work.
int ShotSearch::_fast(const ShotPlan& plan) {
    const std::string k = plan.key();
    auto it = _by_key.find(k);
    if (it != _by_key.end()) return it->second;
    ShotPlan p = plan.copy();
    const ShotOutcome o = _play(*_fast_sim, p);
    evals.fetch_add(1);
    _score(p, o, false);
    p._order = _next_order++;
    const int idx = static_cast<int>(_plans.size());
    _plans.push_back(std::move(p));
    _by_key.emplace(k, idx);
    if (_plans[idx].scored) _scoring.push_back(idx);
    return idx;
}

ShotPlan ShotSearch::eval_fast(const ShotPlan& plan, int first) {
    want_first = first;
    if (_start_ns.load() < 0) _start_clock();
    return _plans[_fast(plan)];
}

ShotPlan ShotSearch::eval_exact(const ShotPlan& plan) {
    ShotPlan p = plan.copy();
    // copy drops the safety, so it is carried over by hand. The exact result goes to the caller
    // and is not added to _plans.
    p.safety = plan.safety;
    const ShotOutcome o = _play(*_exact_sim, p);
    ++exact_evals;
    _score(p, o, true);
    p.exact = true;
    return p;
}

int ShotSearch::first_ball_on_line(const std::vector<BallState>& balls, int cue_id, Vec2 dir) {
    Vec2 c;
    for (const BallState& b : balls)
        if (b.id == cue_id) {
            c = b.pos;
            break;
        }
    int best_id = -1;
    double best = ShotPlan::INF;
    for (const BallState& b : balls) {
        if (b.id == cue_id) continue;
        const Vec2 rel = b.pos - c;
        // The dot and cross products are distances along and across the line only because dir has
        // unit length.
        const double along = rel.dot(dir);
        if (along <= 0.0) continue;
        const double perp = std::fabs(rel.cross(dir));
        // Centres passing at two radii or more do not collide, and this also keeps the square root
        // below positive.
        if (perp >= 2.0 * R) continue;
        // The cue ball touches before its centre draws level: head-on contact comes 2R earlier,
        // while an offset of R brings it about 1.73R earlier. Comparing contact points rather than
        // centres picks the ball that is really met first.
        const double contact = along - std::sqrt(4.0 * R * R - perp * perp);
        if (contact < best) {
            best = contact;
            best_id = b.id;
        }
    }
    return best_id;
}

// Lower is more comfortable. Side 0.3 with vert 0.4 adds 0.5, an aim 0.5 degrees off base adds
// 0.2, power 0.75 adds 0.05 and 5 degrees of elevation add 0.05, which makes 0.8.
double ShotSearch::comfort(const ShotPlan& p) const {
    return std::sqrt(p.side * p.side + p.vert * p.vert) + 0.4 * std::fabs(p.aim_deg - base.aim_deg) +
           0.5 * std::fabs(p.power - 0.65) + 0.01 * p.elevation_deg;
}

double ShotSearch::rank_score(const ShotPlan& p) {
    // Safety pays for hard strokes: 0.75 at power 0.82 ranks as 0.65, behind a plan with 8 of 12
    // variants scoring at power 0.70.
    return p.safety - STRONG_PENALTY * std::max(0.0, p.power - STRONG_POWER);
}

bool ShotSearch::_rank_less(int a, int b) const {
    const ShotPlan &pa = _plans[a], &pb = _plans[b];
    const double ra = rank_score(pa), rb = rank_score(pb);
    if (ra != rb) return ra > rb;
    const double ca = comfort(pa), cb = comfort(pb);
    if (ca != cb) return ca < cb;
    // Evaluation order settles the remaining ties, so equal plans sort the same way on each run.
    return pa._order < pb._order;
}

bool ShotSearch::_comfort_less(int a, int b) const {
    const double ca = comfort(_plans[a]), cb = comfort(_plans[b]);
    if (ca != cb) return ca < cb;
    return _plans[a]._order < _plans[b]._order;
}

bool ShotSearch::_cost_less(int a, int b) const {
    if (_plans[a].cost != _plans[b].cost) return _plans[a].cost < _plans[b].cost;
    return _plans[a]._order < _plans[b]._order;
}

ShotPlan ShotSearch::_clamp_snap(const ShotPlan& in) const {
    ShotPlan p = in.copy();
    p.aim_deg = std::clamp(p.aim_deg, base.aim_deg - aim_span_deg, base.aim_deg + aim_span_deg);
    p.power = std::clamp(p.power, power_min, power_max);
    p.side = std::clamp(p.side, -side_max, side_max);
    p.vert = std::clamp(p.vert, -vert_max, vert_max);
    // The separate side and vert limits form a rectangle whose corners can lie outside the tip
    // circle, so the pair is limited again together.
    limit_tip(p.side, p.vert);
    p.elevation_deg = std::clamp(p.elevation_deg, 0.0, elev_max);
    // Rounding to a lattice lets neighbouring trials meet on one key: aim 12.3456 becomes 12.35
    // and elevation 3.3 becomes 3.5.
    p.aim_deg = snap(p.aim_deg, 100.0);
    p.power = snap(p.power, 100.0);
    p.side = snap(p.side, 100.0);
    p.vert = snap(p.vert, 100.0);
    p.elevation_deg = snap(p.elevation_deg, 2.0);
    return p;
}

// Plays the variants directly instead of through _fast, so _plans does not grow and p may safely
// refer to one of its elements. Variants still count towards evals, twelve for a plan.
void ShotSearch::_measure_safety(ShotPlan& p) {
    int good = 0;
    uint32_t rows = 0;
    for (size_t i = 0; i < JITTER.size(); ++i) {
        ShotPlan v = p.copy();
        v.aim_deg += JITTER[i].aim;
        v.power = std::clamp(v.power + JITTER[i].power, 0.0, 1.0);
        v.side += JITTER[i].side;
        v.vert += JITTER[i].vert;
        // A variant is held to the tip limit but not to the search's own aim and power spans,
        // since it models an execution error rather than a plan to offer.
        limit_tip(v.side, v.vert);
        const ShotVerdict verdict = _play(*_fast_sim, v).verdict;
        evals.fetch_add(1);
        if (verdict.scored && (want_first < 0 || verdict.first_object_id == want_first)) {
            ++good;
            rows |= 1u << i;
        }
    }
    p._good_rows = rows;
    // The divisor is the length of JITTER and must change with it; nine good rows give 0.75.
    p.safety = good / 12.0;
}

// Coordinate descent on the cost: it tries a step up and down in one input at a time, moves on the
// first improvement, and halves the steps when no direction helps. A seed is finished once it
// scores or its evaluations are used up.
void ShotSearch::_pattern_search() {
    std::vector<int> all(_plans.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    std::sort(all.begin(), all.end(), [this](int a, int b) { return _cost_less(a, b); });
    std::vector<int> starts;
    for (int i : all) {
        if (static_cast<int>(starts.size()) >= refine_seeds) break;
        // Costs of 9 and more mark miscues, no contact or a wrong first ball, where the cost gives
        // no slope to follow.
        if (!_plans[i].scored && _plans[i].cost < 9.0) starts.push_back(i);
    }
    std::set<std::string> routes;
    for (int i : _scoring) routes.insert(_plans[i].route);
    // With enough different scoring routes already found, two seeds suffice and the budget is left
    // for the safety stage.
    if (static_cast<int>(routes.size()) >= max_candidates && starts.size() > 2) starts.resize(2);

    for (int start : starts) {
        if (_out_of_budget(F_REFINE)) return;
        int cur = start;
        std::array<double, 5> step = STEP0;
        int fresh = 0;
        bool stop = false;
        while (!stop && fresh < refine_evals_per_seed && !_plans[cur].scored) {
            bool improved = false;
            for (int dim = 0; dim < 5 && !improved && !stop; ++dim) {
                for (int sgn = 0; sgn < 2; ++sgn) {
                    if (fresh >= refine_evals_per_seed || _out_of_budget(F_REFINE)) {
                        stop = true;
                        break;
                    }
                    ShotPlan t = _plans[cur].copy();
                    const double d = sgn == 0 ? step[dim] : -step[dim];
                    switch (dim) {
                        case 0: t.aim_deg += d; break;
                        case 1: t.power += d; break;
                        case 2: t.side += d; break;
                        case 3: t.vert += d; break;
                        default: t.elevation_deg += d; break;
                    }
                    const int before = evals.load();
                    const int idx = _fast(_clamp_snap(t));
                    // Repeats found by key add nothing here, so revisiting known neighbours does
                    // not use up the seed's allowance.
                    fresh += evals.load() - before;
                    if (_plans[idx].cost < _plans[cur].cost) {
                        cur = idx;
                        improved = true;
                        break;
                    }
                }
            }
            // After an improvement the sweep restarts at the aim with unchanged steps; halving is
            // for a full sweep without gain.
            if (stop || improved) continue;
            for (double& s : step) s *= 0.5;
            // The power step serves as the gauge for the whole set: 0.06, 0.03 and 0.015 are
            // tried, and 0.0075 ends the seed.
            if (step[1] < 0.012) stop = true;
        }
    }
}

void ShotSearch::_safety_stage() {
    // Picks: scoring plans grouped by route (routes in the order of their most comfortable plan),
    // then round-robin over the routes, at most three per route and six in all.
    std::vector<int> by_comfort = _scoring;
    std::sort(by_comfort.begin(), by_comfort.end(), [this](int a, int b) { return _comfort_less(a, b); });
    std::vector<std::string> route_order;
    std::vector<std::vector<int>> groups;
    for (int i : by_comfort) {
        const std::string& r = _plans[i].route;
        auto it = std::find(route_order.begin(), route_order.end(), r);
        if (it == route_order.end()) {
            route_order.push_back(r);
            groups.push_back({i});
        } else {
            groups[it - route_order.begin()].push_back(i);
        }
    }
    std::vector<int> picks;
    for (size_t round = 0; round < 3 && picks.size() < 6; ++round)
        for (const auto& g : groups) {
            if (picks.size() >= 6) break;
            if (round < g.size()) picks.push_back(g[round]);
        }

    std::vector<int> measured;
    for (int i : picks) {
        if (_out_of_budget(F_SAFETY)) break;
        _measure_safety(_plans[i]);
        measured.push_back(i);
    }
    // Sorted by rank so that the recentring below spends its evaluations on the three strongest
    // plans.
    std::stable_sort(measured.begin(), measured.end(), [this](int a, int b) { return _rank_less(a, b); });
    for (size_t k = 0; k < measured.size() && k < 3; ++k) {
        // Taken by value because _fast below can grow _plans and invalidate a reference into it.
        const ShotPlan p = _plans[measured[k]];
        // Zero safety offers no good rows to average and would make n zero. From 11 of 12 upwards
        // there is little left to gain.
        if (!(p.safety > 0.0 && p.safety < 0.9)) continue;
        if (_out_of_budget(F_SAFETY)) break;
        double m[4] = {0, 0, 0, 0};
        int n = 0;
        for (size_t r = 0; r < JITTER.size(); ++r)
            if (p._good_rows & (1u << r)) {
                m[0] += JITTER[r].aim;
                m[1] += JITTER[r].power;
                m[2] += JITTER[r].side;
                m[3] += JITTER[r].vert;
                ++n;
            }
        ShotPlan c = p.copy();
        // Moves halfway towards the mean of the errors that still scored, away from the edge of
        // the scoring region. If just rows 0 and 2 score, aim shifts by 0.0375 degrees and power
        // by 0.01 before snapping.
        c.aim_deg += 0.5 * m[0] / n;
        c.power += 0.5 * m[1] / n;
        c.side += 0.5 * m[2] / n;
        c.vert += 0.5 * m[3] / n;
        c = _clamp_snap(c);
        // A recentred plan that snaps onto a known one is skipped, as its evaluation already
        // exists.
        if (_by_key.count(c.key())) continue;
        const int idx = _fast(c);
        if (_plans[idx].scored) _measure_safety(_plans[idx]);
    }
    for (int i : _scoring)
        if (_plans[i].safety < 0.0) _plans[i].safety = 0.0;
}

void ShotSearch::_confirm() {
    std::vector<int> ranked = _scoring;
    std::stable_sort(ranked.begin(), ranked.end(), [this](int a, int b) { return _rank_less(a, b); });
    std::vector<int> order;
    std::vector<int> second;
    std::set<std::string> seen;
    for (int i : ranked) {
        // The best plan of each route goes ahead of second choices, so the candidates show
        // different routes where possible.
        if (seen.insert(_plans[i].route).second) order.push_back(i);
        else second.push_back(i);
    }
    order.insert(order.end(), second.begin(), second.end());
    for (int i : order) {
        if (static_cast<int>(candidates.size()) >= max_candidates || exact_evals >= max_exact || _cancelled())
            break;
        // The time limit applies after the first exact evaluation, so a search that overran its
        // time still confirms one scorer if it has one.
        if (exact_evals >= 1 && _elapsed() >= static_cast<double>(max_ms)) {
            timed_out = true;
            break;
        }
        ShotPlan e = eval_exact(_plans[i]);
        // The exact simulator can disagree with the fast one; plans that fail here are dropped.
        if (e.scored) candidates.push_back(std::move(e));
    }
    if (candidates.empty() && !_cancelled() && !_plans.empty()) {
        int best = 0;
        // Scans the whole list by cost, including plans that scored fast but failed the exact
        // check.
        for (int i = 1; i < static_cast<int>(_plans.size()); ++i)
            if (_cost_less(i, best)) best = i;
        nearest = eval_exact(_plans[best]);
        has_nearest = true;
        // The exact replay may score after all, and the plan then becomes a candidate as well as
        // the nearest.
        if (nearest.scored) {
            nearest.safety = 0.0;
            candidates.push_back(nearest);
        }
    }
}

void ShotSearch::run() {
    _start_clock();
    if (!_fast_sim) setup({}, _cue_id, base, _params);
    // Played before a budget check and without snapping, so the base is judged as given and _plans
    // is not empty when _confirm looks for the nearest plan.
    _fast(base.copy());
    for (double pw : GRID_POWER)
        for (double sd : GRID_SIDE)
            for (double vt : GRID_VERT) {
                // Leaves the three loops at once; the later stages test the budget themselves, so
                // cancelling here makes them return quickly.
                if (_out_of_budget(F_GRID)) goto grid_done;
                ShotPlan g = base.copy();
                g.power = pw;
                g.side = sd;
                g.vert = vt;
                _fast(_clamp_snap(g));
            }
grid_done:
    _pattern_search();
    _safety_stage();
    _confirm();
    elapsed_ms = _elapsed();
    // Stored last, so progress() reports 1.0 only once the results are complete.
    done.store(true);
}
