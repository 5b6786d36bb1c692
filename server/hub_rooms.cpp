// The lobby, rooms, invitations, the people list and chat.
#include <algorithm>
#include <cmath>

#include "ai/ai_players.h"
#include "net/net_messages.h"
#include "server/hub.h"
#include "server/secrets.h"

namespace asio = boost::asio;

namespace {

using NSM = NetServerMessages;

// Only A to Z are lowered, byte by byte. The bytes of a Korean letter in UTF-8 lie outside that
// range, so such text passes through unchanged: "Kim한" becomes "kim한".
std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

template <class A, class V>
bool in_list(const A& list, const V& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// One room setting from a request: false when the key is unknown or the value is not allowed.
bool apply_setting(NSM::Settings& s, const std::string& key, const Json::Value& v, int min_target) {
    // A number is checked against its range before it becomes a whole number: converting one out of range
    // is undefined.
    const auto whole = [&](int& out) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(d >= 0.0 && d <= 100000.0)) return false;
        out = static_cast<int>(d);
        // Comparing back catches fractions: 2.5 is cut to 2, and 2.0 differs from 2.5. `out` has
        // been written by then, which is why callers pass a local and copy it into the settings
        // only on success.
        return static_cast<double>(out) == d;
    };
    if (key == "target") {
        int t = 0;
        if (!whole(t)) return false;
        // Besides the listed targets, whole numbers from min_target up to just below the first
        // listed one pass. With min_target 3 and a first entry of 10, 3 to 9 would be accepted. A
        // min_target at or above the first entry leaves just the list.
        if (!in_list(NetMessages::TARGETS, t) && (t < min_target || t >= NetMessages::TARGETS[0]))
            return false;
        s.target = t;
        return true;
    }
    if (key == "shot_time") {
        int t = 0;
        if (!whole(t) || !in_list(NetMessages::SHOT_TIMES, t)) return false;
        s.shot_time = t;
        return true;
    }
    if (key == "cloth") {
        if (!v.is_string()) return false;
        const std::string c = v.get<std::string>();
        for (const char* n : NetMessages::CLOTHS)
            if (c == n) {
                s.cloth = c;
                return true;
            }
        return false;
    }
    // The on/off settings share one path. An unknown key leaves the pointer null and is refused by
    // the same test as a value that is not a boolean, before anything is written.
    bool* flag = key == "chat"          ? &s.chat
                 : key == "aim_line"    ? &s.aim_line
                 : key == "ghost_ball"  ? &s.ghost_ball
                 : key == "assist_line" ? &s.assist_line
                                        : nullptr;
    if (!flag || !v.is_boolean()) return false;
    *flag = v.get<bool>();
    return true;
}

const char* MSG_FIELD = "요청 값이 잘못됐어요";

}  // namespace

// Gives null for an unknown id. The map owns each room through a pointer, so the result survives
// changes to other rooms but dangles once this room is erased; look it up again after a call that
// may remove rooms.
Hub::Room* Hub::_room(int id) {
    auto it = _rooms.find(id);
    return it == _rooms.end() ? nullptr : it->second.get();
}

// Counts people only. A host facing an AI player counts as 1, which is what keeps that room open
// to a second person.
int Hub::_people_in(const Room& r) const {
    int n = 0;
    for (const Seat& s : r.seats)
        if (s.player) ++n;
    return n;
}

bool Hub::_can_start(const Room& r) const {
    return !r.seats[0].empty() && !r.seats[1].empty() && r.match == 0;
}

// An AI id takes precedence over a player key. A key no longer in _players gives an empty name,
// the same as a vacant seat.
std::string Hub::_seat_name(const Seat& s) const {
    if (!s.ai_id.empty()) return AiPlayers::shown_of(s.ai_id);
    if (!s.player) return "";
    auto it = _players.find(s.player);
    return it == _players.end() ? std::string() : it->second->nick;
}

// The match is tested before the room because a player in a match usually has a room too, and the
// match should be what others see.
std::string Hub::_state_of(const Player& p) const {
    if (p.match) return "match";
    if (p.room) return "room";
    return "lobby";
}

