/*
 * Builds the messages the client sends and turns the server's JSON into typed records. A builder
 * makes one object, puts the message type under "t" and adds the fields; an empty object means
 * there is nothing to send. On the way in, bound_texts has to run on a message before a reader
 * does, because the readers copy texts at whatever length they find. Readers with an err parameter
 * collect reasons while they read and report through it, while those without one put defaults in
 * place of unusable values. Nothing is kept between calls, and the one side effect is a line on
 * standard output for a list row left out.
 */
#include "net/net_messages.h"

#include <algorithm>
#include <cstdio>

#include "net/net_read.h"

using net_read::fail;
using net_read::Got;

namespace {

using Message = NetMessages::Message;

// Puts "t" in first, so it leads the fields the builder adds afterwards. shot() does not start
// here, because its input record goes ahead of "t".
Message typed(const char* t) {
    Message m = Message::object();
    m["t"] = t;
    return m;
}

// Position of the first entry equal to v, or -1. Looking up a std::string in a list of C strings
// compares the characters; with a C string on both sides it would compare pointers.
template <class A, class V>
int index_of(const A& list, const V& v) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == v) return static_cast<int>(i);
    return -1;
}

// A room's player count: absent is an empty room; a value that is not 0..SEATS reads as full, so a
// damaged row never offers a seat.
int room_count(const Json::Value& j) {
    long long c = 0;
    // With SEATS at 2, a count of 1 stays 1, no count gives 0, and 3, -1 or a text gives 2.
    switch (net_read::whole(j, "count", 0, NetProtocol::SEATS, c)) {
        case Got::OK: return static_cast<int>(c);
        case Got::ABSENT: return 0;
        case Got::BAD: break;
    }
    return NetProtocol::SEATS;
}

// One unreadable row of a list is left out; the rest of the message stands.
void skip_row(const char* list, const std::string& why) {
    // The reason is cut because it can carry text that came from the server.
    std::printf("[온라인] %s 목록의 한 줄을 건너뜀: %s\n", list, NetProtocol::cut(why, 200).c_str());
    // Flushed at once, so the line also shows promptly when standard output is a pipe or a file
    // and is buffered in blocks.
    std::fflush(stdout);
}

// The bound of the texts under `key` in a message of type `t`.
int text_bound(const std::string& t, const std::string& key) {
    // "text" is the one key whose bound depends on the message type: 120 code points in a "chat"
    // message, 1000 in any other.
    if (key == "text") return t == "chat" ? NetMessages::CHAT_TEXT_BOUND : NetMessages::COMPANION_BOUND;
    if (key == "question") return NetMessages::CHAT_TEXT_BOUND;
    if (key == "nick" || key == "login" || key == "from" || key == "asker" || key == "host" ||
        key == "voice" || key == "ai_name" || key == "ai" || key == "seats" || key == "names")
        return NetMessages::NAME_BOUND;
    if (key == "title" || key == "room_title") return NetMessages::TITLE_BOUND;
    if (key == "msg" || key == "reason") return NetMessages::NOTICE_BOUND;
    // A key not named above falls to the widest bound, so a new short field needs its own entry
    // here to be cut tighter.
    return NetMessages::COMPANION_BOUND;
}

// Walks the value in place and recursively. A string is cut to the bound handed down, list entries
// inherit the bound of the list, and an object picks a new bound for each of its keys. Under
// "names", for example, each string of the list is held to 24 code points, while a "title" in an
// object inside that list gets 40.
void bound_value(Json::Value& v, const std::string& t, int bound) {
    if (v.is_string()) {
        std::string& s = v.get_ref<std::string&>();
        // Every code point takes at least one byte: a text no longer in bytes than its bound fits.
        if (s.size() > static_cast<size_t>(bound)) s = NetProtocol::cut(s, bound);
    } else if (v.is_array()) {
        for (Json::Value& e : v) bound_value(e, t, bound);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) bound_value(it.value(), t, text_bound(t, it.key()));
    }
}

// Works on its own copy. Each break character becomes one space, so a "\r\n" pair leaves two.
std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

Message NetMessages::resume(const std::string& token, const std::string& helper_mode) {
    Message m = typed("resume");
    m["token"] = token;
    m["helper_mode"] = helper_mode;
    return m;
}

Message NetMessages::ping() { return typed("ping"); }

