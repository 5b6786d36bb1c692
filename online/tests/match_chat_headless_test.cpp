// The match chat over the real game screen, the other player's side said by the test over loopback:
// when it exists, its lines with their cap and fade, sending, the line menu and blocking, and presses
// that it takes or lets through to the table.
#include <gmock/gmock.h>

#include "chat/block_list.h"
#include "engine/widgets/line_edit.h"
#include "game/hud/hud.h"
#include "online/match_chat.h"
#include "online/tests/script_fixture.h"
#include "render/table_view.h"
#include "ui/app_colors.h"

using namespace online_testing;

namespace {

V chat_settings(bool chat) { return V{{"chat", chat}, {"shot_time", 0}}; }

V chat_from(const std::string& who, const std::string& text, const std::string& scope = "room") {
    return V{{"t", "chat"}, {"scope", scope}, {"from", who}, {"text", text}};
}

}  // namespace

class MatchChatScene : public MatchScene {
protected:
    MatchChat* mc = nullptr;
    void open(bool guest = false) {
        start(snapshot(30, 0, 1, names_state("앨리스", "밥돌이"), rack(), chat_settings(true)),
              [&](OnlineMatchDriver& d) {
                  d.my_nick = "앨리스";
                  d.guest = guest;
              });
        mc = drv->chat_overlay();
        ASSERT_TRUE(mc);
        frame(100);  // past the opening turn band
    }
    // Says chat lines one after the other and waits until the overlay holds them.
    void lines_from(const std::string& who, int n, const std::string& prefix = "말") {
        for (int i = 0; i < n; ++i) server->say(chat_from(who, prefix + std::to_string(i)));
        const std::string last = prefix + std::to_string(n - 1);
        ASSERT_TRUE(run_until([&] { return !mc->lines().empty() && mc->lines().back().text == last; }, 600));
    }
    Rect2f line_rect(int index) { return mc->area("line:" + std::to_string(index)); }
};

TEST_F(MatchChatScene, ExistsOnlyAgainstAPersonInARoomWithChatOn) {
    struct Case {
        bool vs_ai;
        V settings;
        bool chat;
    };
    const std::vector<Case> cases = {
        {false, chat_settings(true), true},
        {false, V{{"shot_time", 0}}, true},  // chat on when absent
        {false, chat_settings(false), false},
        {true, chat_settings(true), false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        start(snapshot(31, 0, 0, names_state(), rack(), c.settings, c.vs_ai));
        frame();
        EXPECT_EQ(drv->chat_overlay() != nullptr, c.chat);
        EXPECT_EQ(drv->chat != nullptr, c.chat);
        EXPECT_EQ(game->hud->chat_mode, c.chat);
        EXPECT_EQ(game->hud->chat_input_rect.w > 0, c.chat);
        if (c.chat) {
            EXPECT_TRUE(drv->chat->visible);
            EXPECT_EQ(drv->chat->win_rect, drv->chat_overlay()->win_rect());
            // The table is drawn below the strip: its top rail, and a ball lying against it, show whole;
            // the table follows when the strip comes after the table was fitted.
            const Rect2f tr = TableView::TABLE_RECT;
            const float strip_bottom = game->hud->chat_input_rect.bottom();
            EXPECT_GE(game->view->mp_to_view({tr.x, tr.y}).y, strip_bottom);
            game->hud->chat_mode = false;
            game->hud->layout();
            frame(2);
            EXPECT_LT(game->view->mp_to_view({tr.x, tr.y}).y, strip_bottom);
            game->hud->chat_mode = true;
            game->hud->layout();
            frame(2);
            EXPECT_GE(game->view->mp_to_view({tr.x, tr.y}).y, strip_bottom);
        }
    }
}

TEST_F(MatchChatScene, LinesAreCappedTheNewestFourShowAndEachFadesAfterThreeSeconds) {
    open();
    lines_from("밥돌이", 5);
    EXPECT_THAT(mc->shown_lines(), ::testing::ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(mc->lines()[4].text, "말4");
    EXPECT_FALSE(mc->lines()[4].me);
    server->say(chat_from("앨리스", "내 말"));
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 6; }, 600));
    EXPECT_TRUE(mc->lines()[5].me);
    // Other scopes are not the match's.
    server->say(chat_from("밥돌이", "로비 말", "lobby"));
    frame(20);
    EXPECT_EQ(mc->lines().size(), 6u);
    lines_from("밥돌이", 30, "더");
    EXPECT_EQ(static_cast<int>(mc->lines().size()), MatchChat::KEEP);
    EXPECT_EQ(mc->lines().back().text, "더29");
    // Fading: a line 3.25 s old is at half opacity; at 3.5 s it is gone.
    const int last = static_cast<int>(mc->lines().size()) - 1;
    const int64_t t0 = mc->lines()[static_cast<size_t>(last)].t;
    while (Clock::main().msec() - t0 < 3250) frame();
    EXPECT_NEAR(mc->line_alpha(last), 0.5, 0.04);
    while (Clock::main().msec() - t0 < 3500) frame();
    frame();
    EXPECT_FLOAT_EQ(mc->line_alpha(last), 0.0f);
    EXPECT_TRUE(mc->shown_lines().empty());
}

