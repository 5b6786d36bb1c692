/*
 * Turns the game's records into JSON for the wire and back, and holds the text and shot rules that
 * go with them. Incoming text goes through decode, which yields an object with a text under "t";
 * the record readers then take parts of that object and build balls, a shot result, a verdict or a
 * match state. The composite readers gather problems in a local string and hand back a default
 * record, or leave the target untouched, when one is set, so no half-read record gets out. The
 * *_to_json writers and shot_input build ordered messages for encode. The text helpers share
 * next_cp, so they agree on what counts as one character. Compact frames depend on reader and
 * writer using the same order and scale: six whole numbers per ball, divided by POS_Q and QUAT_Q
 * on reading.
 */
#include "net/net_protocol.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "net/net_read.h"
#include "physics/billiard_const.h"
#include "shot/shot_input.h"

#ifndef CAROM_SERVER_HOST
// The guard lets the build define another host; both URL constants below are assembled from it.
#define CAROM_SERVER_HOST "localhost"
#endif
#ifndef CAROM_TLS_NAME
#define CAROM_TLS_NAME "localhost"
#endif

using net_read::fail;
using net_read::Got;

// The port is spelled out as text here and must be kept equal to DEFAULT_PORT. These strings are
// built at run time before main, so a static initialiser in another source file cannot count on
// them being ready.
const std::string NetProtocol::DEFAULT_URL = std::string("wss://") + CAROM_SERVER_HOST + ":47800";
const std::vector<std::string> NetProtocol::OLD_DEFAULT_URLS{std::string("ws://") + CAROM_SERVER_HOST +
                                                             ":47800"};
const std::string NetProtocol::TLS_NAME = CAROM_TLS_NAME;

namespace {

// Decodes one UTF-8 character at i; an invalid byte gives -1 and a length of 1.
int next_cp(const std::string& s, size_t i, size_t& len) {
    // char may be signed, and a byte such as 0xED would then turn negative and spoil the mask
    // tests; the cast prevents that.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    // len stays 1 on each failing path, so a caller steps one byte past the bad one and tries
    // again from there. The caller must pass i below s.size().
    len = 1;
    if (c < 0x80) return static_cast<int>(c);
    int need = 0;
    unsigned cp = 0, min = 0;
    // The lead byte gives the number of continuation bytes, the first payload bits and the
    // smallest value that form may carry. For ED 95 9C, need is 2 and cp starts at 0xD, then
    // becomes 0x355 and finally 0xD55C, the syllable 한.
    if ((c & 0xE0) == 0xC0) need = 1, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) need = 2, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) need = 3, cp = c & 0x07, min = 0x10000;
    else return -1;
    // The last continuation byte must be a valid index; a character cut off at the end of the text
    // counts as invalid.
    if (i + static_cast<size_t>(need) >= s.size()) return -1;
    for (int k = 1; k <= need; ++k) {
        const unsigned cc = b(i + k);
        if ((cc & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below min 0x80), values past the end of Unicode,
    // and UTF-16 surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    len = static_cast<size_t>(need) + 1;
    return static_cast<int>(cp);
}

// Invalid bytes enter the list as -1, so they count towards a length and then fail allowed_char.
std::vector<int> code_point_list(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        out.push_back(next_cp(s, i, len));
        i += len;
    }
    return out;
}

// The last range is the composed Hangul syllables; a single consonant such as ㄱ (U+3131) lies
// outside it and is refused.
bool allowed_char(int cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_' ||
           (cp >= 0xAC00 && cp <= 0xD7A3);
}

bool line_break(int cp) {
    return cp == '\n' || cp == '\r' || cp == '\t' || cp == '\v' || cp == '\f' || cp == 0x85 || cp == 0x2028 ||
           cp == 0x2029;
}

// Characters that draw nothing but can change how the text around them reads.
bool invisible(int cp) {
    // The lower bound of 0 keeps out the -1 of an invalid byte, which lets plain_line copy such
    // bytes unchanged.
    const bool control = (cp >= 0 && cp < 0x20) || (cp >= 0x7F && cp <= 0x9F);  // C0, DEL, C1
    // Marks, embeddings, overrides and isolates of the bidirectional algorithm.
    const bool bidi = cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                      (cp >= 0x2066 && cp <= 0x2069);
    // Zero-width spaces and joiners, invisible operators, the byte order mark and the old format controls.
    const bool zero_width = (cp >= 0x200B && cp <= 0x200D) || (cp >= 0x2060 && cp <= 0x2064) ||
                            cp == 0xFEFF || (cp >= 0x206A && cp <= 0x206F);
    return control || bidi || zero_width;
}

