// The database: logins and nicknames without letter case, tokens that expire, match records and the
// profile they give, deletion that leaves the other player's record, the inactive-account purge, and a
// damaged, read-only or failing file, which is refused or reported, never read as missing rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "server/store.h"
#include "server/tests/db_tamper.h"

namespace {

// A store open on a new file in a directory of its own. An opening that fails is only recorded, so
// the test body still runs. Some tests close `s` themselves and the destructor closes it again, so
// Store::close must bear a second call.
struct TempDb {
    std::string dir;
    Store s;
    TempDb() {
        std::string t = (std::filesystem::temp_directory_path() / "carom-store-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the writable buffer; `dir`
        // takes a copy before `t` goes out of scope.
        dir = mkdtemp(t.data());
        std::string err;
        EXPECT_TRUE(s.open(dir + "/s.db", &err)) << err;
    }
    ~TempDb() {
        // Closed before the directory goes, so that no open database is left without its file.
        s.close();
        std::filesystem::remove_all(dir);
    }
};

TEST(ServerStore, LoginsAndNicknamesIgnoreCase) {
    TempDb db;
    const int64_t a = db.s.create_account("Kim_A", "큐대장", "hash", false, 100);
    // A new account gives a positive id; 0 is the answer when none was made.
    ASSERT_GT(a, 0);
    EXPECT_EQ(db.s.create_account("kim_a", "다른별명", "hash", false, 100), 0);  // same id, other case
    EXPECT_EQ(db.s.create_account("lee_b", "큐대장", "hash", false, 100), 0);    // same nickname
    EXPECT_GT(db.s.create_account("lee_b", "", "hash", false, 100), 0);          // no nickname yet
    EXPECT_GT(db.s.create_account("park_c", "", "hash", false, 100), 0);         // several may lack one
    ASSERT_TRUE(db.s.find_login("KIM_A").has_value());
    // The lookup ignores case, yet the login comes back spelled as it was registered.
    EXPECT_EQ(db.s.find_login("KIM_A")->login, "Kim_A");
    EXPECT_TRUE(db.s.nick_taken("큐대장"));
    // The second argument exempts one account, so a player's own nickname does not count as taken
    // against them.
    EXPECT_FALSE(db.s.nick_taken("큐대장", a));
    EXPECT_TRUE(db.s.set_nick(a, "Zed", 200));
    EXPECT_TRUE(db.s.nick_taken("zED"));
    EXPECT_EQ(db.s.find_id(a)->nick_changed, 200);
}

TEST(ServerStore, TokensExpireAndBelongToTheirAccount) {
    TempDb db;
    const int64_t a = db.s.create_account("tok1", "토큰", "hash", false, 0);
    const int64_t b = db.s.create_account("tok2", "토큰둘", "hash", false, 0);
    ASSERT_TRUE(db.s.add_token("h1", a, 1000));
    // Arguments are the time now and the new expiry. At 999 the token is still inside its limit of
    // 1000 and moves to 5000, which is why 4999 passes next and moves it to 9000.
    EXPECT_EQ(db.s.use_token("h1", 999, 5000), a);
    EXPECT_EQ(db.s.use_token("h1", 4999, 9000), a);  // the first use moved the expiry on
    // The expiry itself is already too late: at 9000 a token that ends at 9000 is refused.
    EXPECT_FALSE(db.s.use_token("h1", 9000, 20000).has_value());
    ASSERT_TRUE(db.s.add_token("h2", a, 5000));
    // True says only that the request ran, not that a token was removed; the next line shows h2
    // still working.
    EXPECT_TRUE(db.s.drop_token("h2", b));  // another account's logout does nothing
    EXPECT_TRUE(db.s.use_token("h2", 1, 5000).has_value());
    EXPECT_TRUE(db.s.drop_token("h2", a));
    EXPECT_FALSE(db.s.use_token("h2", 1, 5000).has_value());
    EXPECT_FALSE(db.s.use_token("unknown", 1, 5000).has_value());
}

TEST(ServerStore, MatchRecordsMakeTheProfile) {
    TempDb db;
    const int64_t a = db.s.create_account("rec1", "기록일", "hash", false, 0);
    const int64_t b = db.s.create_account("rec2", "기록이", "hash", false, 0);
    // Builds one player's half of a match. `ai` names a computer opponent, which has no account:
    // its id is 0.
    const auto side = [](int64_t acc, int pts, int inn, int hr, const char* r, int64_t opp,
                         const char* ai = "") {
        Store::GameSide g;
        g.account_id = acc;
        g.points = pts;
        g.innings = inn;
        g.high_run = hr;
        g.result = r;
        g.opponent_id = opp;
        g.ai = ai;
        return g;
    };
    // Seen from a, the three matches are a win, a loss against the computer and a draw, so each
    // counter of the profile must come out as 1.
    ASSERT_TRUE(db.s.record_match(1, 10, {side(a, 10, 8, 4, "승", b), side(b, 6, 8, 2, "패", a)}));
    ASSERT_TRUE(db.s.record_match(2, 20, {side(a, 3, 12, 1, "패", 0, "큐맨"), side(0, 10, 12, 3, "승", a)}));
    ASSERT_TRUE(db.s.record_match(3, 30, {side(a, 5, 5, 2, "무", b), side(b, 5, 5, 5, "무", a)}));
    const auto pa = db.s.profile(*db.s.find_id(a));
    EXPECT_EQ(pa.games, 3);
    EXPECT_EQ(pa.wins, 1);
    EXPECT_EQ(pa.losses, 1);
    EXPECT_EQ(pa.draws, 1);
    // All points over all innings: (10 + 3 + 5) / (8 + 12 + 5) = 0.72. The mean of the three match
    // averages 1.25, 0.25 and 1.0 would be about 0.83.
    EXPECT_DOUBLE_EQ(pa.average, 18.0 / 25.0);
    // The best single match counts: the largest of 4, 1 and 2.
    EXPECT_EQ(pa.high_run, 4);
    ASSERT_EQ(pa.recent.size(), 3u);
    EXPECT_EQ(pa.recent[0].r, "무");  // newest first
    EXPECT_EQ(pa.recent[1].ai, "큐맨");
    EXPECT_DOUBLE_EQ(pa.recent[1].avg, 3.0 / 12.0);

    // Deleting b takes b's rows away; a's record of those matches stays.
    ASSERT_TRUE(db.s.delete_account(b));
    EXPECT_FALSE(db.s.find_id(b).has_value());
    EXPECT_EQ(db.s.profile(*db.s.find_id(a)).games, 3);
    // A record naming an account that is gone writes nothing for it and keeps the rest.
    EXPECT_TRUE(db.s.record_match(4, 40, {side(a, 1, 1, 1, "승", b), side(b, 0, 1, 0, "패", a)}));
    EXPECT_EQ(db.s.profile(*db.s.find_id(a)).games, 4);
}

TEST(ServerStore, PurgeAndCountersSurviveReopening) {
    TempDb db;
    const int64_t old = db.s.create_account("old1", "옛사람", "hash", false, 10);
    const int64_t fresh = db.s.create_account("new1", "새사람", "hash", false, 10);
    db.s.touch(fresh, 500);
    db.s.add_token("t-old", old, 10000);
    // An account in use (its player is connected) stays, however long ago it last entered.
    const int64_t playing = db.s.create_account("long1", "오래있음", "hash", false, 10);
    // The limit is 100 and the time now 150. `old` was last seen at 10 and goes; `fresh` was
    // touched at 500 and stays; `playing` is as stale as `old` but listed as in use, so it is kept
    // and its last_seen becomes 150.
    EXPECT_EQ(db.s.purge(100, 150, {playing}), 1);
    EXPECT_FALSE(db.s.find_id(old).has_value());
    EXPECT_TRUE(db.s.find_id(fresh).has_value());
    ASSERT_TRUE(db.s.find_id(playing).has_value());
    EXPECT_EQ(db.s.find_id(playing)->last_seen, 150);
    // The token ran until 10000, so at 160 only the removal of its account can explain the
    // refusal.
    EXPECT_FALSE(db.s.use_token("t-old", 160, 200).has_value());
    EXPECT_EQ(db.s.take_block("m", 1), 0);
    EXPECT_EQ(db.s.take_block("m", 1), 1);
    db.s.close();
    std::string err;
    ASSERT_TRUE(db.s.open(db.dir + "/s.db", &err));
    // The counter gave 0 and 1 before the close. Going on with 2 shows that it lives in the file;
    // one kept in memory would start at 0 again and hand out used numbers.
    EXPECT_EQ(db.s.take_block("m", 1), 2);
    EXPECT_TRUE(db.s.find_login("NEW1").has_value());
}

// A store with two accounts, a token and a match, closed again: the file on its own.
std::string filled_db(const std::string& dir) {
    Store s;
    std::string err;
    const std::string path = dir + "/s.db";
    EXPECT_TRUE(s.open(path, &err)) << err;
    const int64_t a = s.create_account("kim_a", "김선수", "hash", false, 100);
    const int64_t b = s.create_account("lee_b", "이선수", "hash", false, 100);
    s.add_token("tok", a, 1000);
    Store::GameSide g;
    g.account_id = a;
    g.result = "승";
    g.opponent_id = b;
    s.record_match(1, 10, {g});
    // Closed before the path is handed out: callers overwrite pages or change modes while no store
    // holds the file.
    s.close();
    return path;
}

TEST(ServerStore, DamagedFileIsRefusedAtOpening) {
    struct Case {
        const char* name;
        const char* object;  // whose first page is overwritten; "" for the file's first page
    };
    const Case cases[] = {
        {"accounts", "accounts"}, {"login index", "sqlite_autoindex_accounts_1"},
        {"tokens", "tokens"},     {"match rows", "games"},
        {"file header", ""},
    };
    for (const Case& c : cases) {
        TempDb db;
        // filled_db opens the same file name, so the fixture's own store lets go of it first.
        db.s.close();
        const std::string path = filled_db(db.dir);
        // SQLite keeps its file header on page 1. For a named object the root page is looked up,
        // and the assertion below stops the case if there is no such object, as nothing would then
        // be damaged.
        const int page = *c.object ? DbTamper::root_page(path, c.object) : 1;
        ASSERT_GT(page, 0) << c.name;
        ASSERT_TRUE(DbTamper::overwrite_pages(path, {page}, 0xA5)) << c.name;
        Store s;
        std::string err;
        EXPECT_FALSE(s.open(path, &err)) << c.name;
        EXPECT_FALSE(s.is_open()) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
    }
}

TEST(ServerStore, FileThatCannotBeWrittenIsRefused) {
    struct Case {
        const char* name;
        mode_t file, folder;
    };
    // Each case takes away one right only and leaves the other mode wide open, so a refusal can be
    // put down to that one.
    const Case cases[] = {
        {"read-only file", 0444, 0777},
        {"read-only folder (no room for the log)", 0666, 0555},
    };
    for (const Case& c : cases) {
        TempDb db;
        db.s.close();
        const std::string path = filled_db(db.dir);
        ASSERT_EQ(chmod(path.c_str(), c.file), 0);
        ASSERT_EQ(chmod(db.dir.c_str(), c.folder), 0);
        // Permission bits do not hold root back, so the opening runs without its rights. The
        // result is empty when they could not be dropped, otherwise the number the lambda returns.
        const std::optional<int> got = DbTamper::unprivileged([&] {
            Store s;
            std::string err;
            if (s.open(path, &err)) return 1;
            return err.empty() ? 2 : 0;
        });
        // Must come before the skip, which leaves the test: in a folder without write permission
        // the destructor's remove_all could not delete the file, and its exception would end the
        // process.
        chmod(db.dir.c_str(), 0755);
        if (!got) GTEST_SKIP() << "cannot drop root's rights here";
        EXPECT_EQ(*got, 0) << c.name << " (1: opened, 2: refused without a message)";
    }
}

TEST(ServerStore, ErrorsDuringRequestsAreNotMissingRows) {
    TempDb db;
    const int64_t a = db.s.create_account("kim_a", "김선수", "hash", false, 100);
    ASSERT_TRUE(db.s.add_token("tok", a, 1000));
    // A row that is not there is no error.
    EXPECT_FALSE(db.s.find_login("nobody").has_value());
    // An empty result alone does not tell "no such row" from "could not read"; failed() does.
    EXPECT_FALSE(db.s.failed());
    EXPECT_FALSE(db.s.use_token("other", 1, 2000).has_value());
    EXPECT_FALSE(db.s.failed());

    const std::string path = db.dir + "/s.db";
    // Root pages are looked up while the file is still whole. The indexes are included because
    // SQLite can answer a lookup from an index without reading the table's own root page.
    std::vector<int> pages;
    for (const char* t : {"accounts", "sqlite_autoindex_accounts_1", "sqlite_autoindex_accounts_2", "tokens",
                          "sqlite_autoindex_tokens_1"})
        pages.push_back(DbTamper::root_page(path, t));
    // Here the damage comes while db.s has the file open, so the check at opening cannot catch it
    // and each request has to report it.
    ASSERT_TRUE(DbTamper::damage_under_owner(path, pages));
    Store::Account acc;
    acc.id = a;
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"find_login", [&] { db.s.find_login("kim_a"); }},
        {"find_id", [&] { db.s.find_id(a); }},
        {"nick_taken", [&] { db.s.nick_taken("김선수"); }},
        {"use_token", [&] { db.s.use_token("tok", 1, 2000); }},
        {"create_account", [&] { db.s.create_account("park_c", "박선수", "hash", false, 100); }},
        {"set_nick", [&] { db.s.set_nick(a, "새별명", 200); }},
        {"add_token", [&] { db.s.add_token("tok2", a, 1000); }},
        {"purge", [&] { db.s.purge(50, 50); }},
    };
    for (const auto& [name, run] : requests) {
        run();
        // The return values are ignored on purpose: for several of these calls an error and a
        // missing row look the same there.
        EXPECT_TRUE(db.s.failed()) << name;
        EXPECT_FALSE(db.s.error().empty()) << name;
    }
}