TEST_F(MatchChatScene, LinesAreDrawnWholeWithTheSendersNameOrTheOwnMark) {
    open();
    server->say(chat_from("밥돌이", "잘 부탁해요!"));
    server->say(chat_from("앨리스", "저도요, 좋은 경기 해요"));
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 2; }, 600));
    frame();
    const RecordingCanvas& rc = platform->recording();
    for (const char* t : {"밥돌이", "잘 부탁해요!", "나", "저도요, 좋은 경기 해요"}) {
        const DrawCommand* d = rc.find_text(t);
        ASSERT_TRUE(d) << t;
    }
    EXPECT_EQ(rc.find_text("잘 부탁해…"), nullptr);
    // Over the dark outline: the sender's name in gold, the own mark in the own-name colour.
    const auto drawn_in = [&](const std::string& text, Color col) {
        for (const DrawCommand* d : rc.of(DrawOp::TEXT))
            if (d->text == text && d->color.r == col.r && d->color.g == col.g && d->color.b == col.b)
                return true;
        return false;
    };
    EXPECT_TRUE(drawn_in("밥돌이", AppColors::GOLD));
    EXPECT_TRUE(drawn_in("나", AppColors::ME));
    EXPECT_TRUE(drawn_in("잘 부탁해요!", AppColors::FG));
}

TEST_F(MatchChatScene, APressOnALineNeverReachesTheTableAndAFadedLineLetsItThrough) {
    open();
    lines_from("밥돌이", 1);
    server->say(chat_from("앨리스", "내 말"));
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 2; }, 600));
    frame();
    const Rect2f own = line_rect(1);
    ASSERT_GT(own.w, 0.0f);
    const double aim = game->input.aim_deg;
    // An own line: no menu, and the table does not see the press.
    press_at(own.center());
    EXPECT_FALSE(mc->menu_open());
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    // The other player's line opens the menu on it.
    press_at(line_rect(0).center());
    EXPECT_TRUE(mc->menu_open());
    EXPECT_EQ(mc->sel(), 0);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    EXPECT_TRUE(drv->chat->menu_open);
    EXPECT_EQ(drv->chat->menu_rect, mc->menu_rect());
    // "신고하기" does nothing and leaves the menu open; a press outside the overlay closes it.
    press_at(mc->area("m:report").center());
    EXPECT_TRUE(mc->menu_open());
    press_at(mc->area("m:close").center());
    EXPECT_FALSE(mc->menu_open());
    // Once the lines have faded, the same place belongs to the table again.
    frame(240);
    ASSERT_TRUE(mc->shown_lines().empty());
    press_at(own.center());
    EXPECT_NE(game->input.aim_deg, aim);
}

