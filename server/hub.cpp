/*
 * Keeps the server's live state (connections, players, rooms and matches) and answers client
 * messages. The post_ methods hand session events to the hub's strand, where that state is read
 * and changed. Slow work leaves it: password hashing goes to _hash_pool and database jobs to the
 * DbWorker thread, and results return through _on_hub. Such jobs carry ids and not pointers,
 * because the connection or player may be gone when they finish. Login, registration and resume
 * end in _entered and then _attach, while a guest goes to _attach directly. _detach and _close
 * lead to _player_gone, except for a player in a running match whose connection closes.
 */
#include "server/hub.h"

#include <algorithm>
#include <cstdio>
#include <future>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "server/secrets.h"

namespace asio = boost::asio;

namespace {

using NSM = NetServerMessages;

// Wall-clock seconds since 1970, because these values are stored in the database and compared
// again after a restart.
int64_t now_sec() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Lowers ASCII letters alone: "Kim99" becomes "kim99". The bytes of a Hangul syllable in UTF-8 lie
// outside A to Z and pass through unchanged.
std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Accepts exactly 64 lower-case hex digits, the text form of 32 bytes. Upper-case digits are
// refused too.
bool is_hex_token(const std::string& t) {
    if (t.size() != 64) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The client's message types; anything else is answered as unknown.
const std::set<std::string>& client_types() {
    // A type listed here that _message does not handle itself falls through to _dispatch_room, so
    // a new type needs an entry here as well as its handler.
    static const std::set<std::string> t{
        "resume",     "ping",           "login",       "register", "guest",       "logout",
        "set_nick",   "delete_account", "stats",       "lobby",    "room_create", "room_join",
        "room_leave", "room_start",     "room_kick",   "room_set", "invite",      "invite_ai",
        "chat",       "helper_ask",     "helper_mode", "shot",     "resign",      "owner_tool"};
    return t;
}

const char* MSG_SERVER = "서버에 문제가 생겼어요. 잠시 뒤에 다시 해 주세요";
const char* MSG_FIELD = "요청 값이 잘못됐어요";
const char* MSG_HASH_BUSY = "서버가 바빠요. 잠시 뒤에 다시 해 주세요";
const char* MSG_NO_GUEST_NAME = "손님 자리가 다 찼어요. 잠시 뒤에 다시 해 주세요";

// Converts fractional seconds for the timers: 1.5 becomes 1500 ms, and a negative value becomes
// zero.
std::chrono::steady_clock::duration secs(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The database thread

bool DbWorker::start(const std::string& path, std::string* err) {
    // The store is opened before the thread exists, so a failure can be returned to the caller
    // directly. From then on the jobs on the thread use the store, until stop has joined it.
    if (!_store.open(path, err)) return false;
    _stop = false;
    _thread = std::thread([this] { _run(); });
    return true;
}

void DbWorker::post(Job job) {
    std::lock_guard<std::mutex> l(_mu);
    // A job posted after the stop is dropped without a word, so a reply that it would have sent
    // never comes.
    if (_stop) return;
    _jobs.push_back(std::move(job));
    _cv.notify_one();
}

void DbWorker::stop() {
    {
        std::lock_guard<std::mutex> l(_mu);
        _stop = true;
        _cv.notify_one();
    }
    // _run empties the queue before it returns, so jobs posted before the stop still reach the
    // store. The store may be closed only after this join.
    if (_thread.joinable()) _thread.join();
    _store.close();
}

void DbWorker::_run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> l(_mu);
            _cv.wait(l, [this] { return _stop || !_jobs.empty(); });
            // An empty queue after the wait means that a stop was asked for. While jobs are left
            // the loop goes on, even when _stop is set.
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        // Runs outside the lock, so a slow query does not hold up post, and a job may itself post
        // another one without locking the mutex twice.
        job(_store);
    }
}

// ---------------------------------------------------------------------------------------------
// Life

Hub::Hub(asio::io_context& ioc, const ServerOptions& options)
    : _ioc(ioc),
      _o(options),
      _strand(asio::make_strand(ioc)),
      _hash_pool(static_cast<size_t>(std::max(1, options.hash_threads))),
      _work_pool(static_cast<size_t>(
          options.workers > 0 ? options.workers
                              : std::max(2, static_cast<int>(std::thread::hardware_concurrency()) - 1))),
      _login_fails(options.login_fail_max, options.login_fail_sec),
      _addr_tries(options.addr_attempts_max, options.addr_sec),
      _room_pw_addr(options.room_pw_fails_addr, options.room_pw_sec),
      _room_pw_room(options.room_pw_fails_room, options.room_pw_sec) {}

Hub::~Hub() { stop(); }

// Waits for one database job that removes old accounts and reserves a block of match numbers. If
// either fails, the database is stopped again and the hub does not start.
bool Hub::start(std::string* err) {
    if (!_db.start(_o.db_path, err)) return false;
    // Match ids keep growing across restarts, so a client never takes a new match for one it still shows.
    struct Opening {
        int64_t block = 0;
        std::string error;
    };
    std::promise<Opening> opening;
    auto got = opening.get_future();
    // Accounts last used before this moment count as inactive; with a limit of 30 days it lies
    // 2,592,000 seconds back.
    const int64_t cutoff = now_sec() - static_cast<int64_t>(_o.inactive_days) * 86400;
    // opening is captured by reference, which works because start blocks on got.get() below until
    // the job has set the value.
    _db.post([&opening, cutoff](Store& s) {
        Opening o;
        s.purge(cutoff, now_sec());
        if (s.failed()) o.error = "오래된 계정을 지우지 못했어요 (" + s.error() + ")";
        if (o.error.empty()) {
            o.block = s.take_block("match_block", 1);
            if (s.failed()) o.error = "경기 번호를 적지 못했어요 (" + s.error() + ")";
        }
        opening.set_value(o);
    });
    const Opening o = got.get();
    if (!o.error.empty()) {
        if (err) *err = o.error;
        _db.stop();
        return false;
    }
    // Block 3 begins at 300001 and block 4 at 400001, which leaves 100000 numbers to a block
    // before it would run into the following one.
    _next_match = o.block * 100000 + 1;
    // Made with the same cost as real password hashes. _login checks against it when the login
    // does not exist, so that answer takes about as long as a wrong password.
    _dummy_hash = Secrets::hash_password("not a password", _o.hash_cost);
    // Every guest name is free: "손님1000" up to four digits.
    const int names = std::clamp(_o.guest_names, 1, 9000);
    _guest_names.clear();
    // Numbers run upwards from 1000; the largest count, 9000, ends at 9999.
    for (int i = 0; i < names; ++i) _guest_names.push_back(1000 + i);
    // The timers are bound to the strand, so their handlers run there, along with the other work
    // on the hub's state.
    _lobby_timer = std::make_unique<asio::steady_timer>(_strand);
    _people_timer = std::make_unique<asio::steady_timer>(_strand);
    _purge_timer = std::make_unique<asio::steady_timer>(_strand);
    _on_hub([this] { _purge_later(); });
    // From here on stop waits for its strand job; after a failed start it does not, since the
    // strand may never run.
    _started = true;
    return true;
}

void Hub::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop.
    if (_stopped) return;
    _stopped = true;
    std::promise<void> done;
    auto f = done.get_future();
    // Matches, timers and sessions belong to the strand, so they are wound down there while this
    // thread waits, for up to five seconds.
    asio::post(_strand, [this, &done] {
        for (auto& [id, mt] : _matches) {
            mt->ended = true;
            if (mt->brain) mt->brain->cancel.store(true);
            if (mt->clock) mt->clock->cancel();
            if (mt->ai_timer) mt->ai_timer->cancel();
        }
        for (auto& [key, p] : _players)
            if (p->grace) p->grace->cancel();
        if (_lobby_timer) _lobby_timer->cancel();
        if (_people_timer) _people_timer->cancel();
        if (_purge_timer) _purge_timer->cancel();
        for (auto& [id, c] : _conns)
            if (c.session) c.session->close_after_sends();
        done.set_value();
    });
    // The strand runs as long as the network threads do; when they are gone already (or never ran, after
    // a failed start), nothing is waiting.
    if (_started && f.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    }
    // The pools are joined before the database stops, because a hash task posts its next step to
    // _db, and a stopped worker drops it.
    _work_pool.join();
    _hash_pool.join();
    _db.stop();
}