// ---------------------------------------------------------------------------------------------
// Records

Hub::Message Hub::_lobby_for(const Player& p) {
    std::vector<NSM::LobbyRoom> rows;
    // Rooms one can join come first; the list stops at lobby_rooms rows.
    std::vector<const Room*> order;
    for (const auto& [id, r] : _rooms) order.push_back(r.get());
    // A stable partition keeps the order of _rooms inside both groups. A room with one person and
    // an AI player counts as joinable even in mid-match; full rooms go to the back and are
    // therefore the first to be cut by the row limit.
    std::stable_partition(order.begin(), order.end(), [this](const Room* r) {
        bool ai = false;
        for (const Seat& s : r->seats) ai = ai || !s.ai_id.empty();
        return _people_in(*r) < 2 && (r->match == 0 || ai);
    });
    if (order.size() > static_cast<size_t>(std::max(0, _o.lobby_rooms)))
        order.resize(static_cast<size_t>(_o.lobby_rooms));
    for (const Room* rp : order) {
        const Room* r = rp;
        const int id = r->id;
        NSM::LobbyRoom row;
        row.id = id;
        row.title = r->title;
        row.locked = !r->pw_hash.empty();
        // A temporary seat holding just the host's key lets _seat_name do the lookup.
        row.host = _seat_name(Seat{r->host, ""});
        row.count = _people_in(*r);
        bool ai = false;
        for (const Seat& s : r->seats)
            if (!s.ai_id.empty()) {
                ai = true;
                row.ai_name = AiPlayers::name_of(s.ai_id);
            }
        row.ai = ai;
        // A room where a person plays an AI player is open: whoever joins plays the host at once.
        row.playing = r->match != 0 && !ai;
        row.settings = r->settings;
        rows.push_back(std::move(row));
    }
    // Entries in _players can exist without a connection, so the map's size would overstate who is
    // online.
    int online = 0;
    for (const auto& [k, q] : _players)
        if (q->conn) ++online;
    return NSM::lobby(rows, online, static_cast<int>(AiPlayers::LIST().size()), NSM::profile(p.profile));
}

// Builds the part of the lobby message that is the same for everyone, so a blank Player is enough.
// The text stops right after "profile":, as in
// {"t":"lobby","rooms":[],"online":3,"ai":2,"you":{"profile": and is not valid JSON until
// _send_lobby_text adds the profile and two closing braces.
std::shared_ptr<const std::string> Hub::_lobby_head() {
    Message shared = _lobby_for(Player{});
    return std::make_shared<const std::string>(
        "{\"t\":\"lobby\",\"rooms\":" + NetProtocol::encode(shared["rooms"]) +
        ",\"online\":" + std::to_string(shared["online"].get<int>()) +
        ",\"ai\":" + std::to_string(shared["ai"].get<int>()) + ",\"you\":{\"profile\":");
}

// Callers check the connection first. The head and profile are remembered so that _flush_lobby can
// tell whether this player already has the same lobby; `profile` is moved away only after the text
// has been built from it.
void Hub::_send_lobby_text(Player& p, const std::shared_ptr<const std::string>& head, std::string profile) {
    _send_text(p.conn, std::make_shared<const std::string>(*head + profile + "}}"));
    p.lobby_head = head;
    p.lobby_profile = std::move(profile);
}

// An answer to the player's own step (entering, leaving a room, a kick, a request): always sent.
void Hub::_send_lobby(Player& p) {
    if (p.conn) _send_lobby_text(p, _lobby_head(), NetProtocol::encode(NSM::profile(p.profile)));
}

// Does nothing for a player without a room. The record is built per receiver because you_host and
// can_start depend on who reads it.
void Hub::_send_room(Player& p) {
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return;
    NSM::RoomRecord rec;
    rec.title = r->title;
    rec.locked = !r->pw_hash.empty();
    rec.you_host = r->host == p.key;
    rec.host = _seat_name(Seat{r->host, ""});
    rec.count = _people_in(*r);
    rec.playing = r->match != 0;
    rec.can_start = rec.you_host && _can_start(*r);
    for (size_t i = 0; i < 2; ++i) rec.seats[i] = _seat_name(r->seats[i]);
    rec.settings = r->settings;
    _send_to(p, NSM::room(rec));
}

