#pragma once
// A two-player three-cushion match. Seat 0 is the player who breaks, seat 1 the other one. When the breaker
// reaches the target the other player gets one equalising inning, so a match can end in a draw.
#include <array>
#include <string>

#include "physics/vec.h"
#include "rules/shot_verdict.h"

struct MatchState {
    int target_points = 30;
    std::array<std::string, 2> player_names{"플레이어 1", "플레이어 2"};
    std::array<int, 2> cue_ball_ids{0, 1};
    std::array<int, 2> scores{0, 0};
    std::array<int, 2> innings{1, 0};  // the breaker's first inning counts from the start
    int current = 0;                   // seat at the table
    bool last_chance = false;          // seat 1 is playing the equalising inning
    bool over = false;
    std::array<int, 2> run{0, 0};  // points of the current unbroken run, the shot just applied included
    std::array<int, 2> high_run{0, 0};
    std::array<int, 2> shots{0, 0};

    static MatchState create(int target, const std::array<std::string, 2>& names,
                             const std::array<int, 2>& cues);

    // Applies one shot's verdict to the seat at the table; does nothing once the match is over.
    void apply(const ShotVerdict& verdict);

    // scores[i] / innings[i]; 0 when the seat has no inning yet (or i is not a seat).
    double average(int i) const;
    bool is_over() const { return over; }
    // -1 while the match runs or on equal scores, else the seat with more points.
    int winner() const;

    // Opening layout indexed by ball id (0 white, 1 yellow, 2 red). starter_cue_id is the breaker's ball (0
    // or 1, clamped); the breaker's ball sits beside the other cue ball on the side given by the sign of
    // `side`.
    static std::array<Vec2, 3> break_positions(int starter_cue_id = 0, double side = 1.0);

private:
    void pass_turn();
};
