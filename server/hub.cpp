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

int64_t now_sec() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_hex_token(const std::string& t) {
    if (t.size() != 64) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The client's message types; anything else is answered as unknown.
const std::set<std::string>& client_types() {
    static const std::set<std::string> t{
        "resume",     "ping",           "login",       "register", "guest",       "logout",
        "set_nick",   "delete_account", "stats",       "lobby",    "room_create", "room_join",
        "room_leave", "room_start",     "room_kick",   "room_set", "invite",      "invite_ai",
        "chat",       "helper_ask",     "helper_mode", "shot",     "resign",      "owner_tool"};
    return t;
}

const char* MSG_SERVER = "서버에 문제가 생겼어요. 잠시 뒤에 다시 해 주세요";
const char* MSG_FIELD = "요청 값이 잘못됐어요";

}  // namespace

// ---------------------------------------------------------------------------------------------
// The database thread

bool DbWorker::start(const std::string& path, std::string* err) {
    if (!_store.open(path, err)) return false;
    _stop = false;
    _thread = std::thread([this] { _run(); });
    return true;
}

void DbWorker::post(Job job) {
    std::lock_guard<std::mutex> l(_mu);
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
    if (_thread.joinable()) _thread.join();
    _store.close();
}

void DbWorker::_run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> l(_mu);
            _cv.wait(l, [this] { return _stop || !_jobs.empty(); });
            if (_jobs.empty()) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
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
      _addr_tries(options.addr_attempts_max, options.addr_sec) {}

Hub::~Hub() { stop(); }

bool Hub::start(std::string* err) {
    if (!_db.start(_o.db_path, err)) return false;
    // Match ids keep growing across restarts, so a client never takes a new match for one it still shows.
    std::promise<int64_t> block;
    auto got = block.get_future();
    const int64_t cutoff = now_sec() - static_cast<int64_t>(_o.inactive_days) * 86400;
    _db.post([&block, cutoff](Store& s) {
        s.purge(cutoff, now_sec());
        block.set_value(s.take_block("match_block", 1));
    });
    _next_match = got.get() * 100000 + 1;
    _dummy_hash = Secrets::hash_password("not a password", _o.hash_cost);
    _lobby_timer = std::make_unique<asio::steady_timer>(_strand);
    _people_timer = std::make_unique<asio::steady_timer>(_strand);
    return true;
}

void Hub::stop() {
    if (_stopped) return;
    _stopped = true;
    std::promise<void> done;
    auto f = done.get_future();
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
        for (auto& [id, c] : _conns)
            if (c.session) c.session->close_after_sends();
        done.set_value();
    });
    // The strand runs as long as the network threads do; when they are gone already, nothing is waiting.
    if (f.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    }
    _work_pool.join();
    _hash_pool.join();
    _db.stop();
}

void Hub::post_open(std::shared_ptr<Session> s) {
    _on_hub([this, s = std::move(s)]() mutable { _open(std::move(s)); });
}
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

// ---------------------------------------------------------------------------------------------
// Connections

Hub::Conn* Hub::_conn(uint64_t id) {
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
    const uint64_t id = s->id();
    Conn c;
    c.address = s->address();
    c.session = std::move(s);
    _conns.emplace(id, std::move(c));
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
    p->conn = 0;
    Match* mt = p->match ? _match(p->match) : nullptr;
    if (mt && !mt->ended) _away(*p);
    else _player_gone(*p, "");
}

void Hub::_send_text(uint64_t conn, const std::shared_ptr<const std::string>& text) {
    if (Conn* c = _conn(conn); c && c->session) c->session->send(text);
}

void Hub::_send(uint64_t conn, const Message& m) {
    _send_text(conn, std::make_shared<const std::string>(NetProtocol::encode(m)));
}