// The format must hold exactly two int conversions. snprintf cuts the result at 159 bytes, and a
// Hangul syllable takes three of them.
std::string fmt_range(const char* f, int lo, int hi) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, lo, hi);
    return buf;
}

// Deepest nesting of arrays and objects in a JSON text, strings skipped.
int nesting_depth(const std::string& t, int stop_at) {
    int depth = 0, worst = 0;
    bool in_str = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (in_str) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are still taken as text.
            if (c == '\\') ++i;
            else if (c == '"') in_str = false;
            continue;
        }
        if (c == '"') in_str = true;
        else if (c == '[' || c == '{') {
            if (++depth > worst) worst = depth;
            if (worst > stop_at) return worst;
        } else if (c == ']' || c == '}') --depth;
    }
    return worst;
}

// When v is not a number, out is left unwritten; callers must not use it after a false return.
bool finite_num(const Json::Value& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// A real field: absent, wrong type or non-finite gives def.
double real_or(const Json::Value& j, const char* key, double def) { return Json::num(j, key, def); }

// Works in the lenient direction in both layout checks: it widens the cushion limits and shortens
// the least distance between two balls.
constexpr double LAYOUT_TOL = 0.001;  // m of slack for positions rounded by the writer

// Checks one record by itself; repeated ids, cushions and overlaps need the whole layout and are
// left to balls_from_json.
bool read_ball(const Json::Value& e, BallState& b, std::string* err) {
    if (!e.is_object()) {
        fail(err, "공 기록이 객체가 아님");
        return false;
    }
    b = BallState{};
    std::string local;
    // A separate string catches the range failure so that this reader can report its own message.
    // After this test the id is a valid index from 0 to BALLS - 1, which balls_from_json relies on
    // for its seen array.
    b.id = net_read::checked(e, "id", 0, 0, NetProtocol::BALLS - 1, &local);
    if (!local.empty()) {
        fail(err, "공 번호가 범위를 벗어남");
        return false;
    }
    b.pos = Vec2{real_or(e, "x", 0.0), real_or(e, "y", 0.0)};
    // A missing 'q' is accepted and keeps the default orientation; one that is present must be
    // complete.
    const Json::Value& q = Json::get(e, "q");
    if (!q.is_null()) {
        double p[4];
        if (!q.is_array() || q.size() != 4) {
            fail(err, "공 방향 'q' 는 숫자 네 개여야 함");
            return false;
        }
        for (int k = 0; k < 4; ++k)
            if (!finite_num(q[k], p[k])) {
                fail(err, "공 방향 'q' 는 숫자 네 개여야 함");
                return false;
            }
        b.orientation = Quat{p[0], p[1], p[2], p[3]};
        // Four zeros describe no rotation and could not be normalised, so the default orientation
        // takes their place.
        if (p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0 && p[3] == 0.0) b.orientation = Quat{};
    }
    return true;
}

}  // namespace

std::string NetProtocol::encode(const Message& message) {
    // The library's default handler throws on invalid UTF-8. With replace, bytes that plain_line
    // let through are written as the replacement character.
    return message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string NetProtocol::encode(const Value& message) { return Json::dump(message); }

NetProtocol::Value NetProtocol::decode(const std::string& text) {
    // The depth test has to come first, since it keeps deeply nested text away from the parser.
    if (nesting_depth(text, MAX_DEPTH) > MAX_DEPTH) return Value::object();
    bool ok = false;
    Value v = Json::parse(text, &ok);
    if (!ok || !v.is_object()) return Value::object();
    auto it = v.find("t");
    if (it == v.end() || !it->is_string()) return Value::object();
    return v;
}

int NetProtocol::code_points(const std::string& text) {
    return static_cast<int>(code_point_list(text).size());
}

// Walks whole characters and then copies the bytes passed. For "손님a" and n = 2, i moves 0, 3, 6
// and the first six bytes are returned.
std::string NetProtocol::cut(const std::string& text, int n) {
    if (n <= 0) return "";
    size_t i = 0;
    int count = 0;
    while (i < text.size() && count < n) {
        size_t len = 1;
        next_cp(text, i, len);
        i += len;
        ++count;
    }
    return text.substr(0, i);
}

// Filters character by character, so "../a.b" becomes "ab". Invalid bytes are dropped too, and the
// result may be empty.
std::string NetProtocol::file_name_part(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        if (allowed_char(next_cp(text, i, len))) out.append(text, i, len);
        i += len;
    }
    return out;
}