Message NetMessages::login(const std::string& login, const std::string& pw, const std::string& helper_mode) {
    Message m = typed("login");
    // Only the login id is stripped; white space can be a real part of a password, so pw is left
    // as it is.
    m["login"] = NetProtocol::strip(login);
    m["pw"] = pw;
    m["helper_mode"] = helper_mode;
    return m;
}

Message NetMessages::register_account(const std::string& login, const std::string& pw,
                                      const std::string& helper_mode, const std::string& nick,
                                      const std::string& invite, const std::string& code) {
    Message m = typed("register");
    m["login"] = NetProtocol::strip(login);
    m["pw"] = pw;
    m["helper_mode"] = helper_mode;
    m["nick"] = NetProtocol::strip(nick);
    // Sent as true on every call and not taken as an argument, so whatever has to be confirmed
    // must be confirmed before this is called. guest() does the same.
    m["age14"] = true;
    // The two optional fields are left out entirely when empty, so the server sees no field rather
    // than an empty text.
    if (!invite.empty()) m["invite"] = invite;
    if (!code.empty()) m["code"] = NetProtocol::cut(code, SIGNUP_CODE_MAX);
    return m;
}

Message NetMessages::guest() {
    Message m = typed("guest");
    m["age14"] = true;
    return m;
}

Message NetMessages::logout(const std::string& token) {
    Message m = typed("logout");
    m["token"] = token;
    return m;
}

Message NetMessages::set_nick(const std::string& nick) {
    Message m = typed("set_nick");
    m["nick"] = NetProtocol::strip(nick);
    return m;
}

Message NetMessages::delete_account(const std::string& pw) {
    Message m = typed("delete_account");
    m["pw"] = pw;
    return m;
}

Message NetMessages::stats() { return typed("stats"); }
Message NetMessages::lobby() { return typed("lobby"); }

// The three assist switches go at the top level here, whereas room_set sends the same switches
// inside "settings".
Message NetMessages::room_create(const std::string& title, const std::string& pw, int target, int shot_time,
                                 bool aim_line, bool ghost_ball, bool assist_line) {
    Message m = typed("room_create");
    m["title"] = NetProtocol::cut(title, ROOM_TITLE_MAX);
    m["pw"] = NetProtocol::cut(pw, ROOM_PW_MAX);
    Message s = Message::object();
    s["target"] = target;
    s["shot_time"] = shot_time;
    m["settings"] = s;
    m["aim_line"] = aim_line;
    m["ghost_ball"] = ghost_ball;
    m["assist_line"] = assist_line;
    return m;
}

// Same message type as room_create, with no password, settings or switches; those fields are
// simply not sent.
Message NetMessages::room_create_titled(const std::string& title) {
    Message m = typed("room_create");
    m["title"] = NetProtocol::cut(title, ROOM_TITLE_MAX);
    return m;
}

Message NetMessages::room_join(int room, const std::optional<std::string>& pw) {
    Message m = typed("room_join");
    m["room"] = room;
    // No password and an empty password differ on the wire: nullopt leaves "pw" out, while ""
    // sends it as an empty text.
    if (pw) m["pw"] = *pw;
    return m;
}

Message NetMessages::room_leave() { return typed("room_leave"); }
Message NetMessages::room_start() { return typed("room_start"); }

Message NetMessages::room_kick(const std::string& nick) {
    Message m = typed("room_kick");
    m["nick"] = nick;
    return m;
}

