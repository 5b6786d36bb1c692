// Framing, input rules and record codecs of the wire protocol, including what a hostile or broken
// server message does to them: every such case is defaulted or refused, never a crash.
#include "net/net_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "physics/billiard_sim.h"
#include "rules/match_state.h"

namespace {

using V = NetProtocol::Value;
using M = NetProtocol::Message;

// Non-finite values cannot be written in JSON text; a test puts them in as the text "@inf" or "@nan".
void plant(V& v) {
    // The string test runs before the read, so numbers, booleans and null pass through untouched.
    // The assignment changes the value's type in place, which is why v is a non-const reference,
    // as is each element in the recursion over lists and objects.
    if (v.is_string() && v.get<std::string>() == "@inf") v = std::numeric_limits<double>::infinity();
    else if (v.is_string() && v.get<std::string>() == "@nan") v = std::numeric_limits<double>::quiet_NaN();
    else if (v.is_structured())
        for (auto& e : v) plant(e);
}

// Parses directly instead of through NetProtocol::decode, so a case may be a bare list, a number
// or null and needs no "t" key.
V js(const std::string& text) {
    bool ok = false;
    V v = Json::parse(text, &ok);
    // EXPECT, not ASSERT: a fatal gtest assertion expands to a plain return and does not compile
    // in a function that returns a value. After bad test text the caller therefore still runs,
    // with whatever the parser gave back.
    EXPECT_TRUE(ok) << text;
    plant(v);
    return v;
}

// ---- framing ----

struct DecodeCase {
    const char* name;
    // A std::string because some cases carry raw invalid bytes and one is more than 200,000
    // characters long, built at run time.
    std::string text;
    bool message;  // decodes to a message (else the empty dictionary)
};

// A refused text comes back as an object too, but an empty one, so a caller can look up keys
// without first checking the type and can tell a refusal by empty().
TEST(NetFraming, DecodeGivesAMessageOnlyForAnObjectWithATextType) {
    // The cases fix rules that are easy to lose when the parser is changed. 1e400 lies beyond the
    // largest double (about 1.8e308) and is refused, while a 23-digit integer overflows 64 bits
    // but still fits a double and is accepted. The bytes C0 AF are an overlong form of "/". Twenty
    // nested lists pass and 100,000 do not; the exact limit between them is not fixed here.
    const std::vector<DecodeCase> cases = {
        {"ping", R"({"t":"ping"})", true},
        {"extra keys", R"({"t":"chat","text":"안녕","x":[1,2,{"y":null}]})", true},
        {"list", R"([{"t":"ping"}])", false},
        {"number", "42", false},
        {"string", R"("ping")", false},
        {"object without t", R"({"type":"ping"})", false},
        {"t not a text", R"({"t":5})", false},
        {"t null", R"({"t":null})", false},
        {"not json", "hello", false},
        {"truncated", R"({"t":"ping")", false},
        {"empty", "", false},
        {"trailing garbage", R"({"t":"ping"} x)", false},
        {"invalid utf-8 in a text", std::string("{\"t\":\"chat\",\"text\":\"a\xff\xfe\"}"), false},
        {"overlong utf-8", std::string("{\"t\":\"chat\",\"text\":\"\xc0\xaf\"}"), false},
        {"lone surrogate escape", R"({"t":"x","s":"\ud800"})", false},
        {"escaped syllable", R"({"t":"\uac00"})", true},
        {"NaN literal", R"({"t":"x","v":NaN})", false},
        {"deep nesting", "{\"t\":\"x\",\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         false},
        {"deep but allowed", "{\"t\":\"x\",\"a\":" + std::string(20, '[') + std::string(20, ']') + "}", true},
        {"brackets inside a text do not count", "{\"t\":\"" + std::string(500, '[') + "\"}", true},
        {"number beyond a 64-bit real", R"({"t":"x","n":1e400})", false},
        {"huge integer read as a real", R"({"t":"x","m":-99999999999999999999999})", true},
    };
    for (const auto& c : cases) {
        const V v = NetProtocol::decode(c.text);
        // ASSERT ends the whole test at the first case that is no object, because the key lookups
        // below make sense only on one.
        ASSERT_TRUE(v.is_object()) << c.name;
        // A refusal must leave nothing at all behind: {"type":"ping"} has to come back empty, not
        // merely without a "t".
        if (c.message) EXPECT_TRUE(v.contains("t")) << c.name;
        else EXPECT_TRUE(v.empty()) << c.name;
    }
}

// The expected text fixes both names and order. shot_input writes its own order, not that of the
// initialiser (stroke is given first but written sixth), and elevation_deg goes out as "elev".
// Whole reals keep their fraction, 3.0 and not 3, while the integers stroke and seq have none.
TEST(NetFraming, EncodeKeepsInsertionOrderOnOneLine) {
    M m = NetProtocol::shot_input(
        {.stroke = 1, .aim_deg = 12.5, .speed = 3.0, .side = 0.1, .vert = -0.2, .elevation_deg = 5.0}, 0.6);
    // shot_input supplies only the values of the shot. The type and the remaining keys are added
    // afterwards and so stand behind "power" in the text.
    m["t"] = "shot";
    m["seq"] = 7;
    m["break_side"] = -1.0;
    EXPECT_EQ(NetProtocol::encode(m),
              R"({"aim_deg":12.5,"speed":3.0,"side":0.1,"vert":-0.2,"elev":5.0,"stroke":1,"power":0.6,)"
              R"("t":"shot","seq":7,"break_side":-1.0})");
}

TEST(NetFraming, RealsRoundTripBitForBitAndBadValuesNeverBreakTheText) {
    // Each value strains a different part of number printing: 0.1 + 0.2 and 1/3 need up to 17
    // digits, 5e-324 is the smallest subnormal, 1.797e308 the largest finite double, and -0.0
    // differs from 0.0 only in its sign bit.
    const double vals[] = {0.1 + 0.2, 1.0 / 3.0, -1.4199999999999999, 5e-324, 1.7976931348623157e308, -0.0};
    for (double x : vals) {
        M m = M::object();
        m["t"] = "x";
        m["v"] = x;
        const V back = NetProtocol::decode(NetProtocol::encode(m));
        ASSERT_TRUE(back.contains("v"));
        const double y = back["v"].get<double>();
        // Compares the bytes because -0.0 == 0.0 is true, so a lost sign would pass an ordinary
        // comparison.
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << x;
    }
    M m = M::object();
    // The literal is split after \xff because a hex escape takes in every hex digit that follows,
    // and "b" is one; joined up, it would be a single escape too large for a char.
    m["t"] = std::string(
        "a\xff"
        "b");
    m["nan"] = std::numeric_limits<double>::quiet_NaN();
    m["inf"] = std::numeric_limits<double>::infinity();
    const std::string text = NetProtocol::encode(m);
    // Encoding repairs instead of failing: the lone byte FF becomes U+FFFD (EF BF BD), and NaN and
    // infinity become null, as JSON has no text for them.
    EXPECT_EQ(text,
              "{\"t\":\"a\xEF\xBF\xBD"
              "b\",\"nan\":null,\"inf\":null}");
    // The repaired text must be acceptable to the same decoder, which refuses invalid UTF-8 and a
    // NaN literal.
    EXPECT_FALSE(NetProtocol::decode(text).empty());
}

// ---- login id, nickname and password rules ----

struct RuleCase {
    // Selects the check to run: "login", "nick" or, for anything else, the password check.
    const char* rule;
    std::string input;
    // The exact text shown to the player; empty means the input is accepted.
    std::string message;
};

// The checks run in a fixed order, length, then character set, then the reserved nickname prefix,
// and only the first failure is reported. Lengths count code points, not bytes, and the tables sit
// on both sides of the limits: a login of 3 or 12 characters passes, one of 2 or 13 fails.
TEST(NetRules, LoginNickAndPasswordGiveTheFirstFailingMessage) {
    const std::string LOGIN_LEN = "아이디는 3~12 글자로 해 주세요";
    const std::string LOGIN_CH = "아이디에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요";
    const std::string NICK_LEN = "별명은 2~10 글자로 해 주세요";
    const std::string NICK_CH = "별명에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요";
    // Applies only when the nickname starts with these two syllables; the same syllables further
    // in, as in "나손님", are accepted.
    const std::string GUEST = "'손님'로 시작하는 별명은 게스트용이에요";
    const std::string PW_LEN = "비밀번호는 6~64 글자로 해 주세요";
    const std::vector<RuleCase> cases = {
        {"login", "ab", LOGIN_LEN},
        {"login", "abc", ""},
        {"login", "abcdefghijkl", ""},
        {"login", "abcdefghijklm", LOGIN_LEN},
        {"login", "가나다", ""},  // three syllables: 9 bytes, 3 characters
        {"login", "Abc_123", ""},
        {"login", "abc!", LOGIN_CH},
        {"login", "ab c", LOGIN_CH},
        {"login", "ㄱㄴㄷ", LOGIN_CH},  // separate jamo are not syllables
        {"login", "héllo", LOGIN_CH},
        {"login", "ab\xff", LOGIN_CH},  // an invalid byte counts as one character outside the set
        {"login", "!", LOGIN_LEN},      // length first
        {"login", "힣힣힣", ""},        // U+D7A3, the last syllable
        {"nick", "가", NICK_LEN},
        {"nick", "가나", ""},
        {"nick", "가나다라마바사아자차카", NICK_LEN},
        {"nick", "zu!!", NICK_CH},
        {"nick", "손님123", GUEST},
        {"nick", "나손님", ""},
        {"nick", "손님 1", NICK_CH},  // characters before the prefix
        {"password", "12345", PW_LEN},
        {"password", "123456", ""},
        {"password", std::string(64, 'x'), ""},
        {"password", std::string(65, 'x'), PW_LEN},
        {"password", "비밀 번호!!", ""},   // any characters; six code points
        {"password", "비밀번호", PW_LEN},  // 12 bytes but four characters
    };
    for (const auto& c : cases) {
        std::string got;
        // The last branch takes every other rule name, so a misspelt one in the table would
        // silently run the password check.
        if (std::string(c.rule) == "login") got = NetProtocol::check_login(c.input);
        else if (std::string(c.rule) == "nick") got = NetProtocol::check_nick(c.input);
        else got = NetProtocol::check_password(c.input);
        EXPECT_EQ(got, c.message) << c.rule << " '" << c.input << "'";
    }
}

// ---- shot input ----

struct ShotCase {
    const char* name;
    std::string json;
    // Empty for a valid shot, otherwise the exact message, which for a missing or mistyped value
    // names the key.
    std::string message;
};

// All six values must be present and finite numbers before any range is looked at, so a shot with
// speed 99 and no "elev" is reported for "elev". The stroke is cut toward zero before its range
// check: 3.7 becomes 3 and -0.5 becomes 0, both valid, while 4 and -1 fail. Speed must be above 0
// and may reach 12 itself. A boolean does not count as a number.
TEST(NetShotInput, ValidityTakesPresenceAndTypeFirstThenTheRanges) {
    const std::vector<ShotCase> cases = {
        {"valid", R"({"aim_deg":10,"speed":3,"side":0.2,"vert":-0.1,"elev":5,"stroke":0})", ""},
        {"stroke 3.7 truncates", R"({"aim_deg":10,"speed":3,"side":0,"vert":0,"elev":5,"stroke":3.7})", ""},
        {"stroke 4", R"({"aim_deg":10,"speed":3,"side":0,"vert":0,"elev":5,"stroke":4})",
         "스트로크 종류가 잘못됐어요"},
        {"stroke -0.5 truncates to 0", R"({"aim_deg":0,"speed":3,"side":0,"vert":0,"elev":0,"stroke":-0.5})",
         ""},
        {"stroke -1", R"({"aim_deg":0,"speed":3,"side":0,"vert":0,"elev":0,"stroke":-1})",
         "스트로크 종류가 잘못됐어요"},
        {"speed 0", R"({"aim_deg":0,"speed":0,"side":0,"vert":0,"elev":0,"stroke":0})",
         "힘이 범위를 벗어났어요"},
        {"speed 12", R"({"aim_deg":0,"speed":12,"side":0,"vert":0,"elev":0,"stroke":0})", ""},
        {"speed 12.01", R"({"aim_deg":0,"speed":12.01,"side":0,"vert":0,"elev":0,"stroke":0})",
         "힘이 범위를 벗어났어요"},
        {"side 1.01", R"({"aim_deg":0,"speed":1,"side":1.01,"vert":0,"elev":0,"stroke":0})",
         "당점이 범위를 벗어났어요"},
        {"vert -1", R"({"aim_deg":0,"speed":1,"side":0,"vert":-1,"elev":0,"stroke":0})", ""},
        {"elev -1", R"({"aim_deg":0,"speed":1,"side":0,"vert":0,"elev":-1,"stroke":0})",
         "기울기가 범위를 벗어났어요"},
        {"elev 30.5", R"({"aim_deg":0,"speed":1,"side":0,"vert":0,"elev":30.5,"stroke":0})",
         "기울기가 범위를 벗어났어요"},
        {"missing elev beats a bad speed", R"({"aim_deg":0,"speed":99,"side":0,"vert":0,"stroke":0})",
         "샷 값 'elev' 가 없어요"},
        {"text aim", R"({"aim_deg":"10","speed":1,"side":0,"vert":0,"elev":0,"stroke":0})",
         "샷 값 'aim_deg' 가 숫자가 아니에요"},
        {"NaN vert", R"({"aim_deg":0,"speed":1,"side":0,"vert":"@nan","elev":0,"stroke":0})",
         "샷 값 'vert' 가 숫자가 아니에요"},
        {"null side", R"({"aim_deg":0,"speed":1,"side":null,"vert":0,"elev":0,"stroke":0})",
         "샷 값 'side' 가 숫자가 아니에요"},
        {"infinite speed", R"({"aim_deg":0,"speed":"@inf","side":0,"vert":0,"elev":0,"stroke":0})",
         "샷 값 'speed' 가 숫자가 아니에요"},
        {"bool stroke", R"({"aim_deg":0,"speed":1,"side":0,"vert":0,"elev":0,"stroke":true})",
         "샷 값 'stroke' 가 숫자가 아니에요"},
        {"not an object", R"([1,2,3])", "샷 값 'aim_deg' 가 없어요"},
        {"power is free", R"({"aim_deg":0,"speed":1,"side":0,"vert":0,"elev":0,"stroke":0,"power":"x"})", ""},
    };
    // js() plants the non-finite values, so these cases reach check_shot with a real NaN or
    // infinity that no JSON text could have delivered.
    for (const auto& c : cases) EXPECT_EQ(NetProtocol::check_shot(js(c.json)), c.message) << c.name;

    // The same refusal for a record built in C++ and never turned into text, where NaN is still
    // NaN and not yet null.
    const V nan = V(NetProtocol::shot_input({.aim_deg = std::nan(""), .speed = 3}, 0.5));
    EXPECT_EQ(NetProtocol::check_shot(nan), "샷 값 'aim_deg' 가 숫자가 아니에요");
    // Ties the two functions together: what shot_input writes must satisfy check_shot, with the
    // extra "power" key ignored.
    EXPECT_EQ(
        NetProtocol::check_shot(V(NetProtocol::shot_input(
            {.stroke = 2, .aim_deg = 45, .speed = 3, .side = 0.1, .vert = 0.1, .elevation_deg = 2}, 0.5))),
        "");
}

// ---- ball layouts ----

struct BallsCase {
    const char* name;
    std::string json;
    // An error text is expected. The absent and the empty list also give no balls but are no
    // error, so the count alone cannot tell a refusal.
    bool fails;
    // Zero for each refused layout, even where the first entries were good: the repeated id case
    // does not keep its first ball.
    size_t count;
};

// Positions are lenient and identities strict: a text or NaN coordinate reads as 0, but an id that
// is a text, infinite or outside 0 to 2 refuses the layout. Geometry is checked after the
// defaults, so two balls without coordinates both land on (0, 0) and are refused as overlapping.
// Centres 0.0615 apart are accepted as touching; half of that, 0.03075, inside the cushion line at
// y = 0.71 gives the accepted 0.67925.
TEST(NetBalls, LayoutsAreReadWithDefaultsAndRefusedWhenImpossible) {
    const std::vector<BallsCase> cases = {
        {"three balls", R"([{"id":0,"x":0.5,"y":0.1},{"id":1,"x":-0.5,"y":0},{"id":2,"x":0,"y":0.3}])", false,
         3},
        {"absent list", "null", false, 0},
        {"empty list", "[]", false, 0},
        {"defaults", R"([{}])", false, 1},
        {"id as real truncates", R"([{"id":1.9,"x":0,"y":0}])", false, 1},
        {"text position reads as 0", R"([{"id":0,"x":"far","y":0.2}])", false, 1},
        {"NaN position reads as 0", R"([{"id":0,"x":"@nan","y":"@inf"}])", false, 1},
        {"id infinite", R"([{"id":"@inf"}])", true, 0},
        {"id 3", R"([{"id":3}])", true, 0},
        {"id -1", R"([{"id":-1}])", true, 0},
        {"id huge", R"([{"id":1e300}])", true, 0},
        {"id text", R"([{"id":"0"}])", true, 0},
        {"repeated id", R"([{"id":0,"x":0.5},{"id":0,"x":-0.5}])", true, 0},
        {"four balls", R"([{"id":0},{"id":1},{"id":2},{"id":0}])", true, 0},
        {"outside the cushions", R"([{"id":0,"x":1.5,"y":0}])", true, 0},
        {"centre on the cushion line", R"([{"id":0,"x":0,"y":0.71}])", true, 0},
        {"touching the cushion", R"([{"id":0,"x":1.38925,"y":-0.67925}])", false, 1},
        {"overlapping", R"([{"id":0,"x":0,"y":0},{"id":1,"x":0.03,"y":0}])", true, 0},
        {"touching balls", R"([{"id":0,"x":0,"y":0},{"id":1,"x":0.0615,"y":0}])", false, 2},
        {"two balls on the default spot", R"([{"id":0},{"id":1}])", true, 0},
        {"q of three", R"([{"id":0,"q":[0,0,1]}])", true, 0},
        {"q with a text", R"([{"id":0,"q":[0,0,"1",0]}])", true, 0},
        {"q infinite", R"([{"id":0,"q":[0,0,"@inf",0]}])", true, 0},
        {"q an object", R"([{"id":0,"q":{"w":1}}])", true, 0},
        {"entry not an object", R"([0.5])", true, 0},
        {"not a list", R"({"id":0})", true, 0},
    };
    for (const auto& c : cases) {
        std::string err;
        const auto balls = NetProtocol::balls_from_json(js(c.json), &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name << ": " << err;
        EXPECT_EQ(balls.size(), c.count) << c.name;
    }
}

// The four numbers of "q" fill the Quat in its own member order. Only the all-zero quaternion is
// replaced, since it describes no rotation; one of length 2 is kept as sent.
TEST(NetBalls, FieldsAsSentAndQuaternionRules) {
    // The error argument is left out here, so it is optional.
    const auto b = NetProtocol::balls_from_json(
        js(R"([{"id":2,"x":0.25,"y":-0.125,"q":[0,0,2,0]},{"id":1,"x":-1,"y":0.5,"q":[0,0,0,0]},{"id":0}])"));
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].id, 2);  // order as given
    EXPECT_EQ(b[0].pos, (Vec2{0.25, -0.125}));
    EXPECT_EQ(b[0].orientation, (Quat{0, 0, 2, 0}));  // not normalised
    EXPECT_EQ(b[1].orientation, Quat{});              // all zero reads as the identity
    EXPECT_EQ(b[2].orientation, Quat{});              // absent: identity
    EXPECT_EQ(b[2].pos, (Vec2{0, 0}));
    // A layout carries no motion, so balls read from it must be at rest whatever the caller does
    // with them next.
    for (const auto& s : b) {
        EXPECT_EQ(s.vel, Vec2{});
        EXPECT_EQ(s.ang_vel, Vec3{});
        EXPECT_EQ(s.motion, 0);
    }
}

// ---- compact shot result ----

std::vector<BallState> rack() {
    // Each ball's id equals its index, which the frame comparisons below rely on. The two closest
    // balls are 0.1825 apart, well beyond the touching distance of 0.0615. Everything but id and
    // position stays at its default.
    std::vector<BallState> b(3);
    const Vec2 p[3] = {{-0.71, 0.1825}, {-0.71, 0.0}, {0.71, 0.0}};
    for (int i = 0; i < 3; ++i) {
        b[i].id = i;
        b[i].pos = p[i];
    }
    return b;
}

// Uses a real simulated shot so that many frames and several kinds of numbers pass through the
// text. Events travel as full reals and must return equal; frames travel as rounded integers and
// may differ by half a step.
TEST(NetResult, RoundTripOfASimulatedShotKeepsEventsExactAndFramesToATenthOfAMillimetre) {
    BilliardSim sim;
    const ShotResult r = sim.simulate_shot(rack(), 0, Vec2{1.0, -0.12}.normalized(), 4.5, 0.3, 0.1, 5.0);
    // Guards against an empty success: with no frames or events the loops below would check
    // nothing. It also makes the later back() and size() - 1 style indexing valid.
    ASSERT_GT(r.frames.size(), 10u);
    ASSERT_GT(r.events.size(), 3u);
    std::vector<BallState> after = r.frames.back().balls;
    M msg = M::object();
    msg["t"] = "shot_result";
    msg["result"] = NetProtocol::result_to_json(r);
    msg["after"] = NetProtocol::balls_to_json(after);
    // The detour through text is deliberate: it covers number printing and parsing as well as the
    // two converters.
    const V back = NetProtocol::decode(NetProtocol::encode(msg));
    std::string err;
    const ShotResult got = NetProtocol::result_from_json(back["result"], back["after"], &err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(got.duration, r.duration);
    EXPECT_EQ(got.miscue, r.miscue);
    EXPECT_EQ(got.truncated, r.truncated);
    ASSERT_EQ(got.events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        const ShotEvent &a = r.events[i], &b = got.events[i];
        EXPECT_EQ(std::tie(a.type, a.ball_a, a.ball_b, a.cushion, a.motion),
                  std::tie(b.type, b.ball_a, b.ball_b, b.cushion, b.motion));
        // Exact equality on doubles is right here because encoding keeps every finite real bit for
        // bit.
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.pos, b.pos);
        EXPECT_EQ(a.speed, b.speed);
    }
    ASSERT_EQ(got.frames.size(), r.frames.size());
    // Stops one short of the end, because the last frame is overwritten from "after" and is held
    // to a stricter check below.
    for (size_t i = 0; i + 1 < r.frames.size(); ++i) {
        // Frame times are not sent one by one but rebuilt from "dt" and the frame index, so they
        // may differ in the last bits.
        EXPECT_NEAR(got.frames[i].t, r.frames[i].t, 1e-9);
        for (size_t j = 0; j < 3; ++j) {
            const BallState &a = r.frames[i].balls[j], &b = got.frames[i].balls[j];
            EXPECT_EQ(a.id, b.id);
            // Positions are sent in steps of 1e-4, so rounding can move one by at most 0.5e-4; the
            // extra 1e-12 absorbs floating-point error in the division back.
            EXPECT_LE(std::fabs(a.pos.x - b.pos.x), 0.5e-4 + 1e-12);
            EXPECT_LE(std::fabs(a.pos.y - b.pos.y), 0.5e-4 + 1e-12);
            // Rounding the four components spoils the unit length, so the reader has to normalise
            // them again.
            EXPECT_NEAR(b.orientation.length(), 1.0, 1e-12);
            // The dot product of two unit quaternions is 1 for equal ones. A flipped sign, though
            // the same rotation, would give -1 and fail.
            EXPECT_GT(a.orientation.dot(b.orientation), 0.9999);
        }
    }
    // The last frame holds the exact layout of "after".
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(got.frames.back().balls[j].pos, after[j].pos);
        EXPECT_EQ(got.frames.back().balls[j].orientation, after[j].orientation);
    }
}

