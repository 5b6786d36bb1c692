#pragma once
// The server's shared state and every rule of the protocol: connections, accounts, the lobby, rooms,
// chat, the companion and the matches. All of it lives on one strand (the hub strand); sessions post
// what they read onto it. Anything slow leaves the strand: password hashes go to the hash threads,
// database work to the database thread, shot simulation and AI thinking to the worker threads; each
// posts its answer back onto the hub strand, where it is checked against the state as it is by then.
#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/net_protocol.h"
#include "net/net_server_messages.h"
#include "server/rate_limit.h"
#include "server/server_options.h"
#include "server/session.h"
#include "server/store.h"

class AiBrain;

// The database thread: jobs run one after another on one Store.
class DbWorker {
public:
    using Job = std::function<void(Store&)>;
    DbWorker() = default;
    ~DbWorker() { stop(); }
    // Opens the store on the worker thread; false with err when it cannot be opened.
    bool start(const std::string& path, std::string* err);
    void post(Job job);
    // Runs the jobs still queued, then ends the thread.
    void stop();

private:
    void _run();
    Store _store;
    std::thread _thread;
    std::mutex _mu;
    std::condition_variable _cv;
    std::deque<Job> _jobs;
    bool _stop = false;
};

class Hub {
public:
    using Value = NetProtocol::Value;
    using Message = NetProtocol::Message;
    using Clock = std::chrono::steady_clock;

    Hub(boost::asio::io_context& ioc, const ServerOptions& options);
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    // Opens the database; false with err when it cannot be used.
    bool start(std::string* err);
    // Ends every match without recording it, closes every connection and joins the worker threads.
    void stop();

    // From the sessions (any thread); each posts onto the hub strand.
    void post_open(std::shared_ptr<Session> s);
    void post_message(uint64_t id, Value message);
    void post_close(uint64_t id);
    void post_flood(uint64_t id);
    void post_slow(uint64_t id);

    // Figures for the benchmark and the log (read on any thread).
    std::atomic<int> connections{0};
    std::atomic<int> matches_running{0};

private:
    struct Player;
    struct Room;
    struct Match;

    struct Conn {
        std::shared_ptr<Session> session;
        std::string address;
        Player* player = nullptr;
        bool busy = false;        // an entry request is being answered
        std::string helper_mode;  // asked for in the entry request
        std::string token_hash;   // of the token this connection logged in with
    };

    struct Player {
        uint64_t key = 0;        // the account id, or a guest's own number above GUEST_BASE
        int64_t account_id = 0;  // 0 for a guest
        bool guest = false;
        int guest_name = 0;  // the number of a guest's nickname, given back when the guest leaves
        bool is_operator = false;
        std::string login, nick;
        bool need_nick = false;
        int64_t nick_changed = 0;
        std::string helper_mode = "normal";
        uint64_t conn = 0;  // 0 while away
        int room = 0;       // 0: none
        int match = 0;      // 0: none
        NetServerMessages::Profile profile;
        std::unique_ptr<boost::asio::steady_timer> grace;
        std::optional<std::string> missed_end;  // the end of a match that ended while this player was away
        // The last "lobby" sent on the current connection: its shared part (held with every receiver of
        // the same broadcast) and this player's own profile.
        std::shared_ptr<const std::string> lobby_head;
        std::string lobby_profile;
    };

    struct Seat {
        uint64_t player = 0;  // a person, or
        std::string ai_id;    // an AI player
        bool empty() const { return player == 0 && ai_id.empty(); }
    };

    struct Room {
        int id = 0;
        std::string title;
        std::string pw_hash;  // "" for an open room
        NetServerMessages::Settings settings;
        uint64_t host = 0;
        std::array<Seat, 2> seats;
        std::set<uint64_t> invited;
        int match = 0;
    };

    struct Undo {
        std::vector<BallState> balls;
        MatchState state;
        bool break_pending = true;
    };

