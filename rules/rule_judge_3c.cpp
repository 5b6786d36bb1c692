#include "rules/rule_judge_3c.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::string with_count(const char* head, int count, const char* tail) {
    return std::string(head) + std::to_string(count) + tail;
}

}  // namespace

ShotVerdict RuleJudge3C::judge_shot(const std::vector<ShotEvent>& events, int cue_ball_id, bool miscue,
                                    bool is_break) {
    // Time order; events of one instant keep their list order.
    std::vector<const ShotEvent*> ordered;
    ordered.reserve(events.size());
    for (const ShotEvent& e : events)
        if (!std::isnan(e.time)) ordered.push_back(&e);  // an event without a time cannot be placed
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ShotEvent* a, const ShotEvent* b) { return a->time < b->time; });

    // First and second object ball of the cue ball; contacts between the object balls do not count.
    int first = -1;
    int second = -1;
    double t2 = 0.0;
    for (const ShotEvent* e : ordered) {
        if (e->type != ShotEvent::BALL_BALL) continue;
        int other;
        if (e->ball_a == cue_ball_id) other = e->ball_b;
        else if (e->ball_b == cue_ball_id) other = e->ball_a;
        else continue;
        if (other < 0 || other == cue_ball_id) continue;  // not a contact with another ball
        if (first < 0) {
            first = other;
        } else if (other != first) {
            second = other;
            t2 = e->time;
            break;
        }
    }

    // Cue-ball cushions before the second ball; one within the tie window of the second ball is held apart.
    int count = 0;
    int tied = 0;
    for (const ShotEvent* e : ordered) {
        if (e->type != ShotEvent::BALL_CUSHION || e->ball_a != cue_ball_id) continue;
        if (second < 0) {
            ++count;
            continue;
        }
        if (e->time > t2 + SAME_TIME_EPS) break;
        if (std::fabs(e->time - t2) <= SAME_TIME_EPS) ++tied;
        else ++count;
    }

    ShotVerdict v;
    v.first_object_id = first;
    v.cushions_before_second = count;
    if (is_break && first >= 0 && first != RED_ID) {
        v.foul = true;
        v.reason = "초구는 빨간 공을 먼저 맞혀야 해서 반칙 (득점 아님)";
    } else if (miscue) {
        v.foul = true;
        v.reason = "미스큐라서 반칙 (득점 아님)";
    } else if (first < 0) {
        v.reason = "공을 하나도 못 맞힘";
    } else if (second < 0) {
        v.reason = "두 번째 공을 못 맞힘";
    } else if (count >= 3) {
        v.scored = true;
        v.reason = with_count("득점 (쿠션 ", count, "번)");
    } else if (tied > 0 && count + tied >= 3) {
        v.reason =
            with_count("세 번째 쿠션과 두 번째 공에 동시에 닿아 인정 안 됨 (먼저 닿은 쿠션 ", count, "번)");
    } else {
        v.reason = with_count("두 번째 공 전에 쿠션 ", count, "번뿐");
    }
    return v;
}