// The message carries only the changed setting, not the whole set. The caller has to pass the
// room's latest settings, since the step is counted from them.
Message NetMessages::room_set(const Value& settings, const std::string& key) {
    // Supplies the present value of settings that are absent, and of the switches. An absent
    // switch reads as true, so its first step sends false.
    const RoomSettings now = RoomSettings::from_json(settings);
    // The position of the room's present value in its list: a value the settings hold but the list
    // lacks is -1, so the step gives the first entry; an absent one is the room page's default.
    const auto held = [&](const char* k) { return Json::has(settings, k); };
    Message s = Message::object();
    if (key == "target") {
        // A held value is looked up raw, not through `now`, which would already have replaced it
        // with the default. A held 12 is not in the list and steps to 5; going through `now` it
        // would count as 10 and step to 15. The -1 used for an unreadable value is in no list
        // either.
        const int i = held("target") ? index_of(TARGETS, net_read::whole_or(settings, "target", -1, 0, 1000))
                                     : index_of(TARGETS, now.target);
        // Adding 1 turns "not found" into index 0, and the remainder wraps the end: 10 at index 2
        // gives 15, and 30 at index 6 gives 7 % 7 = 0, which is 5.
        s["target"] = TARGETS[static_cast<size_t>(i + 1) % TARGETS.size()];
    } else if (key == "cloth") {
        const int i =
            held("cloth") ? index_of(CLOTHS, Json::str(settings, "cloth", "")) : index_of(CLOTHS, now.cloth);
        // The cycle runs "fast", "normal", "slow" and back to "fast"; an unknown name starts it at
        // "fast".
        s["cloth"] = CLOTHS[static_cast<size_t>(i + 1) % CLOTHS.size()];
    } else if (key == "shot_time") {
        const int i = held("shot_time")
                          ? index_of(SHOT_TIMES, net_read::whole_or(settings, "shot_time", -1, 0, 1000))
                          : index_of(SHOT_TIMES, now.shot_time);
        // With no shot time held, the default 60 sits at index 3, so the step is 4 % 4 = 0 and the
        // first press sends 0.
        s["shot_time"] = SHOT_TIMES[static_cast<size_t>(i + 1) % SHOT_TIMES.size()];
    } else if (key == "chat") s["chat"] = !now.chat;
    else if (key == "aim_line") s["aim_line"] = !now.aim_line;
    else if (key == "ghost_ball") s["ghost_ball"] = !now.ghost_ball;
    else if (key == "assist_line") s["assist_line"] = !now.assist_line;
    else return Message::object();
    Message m = typed("room_set");
    m["settings"] = s;
    return m;
}

Message NetMessages::invite(const std::string& nick) {
    Message m = typed("invite");
    m["nick"] = nick;
    return m;
}

Message NetMessages::invite_ai(const std::string& ai_id) {
    Message m = typed("invite_ai");
    m["ai"] = ai_id;
    return m;
}

// The first strip keeps leading blanks from using up the limit, and the second removes a blank
// that the cut may leave at the end. A scope other than "lobby" goes out as "room".
Message NetMessages::chat(const std::string& scope, const std::string& text) {
    const std::string t =
        NetProtocol::strip(NetProtocol::cut(NetProtocol::strip(text), NetProtocol::HELPER_TEXT_MAX));
    // Tested after the trimming, so a line of blanks alone also gives the empty message. The
    // caller must check for that before sending.
    if (t.empty()) return Message::object();
    Message m = typed("chat");
    m["scope"] = scope == "lobby" ? "lobby" : "room";
    m["text"] = t;
    return m;
}

// Breaks are turned into spaces before the first strip, so those at the ends are trimmed away and
// do not count toward the 80 characters.
Message NetMessages::match_chat(const std::string& text) {
    const std::string t =
        NetProtocol::strip(NetProtocol::cut(NetProtocol::strip(one_line(text)), MATCH_CHAT_MAX));
    if (t.empty()) return Message::object();
    Message m = typed("chat");
    m["scope"] = "room";
    m["text"] = t;
    return m;
}

Message NetMessages::helper_ask_quick(int quick, bool linear, const std::optional<std::string>& persona) {
    Message m = typed("helper_ask");
    m["kind"] = "quick";
    // An index past the end asks the last question and a negative one asks the first. HELPER_QUICK
    // must hold at least one entry, because std::clamp is undefined when its upper bound lies
    // below its lower one.
    m["quick"] = std::clamp(quick, 0, static_cast<int>(NetProtocol::HELPER_QUICK.size()) - 1);
    m["linear"] = linear;
    // Without a persona the field is left out, which is not the same as sending an empty one.
    if (persona) m["persona"] = NetProtocol::cut(*persona, NetProtocol::PERSONA_MAX);
    return m;
}

Message NetMessages::helper_ask_chat(const std::string& text, const std::optional<std::string>& persona) {
    const std::string t =
        NetProtocol::strip(NetProtocol::cut(NetProtocol::strip(text), NetProtocol::HELPER_TEXT_MAX));
    if (t.empty()) return Message::object();
    Message m = typed("helper_ask");
    m["kind"] = "chat";
    m["text"] = t;
    if (persona) m["persona"] = NetProtocol::cut(*persona, NetProtocol::PERSONA_MAX);
    return m;
}

// Only here is the mode narrowed to the two known words; resume, login and register_account pass
// on the mode they are given.
Message NetMessages::helper_mode(const std::string& mode) {
    Message m = typed("helper_mode");
    m["mode"] = mode == "owner" ? "owner" : "normal";
    return m;
}