    struct Match {
        int id = 0;
        int room = 0;
        std::array<Seat, 2> seats;
        std::array<bool, 2> away{false, false};
        std::array<std::string, 2> names;
        NetServerMessages::Settings settings;
        int cloth = 1;
        double shot_sec = 0.0;  // the clock in seconds, 0 for none
        int shot_time = 0;      // the clock as the players are told it
        MatchState state;
        std::vector<BallState> balls;
        int seq = 0;
        bool break_pending = true;
        bool pending = false;             // a shot is being simulated
        int pending_by = -1;              // ... by this seat
        uint64_t gen = 0;                 // moves on at every change that outdates work in flight
        int late_seq = -1, late_by = -1;  // the turn that last ran out
        Clock::time_point deadline;       // when the turn's clock runs out
        std::unique_ptr<boost::asio::steady_timer> clock, ai_timer;
        std::vector<Undo> history;
        std::shared_ptr<AiBrain> brain;
        bool ai_thinking = false;
        double ai_target = 0.0;  // the default persona's target average for this match
        bool has_last = false;   // the last shot, for the companion
        ShotVerdict last_verdict;
        int last_by = -1;
        bool ended = false;
    };

    // The hub strand.
    template <class F>
    void _on_hub(F&& f);

    // Connections and sending.
    void _open(std::shared_ptr<Session> s);
    void _message(uint64_t id, const Value& m);
    void _close(uint64_t id);
    void _send(uint64_t conn, const Message& m);
    void _send_text(uint64_t conn, const std::shared_ptr<const std::string>& text);
    void _send_to(const Player& p, const Message& m);
    void _error(uint64_t conn, const std::string& code, const std::string& for_type, const std::string& msg);
    Conn* _conn(uint64_t id);
    Player* _player(uint64_t key);
    void _log(const std::string& line) const;

    // Accounts (hub.cpp).
    bool _entry_allowed(uint64_t id, Conn& c, const std::string& type);
    void _login(uint64_t id, Conn& c, const Value& m);
    void _register(uint64_t id, Conn& c, const Value& m);
    void _guest(uint64_t id, Conn& c, const Value& m);
    void _resume(uint64_t id, Conn& c, const Value& m);
    struct Entry {
        Store::Account account;
        NetServerMessages::Profile profile;
        std::string token;
    };
    void _entered(uint64_t id, Entry e);
    void _attach(uint64_t id, Player& p, const std::string& token);
    void _detach(uint64_t id, Conn& c);  // the connection no longer speaks for its player
    void _logout(uint64_t id, Conn& c, const Value& m);
    void _set_nick(uint64_t id, Conn& c, const Value& m);
    void _delete_account(uint64_t id, Conn& c, const Value& m);
    void _stats(uint64_t id, Conn& c);
    void _player_gone(Player& p, const std::string& why);  // leaves room and match, forgets the player
    static std::string _reserved_nick(const std::string& nick);
    // A free guest name's number, drawn at random in constant time; 0 when every name is taken.
    int _take_guest_name();
    // A password hash may start for this connection (else it is answered "busy"); each slot taken is
    // given back by _hash_done when its hash has ended.
    bool _hash_slot(uint64_t id, const Conn& c, const std::string& for_type);
    void _hash_done(const std::string& address);
    // The purge of unused accounts and expired tokens, every purge_every_sec while the server runs.
    void _purge_later();
    void _purge();

    // Lobby, rooms, people and chat (hub_rooms.cpp).
    void _dispatch_room(uint64_t id, Player& p, const std::string& t, const Value& m);
    Message _lobby_for(const Player& p);
    // A "lobby" text up to the receiver's own profile, the same for every receiver.
    std::shared_ptr<const std::string> _lobby_head();
    // Sends the lobby with this shared part to p and notes it as p's last lobby.
    void _send_lobby_text(Player& p, const std::shared_ptr<const std::string>& head, std::string profile);
    void _send_lobby(Player& p);
    void _send_room(Player& p);
    void _room_changed(Room& r);
    void _lobby_dirty();
    void _people_dirty();
    void _flush_lobby();
    void _flush_people();
    void _room_create(uint64_t id, Player& p, const Value& m);
    Room& _new_room(Player& host, const std::string& title, const std::string& pw,
                    const NetServerMessages::Settings& s);
    void _room_join(uint64_t id, Player& p, const Value& m);
    void _room_leave(Player& p, bool tell_lobby);
    void _room_kick(uint64_t id, Player& p, const Value& m);
    void _room_set(uint64_t id, Player& p, const Value& m);
    void _room_start(uint64_t id, Player& p);
    void _invite(uint64_t id, Player& p, const Value& m);
    void _invite_ai(uint64_t id, Player& p, const Value& m);
    void _chat(uint64_t id, Player& p, const Value& m);
    Room* _room(int id);
    bool _can_start(const Room& r) const;
    int _people_in(const Room& r) const;
    std::string _seat_name(const Seat& s) const;
    std::string _state_of(const Player& p) const;

