// The overlays of the real online screen against a scripted server on this machine: the person and AI
// menus opened from the people panel with their invitation rules and the block action, the overlay's
// placement and closing, the invitation box, and the operator's login-mode choice.
#include <cctype>
#include <fstream>
#include <optional>

#include "chat/chat_box.h"
#include "online/online_overlay.h"
#include "online/people_panel.h"
#include "online/tests/script_fixture.h"
#include "ui/gem_style.h"

namespace {

using V = Json::Value;

// The state decides the title: a person in the lobby carries an empty room_title, and other states
// carry "방1", so a test that wants a row without a title builds its record by hand.
V person(const std::string& nick, const std::string& state = "lobby", bool guest = false, bool me = false) {
    return {{"nick", nick},
            {"state", state},
            {"guest", guest},
            {"me", me},
            {"room_title", state == "lobby" ? "" : "방1"}};
}

// The row has no "skill" field, so the skill words expected for these ids in the menu tests cannot
// have come from the message.
V ai_row(const std::string& id, const std::string& nick, bool can_invite = true,
         const std::string& state = "lobby") {
    return {{"id", id}, {"nick", nick}, {"state", state}, {"games", 0}, {"can_invite", can_invite}};
}

// The own player, "나야", is host in both forms. The seats follow the count: 1 leaves the second
// seat empty and 2 fills it with "상대". The playing flag is independent of that, so a room can play
// with a seat free.
V room_msg(int count, bool playing) {
    V seats = count >= 2 ? V::array({"나야", "상대"}) : V::array({"나야", ""});
    return {{"t", "room"},
            {"room",
             {{"title", "내 방"},
              {"you_host", true},
              {"host", "나야"},
              {"count", count},
              {"playing", playing},
              {"seats", seats}}}};
}

// Drives the real screen through server messages and clicks, and reads the outcome from the open
// overlay, the status line and the messages the server got.
class MenuTest : public online_testing::OnlineScreenTest {
protected:
    void SetUp() override {
        OnlineScreenTest::SetUp();
        enter();
        // Room 7 is what the invitation tests rely on: its title and settings fill an invitation
        // that names only the room number. A changed value here changes the text expected there.
        lobby_msg(V::array({{{"id", 7},
                             {"title", "목록의 방"},
                             {"count", 1},
                             {"settings", {{"target", 15}, {"cloth", "slow"}, {"shot_time", 40}}}}}));
    }
    // Shows a people list and presses the row of this nickname (or AI id).
    void press_row(const V& people, const V& ai, const std::string& nick) {
        say({{"t", "people"}, {"people", people}, {"ai", ai}});
        PeoplePanel::Row* hit = nullptr;
        // Only the nick field is compared, for AI rows too, and with two rows of one nickname the
        // last is taken. Keep nicknames unique within a test's lists.
        for (auto* r : screen->people_panel->rows())
            if (Json::str(r->record(), "nick", "") == nick) hit = r;
        // A failed ASSERT leaves only this helper, not the test that called it, so callers check
        // the overlay themselves before they use it.
        ASSERT_NE(hit, nullptr) << nick;
        // The screen guards against presses that follow too closely. Tests that press rows in a
        // loop need the gap to pass first, or a row's click could be dropped.
        pass_press_gap();
        click(hit);
        frame(2);
    }
    // Null when nothing is open, which is how the tests check that an overlay was closed.
    OnlineScreen::Backdrop* overlay() const { return screen->_overlay; }
    // A label's text on the open overlay, "<none>" when there is none.
    std::string otext(const char* name) const {
        auto* l = overlay() ? overlay()->find<Label>(name) : nullptr;
        return l ? AppFonts::plain(l->text()) : "<none>";
    }
    std::string overlay_name() const { return overlay() ? overlay()->name() : "<none>"; }
    // Counts the backdrops among the screen's children instead of trusting the _overlay pointer,
    // so one that was replaced but never removed is still noticed. Those already queued for
    // deletion do not count.
    int overlays() const {
        int n = 0;
        for (Node* c : screen->children())
            if (dynamic_cast<OnlineScreen::Backdrop*>(c) && !c->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST_F(MenuTest, ThePersonMenuOffersTheInvitationOnlyIntoAnOpenRoomOfTheOwnPage) {
    struct Case {
        const char* name;
        V room;  // null: stay in the lobby
        V row;
        bool invite;
    };
    // The second row is the only one that expects the button. The rows after it change one thing
    // each, the count, the playing flag, the person's state or the guest mark, so a failure points
    // at the rule that broke.
    const std::vector<Case> cases = {
        {"from the lobby", nullptr, person("남"), false},
        {"a room with a free seat", room_msg(1, false), person("남"), true},
        {"a full room", room_msg(2, false), person("남"), false},
        {"a room that plays", room_msg(1, true), person("남"), false},
        {"a person in a room", room_msg(1, false), person("남", "room"), false},
        {"a person in a match", room_msg(1, false), person("남", "match"), false},
        {"a guest", room_msg(1, false), person("손님3", "lobby", true), false},
    };
    for (const auto& c : cases) {
        // The page is set again for each case, since a room message from the case before would
        // otherwise still decide whether the button is offered.
        if (c.room.is_null()) lobby_msg(V::array());
        else say(c.room);
        // The own row stands in the list as well, marked "me", but the press goes to the other
        // person's nickname.
        press_row(V::array({person("나야", "lobby", false, true), c.row}), V::array(),
                  Json::str(c.row, "nick", ""));
        ASSERT_EQ(overlay_name(), "PersonMenu") << c.name;
        EXPECT_EQ(button("✉ 내 방으로 부르기", overlay()) != nullptr, c.invite) << c.name;
        EXPECT_NE(button("닫기", overlay()), nullptr) << c.name;
        press("닫기", overlay());
        EXPECT_EQ(overlay(), nullptr) << c.name;
    }
}

TEST_F(MenuTest, APersonMenuShowsWhereThePersonIsAndInvites) {
    // The invitation button needs an own room with a free seat. Without this message the press
    // below would find no button.
    say(room_msg(1, false));
    press_row(V::array({person("남")}), V::array(), "남");
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(otext("Where"), "로비에 있어요");
    press("✉ 내 방으로 부르기", overlay());
    EXPECT_EQ(overlay(), nullptr);
    auto got = sent("invite");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (V{{"t", "invite"}, {"nick", "남"}}));
    // The confirmation is tested as the reaction to the server's answer, so the scripted server
    // has to send invite_ok before the status line is read.
    say({{"t", "invite_ok"}, {"nick", "남"}});
    EXPECT_EQ(AppFonts::plain(screen->_status->text()), "남 님을 불렀어요");

    struct Case {
        V row;
        std::string where;
    };
    // The line is a phrase for the state, then " · " and the room title if there is one. "room"
    // with "방1" gives "방에 있어요 · 방1", and without a title the separator goes too. "queue" has no
    // phrase of its own, which leaves " · 방1".
    for (const auto& c : std::vector<Case>{{person("가", "room"), "방에 있어요 · 방1"},
                                           {person("나", "match"), "경기 중이에요 · 방1"},
                                           {V{{"nick", "다"}, {"state", "room"}}, "방에 있어요"},
                                           {person("라", "queue"), " · 방1"}}) {
        press_row(V::array({c.row}), V::array(), Json::str(c.row, "nick", ""));
        ASSERT_NE(overlay(), nullptr) << c.where;
        EXPECT_EQ(otext("Where"), c.where);
        press("닫기", overlay());
    }
}

TEST_F(MenuTest, BlockingWritesTheLowerCasedNameAndTheMenuKnowsItNext) {
    press_row(V::array({person("BadGuy")}), V::array(), "BadGuy");
    press("🚫 차단하기 (내 기기만)", overlay());
    EXPECT_EQ(overlay(), nullptr);
    // The list holds the lower-cased name, while the status line below keeps the spelling of the
    // row.
    EXPECT_EQ(ChatBox::blocked_list(), (std::vector<std::string>{"badguy"}));
    EXPECT_EQ(AppFonts::plain(screen->_status->text()),
              "BadGuy 님을 차단했어요 (내 화면에서만 · '내 기록'에서 풀 수 있어요)");
    EXPECT_EQ(screen->_status->color(), AppColors::GOLD);
    EXPECT_TRUE(nothing_sent("block")) << "blocking is local";

    // The same mixed-case row is opened again: "BadGuy" has to be recognised against the stored
    // "badguy", and the block button gives way to a disabled one.
    press_row(V::array({person("BadGuy")}), V::array(), "BadGuy");
    Button* b = button("차단한 사람이에요", overlay());
    ASSERT_NE(b, nullptr) << joined(overlay());
    EXPECT_TRUE(b->disabled());
}

TEST_F(MenuTest, AFailedWriteOfTheBlockListIsNotShownAsDone) {
    // The user data folder cannot take the file: a folder stands where "online.cfg" would be.
    const std::string cfg = dir->path + "/carom/online.cfg";
    // The file has to go first, because create_directories cannot make a folder where a regular
    // file stands. Removing a file that does not exist is no error.
    std::filesystem::remove(cfg);
    // The inner folder keeps "online.cfg" from being empty, so a plain remove cannot clear it out
    // of the way either.
    std::filesystem::create_directories(cfg + "/x");
    press_row(V::array({person("남")}), V::array(), "남");
    press("🚫 차단하기 (내 기기만)", overlay());
    EXPECT_EQ(AppFonts::plain(screen->_status->text()), "차단 목록을 저장하지 못했어요");
    EXPECT_EQ(screen->_status->color(), AppColors::WARN);
}

TEST_F(MenuTest, TheAiMenuDescribesThePlayerAndOffersItsInvitation) {
    struct Case {
        const char* name;
        V room;
        V row;
        bool guest;
        // Two separate outcomes: a button that is absent, and one that is there but disabled. The
        // second value counts only when the first is true.
        bool shown, enabled;
        std::string title, line;
    };
    // Unlike a person, an AI player can be invited from the lobby. A full or playing room and a
    // guest hide the button, while can_invite set to false only disables it. The "newbie" row has
    // no can_invite and is still enabled, so a missing field counts as true, and its skill word is
    // taken from the row itself.
    const std::vector<Case> cases = {
        {"from the lobby", nullptr, ai_row("qman", "큐맨"), false, true, true, "큐맨(AI)",
         "AI 선수 · 실력 어려움 · 로비에 있어요"},
        {"a room with one person", room_msg(1, false), ai_row("chalk", "초크"), false, true, true, "초크(AI)",
         "AI 선수 · 실력 조금 어려움 · 로비에 있어요"},
        {"a full room", room_msg(2, false), ai_row("qman", "큐맨"), false, false, false, "큐맨(AI)",
         "AI 선수 · 실력 어려움 · 로비에 있어요"},
        {"a room that plays", room_msg(1, true), ai_row("qman", "큐맨"), false, false, false, "큐맨(AI)",
         "AI 선수 · 실력 어려움 · 로비에 있어요"},
        {"a player that cannot be invited now", nullptr, ai_row("dia", "다이아", false, "match"), false, true,
         false, "다이아(AI)", "AI 선수 · 실력 쉬움 · 경기 중이에요"},
        {"a persona the roster does not know",
         nullptr,
         {{"id", "newbie"}, {"nick", "새내기"}, {"state", "lobby"}, {"skill", "보통"}},
         false,
         true,
         true,
         "새내기(AI)",
         "AI 선수 · 실력 보통 · 로비에 있어요"},
        {"a guest", nullptr, ai_row("qman", "큐맨"), true, false, false, "큐맨(AI)",
         "AI 선수 · 실력 어려움 · 로비에 있어요"},
    };
    for (const auto& c : cases) {
        // Set before the row is pressed, because the menu is built at the press. The last case
        // leaves the flag true, hence the reset after the loop.
        screen->guest = c.guest;
        if (c.room.is_null()) lobby_msg(V::array());
        else say(c.room);
        press_row(V::array(), V::array({c.row}), Json::str(c.row, "nick", ""));
        ASSERT_EQ(overlay_name(), "AiMenu") << c.name;
        EXPECT_EQ(otext("Name"), c.title) << c.name;
        EXPECT_EQ(otext("Where"), c.line) << c.name;
        Button* inv = button("✉ 내 방으로 부르기", overlay());
        EXPECT_EQ(inv != nullptr, c.shown) << c.name;
        if (inv) {
            EXPECT_EQ(!inv->disabled(), c.enabled) << c.name;
        }
        press("닫기", overlay());
    }
    screen->guest = false;
    lobby_msg(V::array());
    press_row(V::array(), V::array({ai_row("qman", "큐맨")}), "큐맨");
    press("✉ 내 방으로 부르기", overlay());
    auto got = sent("invite_ai");
    ASSERT_EQ(got.size(), 1u);
    // The request names the AI player by id, "qman", not by the nickname shown, whereas a person's
    // invitation carries the nick.
    EXPECT_EQ(got[0], (V{{"t", "invite_ai"}, {"ai", "qman"}}));
    EXPECT_EQ(overlay(), nullptr);
}

// The "ai" mark alone does not select the AI menu. A row without an id has nothing an invite_ai
// request could name, so it is handled as a person.
TEST_F(MenuTest, AnAiPlayerListedAmongThePeopleWithoutAnIdGetsThePersonMenu) {
    V row = person("봇");
    row["ai"] = true;
    press_row(V::array({row}), V::array(), "봇");
    EXPECT_EQ(overlay_name(), "PersonMenu");
}

TEST_F(MenuTest, AMenuStandsBesideItsRowInsideTheScreen) {
    const Vec2f scr = tree->canvas_size();
    struct Case {
        const char* name;
        Rect2f row;
        bool ai;
        float x;  // expected left edge; < 0: right of the row
        float y;  // expected top; < 0: centred on the row
    };
    // A person's card is 480 wide, an AI player's 600, with 16 kept to the row and to the screen's
    // edges. For a row at 1450 the left edge is 1450 - 480 - 16 = 954; for one at 20 with width
    // 400 it is 436. The third row fills nearly the whole width: left of it the card would start
    // at 300 - 600 - 16 = -316, so it is pushed back to end 16 before the right edge.
    const std::vector<Case> cases = {
        {"left of a row on the right", {1450, 300, 400, 80}, false, 1450 - 480 - 16, -1},
        {"right of a row on the left", {20, 300, 400, 80}, false, 20 + 400 + 16, -1},
        {"right of the row, kept on screen", {300, 300, scr.x - 310, 80}, true, scr.x - 600 - 16, -1},
        {"kept below the top edge", {1450, 0, 400, 40}, false, 1450 - 480 - 16, 16},
        {"kept above the bottom edge", {1450, scr.y - 30, 400, 30}, false, 1450 - 480 - 16, 1e9f},
    };
    for (const auto& c : cases) {
        const V row = c.ai ? V(ai_row("qman", "큐맨")) : person("남");
        // The record goes to the menu directly, not through the "ai" list of a people message, so
        // the mark is added here by hand.
        V rec = row;
        if (c.ai) rec["ai"] = true;
        // Called with a chosen rectangle, so the placement is tested apart from where the people
        // panel happens to put its rows.
        screen->_show_name_menu(rec, c.row);
        frame(3);
        ASSERT_NE(overlay(), nullptr) << c.name;
        const Rect2f card = overlay()->card->global_rect();
        EXPECT_EQ(card.w >= (c.ai ? 600 : 480), true) << c.name;
        EXPECT_EQ(card.x, c.x) << c.name;
        // The expected top has three forms: negative means centred on the row, 1e9 means held at
        // the bottom margin, and other values are exact. The centre gets a pixel of tolerance
        // because the card is placed on whole pixels, which can shift it by half of one.
        if (c.y < 0) {
            EXPECT_NEAR(card.center().y, c.row.center().y, 1.0f) << c.name;
        } else if (c.y > 1e8f) {
            EXPECT_EQ(card.bottom(), scr.y - 16) << c.name;
        } else {
            EXPECT_EQ(card.y, c.y) << c.name;
        }
        EXPECT_EQ(card.x, std::round(card.x)) << c.name;
        EXPECT_EQ(card.y, std::round(card.y)) << c.name;
        screen->_close_overlay();
        frame();
    }
}

TEST_F(MenuTest, ThePressOnTheBackdropClosesAndOneOnTheCardDoesNot) {
    press_row(V::array({person("남")}), V::array(), "남");
    ASSERT_NE(overlay(), nullptr);
    const Rect2f card = overlay()->card->global_rect();
    click_at({card.x + 8, card.y + 8});  // the card's margin, no button there
    EXPECT_NE(overlay(), nullptr);
    click_at({card.x - 40, card.center().y});
    EXPECT_EQ(overlay(), nullptr);
    frame();
    EXPECT_EQ(overlays(), 0);
    // The backdrop's close is not a guarded press: it leaves the screen's press time alone.
    press_row(V::array({person("남")}), V::array(), "남");
    // Read after the row's press, which is guarded, and before the click on the backdrop, so the
    // two values differ only if that click was recorded.
    const std::optional<int64_t> last = screen->_press_guard.last_ms();
    // With the gap passed, a guarded press would be accepted and move the time. Without the wait,
    // an unchanged time would prove nothing.
    pass_press_gap();
    click_at({5, 5});
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(screen->_press_guard.last_ms(), last);
}

TEST_F(MenuTest, PageRebuildsLeaveAnOverlayOpen) {
    press_row(V::array({person("남")}), V::array(), "남");
    lobby_msg(V::array());
    EXPECT_EQ(overlay_name(), "PersonMenu");
    // The new list moves the same person into a match while the menu is open. The menu keeps the
    // record it was opened with, so its line still tells of the lobby.
    say({{"t", "people"}, {"people", V::array({person("남", "match")})}});
    EXPECT_EQ(otext("Where"), "로비에 있어요") << "a menu shows the row as it was pressed";
}

TEST_F(MenuTest, BackClosesTheOpenOverlayAndActsOnThePageOnlyWhenNoneIsOpen) {
    struct Case {
        const char* name;
        bool in_room;  // else the lobby, whose back leaves online play
        std::function<void()> open;
        const char* overlay;
        bool escape;  // Escape, else the device's back
    };
    // These run only after the loop has set the page, because the people list and the invitation
    // have to arrive on the page under test.
    const auto person_menu = [&] { press_row(V::array({person("남")}), V::array(), "남"); };
    const auto ai_menu = [&] { press_row(V::array(), V::array({ai_row("qman", "큐맨")}), "큐맨"); };
    const auto invitation = [&] { say({{"t", "invite"}, {"from", "친구"}, {"room", 7}}); };
    // Opened by a direct call, since the question that follows a login is put only once in a
    // screen's life.
    const auto mode_choice = [&] {
        screen->_ask_login_mode();
        frame(3);
    };
    const std::vector<Case> cases = {
        {"person menu in a room", true, person_menu, "PersonMenu", true},
        {"AI menu in a room", true, ai_menu, "AiMenu", false},
        {"invitation in a room", true, invitation, "Invitation", true},
        {"mode choice in a room", true, mode_choice, "ModeChoice", false},
        {"person menu in the lobby", false, person_menu, "PersonMenu", false},
        {"invitation in the lobby", false, invitation, "Invitation", true},
    };
    // Remembered to show after the loop that closing the mode choice with back did not pick a
    // mode.
    const std::string mode = ChatBox::daruv_mode();
    for (const auto& c : cases) {
        if (c.in_room) say(room_msg(1, false));
        else lobby_msg(V::array());
        ASSERT_EQ(screen->page, c.in_room ? "room" : "lobby") << c.name;
        c.open();
        ASSERT_EQ(overlay_name(), c.overlay) << c.name;
        pass_press_gap();
        if (c.escape) {
            // Escape arrives as a key press and release, the device's back as a notification to
            // the tree. Both routes have to reach the overlay before the page.
            tree->inject(InputEvent::key_event(Key::ESCAPE, true));
            tree->inject(InputEvent::key_event(Key::ESCAPE, false));
        } else {
            tree->notify(Notify::WM_GO_BACK);
        }
        frame(2);
        // In the lobby, back on the page itself would leave online play. This has to stop the test
        // at once, because the lines below still read the screen.
        ASSERT_EQ(tree->current_scene(), screen) << c.name << ": online play was left";
        EXPECT_EQ(overlay(), nullptr) << c.name;
        EXPECT_EQ(overlays(), 0) << c.name;
        EXPECT_EQ(screen->page, c.in_room ? "room" : "lobby") << c.name;
    }
    EXPECT_TRUE(nothing_sent("room_leave"));
    EXPECT_TRUE(server->received("room_join").empty()) << "the invitation was closed, not accepted";
    EXPECT_EQ(ChatBox::daruv_mode(), mode);
    // With nothing open, back is the page's again: the room is left.
    say(room_msg(1, false));
    // The counterpart to the checks above: the same key does leave the room once no overlay is
    // open, so the missing room_leave was due to the overlays and not to a key that never arrived.
    pass_press_gap();
    tree->inject(InputEvent::key_event(Key::ESCAPE, true));
    tree->inject(InputEvent::key_event(Key::ESCAPE, false));
    frame(2);
    EXPECT_EQ(sent("room_leave").size(), 1u);
}

// ---- invitations

TEST_F(MenuTest, AnInvitationShowsTheRoomAndJoinsWithoutAPassword) {
    say({{"t", "invite"}, {"from", "[운영]친구"}, {"room", 7}, {"room_title", ""}});
    ASSERT_EQ(overlay_name(), "Invitation");
    // Square brackets in the sender's name are shown as round ones.
    EXPECT_EQ(otext("From"), "(운영)친구");
    EXPECT_EQ(otext("RoomTitle"), "목록의 방") << "the lobby row's title when the message has none";
    // Built from the lobby row of room 7: count 1 of two seats, target 15, slow cloth and a shot
    // time of 40.
    EXPECT_EQ(otext("RoomInfo"), "1/2 · 15점 · 천 느림 · 샷 40초");
    EXPECT_TRUE(shows("님이 내 방으로 불러요", overlay()));
    const Rect2f card = overlay()->card->global_rect();
    // An invitation has no row to stand beside, so its card is centred on the screen, unlike the
    // menus.
    EXPECT_NEAR(card.center().x, tree->canvas_size().x / 2, 1.0f);
    EXPECT_NEAR(card.center().y, tree->canvas_size().y / 2, 1.0f);
    EXPECT_EQ(button("닫기", overlay())->size().x, button("들어가기", overlay())->size().x);
    press("들어가기", overlay());
    EXPECT_EQ(overlay(), nullptr);
    auto got = sent("room_join");
    ASSERT_EQ(got.size(), 1u);
    // The whole message is compared, so a password field, even an empty one, would fail here.
    EXPECT_EQ(got[0], (V{{"t", "room_join"}, {"room", 7}}));
}

TEST_F(MenuTest, AnInvitationToARoomOutsideTheListShowsItsTitleAloneAndCanBeClosed) {
    say({{"t", "invite"}, {"from", "친구"}, {"room", 99}, {"room_title", "초대한 방"}});
    ASSERT_EQ(overlay_name(), "Invitation");
    EXPECT_EQ(otext("RoomTitle"), "초대한 방");
    // Room 99 is not in the lobby list, so there are no settings to describe and the info label is
    // left out instead of standing empty.
    EXPECT_EQ(otext("RoomInfo"), "<none>");
    press("닫기", overlay());
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(nothing_sent("room_join"));
}

TEST_F(MenuTest, ASecondInvitationReplacesTheFirstAndAnyMenu) {
    press_row(V::array({person("남")}), V::array(), "남");
    // Neither invitation has a title, and room 8 is not listed either. The second still opens and
    // takes the place of the first.
    say({{"t", "invite"}, {"from", "하나"}, {"room", 7}});
    say({{"t", "invite"}, {"from", "둘"}, {"room", 8}});
    frame();
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(otext("From"), "둘");
}

TEST_F(MenuTest, InvitationsFromBlockedNamesAndToGuestsAreDropped) {
    // Stored from "Pest" and tried in three spellings, which shows that the sender's case does not
    // matter.
    ChatBox::add_block("Pest");
    for (const char* from : {"pest", "PEST", "Pest"}) {
        say({{"t", "invite"}, {"from", from}, {"room", 7}});
        EXPECT_EQ(overlay(), nullptr) << from;
    }
    screen->guest = true;
    say({{"t", "invite"}, {"from", "친구"}, {"room", 7}});
    EXPECT_EQ(overlay(), nullptr);
    // The same message opens the box as soon as the guest flag is off, so it was the flag that
    // dropped it before.
    screen->guest = false;
    say({{"t", "invite"}, {"from", "친구"}, {"room", 7}});
    EXPECT_EQ(overlay_name(), "Invitation");
}

// ---- login-mode choice

TEST_F(MenuTest, AnOperatorIsAskedOnceHowToEnter) {
    V op = {{"t", "auth_ok"},
            {"token", "TK"},
            {"login", "op01"},
            {"nick", "운영자"},
            {"profile", {{"operator", true}, {"nick", "운영자"}}}};
    say(op);
    frame(3);
    ASSERT_EQ(overlay_name(), "ModeChoice");
    EXPECT_TRUE(shows("어떻게 들어갈까요?", overlay()));
    // The stored mode is read, not assumed, and the other one derived from it: "owner" gives
    // "normal", anything else gives "owner". The test then holds whichever mode it starts with.
    const std::string now = ChatBox::daruv_mode();
    const std::string other = now == "owner" ? "normal" : "owner";
    Button* cur = button(now == "owner" ? "주인으로" : "일반 사용자로", overlay());
    Button* alt = button(other == "owner" ? "주인으로" : "일반 사용자로", overlay());
    ASSERT_NE(cur, nullptr);
    ASSERT_NE(alt, nullptr);
    // A button whose look is not a GemStyle counts as not glowing, because the cast gives null.
    auto glows = [](const Button* b) {
        auto* g = dynamic_cast<const GemStyle*>(b->look(ButtonState::NORMAL));
        return g && g->glow;
    };
    EXPECT_TRUE(glows(cur)) << "the current mode is outlined in gold";
    EXPECT_FALSE(glows(alt));
    // Closing by the backdrop changes nothing.
    click_at({5, 5});
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(ChatBox::daruv_mode(), now);
    EXPECT_TRUE(nothing_sent("helper_mode"));
    // Not offered again during this screen's life.
    say(op);
    // As many frames as after the first login, where they were enough for the question to appear,
    // so its absence here means it was not asked.
    frame(3);
    EXPECT_EQ(overlay(), nullptr);
    // Choosing the other mode stores it and tells the server.
    screen->_ask_login_mode();
    frame(3);
    press(other == "owner" ? "주인으로" : "일반 사용자로", overlay());
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(ChatBox::daruv_mode(), other);
    auto got = sent("helper_mode");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Json::str(got[0], "mode", ""), other);
    // Choosing the mode that is stored sends nothing.
    screen->_ask_login_mode();
    frame(3);
    // The earlier press stored this mode, so it is now the current one and choosing it changes
    // nothing.
    press(other == "owner" ? "주인으로" : "일반 사용자로", overlay());
    settle();
    // The count covers the whole test: the one message is the earlier change of mode. Messages get
    // time to arrive first, or a late second one would be missed.
    EXPECT_EQ(server->received("helper_mode").size(), 1u);
}

}  // namespace