// Covers ASCII white space alone; a wide space such as U+3000 stays. Text made up of white space
// gives "".
std::string NetProtocol::strip(const std::string& text) {
    const char* ws = " \t\n\r\f\v";
    const size_t a = text.find_first_not_of(ws);
    if (a == std::string::npos) return "";
    const size_t b = text.find_last_not_of(ws);
    return text.substr(a, b - a + 1);
}

std::string NetProtocol::plain_line(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        const int cp = next_cp(text, i, len);
        // cp is still '\r' here, so the branch below writes one space while len steps over both
        // bytes: "a\r\nb" becomes "a b", but "a\n\nb" gets two spaces.
        if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') len = 2;  // CR LF is one break
        // Must be tested before invisible(), whose control range also covers '\n', '\t' and
        // U+0085; the other way round, words on separate lines would run together.
        if (line_break(cp)) out += ' ';
        else if (!invisible(cp)) out.append(text, i, len);
        i += len;
    }
    return out;
}

// Lengths are counted in characters, so three Hangul syllables meet LOGIN_MIN although they take
// nine bytes. The text is judged as given, without stripping.
std::string NetProtocol::check_login(const std::string& login) {
    const auto cps = code_point_list(login);
    const int n = static_cast<int>(cps.size());
    if (n < LOGIN_MIN || n > LOGIN_MAX)
        return fmt_range("아이디는 %d~%d 글자로 해 주세요", LOGIN_MIN, LOGIN_MAX);
    for (int cp : cps)
        if (!allowed_char(cp)) return "아이디에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요";
    return "";
}

std::string NetProtocol::check_nick(const std::string& nick) {
    const auto cps = code_point_list(nick);
    const int n = static_cast<int>(cps.size());
    if (n < NICK_MIN || n > NICK_MAX) return fmt_range("별명은 %d~%d 글자로 해 주세요", NICK_MIN, NICK_MAX);
    for (int cp : cps)
        if (!allowed_char(cp)) return "별명에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요";
    // rfind from position 0 can match at the very start alone: "손님1" is refused, "a손님" passes.
    if (nick.rfind(GUEST_PREFIX, 0) == 0)
        return std::string("'") + GUEST_PREFIX + "'로 시작하는 별명은 게스트용이에요";
    return "";
}

// Limits the length in characters and puts no rule on which characters are used.
std::string NetProtocol::check_password(const std::string& pw) {
    const int n = code_points(pw);
    if (n < PW_MIN || n > PW_MAX) return fmt_range("비밀번호는 %d~%d 글자로 해 주세요", PW_MIN, PW_MAX);
    return "";
}

std::string NetProtocol::check_shot(const Value& in) {
    // The order fixes the indexes used on v below, so a new key must be added with its index in
    // mind. aim_deg has no range and need only be finite.
    static const char* KEYS[] = {"aim_deg", "speed", "side", "vert", "elev", "stroke"};
    double v[6] = {};
    for (int k = 0; k < 6; ++k) {
        if (!Json::has(in, KEYS[k])) return std::string("샷 값 '") + KEYS[k] + "' 가 없어요";
        if (!finite_num(Json::get(in, KEYS[k]), v[k]))
            return std::string("샷 값 '") + KEYS[k] + "' 가 숫자가 아니에요";
    }
    // A fractional stroke is judged by its whole part: 3.9 counts as 3 and passes, 4.0 is refused.
    const double speed = v[1], side = v[2], vert = v[3], elev = v[4], stroke = std::trunc(v[5]);
    if (speed <= 0.0 || speed > SPEED_MAX) return "힘이 범위를 벗어났어요";
    if (std::fabs(side) > TIP_MAX || std::fabs(vert) > TIP_MAX) return "당점이 범위를 벗어났어요";
    if (elev < 0.0 || elev > ELEV_MAX) return "기울기가 범위를 벗어났어요";
    if (stroke < 0.0 || stroke >= 4.0) return "스트로크 종류가 잘못됐어요";
    return "";
}