TEST(NetResult, QuantisationRoundsHalvesAwayFromZero) {
    EXPECT_EQ(NetProtocol::quantise(1.23456, NetProtocol::POS_Q), 12346);
    EXPECT_EQ(NetProtocol::quantise(0.70995, NetProtocol::POS_Q), 7100);
    EXPECT_EQ(NetProtocol::quantise(-0.70995, NetProtocol::POS_Q), -7100);
    EXPECT_EQ(NetProtocol::quantise(-0.00005, NetProtocol::POS_Q), -1);
    EXPECT_EQ(NetProtocol::quantise(std::nan(""), NetProtocol::POS_Q), 0);
}

// Builds a result record whose parts can be made to disagree. extra_f is the whole content of "f",
// nf the announced frame count. An event is nine numbers: type, time, two balls, cushion, x, y,
// speed and motion, with -1 where one does not apply; the defaults are a cue strike and a cushion
// hit.
V result_json(
    const std::string& extra_f, int nf, const std::string& ids = "[0,1,2]",
    const std::string& ev = R"([[0,0,0,-1,-1,-0.71,0.18,3.0,-1],[2,0.4,0,-1,1,-1.39,0.1,1.5,-1]])") {
    return js(R"({"dt":0.016666666666666666,"duration":0.02,"miscue":true,"truncated":true,"ids":)" + ids +
              R"(,"nf":)" + std::to_string(nf) + R"(,"f":[)" + extra_f + R"(],"ev":)" + ev + "}");
}

