// The local block list in online.cfg: lower-cased, each nickname once, other sections kept.
#include "chat/block_list.h"

#include <gtest/gtest.h>

#include "chat/tests/chat_fixture.h"
#include "engine/core/config_file.h"

namespace {

class BlockListFile : public ::testing::Test {
protected:
    // googletest builds the fixture anew for each test, so every test has a directory object of
    // its own.
    chat_test::TempUserDir dir;
};

TEST_F(BlockListFile, BlockingStoresLowerCaseOnceAndMatchesAnyCase) {
    EXPECT_TRUE(BlockList::list().empty());
    ASSERT_TRUE(BlockList::add("KimChulsoo"));
    // The second spelling folds to the same lower-case entry and still reports success, so adding
    // twice is not an error.
    ASSERT_TRUE(BlockList::add("kimchulsoo"));
    ASSERT_TRUE(BlockList::add("철수_2"));
    EXPECT_EQ(BlockList::list(), (std::vector<std::string>{"kimchulsoo", "철수_2"}));
    for (const char* nick : {"kimchulsoo", "KIMCHULSOO", "kImChUlSoO", "철수_2"})
        EXPECT_TRUE(BlockList::is_blocked(nick)) << nick;
    // The whole nickname must match: a prefix of a blocked one stays free.
    EXPECT_FALSE(BlockList::is_blocked("kimchul"));
    EXPECT_FALSE(BlockList::is_blocked("철수"));
}

TEST_F(BlockListFile, UnblockRemovesOnlyThatNicknameAndKeepsOrder) {
    for (const char* n : {"a1", "b2", "c3"}) ASSERT_TRUE(BlockList::add(n));
    ASSERT_TRUE(BlockList::remove("B2"));
    EXPECT_EQ(BlockList::list(), (std::vector<std::string>{"a1", "c3"}));
    // Removing a nickname that is not listed counts as success and changes nothing.
    ASSERT_TRUE(BlockList::remove("nobody"));
    EXPECT_EQ(BlockList::list(), (std::vector<std::string>{"a1", "c3"}));
}

TEST_F(BlockListFile, OtherSectionsOfTheSharedFileSurvive) {
    // The file starts without a [block] section, so the first add has to create it beside the
    // three that are there.
    dir.write("online.cfg",
              "[online]\nurl=\"wss://example.test:47800\"\nlogin=\"me\"\n[owner]\noperator=true\n"
              "[daruv]\nhide_bubbles=true\n");
    ASSERT_TRUE(BlockList::add("Spammer"));
    ASSERT_TRUE(BlockList::remove("nobody"));
    ConfigFile f;
    ASSERT_TRUE(f.load(dir.file("online.cfg")));
    EXPECT_EQ(f.get_string("online", "url", ""), "wss://example.test:47800");
    EXPECT_EQ(f.get_string("online", "login", ""), "me");
    EXPECT_TRUE(f.get_bool("owner", "operator", false));
    EXPECT_TRUE(f.get_bool("daruv", "hide_bubbles", false));
    EXPECT_EQ(BlockList::list(), (std::vector<std::string>{"spammer"}));
}

TEST_F(BlockListFile, ANicknameCannotAddKeysOrSections) {
    // Written raw, the quote would end the value and the line break would open an [owner] section
    // with operator=true.
    const std::string evil = "x\"\n[owner]\noperator=true";
    ASSERT_TRUE(BlockList::add(evil));
    ConfigFile f;
    ASSERT_TRUE(f.load(dir.file("online.cfg")));
    EXPECT_FALSE(f.has_section("owner"));
    EXPECT_EQ(BlockList::list(), (std::vector<std::string>{BlockList::lower(evil)}));
    EXPECT_TRUE(BlockList::is_blocked(evil));
}

TEST_F(BlockListFile, ADamagedListReadsEmptyAndIsWrittenAfreshButAFileNotReadWholeIsLeftAsItIs) {
    // Over the size cap: the other sections could not be read at all.
    std::string big =
        "[online]\nurl=\"wss://kept.test:1\"\n[owner]\noperator=true\n[block]\nlogins=\"[\\\"a1\\\"]\"\n";
    while (big.size() <= ConfigFile::MAX_BYTES) big += "; padding\n";
    struct Case {
        std::string file;
        bool written;  // false: add and remove refuse and the file stays byte for byte
    };
    // The first three files parse, but their value is no list of strings, so a new list may
    // replace it. The last three cannot be read whole, and a write would lose what was not read.
    const std::vector<Case> cases{
        {"[block]\nlogins=\"not a list\"\n", true},
        {"[block]\nlogins=3\n", true},
        {"[block]\nlogins=\"[1, 2]\"\n", true},
        {"garbage without a section\n", false},
        {"[online]\nurl=\"wss://kept.test:1\"\n%%% damaged line\n[block]\nlogins=\"[\\\"a1\\\"]\"\n", false},
        {big, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.file.substr(0, 40);
        dir.write("online.cfg", c.file);
        if (c.written) {
            EXPECT_TRUE(BlockList::list().empty()) << what;
            // The numbers in "[1, 2]" must not turn into the nickname "1".
            EXPECT_FALSE(BlockList::is_blocked("1")) << what;
        }
        EXPECT_EQ(BlockList::add("New"), c.written) << what;
        // "a1" is not in the fresh list, so this remove succeeds without effect and "new" is left
        // alone.
        EXPECT_EQ(BlockList::remove("a1"), c.written) << what;
        if (c.written) {
            EXPECT_EQ(BlockList::list(), (std::vector<std::string>{"new"})) << what;
        } else {
            // Compared inside EXPECT_TRUE so that a failure does not print the oversized file.
            EXPECT_TRUE(dir.read("online.cfg") == c.file) << what;
            EXPECT_FALSE(BlockList::is_blocked("new")) << what;
        }
    }
}

}  // namespace