// The records are built and sent immediately, so call this after seats, host and settings have
// reached their final state. The lobby follows later through the timer.
void Hub::_room_changed(Room& r) {
    for (const Seat& s : r.seats)
        if (Player* q = s.player ? _player(s.player) : nullptr) _send_room(*q);
    _lobby_dirty();
}

// Limits how often the lobby is broadcast. The first change arms the timer and later ones are
// absorbed by _lobby_pending. With an interval of 1 s and the last broadcast 0.3 s ago, the wait
// is 0.7 s; after a longer quiet spell the difference is negative and is raised to zero. Even then
// the handler runs from the event loop, not inside this call, so a caller may mark the lobby dirty
// halfway through a change.
void Hub::_lobby_dirty() {
    if (_lobby_pending || _stopped || !_lobby_timer) return;
    _lobby_pending = true;
    const auto wait = std::max(
        Clock::duration::zero(),
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_o.lobby_every_sec)) -
            (Clock::now() - _lobby_sent));
    _lobby_timer->expires_after(wait);
    _lobby_timer->async_wait([this](const boost::system::error_code& ec) {
        // A cancelled wait returns before it touches any member.
        if (ec) return;
        _flush_lobby();
    });
}

// The same scheme as _lobby_dirty, with its own timer, flag and interval, so the people list and
// the lobby are paced independently.
void Hub::_people_dirty() {
    if (_people_pending || _stopped || !_people_timer) return;
    _people_pending = true;
    const auto wait = std::max(
        Clock::duration::zero(),
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_o.people_every_sec)) -
            (Clock::now() - _people_sent));
    _people_timer->expires_after(wait);
    _people_timer->async_wait([this](const boost::system::error_code& ec) {
        if (ec) return;
        _flush_people();
    });
}

void Hub::_flush_lobby() {
    // Cleared before the work, so that a change arriving from here on can arm the timer again.
    _lobby_pending = false;
    _lobby_sent = Clock::now();
    // The room list is written once; each receiver's own profile is put in beside it.
    bool any = false;
    // Writing the room list is the costly part, so it is skipped when nobody is sitting in the
    // lobby.
    for (const auto& [k, p] : _players)
        if (p->conn && !p->room && !p->match && !p->need_nick) any = true;
    if (!any) return;
    const std::shared_ptr<const std::string> head = _lobby_head();
    // Receivers of one earlier broadcast share its head: each distinct one is compared once.
    const std::string* checked = nullptr;
    // Holds the result for `checked`, the head compared most recently. A run of players sharing
    // one earlier head costs one text comparison, and the rest are settled by comparing addresses.
    bool checked_same = false;
    for (const auto& [k, p] : _players) {
        if (!p->conn || p->room || p->match || p->need_nick) continue;
        // A player who already has this very lobby is not sent it again: besides the traffic, a client
        // reads a second lobby as news (a kick notice shown with the first one would be wiped at once).
        std::string profile = NetProtocol::encode(NSM::profile(p->profile));
        if (p->lobby_head && p->lobby_head.get() != checked) {
            checked = p->lobby_head.get();
            // The texts are compared, not the pointers: _send_lobby makes a new head on each call,
            // so equal lobbies can sit in different strings.
            checked_same = *checked == *head;
        }
        // The lobby_head test must stay: for a player who was never sent a lobby, checked_same
        // still holds the answer for an earlier player.
        if (p->lobby_head && checked_same && p->lobby_profile == profile) continue;
        _send_lobby_text(*p, head, std::move(profile));
    }
}

