/*
 * Shot numbers become short Korean phrases, which are then set into fixed sentence templates.
 * rec_info stores the phrases in a JSON record, and quick_answer later reads the same keys back,
 * so both must change together. choose selects the wording and fmt fills it in, which ties the
 * arguments of each call to the conversions of every wording in its table. cheer builds its
 * comment separately and uses call_name to decide whether to address the shooter.
 */
#include "ai/daruv_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "ai/ai_players.h"

namespace {

// printf into a string (the line tables are format texts).
template <class... A>
std::string fmt(const char* f, A... a) {
    // The first pass only measures and the second writes, with one extra byte for the terminator
    // that resize then drops. An error or an empty result returns the format text itself.
    // Arguments go to a C variadic function, so strings must be passed as c_str(). Arguments
    // beyond the last conversion are ignored, which lets wordings of one table use fewer of them.
    int n = std::snprintf(nullptr, 0, f, a...);
    if (n <= 0) return f;
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), f, a...);
    s.resize(static_cast<size_t>(n));
    return s;
}

// The double modulo keeps the index in range for a negative pick too: with three wordings, -1
// gives -1 + 3 = 2.
template <size_t N>
const char* choose(const std::array<const char*, N>& w, int pick) {
    const int n = static_cast<int>(N);
    return w[static_cast<size_t>(((pick % n) + n) % n)];
}

// A null or any other value that is not an object counts as no record.
bool empty_record(const Json::Value& r) { return !r.is_object() || r.empty(); }