// Copies just the listed input fields, and only those present, so other keys in the record never
// reach the message. An input that is not an object still gives a message with "t" and "seq".
Message NetMessages::shot(const Message& input, int seq, std::optional<double> break_side) {
    Message m = Message::object();
    for (const char* k : {"aim_deg", "speed", "side", "vert", "elev", "stroke", "power"})
        if (input.is_object() && input.contains(k)) m[k] = input[k];
    m["t"] = "shot";
    m["seq"] = seq;
    // Only the sign counts: -0.3 becomes -1.0, while 0.0 and 0.3 become 1.0. The code does not
    // know whether a break is pending, so the caller must pass nullopt when it is not.
    if (break_side) m["break_side"] = *break_side < 0.0 ? -1.0 : 1.0;
    return m;
}

Message NetMessages::resign() { return typed("resign"); }

Message NetMessages::owner_tool_undo() {
    Message m = typed("owner_tool");
    m["kind"] = "undo";
    return m;
}

Message NetMessages::owner_tool_clear() {
    Message m = typed("owner_tool");
    m["kind"] = "clear";
    return m;
}

Message NetMessages::owner_tool_view(const Value& lines) {
    Message m = typed("owner_tool");
    m["kind"] = "view";
    // Anything but a list goes out as an empty list, so the field is present and a list in every
    // case.
    m["lines"] = lines.is_array() ? Message(lines) : Message::array();
    return m;
}

// Starts from the defaults and takes over a value only if it is in its list, so the result always
// holds a listed target, cloth and shot time. A shot time of 45 leaves 60 for a room and 0 for a
// match.
NetMessages::RoomSettings NetMessages::RoomSettings::from_json(const Value& j, bool match) {
    RoomSettings s;
    // Has to come before "shot_time" is read, because s.shot_time is the fallback of that read.
    if (match) s.shot_time = 0;
    const int target = net_read::whole_or(j, "target", s.target, 0, 1000);
    if (index_of(TARGETS, target) >= 0) s.target = target;
    const std::string cloth = Json::str(j, "cloth", s.cloth);
    if (index_of(CLOTHS, cloth) >= 0) s.cloth = cloth;
    const int st = net_read::whole_or(j, "shot_time", s.shot_time, 0, 1000);
    if (index_of(SHOT_TIMES, st) >= 0) s.shot_time = st;
    s.chat = Json::boolean(j, "chat", true);
    s.aim_line = Json::boolean(j, "aim_line", true);
    s.ghost_ball = Json::boolean(j, "ghost_ball", true);
    s.assist_line = Json::boolean(j, "assist_line", true);
    return s;
}

namespace {

// A required whole-number field: absent or out of range fails.
int required(const Json::Value& j, const char* key, int lo, int hi, std::string* why) {
    // Read as long long and narrowed only after the check; the bounds are ints, so an accepted
    // value always fits.
    long long v = 0;
    if (net_read::whole(j, key, lo, hi, v) == Got::OK) return static_cast<int>(v);
    fail(why, std::string("'") + key + "' 가 없거나 범위를 벗어남");
    // Gives the caller a number so it can read on and gather further reasons. The readers here
    // drop the whole record once a reason is set, so this number is not shown.
    return lo < 0 && hi >= 0 ? 0 : lo;
}

constexpr int SEQ_MAX = 1000000000;
// The largest 32-bit int. It bounds room ids as well as match ids.
constexpr int MATCH_ID_MAX = 2147483647;

}  // namespace