void Hub::_flush_people() {
    _people_pending = false;
    _people_sent = Clock::now();
    std::vector<const Player*> list;
    for (const auto& [k, p] : _players)
        if (p->conn && !p->nick.empty()) list.push_back(p.get());
    // Plain byte order, so capital letters sort before small ones. Everyone is sent the others in
    // this same order.
    std::sort(list.begin(), list.end(), [](const Player* a, const Player* b) { return a->nick < b->nick; });
    // Both run parallel to `list`. Each person is encoded twice, once as others see them and once
    // with `me` set, so the per-receiver loop below only joins finished strings.
    std::vector<std::string> rows, mine;
    rows.reserve(list.size());
    for (const Player* p : list) {
        NSM::Person row;
        row.nick = p->nick;
        row.state = _state_of(*p);
        if (Room* r = p->room ? _room(p->room) : nullptr) row.room_title = r->title;
        row.guest = p->guest;
        rows.push_back(NetProtocol::encode(NSM::person(row)));
        row.me = true;
        mine.push_back(NetProtocol::encode(NSM::person(row)));
    }
    Message ai = Message::array();
    for (const AiPersona& a : AiPlayers::LIST()) {
        NSM::AiRow row;
        row.id = a.id;
        row.nick = a.name;
        const int games = _ai_games.count(a.id) ? _ai_games.at(a.id) : 0;
        row.state = games > 0 ? "match" : "lobby";
        row.games = games;
        // The limit covers all AI matches together, so this value is the same in every row.
        // _invite_ai tests the same condition again when the request comes.
        row.can_invite = _ai_matches < _o.ai_matches_max;
        ai.push_back(NSM::ai_row(row));
    }
    // The total counts everyone in `list`, including people whose rows the cap leaves out.
    const std::string tail =
        "],\"ai\":" + NetProtocol::encode(ai) + ",\"total\":" + std::to_string(list.size()) + "}";
    // At least 1, since the receiver's own row is always written.
    const size_t cap = static_cast<size_t>(std::max(1, _o.people_rows));
    for (size_t i = 0; i < list.size(); ++i) {
        // The receiver's own row first, then the others up to the row cap.
        std::string text = "{\"t\":\"people\",\"people\":[" + mine[i];
        size_t n = 1;
        // With a cap of 3 and five people sorted A to E, D receives D, A, B and a total of 5.
        for (size_t j = 0; j < list.size() && n < cap; ++j) {
            if (j == i) continue;
            text += ',';
            text += rows[j];
            ++n;
        }
        text += tail;
        _send_text(list[i]->conn, std::make_shared<const std::string>(std::move(text)));
    }
}

// ---------------------------------------------------------------------------------------------
// Requests

void Hub::_dispatch_room(uint64_t id, Player& p, const std::string& t, const Value& m) {
    // The answer follows the server's state, not the wording of the request: someone who is in a
    // room gets that room. A type that matches no branch here is passed over without an answer.
    if (t == "lobby") {
        if (p.room) _send_room(p);
        else _send_lobby(p);
    } else if (t == "room_create") _room_create(id, p, m);
    else if (t == "room_join") _room_join(id, p, m);
    else if (t == "room_leave") {
        // A player without a room still gets the lobby, so a repeated leave request does not go
        // unanswered.
        if (p.room) _room_leave(p, true);
        else _send_lobby(p);
    } else if (t == "room_kick") _room_kick(id, p, m);
    else if (t == "room_set") _room_set(id, p, m);
    else if (t == "room_start") _room_start(id, p);
    else if (t == "invite") _invite(id, p, m);
    else if (t == "invite_ai") _invite_ai(id, p, m);
    else if (t == "chat") _chat(id, p, m);
}

// Creates the room with the host in seat 0 and leaves any earlier room first, without sending the
// lobby because a room record follows. It does not call _room_changed: callers may still fill seat
// 1, and then announce the finished room once.
Hub::Room& Hub::_new_room(Player& host, const std::string& title, const std::string& pw,
                          const NSM::Settings& s) {
    if (host.room) _room_leave(host, false);
    auto r = std::make_unique<Room>();
    r->id = _next_room++;
    r->title = title.empty() ? host.nick + "님의 방" : title;
    // A room made without a password keeps pw_hash empty, and that is how the other methods tell
    // an open room from a locked one.
    r->pw_hash = pw.empty() ? std::string() : Secrets::digest(pw);
    r->settings = s;
    r->host = host.key;
    r->seats[0].player = host.key;
    host.room = r->id;
    // Taken before the move, after which `r` is null. The room itself stays where it is on the
    // heap.
    Room& ref = *r;
    _rooms.emplace(r->id, std::move(r));
    _people_dirty();
    return ref;
}

