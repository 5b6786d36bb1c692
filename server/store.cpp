/*
 * Keeps accounts, login tokens, match results and counters in one SQLite database. Lookups and
 * changes clear _failed on entry and set it for real errors, so an absent account or a taken name
 * can be told from a broken database after an empty result. Changes that must stand or fall
 * together run between _begin and _commit, with _rollback on the way out of an error. The
 * connection is opened without SQLite's own mutex, so two threads must not use it at once. open
 * has to succeed before the other calls can do their work.
 */
#include "server/store.h"

#include <sqlite3.h>

#include <cctype>
#include <map>

namespace {

// Logins and nicknames hold ASCII letters, digits, '_' and Hangul syllables only, so case folding is ASCII.
std::string fold(const std::string& s) {
    std::string out = s;
    // Works byte by byte: in UTF-8 the bytes of a Hangul syllable lie outside the ASCII range and
    // pass through unchanged. "Kim_7" becomes "kim_7".
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Run at every open, so each statement must tolerate what is already there; a column added here
// does not appear in a table that exists. Uniqueness rests on the folded login_key and nick_key,
// while login and nick keep the spelling to show. nick_key may be NULL, and UNIQUE lets many NULLs
// stand side by side. Deleting an account takes its tokens and games with it, but in other
// players' games it just blanks opponent_id.
const char* SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  login TEXT NOT NULL,
  login_key TEXT NOT NULL UNIQUE,
  nick TEXT NOT NULL,
  nick_key TEXT UNIQUE,
  pw_hash TEXT NOT NULL,
  operator INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  nick_changed INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS tokens(
  hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account_id);
CREATE TABLE IF NOT EXISTS games(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  match_id INTEGER NOT NULL,
  ended INTEGER NOT NULL,
  result TEXT NOT NULL,
  points INTEGER NOT NULL,
  innings INTEGER NOT NULL,
  high_run INTEGER NOT NULL,
  ai TEXT NOT NULL,
  opponent_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL);
CREATE INDEX IF NOT EXISTS games_account ON games(account_id, id);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
)SQL";

}  // namespace