// All or nothing: any reason gathered in `why` makes it return a default snapshot, which looks
// like a match at seq 0 with no balls. Callers must look at err rather than at the fields.
NetMessages::MatchSnapshot NetMessages::MatchSnapshot::from_json(const Value& j, std::string* err) {
    MatchSnapshot s;
    std::string why;
    if (!j.is_object()) {
        fail(err, "경기 정보가 객체가 아님");
        return s;
    }
    // An unusable id does not fail the snapshot; it becomes -1, while the seat and the sequence
    // number are required.
    s.id = net_read::whole_or(j, "id", -1, 0, MATCH_ID_MAX);
    s.you = required(j, "you", 0, NetProtocol::SEATS - 1, &why);
    s.seq = required(j, "seq", 0, SEQ_MAX, &why);
    s.has_settings = Json::get(j, "settings").is_object();
    s.settings = RoomSettings::from_json(Json::get(j, "settings"), true);
    // The top-level shot time counts only beside a "settings" object; without one it stays -1 even
    // if the server sent a number.
    if (s.has_settings) s.shot_time = net_read::whole_or(j, "shot_time", -1, 0, 1000);
    s.vs_ai = Json::boolean(j, "vs_ai", false);
    s.ai_id = s.vs_ai ? Json::str(j, "ai_id", "") : "";
    // Falls back on s.seq, so "seq" has to be read first. With no field, seq 0 means the break is
    // pending and seq 4 means it is not.
    s.break_pending = Json::boolean(j, "break_pending", s.seq == 0);
    const double tl = Json::num(j, "time_left", -1.0);
    // Any negative time becomes exactly -1, the mark for a full clock; 0 is kept as it is.
    s.time_left = tl >= 0.0 ? tl : -1.0;
    // A level from 0 to 2 here, unlike the cloth in the settings, which is a name.
    s.cloth = net_read::checked(j, "cloth", 1, 0, 2, &why);
    NetProtocol::match_apply_json(s.state, Json::get(j, "state"), &why);
    s.balls = NetProtocol::balls_from_json(Json::get(j, "balls"), &why);
    // Counted only while nothing has failed, since a layout that could not be read may also have
    // the wrong size, and the earlier reason says more.
    if (why.empty() && s.balls.size() != static_cast<size_t>(NetProtocol::BALLS))
        fail(&why, "공 배치가 세 개가 아님");
    // Absent or null leaves both seats as not away, but a value of another shape fails the
    // snapshot.
    const Value& away = Json::get(j, "away");
    if (!away.is_null()) {
        if (!away.is_array() || away.size() != 2) fail(&why, "'away' 는 두 자리 목록이어야 함");
        else
            for (size_t i = 0; i < 2; ++i) s.away[i] = Json::as_bool(away[i], false);
    }
    if (!why.empty()) {
        fail(err, why);
        return MatchSnapshot{};
    }
    return s;
}

NetMessages::ShotResultMsg NetMessages::ShotResultMsg::from_json(const Value& j, std::string* err) {
    ShotResultMsg r;
    std::string why;
    r.match = required(j, "match", 0, MATCH_ID_MAX, &why);
    r.seq = required(j, "seq", 0, SEQ_MAX, &why);
    r.by = required(j, "by", 0, NetProtocol::SEATS - 1, &why);
    r.shot_time = net_read::whole_or(j, "shot_time", -1, 0, 1000);
    // Of the input fields only "stroke" can fail the message; the numbers fall back to 0, and the
    // power to 0.5.
    const Value& in = Json::get(j, "input");
    r.shot.aim_deg = Json::num(in, "aim_deg", 0.0);
    r.shot.speed = Json::num(in, "speed", 0.0);
    r.shot.side = Json::num(in, "side", 0.0);
    r.shot.vert = Json::num(in, "vert", 0.0);
    r.shot.elevation_deg = Json::num(in, "elev", 0.0);
    r.shot.stroke = net_read::checked(in, "stroke", 0, 0, 3, &why);
    r.power = Json::num(in, "power", 0.5);
    r.before = NetProtocol::balls_from_json(Json::get(j, "before"), &why);
    r.after = NetProtocol::balls_from_json(Json::get(j, "after"), &why);
    // The result is read together with the "after" layout, so it needs both records.
    r.result = NetProtocol::result_from_json(Json::get(j, "result"), Json::get(j, "after"), &why);
    r.verdict = NetProtocol::verdict_from_json(Json::get(j, "verdict"), &why);
    // A throwaway state that only shows whether the record can be applied. The raw record is what
    // gets kept, because it is meant to be applied onto the match on screen, which this reader
    // does not have.
    MatchState probe;
    NetProtocol::match_apply_json(probe, Json::get(j, "state"), &why);
    r.state = Json::get(j, "state");
    if (!why.empty()) {
        fail(err, why);
        return ShotResultMsg{};
    }
    return r;
}