void Hub::_room_create(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "room_create", msg);
    };
    if (p.guest) return refuse("guest", "게스트는 방을 만들 수 없어요");
    if (p.match) return refuse("playing", "경기 중에는 방을 만들 수 없어요");
    // A key that is present with the wrong type is refused instead of being treated as absent. All
    // checks come before _new_room, so a refused request leaves the player in their current room.
    if ((Json::has(m, "title") && !Json::get(m, "title").is_string()) ||
        (Json::has(m, "pw") && !Json::get(m, "pw").is_string()) ||
        (Json::has(m, "settings") && !Json::get(m, "settings").is_object()))
        return refuse("bad_field", MSG_FIELD);
    // Others read the title: it loses line breaks and invisible characters first.
    const std::string title = NetProtocol::strip(NetProtocol::cut(
        NetProtocol::strip(NetProtocol::plain_line(Json::str(m, "title"))), NetMessages::ROOM_TITLE_MAX));
    const std::string pw = Json::str(m, "pw");
    if (NetProtocol::code_points(pw) > NetMessages::ROOM_PW_MAX)
        return refuse("bad_field", "방 비밀번호는 20자까지예요");
    NSM::Settings s;
    const Json::Value& sj = Json::get(m, "settings");
    // Settings are applied to a local copy, so one bad entry rejects the whole request with
    // nothing half done.
    if (sj.is_object())
        for (auto it = sj.begin(); it != sj.end(); ++it)
            if (!apply_setting(s, it.key(), *it, _o.min_target))
                return refuse("bad_settings", "방 설정이 잘못됐어요");
    // These three are also accepted beside "settings". They are applied afterwards, so they win
    // when both give a value. They do not prevent the companion room below.
    for (const char* k : {"aim_line", "ghost_ball", "assist_line"})
        if (Json::has(m, k) && !apply_setting(s, k, Json::get(m, k), _o.min_target))
            return refuse("bad_settings", "방 설정이 잘못됐어요");
    // A title alone and empty: a room against the companion, playing at once.
    const bool companion = title.empty() && !Json::has(m, "settings") && !Json::has(m, "pw");
    if (companion && _ai_matches >= _o.ai_matches_max)
        return refuse("ai_busy", "AI 선수가 모두 경기 중이에요. 잠시 뒤에 해 주세요");
    Room& r = _new_room(p, title, pw, s);
    if (companion) {
        r.seats[1].ai_id = AiPlayers::DEFAULT;
        // The room record goes out before the match starts, with the AI player already seated.
        _room_changed(r);
        _start_match(r);
        return;
    }
    _room_changed(r);
}