    // Matches (hub_match.cpp).
    void _start_match(Room& r);
    Message _snapshot(const Match& mt, int seat) const;
    void _send_match_start(Match& mt, int seat, bool resume);
    void _shot(uint64_t id, Player& p, const Value& m);
    void _shot_error(uint64_t conn, Match& mt, const std::string& msg);
    void _play(Match& mt, int seat, const NetServerMessages::Input& in, std::optional<double> side);
    void _clock_start(Match& mt, double wait_sec);
    void _clock_stop(Match& mt);
    void _timeout(int match, uint64_t gen);
    void _after_turn(Match& mt, double show_sec);
    void _ai_turn(Match& mt, double wait_sec);
    void _ai_think(int match, uint64_t gen);
    void _resign(uint64_t id, Player& p);
    void _end_match(Match& mt, int winner, const std::string& reason_win, const std::string& reason_lose,
                    bool record);
    void _forfeit(Match& mt, int seat, const std::string& why);
    void _away(Player& p);
    void _grace_over(uint64_t key);
    void _owner_tool(uint64_t id, Player& p, const Value& m);
    Match* _match(int id);
    int _seat_of(const Match& mt, const Player& p) const;
    void _to_match(const Match& mt, const Message& m);

    // The companion (hub_helper.cpp).
    void _helper_ask(uint64_t id, Player& p, const Value& m);
    void _helper_mode(uint64_t id, Player& p, const Value& m);
    void _helper_status_changed();
    bool _owner_mode() const;
    Message _helper_status() const;

    boost::asio::io_context& _ioc;
    const ServerOptions& _o;
    boost::asio::strand<boost::asio::io_context::executor_type> _strand;
    DbWorker _db;
    boost::asio::thread_pool _hash_pool;
    boost::asio::thread_pool _work_pool;
    std::atomic<bool> _stopped{false};
    bool _started = false;

    std::unordered_map<uint64_t, Conn> _conns;
    std::unordered_map<uint64_t, std::unique_ptr<Player>> _players;
    std::map<int, std::unique_ptr<Room>> _rooms;
    std::map<int, std::unique_ptr<Match>> _matches;
    int _next_room = 1;
    int64_t _next_match = 1;
    uint64_t _next_guest = 0;
    RateLimit _login_fails;                  // per login id
    RateLimit _addr_tries;                   // per address
    RateLimit _room_pw_addr, _room_pw_room;  // wrong room passwords per address and per room
    int _hash_jobs = 0;                      // password hashes in flight
    std::unordered_map<std::string, int> _hash_by_addr;
    std::vector<int> _guest_names;  // numbers of the guest names nobody holds
    std::unique_ptr<boost::asio::steady_timer> _purge_timer;
    bool _lobby_pending = false, _people_pending = false;
    Clock::time_point _lobby_sent, _people_sent;
    std::unique_ptr<boost::asio::steady_timer> _lobby_timer, _people_timer;
    bool _owner_was = false;
    int _helper_busy = 0;
    int _helper_pick = 0;
    std::string _dummy_hash;  // verified against when a login id is unknown, so both take as long
    std::map<std::string, int> _ai_games;
    int _ai_matches = 0;

    static constexpr uint64_t GUEST_BASE = uint64_t(1) << 62;
};

#include <boost/asio/post.hpp>

template <class F>
void Hub::_on_hub(F&& f) {
    boost::asio::post(_strand, std::forward<F>(f));
}