TEST_F(MatchChatScene, SendingStripsJoinsLinesCutsToEightyAndEmptiesTheFieldUnlessNotSent) {
    open();
    struct Case {
        std::string typed;
        std::string sent;  // "" when nothing goes out
    };
    const std::vector<Case> cases = {
        {"  안녕하세요  ", "안녕하세요"},
        {"첫 줄\n둘째 줄", "첫 줄 둘째 줄"},
        {std::string(100, 'a'), std::string(80, 'a')},
        {"   \n ", ""},
    };
    size_t sent = 0;
    for (const Case& c : cases) {
        mc->field()->grab_focus();
        mc->field()->set_text("x");
        const bool out = mc->send_text(c.typed);
        EXPECT_EQ(out, !c.sent.empty()) << c.typed;
        EXPECT_EQ(mc->field()->text(), "");
        EXPECT_FALSE(mc->field()->has_focus());
        if (c.sent.empty()) continue;
        ASSERT_TRUE(wait_sent("chat", ++sent));
        const V m = server->received("chat").back();
        EXPECT_EQ(Json::str(m, "scope", ""), "room");
        EXPECT_EQ(Json::str(m, "text", ""), c.sent);
    }
    // No local echo: the line shows when the server relays it.
    EXPECT_TRUE(mc->lines().empty());
    // The field takes at most 80 characters; the send square sends what it holds.
    EXPECT_EQ(mc->field()->max_length(), 80);
    mc->field()->set_text("보내기 단추로");
    frame();
    press_at(mc->send_rect().center());
    ASSERT_TRUE(wait_sent("chat", sent + 1));
    EXPECT_EQ(Json::str(server->received("chat").back(), "text", ""), "보내기 단추로");
    // A refused chat text shows on the HUD band as a warning.
    say(V{{"t", "error"}, {"for", "chat"}, {"msg", "너무 빨라요"}});
    EXPECT_EQ(game->hud->band_text, "너무 빨라요");
    EXPECT_EQ(game->hud->band_kind, "warn");
    say(V{{"t", "error"}, {"for", "chat"}});
    EXPECT_EQ(game->hud->band_text, "채팅을 보내지 못했어요");
    // With the connection down the typed text stays in the field, and a line says it was not sent.
    server->drop();
    ASSERT_TRUE(run_until([&] { return !client->is_open(); }, 600));
    mc->field()->set_text("  끊긴 뒤에 ");
    frame();
    press_at(mc->send_rect().center());
    EXPECT_EQ(mc->field()->text(), "  끊긴 뒤에 ");
    ASSERT_EQ(mc->lines().size(), 1u);
    EXPECT_TRUE(mc->lines().back().sys);
    EXPECT_EQ(mc->lines().back().text, "서버와 연결이 끊겨 보내지 못했어요");
    EXPECT_FALSE(mc->send_text(mc->field()->text()));
    EXPECT_EQ(mc->field()->text(), "  끊긴 뒤에 ");
    EXPECT_EQ(server->received("chat").size(), sent + 1);
}

TEST_F(MatchChatScene, BlockingRemovesTheSendersLinesAndDropsTheirLaterOnesButNeverOwnLines) {
    open();
    lines_from("밥돌이", 2);
    server->say(chat_from("앨리스", "내 말"));
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 3; }, 600));
    frame();
    press_at(line_rect(0).center());
    ASSERT_TRUE(mc->menu_open());
    press_at(mc->area("m:block").center());
    EXPECT_FALSE(mc->menu_open());
    EXPECT_EQ(mc->sel(), -1);
    EXPECT_TRUE(BlockList::is_blocked("밥돌이"));
    ASSERT_EQ(mc->lines().size(), 2u);
    EXPECT_EQ(mc->lines()[0].text, "내 말");
    EXPECT_TRUE(mc->lines()[1].sys);
    EXPECT_EQ(mc->lines()[1].text, "밥돌이 님을 차단했어요 (내 화면에서만 안 보여요)");
    server->say(chat_from("밥돌이", "또 말"));
    server->say(chat_from("앨리스", "또 내 말"));
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 3; }, 600));
    frame(20);
    EXPECT_EQ(mc->lines().size(), 3u);
    EXPECT_EQ(mc->lines().back().text, "또 내 말");
}

TEST_F(MatchChatScene, ABlockThatCouldNotBeStoredIsSaidAndHidesNothing) {
    // The block list cannot be written: a folder stands where "online.cfg" would be.
    std::filesystem::create_directories(dir->file("online.cfg") + "/x");
    open();
    lines_from("밥돌이", 2);
    frame();
    press_at(line_rect(0).center());
    ASSERT_TRUE(mc->menu_open());
    press_at(mc->area("m:block").center());
    EXPECT_FALSE(mc->menu_open());
    EXPECT_FALSE(BlockList::is_blocked("밥돌이"));
    ASSERT_EQ(mc->lines().size(), 2u) << "nothing was stored, so nothing is hidden";
    EXPECT_FALSE(mc->lines()[1].sys);
    EXPECT_EQ(game->hud->band_text, "차단 목록을 이 기기에 저장하지 못했어요");
    EXPECT_EQ(game->hud->band_kind, "warn");
}

