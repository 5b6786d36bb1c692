/*
 * Keeps the score of a match: a scored verdict adds a point, a failed one ends the run, and the
 * turn passes or the match closes when the rules say so. Innings are counted as a seat comes to
 * the table, so a turn has to change through pass_turn to keep averages right.
 */
#include "rules/match_state.h"

#include <algorithm>
#include <cmath>

MatchState MatchState::create(int target, const std::array<std::string, 2>& names,
                              const std::array<int, 2>& cues) {
    MatchState m;
    m.target_points = target;
    m.player_names = names;
    m.cue_ball_ids = cues;
    return m;
}

void MatchState::pass_turn() {
    current = 1 - current;
    innings[current] += 1;
}

void MatchState::apply(const ShotVerdict& verdict) {
    if (over) return;
    // A restored record could carry a seat index outside 0..1; never index past the two seats.
    current = std::clamp(current, 0, 1);
    const int me = current;
    shots[me] += 1;
    if (!verdict.scored) {
        run[me] = 0;
        if (last_chance) over = true;
        else pass_turn();
        return;
    }
    run[me] += 1;
    high_run[me] = std::max(high_run[me], run[me]);
    scores[me] += 1;
    if (scores[me] >= target_points) {
        // With a target of 30, seat 0 reaching 30 gives seat 1 one more inning, where a 30th point
        // makes a draw and a miss ends the match. Seat 1 reaching 30 first ends it at once, since
        // both have had equal innings.
        if (me == 0 && !last_chance) {
            last_chance = true;
            pass_turn();
        } else {
            over = true;
        }
    }
}

double MatchState::average(int i) const {
    if (i < 0 || i > 1 || innings[i] <= 0) return 0.0;
    return static_cast<double>(scores[i]) / innings[i];
}

int MatchState::winner() const {
    if (!over || scores[0] == scores[1]) return -1;
    return scores[0] > scores[1] ? 0 : 1;
}

std::array<Vec2, 3> MatchState::break_positions(int starter_cue_id, double side) {
    const int starter = std::clamp(starter_cue_id, 0, 1);
    const double y = side < 0.0 ? -0.1825 : 0.1825;  // side 0 (or not a number) takes the + side
    std::array<Vec2, 3> pos{};
    pos[2] = Vec2(0.71, 0.0);
    pos[1 - starter] = Vec2(-0.71, 0.0);
    pos[starter] = Vec2(-0.71, y);
    return pos;
}