TEST(ServerStore, AccountAndItsTokenAreStoredTogether) {
    TempDb db;
    const std::string path = db.dir + "/s.db";
    // The trigger makes every insert into tokens fail while accounts stays writable, so only the
    // token's half of the request below breaks.
    ASSERT_TRUE(DbTamper::exec(path,
                               "CREATE TRIGGER no_tokens BEFORE INSERT ON tokens "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    const Store::NewToken token{"tok", 1000};
    // 0 also means a login or nickname already in use; failed() on the next line marks this one as
    // an error.
    EXPECT_EQ(db.s.create_account("kim_a", "김선수", "hash", false, 100, nullptr, &token), 0);
    EXPECT_TRUE(db.s.failed());
    // No account without its token.
    EXPECT_FALSE(db.s.find_login("kim_a").has_value());
    // The lookup before this ran without error, so failed() speaks of the latest request and does
    // not stay set after an earlier one.
    EXPECT_FALSE(db.s.failed());
    ASSERT_TRUE(DbTamper::exec(path, "DROP TRIGGER no_tokens;"));
    // The same login and nickname are accepted now, so the failed attempt left neither behind.
    const int64_t a = db.s.create_account("kim_a", "김선수", "hash", false, 100, nullptr, &token);
    ASSERT_GT(a, 0);
    EXPECT_EQ(db.s.use_token("tok", 1, 2000), a);
}

}  // namespace