TEST_F(MatchChatScene, ThirtyNewLinesDropTheSelectedLineAndCloseTheMenu) {
    open();
    lines_from("밥돌이", 1);
    frame();
    press_at(line_rect(0).center());
    ASSERT_TRUE(mc->menu_open());
    lines_from("손님1234", 29);
    EXPECT_TRUE(mc->menu_open());
    EXPECT_EQ(mc->sel(), 0);
    lines_from("손님1234", 1, "마지막");
    EXPECT_FALSE(mc->menu_open());
    EXPECT_EQ(mc->sel(), -1);
}

TEST_F(MatchChatScene, AHudModalHidesTheOverlayDropsTheFocusAndClosesTheMenu) {
    open();
    lines_from("밥돌이", 1);
    frame();
    press_at(line_rect(0).center());
    ASSERT_TRUE(mc->menu_open());
    mc->field()->grab_focus();
    game->hud->open_menu();
    frame();
    EXPECT_FALSE(mc->visible());
    EXPECT_FALSE(drv->chat->visible);
    EXPECT_FALSE(mc->menu_open());
    EXPECT_FALSE(mc->field()->has_focus());
    EXPECT_FALSE(mc->hits(line_rect(0).center()));
    game->hud->close_menu();
    frame();
    EXPECT_TRUE(mc->visible());
    // Escape in the field only takes the focus away.
    mc->field()->grab_focus();
    tree->inject(InputEvent::key_event(Key::ESCAPE, true));
    frame();
    EXPECT_FALSE(mc->field()->has_focus());
    EXPECT_FALSE(game->hud->exit_confirm);
    EXPECT_TRUE(mc->visible());
    // After the end the overlay stays hidden.
    say(V{{"t", "match_end"}, {"match", 30}, {"state", V{{"over", true}}}});
    frame();
    EXPECT_FALSE(mc->visible());
}

TEST_F(MatchChatScene, KeysTypedIntoTheFieldAreNotCommandsUntilAPressElsewhere) {
    open();
    const double side = game->input.side;
    mc->field()->grab_focus();
    for (int k : {Key::SPACE, Key::A, Key::D, Key::R, Key::N1}) {
        tree->inject(InputEvent::key_event(k, true));
        tree->inject(InputEvent::key_event(k, false));
        frame();
    }
    tree->inject(InputEvent::text_input(" ad"));
    frame();
    EXPECT_EQ(mc->field()->text(), " ad");
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_DOUBLE_EQ(game->input.side, side);
    EXPECT_EQ(game->target_id, -1);
    // A press on the table takes the focus away; then D moves the tip again.
    const Rect2f t = game->hud->table_area;
    press_at({t.center().x, t.bottom() - 40});
    EXPECT_FALSE(mc->field()->has_focus());
    tree->inject(InputEvent::key_event(Key::D, true));
    tree->inject(InputEvent::key_event(Key::D, false));
    frame();
    EXPECT_GT(game->input.side, side);
    EXPECT_TRUE(server->received("shot").empty());
}

TEST_F(MatchChatScene, AGuestReadsWithoutAFieldYetCanBlock) {
    open(true);
    EXPECT_FALSE(mc->field()->visible());
    EXPECT_EQ(mc->send_rect().w, 0.0f);
    EXPECT_FALSE(mc->send_text("안녕"));
    EXPECT_TRUE(mc->hits(mc->input_rect().center()));  // the whole strip is the overlay's
    lines_from("밥돌이", 1);
    frame();
    press_at(line_rect(0).center());
    ASSERT_TRUE(mc->menu_open());
    press_at(mc->area("m:block").center());
    EXPECT_TRUE(BlockList::is_blocked("밥돌이"));
    EXPECT_TRUE(server->received("chat").empty());
}