NetMessages::TurnTimeout NetMessages::TurnTimeout::from_json(const Value& j, std::string* err) {
    TurnTimeout t;
    std::string why;
    t.match = required(j, "match", 0, MATCH_ID_MAX, &why);
    t.seq = required(j, "seq", 0, SEQ_MAX, &why);
    t.by = required(j, "by", 0, NetProtocol::SEATS - 1, &why);
    t.verdict = NetProtocol::verdict_from_json(Json::get(j, "verdict"), &why);
    // The same trial run as for a shot result: a bad state record is caught here and not when it
    // is applied later.
    MatchState probe;
    NetProtocol::match_apply_json(probe, Json::get(j, "state"), &why);
    t.state = Json::get(j, "state");
    if (!why.empty()) {
        fail(err, why);
        return TurnTimeout{};
    }
    return t;
}

NetMessages::MatchEnd NetMessages::MatchEnd::from_json(const Value& j, std::string* err) {
    MatchEnd e;
    std::string why;
    e.match = required(j, "match", 0, MATCH_ID_MAX, &why);
    // Taken from inside the "state" record, not from the top level like the other fields.
    e.over = Json::boolean(Json::get(j, "state"), "over", false);
    // -2 lies below the accepted range, which starts at -1 for a draw, so no winner the server
    // sends can be confused with "not given".
    e.winner = net_read::checked(j, "winner", -2, -1, NetProtocol::SEATS - 1, &why);
    e.reason = Json::str(j, "reason", "경기 끝");
    e.has_profile = Json::get(j, "profile").is_object();
    if (e.has_profile) e.profile = Json::get(j, "profile");
    if (!why.empty()) {
        fail(err, why);
        return MatchEnd{};
    }
    return e;
}

namespace {

constexpr int COUNT_MAX = 1000000000;
constexpr size_t ROWS_MAX = 1000;  // rows read from one list; the rest are left out

}  // namespace

// Cannot fail: unusable counts become 0 and a negative average is raised to 0, so even an empty
// record gives a usable profile.
NetMessages::Profile NetMessages::Profile::from_json(const Value& j) {
    Profile p;
    p.is_operator = Json::boolean(j, "operator", false);
    p.nick = Json::str(j, "nick", "");
    p.login = Json::str(j, "login", "");
    p.games = net_read::whole_or(j, "games", 0, 0, COUNT_MAX);
    p.wins = net_read::whole_or(j, "wins", 0, 0, COUNT_MAX);
    p.losses = net_read::whole_or(j, "losses", 0, 0, COUNT_MAX);
    p.draws = net_read::whole_or(j, "draws", 0, 0, COUNT_MAX);
    p.average = std::max(0.0, Json::num(j, "average", 0.0));
    p.high_run = net_read::whole_or(j, "high_run", 0, 0, COUNT_MAX);
    const Value& recent = Json::get(j, "recent");
    if (recent.is_array())
        for (const auto& e : recent) {
            if (p.recent.size() >= ROWS_MAX) break;
            // Entries that are not objects are passed over without the printed line that lobby and
            // people rows get.
            if (!e.is_object()) continue;
            // Filled by position, so the order must follow the declaration of RecentGame: avg, ai,
            // r. Swapping the two texts would still compile.
            p.recent.push_back(
                RecentGame{Json::num(e, "avg", 0.0), Json::str(e, "ai", ""), Json::str(e, "r", "")});
        }
    return p;
}

NetMessages::LobbyRoom NetMessages::LobbyRoom::from_json(const Value& j, std::string* err) {
    LobbyRoom r;
    std::string why;
    // The only field that can make a row fail; the others have defaults.
    r.id = required(j, "id", 0, MATCH_ID_MAX, &why);
    r.title = Json::str(j, "title", "");
    r.locked = Json::boolean(j, "locked", false);
    r.host = Json::str(j, "host", "");
    r.count = room_count(j);
    r.playing = Json::boolean(j, "playing", false);
    r.ai = Json::boolean(j, "ai", false);
    r.ai_name = Json::str(j, "ai_name", "");
    if (Json::get(j, "settings").is_object()) r.settings = Json::get(j, "settings");
    if (!why.empty()) {
        fail(err, "방 목록: " + why);
        return LobbyRoom{};
    }
    return r;
}