// A null list means no layout and gives an empty result without an error. A failure also gives an
// empty list, so a caller needs err to tell the two apart.
std::vector<BallState> NetProtocol::balls_from_json(const Value& list, std::string* err) {
    std::vector<BallState> out;
    if (list.is_null()) return out;
    if (!list.is_array()) {
        fail(err, "공 배치가 목록이 아님");
        return out;
    }
    if (list.size() > static_cast<size_t>(BALLS)) {
        fail(err, "공 배치의 공이 세 개를 넘음");
        return {};
    }
    bool seen[BALLS] = {false, false, false};
    // Positions are ball centres, so the limit lies one radius inside the cushion line.
    const double lim_x = BilliardConst::HALF_X - BilliardConst::R + LAYOUT_TOL;
    const double lim_y = BilliardConst::HALF_Y - BilliardConst::R + LAYOUT_TOL;
    for (const auto& e : list) {
        BallState b;
        if (!read_ball(e, b, err)) return {};
        if (seen[b.id]) {
            fail(err, "공 번호가 겹침");
            return {};
        }
        seen[b.id] = true;
        if (std::fabs(b.pos.x) > lim_x || std::fabs(b.pos.y) > lim_y) {
            fail(err, "공이 쿠션 밖에 있음");
            return {};
        }
        // Compares with the balls accepted so far, which covers each pair once. Squared distances
        // avoid a square root.
        for (const auto& o : out) {
            const double dx = o.pos.x - b.pos.x, dy = o.pos.y - b.pos.y;
            const double min_d = 2.0 * BilliardConst::R - LAYOUT_TOL;
            if (dx * dx + dy * dy < min_d * min_d) {
                fail(err, "두 공이 겹쳐 있음");
                return {};
            }
        }
        out.push_back(b);
    }
    return out;
}