// Writes the leading numbers of a frame list, six per ball: x, y and four quaternion components
// with the real part last. Any count may be asked for, so a list can also end in the middle of a
// ball.
std::string frame_numbers(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        const int k = i % 6;
        // i / 6 numbers the ball entries across all frames, so each entry has its own position.
        // Number 12 starts entry 2 and is 200, read as 0.02; with three balls, entry 3 is the
        // first ball of the second frame, at 0.03. The sixth number, 10000, is a real part of 1,
        // the identity. Entries lie closer than touching balls could, which frames allow and
        // layouts do not.
        s += (i ? "," : "") + std::to_string(k == 5 ? 10000 : (k < 2 ? 100 * (i / 6) : 0));
    }
    return s;
}

// The list must hold nf * balls * 6 numbers: 36 for two frames of three balls, 54 for three. Any
// mismatch drops all frames but is no error, so the events, duration and flags still arrive. The
// huge nf asks for 36,000,000,000 numbers, more than 32 bits hold, so that product must not wrap
// into a match.
TEST(NetResult, FramesNeedExactlyTheAnnouncedNumbersButEventsAlwaysCome) {
    struct Case {
        const char* name;
        V d;
        size_t frames;
    };
    const std::vector<Case> cases = {
        {"exact", result_json(frame_numbers(36), 2), 2},
        {"one short", result_json(frame_numbers(35), 2), 0},
        {"one over", result_json(frame_numbers(37), 2), 0},
        {"no ids", result_json(frame_numbers(36), 2, "[]"), 0},
        {"nf too large", result_json(frame_numbers(36), 3), 0},
        {"nf huge", result_json(frame_numbers(36), 2000000000), 0},
        {"nf negative", result_json(frame_numbers(36), -2), 0},
        {"three frames", result_json(frame_numbers(54), 3), 3},
    };
    for (const auto& c : cases) {
        std::string err;
        const ShotResult r = NetProtocol::result_from_json(c.d, V(), &err);
        EXPECT_EQ(err, "") << c.name;
        EXPECT_EQ(r.frames.size(), c.frames) << c.name;
        EXPECT_EQ(r.events.size(), 2u) << c.name;
        EXPECT_EQ(r.duration, 0.02) << c.name;
        EXPECT_TRUE(r.miscue && r.truncated) << c.name;
    }
    const ShotResult r = NetProtocol::result_from_json(result_json(frame_numbers(54), 3));
    EXPECT_EQ(r.frames[0].t, 0.0);
    // The time is index * dt, and the 17 digits sent for dt parse to exactly 1.0 / 60.0.
    EXPECT_EQ(r.frames[1].t, 1.0 / 60.0);
    // Two steps would give 0.0333, past the end of a shot lasting 0.02.
    EXPECT_EQ(r.frames[2].t, 0.02);  // clamped to the duration
    EXPECT_EQ(r.events[1].type, ShotEvent::BALL_CUSHION);
    EXPECT_EQ(r.events[1].cushion, 1);
    EXPECT_EQ(r.events[1].pos, (Vec2{-1.39, 0.1}));
}