void Hub::_send_to(const Player& p, const Message& m) {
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
    if (t == "ping") return;
    if (!client_types().count(t)) {
        _error(id, "unknown_type", NetProtocol::cut(t, 40), "알 수 없는 요청이에요");
        return;
    }
    if (t == "login") return _login(id, *c, m);
    if (t == "register") return _register(id, *c, m);
    if (t == "guest") return _guest(id, *c, m);
    if (t == "resume") return _resume(id, *c, m);
    Player* p = c->player;
    if (!p) {
        _error(id, "not_logged_in", t, "먼저 로그인해 주세요");
        return;
    }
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
    if (c.busy) {
        _error(id, "busy", type, "앞 요청을 처리하는 중이에요");
        return false;
    }
    const auto now = Clock::now();
    if (!_addr_tries.allowed(c.address, now)) {
        _error(id, "rate_limited", type, "너무 자주 시도했어요. 잠시 뒤에 다시 해 주세요");
        return false;
    }
    _addr_tries.note(c.address, now);
    return true;
}

std::string Hub::_reserved_nick(const std::string& nick) {
    const std::string f = fold(nick);
    for (const AiPersona& a : AiPlayers::LIST())
        if (fold(a.name) == f || fold(AiPlayers::shown(a.name)) == f || fold(a.id) == f)
            return "그 별명은 쓸 수 없어요";
    return "";
}

void Hub::_login(uint64_t id, Conn& c, const Value& m) {
    if (!Json::get(m, "login").is_string() || !Json::get(m, "pw").is_string()) {
        _error(id, "bad_field", "login", MSG_FIELD);
        return;
    }
    if (!_entry_allowed(id, c, "login")) return;
    const std::string login = NetProtocol::strip(Json::str(m, "login"));
    const std::string pw = Json::str(m, "pw");
    const std::string key = fold(login);
    const auto now = Clock::now();
    if (!_login_fails.allowed(key, now)) {
        _error(id, "rate_limited", "login", "비밀번호를 여러 번 틀렸어요. 잠시 뒤에 다시 해 주세요");
        return;
    }
    if (!NetProtocol::check_login(login).empty() || pw.empty() ||
        NetProtocol::code_points(pw) > NetProtocol::PW_MAX) {
        _login_fails.note(key, now);
        _error(id, "bad_login", "login", "아이디나 비밀번호가 맞지 않아요");
        return;
    }
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    _db.post([this, id, login, pw, key](Store& s) {
        std::optional<Store::Account> a = s.find_login(login);
        asio::post(_hash_pool, [this, id, a = std::move(a), pw, key]() {
            const bool ok = a ? Secrets::verify_password(a->pw_hash, pw)
                              : (Secrets::verify_password(_dummy_hash, pw), false);
            if (!ok) {
                _on_hub([this, id, key] {
                    _login_fails.note(key, Clock::now());
                    if (Conn* c = _conn(id)) {
                        c->busy = false;
                        _error(id, "bad_login", "login", "아이디나 비밀번호가 맞지 않아요");
                    }
                });
                return;
            }
            _db.post([this, id, acc = *a, key](Store& s) {
                Entry e;
                e.account = acc;
                e.token = Secrets::new_token();
                const int64_t now = now_sec();
                const bool stored =
                    s.add_token(Secrets::digest(e.token), acc.id, now + int64_t(_o.token_days) * 86400);
                s.touch(acc.id, now);
                e.profile = s.profile(acc);
                _on_hub([this, id, e = std::move(e), stored, key]() mutable {
                    _login_fails.clear(key);
                    Conn* c = _conn(id);
                    if (!c) return;
                    if (!stored) {
                        c->busy = false;
                        _error(id, "server", "login", MSG_SERVER);
                        return;
                    }
                    _entered(id, std::move(e));
                });
            });
        });
    });
}

