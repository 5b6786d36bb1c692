// zu's local lines: recommendation words from a plan, the quick answers, the comments after a shot
// with their address.
#include "ai/daruv_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ball ids equal their indices: 0 is the cue ball, 2 the object ball. Ball 1 is parked at (-1.0,
// -0.5), behind a cue at the origin that aims along +x, so it stays out of the line being
// described.
std::vector<BallState> balls_at(Vec2 cue, Vec2 obj) {
    std::vector<BallState> b(3);
    for (int i = 0; i < 3; ++i) b[static_cast<size_t>(i)].id = i;
    b[0].pos = cue;
    b[2].pos = obj;
    b[1].pos = {-1.0, -0.5};
    return b;
}

}  // namespace

// Thickness follows from how far the aim line passes the object ball's centre. Two balls overlap
// by 1 - offset / 2R, so 0.5 R gives 3/4 and 1.0 R gives 1/2, while 1.4 R gives 0.3 and is worded
// as the nearby 1/4. At 2 R the overlap is zero, and a line passing wider still, such as 3.5 R,
// keeps the thinnest wording.
TEST(DaruvLines, ThicknessWordsFromTheAimLine) {
    struct Case {
        int first;
        double offset_radii;  // how far the aim line passes the object ball's centre
        const char* words;
    };
    const double R = DaruvLines::R;
    // The first row has no first ball (-1). The answer is then a fixed half thickness, although
    // the aim line in that row runs straight through the object ball's centre.
    for (const Case& c : std::vector<Case>{{-1, 0.0, "1/2 두께"},
                                           {2, 0.0, "정면(두껍게)"},
                                           {2, 0.5, "3/4 두께"},
                                           {2, 1.0, "1/2 두께"},
                                           {2, 1.4, "1/4 두께"},
                                           {2, 2.0, "아주 얇게"},
                                           {2, 3.5, "아주 얇게"}}) {
        // Cue at the origin, aim along +x, object 0.5 m ahead and offset sideways.
        const auto balls = balls_at({0, 0}, {0.5, c.offset_radii * R});
        const Json::Value r = DaruvLines::rec_info(c.first, 0.0, balls, 0, 0, 0, 0.5, 3, true);
        EXPECT_EQ(Json::str(r, "thick"), c.words) << c.first << " " << c.offset_radii;
        // Id 2 is named as the red ball; a negative id has to fall back to the plain word for a
        // ball.
        EXPECT_EQ(Json::str(r, "first"), c.first < 0 ? "공" : "빨간 공");
    }
}

// Each axis gets a direction and a strength: 0.1 is slight, 0.2 and 0.25 carry no strength word,
// 0.4 and 0.45 are strong. The vertical part comes first when both are present, and offsets of
// 0.04 on both axes still read as the centre.
TEST(DaruvLines, TipWordsAndPowerPercent) {
    struct Tip {
        double side, vert;
        const char* words;
    };
    for (const Tip& t : std::vector<Tip>{{0.04, -0.04, "가운데"},
                                         {0.25, 0, "오른쪽"},
                                         {0.45, 0, "오른쪽 많이"},
                                         {-0.1, 0, "왼쪽 살짝"},
                                         {-0.1, 0.4, "상단 많이 왼쪽 살짝"},
                                         {0, -0.2, "하단"}})
        EXPECT_EQ(DaruvLines::tip_words(t.side, t.vert), t.words) << t.side << " " << t.vert;
    struct Pow {
        double bar;
        int pct;
    };
    // Values outside 0 to 1 are clamped before display, so 1.3 shows 100 and -0.2 shows 0. The
    // 0.505 row tells rounding from truncation: 50.5 becomes 51.
    for (const Pow& p : std::vector<Pow>{{1.3, 100}, {-0.2, 0}, {0.505, 51}, {0.7, 70}})
        EXPECT_EQ(DaruvLines::power_pct(p.bar), p.pct) << p.bar;
}

