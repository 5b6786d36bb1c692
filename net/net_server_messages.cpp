/*
 * Builds the JSON messages a game server sends, each a fresh object with its type name under "t".
 * Records such as profiles, settings and snapshots have their own builders without a type; some
 * are nested here directly, while others are built first by the caller and passed in as finished
 * JSON. Match states, balls, shots and verdicts go through NetProtocol, which keeps their form the
 * same in every message that carries them. Nothing is stored between calls, so the one order to
 * keep is building a record before the message that holds it.
 */
#include "net/net_server_messages.h"

#include <cmath>

namespace {

using Message = NetServerMessages::Message;

// The type goes in first, so a builder that adds its fields afterwards must not reuse the key "t".
Message typed(const char* t) {
    Message m = Message::object();
    m["t"] = t;
    return m;
}

// Gives [x, y] in metres: 1.23456 is sent as 1.235. A NaN or infinite coordinate becomes 0.0,
// because JSON has no number for either.
Message pair(const Vec2& p) {
    // Explain lines travel to the millimetre.
    const auto mm = [](double v) { return std::isfinite(v) ? std::round(v * 1000.0) / 1000.0 : 0.0; };
    return Message::array({mm(p.x), mm(p.y)});
}

}  // namespace

Message NetServerMessages::profile(const Profile& p, bool with_operator) {
    Message m = Message::object();
    // When the flag is off the key is left out altogether, which a reader can tell apart from an
    // operator value of false.
    if (with_operator) m["operator"] = p.is_operator;
    m["nick"] = p.nick;
    m["login"] = p.login;
    m["games"] = p.games;
    m["wins"] = p.wins;
    m["losses"] = p.losses;
    m["draws"] = p.draws;
    // An average that came from dividing by zero would be NaN or infinite, and JSON cannot hold it
    // as a number, so it is sent as 0.0. The averages of the recent matches below get the same
    // treatment.
    m["average"] = std::isfinite(p.average) ? p.average : 0.0;
    m["high_run"] = p.high_run;
    Message recent = Message::array();
    for (const Recent& r : p.recent) {
        Message e = Message::object();
        e["avg"] = std::isfinite(r.avg) ? r.avg : 0.0;
        e["ai"] = r.ai;
        e["r"] = r.r;
        recent.push_back(std::move(e));
    }
    // The array is written even when there are no recent matches, so readers find [] rather than a
    // missing key.
    m["recent"] = recent;
    return m;
}

Message NetServerMessages::settings(const Settings& s) {
    Message m = Message::object();
    m["target"] = s.target;
    m["cloth"] = s.cloth;
    m["shot_time"] = s.shot_time;
    m["chat"] = s.chat;
    m["aim_line"] = s.aim_line;
    m["ghost_ball"] = s.ghost_ball;
    m["assist_line"] = s.assist_line;
    return m;
}

Message NetServerMessages::lobby_room(const LobbyRoom& r) {
    Message m = Message::object();
    m["id"] = r.id;
    m["title"] = r.title;
    m["locked"] = r.locked;
    m["host"] = r.host;
    m["count"] = r.count;
    m["playing"] = r.playing;
    m["ai"] = r.ai;
    m["ai_name"] = r.ai_name;
    // Lobby rows, room records and match snapshots all nest the result of settings(), so a key
    // added there appears in all three.
    m["settings"] = settings(r.settings);
    return m;
}

Message NetServerMessages::person(const Person& p) {
    Message m = Message::object();
    m["nick"] = p.nick;
    m["state"] = p.state;
    m["room_title"] = p.room_title;
    m["me"] = p.me;
    m["guest"] = p.guest;
    m["ai"] = p.ai;
    return m;
}

Message NetServerMessages::ai_row(const AiRow& a) {
    Message m = Message::object();
    m["id"] = a.id;
    m["nick"] = a.nick;
    m["state"] = a.state;
    m["games"] = a.games;
    m["can_invite"] = a.can_invite;
    // An empty skill leaves the key out, so a reader must accept rows without it.
    if (!a.skill.empty()) m["skill"] = a.skill;
    return m;
}

Message NetServerMessages::snapshot(const Snapshot& s) {
    Message m = Message::object();
    m["id"] = s.id;
    m["you"] = s.you;
    m["seq"] = s.seq;
    m["settings"] = settings(s.settings);
    // This is a separate value from settings.shot_time, and both are sent; nothing here makes them
    // agree. The same holds for cloth below, which is a number here but a string inside settings.
    m["shot_time"] = s.shot_time;
    m["vs_ai"] = s.vs_ai;
    m["ai_id"] = s.ai_id;
    m["break_pending"] = s.break_pending;
    // Zero is still written and means the time has run out, while the default of -1.0 leaves the
    // key out. NaN fails the comparison too and is also left out.
    if (s.time_left >= 0.0) m["time_left"] = s.time_left;
    m["cloth"] = s.cloth;
    m["state"] = NetProtocol::match_to_json(s.state);
    m["balls"] = NetProtocol::balls_to_json(s.balls);
    m["away"] = Message::array({s.away[0], s.away[1]});
    return m;
}