void Hub::_register(uint64_t id, Conn& c, const Value& m) {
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
    if (std::string e = NetProtocol::check_login(login); !e.empty()) return refuse("bad_login_id", e);
    if (std::string e = NetProtocol::check_password(pw); !e.empty()) return refuse("bad_password", e);
    if (!nick.empty()) {
        if (std::string e = NetProtocol::check_nick(nick); !e.empty()) return refuse("bad_nick", e);
        if (fold(nick) == fold(login)) return refuse("bad_nick", "별명은 아이디와 달라야 해요");
        if (std::string e = _reserved_nick(nick); !e.empty()) return refuse("bad_nick", e);
    }
    if (!Json::boolean(m, "age14", false)) return refuse("age", "만 14세 이상만 가입할 수 있어요");
    const std::string invite = NetProtocol::strip(Json::str(m, "invite"));
    if (!_o.invite_code.empty() && !Secrets::same(Secrets::digest(invite), Secrets::digest(_o.invite_code)))
        return refuse("bad_invite", "초대 코드가 맞지 않아요");
    const std::string code = NetProtocol::strip(Json::str(m, "code"));
    bool is_operator = false;
    if (!code.empty()) {
        if (_o.operator_code.empty() ||
            !Secrets::same(Secrets::digest(code), Secrets::digest(_o.operator_code)))
            return refuse("bad_code", "가입 코드가 맞지 않아요");
        is_operator = true;
    }
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    asio::post(_hash_pool, [this, id, login, pw, nick, is_operator] {
        const std::string hash = Secrets::hash_password(pw, _o.hash_cost);
        _db.post([this, id, login, nick, is_operator, hash](Store& s) {
            std::string code, msg;
            Entry e;
            if (hash.empty()) code = "server", msg = MSG_SERVER;
            else if (s.find_login(login)) code = "login_taken", msg = "이미 있는 아이디예요";
            else if (!nick.empty() && s.nick_taken(nick)) code = "nick_taken", msg = "이미 쓰는 별명이에요";
            else {
                const int64_t now = now_sec();
                std::string err;
                const int64_t acc = s.create_account(login, nick, hash, is_operator, now, &err);
                std::optional<Store::Account> a = acc ? s.find_id(acc) : std::nullopt;
                if (!a)
                    code = err.empty() ? "login_taken" : "server",
                    msg = err.empty() ? "이미 있는 아이디나 별명이에요" : MSG_SERVER;
                else {
                    e.account = *a;
                    e.token = Secrets::new_token();
                    s.add_token(Secrets::digest(e.token), a->id, now + int64_t(_o.token_days) * 86400);
                    e.profile = s.profile(*a);
                }
            }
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
    if (!is_hex_token(token)) {
        _error(id, "bad_token", "resume", "다시 로그인해 주세요");
        return;
    }
    c.busy = true;
    c.helper_mode = Json::str(m, "helper_mode", "normal");
    _db.post([this, id, token](Store& s) {
        const int64_t now = now_sec();
        std::optional<int64_t> acc =
            s.use_token(Secrets::digest(token), now, now + int64_t(_o.token_days) * 86400);
        std::optional<Store::Account> a = acc ? s.find_id(*acc) : std::nullopt;
        Entry e;
        if (a) {
            s.touch(a->id, now);
            e.account = *a;
            e.token = token;
            e.profile = s.profile(*a);
        }
        _on_hub([this, id, ok = a.has_value(), e = std::move(e)]() mutable {
            Conn* c = _conn(id);
            if (!c) return;
            if (!ok) {
                c->busy = false;
                _error(id, "bad_token", "resume", "다시 로그인해 주세요");
                return;
            }
            _entered(id, std::move(e));
        });
    });
}

std::string Hub::_guest_nick() {
    for (;;) {
        const std::string nick =
            std::string(NetProtocol::GUEST_PREFIX) + std::to_string(1000 + Secrets::uniform(9000));
        bool used = false;
        for (const auto& [k, p] : _players)
            if (p->nick == nick) used = true;
        if (!used) return nick;
        ++_next_guest;
    }
}

void Hub::_guest(uint64_t id, Conn& c, const Value& m) {
    if (!Json::boolean(m, "age14", false)) {
        _error(id, "age", "guest", "만 14세 이상만 들어올 수 있어요");
        return;
    }
    if (c.busy) {
        _error(id, "busy", "guest", "앞 요청을 처리하는 중이에요");
        return;
    }
    if (c.player) _detach(id, c);
    auto p = std::make_unique<Player>();
    p->key = GUEST_BASE + ++_next_guest;
    p->guest = true;
    p->nick = _guest_nick();
    p->profile.nick = p->nick;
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
            oc->player = nullptr;
            if (oc->session) oc->session->close_after_sends();
        }
        p->conn = 0;
    }
    c->token_hash = e.token.empty() ? std::string() : Secrets::digest(e.token);
    _attach(id, *p, e.token);
}

void Hub::_attach(uint64_t id, Player& p, const std::string& token) {
    Conn* c = _conn(id);
    if (!c) return;
    if (c->player && c->player != &p) _detach(id, *c);
    c->player = &p;
    c->busy = false;
    p.conn = id;
    p.lobby_head.reset();  // a new connection has been sent no lobby yet
    p.lobby_profile.clear();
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
    if (p.need_nick) return;
    if (p.missed_end) {
        _send_text(id, std::make_shared<const std::string>(*p.missed_end));
        p.missed_end.reset();
    }
    if (Match* mt = p.match ? _match(p.match) : nullptr) {
        const int seat = _seat_of(*mt, p);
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
    if (p->conn == id) p->conn = 0;
    _player_gone(*p, "상대가 나갔어요");
}

void Hub::_player_gone(Player& p, const std::string& why) {
    if (p.conn) return;  // another connection speaks for this player now
    if (Match* mt = p.match ? _match(p.match) : nullptr) {
        const int seat = _seat_of(*mt, p);
        if (seat >= 0 && !mt->ended) _forfeit(*mt, seat, why.empty() ? "상대가 나갔어요" : why);
    }
    p.match = 0;
    if (p.room) _room_leave(p, false);
    if (p.grace) p.grace->cancel();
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
    if (p && !p->guest && Json::get(m, "token").is_string()) {
        const std::string token = Json::str(m, "token");
        const int64_t acc = p->account_id;
        if (is_hex_token(token))
            _db.post([token, acc](Store& s) { s.drop_token(Secrets::digest(token), acc); });
    }
    _send(id, NSM::logged_out());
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
    if (!p->need_nick && p->nick_changed > 0 &&
        static_cast<double>(now - p->nick_changed) < _o.nick_change_sec)
        return refuse("nick_wait", "별명은 하루에 한 번 바꿀 수 있어요");
    if (nick == p->nick) return refuse("bad_nick", "지금 쓰는 별명이에요");
    const uint64_t key = p->key;
    const int64_t acc = p->account_id;
    _db.post([this, id, key, acc, nick, now](Store& s) {
        std::string code, msg;
        NSM::Profile prof;
        if (s.nick_taken(nick, acc)) code = "nick_taken", msg = "이미 쓰는 별명이에요";
        else if (!s.set_nick(acc, nick, now)) code = "nick_taken", msg = "이미 쓰는 별명이에요";
        else if (auto a = s.find_id(acc)) prof = s.profile(*a);
        _on_hub([this, id, key, nick, now, code, msg, prof] {
            Player* p = _player(key);
            if (!code.empty()) {
                if (p && p->conn == id) _error(id, code, "set_nick", msg);
                return;
            }
            if (!p) return;
            const bool first = p->need_nick;
            p->nick = nick;
            p->need_nick = false;
            p->nick_changed = now;
            p->profile = prof;
            _send_to(*p, NSM::nick_ok(nick, NSM::profile(prof)));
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
    c.busy = true;
    const std::string pw = Json::str(m, "pw");
    const int64_t acc = p->account_id;
    _db.post([this, id, acc, pw](Store& s) {
        std::optional<Store::Account> a = s.find_id(acc);
        asio::post(_hash_pool, [this, id, a = std::move(a), pw] {
            const bool ok = a && Secrets::verify_password(a->pw_hash, pw);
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
        _on_hub([this, id, key, ok = a.has_value(), prof] {
            Player* p = _player(key);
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