TEST(NetResult, NumbersDecodeToPositionsAndNormalisedQuaternions) {
    // One ball and two frames make 12 numbers. Without "dt" and "duration" the defaults apply, and
    // without "ev" there are no events.
    const V d = js(R"({"ids":[2],"nf":2,"f":[12346,-7100,0,0,0,9999, 5,5,0,0,0,0]})");
    const ShotResult r = NetProtocol::result_from_json(d);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].balls[0].id, 2);
    // 12346 / 10000 and -7100 / 10000.
    EXPECT_EQ(r.frames[0].balls[0].pos, (Vec2{1.2346, -0.71}));
    EXPECT_EQ(r.frames[0].balls[0].orientation, Quat{});     // 0.9999 normalised
    EXPECT_EQ(r.frames[1].balls[0].orientation, Quat{});     // all zero: the identity
    EXPECT_EQ(r.frames[1].t, 1.0 / 60.0 > 0.0 ? 0.0 : 0.0);  // duration absent: 0, so every time clamps to 0
    EXPECT_TRUE(r.events.empty());
}

// Balls are matched by id, not by place in the list: the single entry for ball 2 goes to the third
// ball of the last frame and the other balls keep their frame values.
TEST(NetResult, AfterReplacesOnlyItsBallsInTheLastFrame) {
    // The x has more digits than the frame steps can hold, so reading it back exactly proves that
    // it came from "after"; as a frame value it would be 0.1235.
    const V after = js(R"([{"id":2,"x":0.123456789,"y":-0.3,"q":[0,1,0,0]}])");
    ShotResult r = NetProtocol::result_from_json(result_json(frame_numbers(36), 2), after);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].balls[2].pos, (Vec2{0.123456789, -0.3}));
    EXPECT_EQ(r.frames[1].balls[2].orientation, (Quat{0, 1, 0, 0}));
    // Entry 3 of the number list, 300 / 10000.
    EXPECT_EQ(r.frames[1].balls[0].pos, (Vec2{0.03, 0.03}));  // quantised frame values kept
    EXPECT_EQ(r.frames[0].balls[2].pos, (Vec2{0.02, 0.02}));
    r = NetProtocol::result_from_json(result_json(frame_numbers(35), 2), after);
    EXPECT_TRUE(r.frames.empty());  // no frame: "after" is not used
    EXPECT_EQ(r.events.size(), 2u);
}