// Each later stage runs while `why` is empty, and the last check swaps the result for a default
// one if any stage failed.
ShotResult NetProtocol::result_from_json(const Value& d, const Value& after, std::string* err) {
    ShotResult r;
    if (!d.is_object()) {
        if (!d.is_null()) fail(err, "샷 결과가 객체가 아님");
        return r;
    }
    std::string why;
    r.duration = real_or(d, "duration", 0.0);
    if (r.duration < 0.0) r.duration = 0.0;
    r.miscue = Json::boolean(d, "miscue", false);
    r.truncated = Json::boolean(d, "truncated", false);
    double dt = real_or(d, "dt", 1.0 / 60.0);
    // Frame times are multiples of dt, so zero or a negative step falls back to 1/60 s.
    if (!(dt > 0.0)) dt = 1.0 / 60.0;

    std::vector<int> ids;
    const Value& jids = Json::get(d, "ids");
    if (!jids.is_null()) {
        if (!jids.is_array() || jids.size() > static_cast<size_t>(BALLS)) fail(&why, "'ids' 목록이 잘못됨");
        else {
            bool seen[BALLS] = {false, false, false};
            for (const auto& e : jids) {
                long long id = 0;
                // The order of the two tests matters: seen[id] is read after whole() has confirmed
                // that id is a valid index.
                if (net_read::whole(e, 0, BALLS - 1, id) != Got::OK || seen[id]) {
                    fail(&why, "'ids' 의 공 번호가 잘못됨");
                    break;
                }
                seen[id] = true;
                ids.push_back(static_cast<int>(id));
            }
        }
    }
    const long long n = why.empty() ? static_cast<long long>(ids.size()) : 0;
    const long long nf = net_read::whole_or(d, "nf", 0, 0, MAX_FRAMES);
    const Value& f = Json::get(d, "f");
    // The exact length keeps f[k++] inside the list: 2 frames of 3 balls need 36 values. With any
    // other length no frames are read, and the message itself is not failed.
    if (why.empty() && n > 0 && f.is_array() && static_cast<long long>(f.size()) == nf * n * 6) {
        r.frames.reserve(static_cast<size_t>(nf));
        size_t k = 0;
        for (long long i = 0; i < nf && why.empty(); ++i) {
            ShotFrame fr;
            // The last frame may fall between two steps. With dt 0.5 and duration 1.1, frame 3
            // would be at 1.5 and is set to 1.1.
            fr.t = std::min(static_cast<double>(i) * dt, r.duration);
            for (long long j = 0; j < n; ++j) {
                long long v[6];
                for (int c = 0; c < 6; ++c)
                    if (net_read::whole(f[k++], INT32_MIN, INT32_MAX, v[c]) != Got::OK) {
                        fail(&why, "'f' 에 정수가 아닌 값");
                        // Gives the slot a defined value so the current frame can be finished; the
                        // outer loop then stops and the whole result is dropped at the end.
                        v[c] = 0;
                    }
                BallState b;
                b.id = ids[static_cast<size_t>(j)];
                // Undoes quantise: 12700 on the wire becomes 1.27.
                b.pos = Vec2{static_cast<double>(v[0]) / POS_Q, static_cast<double>(v[1]) / POS_Q};
                // Each part was rounded separately, so the quaternion's length has drifted
                // slightly from 1 and is restored here.
                b.orientation = Quat{static_cast<double>(v[2]) / QUAT_Q, static_cast<double>(v[3]) / QUAT_Q,
                                     static_cast<double>(v[4]) / QUAT_Q, static_cast<double>(v[5]) / QUAT_Q}
                                    .normalized();
                fr.balls.push_back(b);
            }
            r.frames.push_back(std::move(fr));
        }
    }

    if (why.empty() && !after.is_null()) {
        // The layout rules apply to `after` even when there are no frames to update.
        std::vector<BallState> fin = balls_from_json(after, &why);
        if (why.empty() && !r.frames.empty())
            for (const auto& a : fin)
                for (auto& b : r.frames.back().balls)
                    if (b.id == a.id) b = a;
    }

    const Value& ev = Json::get(d, "ev");
    if (why.empty() && !ev.is_null() && !ev.is_array()) fail(&why, "'ev' 가 목록이 아님");
    if (why.empty() && ev.is_array()) {
        r.events.reserve(ev.size());
        for (const auto& e : ev) {
            // Slots follow result_to_json: type, time, ball a, ball b, cushion, x, y, speed,
            // motion.
            double v[9];
            bool ok = e.is_array() && e.size() == 9;
            for (int c = 0; ok && c < 9; ++c) ok = finite_num(e[c], v[c]);
            long long type = 0, a = 0, b = 0, cu = 0, mo = 0;
            // The leading ok stops evaluation early, so v is not read unless all nine entries were
            // filled. Ball b, cushion and motion may also be -1; type and ball a may not.
            ok = ok && net_read::whole(e[0], 0, 3, type) == Got::OK &&
                 net_read::whole(e[2], 0, BALLS - 1, a) == Got::OK &&
                 net_read::whole(e[3], -1, BALLS - 1, b) == Got::OK &&
                 net_read::whole(e[4], -1, 3, cu) == Got::OK && net_read::whole(e[8], -1, 3, mo) == Got::OK &&
                 v[1] >= 0.0;
            if (!ok) {
                fail(&why, "'ev' 의 사건 기록이 잘못됨");
                break;
            }
            ShotEvent s;
            s.type = static_cast<int>(type);
            s.time = v[1];
            s.ball_a = static_cast<int>(a);
            s.ball_b = static_cast<int>(b);
            s.cushion = static_cast<int>(cu);
            s.pos = Vec2{v[5], v[6]};
            s.speed = v[7];
            s.motion = static_cast<int>(mo);
            r.events.push_back(s);
        }
    }
    if (!why.empty()) {
        fail(err, why);
        return ShotResult{};
    }
    return r;
}

// A null record gives a default verdict without an error; another non-object reports one.
ShotVerdict NetProtocol::verdict_from_json(const Value& d, std::string* err) {
    ShotVerdict v;
    if (!d.is_object()) {
        if (!d.is_null()) fail(err, "판정 기록이 객체가 아님");
        return v;
    }
    std::string why;
    v.scored = Json::boolean(d, "scored", false);
    v.reason = Json::str(d, "reason", "");
    // Ids from -1 to BALLS - 1 are accepted. This is the one field here that can fail the verdict;
    // the others fall back to defaults.
    v.first_object_id = net_read::checked(d, "first", -1, -1, BALLS - 1, &why);
    v.cushions_before_second = net_read::whole_or(d, "cushions", 0, 0, 1000);
    v.foul = Json::boolean(d, "foul", false);
    if (!why.empty()) {
        fail(err, why);
        return ShotVerdict{};
    }
    return v;
}

