// The stats page built from a record: the tiles, the recent games with the persona colours, the parts
// shown only on the player's own record, and the block list rows that unblock and rebuild the page.
#include "ai/ai_players.h"
#include "engine/widgets/containers.h"
#include "game/offline/ai_records.h"
#include "online/tests/server_fixture.h"

namespace {

class Stats : public online_testing::OnlineScreenScene {
protected:
    void SetUp() override {
        OnlineScreenScene::SetUp();
        start({}, false);
    }
    void show(const V& record, bool mine) {
        scr->stats_view = record;
        scr->_mine = mine;
        scr->_show_stats();
        frame(2);
    }
    std::string tile_value(const std::string& name) const {
        Control* t = find(name);
        if (!t) return "(none)";
        auto* v = t->find<Label>("Value");
        return v ? v->text() : "(no value)";
    }
    static bool same(Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
    }
    static Label* first_label(Node* n) {
        if (!n) return nullptr;
        if (auto* l = dynamic_cast<Label*>(n)) return l;
        for (Node* c : n->children())
            if (Label* l = first_label(c)) return l;
        return nullptr;
    }
    Label* label_in(const std::string& box) const { return first_label(find(box)); }
};

TEST_F(Stats, TilesShowTheRecordWithDrawsOnlyWhenThereAreSome) {
    struct Case {
        V record;
        std::string games, wl, avg, high;
    };
    const std::vector<Case> cases = {
        {V{{"games", 12}, {"wins", 7}, {"losses", 5}, {"draws", 0}, {"average", 0.8126}, {"high_run", 6}},
         "12", "7 · 5", "0.813", "6"},
        {V{{"games", 10}, {"wins", 4}, {"losses", 4}, {"draws", 2}, {"average", 1.0}, {"high_run", 9}}, "10",
         "4 · 4 · 2무", "1.000", "9"},
        {V::object(), "0", "0 · 0", "0.000", "0"},
    };
    for (const auto& c : cases) {
        show(c.record, true);
        EXPECT_EQ(tile_value("tile_games"), c.games);
        EXPECT_EQ(tile_value("tile_wl"), c.wl);
        EXPECT_EQ(tile_value("tile_avg"), c.avg);
        EXPECT_EQ(tile_value("tile_high"), c.high);
        EXPECT_TRUE(same(find("tile_avg")->find<Label>("Value")->color(), AppColors::GOLD));
    }
}

TEST_F(Stats, TheCompanionTileReadsThisDevicesRecordsEachTime) {
    show(V::object(), true);
    EXPECT_EQ(tile_value("tile_daruv"), "0 · 0");
    EXPECT_EQ(find<Widget>("tile_daruv")->tooltip(), "zu와 전적: 기록 없음 (이 기기에서 친 판)");
    write_file(AiRecords::FILE_NAME,
               "[daruv]\ngames=5\nhuman_wins=3\nai_wins=2\nhuman_points=20\nhuman_innings=25\n");
    show(V::object(), true);
    EXPECT_EQ(tile_value("tile_daruv"), "3 · 2");
    EXPECT_EQ(find<Widget>("tile_daruv")->tooltip(),
              "zu와 전적: " + AiRecords().summary() + " (이 기기에서 친 판)");
    auto* cap = find("tile_daruv")->find<Label>("Caption");
    EXPECT_TRUE(same(cap->color(), AppColors::DARUV));
}

TEST_F(Stats, RecentGamesInOrderWithPersonaColours) {
    const std::string qman = AiPlayers::get_by_id("qman").name;
    ASSERT_FALSE(qman.empty());
    const V rec{{"recent", V::array({V{{"avg", 0.5}, {"ai", AiPlayers::shown(qman)}, {"r", "승"}},
                                     V{{"avg", 1.25}, {"ai", ""}, {"r", "패"}},
                                     V{{"avg", 0.0}, {"ai", "모르는사람"}, {"r", "무"}}})}};
    show(rec, true);
    auto* recent = find("recent");
    ASSERT_NE(recent, nullptr);
    ASSERT_NE(first_label(recent), nullptr);
    EXPECT_EQ(AppFonts::plain(first_label(recent)->text()), "최근 경기 (가장 최근부터)");
    // Each row: its number, the average, the AI's name (when there is one), the result.
    struct Row {
        std::string no, avg, ai, r;
        Color ai_col, r_col;
    };
    const std::vector<Row> rows = {
        {"1", "애버리지 0.500", AiPlayers::shown(qman), "승", AppColors::ai("qman"), AppColors::GOLD},
        {"2", "애버리지 1.250", "", "패", {}, AppColors::MUTED},
        {"3", "애버리지 0.000", AiPlayers::shown("모르는사람"), "무", AppColors::ai("daruv"),
         AppColors::MUTED},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        Control* row = find("recent_" + std::to_string(i));
        ASSERT_NE(row, nullptr) << i;
        std::vector<Label*> labels;
        for (Node* c : row->children())
            if (auto* l = dynamic_cast<Label*>(c)) labels.push_back(l);
        ASSERT_EQ(labels.size(), 3u) << i;
        EXPECT_EQ(labels[0]->text(), rows[i].no);
        EXPECT_EQ(labels[1]->text(), rows[i].avg);
        EXPECT_EQ(labels[2]->text(), rows[i].r);
        EXPECT_TRUE(same(labels[2]->color(), rows[i].r_col)) << i;
        Label* ai = label_in("recent_ai_" + std::to_string(i));
        if (rows[i].ai.empty()) {
            EXPECT_EQ(find("recent_ai_" + std::to_string(i)), nullptr) << i;
        } else {
            ASSERT_NE(ai, nullptr) << i;
            EXPECT_EQ(ai->text(), rows[i].ai);
            EXPECT_TRUE(same(ai->color(), rows[i].ai_col)) << i;
        }
    }
    EXPECT_NE(button_text("로그아웃"), nullptr);
}

TEST_F(Stats, AnEmptyListAndSomeoneElsesRecord) {
    show(V{{"nick", "보라"}, {"recent", V::array()}}, false);
    EXPECT_EQ(title(), "보라 님 기록");
    auto texts = [&] {
        std::vector<std::string> out;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (!n->visible() || n->is_queued_for_deletion()) return;
            if (auto* l = dynamic_cast<Label*>(n)) out.push_back(AppFonts::plain(l->text()));
            for (Node* c : n->children()) walk(c);
        };
        walk(scr->_root);
        return out;
    };
    auto has = [&](const std::string& s) {
        for (const auto& t : texts())
            if (t == s) return true;
        return false;
    };
    EXPECT_TRUE(has("최근 경기"));
    EXPECT_FALSE(has("최근 경기 (가장 최근부터)"));
    EXPECT_TRUE(has("아직 기록된 경기가 없어요."));
    // Not the player's own: the four server tiles, the recent games and the privacy note only.
    EXPECT_EQ(find("tile_daruv"), nullptr);
    EXPECT_EQ(find("login_line"), nullptr);
    EXPECT_EQ(find("blocked_caption"), nullptr);
    EXPECT_EQ(find("account_row"), nullptr);
    EXPECT_NE(find("privacy"), nullptr);
    EXPECT_NE(find("tile_high"), nullptr);
    EXPECT_FALSE(scr->chat->visible());
    EXPECT_EQ(scr->_back_btn->text(), "◀ 돌아가기");
    press("◀ 돌아가기");
    EXPECT_EQ(scr->page, "lobby") << "the stats page goes back to the lobby";
}