// Damage to ids, frame numbers or events refuses the whole result, while a scalar of the wrong
// type only falls back to its default. A null record is an empty result without error; a list is
// an error.
TEST(NetResult, HostileResultsAreRefusedOrDefaultedNeverTrusted) {
    struct Case {
        const char* name;
        std::string json;
        bool fails;
    };
    const std::string F = frame_numbers(36);
    const std::vector<Case> cases = {
        {"absent", "null", false},
        {"not an object", "[1]", true},
        {"empty object", "{}", false},
        {"four ids", R"({"ids":[0,1,2,0],"nf":0,"f":[]})", true},
        {"id 3", R"({"ids":[3],"nf":0,"f":[]})", true},
        {"repeated id", R"({"ids":[1,1],"nf":0,"f":[]})", true},
        {"ids a text", R"({"ids":"012"})", true},
        {"a text in f", R"({"ids":[0],"nf":1,"f":[1,2,3,4,"5",6]})", true},
        {"a huge number in f", R"({"ids":[0],"nf":1,"f":[1,2,3,4,1e300,6]})", true},
        {"event of eight", R"({"ev":[[0,0,0,-1,-1,0,0,1]]})", true},
        {"event not a list", R"({"ev":[5]})", true},
        {"event ball 3", R"({"ev":[[1,0.1,3,0,-1,0,0,1,-1]]})", true},
        {"event cue strike of no ball", R"({"ev":[[0,0,-1,-1,-1,0,0,1,-1]]})", true},
        {"event cushion 4", R"({"ev":[[2,0.1,0,-1,4,0,0,1,-1]]})", true},
        {"event type 7", R"({"ev":[[7,0.1,0,-1,-1,0,0,1,-1]]})", true},
        {"event motion 9", R"({"ev":[[3,0.1,0,-1,-1,0,0,0,9]]})", true},
        {"event time infinite", R"({"ev":[[3,"@inf",0,-1,-1,0,0,0,2]]})", true},
        {"event with a text", R"({"ev":[[3,"0.1",0,-1,-1,0,0,0,2]]})", true},
        {"ev an object", R"({"ev":{"a":1}})", true},
        {"bad after", R"({"ids":[0],"nf":1,"f":[1,2,3,4,5,6]})", true},  // with after below
        {"wrong types default", R"({"dt":"x","duration":"y","miscue":1,"truncated":"yes","nf":"2"})", false},
        {"negative duration", R"({"duration":-5})", false},
    };
    for (const auto& c : cases) {
        std::string err;
        // Chosen by the case name, so renaming the case needs a change here too. Its own frame
        // data is complete (1 frame * 1 ball * 6 numbers), which leaves ball 9 in "after" as the
        // only cause of the refusal.
        const V after = std::string(c.name) == "bad after" ? js(R"([{"id":9}])") : V();
        const ShotResult r = NetProtocol::result_from_json(js(c.json), after, &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name << ": " << err;
        if (c.fails) {
            // No partial result: events read before the damaged one must not be left over.
            EXPECT_TRUE(r.frames.empty() && r.events.empty()) << c.name;
        }
        // Holds for the refused cases as well, and for the record that sends -5.
        EXPECT_GE(r.duration, 0.0) << c.name;
        // No case sends a boolean true; the number 1 for "miscue" must not be taken as one.
        EXPECT_FALSE(r.miscue) << c.name;
    }
}

// ---- verdict ----

TEST(NetVerdict, RoundTripDefaultsAndRangeChecks) {
    // Every field that is compared gets a telling value, so a key lost on the way shows up as a
    // difference.
    ShotVerdict v;
    v.scored = true;
    v.reason = "3쿠션 득점";
    v.first_object_id = 2;
    v.cushions_before_second = 4;
    v.foul = true;
    const ShotVerdict back = NetProtocol::verdict_from_json(V(NetProtocol::verdict_to_json(v)));
    EXPECT_EQ(
        std::tie(back.scored, back.reason, back.first_object_id, back.cushions_before_second, back.foul),
        std::tie(v.scored, v.reason, v.first_object_id, v.cushions_before_second, v.foul));

    struct Case {
        const char* name;
        std::string json;
        bool fails;
        // The expected values also apply to refused records, which come back as the default
        // verdict: -1 for no first ball and 0 cushions.
        int first, cushions;
    };
    // "first" is strict: only -1 or a ball id passes, and a text or 3 is an error. "cushions" is
    // lenient: 2.9 is cut to 2, and a negative, infinite or non-numeric value reads as 0.
    const std::vector<Case> cases = {
        {"defaults", "{}", false, -1, 0},
        {"first -1", R"({"first":-1})", false, -1, 0},
        {"first 3", R"({"first":3})", true, -1, 0},
        {"first text", R"({"first":"1"})", true, -1, 0},
        {"cushions 2.9", R"({"cushions":2.9})", false, -1, 2},
        {"cushions negative", R"({"cushions":-3})", false, -1, 0},
        {"cushions infinite", R"({"cushions":"@inf"})", false, -1, 0},
        {"cushions a list", R"({"cushions":[3]})", false, -1, 0},
        {"not an object", "7", true, -1, 0},
    };
    for (const auto& c : cases) {
        std::string err;
        const ShotVerdict r = NetProtocol::verdict_from_json(js(c.json), &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name;
        EXPECT_EQ(r.first_object_id, c.first) << c.name;
        EXPECT_EQ(r.cushions_before_second, c.cushions) << c.name;
        EXPECT_FALSE(r.scored) << c.name;
        EXPECT_EQ(r.reason, "") << c.name;
    }
}

// ---- match state ----

MatchState played() {
    // A match in progress in which the two seats differ in each list, so swapped seats or values
    // left at their defaults are noticed. The cue balls are crossed for the same reason.
    MatchState m = MatchState::create(15, {"갑돌이", "을순이"}, {1, 0});
    m.scores = {7, 5};
    m.innings = {9, 8};
    m.current = 1;
    m.last_chance = true;
    m.run = {0, 2};
    m.high_run = {3, 4};
    m.shots = {20, 18};
    return m;
}

// Compares eleven fields. The twelfth key of the record, "winner", has no counterpart here because
// it is written but not read back.
void expect_same(const MatchState& a, const MatchState& b, const char* name) {
    EXPECT_EQ(a.target_points, b.target_points) << name;
    EXPECT_EQ(a.player_names, b.player_names) << name;
    EXPECT_EQ(a.cue_ball_ids, b.cue_ball_ids) << name;
    EXPECT_EQ(a.scores, b.scores) << name;
    EXPECT_EQ(a.innings, b.innings) << name;
    EXPECT_EQ(a.current, b.current) << name;
    EXPECT_EQ(a.last_chance, b.last_chance) << name;
    EXPECT_EQ(a.over, b.over) << name;
    EXPECT_EQ(a.run, b.run) << name;
    EXPECT_EQ(a.high_run, b.high_run) << name;
    EXPECT_EQ(a.shots, b.shots) << name;
}

TEST(NetMatch, RoundTripWritesAllTwelveKeysAndReadsThemBack) {
    const MatchState m = played();
    const M j = NetProtocol::match_to_json(m);
    std::vector<std::string> keys;
    // Collected in iteration order, so the comparison checks the order of the keys and not just
    // their presence.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"target", "names", "cues", "scores", "innings", "current",
                                              "last_chance", "over", "winner", "run", "high_run", "shots"}));
    std::string err;
    // The state is wrapped in a message with a "t", since decode refuses an object without one.
    expect_same(NetProtocol::match_from_json(
                    NetProtocol::decode(NetProtocol::encode(M{{"t", "x"}, {"s", j}}))["s"], &err),
                m, "round trip");
    EXPECT_EQ(err, "");
    expect_same(NetProtocol::match_from_json(V::object()), MatchState{}, "empty record gives a new match");
}