void Hub::post_open(std::shared_ptr<Session> s) {
    _on_hub([this, s = std::move(s)]() mutable { _open(std::move(s)); });
}
// Carries the id, as the close, flood and slow events do. The connection is looked up when the
// work runs, so an event for one that has closed meanwhile does nothing.
void Hub::post_message(uint64_t id, Value message) {
    _on_hub([this, id, m = std::move(message)] { _message(id, m); });
}
void Hub::post_close(uint64_t id) {
    _on_hub([this, id] { _close(id); });
}
void Hub::post_flood(uint64_t id) {
    _on_hub([this, id] {
        if (Conn* c = _conn(id)) _log("[서버] 메시지가 너무 많아 연결을 끊음 (" + c->address + ")");
    });
}
void Hub::post_slow(uint64_t id) {
    _on_hub([this, id] {
        if (Conn* c = _conn(id)) _log("[서버] 받는 쪽이 너무 느려 연결을 끊음 (" + c->address + ")");
    });
}

void Hub::_log(const std::string& line) const {
    if (_o.quiet) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Hub::_purge_later() {
    // An interval of zero or less turns the repeated purge off; the one in start still runs.
    if (_stopped || !_purge_timer || _o.purge_every_sec <= 0.0) return;
    _purge_timer->expires_after(secs(_o.purge_every_sec));
    _purge_timer->async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !_stopped) _purge();
    });
}

