// The AI match records: legacy sections, the estimate's start from the device, the server copy or
// nothing, the count keys, the texts, the server copy writer and saving switched off; and the result
// panel's texts for each kind of ending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/daruv_skill.h"
#include "engine/core/config_file.h"
#include "engine/core/json.h"
#include "game/offline/ai_records.h"
#include "game/offline/result_panel.h"
#include "rules/match_state.h"

namespace {

// Owns a fresh directory for as long as the object lives. A test that makes one inside a loop
// therefore starts each row without files from the row before.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "carom-rec-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        path = mkdtemp(buf.data());
    }
    ~TempDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& n) const { return path + "/" + n; }
    // Replaces the whole file, and closes it before returning, so a reader made on the next line
    // sees all the text.
    void write(const std::string& n, const std::string& text) const { std::ofstream(file(n)) << text; }
    std::string read(const std::string& n) const {
        // A missing file reads as an empty string. The stream buffer iterators keep spaces and
        // line ends, which the byte-for-byte comparisons below need.
        std::ifstream in(file(n));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path;
};

// A finished match: scores, innings and high runs by seat.
MatchState finished(int s0, int s1, int i0, int i1, int hr0 = 1, int hr1 = 1) {
    // The result is filled in directly and no shot is played, so a test can choose totals that
    // play would not reach, such as a finished match of 0 innings.
    MatchState m = MatchState::create(10, {"나", "zu(AI)"}, {0, 1});
    m.scores = {s0, s1};
    m.innings = {i0, i1};
    m.high_run = {hr0, hr1};
    m.over = true;
    return m;
}

// GoogleTest builds a new fixture for each test, so both paths point into an empty directory until
// the test writes a file there.
class Records : public ::testing::Test {
protected:
    TempDir dir;
    std::string rec() const { return dir.file("ai_records.cfg"); }
    std::string srv() const { return dir.file("daruv_server_avg.cfg"); }
};

}  // namespace

// Counts from the per-level sections are added up under one set of keys: games 2 + 3, points 7 + 9
// with the quoted "9" read as a number. The high run of 9 is not carried over, so it reads 0.
TEST_F(Records, LegacySectionsAreSummedAndDroppedAtTheNextSave) {
    dir.write("ai_records.cfg",
              "[level_1]\ngames=2\nhuman_wins=1\nai_wins=1\nhuman_points=7\nhuman_innings=20\n"
              "[level_3]\ngames=3\nhuman_wins=2\ndraws=1\nhuman_points=\"9\"\nhuman_innings=30\nhuman_high_"
              "run=9\n");
    AiRecords r(rec(), srv());
    struct Want {
        const char* key;
        int value;
    };
    for (const Want& w : std::vector<Want>{{"games", 5},
                                           {"human_wins", 3},
                                           {"ai_wins", 1},
                                           {"draws", 1},
                                           {"human_points", 16},
                                           {"human_innings", 50},
                                           {"human_high_run", 0}})
        EXPECT_EQ(r.get_value(w.key), w.value) << w.key;
    // Nothing is written until a match is recorded.
    EXPECT_NE(dir.read("ai_records.cfg").find("[level_1]"), std::string::npos);
    // The first recorded match is what triggers the save, and that save leaves the level sections
    // out. If they stayed, the next load would add them to the new totals a second time.
    r.add_game(finished(10, 4, 12, 12), 0);
    const std::string text = dir.read("ai_records.cfg");
    EXPECT_EQ(text.find("level_"), std::string::npos) << text;
    // A second object reads the totals back from disk: 5 games and 3 wins, plus the 10 : 4 win
    // just added.
    AiRecords again(rec(), srv());
    EXPECT_EQ(again.get_value("games"), 6);
    EXPECT_EQ(again.get_value("human_wins"), 4);
}