void Hub::_room_join(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "room_join", msg);
    };
    long long rid = 0;
    const Json::Value& rv = Json::get(m, "room");
    // The upper bound of 2e9 fits in an int, so both conversions below stay in range. A fraction
    // is cut off: 7.9 means room 7.
    if (!rv.is_number() || !std::isfinite(rv.get<double>()) || rv.get<double>() < 0 || rv.get<double>() > 2e9)
        return refuse("bad_field", MSG_FIELD);
    rid = static_cast<long long>(rv.get<double>());
    if (Json::has(m, "pw") && !Json::get(m, "pw").is_string()) return refuse("bad_field", MSG_FIELD);
    Room* r = _room(static_cast<int>(rid));
    if (!r) return refuse("no_room", "방이 없어요");
    // Tested before the match check so that a player who asks for their own room gets its record
    // again, even while playing.
    if (p.room == r->id) {
        _send_room(p);
        return;
    }
    if (p.match) return refuse("playing", "경기 중에는 다른 방에 들어갈 수 없어요");
    int ai_seat = -1;
    for (int i = 0; i < 2; ++i)
        if (!r->seats[static_cast<size_t>(i)].ai_id.empty()) ai_seat = i;
    if (r->match && ai_seat < 0) return refuse("playing", "이미 경기 중인 방이에요");
    if (_people_in(*r) >= 2) return refuse("full", "방이 꽉 찼어요");
    // An invited player skips the password and its limits altogether.
    if (!r->pw_hash.empty() && !r->invited.count(p.key)) {
        // Wrong passwords are counted per address and per room; past either limit none is tried.
        const Conn* c = _conn(id);
        // Requests whose connection can no longer be found share the single key "?".
        const std::string addr = c ? c->address : std::string("?");
        const std::string room_key = std::to_string(r->id);
        const auto now = Clock::now();
        // Asked before the password is looked at, so once a limit is reached even the right
        // password is refused. Only failures are noted below, and a missing password counts as
        // one.
        if (!_room_pw_addr.allowed(addr, now) || !_room_pw_room.allowed(room_key, now))
            return refuse("rate_limited", "비밀번호를 여러 번 틀렸어요. 잠시 뒤에 다시 해 주세요");
        const std::string pw = Json::str(m, "pw");
        if (!Json::has(m, "pw") || !Secrets::same(Secrets::digest(pw), r->pw_hash)) {
            _room_pw_addr.note(addr, now);
            _room_pw_room.note(room_key, now);
            return refuse("bad_room_pw", "비밀번호가 맞지 않아요");
        }
    }
    // Leaving the old room may erase rooms, so the id is kept and the pointer fetched anew. The
    // checks above come first so that a refused join does not cost the player their present room.
    const int rid_i = r->id;
    if (p.room) _room_leave(p, false);
    r = _room(rid_i);
    if (!r) return refuse("no_room", "방이 없어요");
    // An invitation is used up by entering. Coming back to a locked room later takes the password
    // or a new invitation.
    r->invited.erase(p.key);
    if (ai_seat >= 0) {
        // The newcomer takes the AI player's seat and plays the host at once.
        if (Match* mt = r->match ? _match(r->match) : nullptr)
            _end_match(*mt, -1, "상대가 들어와 새 경기를 시작해요", "상대가 들어와 새 경기를 시작해요",
                       false);
        r->seats[static_cast<size_t>(ai_seat)] = Seat{p.key, ""};
        p.room = r->id;
        _people_dirty();
        _room_changed(*r);
        // _can_start requires r->match to be 0, so the new match depends on the old one having
        // been ended above.
        if (_can_start(*r)) _start_match(*r);
        return;
    }
    for (Seat& s : r->seats)
        if (s.empty()) {
            s.player = p.key;
            break;
        }
    p.room = r->id;
    _people_dirty();
    _room_changed(*r);
}

// The single way out of a room for a player's own move. Pass tell_lobby as false when the player
// is about to enter another room and would have no use for the lobby.
void Hub::_room_leave(Player& p, bool tell_lobby) {
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) {
        p.room = 0;
        if (tell_lobby) _send_lobby(p);
        return;
    }
    // The match is given up while the player still holds the seat and room. The room is then
    // looked up again, because ending a match runs code that may change it.
    if (Match* mt = p.match ? _match(p.match) : nullptr) {
        const int seat = _seat_of(*mt, p);
        if (seat >= 0 && !mt->ended) _forfeit(*mt, seat, "상대가 방을 나갔어요");
    }
    r = _room(p.room);
    p.room = 0;
    if (r) {
        for (Seat& s : r->seats)
            if (s.player == p.key) s = Seat{};
        // An AI player does not keep a room alive: when the last person goes, a match still
        // attached is ended first and the room is erased.
        if (_people_in(*r) == 0) {
            if (Match* mt = r->match ? _match(r->match) : nullptr)
                _end_match(*mt, -1, "경기 끝", "경기 끝", false);
            _rooms.erase(r->id);
        } else {
            // The leaver's seat is already cleared, so the loop can only find the remaining
            // person, who becomes host.
            if (r->host == p.key)
                for (const Seat& s : r->seats)
                    if (s.player) r->host = s.player;
            _room_changed(*r);
        }
    }
    // Needed for the erased room, which does not pass through _room_changed. After that call the
    // extra mark is absorbed by the pending flag.
    _lobby_dirty();
    _people_dirty();
    if (tell_lobby) _send_lobby(p);
}