namespace {

// A two-entry list of whole numbers: ABSENT, OK, or BAD (wrong length or a bad entry).
Got pair_of(const Json::Value& j, const char* key, long long lo, long long hi, std::array<int, 2>& out) {
    const Json::Value& v = Json::get(j, key);
    if (v.is_null()) return Got::ABSENT;
    if (!v.is_array() || v.size() != 2) return Got::BAD;
    // Both entries are collected first, so out changes completely or not at all.
    std::array<int, 2> tmp{};
    for (size_t i = 0; i < 2; ++i) {
        long long x = 0;
        if (net_read::whole(v[i], lo, hi, x) != Got::OK) return Got::BAD;
        tmp[i] = static_cast<int>(x);
    }
    out = tmp;
    return Got::OK;
}

// A counter pair (scores, innings, runs...): a list of the wrong length fails the message; a bad entry
// leaves the field as it was.
void counters(const Json::Value& d, const char* key, std::array<int, 2>& field, std::string* why) {
    const Json::Value& v = Json::get(d, key);
    if (v.is_array() && v.size() != 2) {
        fail(why, std::string("'") + key + "' 는 두 자리 목록이어야 함");
        return;
    }
    pair_of(d, key, 0, 1000000, field);
}

}  // namespace

void NetProtocol::match_apply_json(MatchState& m, const Value& d, std::string* err) {
    if (!d.is_object()) {
        if (!d.is_null()) fail(err, "경기 상태가 객체가 아님");
        return;
    }
    // All changes go into a copy that replaces m once nothing has failed. Keys that are absent
    // keep the current value, so a partial record works as an update.
    MatchState n = m;
    std::string why;
    n.target_points = net_read::whole_or(d, "target", n.target_points, 1, 1000);
    const Value& names = Json::get(d, "names");
    if (names.is_array()) {
        std::vector<std::string> got;
        for (const auto& e : names)
            if (e.is_string()) got.push_back(e.get<std::string>());
        // Both names must be texts in a list of exactly two; otherwise the old names stay and the
        // message still counts.
        if (got.size() == 2 && names.size() == 2) n.player_names = {got[0], got[1]};
    }
    // Stricter than counters: a bad entry here fails the whole record, since cue ball ids must be
    // ids of real balls.
    if (pair_of(d, "cues", 0, BALLS - 1, n.cue_ball_ids) == Got::BAD)
        fail(&why, "'cues' 의 공 번호가 잘못됨");
    counters(d, "scores", n.scores, &why);
    counters(d, "innings", n.innings, &why);
    n.current = net_read::checked(d, "current", n.current, 0, SEATS - 1, &why);
    n.last_chance = Json::boolean(d, "last_chance", n.last_chance);
    n.over = Json::boolean(d, "over", n.over);
    // "high_run" decides for all three counters; without it, "run" and "shots" are not read even
    // if present.
    if (Json::has(d, "high_run")) {
        counters(d, "run", n.run, &why);
        counters(d, "high_run", n.high_run, &why);
        counters(d, "shots", n.shots, &why);
    }
    if (!why.empty()) {
        fail(err, why);
        return;
    }
    m = n;
}

// Starts from a default state, so after a failure the caller gets that default back.
MatchState NetProtocol::match_from_json(const Value& d, std::string* err) {
    MatchState m;
    match_apply_json(m, d, err);
    return m;
}

NetProtocol::Message NetProtocol::shot_input(const Shot& shot, double power) {
    Message m = Message::object();
    m["aim_deg"] = shot.aim_deg;
    m["speed"] = shot.speed;
    m["side"] = shot.side;
    m["vert"] = shot.vert;
    m["elev"] = shot.elevation_deg;
    m["stroke"] = shot.stroke;
    m["power"] = power;
    return m;
}

NetProtocol::Message NetProtocol::shot_input(const ShotInput& in) { return shot_input(in.shot(), in.power); }