// A prepared statement that finalises itself.
struct Store::Stmt {
    // Null when the preparation failed, so callers test the statement before they bind to it.
    sqlite3_stmt* st = nullptr;
    explicit Stmt(sqlite3_stmt* s) : st(s) {}
    ~Stmt() {
        if (st) sqlite3_finalize(st);
    }
    // A copy would finalise the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return st != nullptr; }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary
    // such as fold(login) may be gone before the step.
    void text(int i, const std::string& v) {
        sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void num(int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
    int step() { return sqlite3_step(st); }
};

Store::~Store() { close(); }

void Store::close() {
    // The v2 call accepts a statement that is still alive and frees the connection when that one
    // is finalised. open depends on this: it can refuse while its journal statement is in scope.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// May be called again on an open store, which closes the old database first. After a refusal the
// store is closed and err, if given, holds the reason.
bool Store::open(const std::string& path, std::string* err) {
    close();
    _failed = false;
    // The reason arrives as a finished string, so text taken from the connection is copied before
    // close ends it.
    const auto refuse = [&](const std::string& why) {
        if (err) *err = why;
        close();
        return false;
    };
    const int rc = sqlite3_open_v2(path.c_str(), &_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a connection even when opening fails; it carries the message and
    // still has to be closed.
    if (rc != SQLITE_OK) return refuse(_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
    // Waits up to 5 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(_db, 5000);
    // A damaged file is refused before anything is read from it or written into it: read on, its errors
    // would look like absent accounts.
    if (std::string why = _check_file(); !why.empty()) return refuse(why);
    // SQLite opens a file it may not write read-only without a word.
    if (sqlite3_db_readonly(_db, "main") == 1) return refuse("파일에 쓸 수 없어요 (읽기 전용)");
    // WAL with a full sync at every commit: a finished transaction survives a killed process and a power cut.
    {
        Stmt s(_prep("PRAGMA journal_mode=WAL;"));
        const unsigned char* mode = s && s.step() == SQLITE_ROW ? sqlite3_column_text(s.st, 0) : nullptr;
        if (!mode) return refuse("파일에 쓸 수 없어요 (" + std::string(sqlite3_errmsg(_db)) + ")");
        if (std::string(reinterpret_cast<const char*>(mode)) != "wal")
            return refuse("파일 옆에 로그 파일을 만들 수 없어요 (저널 방식 " +
                          std::string(reinterpret_cast<const char*>(mode)) + ")");
    }
    // SQLite keeps foreign_keys per connection, so it is set at each open. Without it the ON
    // DELETE rules of the schema would do nothing.
    if (!_exec("PRAGMA synchronous=FULL;") || !_exec("PRAGMA foreign_keys=ON;") || !_exec(SCHEMA))
        return refuse(_err);
    // One real write: a file, a folder or a disk that takes no change is found now, not at the first
    // player's registration.
    if (!_exec("INSERT OR REPLACE INTO meta(key, value) VALUES('opened', CAST(strftime('%s', 'now') AS "
               "INTEGER));"))
        return refuse("파일에 쓸 수 없어요 (" + _err + ")");
    _failed = false;
    return true;
}

// SQLite's quick check of every page: "" when the file is sound, else what is wrong with it.
std::string Store::_check_file() {
    // Prepared directly rather than through _prep, because the result code is needed below to
    // choose the message.
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(_db, "PRAGMA quick_check;", -1, &raw, nullptr);
    Stmt s(raw);
    std::string first;
    if (rc == SQLITE_OK) {
        // Steps on to the end even after a problem was found, since a later step may itself fail.
        // The first text is copied at once: the next step invalidates the pointer.
        while ((rc = s.step()) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s.st, 0);
            if (first.empty() && t) first = reinterpret_cast<const char*>(t);
        }
    }
    if (rc != SQLITE_DONE) {
        // An extended result code keeps its primary code in the low byte: 267, a special case of
        // SQLITE_CORRUPT, gives 11, SQLITE_CORRUPT itself.
        const int code = rc & 0xff;
        const std::string msg = sqlite3_errmsg(_db);
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return "파일이 손상됐어요 (" + msg + ")";
        // A WAL file is read through its log, which a read-only folder cannot hold.
        if (code == SQLITE_READONLY) return "파일에 쓸 수 없어요 (" + msg + ")";
        return "파일을 읽을 수 없어요 (" + msg + ")";
    }
    if (first != "ok") return "파일이 손상됐어요 (" + first + ")";
    return "";
}

// Call it right after the failing step: the message belongs to the connection and a later call
// replaces it. Returns false so that callers can return it directly.
bool Store::_fail() {
    _err = _db ? sqlite3_errmsg(_db) : "no database";
    _failed = true;
    return false;
}

// For statements that yield no rows; a returned row would count as a failure.
bool Store::_done(Stmt& s) { return s.step() == SQLITE_DONE || _fail(); }

// The message is allocated by SQLite, so it is copied into _err and then freed here.
bool Store::_exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        _err = msg ? msg : "sqlite error";
        _failed = true;
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// IMMEDIATE takes the write lock at the start. Waiting for another writer thus happens here, not
// halfway through, when a read would have to turn into a write.
bool Store::_begin() { return _exec("BEGIN IMMEDIATE;"); }
bool Store::_commit() {
    if (_exec("COMMIT;")) return true;
    // A failed commit can leave the transaction open, and the next BEGIN would then be refused.
    _rollback();
    return false;
}
// Leaves _err and _failed alone, so the error that led here is the one reported. Its own error is
// dropped, as SQLite may have ended the transaction already.
void Store::_rollback() {
    char* msg = nullptr;
    sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, &msg);
    sqlite3_free(msg);
}

// The caller owns the result and wraps it in a Stmt. Null means failure, with _err and _failed
// already set.
sqlite3_stmt* Store::_prep(const char* sql) {
    if (!_db) {
        _err = "no database";
        _failed = true;
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        _fail();
        return nullptr;
    }
    return st;
}

// Steps a bound statement once and leaves finalising it to the caller. The statement must select
// ACCOUNT_COLS, as the columns are read by position.
std::optional<Store::Account> Store::_account(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        // No row is an absent account; any other answer is an error, never taken for one.
        if (rc != SQLITE_DONE) _fail();
        return std::nullopt;
    }
    const auto col = [&](int i) {
        // A NULL column gives a null pointer, which must not reach the string constructor; it
        // becomes an empty string.
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    Account a;
    a.id = sqlite3_column_int64(st, 0);
    a.login = col(1);
    a.nick = col(2);
    a.pw_hash = col(3);
    a.is_operator = sqlite3_column_int64(st, 4) != 0;
    a.created = sqlite3_column_int64(st, 5);
    a.last_seen = sqlite3_column_int64(st, 6);
    a.nick_changed = sqlite3_column_int64(st, 7);
    return a;
}

// The order is tied to the column numbers in _account; change both together. A macro, so that it
// joins the neighbouring string literals.
#define ACCOUNT_COLS "id, login, nick, pw_hash, operator, created, last_seen, nick_changed"

// Matches on the folded key, so "KIM" finds the account registered as "Kim".
std::optional<Store::Account> Store::find_login(const std::string& login) {
    _failed = false;
    Stmt s(_prep("SELECT " ACCOUNT_COLS " FROM accounts WHERE login_key = ?1"));
    if (!s) return std::nullopt;
    s.text(1, fold(login));
    return _account(s.st);
}

std::optional<Store::Account> Store::find_id(int64_t id) {
    _failed = false;
    Stmt s(_prep("SELECT " ACCOUNT_COLS " FROM accounts WHERE id = ?1"));
    if (!s) return std::nullopt;
    s.num(1, id);
    return _account(s.st);
}

// An error counts as taken, so a nickname is not offered on a failed lookup. except_id leaves out
// the account itself, which lets it change "Kim" to "kim".
bool Store::nick_taken(const std::string& nick, int64_t except_id) {
    _failed = false;
    Stmt s(_prep("SELECT id FROM accounts WHERE nick_key = ?1 AND id != ?2"));
    if (!s) return true;
    s.text(1, fold(nick));
    s.num(2, except_id);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) _fail();
    return rc != SQLITE_DONE;
}

// Returns the new id, or 0. A taken login or nickname gives 0 with _failed clear and err
// untouched. The account and its first token share a transaction, so a failed token insert leaves
// no account behind.
int64_t Store::create_account(const std::string& login, const std::string& nick, const std::string& pw_hash,
                              bool is_operator, int64_t now, std::string* err, const NewToken* token) {
    _failed = false;
    const auto failure = [&] {
        _rollback();
        if (err) *err = _err;
        return int64_t(0);
    };
    if (!_begin()) {
        if (err) *err = _err;
        return 0;
    }
    // ?7 is used twice: created and last_seen both start at now.
    Stmt s(
        _prep("INSERT INTO accounts(login, login_key, nick, nick_key, pw_hash, operator, created, last_seen) "
              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)"));
    if (!s) return failure();
    s.text(1, login);
    s.text(2, fold(login));
    s.text(3, nick);
    // An empty nickname gets a NULL key; as an empty string, UNIQUE would allow it to one account
    // and refuse the next.
    if (nick.empty()) sqlite3_bind_null(s.st, 4);
    else s.text(4, fold(nick));
    s.text(5, pw_hash);
    s.num(6, is_operator ? 1 : 0);
    s.num(7, now);
    const int rc = s.step();
    if (rc != SQLITE_DONE) {
        // Read before the rollback, which would replace the connection's message.
        _err = sqlite3_errmsg(_db);
        _rollback();
        // A taken login or nickname is an answer, not a failure.
        if ((rc & 0xff) != SQLITE_CONSTRAINT) {
            _failed = true;
            if (err) *err = _err;
        }
        return 0;
    }
    // Taken before the token is inserted, because that insert changes the last row id.
    const int64_t id = sqlite3_last_insert_rowid(_db);
    if (token) {
        Stmt t(_prep("INSERT INTO tokens(hash, account_id, expires) VALUES(?1, ?2, ?3)"));
        if (!t) return failure();
        t.text(1, token->hash);
        t.num(2, id);
        t.num(3, token->expires);
        if (!_done(t)) return failure();
    }
    if (!_commit()) {
        if (err) *err = _err;
        return 0;
    }
    return id;
}

// False with _failed clear means that the nickname is taken or the account does not exist.
bool Store::set_nick(int64_t id, const std::string& nick, int64_t now) {
    _failed = false;
    if (!_begin()) return false;
    Stmt s(_prep("UPDATE accounts SET nick = ?1, nick_key = ?2, nick_changed = ?3 WHERE id = ?4"));
    if (!s) {
        _rollback();
        return false;
    }
    s.text(1, nick);
    s.text(2, fold(nick));
    s.num(3, now);
    s.num(4, id);
    const int rc = s.step();
    // An UPDATE that matches no row still ends in SQLITE_DONE, so the count of changed rows is
    // what reveals a missing account.
    if (rc != SQLITE_DONE || sqlite3_changes(_db) != 1) {
        _err = sqlite3_errmsg(_db);
        // A taken nickname (or no such account) is an answer, anything else a failure.
        if (rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT) _failed = true;
        _rollback();
        return false;
    }
    return _commit();
}

// Tokens and games go with the account through the schema's foreign keys. An id that does not
// exist is no error and returns true.
bool Store::delete_account(int64_t id) {
    _failed = false;
    if (!_begin()) return false;
    Stmt s(_prep("DELETE FROM accounts WHERE id = ?1"));
    if (!s) {
        _rollback();
        return false;
    }
    s.num(1, id);
    if (!_done(s)) {
        _rollback();
        return false;
    }
    return _commit();
}

// Also true when no account has this id. A single statement is its own transaction in SQLite, so
// none is opened here.
bool Store::touch(int64_t id, int64_t now) {
    _failed = false;
    Stmt s(_prep("UPDATE accounts SET last_seen = ?1 WHERE id = ?2"));
    if (!s) return false;
    s.num(1, now);
    s.num(2, id);
    return _done(s);
}

// A hash already stored is replaced, with its account and expiry. An unknown account breaks the
// foreign key and counts as a failure.
bool Store::add_token(const std::string& hash, int64_t account_id, int64_t expires) {
    _failed = false;
    Stmt s(_prep("INSERT OR REPLACE INTO tokens(hash, account_id, expires) VALUES(?1, ?2, ?3)"));
    if (!s) return false;
    s.text(1, hash);
    s.num(2, account_id);
    s.num(3, expires);
    return _done(s);
}

// Returns the token's account and moves its expiry to new_expires. An unknown or expired token
// gives nothing, with _failed clear.
std::optional<int64_t> Store::use_token(const std::string& hash, int64_t now, int64_t new_expires) {
    _failed = false;
    Stmt s(_prep("SELECT account_id, expires FROM tokens WHERE hash = ?1"));
    if (!s) return std::nullopt;
    s.text(1, hash);
    const int rc = s.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) _fail();
        return std::nullopt;
    }
    const int64_t id = sqlite3_column_int64(s.st, 0);
    const int64_t expires = sqlite3_column_int64(s.st, 1);
    // The expiry moment itself is too late: at now = 100 a token expiring at 100 is refused, one
    // expiring at 101 holds. The expired row stays until purge removes it.
    if (expires <= now) return std::nullopt;
    // A token whose new expiry cannot be stored still holds until its old one.
    Stmt u(_prep("UPDATE tokens SET expires = ?1 WHERE hash = ?2"));
    if (u) {
        u.num(1, new_expires);
        u.text(2, hash);
        u.step();
    }
    // Clears what a failed preparation of the update may have set, since the lookup itself
    // succeeded.
    _failed = false;
    return id;
}

// The account must match as well as the hash, so one account cannot remove another's token. True
// also when nothing matched.
bool Store::drop_token(const std::string& hash, int64_t account_id) {
    _failed = false;
    Stmt s(_prep("DELETE FROM tokens WHERE hash = ?1 AND account_id = ?2"));
    if (!s) return false;
    s.text(1, hash);
    s.num(2, account_id);
    return _done(s);
}

// Stores the sides in one transaction: if one insert fails, none of them is kept.
bool Store::record_match(int64_t match_id, int64_t ended, const std::vector<GameSide>& sides) {
    _failed = false;
    if (!_begin()) return false;
    for (const GameSide& g : sides) {
        // A side without a positive account id has no account to record under.
        if (g.account_id <= 0) continue;
        // An account may be deleted before its match is recorded. The EXISTS test then inserts no
        // row, where a plain insert would break the foreign key and undo the other side too. A
        // missing opponent becomes NULL: with sides 5 and 8 and account 8 gone, 5 gets its row
        // without an opponent and 8 gets none.
        Stmt s(
            _prep("INSERT INTO games(account_id, match_id, ended, result, points, innings, high_run, ai, "
                  "opponent_id) "
                  "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, (SELECT id FROM accounts WHERE id = ?9) "
                  "WHERE EXISTS (SELECT 1 FROM accounts WHERE id = ?1)"));
        if (!s) {
            _rollback();
            return false;
        }
        s.num(1, g.account_id);
        s.num(2, match_id);
        s.num(3, ended);
        s.text(4, g.result);
        s.num(5, g.points);
        s.num(6, g.innings);
        s.num(7, g.high_run);
        s.text(8, g.ai);
        s.num(9, g.opponent_id);
        if (!_done(s)) {
            _rollback();
            return false;
        }
    }
    return _commit();
}

// On an error it returns what it has gathered so far, so _failed must be checked before the
// numbers are believed.
NetServerMessages::Profile Store::profile(const Account& a) {
    _failed = false;
    NetServerMessages::Profile p;
    p.is_operator = a.is_operator;
    p.nick = a.nick;
    p.login = a.login;
    {
        // A comparison yields 1 or 0 in SQLite, so SUM counts the matching games. Without games
        // SUM and MAX are NULL, which the column calls read as 0.
        Stmt s(
            _prep("SELECT COUNT(*), SUM(result = '승'), SUM(result = '패'), SUM(result = '무'), "
                  "SUM(points), SUM(innings), MAX(high_run) FROM games WHERE account_id = ?1"));
        if (!s) return p;
        s.num(1, a.id);
        if (s.step() != SQLITE_ROW) {
            _fail();
            return p;
        }
        p.games = sqlite3_column_int(s.st, 0);
        p.wins = sqlite3_column_int(s.st, 1);
        p.losses = sqlite3_column_int(s.st, 2);
        p.draws = sqlite3_column_int(s.st, 3);
        const int64_t points = sqlite3_column_int64(s.st, 4), innings = sqlite3_column_int64(s.st, 5);
        // Total points over total innings, not a mean of the games' averages: 10 points in 20
        // innings and 30 in 10 give 40 / 30, about 1.33.
        p.average = innings > 0 ? static_cast<double>(points) / static_cast<double>(innings) : 0.0;
        p.high_run = sqlite3_column_int(s.st, 6);
    }
    // Newest first by id, at most RECENT rows; the index on (account_id, id) serves this order.
    Stmt s(_prep(
        "SELECT points, innings, ai, result FROM games WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2"));
    if (!s) return p;
    s.num(1, a.id);
    s.num(2, RECENT);
    int rc = SQLITE_DONE;
    while ((rc = s.step()) == SQLITE_ROW) {
        NetServerMessages::Recent r;
        const int points = sqlite3_column_int(s.st, 0), innings = sqlite3_column_int(s.st, 1);
        r.avg = innings > 0 ? static_cast<double>(points) / innings : 0.0;
        const unsigned char* ai = sqlite3_column_text(s.st, 2);
        const unsigned char* res = sqlite3_column_text(s.st, 3);
        r.ai = ai ? reinterpret_cast<const char*>(ai) : "";
        r.r = res ? reinterpret_cast<const char*>(res) : "";
        p.recent.push_back(std::move(r));
    }
    // The loop ends at whatever is not a row, so a finished list and an error are told apart here.
    if (rc != SQLITE_DONE) _fail();
    return p;
}

// Returns how many accounts were removed; 0 can also mean failure, which _failed shows. Accounts
// in use are refreshed before the deletion: with cutoff 100 and now 500, an account last seen at
// 40 survives if it is in in_use and goes if it is not.
int Store::purge(int64_t cutoff, int64_t now, const std::vector<int64_t>& in_use) {
    _failed = false;
    if (!_begin()) return 0;
    const auto failure = [&] {
        _rollback();
        return 0;
    };
    for (int64_t id : in_use) {
        Stmt s(_prep("UPDATE accounts SET last_seen = ?1 WHERE id = ?2 AND last_seen < ?1"));
        if (!s) return failure();
        s.num(1, now);
        s.num(2, id);
        if (!_done(s)) return failure();
    }
    int removed = 0;
    {
        Stmt s(_prep("DELETE FROM accounts WHERE last_seen < ?1"));
        if (!s) return failure();
        s.num(1, cutoff);
        if (!_done(s)) return failure();
        // Must be read before the token deletion resets it. Tokens and games removed by the
        // cascade are not part of this count.
        removed = sqlite3_changes(_db);
    }
    {
        // The same boundary as in use_token, so a token that would still be accepted is not
        // deleted.
        Stmt s(_prep("DELETE FROM tokens WHERE expires <= ?1"));
        if (!s) return failure();
        s.num(1, now);
        if (!_done(s)) return failure();
    }
    if (!_commit()) return 0;
    return removed;
}

// Returns the counter's stored value and moves it on by step: with 200 stored and a step of 100 it
// returns 200 and leaves 300 for the next call. A new key starts at 0. Counters share meta with
// the 'opened' row, which open overwrites, so that key is not free for use.
int64_t Store::take_block(const std::string& key, int64_t step) {
    _failed = false;
    if (!_begin()) return 0;
    int64_t value = 0;
    {
        // The inner scope finalises the read, which stops at its row, before that row is replaced.
        Stmt s(_prep("SELECT value FROM meta WHERE key = ?1"));
        if (!s) {
            _rollback();
            return 0;
        }
        s.text(1, key);
        const int rc = s.step();
        if (rc == SQLITE_ROW) value = sqlite3_column_int64(s.st, 0);
        else if (rc != SQLITE_DONE) {
            _fail();
            _rollback();
            return 0;
        }
    }
    Stmt u(_prep("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)"));
    if (!u) {
        _rollback();
        return value;
    }
    u.text(1, key);
    u.num(2, value + step);
    if (!_done(u)) {
        _rollback();
        return value;
    }
    _commit();
    return value;
}