void Hub::_room_kick(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "room_kick", msg);
    };
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return refuse("no_room", "방에 있지 않아요");
    if (r->host != p.key) return refuse("not_host", "방장만 내보낼 수 있어요");
    if (r->match) return refuse("playing", "경기 중에는 내보낼 수 없어요");
    if (!Json::get(m, "nick").is_string()) return refuse("bad_field", MSG_FIELD);
    const std::string nick = Json::str(m, "nick");
    for (Seat& s : r->seats) {
        // The name must match exactly what _seat_name shows, with case, unlike _invite. The host's
        // own seat is skipped.
        if (s.empty() || s.player == p.key || _seat_name(s) != nick) continue;
        if (!s.ai_id.empty()) {
            s = Seat{};
            _room_changed(*r);
            return;
        }
        // Looked up before the seat is cleared, since clearing wipes the key.
        Player* q = _player(s.player);
        s = Seat{};
        if (q) {
            q->room = 0;
            _send_to(*q, NSM::room_kicked("방장이 방에서 내보냈어요"));
            // The seat is already empty here, so this lobby shows the new head count. If nothing
            // else changes, the broadcast that follows is identical and is skipped for this
            // player.
            _send_lobby(*q);
        }
        _people_dirty();
        _room_changed(*r);
        return;
    }
    refuse("no_player", "그 사람은 이 방에 없어요");
}

void Hub::_room_set(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "room_set", msg);
    };
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return refuse("no_room", "방에 있지 않아요");
    if (r->host != p.key) return refuse("not_host", "방장만 바꿀 수 있어요");
    if (r->match) return refuse("playing", "경기 중에는 바꿀 수 없어요");
    const Json::Value& s = Json::get(m, "settings");
    // Exactly one setting per request. It is tried on a copy, and the room changes only when it is
    // accepted.
    if (!s.is_object() || s.size() != 1) return refuse("bad_settings", "방 설정이 잘못됐어요");
    NSM::Settings next = r->settings;
    if (!apply_setting(next, s.begin().key(), *s.begin(), _o.min_target))
        return refuse("bad_settings", "방 설정이 잘못됐어요");
    r->settings = next;
    _room_changed(*r);
}

void Hub::_room_start(uint64_t id, Player& p) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "room_start", msg);
    };
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return refuse("no_room", "방에 있지 않아요");
    if (r->host != p.key) return refuse("not_host", "방장만 시작할 수 있어요");
    if (r->match) return refuse("playing", "이미 경기 중이에요");
    if (!_can_start(*r)) return refuse("no_opponent", "상대가 들어오면 시작할 수 있어요");
    bool ai = false;
    for (const Seat& s : r->seats) ai = ai || !s.ai_id.empty();
    // Checked again at the start because the AI player may have been seated long before, while
    // other AI matches took up the limit.
    if (ai && _ai_matches >= _o.ai_matches_max)
        return refuse("ai_busy", "AI 선수가 모두 경기 중이에요. 잠시 뒤에 해 주세요");
    _start_match(*r);
}

