// The saved-layouts file: round trip in a fresh user data folder, damaged and hostile files, the limits,
// automatic names and renaming.
#include "lesson/layout_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/json.h"

namespace {

// Gives a test its own user data folder: the constructor makes a unique directory and points
// XDG_DATA_HOME at it, and the destructor deletes it with its contents. It has to exist before any
// store resolves its default path.
class TempData {
public:
    TempData() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "carom-layouts-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        path = mkdtemp(buf.data());
        setenv("XDG_DATA_HOME", path.c_str(), 1);
    }
    ~TempData() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// A valid entry: white and yellow apart on the left, red at the right spot.
std::string entry(const std::string& name, int cue = 0, double x0 = -0.71) {
    // Only white's x changes with x0; its y of 0.1825 keeps it clear of yellow at the default
    // -0.71. The name goes in unescaped, so it must not contain quotes or backslashes.
    return "{\"name\":\"" + name + "\",\"date\":\"3/4\",\"cue\":" + std::to_string(cue) + ",\"pos\":[[" +
           std::to_string(x0) + ",0.1825],[-0.71,0],[0.71,0]]}";
}

// Entries are joined as raw text, which lets a test slip in fragments such as 3 or "x" that are
// not layouts.
std::string file_of(const std::vector<std::string>& entries) {
    std::string s = "{\"v\":1,\"items\":[";
    for (size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + entries[i];
    return s + "]}";
}

const std::array<Vec2, 3> LAYOUT{{{0.3, 0.2}, {-0.5, -0.3}, {0.9, 0.4}}};

class Store : public ::testing::Test {
protected:
    // Must stay declared before file: members are initialized in this order, and file is built
    // from data.path.
    TempData data;
    std::string file = (std::filesystem::path(data.path) / "layouts.json").string();
    // The stream is a temporary, so it is closed, and the text written out, by the end of the
    // statement. Binary mode keeps the bytes exact for later comparison.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace

TEST_F(Store, DefaultPathIsInTheUserDataFolder) {
    EXPECT_EQ(LayoutStore::PATH(), data.path + "/carom/lesson_layouts.json");
    // Capturing starts before the store is constructed because the constructor does the reading
    // and would print any complaint.
    testing::internal::CaptureStdout();
    LayoutStore s;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no file yet: nothing to say
    EXPECT_TRUE(s.items.empty());
    EXPECT_EQ(s.next_name(), "내 배치 1");
}

TEST_F(Store, RoundTripKeepsOrderNamesAndRoundedPositions) {
    {
        // This store ends with its block, so the checks below see only what reached the disk.
        LayoutStore s(file);
        ASSERT_TRUE(s.add(LAYOUT, 1).has_value());
        std::array<Vec2, 3> p2{{{0.123456, -0.654321}, {1.0, 0.0}, {-1.0, 0.0}}};
        auto r = s.add(p2, 0);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->name, "내 배치 2");
        EXPECT_EQ(r->date, LayoutStore::today());
    }
    const Json::Value j = Json::parse(read());
    EXPECT_EQ(j["v"], 1);
    ASSERT_EQ(j["items"].size(), 2u);
    EXPECT_EQ(read().find('\n'), std::string::npos);  // compact
    LayoutStore back(file);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.items[0].name, "내 배치 2");  // newest first
    EXPECT_EQ(back.items[1].name, "내 배치 1");
    EXPECT_EQ(back.items[1].cue, 1);
    // Positions are stored to four decimals: 0.123456 comes back as 0.1235 and -0.654321 as
    // -0.6543.
    EXPECT_DOUBLE_EQ(back.items[0].pos[0].x, 0.1235);
    EXPECT_DOUBLE_EQ(back.items[0].pos[0].y, -0.6543);
    EXPECT_DOUBLE_EQ(back.items[1].pos[2].y, 0.4);
}

// Whatever the file holds, reading never fails: it gives the entries that can stand on a table.
TEST_F(Store, DamagedOrHostileFilesGiveWhatCanBeUsed) {
    // An empty names list means that nothing loads, while a list holding "" means that one entry
    // loads with an empty name.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;  // expected, in order
    };
    const std::string far = entry("far", 0, -0.71);
    // Damage has two ranges. A bad entry inside readable JSON costs only itself, so its neighbour
    // still loads. Text that is refused as a whole, as with 1e999 or nesting that is too deep,
    // loses the good entry "in" too.
    std::vector<Case> cases = {
        {"not json", "{\"v\":1,\"items\":[", {}},
        {"empty file", "", {}},
        {"root is an array", "[" + entry("a") + "]", {}},
        {"no items", "{\"v\":1}", {}},
        {"items not an array", "{\"items\":{\"a\":1}}", {}},
        {"entry not an object", file_of({"3", "\"x\"", entry("ok")}), {"ok"}},
        {"two points", file_of({"{\"name\":\"two\",\"pos\":[[0,0],[0.5,0]]}", entry("next")}), {"next"}},
        {"point with one number",
         file_of({"{\"name\":\"one\",\"pos\":[[0],[0.5,0],[-0.5,0]]}", entry("next")}),
         {"next"}},
        {"text for a number",
         file_of({"{\"name\":\"t\",\"pos\":[[\"0\",0],[0.5,0],[-0.5,0]]}", entry("n")}),
         {"n"}},
        {"ball outside the cushions", file_of({entry("out", 0, -1.40), entry("in")}), {"in"}},
        {"balls overlapping",
         file_of({"{\"name\":\"ov\",\"pos\":[[0,0],[0.05,0],[0.5,0]]}", entry("in")}),
         {"in"}},
        {"same spot", file_of({"{\"name\":\"eq\",\"pos\":[[0,0],[0,0],[0.5,0]]}", entry("in")}), {"in"}},
        {"number too large",
         file_of({"{\"name\":\"big\",\"pos\":[[1e999,0],[0.5,0],[-0.5,0]]}", entry("in")}),
         {}},
        {"missing name and date", file_of({"{\"pos\":[[0,0],[0.5,0],[-0.5,0]]}"}), {""}},
        {"name of the wrong type", file_of({"{\"name\":5,\"pos\":[[0,0],[0.5,0],[-0.5,0]]}"}), {""}},
        {"nested 100000 deep",
         "{\"items\":[" + std::string(100000, '[') + std::string(100000, ']') + "]}",
         {}},
        {"an entry nested too deep",
         file_of({"{\"name\":\"deep\",\"x\":" + std::string(100, '[') + std::string(100, ']') +
                      ",\"pos\":[[0,0],[0.5,0],[-0.5,0]]}",
                  entry("in")}),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        testing::internal::CaptureStdout();
        LayoutStore s(file);
        const std::string said = testing::internal::GetCapturedStdout();
        // One line about what could not be used; none when every entry loaded.
        const bool all_used =
            std::string(c.what).rfind("missing", 0) == 0 || std::string(c.what).rfind("name of", 0) == 0;
        // Cases that load completely are recognized by how their description begins, "missing" or
        // "name of". A new case of that kind needs such a description, or the other branch will
        // demand a message.
        if (all_used) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.rfind("[레슨] ", 0), 0u) << said;
            // The count is per file, not per bad entry: "entry not an object" has two unusable
            // entries and still gives a single line.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        // An ASSERT, because the loop below indexes items by the expected count.
        ASSERT_EQ(s.count(), static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(s.items[i].name, c.names[i]);
        // A damaged file stays as it is until the next change.
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
    }
}

TEST_F(Store, CueIsClampedAndLongTextsAreCut) {
    write(
        file_of({entry("five", 5), entry("minus", -3), "{\"name\":\"none\",\"pos\":[[0,0],[0.5,0],[-0.5,0]]}",
                 "{\"name\":\"" + std::string(200, 'x') + "\",\"date\":\"" + std::string(50, '1') +
                     "\",\"pos\":[[0,0],[0.5,0],[-0.5,0]]}"}));
    LayoutStore s(file);
    ASSERT_EQ(s.count(), 4);
    // The cue is forced into 0..1: 5 becomes 1, -3 becomes 0, and an entry without a cue gets 0.
    EXPECT_EQ(s.items[0].cue, 1);
    EXPECT_EQ(s.items[1].cue, 0);
    EXPECT_EQ(s.items[2].cue, 0);
    EXPECT_EQ(s.items[3].name, std::string(LayoutStore::NAME_LIMIT, 'x'));
    EXPECT_LE(s.items[3].date.size(), 5u);
}

TEST_F(Store, AtMostTwentyAreReadAndTheNextChangeDropsTheRest) {
    std::vector<std::string> e;
    // Writes n0 to n24, five more than a store takes, so n20 to n24 are in the file but never in
    // the list.
    for (int i = 0; i < 25; ++i) e.push_back(entry("n" + std::to_string(i)));
    write(file_of(e));
    LayoutStore s(file);
    ASSERT_EQ(s.count(), 20);
    EXPECT_EQ(s.items[19].name, "n19");
    EXPECT_TRUE(s.full());
    // Adding to a full store changes nothing, and the file is left as it was.
    const std::string before = read();
    // The refused add must not save either: a save at this point would already drop n20 to n24
    // from the file.
    EXPECT_FALSE(s.add(LAYOUT, 0).has_value());
    EXPECT_EQ(read(), before);
    // The first change that goes through writes the list as held: n0 is removed, n1 to n19 remain,
    // and the five unread entries are gone.
    s.remove(0);
    LayoutStore back(file);
    ASSERT_EQ(back.count(), 19);
    EXPECT_EQ(back.items[0].name, "n1");
    EXPECT_EQ(back.items[18].name, "n19");
}

TEST_F(Store, AutomaticNameFollowsTheHighestStoredNumber) {
    struct Case {
        std::vector<std::string> names;
        std::string next;
    };
    // The next number is the highest one found plus one. "+5" and "05" both read as 5, giving 6,
    // and "-7" does not disturb the 3. The prefix must match exactly, including its space, so "내배치
    // 9" has no effect. A number of twenty nines is beyond 64 bits and is not counted.
    const std::vector<Case> cases = {
        {{}, "내 배치 1"},
        {{"내 배치 2", "내 배치 +5", "내 배치 05", "내 배치 ", "내 배치 1a", "연습"}, "내 배치 6"},
        {{"내 배치 3", "내 배치 -7"}, "내 배치 4"},
        {{"내 배치3", "내배치 9", " 내 배치 8"}, "내 배치 1"},
        {{"내 배치 99999999999999999999"}, "내 배치 1"},
    };
    for (const Case& c : cases) {
        // No file has this name, so the store starts empty. The names are pushed straight into
        // items to test next_name without add choosing them.
        LayoutStore s(file + ".none");
        for (const std::string& n : c.names) s.items.push_back({n, "1/1", 0, LAYOUT});
        EXPECT_EQ(s.next_name(), c.next) << (c.names.empty() ? "" : c.names[0]);
    }
    // Deleting the highest number gives it again.
    LayoutStore s(file);
    s.add(LAYOUT, 0);
    s.add(LAYOUT, 0);
    // Index 0 is the newest entry, "내 배치 2", so the highest number left is 1.
    s.remove(0);
    EXPECT_EQ(s.next_name(), "내 배치 2");
}

TEST_F(Store, RenameTrimsCutsAndRefuses) {
    struct Case {
        int index;
        std::string name;
        bool ok;
        std::string stored;
    };
    // Trimming also covers the tab and the ideographic space U+3000 (bytes E3 80 80). The cut
    // counts characters, not bytes: 23 Hangul syllables become 20, which is 60 bytes of UTF-8. The
    // last case holds quotes and brackets, which must survive the trip through JSON as plain text.
    const std::vector<Case> cases = {
        {0, "  새 이름  ", true, "새 이름"},
        {0, "   ", false, "내 배치 1"},
        {0, "", false, "내 배치 1"},
        {0, "\xE3\x80\x80가나\t", true, "가나"},
        {0, "가나다라마바사아자차카타파하가나다라마바사아자", true,
         "가나다라마바사아자차카타파하가나다라마바"},
        {0, "abcdefghijklmnopqrstuvwxy", true, "abcdefghijklmnopqrst"},
        {1, "밖", false, ""},
        {-1, "밖", false, ""},
        {0, "\"}]{\"name\":\"x", true, "\"}]{\"name\":\"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutStore s(file);
        s.items.clear();
        s.add(LAYOUT, 0);
        EXPECT_EQ(s.rename(c.index, c.name), c.ok);
        // An empty stored text marks the cases with an index out of range, where only the reloaded
        // file is checked.
        if (!c.stored.empty()) {
            EXPECT_EQ(s.items[0].name, c.stored);
        }
        LayoutStore back(file);
        ASSERT_EQ(back.count(), 1);
        // Read back from disk: an accepted name must have been saved, and a refused one must leave
        // the automatic name.
        EXPECT_EQ(back.items[0].name, c.ok ? c.stored : "내 배치 1");
        std::filesystem::remove(file);
    }
}

TEST_F(Store, RemoveOutOfRangeWritesNothing) {
    LayoutStore s(file);
    s.add(LAYOUT, 0);
    const auto t0 = std::filesystem::last_write_time(file);
    // With the file deleted, any save made by remove would bring it back, so its absence
    // afterwards proves that nothing was written.
    std::filesystem::remove(file);
    for (int i : {-1, 1, 7}) s.remove(i);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(s.count(), 1);
    (void)t0;
}

TEST_F(Store, AFailedWriteKeepsTheListAndSaysSo) {
    // The folder of the file is a plain file, so nothing can be written there.
    const std::string blocker = data.path + "/blocker";
    // A plain file in the place of a directory makes the write fail whatever the user's
    // permissions, so the test also holds when run as root.
    std::ofstream(blocker) << "x";
    LayoutStore s(blocker + "/layouts.json");
    auto r = s.add(LAYOUT, 0);
    // The add still succeeds in memory; the failure shows only in last_write_ok and in the result
    // of save_all.
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(s.last_write_ok);
    EXPECT_FALSE(s.save_all());
    EXPECT_EQ(s.count(), 1);
}

TEST(StoreDates, MonthThenDayWithoutLeadingZeros) {
    EXPECT_EQ(LayoutStore::date_text(1, 9), "1/9");
    EXPECT_EQ(LayoutStore::date_text(12, 3), "12/3");
}