Message NetServerMessages::explain_lines(const std::vector<ExplainLine>& lines) {
    Message out = Message::array();
    for (const ExplainLine& l : lines) {
        Message e = Message::object();
        e["kind"] = l.kind;
        // Both start as arrays rather than null, so a line without points or marks still sends []
        // for each.
        Message pts = Message::array(), nums = Message::array();
        for (const Vec2& p : l.pts) pts.push_back(pair(p));
        for (const Vec2& p : l.nums) nums.push_back(pair(p));
        e["pts"] = pts;
        e["nums"] = nums;
        out.push_back(std::move(e));
    }
    return out;
}

Message NetServerMessages::hello(const std::string& server_name) {
    Message m = typed("hello");
    m["server"] = server_name;
    return m;
}

// The profile is finished JSON and is stored as given, so the caller decides whether it holds the
// operator key.
Message NetServerMessages::auth_ok(const std::string& token, const std::string& login, bool guest,
                                   const std::string& nick, bool need_nick, const Message& profile) {
    Message m = typed("auth_ok");
    m["token"] = token;
    m["login"] = login;
    m["guest"] = guest;
    m["nick"] = nick;
    m["need_nick"] = need_nick;
    m["profile"] = profile;
    return m;
}

Message NetServerMessages::nick_ok(const std::string& nick, const Message& profile) {
    Message m = typed("nick_ok");
    m["nick"] = nick;
    m["profile"] = profile;
    return m;
}

Message NetServerMessages::error(const std::string& code, const std::string& for_type, const std::string& msg,
                                 const std::optional<Message>& match) {
    Message m = typed("error");
    m["code"] = code;
    m["for"] = for_type;
    m["msg"] = msg;
    // The snapshot is attached only when the caller supplies one; without it the key is absent,
    // not null.
    if (match) m["match"] = *match;
    return m;
}

Message NetServerMessages::lobby(const std::vector<LobbyRoom>& rooms, int online, int ai,
                                 const Message& profile) {
    Message m = typed("lobby");
    Message list = Message::array();
    for (const LobbyRoom& r : rooms) list.push_back(lobby_room(r));
    m["rooms"] = list;
    m["online"] = online;
    m["ai"] = ai;
    // The profile sits one level down, under you.profile, unlike in auth_ok and nick_ok, where it
    // is a direct field of the message.
    Message you = Message::object();
    you["profile"] = profile;
    m["you"] = you;
    return m;
}

// The record is wrapped under the key "room" instead of being spread over the message. It is not
// the lobby row: it adds seats, you_host and can_start, and has no id.
Message NetServerMessages::room(const RoomRecord& r) {
    Message rec = Message::object();
    rec["title"] = r.title;
    rec["locked"] = r.locked;
    rec["you_host"] = r.you_host;
    rec["host"] = r.host;
    rec["count"] = r.count;
    rec["playing"] = r.playing;
    rec["can_start"] = r.can_start;
    rec["seats"] = Message::array({r.seats[0], r.seats[1]});
    rec["settings"] = settings(r.settings);
    Message m = typed("room");
    m["room"] = rec;
    return m;
}

// People and AI rows travel in two separate lists with different fields. The total is the caller's
// number and is not computed from the list sizes.
Message NetServerMessages::people(const std::vector<Person>& people, const std::vector<AiRow>& ai,
                                  int total) {
    Message m = typed("people");
    Message p = Message::array(), a = Message::array();
    for (const Person& x : people) p.push_back(person(x));
    for (const AiRow& x : ai) a.push_back(ai_row(x));
    m["people"] = p;
    m["ai"] = a;
    m["total"] = total;
    return m;
}

Message NetServerMessages::invite(const std::string& from, int room, const std::string& room_title) {
    Message m = typed("invite");
    m["from"] = from;
    // Here "room" is the room's number, whereas in the room message the same key holds a whole
    // object.
    m["room"] = room;
    m["room_title"] = room_title;
    return m;
}

Message NetServerMessages::invite_ok(const std::string& nick) {
    Message m = typed("invite_ok");
    m["nick"] = nick;
    return m;
}