// Three outcomes have to be kept apart: an absent or unusable value leaves the field as it was, a
// good one replaces it, and an impossible seat, cue ball or list length refuses the record.
TEST(NetMatch, ApplyKeepsWhatIsAbsentAndRefusesImpossibleSeats) {
    struct Case {
        const char* name;
        std::string json;
        bool fails;
        // Takes a plain function pointer, which works because none of the lambdas captures
        // anything. Doing nothing means the state must stay as it was.
        void (*expect)(MatchState&);  // turns the start state into the expected one
    };
    // "run" and "shots" are read only together with "high_run", which may come alone. Scores with
    // a bad entry are ignored as a pair, so [1,"x"] does not set the first score, whereas three
    // scores are an error; names of the wrong count are merely ignored. A seat of 0.7 is cut to 0.
    const std::vector<Case> cases = {
        {"nothing", "{}", false, [](MatchState&) {}},
        {"scores only", R"({"scores":[8,5]})", false,
         [](MatchState& m) {
             m.scores = {8, 5};
         }},
        {"run without high_run ignored", R"({"run":[5,5],"shots":[1,1]})", false, [](MatchState&) {}},
        {"high_run brings run and shots", R"({"high_run":[6,4],"run":[6,0],"shots":[21,18]})", false,
         [](MatchState& m) {
             m.high_run = {6, 4}, m.run = {6, 0}, m.shots = {21, 18};
         }},
        {"high_run alone", R"({"high_run":[9,9]})", false,
         [](MatchState& m) {
             m.high_run = {9, 9};
         }},
        {"one name", R"({"names":["가"]})", false, [](MatchState&) {}},
        {"three names", R"({"names":["가","나","다"]})", false, [](MatchState&) {}},
        {"a name not a text", R"({"names":["가",5]})", false, [](MatchState&) {}},
        {"two names", R"({"names":["가","나"]})", false,
         [](MatchState& m) {
             m.player_names = {"가", "나"};
         }},
        {"winner never read", R"({"winner":1,"over":true})", false, [](MatchState& m) { m.over = true; }},
        {"current as real", R"({"current":0.7})", false, [](MatchState& m) { m.current = 0; }},
        {"target huge keeps", R"({"target":1e300})", false, [](MatchState&) {}},
        {"target text keeps", R"({"target":"10"})", false, [](MatchState&) {}},
        {"bad score entry keeps", R"({"scores":[1,"x"]})", false, [](MatchState&) {}},
        {"negative innings keep", R"({"innings":[-1,2]})", false, [](MatchState&) {}},
        {"bool of wrong type keeps", R"({"over":"yes","last_chance":0})", false, [](MatchState&) {}},
        {"seat 2", R"({"current":2,"scores":[9,9]})", true, [](MatchState&) {}},
        {"seat -1", R"({"current":-1})", true, [](MatchState&) {}},
        {"seat infinite", R"({"current":"@inf"})", true, [](MatchState&) {}},
        {"NaN target and score keep", R"({"target":"@nan","scores":["@nan",1]})", false, [](MatchState&) {}},
        {"seat text", R"({"current":"1"})", true, [](MatchState&) {}},
        {"three scores", R"({"scores":[1,2,3]})", true, [](MatchState&) {}},
        {"one inning", R"({"innings":[1]})", true, [](MatchState&) {}},
        {"cue ball 3", R"({"cues":[0,3]})", true, [](MatchState&) {}},
        {"three cues", R"({"cues":[0,1,2]})", true, [](MatchState&) {}},
        {"run of three with high_run", R"({"high_run":[1,1],"run":[1,1,1]})", true, [](MatchState&) {}},
    };
    for (const auto& c : cases) {
        // Both states are built anew for each case, so no change carries over to the next one.
        MatchState m = played(), want = played();
        c.expect(want);
        std::string err;
        NetProtocol::match_apply_json(m, js(c.json), &err);
        EXPECT_EQ(!err.empty(), c.fails) << c.name << ": " << err;
        // Also runs for refused records and so requires all or nothing: with seat 2 and scores
        // [9,9], the scores must still be 7 and 5.
        expect_same(m, want, c.name);
    }
}

