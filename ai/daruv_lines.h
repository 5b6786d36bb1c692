#pragma once
// The companion's own voice when no server speaks for it: a plan of the AI brain turned into a
// recommendation, answers to the four quick questions, a comment on every finished shot and a reply
// to typed text. Pure functions of their arguments; every line is Korean, polite, in zu's first person.
//
// Lines with several wordings take `pick` and use wording pick mod n, so a caller that raises its own
// counter before each call gets a different wording each time.
#include <array>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "physics/ball_state.h"
#include "physics/billiard_const.h"

class DaruvLines {
public:
    static constexpr double R = BilliardConst::R;  // ball radius, m
    static constexpr std::array<const char*, 3> BALL_NAMES{"흰 공", "노란 공", "빨간 공"};
    static constexpr const char* NO_INFO = "지금은 배치를 볼 수 없어서 알려 드리기 어려워요.";
    // The quick questions, in the order of their buttons.
    enum Quick { LAYOUT = 0, LAST_SHOT = 1, TIP = 2, POWER = 3 };
    static constexpr std::array<const char*, 4> QUICK_TEXTS{"이 배치 어떻게 쳐?", "방금 샷 어땠어?",
                                                            "당점 어디 줘?", "힘은 얼마나?"};

    // "공" for an id outside 0..2.
    static std::string ball_name(int id);
    // The recommendation record of a plan ({"first", "thick", "tip", "power", "cushions", "scored"}).
    static Json::Value rec_info(int first_id, double aim_deg, const std::vector<BallState>& balls, int cue_id,
                                double side, double vert, double power_bar, int cushions, bool scored);
    // Contact thickness 0..1 of an aim at the object ball (0.5 without an object ball).
    static double thickness(int first_id, double aim_deg, const std::vector<BallState>& balls, int cue_id);
    static std::string thick_words(double t);
    static std::string tip_words(double side, double vert);
    static int power_pct(double bar);
    // rec: a recommendation record (empty object: none); last: the last-shot record (empty: none).
    static std::string quick_answer(int q, const Json::Value& rec, const Json::Value& last, int pick = 0);
    static std::string cheer(const std::string& shooter, bool scored, const std::string& reason, int run,
                             bool miscue, int pick = 0, bool mine = false);
    // The name to address a shooter by, "" when the comment carries no address (a ball or seat name, the
    // player's own "나").
    static std::string call_name(const std::string& name);
    static std::string chat_fallback(int pick = 0);
};
