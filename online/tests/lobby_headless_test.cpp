// The lobby page of the real online screen, built from "lobby" messages that a scripted server on this
// machine sends: the count chip, the room cards and their join buttons, the companion row, guests, and
// what a press sends.
#include "chat/chat_box.h"
#include "engine/widgets/line_edit.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "online/tests/script_fixture.h"

namespace {

using V = Json::Value;

// An open room with one person, not playing, with full settings; a test names only what differs.
// Keys in extra replace the whole value and are not merged, so an empty "settings" object leaves
// the room without target, cloth and shot time.
V room_row(int id, const std::string& title, V extra = V::object()) {
    V r = {{"id", id},
           {"title", title},
           {"locked", false},
           {"host", "방장님"},
           {"count", 1},
           {"playing", false},
           {"ai", false},
           {"ai_name", ""},
           {"settings", {{"target", 10}, {"cloth", "normal"}, {"shot_time", 30}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = *it;
    return r;
}

class LobbyTest : public online_testing::OnlineScreenTest {
protected:
    // The card of the room whose title (as shown) is this.
    Control* card(const std::string& shown_title) {
        // Hidden cards are skipped, and the title is compared as drawn: the locked room "비밀 방" is
        // found only as "🔒 비밀 방".
        for (Node* n : screen->_root->children()) {
            if (n->name() != "RoomCard" || !n->visible()) continue;
            auto* t = n->find<Label>("RoomTitle");
            if (t && t->text() == shown_title) return static_cast<Control*>(n);
        }
        return nullptr;
    }
    std::string line_of(Control* c, const char* name) {
        auto* l = c ? c->find<Label>(name) : nullptr;
        return l ? l->text() : "<none>";
    }
};

// One message with nine rooms, each differing from the default row in what its case is about,
// checked against a table of the texts on its card. "꽉 찬 방" and "기다림" separate the two reasons for
// a disabled button: the first is full but not playing, the second is playing with only one person
// in it.
TEST_F(LobbyTest, RoomCardsDescribeEachRoomAndItsJoinButton) {
    enter();
    lobby_msg(V::array({room_row(1, "열린 방"), room_row(2, "꽉 찬 방", {{"count", 2}}),
                        room_row(3, "비밀 방", {{"locked", true}}),
                        room_row(4, "경기 중", {{"count", 2}, {"playing", true}}),
                        room_row(5, "", {{"ai", true}, {"count", 1}, {"playing", true}}),
                        room_row(6, "큐맨 방", {{"ai", true}, {"ai_name", "큐맨"}}),
                        room_row(7, "빈 설정", {{"settings", V::object()}}),
                        room_row(8, "이상한 천",
                                 {{"settings",
                                   {{"cloth", "velvet"},
                                    {"target", 20},
                                    {"shot_time", 60},
                                    {"aim_line", false},
                                    {"ghost_ball", false},
                                    {"assist_line", false}}}}),
                        room_row(9, "기다림", {{"playing", true}, {"count", 1}})}),
              5, 2);
    ASSERT_EQ(screen->page, "lobby");
    struct Case {
        const char* title;
        std::string info, note, join;
        bool enabled;
        std::string tip;
    };
    // The two AI rooms also cover the name in the note. Without "ai_name" it reads zu, and the
    // Korean particle follows the name's last sound: "zu(AI)와" after a vowel, "큐맨(AI)과" after a
    // consonant. "빈 설정" shows the fallbacks for missing settings: 0 points, cloth "?", no shot
    // limit, and all three assists on.
    const std::vector<Case> cases = {
        {"열린 방", "방장 방장님 · 1/2 · 10점 · 천 보통 · 샷 30초", "<none>", "들어가기", true,
         "겨냥선·그림자볼·보조선"},
        {"꽉 찬 방", "방장 방장님 · 2/2 · 10점 · 천 보통 · 샷 30초", "<none>", "들어가기", false,
         "겨냥선·그림자볼·보조선"},
        {"🔒 비밀 방", "방장 방장님 · 1/2 · 10점 · 천 보통 · 샷 30초", "<none>", "들어가기", true,
         "겨냥선·그림자볼·보조선"},
        {"경기 중", "방장 방장님 · 2/2 · 10점 · 천 보통 · 샷 30초", "경기 중이에요", "들어가기", false,
         "겨냥선·그림자볼·보조선"},
        // An AI room that plays: its button says so and, playing, cannot be pressed.
        {"", "방장 방장님 · 1/2 · 10점 · 천 보통 · 샷 30초", "zu(AI)와 치는 중 · 들어가면 바로 대결",
         "바로 대결", false, "겨냥선·그림자볼·보조선"},
        {"큐맨 방", "방장 방장님 · 1/2 · 10점 · 천 보통 · 샷 30초", "큐맨(AI)과 치는 중 · 들어가면 바로 대결",
         "바로 대결", true, "겨냥선·그림자볼·보조선"},
        {"빈 설정", "방장 방장님 · 1/2 · 0점 · 천 ? · 샷 시간 무제한", "<none>", "들어가기", true,
         "겨냥선·그림자볼·보조선"},
        {"이상한 천", "방장 방장님 · 1/2 · 20점 · 천 ? · 샷 60초", "<none>", "들어가기", true,
         "보조 그림 없음"},
        {"기다림", "방장 방장님 · 1/2 · 10점 · 천 보통 · 샷 30초", "경기 중이에요", "들어가기", false,
         "겨냥선·그림자볼·보조선"},
    };
    for (const auto& c : cases) {
        Control* k = card(c.title);
        // An ASSERT, because the checks below go through k; joined() adds what the page shows to
        // the failure text.
        ASSERT_NE(k, nullptr) << c.title << " in " << joined();
        EXPECT_EQ(line_of(k, "RoomInfo"), c.info) << c.title;
        EXPECT_EQ(line_of(k, "RoomNote"), c.note) << c.title;
        auto* join = k->find<Button>("Join");
        ASSERT_NE(join, nullptr) << c.title;
        EXPECT_EQ(join->text(), c.join) << c.title;
        EXPECT_EQ(!join->disabled(), c.enabled) << c.title;
        auto* icons = k->find<OnlineScreen::AssistIcons>("AssistIcons");
        ASSERT_NE(icons, nullptr) << c.title;
        EXPECT_EQ(icons->tooltip(), c.tip) << c.title;
    }
    // The tooltip above is only text; this checks that the false values also reached the glyphs
    // that are drawn.
    auto* off = card("이상한 천")->find<OnlineScreen::AssistIcons>("AssistIcons");
    EXPECT_EQ(off->on, (std::array<bool, 3>{false, false, false}));
    // The chip: people connected, then the rooms and AI players beside it.
    EXPECT_EQ(find<Label>("OnlineCount")->text(), "5");
    EXPECT_EQ(find<Label>("RoomCount")->text(), "방 9개 · AI 2");
    EXPECT_FALSE(shows("아직 방이 없어요. 방을 만들면 상대가 올 때까지 zu가 상대해 줘요."));
}

// Checks the count chip, the room count beside it and the line for an empty lobby. That line needs
// a list that really came and was empty: before any list the page says that it is waiting and
// shows no room count.
TEST_F(LobbyTest, CountsAndTheNoRoomsLine) {
    struct Case {
        const char* name;
        bool send;
        V rooms;
        int ai;
        std::string chip, count;
        bool no_rooms_line;
    };
    const std::vector<Case> cases = {
        {"before any list", false, V::array(), 0, "인원 받는 중…", "<none>", false},
        {"no rooms", true, V::array(), 0, "3", "방 0개", true},
        {"no AI players", true, V::array({room_row(1, "a")}), 0, "3", "방 1개", false},
        {"AI players", true, V::array({room_row(1, "a")}), 4, "3", "방 1개 · AI 4", false},
        // A row without a room id cannot be joined: it is skipped, the rest of the list stands.
        {"a row without an id", true, V::array({V{{"title", "x"}}, room_row(2, "b")}), 0, "3", "방 1개",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh screen and server by running the fixture's own steps by hand. The
        // test framework still calls SetUp before the first case and TearDown after the last, so
        // the calls stay in pairs.
        TearDown();
        SetUp();
        enter();
        // Before any list the page can only have been opened from elsewhere (auth_ok opens no page).
        if (c.send) lobby_msg(c.rooms, 3, c.ai);
        else screen->_show_lobby();
        frame(2);
        ASSERT_EQ(screen->page, "lobby");
        auto* count = find<Label>("OnlineCount");
        auto* waiting = find<Label>("Waiting");
        EXPECT_EQ(count ? count->text() : waiting ? waiting->text() : "<none>", c.chip);
        auto* rc = find<Label>("RoomCount");
        EXPECT_EQ(rc ? rc->text() : "<none>", c.count);
        EXPECT_EQ(shows("아직 방이 없어요. 방을 만들면 상대가 올 때까지 zu가 상대해 줘요."), c.no_rooms_line);
        // Members see the creation button and the companion row before any list too.
        EXPECT_NE(find("CreateRoom"), nullptr);
        EXPECT_NE(find("CompanionCard"), nullptr);
    }
}

// A guest sees open and locked rooms alike. What is gone is the creation button, the companion row
// and the top bar's right-hand button.
TEST_F(LobbyTest, GuestsSeeEveryRoomButNoCreationStatsOrCompanion) {
    enter("손님7", true);
    lobby_msg(V::array({room_row(1, "열린 방"), room_row(2, "비밀 방", {{"locked", true}})}));
    ASSERT_EQ(screen->page, "lobby");
    EXPECT_NE(card("열린 방"), nullptr);
    EXPECT_NE(card("🔒 비밀 방"), nullptr);
    EXPECT_EQ(find("CreateRoom"), nullptr);
    EXPECT_EQ(find("CompanionCard"), nullptr);
    EXPECT_FALSE(screen->_right_btn->visible());
    // A guest joins a locked room the same way: the password page.
    pass_press_gap();
    click(card("🔒 비밀 방")->find<Button>("Join"));
    EXPECT_EQ(screen->page, "room_pw");
}

// An open room's button sends the join at once with the room's id. A locked room's button only
// opens the password page and remembers the id in _join_room, for the message that goes out from
// there.
TEST_F(LobbyTest, JoiningSendsTheRoomOrOpensThePasswordPage) {
    enter();
    lobby_msg(V::array({room_row(11, "열린 방"), room_row(12, "비밀 방", {{"locked", true}})}));
    pass_press_gap();
    click(card("열린 방")->find<Button>("Join"));
    auto joins = sent("room_join");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0], (V{{"t", "room_join"}, {"room", 11}}));

    pass_press_gap();
    click(card("🔒 비밀 방")->find<Button>("Join"));
    EXPECT_EQ(screen->page, "room_pw");
    EXPECT_EQ(screen->_join_room, 12);
    // Still the one message from the open room, as the server's record is not cleared between the
    // two presses.
    EXPECT_EQ(server->received("room_join").size(), 1u) << "a locked room's button sends nothing";
    EXPECT_EQ(screen->_title->text(), "비밀방");
    EXPECT_FALSE(screen->chat->visible());
    EXPECT_FALSE(screen->people_panel->visible());
}

// Each case goes the whole way round: card, password page, send, refusal, back to the lobby. The
// password must arrive unchanged, with its outer spaces, and an empty one is sent as an empty "pw"
// and not left out.
TEST_F(LobbyTest, ThePasswordGoesOutExactlyAsTypedAndARefusalKeepsThePage) {
    enter();
    lobby_msg(V::array({room_row(12, "비밀 방", {{"locked", true}})}));
    struct Case {
        const char* name;
        std::string typed;
        bool by_enter;  // Enter in the field instead of "들어가기"
    };
    const std::vector<Case> cases = {{"empty", "", false},
                                     {"spaces kept", "  pw 1 ", false},
                                     {"Korean", "비번", false},
                                     {"Enter in the field", "pw 2", true},
                                     {"Enter in an empty field", "", true}};
    for (const auto& c : cases) {
        // Cleared for each case, so that the count of one join below belongs to this case alone.
        server->clear();
        pass_press_gap();
        click(card("🔒 비밀 방")->find<Button>("Join"));
        ASSERT_EQ(screen->page, "room_pw") << c.name;
        auto* field = find<LineEdit>("RoomPassword");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->masked());
        EXPECT_EQ(field->max_length(), 20);
        if (!c.typed.empty()) type(field, c.typed);
        if (c.by_enter) {
            // With nothing typed, the click on the field puts the focus there, so that Enter is
            // given to the field.
            if (c.typed.empty()) click(field);
            pass_press_gap();
            tree->inject(InputEvent::key_event(Key::ENTER, true));
            tree->inject(InputEvent::key_event(Key::ENTER, false));
            frame(2);
        } else {
            press("들어가기");
        }
        auto got = sent("room_join");
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], (V{{"t", "room_join"}, {"room", 12}, {"pw", c.typed}})) << c.name;
        // The server's refusal. The page must stay open and show the message in the warning
        // colour, so the player can try again.
        say({{"t", "error"},
             {"code", "bad_room_pw"},
             {"for", "room_join"},
             {"msg", "비밀번호가 맞지 않아요"}});
        EXPECT_EQ(screen->page, "room_pw") << c.name;
        ASSERT_NE(screen->_status, nullptr);
        EXPECT_EQ(AppFonts::plain(screen->_status->text()), "비밀번호가 맞지 않아요") << c.name;
        EXPECT_EQ(screen->_status->color(), AppColors::WARN) << c.name;
        // Going back is also what the next case needs, since it starts with a press on the room's
        // card.
        press("◀ 로비");
        EXPECT_EQ(screen->page, "lobby") << c.name;
    }
}