NetMessages::Lobby NetMessages::Lobby::from_json(const Value& j, std::string* err) {
    Lobby l;
    std::string why;
    const Value& rooms = Json::get(j, "rooms");
    if (rooms.is_array())
        for (const auto& e : rooms) {
            // Compares with the rows kept, not the rows seen. With 5 bad rows among the first
            // 1005, the 1000 good ones are all kept.
            if (l.rooms.size() >= ROWS_MAX) break;
            // Declared inside the loop so that each row starts with no reason; one outside it
            // would make every row after a bad one look bad too.
            std::string bad_row;
            LobbyRoom r = LobbyRoom::from_json(e, &bad_row);
            if (!bad_row.empty()) {
                skip_row("방", bad_row);
                continue;
            }
            l.rooms.push_back(std::move(r));
        }
    else if (!rooms.is_null()) fail(&why, "'rooms' 가 목록이 아님");
    l.online = net_read::whole_or(j, "online", 0, 0, COUNT_MAX);
    l.ai = net_read::whole_or(j, "ai", 0, 0, COUNT_MAX);
    // The profile sits two levels down, under "you" and then "profile". has_profile tells the
    // caller whether to replace the one it holds.
    const Value& prof = Json::get(Json::get(j, "you"), "profile");
    l.has_profile = prof.is_object();
    if (l.has_profile) l.you = Profile::from_json(prof);
    if (!why.empty()) {
        fail(err, why);
        return Lobby{};
    }
    return l;
}

NetMessages::RoomRecord NetMessages::RoomRecord::from_json(const Value& j, std::string* err) {
    RoomRecord r;
    r.title = Json::str(j, "title", "방");
    r.locked = Json::boolean(j, "locked", false);
    r.you_host = Json::boolean(j, "you_host", false);
    r.host = Json::str(j, "host", "");
    r.count = room_count(j);
    r.playing = Json::boolean(j, "playing", false);
    r.can_start = Json::boolean(j, "can_start", false);
    // Absent seats leave two empty names. The wrong shape is the only failure in this reader, so
    // it reports straight to err and gathers no reasons.
    const Value& seats = Json::get(j, "seats");
    if (!seats.is_null()) {
        if (!seats.is_array() || seats.size() != 2) {
            fail(err, "'seats' 는 두 자리 목록이어야 함");
            return RoomRecord{};
        }
        for (size_t i = 0; i < 2; ++i) r.seats[i] = Json::as_str(seats[i], "");
    }
    if (Json::get(j, "settings").is_object()) r.settings = Json::get(j, "settings");
    return r;
}

NetMessages::PersonRow NetMessages::PersonRow::from_json(const Value& j) {
    PersonRow p;
    p.nick = Json::str(j, "nick", "");
    p.state = Json::str(j, "state", "lobby");
    p.room_title = Json::str(j, "room_title", "");
    p.me = Json::boolean(j, "me", false);
    p.guest = Json::boolean(j, "guest", false);
    p.ai = Json::boolean(j, "ai", false);
    return p;
}

NetMessages::AiRow NetMessages::AiRow::from_json(const Value& j) {
    AiRow a;
    a.id = Json::str(j, "id", "");
    a.nick = Json::str(j, "nick", "");
    a.state = Json::str(j, "state", "lobby");
    a.games = net_read::whole_or(j, "games", 0, 0, COUNT_MAX);
    a.can_invite = Json::boolean(j, "can_invite", true);
    a.skill = Json::str(j, "skill", "");
    return a;
}

NetMessages::People NetMessages::People::from_json(const Value& j) {
    People p;
    const Value& people = Json::get(j, "people");
    if (people.is_array())
        for (const auto& e : people) {
            if (p.people.size() >= ROWS_MAX) break;
            if (e.is_object()) p.people.push_back(PersonRow::from_json(e));
            else skip_row("사람", "객체가 아님");
        }
    const Value& ai = Json::get(j, "ai");
    if (ai.is_array())
        for (const auto& e : ai) {
            if (p.ai.size() >= ROWS_MAX) break;
            if (e.is_object()) p.ai.push_back(AiRow::from_json(e));
            else skip_row("AI", "객체가 아님");
        }
    // Must follow the loop over people, whose kept rows are the fallback: three entries with one
    // that is not an object give 2. AI rows are not counted.
    p.total = net_read::whole_or(j, "total", static_cast<int>(p.people.size()), 0, COUNT_MAX);
    return p;
}