TEST_F(Stats, OwnLoginLineFallsBackToTheConnectionAndTheNickname) {
    scr->client->login = "own01";
    scr->my_nick = "내별명";
    show(V::object(), true);
    EXPECT_EQ(title(), "내 기록");
    EXPECT_EQ(AppFonts::plain(find<Label>("login_line")->text()),
              "로그인 아이디 own01 (나만 보여요 · 남에게는 별명 '내별명'만 보여요)");
    show(V{{"login", "rec01"}, {"nick", "기록별명"}}, true);
    EXPECT_EQ(AppFonts::plain(find<Label>("login_line")->text()),
              "로그인 아이디 rec01 (나만 보여요 · 남에게는 별명 '기록별명'만 보여요)");
}

TEST_F(Stats, BlockListRowsUnblockAndRebuildThePage) {
    show(V::object(), true);
    EXPECT_EQ(find("blocked_caption"), nullptr) << "an empty list shows neither caption nor rows";
    ASSERT_TRUE(ChatBox::add_block("KimJi"));
    ASSERT_TRUE(ChatBox::add_block("보라"));
    ASSERT_TRUE(ChatBox::add_block("kimji"));
    show(V{{"games", 3}}, true);
    ASSERT_NE(find("blocked_caption"), nullptr);
    const std::vector<std::string> want = {"kimji", "보라"};
    for (size_t i = 0; i < want.size(); ++i) {
        Control* row = find("blocked_" + std::to_string(i));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(first_label(row), nullptr);
        EXPECT_EQ(first_label(row)->text(), want[i]);
    }
    EXPECT_EQ(find("blocked_2"), nullptr);
    settle();
    click(find<Button>("unblock_0"));
    frame(2);
    EXPECT_EQ(ChatBox::blocked_list(), std::vector<std::string>{"보라"});
    EXPECT_EQ(scr->page, "stats");
    EXPECT_EQ(tile_value("tile_games"), "3") << "rebuilt from the same record";
    ASSERT_NE(find("blocked_0"), nullptr);
    EXPECT_EQ(find("blocked_1"), nullptr);
    settle();
    click(find<Button>("unblock_0"));
    frame(2);
    EXPECT_TRUE(ChatBox::blocked_list().empty());
    EXPECT_EQ(find("blocked_caption"), nullptr);
    EXPECT_EQ(find("blocked_0"), nullptr);
}

}  // namespace