// The row sends a room_create with an empty title, not a join: the player gets a new room. The
// press is looked up inside the card, so another button with the same text would not be taken.
TEST_F(LobbyTest, TheCompanionRowAsksForARoomAgainstTheCompanion) {
    enter();
    lobby_msg(V::array());
    press("대결", find("CompanionCard"));
    auto got = sent("room_create");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (V{{"t", "room_create"}, {"title", ""}}));
}

// The first press joins room 21. The second, on room 22, comes inside the 400 ms and must send
// nothing; the third, on the same button, must go through.
TEST_F(LobbyTest, ThePressGuardTakesOnePressIn400Ms) {
    enter();
    lobby_msg(V::array({room_row(21, "a"), room_row(22, "b")}));
    pass_press_gap();
    click(card("a")->find<Button>("Join"));
    Clock::main().advance_frames(20);  // with the click's frames: 22 frames, 366 ms
    click(card("b")->find<Button>("Join"));
    settle();
    ASSERT_EQ(server->received("room_join").size(), 1u);
    Clock::main().advance_frames(3);  // 400 ms after the first, counting from the taken press only
    click(card("b")->find<Button>("Join"));
    auto got = sent("room_join", 2);
    ASSERT_EQ(got.size(), 2u);
    // The room id shows that the second message came from the button of "b" and is not the first
    // join sent twice.
    EXPECT_EQ(Json::integer(got[1], "room", -1), 22);
    // While the screen is busy every guarded press is dropped.
    screen->busy = true;
    // The interval is let run out first, so that only busy can be the reason why this press sends
    // nothing.
    pass_press_gap();
    click(card("a")->find<Button>("Join"));
    EXPECT_TRUE(nothing_sent("room_create"));
    EXPECT_EQ(server->received("room_join").size(), 2u);
}

// A new list that arrives while the player fills in the creation page must be kept without pulling
// the player away. Going back then shows its room and its count of 9, without another message from
// the server.
TEST_F(LobbyTest, ALobbyListOnTheCreationPageChangesNoPage) {
    enter();
    lobby_msg(V::array());
    press("＋ 방 만들기");
    ASSERT_EQ(screen->page, "create");
    lobby_msg(V::array({room_row(1, "새 방")}), 9);
    EXPECT_EQ(screen->page, "create");
    press("◀ 로비");
    ASSERT_EQ(screen->page, "lobby");
    EXPECT_NE(card("새 방"), nullptr);
    EXPECT_EQ(find<Label>("OnlineCount")->text(), "9");
    // The back button that was pressed now means "◀ 나가기": Enter must not press it.
    pass_press_gap();
    tree->inject(InputEvent::key_event(Key::ENTER, true));
    tree->inject(InputEvent::key_event(Key::ENTER, false));
    frame(3);
    EXPECT_EQ(tree->current_scene(), screen) << "Enter left the online screen";
    EXPECT_EQ(screen->page, "lobby");
}

}  // namespace
