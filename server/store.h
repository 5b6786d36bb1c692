#pragma once
// The server's database: accounts, login tokens (kept only as hashes) and one row per player of every
// finished match, in one SQLite file in WAL mode. Every statement is prepared with bound parameters and
// every change runs in one transaction, so a server killed at any moment leaves each account and each
// recorded match whole. Not thread-safe: one thread owns a Store (the server's database worker).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/net_server_messages.h"

struct sqlite3;
struct sqlite3_stmt;

class Store {
public:
    static constexpr int RECENT = 10;  // recent matches in a profile

    struct Account {
        int64_t id = 0;
        std::string login, nick, pw_hash;
        bool is_operator = false;
        int64_t created = 0, last_seen = 0, nick_changed = 0;
    };

    // One player's side of a finished match. account_id 0 marks a side that is not an account (an AI
    // player or a guest): no row is written for it.
    struct GameSide {
        int64_t account_id = 0;
        int points = 0, innings = 0, high_run = 0;
        std::string result;       // "승", "패" or "무"
        std::string ai;           // the AI opponent's name, "" against a person
        int64_t opponent_id = 0;  // the other account, 0 for none
    };

    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating when missing) the file and its tables. False with err when the file cannot serve:
    // it cannot be opened, SQLite's quick check finds it damaged, or it cannot be written (a read-only
    // file, a folder where the log file cannot be made, a full disk).
    bool open(const std::string& path, std::string* err);
    bool is_open() const { return _db != nullptr; }
    void close();

    // Lookups; logins and nicknames compare without letter case.
    std::optional<Account> find_login(const std::string& login);
    std::optional<Account> find_id(int64_t id);
    bool nick_taken(const std::string& nick, int64_t except_id = 0);

    // A token to store with a new account.
    struct NewToken {
        std::string hash;
        int64_t expires = 0;
    };
    // A new account, with its first token when one is given (both or neither are stored); 0 when the login
    // or the nickname is taken (or on a database error, with err).
    int64_t create_account(const std::string& login, const std::string& nick, const std::string& pw_hash,
                           bool is_operator, int64_t now, std::string* err = nullptr,
                           const NewToken* token = nullptr);
    bool set_nick(int64_t id, const std::string& nick, int64_t now);
    // The account, its tokens and its match rows; the other players' rows of those matches stay.
    bool delete_account(int64_t id);
    bool touch(int64_t id, int64_t now);

    // Tokens by the hash of their value.
    bool add_token(const std::string& hash, int64_t account_id, int64_t expires);
    // The account of a token that has not expired; its expiry moves to new_expires.
    std::optional<int64_t> use_token(const std::string& hash, int64_t now, int64_t new_expires);
    bool drop_token(const std::string& hash, int64_t account_id);

    // Both sides of one match in one transaction.
    bool record_match(int64_t match_id, int64_t ended, const std::vector<GameSide>& sides);
    // The account's totals and its latest matches, newest first.
    NetServerMessages::Profile profile(const Account& a);

    // Removes accounts not seen since `cutoff` and tokens expired before `now`; gives the accounts removed.
    // Accounts in `in_use` (their players are on the server) are seen at `now` instead.
    int purge(int64_t cutoff, int64_t now, const std::vector<int64_t>& in_use = {});
    // A counter kept across restarts (for match ids): gives the stored value and stores value + step.
    int64_t take_block(const std::string& key, int64_t step);

    const std::string& error() const { return _err; }
    // The last call met a database error (a damaged page, a full disk, a file that cannot be written):
    // its answer says nothing, and no row, false or an empty profile is not to be taken for the truth.
    bool failed() const { return _failed; }

private:
    struct Stmt;
    bool _exec(const char* sql);
    bool _begin();
    bool _commit();
    void _rollback();
    sqlite3_stmt* _prep(const char* sql);
    // Notes the connection's last error as this call's failure; gives false.
    bool _fail();
    // A step that must end the statement (SQLITE_DONE); anything else is a failure.
    bool _done(Stmt& s);
    std::optional<Account> _account(sqlite3_stmt* st);
    std::string _check_file();

    sqlite3* _db = nullptr;
    std::string _err;
    bool _failed = false;
};