TEST_F(Records, EstimateStartsFromTheDeviceTheServerCopyOrNothing) {
    struct Case {
        const char* name;
        std::string records;  // initial records file ("" none)
        std::string server;   // initial server copy ("" none)
        double est0;          // the estimate the update starts from
        int n0;               // the weight count it uses
    };
    // The device's own estimate comes first, then the server copy if it has games, then START_AVG.
    // The weight taken from the server stops at 4, so ten games count as 4 while two stay 2, and
    // the player's new matches soon outweigh the copy.
    const std::vector<Case> cases{
        {"fresh device", "", "", DaruvSkill::START_AVG, 0},
        {"server copy of ten games", "", "[daruv]\nserver_avg=0.6\nserver_n=10\n", 0.6, 4},
        {"server copy of two games", "", "[daruv]\nserver_avg=0.8\nserver_n=2\n", 0.8, 2},
        {"server copy with no games", "", "[daruv]\nserver_avg=0.9\nserver_n=0\n", DaruvSkill::START_AVG, 0},
        {"own estimate wins over the server", "[daruv]\nskill_est=0.5\nskill_n=7\n",
         "[daruv]\nserver_avg=1.2\nserver_n=30\n", 0.5, 7},
    };
    for (const Case& c : cases) {
        TempDir d;
        if (!c.records.empty()) d.write("ai_records.cfg", c.records);
        if (!c.server.empty()) d.write("daruv_server_avg.cfg", c.server);
        AiRecords r(d.file("ai_records.cfg"), d.file("daruv_server_avg.cfg"));
        // The player scored 6 in 10 innings.
        r.add_game(finished(6, 10, 10, 10), 0);
        // The stored estimate is rounded to four decimals, so the expected one must be rounded the
        // same way before an exact comparison. The 0.6 is the player's 6 points over 10 innings.
        const double want = AiRecords::round4(DaruvSkill::update(c.est0, c.n0, 0.6));
        ConfigFile f;
        ASSERT_TRUE(f.load(d.file("ai_records.cfg"))) << c.name;
        // The default of -1 makes a key that was not saved fail the check instead of passing as
        // zero.
        EXPECT_DOUBLE_EQ(f.get_double("daruv", "skill_est", -1), want) << c.name;
        // The count goes on from the weight used, not from the server's number of games: the
        // ten-game copy is saved as 5, not 11.
        EXPECT_EQ(f.get_int("daruv", "skill_n", -1), c.n0 + 1) << c.name;
    }
}

TEST_F(Records, CountsTextsAndCorrection) {
    AiRecords r(rec(), srv());
    EXPECT_EQ(r.summary(), "기록 없음");
    EXPECT_EQ(r.record_text(), "0승 0패");
    EXPECT_DOUBLE_EQ(r.average(), -1.0);
    EXPECT_DOUBLE_EQ(r.daruv_corr(), 1.0);
    // The player is seat 1 here (zu broke with white).
    r.note_daruv(finished(10, 5, 10, 10), 0, 0.5);
    // The last argument is the player's seat, here 1, while note_daruv above takes zu's seat, 0.
    // Swapping them would credit the win to the wrong side.
    r.add_game(finished(10, 5, 10, 10, 4, 3), 1);  // zu won
    EXPECT_EQ(r.record_text(), "0승 1패");
    // Checked on its own because the next line would also pass if correct() returned its input
    // unchanged.
    EXPECT_NE(r.daruv_corr(), 1.0);
    // The arguments are the old correction 1.0, the 0.5 handed to note_daruv and zu's real
    // average, 10 points in 10 innings.
    EXPECT_DOUBLE_EQ(r.daruv_corr(), AiRecords::round4(DaruvSkill::correct(1.0, 0.5, 1.0)));
    // A draw adds a third part to the record text, which is left out while there are no draws.
    r.add_game(finished(7, 7, 9, 9, 2, 5), 1);  // a draw
    EXPECT_EQ(r.record_text(), "0승 1패 1무");
    // Seat 1 over both matches: 5 + 7 points in 10 + 9 innings, so the summary shows 12 / 19 =
    // 0.632. The high run is the larger of 3 and 5, not their sum.
    EXPECT_EQ(r.get_value("human_points"), 12);
    EXPECT_EQ(r.get_value("human_innings"), 19);
    EXPECT_EQ(r.get_value("ai_points"), 17);
    EXPECT_EQ(r.get_value("human_high_run"), 5);
    EXPECT_EQ(r.summary(), "2판 · 0승 1패 1무 · 내 애버리지 0.632");
    // Innings of 0 add the counts but move neither the estimate nor the correction.
    const double corr = r.daruv_corr();
    // Taken before the empty match, since an average over 0 innings has no value that could be fed
    // into the estimate.
    const int n = r.get_value("skill_n");
    r.note_daruv(finished(0, 0, 0, 0), 0, 0.5);
    r.add_game(finished(0, 0, 0, 0), 1);
    EXPECT_EQ(r.get_value("games"), 3);
    EXPECT_EQ(r.get_value("skill_n"), n);
    EXPECT_DOUBLE_EQ(r.daruv_corr(), corr);
}