// A non-finite product becomes 0. Example: v = -0.25 with q = 10 gives -2.5, which rounds to -3.
long long NetProtocol::quantise(double v, double q) {
    const double s = v * q;
    if (!std::isfinite(s)) return 0;
    const double r = std::round(s);  // halves away from zero
    // Clamping comes before the cast, because converting a double too large for the integer type
    // is undefined. The limits equal those result_from_json accepts for 'f'.
    if (r > static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (r < static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<long long>(r);
}

// Coordinates go out as full doubles, not wire integers, so a layout used as `after` can correct
// the rounding of the last frame.
NetProtocol::Message NetProtocol::balls_to_json(const std::vector<BallState>& balls) {
    Message a = Message::array();
    for (const auto& b : balls) {
        Message e = Message::object();
        e["id"] = b.id;
        e["x"] = b.pos.x;
        e["y"] = b.pos.y;
        e["q"] = Message::array({b.orientation.x, b.orientation.y, b.orientation.z, b.orientation.w});
        a.push_back(std::move(e));
    }
    return a;
}

// Frame times are not sent; the reader rebuilds them as index times dt, so dt must be the real
// spacing of the frames.
NetProtocol::Message NetProtocol::result_to_json(const ShotResult& r, double dt) {
    Message m = Message::object();
    m["dt"] = dt;
    m["duration"] = r.duration;
    m["miscue"] = r.miscue;
    m["truncated"] = r.truncated;
    Message ids = Message::array();
    // The ids are taken from the first frame and sent once. Each frame must therefore hold the
    // same balls in the same order, or the reader would assign positions to the wrong ball. The
    // test also keeps front() off an empty list.
    if (!r.frames.empty())
        for (const auto& b : r.frames.front().balls) ids.push_back(b.id);
    m["ids"] = ids;
    m["nf"] = r.frames.size();
    Message f = Message::array();
    for (const auto& fr : r.frames)
        for (const auto& b : fr.balls) {
            f.push_back(quantise(b.pos.x, POS_Q));
            f.push_back(quantise(b.pos.y, POS_Q));
            f.push_back(quantise(b.orientation.x, QUAT_Q));
            f.push_back(quantise(b.orientation.y, QUAT_Q));
            f.push_back(quantise(b.orientation.z, QUAT_Q));
            f.push_back(quantise(b.orientation.w, QUAT_Q));
        }
    m["f"] = f;
    Message ev = Message::array();
    // The order of the nine values is a contract with the index-based reads in result_from_json.
    for (const auto& e : r.events)
        ev.push_back(Message::array(
            {e.type, e.time, e.ball_a, e.ball_b, e.cushion, e.pos.x, e.pos.y, e.speed, e.motion}));
    m["ev"] = ev;
    return m;
}

NetProtocol::Message NetProtocol::verdict_to_json(const ShotVerdict& v) {
    Message m = Message::object();
    m["scored"] = v.scored;
    m["reason"] = v.reason;
    m["first"] = v.first_object_id;
    m["cushions"] = v.cushions_before_second;
    m["foul"] = v.foul;
    return m;
}

NetProtocol::Message NetProtocol::match_to_json(const MatchState& s) {
    const auto pair = [](const std::array<int, 2>& a) { return Message::array({a[0], a[1]}); };
    Message m = Message::object();
    m["target"] = s.target_points;
    m["names"] = Message::array({s.player_names[0], s.player_names[1]});
    m["cues"] = pair(s.cue_ball_ids);
    m["scores"] = pair(s.scores);
    m["innings"] = pair(s.innings);
    m["current"] = s.current;
    m["last_chance"] = s.last_chance;
    m["over"] = s.over;
    // Derived from the state for whoever reads the message; match_apply_json does not read it
    // back.
    m["winner"] = s.winner();
    m["run"] = pair(s.run);
    m["high_run"] = pair(s.high_run);
    m["shots"] = pair(s.shots);
    return m;
}

// The type is text from a message and may be long, so it is cut to 40 characters, without
// splitting a Hangul syllable.
std::string NetProtocol::drop_line(const std::string& type, const std::string& why) {
    return "[온라인] 메시지 버림 (" + cut(type, 40) + "): " + why;
}

void NetProtocol::log_drop(const std::string& type, const std::string& why) {
    std::printf("%s\n", drop_line(type, why).c_str());
    // stdout may be buffered when it is not a terminal; flushing makes the line appear at once.
    std::fflush(stdout);
}