namespace {

std::optional<std::string> opt_str(const Json::Value& j, const char* key) {
    const Json::Value& v = Json::get(j, key);
    // A value of another type counts as absent, while an empty string is a value and comes back as
    // one.
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

}  // namespace

NetMessages::AuthOk NetMessages::AuthOk::from_json(const Value& j) {
    AuthOk a;
    a.token = opt_str(j, "token");
    a.login = opt_str(j, "login");
    a.guest = Json::boolean(j, "guest", false);
    a.nick = Json::str(j, "nick", "");
    a.need_nick = Json::boolean(j, "need_nick", false);
    // Kept as raw JSON for the caller to read. Without a profile it stays an empty object, whereas
    // NickOk signals that case with has_profile.
    if (Json::get(j, "profile").is_object()) a.profile = Json::get(j, "profile");
    return a;
}

NetMessages::NickOk NetMessages::NickOk::from_json(const Value& j) {
    NickOk n;
    n.nick = opt_str(j, "nick");
    n.has_profile = Json::get(j, "profile").is_object();
    if (n.has_profile) n.profile = Json::get(j, "profile");
    return n;
}

NetMessages::Error NetMessages::Error::from_json(const Value& j, std::string* err) {
    Error e;
    e.code = Json::str(j, "code", "");
    e.for_type = Json::str(j, "for", "");
    e.msg = opt_str(j, "msg");
    const Value& m = Json::get(j, "match");
    e.has_match = m.is_object();
    if (e.has_match) {
        std::string why;
        e.match = MatchSnapshot::from_json(m, &why);
        if (!why.empty()) {
            fail(err, why);
            // A bad snapshot takes away only the match: err is set, but the code, type and message
            // stay readable. The other readers with err return a default record instead.
            e.has_match = false;
        }
    }
    return e;
}

NetMessages::Invite NetMessages::Invite::from_json(const Value& j) {
    Invite i;
    i.from = Json::str(j, "from", "");
    i.room = net_read::whole_or(j, "room", -1, 0, MATCH_ID_MAX);
    i.room_title = Json::str(j, "room_title", "");
    return i;
}

NetMessages::Stats NetMessages::Stats::from_json(const Value& j) {
    Stats s;
    s.stats = Profile::from_json(Json::get(j, "stats"));
    s.mine = Json::boolean(j, "mine", true);
    return s;
}

NetMessages::MatchStart NetMessages::MatchStart::from_json(const Value& j, std::string* err) {
    MatchStart s;
    std::string why;
    // A message without a "match" object fails here too, since the snapshot reader refuses
    // anything that is not an object.
    s.match = MatchSnapshot::from_json(Json::get(j, "match"), &why);
    s.resume = Json::boolean(j, "resume", false);
    if (!why.empty()) {
        fail(err, why);
        return MatchStart{};
    }
    return s;
}

NetMessages::OwnerView NetMessages::OwnerView::from_json(const Value& j) {
    OwnerView v;
    v.match = net_read::whole_or(j, "match", -1, 0, MATCH_ID_MAX);
    if (Json::get(j, "lines").is_array()) v.lines = Json::get(j, "lines");
    return v;
}

NetMessages::Chat NetMessages::Chat::from_json(const Value& j) {
    // Three texts filled by position, in the order Chat declares them: scope, from, text. The
    // compiler would not notice a swap.
    return Chat{Json::str(j, "scope", ""), Json::str(j, "from", ""), Json::str(j, "text", "")};
}

NetMessages::HelperSay NetMessages::HelperSay::from_json(const Value& j) {
    HelperSay h;
    h.text = Json::str(j, "text", "");
    h.voice = Json::str(j, "voice", "zu");
    h.voice_id = Json::str(j, "voice_id", "");
    h.whisper = Json::boolean(j, "whisper", false);
    return h;
}

NetMessages::HelperThinking NetMessages::HelperThinking::from_json(const Value& j) {
    return HelperThinking{Json::str(j, "asker", ""), Json::str(j, "question", "")};
}

NetMessages::HelperStatus NetMessages::HelperStatus::from_json(const Value& j) {
    return HelperStatus{Json::boolean(j, "resting", false), Json::boolean(j, "owner", false)};
}

void NetMessages::bound_texts(Value& message) {
    // The bound given here matters only if the message is itself a text or a list; in an object
    // each key chooses its own. A message without "t" is not a chat, so its "text" gets 1000.
    bound_value(message, Json::str(message, "t", ""), COMPANION_BOUND);
}

// Has a default sentence to show, while room_kicked_msg gives an empty text and leaves the wording
// to its caller.
std::string NetMessages::kicked_msg(const Value& j) { return Json::str(j, "msg", "다른 곳에서 들어왔어요"); }
std::string NetMessages::room_kicked_msg(const Value& j) { return Json::str(j, "msg", ""); }
std::string NetMessages::invite_ok_nick(const Value& j) { return Json::str(j, "nick", ""); }