// Layout, tip and power questions are answered from the recommendation, and the last-shot question
// from the shot record. The two sources don't stand in for each other: when the needed one is
// empty the answer is NO_INFO, even if the other is filled.
TEST(DaruvLines, QuickAnswers) {
    const auto balls = balls_at({0, 0}, {0.5, 0});
    // Side 0.3, power 0.62 and 3 cushions reappear in the expected texts as right-hand tip, 62%
    // and three cushions. The two records differ just in the final flag; with false, the layout
    // answer ends by admitting that the route is not certain.
    const Json::Value rec = DaruvLines::rec_info(2, 0.0, balls, 0, 0.3, 0.0, 0.62, 3, true);
    const Json::Value miss_rec = DaruvLines::rec_info(2, 0.0, balls, 0, 0.3, 0.0, 0.62, 3, false);
    const Json::Value none = Json::Value::object();
    // The mine flag decides the voice: a miss by the speaker is regretted, while the other
    // player's miss gets encouragement or advice.
    Json::Value mine_miss = {{"verdict", {{"scored", false}, {"reason", "쿠션 2개"}}}, {"mine", true}};
    Json::Value their_hit = {{"verdict", {{"scored", true}, {"reason", "득점"}}}, {"mine", false}};
    // Builds a missed-shot record in which only the judge's reason and the shooter vary, which is
    // what the particle rows below need.
    const auto miss = [](const char* reason, bool mine) {
        return Json::Value{{"verdict", {{"scored", false}, {"reason", reason}}}, {"mine", mine}};
    };
    // The copula after the judge's reason: 이었 after a final consonant, 였 after a vowel.
    const Json::Value their_nothing = miss("공을 하나도 못 맞힘", false);
    const Json::Value mine_second = miss("두 번째 공을 못 맞힘", true);
    // This reason ends in a vowel and must take 였. The neighbouring reasons end in a consonant and
    // must take 이었.
    const Json::Value their_gap = miss("한 끗 차이", false);
    // The last character here is a bracket, not a Hangul syllable, so the particle can't be chosen
    // from it directly. The syllables 칙 and 님 both close with a consonant, hence 이었.
    const Json::Value their_foul = miss("미스큐라서 반칙 (득점 아님)", false);
    const Json::Value their_short = miss("두 번째 공 전에 쿠션 2번뿐", false);
    struct Case {
        int q;
        // The rows point at the local JSON values above, which therefore have to outlive the
        // table.
        const Json::Value* rec;
        const Json::Value* last;
        int pick;
        std::string want;
    };
    // Questions 7 and -1 have both records available and still give NO_INFO, so an unknown
    // question number is rejected by itself. For the speaker's own miss, picks 1 and 3 must return
    // the same line.
    const std::vector<Case> cases{
        {DaruvLines::LAYOUT, &none, &none, 0, DaruvLines::NO_INFO},
        {DaruvLines::TIP, &none, &their_hit, 0, DaruvLines::NO_INFO},
        {DaruvLines::POWER, &none, &their_hit, 0, DaruvLines::NO_INFO},
        {DaruvLines::LAST_SHOT, &rec, &none, 0, DaruvLines::NO_INFO},
        {7, &rec, &their_hit, 0, DaruvLines::NO_INFO},
        {-1, &rec, &their_hit, 0, DaruvLines::NO_INFO},
        {DaruvLines::LAYOUT, &rec, &none, 0,
         "내가 보기엔 빨간 공을 정면(두껍게)로 맞혀 쿠션 3번 도는 길이 좋아요. 당점 오른쪽, 힘 62%."},
        {DaruvLines::LAYOUT, &miss_rec, &none, 3,
         "상대라도 숨기진 않을게요. 빨간 공을 정면(두껍게)로, 쿠션 3번이에요. 당점은 오른쪽, 힘은 62% "
         "정도요. "
         "솔직히 확실한 길은 아니에요."},
        {DaruvLines::TIP, &rec, &none, 0,
         "내가 친다면 당점은 오른쪽로 줄 거예요. 빨간 공을 맞히는 길이에요."},
        {DaruvLines::POWER, &rec, &none, 5, "힘은 62% 정도면 돼요. 쿠션 3번을 돌아야 하니까요."},
        {DaruvLines::LAST_SHOT, &none, &mine_miss, 1, "쿠션 2개였어요. 길은 맞았는데 아쉬워요."},
        {DaruvLines::LAST_SHOT, &none, &mine_miss, 3, "쿠션 2개였어요. 길은 맞았는데 아쉬워요."},
        {DaruvLines::LAST_SHOT, &none, &their_hit, 2, "두께와 힘이 잘 맞았어요. 보면서 나도 긴장했어요."},
        {DaruvLines::LAST_SHOT, &none, &their_nothing, 1, "공을 하나도 못 맞힘이었지만 길 선택은 좋았어요."},
        {DaruvLines::LAST_SHOT, &none, &their_nothing, 0,
         "공을 하나도 못 맞힘. 힘을 조금만 바꾸면 될 것 같아요."},
        {DaruvLines::LAST_SHOT, &none, &mine_second, 1,
         "두 번째 공을 못 맞힘이었어요. 길은 맞았는데 아쉬워요."},
        {DaruvLines::LAST_SHOT, &none, &their_gap, 1, "한 끗 차이였지만 길 선택은 좋았어요."},
        {DaruvLines::LAST_SHOT, &none, &their_foul, 1,
         "미스큐라서 반칙 (득점 아님)이었지만 길 선택은 좋았어요."},
        {DaruvLines::LAST_SHOT, &none, &their_short, 1,
         "두 번째 공 전에 쿠션 2번뿐이었지만 길 선택은 좋았어요."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaruvLines::quick_answer(c.q, *c.rec, *c.last, c.pick), c.want)
            << c.q << " pick " << c.pick;
}

// A miscue outranks everything else: the row with a score and a run of 7 still expects the miscue
// line. Runs of 3, 5 and 6 are announced with their number, whereas a run of 1 gets an ordinary
// remark.
TEST(DaruvLines, CommentsAfterAShot) {
    struct Case {
        // The name is turned into a form of address first. "민수 (나)" loses its suffix and gains 님,
        // while "큐맨(AI)" and "철수형" are used without it. Seat names such as "흰 공" and "플레이어 2", or
        // a bare "(나)", leave nobody to address, so the sentence starts without a name.
        std::string shooter;
        bool scored;
        int run;
        bool miscue;
        int pick;
        bool mine;
        std::string want;
    };
    const std::vector<Case> cases{
        {"", true, 1, false, 0, true, "좋아요, 내 점수!"},
        {"", true, 1, false, 4, true, "생각한 두께 그대로 들어갔어요."},
        {"", true, 6, false, 2, true, "6연속! 오늘 내 손이 잘 풀리네요."},
        {"", true, 3, false, 1, true, "3연속이에요. 이 흐름 놓치지 않을게요."},
        {"", true, 7, true, 1, true, "미스큐라니, 나도 이럴 때가 있네요."},
        {"민수", false, 0, false, 0, false, "민수 님, 아깝다! 길은 좋았어요."},
        {"민수 (나)", true, 5, false, 1, false, "민수 님, 5연속이라니, 보는 나도 바짝 긴장되네요."},
        {"흰 공", false, 0, false, 0, false, "아깝다! 길은 좋았어요."},
        {"플레이어 2", true, 1, false, 0, false, "정확하게 맞혔네요. 인정!"},
        {"(나)", false, 0, true, 0, false, "미스큐가 났네요. 나도 가끔 그래요."},
        {"", false, 0, false, 0, false, "아깝다! 길은 좋았어요."},
        {"큐맨(AI)", false, 0, false, 1, false, "큐맨(AI), 한 끗 차이였네요. 나도 저런 거 자주 놓쳐요."},
        {"철수형", true, 1, false, 2, false, "철수형, 좋은 샷이에요. 나도 지지 않을래요."},
        // The player's own name in a match: no call name, so no honorific.
        {"나", true, 1, false, 0, false, "정확하게 맞혔네요. 인정!"},
        {" 나 ", false, 0, false, 0, false, "아깝다! 길은 좋았어요."},
        {"나나", false, 0, false, 0, false, "나나 님, 아깝다! 길은 좋았어요."},
    };
    // The judge's reason is the same in every row and appears in no expected text; the wording
    // depends on the other arguments.
    for (const Case& c : cases)
        EXPECT_EQ(DaruvLines::cheer(c.shooter, c.scored, "쿠션 부족", c.run, c.miscue, c.pick, c.mine),
                  c.want)
            << c.shooter << " pick " << c.pick;
    // Index 4 must land on the text of index 1, as it does when the index wraps over three lines
    // (4 mod 3 = 1). The second check keeps the first from passing merely because all indices
    // share one text.
    EXPECT_EQ(DaruvLines::chat_fallback(4), DaruvLines::chat_fallback(1));
    EXPECT_NE(DaruvLines::chat_fallback(0), DaruvLines::chat_fallback(1));
}