Message NetServerMessages::room_kicked(const std::string& msg) {
    Message m = typed("room_kicked");
    m["msg"] = msg;
    return m;
}

// On receiving this type, OnlineClient turns off its automatic reconnect. The room_kicked message
// has no such effect there, so the two types must not be swapped.
Message NetServerMessages::kicked(const std::string& msg) {
    Message m = typed("kicked");
    m["msg"] = msg;
    return m;
}

// The stats object is passed through untouched. To leave the operator flag out, the caller has to
// build it with profile(p, false).
Message NetServerMessages::stats(const Message& stats, bool mine) {
    Message m = typed("stats");
    m["stats"] = stats;
    m["mine"] = mine;
    return m;
}

Message NetServerMessages::account_deleted() { return typed("account_deleted"); }
Message NetServerMessages::logged_out() { return typed("logged_out"); }

// Here "match" holds the full snapshot, while match_end, shot_result and turn_timeout put only the
// match number under that key.
Message NetServerMessages::match_start(const Message& snapshot, bool resume) {
    Message m = typed("match_start");
    m["match"] = snapshot;
    m["resume"] = resume;
    return m;
}

Message NetServerMessages::match_end(int match, const MatchState& state, int winner,
                                     const std::string& reason, const std::optional<Message>& profile) {
    Message m = typed("match_end");
    m["match"] = match;
    m["state"] = NetProtocol::match_to_json(state);
    m["winner"] = winner;
    m["reason"] = reason;
    if (profile) m["profile"] = *profile;
    return m;
}

// Carries the balls before and after the shot as well as the computed result, so a receiver can
// show the shot from its start and finish on the server's positions without relying on what it
// held before.
Message NetServerMessages::shot_result(int match, int seq, int by, int shot_time, const Input& in,
                                       const std::vector<BallState>& before, const ShotResult& result,
                                       const std::vector<BallState>& after, const ShotVerdict& verdict,
                                       const MatchState& state) {
    Message m = typed("shot_result");
    m["match"] = match;
    m["seq"] = seq;
    m["by"] = by;
    m["shot_time"] = shot_time;
    m["input"] = NetProtocol::shot_input(in.shot, in.power);
    m["before"] = NetProtocol::balls_to_json(before);
    m["result"] = NetProtocol::result_to_json(result);
    m["after"] = NetProtocol::balls_to_json(after);
    m["verdict"] = NetProtocol::verdict_to_json(verdict);
    m["state"] = NetProtocol::match_to_json(state);
    return m;
}

// Has the same header fields as a shot result, but no input, result or ball lists: only the
// verdict and the match state are sent.
Message NetServerMessages::turn_timeout(int match, int seq, int by, const ShotVerdict& verdict,
                                        const MatchState& state) {
    Message m = typed("turn_timeout");
    m["match"] = match;
    m["seq"] = seq;
    m["by"] = by;
    m["verdict"] = NetProtocol::verdict_to_json(verdict);
    m["state"] = NetProtocol::match_to_json(state);
    return m;
}

// Sends a whole snapshot, as match_start does, so the receiver can replace its match instead of
// working out what to take back.
Message NetServerMessages::owner_undo(const Message& snapshot) {
    Message m = typed("owner_undo");
    m["match"] = snapshot;
    return m;
}

Message NetServerMessages::owner_view(int match, const Message& lines) {
    Message m = typed("owner_view");
    m["match"] = match;
    // Anything but an array, such as null, is sent as [], so the receiver can loop over lines
    // without checking the type.
    m["lines"] = lines.is_array() ? lines : Message::array();
    return m;
}

Message NetServerMessages::opponent_away() { return typed("opponent_away"); }
Message NetServerMessages::opponent_back() { return typed("opponent_back"); }

Message NetServerMessages::chat(const std::string& scope, const std::string& from, const std::string& text) {
    Message m = typed("chat");
    m["scope"] = scope;
    m["from"] = from;
    m["text"] = text;
    return m;
}

Message NetServerMessages::helper_say(const std::string& text, const std::string& voice,
                                      const std::string& voice_id, bool whisper) {
    Message m = typed("helper_say");
    m["text"] = text;
    m["voice"] = voice;
    m["voice_id"] = voice_id;
    m["whisper"] = whisper;
    return m;
}

Message NetServerMessages::helper_thinking(const std::string& asker, const std::string& question) {
    Message m = typed("helper_thinking");
    m["asker"] = asker;
    m["question"] = question;
    return m;
}

Message NetServerMessages::helper_status(bool resting, bool owner) {
    Message m = typed("helper_status");
    m["resting"] = resting;
    m["owner"] = owner;
    return m;
}
