// The server's database attacked as an open server's is: a damaged file, a read-only file, a full disk,
// writes that fail, and a server that stays up for days. The server refuses to start on a file it cannot
// use, saying which file; a database error during a request is a server error, never a wrong password or
// a refused token; and unused accounts go while it runs.
#include <sys/resource.h>

#include <csignal>

#include "net/testing/server_process.h"
#include "server/store.h"
#include "server/tests/db_tamper.h"
#include "server/tests/server_fixture.h"

namespace {

// A database with one member in it, the server stopped again.
std::string db_with_member(const std::string& dir) {
    TestServer ts([&](ServerOptions& o) { o.db_path = dir + "/server.db"; });
    RawClient a(ts.port());
    enter(a, "kim_a1", "김선수");
    return ts.options.db_path;
}

// carom-server on a database: its exit status and what it printed.
std::pair<int, std::string> run_program(const std::string& db, bool unprivileged) {
    const std::string out = db + ".out";
    std::optional<int> status = [&]() -> std::optional<int> {
        const auto run = [&] {
            const std::string cmd = std::string(CAROM_SERVER_BIN) + " --listen 127.0.0.1:0 --plain --db '" +
                                    db + "' --hash-cost cheap > '" + out + "' 2>&1";
            const int st = std::system(cmd.c_str());
            return WIFEXITED(st) ? WEXITSTATUS(st) : 99;
        };
        return unprivileged ? DbTamper::unprivileged(run) : std::optional<int>(run());
    }();
    std::ifstream in(out);
    return {status.value_or(-1), std::string((std::istreambuf_iterator<char>(in)), {})};
}

TEST(ServerDatabase, RefusesToStartOnAFileItCannotUse) {
    struct Case {
        const char* name;
        std::function<void(const std::string& db)> spoil;
        bool unprivileged;
        const char* says;
    };
    const Case cases[] = {
        {"a page of accounts overwritten",
         [](const std::string& db) {
             DbTamper::overwrite_pages(db, {DbTamper::root_page(db, "accounts")}, 0xA5);
         },
         false, "손상"},
        {"a page of match rows overwritten",
         [](const std::string& db) {
             DbTamper::overwrite_pages(db, {DbTamper::root_page(db, "games")}, 0x00);
         },
         false, "손상"},
        {"a read-only file", [](const std::string& db) { chmod(db.c_str(), 0444); }, true, "쓸 수 없어요"},
    };
    for (const Case& c : cases) {
        const std::string dir = temp_dir();
        chmod(dir.c_str(), 0777);
        const std::string db = db_with_member(dir);
        c.spoil(db);
        const auto [status, text] = run_program(db, c.unprivileged);
        if (status < 0) {
            std::printf("%s: skipped, the rights cannot be dropped here\n", c.name);
        } else {
            EXPECT_EQ(status, 1) << c.name << "\n" << text;
            EXPECT_NE(text.find(db), std::string::npos) << c.name << "\n" << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << c.name << "\n" << text;
            EXPECT_EQ(text.find("기다리는 중"), std::string::npos) << c.name << "\n" << text;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// Pages damaged while the server runs: a member's right password, a new registration and a good token
// all get the server's error, and the client keeps its stored login.
TEST(ServerDatabase, DatabaseErrorsDuringRequestsAreServerErrors) {
    TestServer ts;
    std::string token;
    {
        RawClient a(ts.port());
        token = enter(a, "kim_a1", "김선수");
    }
    const std::string& db = ts.options.db_path;
    std::vector<int> pages;
    for (const char* t : {"accounts", "sqlite_autoindex_accounts_1", "sqlite_autoindex_accounts_2", "tokens",
                          "sqlite_autoindex_tokens_1"})
        pages.push_back(DbTamper::root_page(db, t));
    ASSERT_TRUE(DbTamper::damage_under_owner(db, pages));
    const M res = resume_msg(token);
    const std::pair<const char*, M> requests[] = {
        {"login", login_msg("kim_a1", "secret-kim_a1")},
        {"register", register_msg("lee_b2", "이선수")},
        {"resume", res},
    };
    for (const auto& [type, m] : requests) {
        RawClient c(ts.port());
        c.send(m);
        auto e = c.wait("error");
        ASSERT_TRUE(e.has_value()) << type;
        EXPECT_EQ(Json::str(*e, "code"), "server") << type;
        EXPECT_EQ(Json::str(*e, "for"), type) << type;
        EXPECT_EQ(Json::str(*e, "msg"), "서버에 문제가 생겼어요. 잠시 뒤에 다시 해 주세요") << type;
    }
}

// A registration whose token cannot be stored is refused whole: no account without its token.
TEST(ServerDatabase, RegistrationWhoseTokenIsNotStoredIsRefused) {
    TestServer ts;
    const std::string& db = ts.options.db_path;
    ASSERT_TRUE(DbTamper::exec(db,
                               "CREATE TRIGGER no_tokens BEFORE INSERT ON tokens "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    {
        RawClient c(ts.port());
        EXPECT_EQ(refusal(c, register_msg("lee_b2", "이선수")), Refusal("server", "register"));
        EXPECT_FALSE(c.sees("auth_ok", 0.1));
    }
    ASSERT_TRUE(DbTamper::exec(db, "DROP TRIGGER no_tokens;"));
    RawClient c(ts.port());
    const std::string token = enter(c, "lee_b2", "이선수");
    RawClient again(ts.port());
    again.send(resume_msg(token));
    EXPECT_TRUE(again.wait("auth_ok").has_value());
}

// Unused accounts and expired tokens go while the server runs; a member who is connected stays, however
// long ago the last entry was.
TEST(ServerDatabase, PurgeRunsWhileTheServerStaysUp) {
    TestServer ts([](ServerOptions& o) { o.purge_every_sec = 0.2; });
    RawClient here(ts.port());
    enter(here, "here01", "접속중");
    const std::string& db = ts.options.db_path;
    ASSERT_TRUE(DbTamper::exec(db,
                               "INSERT INTO accounts(login, login_key, nick, nick_key, pw_hash, created, "
                               "last_seen) VALUES('gone01', 'gone01', '떠난이', '떠난이', 'x', 0, 0);"
                               "INSERT INTO tokens(hash, account_id, expires) SELECT 'old-token', id, 5 "
                               "FROM accounts WHERE login_key = 'here01';"
                               "UPDATE accounts SET last_seen = 0 WHERE login_key = 'here01';"));
    const auto rows = [&](const char* sql) {
        sqlite3* h = nullptr;
        int n = -1;
        if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(h);
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rows("SELECT COUNT(*) FROM accounts WHERE login_key = 'gone01'") != 0 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM accounts WHERE login_key = 'gone01'"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM tokens WHERE hash = 'old-token'"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM accounts WHERE login_key = 'here01'"), 1);
    here.send(msg("stats"));
    EXPECT_TRUE(here.wait("stats").has_value());
}

// The disk fills up under a running server (its file size limit drops to nothing): a match still ends,
// and both players hear it was not recorded; an entry that needs a write gets the server's error. Once
// there is room again, everything is written as before.
TEST(ServerDatabase, FullDiskIsToldToThePlayers) {
    const std::string dir = temp_dir();
    ServerProcess server(dir);
    ASSERT_TRUE(server.started()) << server.log_text();
    RawClient a(server.port()), b(server.port());
    enter(a, "mina1", "미나");
    enter(b, "jisu2", "지수");
    TwoSeats seats = start_match(a, b, 5, 0);
    ASSERT_GE(seats.a_seat, 0);
    const auto limit = [&](rlim_t bytes) {
        const rlimit r{bytes, RLIM_INFINITY};
        return prlimit(server.pid(), RLIMIT_FSIZE, &r, nullptr) == 0;
    };
    ASSERT_TRUE(limit(0));
    a.send(msg("resign"));
    auto lost = a.wait("match_end"), won = b.wait("match_end");
    ASSERT_TRUE(lost && won);
    EXPECT_EQ(Json::str(*lost, "reason"), "기권 · 기록을 저장하지 못했어요");
    EXPECT_EQ(Json::str(*won, "reason"), "상대가 기권했어요 · 기록을 저장하지 못했어요");
    {
        RawClient c(server.port());
        EXPECT_EQ(refusal(c, register_msg("park3", "박선수")), Refusal("server", "register"));
        // A login needs a token written: the right password gets the server's error, not "bad_login".
        RawClient d(server.port());
        EXPECT_EQ(refusal(d, login_msg("mina1", "secret-mina1")), Refusal("server", "login"));
    }
    ASSERT_TRUE(limit(RLIM_INFINITY));
    RawClient c(server.port());
    enter(c, "park3", "박선수");
    ASSERT_TRUE(a.wait("room").has_value());
    a.send(msg("room_start"));
    ASSERT_TRUE(b.wait("match_start").has_value());
    b.send(msg("resign"));
    auto end = a.wait("match_end");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(Json::str(*end, "reason"), "상대가 기권했어요");
    EXPECT_EQ(Json::integer(Json::get(*end, "profile"), "games", -1), 1);
    EXPECT_EQ(server.stop(SIGTERM), 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