// Strips plain spaces only, not tabs or line breaks; a text of nothing but spaces becomes empty.
std::string trim_spaces(std::string s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// The past copula after a text: "이었" after a syllable with a final consonant ("못 맞힘이었지만"), else
// "였" ("차이였지만"). A closing bracket or a space at the end is looked past, to the word it closes.
std::string was_after(std::string_view text) {
    while (!text.empty() && (text.back() == ')' || text.back() == ']' || text.back() == ' '))
        text.remove_suffix(1);
    return AiPlayers::ends_in_final_consonant(text) ? "이었" : "였";
}

bool ends_with(std::string_view s, std::string_view t) {
    return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// An unknown id yields the origin, which the caller cannot tell from a ball lying there.
Vec2 pos_of(const std::vector<BallState>& balls, int id) {
    for (const BallState& b : balls)
        if (b.id == id) return b.pos;
    return {0.0, 0.0};
}

}  // namespace

std::string DaruvLines::ball_name(int id) {
    if (id < 0 || id >= static_cast<int>(BALL_NAMES.size())) return "공";
    return BALL_NAMES[static_cast<size_t>(id)];
}

// The inverse of the offset AiBrain::probe_aims works with: a line passing the object ball's
// centre at distance R gives 0.5, and one at 2R or more gives 0. The line counts in both
// directions, so the aim must already head towards the ball.
double DaruvLines::thickness(int first_id, double aim_deg, const std::vector<BallState>& balls, int cue_id) {
    if (first_id < 0) return 0.5;
    const Vec2 cue = pos_of(balls, cue_id);
    const Vec2 obj = pos_of(balls, first_id);
    const double a = aim_deg * M_PI / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    const double rx = obj.x - cue.x, ry = obj.y - cue.y;
    // The cross product of the unit aim direction and the vector to the object ball is the
    // distance of its centre from the line; abs drops the side.
    const double offset = std::abs(rx * dy - ry * dx) / (2.0 * R);
    return std::clamp(1.0 - offset, 0.0, 1.0);
}

// Each threshold is an inclusive lower bound, so a value between two named fractions takes the
// phrase of its band: 0.7 reads as 3/4 and 0.6 as 1/2.
std::string DaruvLines::thick_words(double t) {
    if (t >= 0.9) return "정면(두껍게)";
    if (t >= 0.65) return "3/4 두께";
    if (t >= 0.4) return "1/2 두께";
    if (t >= 0.18) return "1/4 두께";
    return "아주 얇게";
}

// Offsets under 0.05 count as centre. The vertical part comes first, and only the side has a word
// for a slight offset. Side 0.45 with vert -0.25 gives "하단 오른쪽 많이".
std::string DaruvLines::tip_words(double side, double vert) {
    std::string v, s;
    if (std::abs(vert) >= 0.05) {
        v = vert > 0 ? "상단" : "하단";
        if (std::abs(vert) >= 0.35) v += " 많이";
    }
    if (std::abs(side) >= 0.05) {
        s = side > 0 ? "오른쪽" : "왼쪽";
        if (std::abs(side) < 0.25) s += " 살짝";
        else if (std::abs(side) >= 0.45) s += " 많이";
    }
    if (v.empty() && s.empty()) return "가운데";
    if (v.empty()) return s;
    if (s.empty()) return v;
    return v + " " + s;
}

int DaruvLines::power_pct(double bar) {
    // clamp would let NaN through to lround, whose result is then unspecified. Infinity is also
    // turned into 0 here, not 100.
    if (!std::isfinite(bar)) bar = 0.0;
    return static_cast<int>(std::lround(std::clamp(bar, 0.0, 1.0) * 100.0));
}

Json::Value DaruvLines::rec_info(int first_id, double aim_deg, const std::vector<BallState>& balls,
                                 int cue_id, double side, double vert, double power_bar, int cushions,
                                 bool scored) {
    // The texts are stored ready for use in a sentence and the power as a whole percentage, so
    // quick_answer needs no ball positions.
    Json::Value r = Json::Value::object();
    r["first"] = ball_name(first_id);
    r["thick"] = thick_words(thickness(first_id, aim_deg, balls, cue_id));
    r["tip"] = tip_words(side, vert);
    r["power"] = power_pct(power_bar);
    r["cushions"] = cushions;
    r["scored"] = scored;
    return r;
}

// pick matters only for LAYOUT and LAST_SHOT, since the other two answers have a single wording. A
// missing record or an unknown question gives NO_INFO.
std::string DaruvLines::quick_answer(int q, const Json::Value& rec, const Json::Value& last, int pick) {
    const bool no_rec = empty_record(rec);
    switch (q) {
        case LAYOUT: {
            if (no_rec) return NO_INFO;
            static constexpr std::array<const char*, 2> W{
                "내가 보기엔 %s을 %s로 맞혀 쿠션 %d번 도는 길이 좋아요. 당점 %s, 힘 %d%%.",
                "상대라도 숨기진 않을게요. %s을 %s로, 쿠션 %d번이에요. 당점은 %s, 힘은 %d%% 정도요."};
            // Both wordings take first, thick, cushions, tip and power in this order. A new
            // wording must keep the order and types, because a mismatched conversion is undefined
            // behaviour in printf.
            std::string s = fmt(choose(W, pick), Json::str(rec, "first").c_str(),
                                Json::str(rec, "thick").c_str(), Json::integer(rec, "cushions", 0),
                                Json::str(rec, "tip").c_str(), Json::integer(rec, "power", 0));
            // A plan not marked as scored is still recommended, but with an added sentence
            // admitting that it is not certain.
            if (!Json::boolean(rec, "scored", false)) s += " 솔직히 확실한 길은 아니에요.";
            return s;
        }
        case LAST_SHOT: {
            if (empty_record(last)) return NO_INFO;
            // The outcome and its reason sit in the nested verdict, while mine is a field of the
            // record itself.
            const Json::Value& v = Json::get(last, "verdict");
            const bool scored = Json::boolean(v, "scored", false);
            const bool mine = Json::boolean(last, "mine", false);
            const std::string reason = Json::str(v, "reason");
            if (scored && mine) {
                static constexpr std::array<const char*, 2> W{"방금 내 샷은 두께랑 힘이 딱 맞았어요.",
                                                              "내가 쳤지만 깔끔했다 싶어요."};
                return choose(W, pick);
            }
            if (scored) {
                static constexpr std::array<const char*, 2> W{
                    "두께와 힘이 잘 맞았어요. 보면서 나도 긴장했어요.", "교과서 같은 득점이었어요."};
                return choose(W, pick);
            }
            if (mine) {
                // "%s%s": the reason and its copula (was_after).
                static constexpr std::array<const char*, 2> W{"%s. 내가 힘을 조금 잘못 줬어요.",
                                                              "%s%s어요. 길은 맞았는데 아쉬워요."};
                // The first wording uses only the reason and ignores the copula; the second needs
                // both, joined without a space.
                return fmt(choose(W, pick), reason.c_str(), was_after(reason).c_str());
            }
            static constexpr std::array<const char*, 2> W{"%s. 힘을 조금만 바꾸면 될 것 같아요.",
                                                          "%s%s지만 길 선택은 좋았어요."};
            return fmt(choose(W, pick), reason.c_str(), was_after(reason).c_str());
        }
        case TIP:
            if (no_rec) return NO_INFO;
            return fmt("내가 친다면 당점은 %s로 줄 거예요. %s을 맞히는 길이에요.",
                       Json::str(rec, "tip").c_str(), Json::str(rec, "first").c_str());
        case POWER:
            if (no_rec) return NO_INFO;
            return fmt("힘은 %d%% 정도면 돼요. 쿠션 %d번을 돌아야 하니까요.", Json::integer(rec, "power", 0),
                       Json::integer(rec, "cushions", 0));
        default: return NO_INFO;
    }
}

std::string DaruvLines::call_name(const std::string& name) {
    std::string s = name;
    // Removes every "(나)" marker, wherever it stands in the name, before the tests below compare
    // the whole text.
    for (size_t at; (at = s.find("(나)")) != std::string::npos;) s.erase(at, std::string_view("(나)").size());
    s = trim_spaces(s);
    // "나" is the player's own name in a match: the companion speaks to them without a name.
    if (s.empty() || s == "나") return "";
    for (const char* b : BALL_NAMES)
        if (s == b) return "";
    // rfind with position 0 is a prefix test, so numbered seat names such as "플레이어 2" get no
    // address either.
    if (s.rfind("플레이어", 0) == 0) return "";
    // The tag is removed only for the lookup; the name returned keeps it and gets no honorific.
    if (s == "zu" || AiPlayers::is_ai_name(AiPlayers::base_name(s))) return s;
    // A name that already ends in a title or form of address is left as it is, so no second
    // honorific is added.
    for (const char* end : {"님", "씨", "선생", "사장", "형", "언니", "오빠", "누나"})
        if (ends_with(s, end)) return s;
    return s + " 님";
}

// A miscue decides the comment before anything else, even if scored is set. Then a scored run of 5
// or more, one of 3 or 4, a plain score and a miss follow in that order; run is ignored on a miss.
// pick has no effect on the run comments, which have one wording per side.
std::string DaruvLines::cheer(const std::string& shooter, bool scored, const std::string& reason, int run,
                              bool miscue, int pick, bool mine) {
    (void)reason;  // the comment speaks of the shot, the reason is the judge's own line on the band
    std::string body;
    if (miscue) {
        static constexpr std::array<const char*, 2> M{"앗, 미스큐! 내 큐 끝이 미끄러졌어요.",
                                                      "미스큐라니, 나도 이럴 때가 있네요."};
        static constexpr std::array<const char*, 2> O{"미스큐가 났네요. 나도 가끔 그래요.",
                                                      "미스큐예요. 다음 차례에 만회해요."};
        body = mine ? choose(M, pick) : choose(O, pick);
    } else if (scored && run >= 5) {
        // Both texts contain one %d for the run; the longer run must be tested first, or the
        // branch for 3 would take it.
        body =
            fmt(mine ? "%d연속! 오늘 내 손이 잘 풀리네요." : "%d연속이라니, 보는 나도 바짝 긴장되네요.", run);
    } else if (scored && run >= 3) {
        body = fmt(mine ? "%d연속이에요. 이 흐름 놓치지 않을게요." : "%d연속, 흐름 탔네요.", run);
    } else if (scored) {
        static constexpr std::array<const char*, 3> M{"좋아요, 내 점수!", "생각한 두께 그대로 들어갔어요.",
                                                      "이번 샷은 마음에 들어요."};
        static constexpr std::array<const char*, 3> O{"정확하게 맞혔네요. 인정!",
                                                      "두께 선택이 좋았어요. 하나 배웠어요.",
                                                      "좋은 샷이에요. 나도 지지 않을래요."};
        body = mine ? choose(M, pick) : choose(O, pick);
    } else {
        static constexpr std::array<const char*, 3> M{"아, 아깝다! 두께가 살짝 어긋났어요.",
                                                      "한 끗 모자랐네요. 다음엔 꼭 넣을게요.",
                                                      "놓쳤어요. 이제 그쪽 차례예요."};
        static constexpr std::array<const char*, 3> O{"아깝다! 길은 좋았어요.",
                                                      "한 끗 차이였네요. 나도 저런 거 자주 놓쳐요.",
                                                      "놓쳤지만 길 선택은 나쁘지 않았어요."};
        body = mine ? choose(M, pick) : choose(O, pick);
    }
    // The companion's own shots carry no address. For others the name and a comma go in front,
    // unless call_name returns an empty text.
    if (mine) return body;
    const std::string call = call_name(shooter);
    return call.empty() ? body : call + ", " + body;
}

// Each wording points to the quick question buttons, which work without a server; pick 4 gives the
// second one, as 4 % 3 = 1.
std::string DaruvLines::chat_fallback(int pick) {
    static constexpr std::array<const char*, 3> W{
        "지금은 서버와 연결이 안 돼서 길게 이야기하기 어려워요. 빠른 질문 단추로 물어봐 주세요.",
        "그 이야기는 서버에 연결됐을 때 나눠요. 지금은 빠른 질문 단추를 써 주세요.",
        "혼자 칠 때는 빠른 질문 단추로만 답할 수 있어요."};
    return choose(W, pick);
}