// Lines that parse are used and the rest read as defaults: "oops" becomes 0 and 2.9 is cut to 2.
// Matches still count in memory, but saving is held back, because a save would replace the
// player's file with only the part that was understood.
TEST_F(Records, DamagedFileKeepsWhatCanBeReadForThisRunAndIsNeverWrittenOver) {
    const std::string damaged =
        "[daruv]\ngames=4\n%%% not a line\nhuman_wins=\"oops\"\nai_wins=2.9\nskill_est=nan\n";
    dir.write("ai_records.cfg", damaged);
    AiRecords r(rec(), srv());
    EXPECT_EQ(r.get_value("games"), 4);
    EXPECT_EQ(r.get_value("human_wins"), 0);
    EXPECT_EQ(r.get_value("ai_wins"), 2);
    EXPECT_EQ(r.record_text(), "0승 2패");
    r.add_game(finished(5, 3, 5, 5), 0);
    EXPECT_EQ(r.get_value("games"), 5);
    EXPECT_EQ(dir.read("ai_records.cfg"), damaged) << "the part that could not be read is not lost";
    // The same for a file over the size cap, of which nothing could be read.
    std::string big = "[daruv]\ngames=40\n";
    while (big.size() <= ConfigFile::MAX_BYTES) big += "; padding\n";
    // The padding takes the file just past MAX_BYTES. Its valid games=40 is then not read either,
    // so the count below starts from 0 and reaches 1, not 41.
    dir.write("ai_records.cfg", big);
    AiRecords r2(rec(), srv());
    r2.add_game(finished(5, 3, 5, 5), 0);
    EXPECT_EQ(r2.get_value("games"), 1);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of this size.
    EXPECT_TRUE(dir.read("ai_records.cfg") == big);
}

TEST_F(Records, SavingOffChangesMemoryOnly) {
    AiRecords r(rec(), srv());
    // Must be set before add_game, which saves as part of recording.
    r.save_enabled = false;
    r.add_game(finished(10, 2, 8, 8), 0);
    EXPECT_EQ(r.get_value("games"), 1);
    // The file never existed here, so this also shows that building the object does not create
    // one.
    EXPECT_FALSE(std::filesystem::exists(rec()));
}

TEST_F(Records, ServerCopyIsWrittenOnlyForAProfileWithGamesAndAverage) {
    struct Case {
        const char* profile;
        bool writes;
    };
    // Both numbers are needed: a games count above zero and a numeric average. Zero or negative
    // games, a missing average and a text average each leave the old copy alone.
    const std::vector<Case> cases{{R"({"games": 0, "average": 0.7})", false},
                                  {R"({"games": 12})", false},
                                  {R"({"games": -3, "average": 0.7})", false},
                                  {R"({"games": 12, "average": "x"})", false},
                                  {R"({"games": 12, "average": 0.73456})", true}};
    for (const Case& c : cases) {
        TempDir d;
        // The old values differ from those in the profiles, so a skipped write and a real one can
        // be told apart. The extra section shows that a write changes its own keys and keeps the
        // rest.
        d.write("daruv_server_avg.cfg", "[daruv]\nserver_avg=0.5\nserver_n=3\n[other]\nkeep=1\n");
        AiRecords::note_server(Json::parse(c.profile), d.file("daruv_server_avg.cfg"));
        ConfigFile f;
        ASSERT_TRUE(f.load(d.file("daruv_server_avg.cfg")));
        // The average is rounded to four decimals on writing, 0.73456 to 0.7346.
        EXPECT_DOUBLE_EQ(f.get_double("daruv", "server_avg", -1), c.writes ? 0.7346 : 0.5) << c.profile;
        EXPECT_EQ(f.get_int("daruv", "server_n", -1), c.writes ? 12 : 3) << c.profile;
        EXPECT_EQ(f.get_int("other", "keep", -1), 1) << c.profile;
    }
    // A copy that could not be read whole is left as it is.
    TempDir d;
    const std::string damaged = "[daruv]\nserver_avg=0.5\n%%% not a line\n[other]\nkeep=1\n";
    d.write("daruv_server_avg.cfg", damaged);
    // This profile would be written to a readable file, so the damage alone is what stops it.
    AiRecords::note_server(Json::parse(R"({"games": 12, "average": 0.7})"), d.file("daruv_server_avg.cfg"));
    EXPECT_EQ(d.read("daruv_server_avg.cfg"), damaged);
}

