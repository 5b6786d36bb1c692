// The database: logins and nicknames without letter case, tokens that expire, match records and the
// profile they give, deletion that leaves the other player's record, and the inactive-account purge.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/store.h"

namespace {

struct TempDb {
    std::string dir;
    Store s;
    TempDb() {
        std::string t = (std::filesystem::temp_directory_path() / "carom-store-XXXXXX").string();
        dir = mkdtemp(t.data());
        std::string err;
        EXPECT_TRUE(s.open(dir + "/s.db", &err)) << err;
    }
    ~TempDb() {
        s.close();
        std::filesystem::remove_all(dir);
    }
};

TEST(ServerStore, LoginsAndNicknamesIgnoreCase) {
    TempDb db;
    const int64_t a = db.s.create_account("Kim_A", "큐대장", "hash", false, 100);
    ASSERT_GT(a, 0);
    EXPECT_EQ(db.s.create_account("kim_a", "다른별명", "hash", false, 100), 0);  // same id, other case
    EXPECT_EQ(db.s.create_account("lee_b", "큐대장", "hash", false, 100), 0);    // same nickname
    EXPECT_GT(db.s.create_account("lee_b", "", "hash", false, 100), 0);          // no nickname yet
    EXPECT_GT(db.s.create_account("park_c", "", "hash", false, 100), 0);         // several may lack one
    ASSERT_TRUE(db.s.find_login("KIM_A").has_value());
    EXPECT_EQ(db.s.find_login("KIM_A")->login, "Kim_A");
    EXPECT_TRUE(db.s.nick_taken("큐대장"));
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
    EXPECT_EQ(db.s.use_token("h1", 999, 5000), a);
    EXPECT_EQ(db.s.use_token("h1", 4999, 9000), a);  // the first use moved the expiry on
    EXPECT_FALSE(db.s.use_token("h1", 9000, 20000).has_value());
    ASSERT_TRUE(db.s.add_token("h2", a, 5000));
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
    ASSERT_TRUE(db.s.record_match(1, 10, {side(a, 10, 8, 4, "승", b), side(b, 6, 8, 2, "패", a)}));
    ASSERT_TRUE(db.s.record_match(2, 20, {side(a, 3, 12, 1, "패", 0, "큐맨"), side(0, 10, 12, 3, "승", a)}));
    ASSERT_TRUE(db.s.record_match(3, 30, {side(a, 5, 5, 2, "무", b), side(b, 5, 5, 5, "무", a)}));
    const auto pa = db.s.profile(*db.s.find_id(a));
    EXPECT_EQ(pa.games, 3);
    EXPECT_EQ(pa.wins, 1);
    EXPECT_EQ(pa.losses, 1);
    EXPECT_EQ(pa.draws, 1);
    EXPECT_DOUBLE_EQ(pa.average, 18.0 / 25.0);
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
    EXPECT_EQ(db.s.purge(100, 50), 1);
    EXPECT_FALSE(db.s.find_id(old).has_value());
    EXPECT_TRUE(db.s.find_id(fresh).has_value());
    EXPECT_FALSE(db.s.use_token("t-old", 60, 100).has_value());
    EXPECT_EQ(db.s.take_block("m", 1), 0);
    EXPECT_EQ(db.s.take_block("m", 1), 1);
    db.s.close();
    std::string err;
    ASSERT_TRUE(db.s.open(db.dir + "/s.db", &err));
    EXPECT_EQ(db.s.take_block("m", 1), 2);
    EXPECT_TRUE(db.s.find_login("NEW1").has_value());
}

}  // namespace