void Hub::_purge() {
    // Members on the server now are in use, however long ago they entered.
    std::vector<int64_t> in_use;
    for (const auto& [key, p] : _players)
        if (p->account_id > 0) in_use.push_back(p->account_id);
    const int64_t now = now_sec();
    const int64_t cutoff = now - static_cast<int64_t>(_o.inactive_days) * 86400;
    _db.post([this, in_use = std::move(in_use), cutoff, now](Store& s) {
        // The members collected on the strand are passed along to be spared. Their last entry may
        // be older than the cutoff if they have stayed connected for long.
        const int removed = s.purge(cutoff, now, in_use);
        const std::string failure = s.failed() ? s.error() : std::string();
        _on_hub([this, removed, failure] {
            if (!failure.empty()) _log("[서버] 오래된 계정과 토큰을 지우지 못함: " + failure);
            else if (removed > 0) _log("[서버] 오래 쓰지 않은 계정 " + std::to_string(removed) + "개를 지움");
            // The next purge is scheduled when this one has reported back, so two never overlap
            // however long the database takes.
            _purge_later();
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Connections

Hub::Conn* Hub::_conn(uint64_t id) {
    // The pointer is for use at once. After a step that may erase the connection, or a trip
    // through another thread, look it up again by id.
    auto it = _conns.find(id);
    return it == _conns.end() ? nullptr : &it->second;
}

Hub::Player* Hub::_player(uint64_t key) {
    auto it = _players.find(key);
    return it == _players.end() ? nullptr : it->second.get();
}

void Hub::_open(std::shared_ptr<Session> s) {
    if (_stopped) {
        s->drop();
        return;
    }
    if (static_cast<int>(_conns.size()) >= _o.max_connections) {
        s->drop();
        return;
    }
    // Read before s is moved into the Conn below, since s is empty after that.
    const uint64_t id = s->id();
    Conn c;
    c.address = s->address();
    c.session = std::move(s);
    _conns.emplace(id, std::move(c));
    // An atomic copy of the map's size, updated here and in _close, for readers that are not on
    // the strand.
    connections.store(static_cast<int>(_conns.size()));
    _send(id, NSM::hello("carom-server"));
}

void Hub::_close(uint64_t id) {
    auto it = _conns.find(id);
    if (it == _conns.end()) return;
    Player* p = it->second.player;
    _conns.erase(it);
    connections.store(static_cast<int>(_conns.size()));
    if (!p) return;
    // Cleared before the branch below, because _player_gone returns at once for a player who still
    // has a connection. A connection replaced by a second login does not get this far: _entered
    // has already cleared its player.
    p->conn = 0;
    // A player in a running match is kept and goes through _away, so a return can take the seat
    // again. Anyone else is removed at once.
    Match* mt = p->match ? _match(p->match) : nullptr;
    if (mt && !mt->ended) _away(*p);
    else _player_gone(*p, "");
}

// The encoded text is shared and not copied, so one message can go to several connections without
// being encoded for each.
void Hub::_send_text(uint64_t conn, const std::shared_ptr<const std::string>& text) {
    if (Conn* c = _conn(conn); c && c->session) c->session->send(text);
}

void Hub::_send(uint64_t conn, const Message& m) {
    _send_text(conn, std::make_shared<const std::string>(NetProtocol::encode(m)));
}

void Hub::_send_to(const Player& p, const Message& m) {
    // A conn of 0 means the player is away; the message is then dropped and not kept for later.
    if (p.conn) _send(p.conn, m);
}

void Hub::_error(uint64_t conn, const std::string& code, const std::string& for_type,
                 const std::string& msg) {
    _send(conn, NSM::error(code, for_type, msg));
}

void Hub::_message(uint64_t id, const Value& m) {
    Conn* c = _conn(id);
    if (!c) return;
    if (m.empty() || !m.is_object()) {
        _error(id, "bad_message", "", "메시지를 읽을 수 없어요");
        return;
    }
    const std::string t = Json::str(m, "t", "");
    // Accepted without an answer, and before the login check, so a connection that has not entered
    // may send it too.
    if (t == "ping") return;
    if (!client_types().count(t)) {
        // The type comes from the client, so what is echoed back is cut to 40.
        _error(id, "unknown_type", NetProtocol::cut(t, 40), "알 수 없는 요청이에요");
        return;
    }
    // The four ways in come before the player check and are open to a connection that already has
    // a player, which is how one connection changes accounts.
    if (t == "login") return _login(id, *c, m);
    if (t == "register") return _register(id, *c, m);
    if (t == "guest") return _guest(id, *c, m);
    if (t == "resume") return _resume(id, *c, m);
    Player* p = c->player;
    if (!p) {
        _error(id, "not_logged_in", t, "먼저 로그인해 주세요");
        return;
    }
    // These three stand before the nickname check: a member without a nickname must still be able
    // to choose one, log out or delete the account. The requests after it are refused until a
    // nickname is set.
    if (t == "logout") return _logout(id, *c, m);
    if (t == "delete_account") return _delete_account(id, *c, m);
    if (t == "set_nick") return _set_nick(id, *c, m);
    if (p->need_nick) {
        _error(id, "need_nick", t, "먼저 별명을 정해 주세요");
        return;
    }
    if (t == "stats") return _stats(id, *c);
    if (t == "shot") return _shot(id, *p, m);
    if (t == "resign") return _resign(id, *p);
    if (t == "owner_tool") return _owner_tool(id, *p, m);
    if (t == "helper_ask") return _helper_ask(id, *p, m);
    if (t == "helper_mode") return _helper_mode(id, *p, m);
    _dispatch_room(id, *p, t, m);
}

// ---------------------------------------------------------------------------------------------
// Entry: login, registration, guest, resume

bool Hub::_entry_allowed(uint64_t id, Conn& c, const std::string& type) {
    // One entry request at a time per connection. The flag stays up while the database and hash
    // steps run, and each way out that keeps the connection must clear it; _attach does so on
    // success.
    if (c.busy) {
        _error(id, "busy", type, "앞 요청을 처리하는 중이에요");
        return false;
    }
    const auto now = Clock::now();
    // Refused tries return before note, so trying again during a block does not add to the count.
    if (!_addr_tries.allowed(c.address, now)) {
        _error(id, "rate_limited", type, "너무 자주 시도했어요. 잠시 뒤에 다시 해 주세요");
        return false;
    }
    _addr_tries.note(c.address, now);
    return true;
}

// Reserves a place for one password hash, limited over the whole server and per address. A true
// result must be matched by one _hash_done, also on paths where no hash is computed, or the place
// is lost for good.
bool Hub::_hash_slot(uint64_t id, const Conn& c, const std::string& for_type) {
    auto it = _hash_by_addr.find(c.address);
    const int mine = it == _hash_by_addr.end() ? 0 : it->second;
    if (_hash_jobs >= _o.hash_jobs_max || mine >= _o.hash_jobs_per_addr) {
        _error(id, "busy", for_type, MSG_HASH_BUSY);
        return false;
    }
    ++_hash_jobs;
    ++_hash_by_addr[c.address];
    return true;
}

// Takes the address and not the connection, because the place has to be returned even when the
// connection closed during the hash. An address with no jobs left is erased from the map.
void Hub::_hash_done(const std::string& address) {
    --_hash_jobs;
    auto it = _hash_by_addr.find(address);
    if (it != _hash_by_addr.end() && --it->second <= 0) _hash_by_addr.erase(it);
}

// Returns the refusal text, or an empty string when the nickname is free. Name, shown name and id
// of each AI player are compared without regard to ASCII case, so nobody can pass for one of them.
std::string Hub::_reserved_nick(const std::string& nick) {
    const std::string f = fold(nick);
    for (const AiPersona& a : AiPlayers::LIST())
        if (fold(a.name) == f || fold(AiPlayers::shown(a.name)) == f || fold(a.id) == f)
            return "그 별명은 쓸 수 없어요";
    return "";
}

// Runs in four hops: the database finds the account, the hash pool checks the password, the
// database stores a new token, and the strand completes the entry. An answer may come from any of
// them, so each must settle the busy flag, the hash place and the failure count.
void Hub::_login(uint64_t id, Conn& c, const Value& m) {
    if (!Json::get(m, "login").is_string() || !Json::get(m, "pw").is_string()) {
        _error(id, "bad_field", "login", MSG_FIELD);
        return;
    }
    if (!_entry_allowed(id, c, "login")) return;
    const std::string login = NetProtocol::strip(Json::str(m, "login"));
    const std::string pw = Json::str(m, "pw");
    // Failures are counted under the folded login, so "Kim" and "kim" share one count.
    const std::string key = fold(login);
    const auto now = Clock::now();
    if (!_login_fails.allowed(key, now)) {
        _error(id, "rate_limited", "login", "비밀번호를 여러 번 틀렸어요. 잠시 뒤에 다시 해 주세요");
        return;
    }
    // Input that cannot be a valid login counts as a failure and gets the same answer as a wrong
    // password, but costs no hash.
    if (!NetProtocol::check_login(login).empty() || pw.empty() ||
        NetProtocol::code_points(pw) > NetProtocol::PW_MAX) {
        _login_fails.note(key, now);
        _error(id, "bad_login", "login", "아이디나 비밀번호가 맞지 않아요");
        return;
    }
    if (!_hash_slot(id, c, "login")) return;
    // The attempt counts as a failure from the moment it starts, so guesses sent at once cannot pass the
    // limit while their hashes run; one that turns out right (or never got to the password) takes its
    // count back.
    _login_fails.note(key, now);
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    const std::string addr = c.address;
    // For failures of the server's own: the attempt is taken off the failure count, so a broken
    // database does not lock a member out, and the connection may try again.
    const auto server_error = [this, id, key] {
        _login_fails.take_back(key);
        if (Conn* c = _conn(id)) {
            c->busy = false;
            _error(id, "server", "login", MSG_SERVER);
        }
    };
    _db.post([this, id, login, pw, key, addr, server_error](Store& s) {
        std::optional<Store::Account> a = s.find_login(login);
        if (s.failed()) {
            _log("[서버] 데이터베이스 오류 (로그인): " + s.error());
            _on_hub([this, addr, server_error] {
                // No hash will run on this path, so its place is returned here.
                _hash_done(addr);
                server_error();
            });
            return;
        }
        asio::post(_hash_pool, [this, id, a = std::move(a), pw, key, addr, server_error]() {
            // For an unknown login the dummy check runs for its time alone; the comma operator
            // throws its result away and yields false.
            const bool ok = a ? Secrets::verify_password(a->pw_hash, pw)
                              : (Secrets::verify_password(_dummy_hash, pw), false);
            // The place is returned as soon as the hash is done, before the token is stored, so a
            // slow database does not keep it occupied.
            _on_hub([this, addr] { _hash_done(addr); });
            // The failure noted at the start stays counted here; a wrong password has no
            // take_back.
            if (!ok) {
                _on_hub([this, id] {
                    if (Conn* c = _conn(id)) {
                        c->busy = false;
                        _error(id, "bad_login", "login", "아이디나 비밀번호가 맞지 않아요");
                    }
                });
                return;
            }
            _db.post([this, id, acc = *a, key, server_error](Store& s) {
                Entry e;
                e.account = acc;
                e.token = Secrets::new_token();
                const int64_t now = now_sec();
                bool stored =
                    s.add_token(Secrets::digest(e.token), acc.id, now + int64_t(_o.token_days) * 86400);
                if (stored) {
                    s.touch(acc.id, now);  // a failure here only delays the purge: members online are kept
                    e.profile = s.profile(acc);
                    stored = !s.failed();
                }
                if (!stored) _log("[서버] 데이터베이스 오류 (로그인): " + s.error());
                _on_hub([this, id, e = std::move(e), stored, key, server_error]() mutable {
                    if (!stored) return server_error();
                    // Done even when the connection has closed meanwhile, since the password was
                    // right.
                    _login_fails.take_back(key);
                    if (_conn(id)) _entered(id, std::move(e));
                });
            });
        });
    });
}

void Hub::_register(uint64_t id, Conn& c, const Value& m) {
    // Login and password must be strings. The fields in the next loop may be missing, but if
    // present they must be strings as well.
    for (const char* k : {"login", "pw"})
        if (!Json::get(m, k).is_string()) {
            _error(id, "bad_field", "register", MSG_FIELD);
            return;
        }
    for (const char* k : {"nick", "invite", "code", "helper_mode"})
        if (Json::has(m, k) && !Json::get(m, k).is_string()) {
            _error(id, "bad_field", "register", MSG_FIELD);
            return;
        }
    if (!_entry_allowed(id, c, "register")) return;
    const std::string login = NetProtocol::strip(Json::str(m, "login"));
    const std::string pw = Json::str(m, "pw");
    const std::string nick = NetProtocol::strip(Json::str(m, "nick"));
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "register", msg);
    };
    // The cheap checks come first, so a request that is bound to be refused takes no hash place.
    if (std::string e = NetProtocol::check_login(login); !e.empty()) return refuse("bad_login_id", e);
    if (std::string e = NetProtocol::check_password(pw); !e.empty()) return refuse("bad_password", e);
    if (!nick.empty()) {
        if (std::string e = NetProtocol::check_nick(nick); !e.empty()) return refuse("bad_nick", e);
        if (fold(nick) == fold(login)) return refuse("bad_nick", "별명은 아이디와 달라야 해요");
        if (std::string e = _reserved_nick(nick); !e.empty()) return refuse("bad_nick", e);
    }
    if (!Json::boolean(m, "age14", false)) return refuse("age", "만 14세 이상만 가입할 수 있어요");
    const std::string invite = NetProtocol::strip(Json::str(m, "invite"));
    // Comparing digests gives both sides the same length, whatever was typed. An empty invite_code
    // setting means that no invitation is needed.
    if (!_o.invite_code.empty() && !Secrets::same(Secrets::digest(invite), Secrets::digest(_o.invite_code)))
        return refuse("bad_invite", "초대 코드가 맞지 않아요");
    const std::string code = NetProtocol::strip(Json::str(m, "code"));
    bool is_operator = false;
    if (!code.empty()) {
        // Here an empty setting works the other way round: with no operator_code configured, every
        // code is refused. A request without a code registers an ordinary member.
        if (_o.operator_code.empty() ||
            !Secrets::same(Secrets::digest(code), Secrets::digest(_o.operator_code)))
            return refuse("bad_code", "가입 코드가 맞지 않아요");
        is_operator = true;
    }
    if (!_hash_slot(id, c, "register")) return;
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    const std::string addr = c.address;
    // The hash comes before the database, unlike in _login, because there is no stored hash to
    // fetch. The plain password goes no further than this task.
    asio::post(_hash_pool, [this, id, login, pw, nick, is_operator, addr] {
        const std::string hash = Secrets::hash_password(pw, _o.hash_cost);
        _on_hub([this, addr] { _hash_done(addr); });
        _db.post([this, id, login, nick, is_operator, hash](Store& s) {
            std::string code, msg;
            Entry e;
            // Records the refusal instead of sending it, since this runs on the database thread.
            // An empty code after the steps below means success.
            const auto refuse = [&](const char* c, const char* m) { code = c, msg = m; };
            // A database error is the server's, never a taken login or nickname.
            const auto broken = [&] {
                if (!s.failed()) return false;
                _log("[서버] 데이터베이스 오류 (가입): " + s.error());
                refuse("server", MSG_SERVER);
                return true;
            };
            // Called on the spot, so a return inside skips the remaining steps but still reaches
            // the _on_hub below, which answers the client and clears busy.
            [&] {
                if (hash.empty()) return refuse("server", MSG_SERVER);
                const bool login_taken = s.find_login(login).has_value();
                // Asked right after each query and before its result is used, because a failed
                // query could otherwise look like a free or a taken name.
                if (broken()) return;
                if (login_taken) return refuse("login_taken", "이미 있는 아이디예요");
                const bool nick_taken = !nick.empty() && s.nick_taken(nick);
                if (broken()) return;
                if (nick_taken) return refuse("nick_taken", "이미 쓰는 별명이에요");
                const int64_t now = now_sec();
                e.token = Secrets::new_token();
                // The account and its first token are written together: never one without the other.
                const Store::NewToken token{Secrets::digest(e.token), now + int64_t(_o.token_days) * 86400};
                const int64_t acc = s.create_account(login, nick, hash, is_operator, now, nullptr, &token);
                if (broken()) return;
                // An id of 0 leaves a empty, which is reported as a name already in use.
                std::optional<Store::Account> a = acc ? s.find_id(acc) : std::nullopt;
                if (broken()) return;
                if (!a) return refuse("login_taken", "이미 있는 아이디나 별명이에요");
                e.account = *a;
                e.profile = s.profile(*a);
                // Turns a failed profile read into a server error. The account and token exist by
                // then, so the member can still log in normally.
                broken();
            }();
            _on_hub([this, id, code, msg, e = std::move(e)]() mutable {
                Conn* c = _conn(id);
                if (!c) return;
                if (!code.empty()) {
                    c->busy = false;
                    _error(id, code, "register", msg);
                    return;
                }
                _log("[서버] 새 계정 " + std::to_string(e.account.id) +
                     (e.account.is_operator ? " (운영자)" : ""));
                _entered(id, std::move(e));
            });
        });
    });
}

void Hub::_resume(uint64_t id, Conn& c, const Value& m) {
    if (!Json::get(m, "token").is_string()) {
        _error(id, "bad_token", "resume", "다시 로그인해 주세요");
        return;
    }
    if (!_entry_allowed(id, c, "resume")) return;
    const std::string token = Json::str(m, "token");
    // A malformed token is refused before it reaches the database, with the same answer as an
    // unknown one.
    if (!is_hex_token(token)) {
        _error(id, "bad_token", "resume", "다시 로그인해 주세요");
        return;
    }
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    _db.post([this, id, token](Store& s) {
        const int64_t now = now_sec();
        // Passes on a new expiry counted from now, so a token that is used keeps being valid; with
        // 30 token days it moves to 2,592,000 seconds ahead.
        std::optional<int64_t> acc =
            s.use_token(Secrets::digest(token), now, now + int64_t(_o.token_days) * 86400);
        // A database error is no answer about the token: the client must keep it for another try.
        bool broken = s.failed();
        std::optional<Store::Account> a = acc ? s.find_id(*acc) : std::nullopt;
        broken = broken || s.failed();
        Entry e;
        if (a) {
            s.touch(a->id, now);
            e.account = *a;
            // The client gets back the token it sent; no new one is made on a resume.
            e.token = token;
            e.profile = s.profile(*a);
            broken = broken || s.failed();
        }
        if (broken) _log("[서버] 데이터베이스 오류 (다시 접속): " + s.error());
        _on_hub([this, id, ok = a.has_value(), broken, e = std::move(e)]() mutable {
            Conn* c = _conn(id);
            if (!c) return;
            if (broken || !ok) {
                c->busy = false;
                if (broken) _error(id, "server", "resume", MSG_SERVER);
                else _error(id, "bad_token", "resume", "다시 로그인해 주세요");
                return;
            }
            _entered(id, std::move(e));
        });
    });
}

// Picks a random free number and fills its gap with the last one, so nothing has to shift. From
// 1000, 1001, 1002 with i = 0, the result is 1000 and the list becomes 1002, 1001. Zero means none
// is free.
int Hub::_take_guest_name() {
    if (_guest_names.empty()) return 0;
    const size_t i = Secrets::uniform(static_cast<uint32_t>(_guest_names.size()));
    std::swap(_guest_names[i], _guest_names.back());
    const int number = _guest_names.back();
    _guest_names.pop_back();
    return number;
}

void Hub::_guest(uint64_t id, Conn& c, const Value& m) {
    if (!Json::boolean(m, "age14", false)) {
        _error(id, "age", "guest", "만 14세 이상만 들어올 수 있어요");
        return;
    }
    if (!_entry_allowed(id, c, "guest")) return;
    // A guest entering again gives the old name up first.
    if (c.player && c.player->guest) _detach(id, c);
    const int number = _take_guest_name();
    if (!number) {
        _error(id, "busy", "guest", MSG_NO_GUEST_NAME);
        return;
    }
    // A member is detached only now that a guest name is in hand, so running out of names leaves
    // the member logged in.
    if (c.player) _detach(id, c);
    auto p = std::make_unique<Player>();
    // Members use their account id as key. Guests count upwards from GUEST_BASE, so a new guest
    // does not get the key of one who has left.
    p->key = GUEST_BASE + ++_next_guest;
    p->guest = true;
    p->guest_name = number;
    p->nick = std::string(NetProtocol::GUEST_PREFIX) + std::to_string(number);
    p->profile.nick = p->nick;
    // Taken before p is moved into the map. The Player stays at the same address, because just its
    // owner changes.
    Player& ref = *p;
    _players.emplace(p->key, std::move(p));
    c.helper_mode = "normal";
    _attach(id, ref, "");
}

void Hub::_entered(uint64_t id, Entry e) {
    Conn* c = _conn(id);
    if (!c) return;
    const uint64_t key = static_cast<uint64_t>(e.account.id);
    if (c->player && c->player->key != key) _detach(id, *c);
    // A player who is still held, for example during the time allowed for coming back to a match,
    // is reused with room and match. Otherwise a new one is made under the account id.
    Player* p = _player(key);
    if (!p) {
        auto np = std::make_unique<Player>();
        np->key = key;
        p = np.get();
        _players.emplace(key, std::move(np));
    }
    p->account_id = e.account.id;
    p->login = e.account.login;
    p->nick = e.account.nick;
    p->need_nick = e.account.nick.empty();
    p->nick_changed = e.account.nick_changed;
    p->is_operator = e.account.is_operator;
    p->profile = e.profile;
    c = _conn(id);
    if (p->conn && p->conn != id) {
        // A second login of the same account: the first connection is told and closed.
        const uint64_t old = p->conn;
        if (Conn* oc = _conn(old)) {
            _send(old, NSM::kicked("다른 곳에서 들어왔어요"));
            // Cleared before the old session closes, so its _close finds no player and does not
            // remove the one now speaking through the new connection.
            oc->player = nullptr;
            if (oc->session) oc->session->close_after_sends();
        }
        p->conn = 0;
    }
    // Remembered so that _logout can drop this token even when the client does not name it.
    c->token_hash = e.token.empty() ? std::string() : Secrets::digest(e.token);
    _attach(id, *p, e.token);
}

// The last step for guests and members alike: it ties player and connection together in both
// directions, then sends what the client has to show. auth_ok goes out before the match, room or
// lobby.
void Hub::_attach(uint64_t id, Player& p, const std::string& token) {
    Conn* c = _conn(id);
    if (!c) return;
    if (c->player && c->player != &p) _detach(id, *c);
    c->player = &p;
    c->busy = false;
    p.conn = id;
    p.lobby_head.reset();  // a new connection has been sent no lobby yet
    p.lobby_profile.clear();
    // The request for "owner" was noted on the connection before the account was known; it is
    // granted to operators and becomes "normal" for others.
    p.helper_mode = p.is_operator && c->helper_mode == "owner" ? "owner" : "normal";
    if (p.grace) {
        p.grace->cancel();
        p.grace.reset();
    }
    _send(id, NSM::auth_ok(token, p.login, p.guest, p.nick, p.need_nick, NSM::profile(p.profile)));
    _send(id, _helper_status());
    _people_dirty();
    _lobby_dirty();
    _helper_status_changed();
    // A member without a nickname gets nothing further yet; _set_nick sends the room or lobby once
    // the first nickname is stored.
    if (p.need_nick) return;
    // Holds the result of a match that ended while the player was away. It is sent once and then
    // cleared.
    if (p.missed_end) {
        _send_text(id, std::make_shared<const std::string>(*p.missed_end));
        p.missed_end.reset();
    }
    if (Match* mt = p.match ? _match(p.match) : nullptr) {
        const int seat = _seat_of(*mt, p);
        // Clears the away mark and tells the opponent, who sits at 1 - seat. The match is sent
        // again below even when the seat was not marked away.
        if (seat >= 0 && mt->away[static_cast<size_t>(seat)]) {
            mt->away[static_cast<size_t>(seat)] = false;
            const Seat& other = mt->seats[static_cast<size_t>(1 - seat)];
            if (Player* o = other.player ? _player(other.player) : nullptr)
                _send_to(*o, NSM::opponent_back());
        }
        if (seat >= 0) _send_match_start(*mt, seat, true);
        if (p.room) _send_room(p);
        return;
    }
    if (p.room) _send_room(p);
    else _send_lobby(p);
}

void Hub::_detach(uint64_t id, Conn& c) {
    Player* p = c.player;
    c.player = nullptr;
    c.token_hash.clear();
    if (!p) return;
    // Another connection may have taken the player over already; its link must stay, and
    // _player_gone then leaves the player alone.
    if (p->conn == id) p->conn = 0;
    _player_gone(*p, "상대가 나갔어요");
}

// Ends a player's stay: a running match is forfeited, the room is left, and a guest's number
// returns to the pool. The Player is destroyed in here, so the caller must not use the reference
// afterwards.
void Hub::_player_gone(Player& p, const std::string& why) {
    if (p.conn) return;  // another connection speaks for this player now
    if (Match* mt = p.match ? _match(p.match) : nullptr) {
        const int seat = _seat_of(*mt, p);
        if (seat >= 0 && !mt->ended) _forfeit(*mt, seat, why.empty() ? "상대가 나갔어요" : why);
    }
    p.match = 0;
    if (p.room) _room_leave(p, false);
    if (p.grace) p.grace->cancel();
    if (p.guest_name) _guest_names.push_back(p.guest_name);
    // Copied first, because erasing through p.key would refer to a field of the object being
    // destroyed.
    const uint64_t key = p.key;
    _players.erase(key);
    _people_dirty();
    _lobby_dirty();
    _helper_status_changed();
}

// ---------------------------------------------------------------------------------------------
// Account requests

void Hub::_logout(uint64_t id, Conn& c, const Value& m) {
    Player* p = c.player;
    if (p && !p->guest) {
        // The token this connection entered with goes in any case, and the one the message names with it.
        std::vector<std::string> hashes;
        if (!c.token_hash.empty()) hashes.push_back(c.token_hash);
        const std::string token = Json::get(m, "token").is_string() ? Json::str(m, "token") : std::string();
        if (is_hex_token(token) && Secrets::digest(token) != c.token_hash)
            hashes.push_back(Secrets::digest(token));
        const int64_t acc = p->account_id;
        if (!hashes.empty())
            _db.post([this, hashes, acc](Store& s) {
                for (const std::string& h : hashes)
                    if (!s.drop_token(h, acc)) _log("[서버] 로그아웃한 토큰을 지우지 못함: " + s.error());
            });
    }
    _send(id, NSM::logged_out());
    // The player goes, but the connection stays open and may enter again.
    _detach(id, c);
}

void Hub::_set_nick(uint64_t id, Conn& c, const Value& m) {
    Player* p = c.player;
    if (p->guest) {
        _error(id, "guest", "set_nick", "게스트는 별명을 바꿀 수 없어요");
        return;
    }
    if (!Json::get(m, "nick").is_string()) {
        _error(id, "bad_field", "set_nick", MSG_FIELD);
        return;
    }
    const std::string nick = NetProtocol::strip(Json::str(m, "nick"));
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "set_nick", msg);
    };
    if (std::string e = NetProtocol::check_nick(nick); !e.empty()) return refuse("bad_nick", e);
    if (fold(nick) == fold(p->login)) return refuse("bad_nick", "별명은 아이디와 달라야 해요");
    if (std::string e = _reserved_nick(nick); !e.empty()) return refuse("bad_nick", e);
    const int64_t now = now_sec();
    // The first nickname is free of the wait, as is a change when nick_changed is 0. With a
    // setting of 86400, a change made 3600 seconds ago is refused.
    if (!p->need_nick && p->nick_changed > 0 &&
        static_cast<double>(now - p->nick_changed) < _o.nick_change_sec)
        return refuse("nick_wait", "별명은 하루에 한 번 바꿀 수 있어요");
    if (nick == p->nick) return refuse("bad_nick", "지금 쓰는 별명이에요");
    const uint64_t key = p->key;
    const int64_t acc = p->account_id;
    _db.post([this, id, key, acc, nick, now](Store& s) {
        std::string code, msg;
        NSM::Profile prof;
        bool have_prof = false;
        // The order matters: the nickname is written only if it is free and the check itself did
        // not fail. When set_nick returns false without a database error, the name is reported as
        // taken.
        if (s.nick_taken(nick, acc) || s.failed() || !s.set_nick(acc, nick, now)) {
            if (s.failed()) {
                _log("[서버] 데이터베이스 오류 (별명): " + s.error());
                code = "server", msg = MSG_SERVER;
            } else {
                code = "nick_taken", msg = "이미 쓰는 별명이에요";
            }
        } else {
            if (auto a = s.find_id(acc)) prof = s.profile(*a);
            // The nickname is changed; a profile that cannot be read leaves the one held.
            have_prof = !s.failed();
            if (!have_prof) _log("[서버] 데이터베이스 오류 (별명): " + s.error());
        }
        _on_hub([this, id, key, nick, now, code, msg, prof, have_prof] {
            Player* p = _player(key);
            if (!code.empty()) {
                // The error goes to the connection that asked, if it still speaks for this player;
                // a later login is not told about a request it never made.
                if (p && p->conn == id) _error(id, code, "set_nick", msg);
                return;
            }
            if (!p) return;
            const bool first = p->need_nick;
            p->nick = nick;
            p->need_nick = false;
            p->nick_changed = now;
            if (have_prof) p->profile = prof;
            p->profile.nick = nick;
            _send_to(*p, NSM::nick_ok(nick, NSM::profile(p->profile)));
            // The first nickname completes the entry that _attach cut short, so the room or lobby
            // follows now. A later change just refreshes the room the player is in.
            if (first) {
                if (p->room) _send_room(*p);
                else _send_lobby(*p);
            } else if (Room* r = p->room ? _room(p->room) : nullptr) {
                _room_changed(*r);
            }
            _people_dirty();
        });
    });
}

void Hub::_delete_account(uint64_t id, Conn& c, const Value& m) {
    Player* p = c.player;
    if (p->guest) {
        _error(id, "guest", "delete_account", "게스트 계정은 지울 것이 없어요");
        return;
    }
    if (!Json::get(m, "pw").is_string()) {
        _error(id, "bad_field", "delete_account", MSG_FIELD);
        return;
    }
    if (c.busy) {
        _error(id, "busy", "delete_account", "앞 요청을 처리하는 중이에요");
        return;
    }
    // The password is checked again before deleting, which costs a hash. Each path from here on
    // must return the place through _hash_done.
    if (!_hash_slot(id, c, "delete_account")) return;
    c.busy = true;
    const std::string pw = Json::str(m, "pw");
    const int64_t acc = p->account_id;
    const std::string addr = c.address;
    _db.post([this, id, acc, pw, addr](Store& s) {
        std::optional<Store::Account> a = s.find_id(acc);
        if (s.failed()) {
            _log("[서버] 데이터베이스 오류 (계정 지우기): " + s.error());
            _on_hub([this, id, addr] {
                _hash_done(addr);
                if (Conn* c = _conn(id)) {
                    c->busy = false;
                    _error(id, "server", "delete_account", MSG_SERVER);
                }
            });
            return;
        }
        asio::post(_hash_pool, [this, id, a = std::move(a), pw, addr] {
            // An account that has disappeared meanwhile fails the same way as a wrong password.
            const bool ok = a && Secrets::verify_password(a->pw_hash, pw);
            _on_hub([this, addr] { _hash_done(addr); });
            if (!ok) {
                _on_hub([this, id] {
                    if (Conn* c = _conn(id)) {
                        c->busy = false;
                        _error(id, "bad_password", "delete_account", "비밀번호가 맞지 않아요");
                    }
                });
                return;
            }
            _db.post([this, id, acc = a->id](Store& s) {
                const bool done = s.delete_account(acc);
                _on_hub([this, id, done, acc] {
                    Conn* c = _conn(id);
                    if (!c) return;
                    c->busy = false;
                    if (!done) {
                        _error(id, "server", "delete_account", MSG_SERVER);
                        return;
                    }
                    _log("[서버] 계정 지움 " + std::to_string(acc));
                    _send(id, NSM::account_deleted());
                    // The account's matches must not be recorded any more: it is gone.
                    if (c->player) c->player->account_id = 0;
                    _detach(id, *c);
                });
            });
        });
    });
}

void Hub::_stats(uint64_t id, Conn& c) {
    Player* p = c.player;
    if (p->guest) {
        _error(id, "guest", "stats", "게스트는 기록이 남지 않아요");
        return;
    }
    const uint64_t key = p->key;
    const int64_t acc = p->account_id;
    _db.post([this, id, key, acc](Store& s) {
        std::optional<Store::Account> a = s.find_id(acc);
        NSM::Profile prof;
        if (a) prof = s.profile(*a);
        // A missing account and a failed read both end as a server error, so a half-read profile
        // is not shown.
        const bool ok = a.has_value() && !s.failed();
        if (s.failed()) _log("[서버] 데이터베이스 오류 (기록): " + s.error());
        _on_hub([this, id, key, ok, prof] {
            Player* p = _player(key);
            // The answer is dropped when the player has left or now speaks through another
            // connection.
            if (!p || p->conn != id) return;
            if (!ok) {
                _error(id, "server", "stats", MSG_SERVER);
                return;
            }
            p->profile = prof;
            _send(id, NSM::stats(NSM::profile(prof, false), true));
        });
    });
}