TEST(ResultTexts, EachEnding) {
    TempDir d;
    // Neither file exists, so the record tile has no matches to show.
    AiRecords rec(d.file("r.cfg"), d.file("s.cfg"));
    struct Case {
        const char* name;
        MatchState m;
        int human;
        std::string title;
        bool gold;
        std::string line;
        std::vector<std::string> labels;
        std::string end_line;
    };
    // Solo matches pass -1 as the player's seat. Names then come from the match, and both seats
    // get an average tile in place of the record against zu.
    MatchState solo = finished(10, 6, 12, 11, 4, 2);
    solo.player_names = {"흰 공", "노란 공"};
    MatchState solo_draw = finished(10, 10, 12, 12);
    solo_draw.player_names = {"흰 공", "노란 공"};
    // Against zu the player's score comes first whatever the seat: 10 : 6 seen from seat 1 reads 6
    // : 10. Solo keeps seat order. The title is gold for a win and for a draw, and plain only when
    // zu wins. Solo endings have no line from zu.
    const std::vector<Case> cases{
        {"player wins as white",
         finished(10, 6, 12, 11, 3, 2),
         0,
         "승리!",
         true,
         "10 : 6 · 이닝 12",
         {"애버리지", "하이런", "zu와 전적"},
         ResultPanel::END_LINES[0]},
        {"zu wins, player yellow",
         finished(10, 6, 12, 12),
         1,
         "아쉬워요",
         false,
         "6 : 10 · 이닝 12",
         {"애버리지", "하이런", "zu와 전적"},
         "내가 이겼어요. 한 판 더 하면 또 받아 줄게요!"},
        {"draw against zu",
         finished(10, 10, 12, 12),
         0,
         "비겼어요",
         true,
         "10 : 10 · 이닝 12",
         {"애버리지", "하이런", "zu와 전적"},
         ResultPanel::END_LINES[2]},
        {"solo win",
         solo,
         -1,
         "흰 공 승리!",
         true,
         "흰 공 10 : 6 노란 공 · 이닝 12",
         {"흰 공 애버리지", "노란 공 애버리지", "하이런"},
         ""},
        {"solo draw",
         solo_draw,
         -1,
         "비겼어요",
         true,
         "흰 공 10 : 10 노란 공 · 이닝 12",
         {"흰 공 애버리지", "노란 공 애버리지", "하이런"},
         ""},
    };
    for (const Case& c : cases) {
        ResultPanel::Texts t = ResultPanel::texts(c.m, c.human, &rec);
        EXPECT_EQ(t.title, c.title) << c.name;
        EXPECT_EQ(t.title_gold, c.gold) << c.name;
        EXPECT_EQ(t.line, c.line) << c.name;
        // An assertion that stops the test, since the loop below indexes the tiles by the number
        // of labels.
        ASSERT_EQ(t.tiles.size(), c.labels.size()) << c.name;
        for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(t.tiles[i].first, c.labels[i]) << c.name;
        EXPECT_EQ(t.end_line, c.end_line) << c.name;
    }
    // The player's own numbers: average of seat 1, high run of seat 1; solo: the larger high run.
    ResultPanel::Texts t = ResultPanel::texts(finished(4, 10, 10, 8, 3, 6), 1, &rec);
    // Seat 1 made 10 points in 8 innings, so 1.250. Seat 0 would give 0.400.
    EXPECT_EQ(t.tiles[0].second, "1.250");
    EXPECT_EQ(t.tiles[1].second, "6");
    // Making the texts does not record the match: after all the calls above the record is still
    // empty.
    EXPECT_EQ(t.tiles[2].second, "0승 0패");
    // The larger of the two solo high runs, 4 and 2.
    EXPECT_EQ(ResultPanel::texts(solo, -1, &rec).tiles[2].second, "4");
}

TEST(ResultTexts, PanelStaysInsideTheCanvas) {
    struct Case {
        Vec2f canvas;
        Rect2f area;
        bool vs_ai;
        float want_w;
    };
    // The preferred width is 870, and a canvas 700 wide narrows it to 660. The other rows are an
    // empty area and one only 420 wide at the right edge, where a panel centred on the area would
    // run off the canvas and has to move left.
    const std::vector<Case> cases{{{1920, 864}, {0, 0, 1500, 864}, true, 870},
                                  {{1920, 864}, {0, 0, 0, 0}, false, 870},
                                  {{700, 1400}, {0, 300, 700, 400}, true, 660},
                                  {{1920, 500}, {1500, 0, 420, 500}, true, 870}};
    for (const Case& c : cases) {
        Rect2f r = ResultPanel::rect(c.canvas, c.area, c.vs_ai);
        EXPECT_FLOAT_EQ(r.w, c.want_w);
        EXPECT_GE(r.x, ResultPanel::MARGIN);
        EXPECT_GE(r.y, ResultPanel::MARGIN);
        // The bottom edge is checked only when the panel fits between the margins. On a lower
        // canvas the top margin is the one that holds, so the title stays in view.
        if (r.h + 2 * ResultPanel::MARGIN <= c.canvas.y) {
            EXPECT_LE(r.y + r.h, c.canvas.y - ResultPanel::MARGIN + 0.5f);
        }
        EXPECT_LE(r.x + r.w, c.canvas.x - ResultPanel::MARGIN + 0.5f);
    }
}