void Hub::_invite(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "invite", msg);
    };
    if (p.guest) return refuse("guest", "게스트는 부를 수 없어요");
    if (!Json::get(m, "nick").is_string()) return refuse("bad_field", MSG_FIELD);
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return refuse("no_room", "방에 있을 때 부를 수 있어요");
    // An AI player in the other seat does not make the room full; the guest will take that seat in
    // _room_join.
    if (r->match || _people_in(*r) >= 2) return refuse("full", "지금은 부를 수 없어요");
    const std::string nick = fold(Json::str(m, "nick"));
    for (auto& [k, q] : _players) {
        if (fold(q->nick) != nick || !q->conn) continue;
        if (q.get() == &p) return refuse("self", "나를 부를 수는 없어요");
        if (q->guest) return refuse("guest", "게스트는 부를 수 없어요");
        if (q->room || q->match || q->need_nick) return refuse("busy", "그 사람은 지금 로비에 없어요");
        // Stored by key, not nick. This entry is what lets the player past the room password.
        r->invited.insert(q->key);
        _send_to(*q, NSM::invite(p.nick, r->id, r->title));
        _send(id, NSM::invite_ok(q->nick));
        return;
    }
    refuse("no_player", "그 사람을 찾을 수 없어요");
}

void Hub::_invite_ai(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "invite_ai", msg);
    };
    if (p.guest) return refuse("guest", "게스트는 부를 수 없어요");
    if (!Json::get(m, "ai").is_string()) return refuse("bad_field", MSG_FIELD);
    const AiPersona a = AiPlayers::get_by_id(Json::str(m, "ai"));
    if (a.empty()) return refuse("no_ai", "그런 AI 선수는 없어요");
    if (p.match) return refuse("playing", "경기 중에는 부를 수 없어요");
    if (_ai_matches >= _o.ai_matches_max)
        return refuse("ai_busy", "AI 선수가 모두 경기 중이에요. 잠시 뒤에 해 주세요");
    Room* r = p.room ? _room(p.room) : nullptr;
    if (r && (r->match || _people_in(*r) >= 2)) return refuse("full", "지금은 부를 수 없어요");
    // Without a room, an open one with default settings is made. The AI limit was checked earlier,
    // so a refusal creates no room.
    if (!r) r = &_new_room(p, "", "", NSM::Settings{});
    // Fewer than two people means the caller is alone here and thus the host. The seat without a
    // person may already hold an AI player, who is then replaced. The match itself waits for
    // room_start.
    for (Seat& s : r->seats)
        if (s.player != p.key && s.player == 0) {
            s.ai_id = a.id;
            break;
        }
    _room_changed(*r);
}

void Hub::_chat(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "chat", msg);
    };
    if (p.guest) return refuse("guest", "가입하면 채팅할 수 있어요");
    if (!Json::get(m, "scope").is_string() || !Json::get(m, "text").is_string())
        return refuse("bad_field", MSG_FIELD);
    const std::string scope = Json::str(m, "scope");
    // Line breaks, control characters, bidirectional overrides and zero-width characters never reach the
    // readers (nor their logs).
    const std::string text = NetProtocol::strip(NetProtocol::plain_line(Json::str(m, "text")));
    // Emptiness and length are judged on the cleaned text, so a message made up only of removed
    // characters counts as empty.
    if (text.empty()) return refuse("empty", "할 말을 넣어 주세요");
    if (NetProtocol::code_points(text) > NetProtocol::HELPER_TEXT_MAX)
        return refuse("too_long", "말이 너무 길어요");
    // Encoded once and shared by all receivers. The sender is among them and gets the line back
    // like everyone else.
    const auto line =
        std::make_shared<const std::string>(NetProtocol::encode(NSM::chat(scope, p.nick, text)));
    if (scope == "lobby") {
        if (p.room || p.match) return refuse("scope", "로비에 있을 때만 로비 채팅을 할 수 있어요");
        for (const auto& [k, q] : _players)
            if (q->conn && !q->room && !q->match && !q->need_nick) _send_text(q->conn, line);
        return;
    }
    if (scope != "room") return refuse("bad_field", MSG_FIELD);
    Room* r = p.room ? _room(p.room) : nullptr;
    if (!r) return refuse("scope", "방에 있을 때만 방 채팅을 할 수 있어요");
    // The switch belongs to the room and has no bearing on lobby chat.
    if (!r->settings.chat) return refuse("chat_off", "방장이 채팅을 껐어요");
    for (const Seat& s : r->seats)
        if (Player* q = s.player ? _player(s.player) : nullptr; q && q->conn) _send_text(q->conn, line);
}