// Breaks and tabs turn into spaces so that words stay apart, and CR LF counts as one break. Other
// control, direction and zero-width characters vanish without a space. Only the escape character
// itself is dropped, so "[1m" stays as ordinary text. Invalid bytes are passed on unchanged, and
// the result may be empty.
TEST(NetRules, PlainLineKeepsWhatIsSeenAndDropsWhatIsNot) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The NUL is added as a char because a string literal converted to std::string would end at
    // it.
    const Case cases[] = {
        {"plain text", "안녕 hello 😀", "안녕 hello 😀"},
        {"line breaks and tabs", "a\nb\r\nc\rd\te\u0085f\u2028g\u2029h", "a b c d e f g h"},
        {"C0, DEL and C1", std::string("a") + '\0' + "b\u001b[1mc\u007f\u009bd", "ab[1mcd"},
        {"bidi overrides and isolates", "\u202Eabc\u202C\u2066x\u2069\u200F", "abcx"},
        {"zero width", "a\u200Bb\u200Dc\u2060d\uFEFF", "abcd"},
        {"invalid bytes stay", std::string("a\xFF\xE2\x80") + "b", std::string("a\xFF\xE2\x80") + "b"},
        {"nothing left", "\u202E\u0007", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NetProtocol::plain_line(c.in), c.out) << c.name;
}

TEST(NetLog, DropLineIsOneTaggedLine) {
    EXPECT_EQ(NetProtocol::drop_line("shot_result", "공 번호가 겹침"),
              "[온라인] 메시지 버림 (shot_result): 공 번호가 겹침");
    // Counts characters, not bytes: two syllables are six bytes, and a cut at byte two would split
    // the first one.
    EXPECT_EQ(NetProtocol::cut("가나다", 2), "가나");
    // An invalid byte takes up one place of the three. The literal is split because "c" would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(NetProtocol::cut("ab\xff"
                               "c",
                               3),
              "ab\xff");
    EXPECT_EQ(NetProtocol::code_points("가a\xe0"), 3);  // a cut-off character counts once
}

// A login id from the server on its way into a file name keeps the characters an id may have.
TEST(NetFileNames, ATextFromTheServerKeepsOnlyTheCharactersOfAnId) {
    struct Case {
        std::string text, want;
    };
    // In "ok\xff\xe0\x80id" the byte E0 announces three bytes but only two are there; the broken
    // sequence must not swallow the "i" after it.
    const std::vector<Case> cases{
        {"zu_01", "zu_01"},
        {"김철수9", "김철수9"},
        {"../../etc/passwd", "etcpasswd"},
        {"a b\\c:d*?\"<>|", "abcd"},
        {".hidden", "hidden"},
        {"x\ny\tz\x01", "xyz"},
        {"ㄱㅏ 😀 é", ""},
        {"ok\xff\xe0\x80id", "okid"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NetProtocol::file_name_part(c.text), c.want) << c.text;
}

}  // namespace
