// The room pages of the real online screen against a scripted server on this machine: the creation page
// and what it sends, and the room page built from "room" messages (seats, the host's controls, the state
// line, the settings grid's one-key steps and the chat toggle with its unread mark).
#include "chat/chat_box.h"
#include "engine/widgets/containers.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "online/tests/script_fixture.h"
#include "ui/gem_style.h"

namespace {

using V = Json::Value;

V room_msg(V room) { return {{"t", "room"}, {"room", std::move(room)}}; }

// Builds a room record as the server would send it, with this player always named "나야" and the
// other host "상대", to match the login in SetUp. Keys in `extra` replace whole top-level values and
// are not merged: passing {"settings", {{"target", 10}}} leaves a record with no cloth, shot time
// or chat at all. Several tests rely on that to check what a missing setting counts as.
V a_room(bool host, V seats, V extra = V::object()) {
    V r = {{"title", "즐거운 한 판"},
           {"locked", false},
           {"you_host", host},
           {"host", host ? "나야" : "상대"},
           {"count", 0},
           {"playing", false},
           {"can_start", false},
           {"seats", seats},
           {"settings", {{"target", 15}, {"cloth", "fast"}, {"shot_time", 40}, {"chat", true}}}};
    // An empty string is a free seat, so {"나야", ""} gives a count of 1.
    int count = 0;
    for (const auto& s : seats)
        if (!Json::as_str(s, "").empty()) ++count;
    r["count"] = count;
    // Runs last so that a test can override any field, even the count worked out above.
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = *it;
    return r;
}

// A gold outline is the selected gem look; any other outline colour replaces the gem's border.
bool gold(const Button* b) {
    auto* g = dynamic_cast<const GemStyle*>(b->look(ButtonState::NORMAL));
    // False both for another kind of look and for a gem that does not glow. The button itself must
    // not be null.
    return g && g->glow;
}

class RoomTest : public online_testing::OnlineScreenTest {
protected:
    // Logs in with a known nickname and average, then sends an empty lobby, so each test starts on
    // the lobby page. The nickname decides which seat counts as the player's own, and the 0.85
    // comes back in the seat card as "애버리지 0.850".
    void SetUp() override {
        OnlineScreenTest::SetUp();
        enter("나야", false, {{"average", 0.85}, {"games", 3}});
        lobby_msg(V::array());
    }
    Control* seat(int i) { return find(i == 0 ? "Seat0" : "Seat1"); }
    std::string text_in(const Node* n, const char* name) {
        auto* l = n ? n->find<Label>(name) : nullptr;
        return l ? AppFonts::plain(l->text()) : "<none>";
    }
    // Toggles the settings view: one press opens the grid, the next brings the seats back. The
    // clock is moved on first because a press inside the press interval is not taken.
    void press_gear() {
        pass_press_gap();
        click(screen->_right_btn);
    }
    void press_gear_on(const V& room) {
        say(room_msg(room));
        press_gear();
    }
    // Grid buttons are named after their settings key. The result is null while the grid is
    // closed, and it must be fetched again after each room message, since that rebuilds the page.
    Button* grid_button(const char* key) {
        auto* g = find("SettingsGrid");
        return g ? g->find<Button>(key) : nullptr;
    }
};

// ---- creation page

TEST_F(RoomTest, CreationSendsTheTypedTitleAndPasswordWithTheSettingsAndAssistsBeside) {
    // `act` runs on the open creation page; `want` is the complete message, so an extra or missing
    // key fails as well.
    struct Case {
        const char* name;
        std::function<void()> act;
        V want;
    };
    // The order matters: stepped values and switches outlive the page, so the untouched case must
    // run before the one that changes them. The second case starts from 10 points and 60 seconds;
    // two steps up give 20 and one step down gives 40.
    const std::vector<Case> cases = {
        {"untouched",
         [] {},
         {{"t", "room_create"},
          {"title", ""},
          {"pw", ""},
          {"settings", {{"target", 10}, {"shot_time", 60}}},
          {"aim_line", true},
          {"ghost_ball", true},
          {"assist_line", true}}},
        {"a suggested title, a password with spaces, stepped values and an assist off",
         [this] {
             press("천천히 쳐요");
             type(find<LineEdit>("RoomPassword"), " a b ");
             // Both steppers have buttons with the same arrows, and press() takes the first match
             // it finds, so the search is limited to one stepper.
             press("▶", find("Values")->child(0));
             press("▶", find("Values")->child(0));
             press("◀", find("Values")->child(1));
             click(find<Button>("aim_line"));
         },
         {{"t", "room_create"},
          {"title", "천천히 쳐요"},
          {"pw", " a b "},
          {"settings", {{"target", 20}, {"shot_time", 40}}},
          {"aim_line", false},
          {"ghost_ball", true},
          {"assist_line", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        press("＋ 방 만들기");
        ASSERT_EQ(screen->page, "create");
        c.act();
        // Drops what earlier steps sent, so the count below covers this case alone.
        server->clear();
        press("만들기");
        auto got = sent("room_create");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], c.want);
        // Returns to the lobby, where the next round finds the create button again.
        press("◀ 로비");
    }
}

TEST_F(RoomTest, CreationPageFieldsSteppersAndSwitches) {
    press("＋ 방 만들기");
    auto* title = find<LineEdit>("RoomTitle");
    ASSERT_NE(title, nullptr);
    // The suggested name is only a placeholder; an untouched title is sent as an empty string.
    EXPECT_EQ(title->placeholder(), "나야님의 방");
    EXPECT_EQ(title->max_length(), 20);
    auto* pw = find<LineEdit>("RoomPassword");
    EXPECT_TRUE(pw->masked());
    EXPECT_EQ(pw->placeholder(), "비우면 누구나");
    EXPECT_FALSE(screen->chat->visible());
    EXPECT_FALSE(screen->people_panel->visible());

    // Steppers stop at both ends without wrapping; a step rewrites the value only.
    Node* target = find("Values")->child(0);
    Node* shot = find("Values")->child(1);
    // The typed title doubles as a probe: it would be lost if a step rebuilt the page, and
    // `target` and `shot` would then point at nodes that are gone.
    type(title, "내 방");
    // More presses than it takes to get from 10 to 30, so the surplus ones show that the value
    // stays at the end.
    for (int i = 0; i < 8; ++i) press("▶", target);
    EXPECT_EQ(text_in(target, "Value"), "30");
    for (int i = 0; i < 8; ++i) press("◀", target);
    EXPECT_EQ(text_in(target, "Value"), "5");
    // Unlimited is the lowest shot time, stored as 0 and placed just below 30, so stepping down
    // from 60 ends there and one step up gives 30.
    for (int i = 0; i < 5; ++i) press("◀", shot);
    EXPECT_EQ(text_in(shot, "Value"), "무제한");
    press("▶", shot);
    EXPECT_EQ(text_in(shot, "Value"), "30초");
    for (int i = 0; i < 5; ++i) press("▶", shot);
    EXPECT_EQ(text_in(shot, "Value"), "60초");
    EXPECT_EQ(find<LineEdit>("RoomTitle")->text(), "내 방") << "a step does not rebuild the page";

    // The switches act at once, outside the press interval, and show their state.
    auto* ghost = find<Button>("ghost_ball");
    EXPECT_EQ(ghost->text(), "그림자볼 켜짐");
    EXPECT_TRUE(gold(ghost));
    // Starting from on, three clicks give off, on, off.
    click(ghost);
    click(ghost);
    click(ghost);
    EXPECT_EQ(ghost->text(), "그림자볼 꺼짐");
    EXPECT_FALSE(gold(ghost));
    EXPECT_EQ(ghost->text_color(ButtonState::NORMAL), AppColors::MUTED);
    EXPECT_FALSE(ghost->find<OnlineScreen::AssistIcons>("AssistIcons")->on[1]);

    // Values and switches stay for the screen's life; the title and password start empty again.
    press("◀ 로비");
    press("＋ 방 만들기");
    // The page was built anew, so every widget is looked up again instead of using the earlier
    // pointers.
    EXPECT_EQ(find<LineEdit>("RoomTitle")->text(), "");
    EXPECT_EQ(text_in(find("Values")->child(0), "Value"), "5");
    EXPECT_EQ(text_in(find("Values")->child(1), "Value"), "60초");
    EXPECT_EQ(find<Button>("ghost_ball")->text(), "그림자볼 꺼짐");
}

// ---- room page

TEST_F(RoomTest, StateLineAndStartButtonFollowTheRecord) {
    struct Case {
        const char* name;
        V room;
        std::string state;
        bool start_shown, start_enabled;
    };
    // Playing outranks the rest: with both `playing` and `can_start` set, the host still gets the
    // playing line and no start button.
    const std::vector<Case> cases = {
        {"host alone", a_room(true, V::array({"나야", ""})), "상대가 들어오면 시작할 수 있어요", true, false},
        {"host who may start", a_room(true, V::array({"나야", "상대"}), {{"can_start", true}}), "<none>",
         true, true},
        {"the other player", a_room(false, V::array({"상대", "나야"})), "방장이 시작하면 경기가 열려요",
         false, false},
        {"host while playing",
         a_room(true, V::array({"나야", "상대"}), {{"playing", true}, {"can_start", true}}), "경기 중이에요",
         false, false},
        {"the other player while playing", a_room(false, V::array({"상대", "나야"}), {{"playing", true}}),
         "경기 중이에요", false, false},
    };
    for (const auto& c : cases) {
        say(room_msg(c.room));
        ASSERT_EQ(screen->page, "room") << c.name;
        EXPECT_EQ(text_in(find("RoomBottom"), "StateLine"), c.state) << c.name;
        auto* start = find<Button>("Start");
        EXPECT_EQ(start != nullptr, c.start_shown) << c.name;
        // A player who may not see the button has none in the tree, so its enabled state can only
        // be checked when it exists.
        if (start) {
            EXPECT_EQ(!start->disabled(), c.start_enabled) << c.name;
        }
    }
    // The host's start goes to the server; nothing changes here until it answers.
    say(room_msg(a_room(true, V::array({"나야", "상대"}), {{"can_start", true}})));
    press("시작");
    EXPECT_EQ(sent("room_start").size(), 1u);
    EXPECT_EQ(screen->page, "room");
}

TEST_F(RoomTest, SeatsShowWhoSitsWhereAndTheHostMayKickTheOther) {
    say(room_msg(a_room(true, V::array({"나야", ""}), {{"locked", true}})));
    EXPECT_EQ(screen->_title->text(), "🔒 즐거운 한 판");
    EXPECT_EQ(text_in(seat(0), "Nick"), "나야");
    EXPECT_EQ(text_in(seat(0), "Sub"), "애버리지 0.850 · 방장");
    EXPECT_EQ(text_in(seat(1), "Nick"), "빈자리");
    EXPECT_EQ(text_in(seat(1), "Sub"), "상대를 기다리는 중…");
    EXPECT_TRUE(seat(1)->find<OnlineScreen::Ball>("Ball") &&
                seat(1)->find<OnlineScreen::Ball>("Ball")->empty);
    EXPECT_EQ(seat(0)->find<OnlineScreen::Ball>("Ball")->col, AppColors::FG);
    // Reads the outline colour of a seat card; a card without a flat panel look gives a default
    // colour instead of a null access.
    auto border = [](const Control* card) {
        auto* p = dynamic_cast<const PanelContainer*>(card);
        auto* l = p ? dynamic_cast<const FlatLook*>(p->look()) : nullptr;
        return l ? l->style.border : Color{};
    };
    // Gold marks the player's own seat, not the host's: further down, seat 1 is the gold one when
    // "나야" sits there as a guest.
    EXPECT_EQ(border(seat(0)), AppColors::GOLD);
    EXPECT_EQ(border(seat(1)), AppColors::LINE);
    EXPECT_EQ(seat(0)->find_child("Kick"), nullptr) << "no kick for the own seat";
    EXPECT_EQ(seat(1)->find_child("Kick"), nullptr) << "no kick for an empty seat";

    // U+202E is an invisible character that reverses text direction. The card shows the name
    // without it, but the kick must carry the raw name.
    say(room_msg(a_room(true, V::array({"나야", "손님\u202e3"}))));
    EXPECT_EQ(text_in(seat(1), "Nick"), "손님3");
    // The average comes from the player's own profile; the room record holds only nicknames, so
    // another player who is not the host has no second line.
    EXPECT_EQ(text_in(seat(1), "Sub"), "<none>");
    EXPECT_EQ(seat(1)->find<OnlineScreen::Ball>("Ball")->col, AppColors::GOLD);
    press("내보내기", seat(1));
    auto kicks = sent("room_kick");
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0], (V{{"t", "room_kick"}, {"nick", "손님\u202e3"}}))
        << "the nickname as the server knows it";

    // Not the host: no kick, and the host's seat says so.
    say(room_msg(a_room(false, V::array({"상대", "나야"}))));
    EXPECT_EQ(seat(0)->find_child("Kick"), nullptr);
    EXPECT_EQ(seat(1)->find_child("Kick"), nullptr);
    EXPECT_EQ(text_in(seat(0), "Sub"), "방장");
    EXPECT_EQ(text_in(seat(1), "Sub"), "애버리지 0.850");
    EXPECT_EQ(border(seat(1)), AppColors::GOLD);
}

TEST_F(RoomTest, ARecordWithoutSettingsShowsTheRoomDefaults) {
    V r = a_room(true, V::array({"나야", ""}));
    // With no settings at all, the page falls back to 10 points, normal cloth, 60 seconds, chat on
    // and all three assists on.
    r.erase("settings");
    say(room_msg(r));
    EXPECT_EQ(text_in(find("RoomBottom"), "SummaryText"), "10점 · 천 보통 · 샷 60초 ·");
    auto* icons = find("Summary")->find<OnlineScreen::AssistIcons>("AssistIcons");
    EXPECT_EQ(icons->tooltip(), "겨냥선·그림자볼·보조선");
    press_gear();
    EXPECT_EQ(grid_button("target")->text(), "목표 점수 10점");
    EXPECT_EQ(grid_button("cloth")->text(), "천 보통");
    EXPECT_EQ(grid_button("shot_time")->text(), "샷 60초");
    EXPECT_EQ(grid_button("chat")->text(), "채팅 켜짐");
    EXPECT_EQ(grid_button("aim_line")->text(), "겨냥선 켜짐");
}

TEST_F(RoomTest, TheSettingsGridSendsOneKeyStepAndWraps) {
    // `settings` replaces the room's whole settings record, `sent` is the single changed key
    // expected in the request, and `text` is the button's label before and after the click.
    struct Case {
        const char* name;
        V settings;
        const char* key;
        V sent;
        std::string text;
    };
    // A value outside the known steps goes to the first one, not to the nearest: 12 becomes 5, and
    // 45 seconds becomes 0. The label still shows an unknown number as it is, while an unknown
    // cloth reads "?".
    const std::vector<Case> cases = {
        {"target steps", {{"target", 10}}, "target", {{"target", 15}}, "목표 점수 10점"},
        {"target wraps", {{"target", 30}}, "target", {{"target", 5}}, "목표 점수 30점"},
        {"an unknown target steps to the first",
         {{"target", 12}},
         "target",
         {{"target", 5}},
         "목표 점수 12점"},
        {"a missing target counts as 10", V::object(), "target", {{"target", 15}}, "목표 점수 10점"},
        {"cloth steps", {{"cloth", "normal"}}, "cloth", {{"cloth", "slow"}}, "천 보통"},
        {"cloth wraps", {{"cloth", "slow"}}, "cloth", {{"cloth", "fast"}}, "천 느림"},
        {"an unknown cloth steps to the first", {{"cloth", "velvet"}}, "cloth", {{"cloth", "fast"}}, "천 ?"},
        {"shot time wraps", {{"shot_time", 60}}, "shot_time", {{"shot_time", 0}}, "샷 60초"},
        {"no shot clock steps to 30", {{"shot_time", 0}}, "shot_time", {{"shot_time", 30}}, "샷 시간 무제한"},
        {"an unknown shot time steps to the first",
         {{"shot_time", 45}},
         "shot_time",
         {{"shot_time", 0}},
         "샷 45초"},
        {"chat off", {{"chat", true}}, "chat", {{"chat", false}}, "채팅 켜짐"},
        {"chat on", {{"chat", false}}, "chat", {{"chat", true}}, "채팅 꺼짐"},
        {"a missing assist counts as on",
         V::object(),
         "ghost_ball",
         {{"ghost_ball", false}},
         "그림자볼 켜짐"},
        {"an assist back on",
         {{"assist_line", false}},
         "assist_line",
         {{"assist_line", true}},
         "보조선 꺼짐"},
    };
    // Opened once, before the loop. The gear toggles, so pressing it in every round would close
    // the grid every second time.
    press_gear_on(a_room(true, V::array({"나야", ""})));
    for (const auto& c : cases) {
        say(room_msg(a_room(true, V::array({"나야", ""}), {{"settings", c.settings}})));
        ASSERT_TRUE(screen->_room_set_open) << "the view stays across rebuilds";
        Button* b = grid_button(c.key);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), c.text) << c.name;
        EXPECT_FALSE(b->disabled()) << c.name;
        server->clear();
        // Without this, the click could fall inside the press interval left by the previous case
        // and be ignored.
        pass_press_gap();
        click(b);
        auto got = sent("room_set");
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0], (V{{"t", "room_set"}, {"settings", c.sent}})) << c.name;
        EXPECT_EQ(b->text(), c.text) << c.name << ": nothing changes before the server answers";
    }
}

TEST_F(RoomTest, OnlyTheHostMayChangeSettingsAndAssistsShowTheirState) {
    // Only `aim_line` is given; the other assists are missing and so count as on.
    press_gear_on(a_room(false, V::array({"상대", "나야"}), {{"settings", {{"aim_line", false}}}}));
    EXPECT_TRUE(gold(screen->_right_btn)) << "the gear reads as selected while the grid is open";
    EXPECT_TRUE(shows("방 설정 (방장만 바꿀 수 있어요)"));
    for (const char* k : {"target", "cloth", "shot_time", "chat", "aim_line", "ghost_ball", "assist_line"})
        EXPECT_TRUE(grid_button(k)->disabled()) << k;
    EXPECT_FALSE(gold(grid_button("aim_line")));
    EXPECT_TRUE(gold(grid_button("ghost_ball")));
    EXPECT_EQ(find("Seats"), nullptr) << "the grid takes the seats' place";
    // With the interval passed, only the disabled state can be what stops the click.
    pass_press_gap();
    click(grid_button("target"));
    // A message that should not come cannot be waited for, so this runs frames for 150 ms of real
    // time before looking.
    EXPECT_TRUE(nothing_sent("room_set"));
    press_gear();
    EXPECT_FALSE(screen->_room_set_open);
    EXPECT_FALSE(gold(screen->_right_btn));
    EXPECT_NE(find("Seats"), nullptr);
}

TEST_F(RoomTest, TheChatToggleSwapsPeopleAndChatAndMarksUnreadLines) {
    say(room_msg(a_room(true, V::array({"나야", "상대"}))));
    auto* toggle = find<Button>("ChatToggle");
    EXPECT_EQ(toggle->text(), "채팅");
    EXPECT_TRUE(screen->people_panel->visible());
    EXPECT_FALSE(screen->chat->visible());

    // The chat is closed at this point, so a room line from someone else puts the mark on the
    // toggle.
    say({{"t", "chat"}, {"scope", "room"}, {"from", "상대"}, {"text", "안녕"}});
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅 •");
    EXPECT_EQ(screen->page, "room") << "no rebuild for the mark";

    // The button is found by its exact text, so the mark is part of it here.
    press("채팅 •");
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅 닫기");
    EXPECT_TRUE(screen->chat->visible());
    EXPECT_FALSE(screen->people_panel->visible());
    // With the chat open the line is already in view and leaves no mark, which the closed toggle
    // below confirms.
    say({{"t", "chat"}, {"scope", "room"}, {"from", "상대"}, {"text", "보여요"}});
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅 닫기");

    press("채팅 닫기");
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅");
    // A blocked sender's line is not shown, so it marks nothing.
    ChatBox::add_block("BadGuy");
    // The sender is written in other letter case than the blocked name, so this also checks that
    // blocking ignores case.
    say({{"t", "chat"}, {"scope", "room"}, {"from", "badguy"}, {"text", "x"}});
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅");
    // Lobby chat is not the room's.
    say({{"t", "chat"}, {"scope", "lobby"}, {"from", "상대"}, {"text", "x"}});
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅");

    // The mark and both views are reset by the lobby.
    say({{"t", "chat"}, {"scope", "room"}, {"from", "상대"}, {"text", "또"}});
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅 •");
    // Opens the grid so that, together with the unread mark, there are two things for the lobby
    // message to reset.
    press_gear();
    lobby_msg(V::array());
    say(room_msg(a_room(true, V::array({"나야", "상대"}))));
    EXPECT_EQ(find<Button>("ChatToggle")->text(), "채팅");
    EXPECT_FALSE(screen->_room_set_open);
}

TEST_F(RoomTest, WithTheRoomsChatOffTheToggleStillOpensTheChat) {
    say(room_msg(a_room(true, V::array({"나야", "상대"}), {{"settings", {{"chat", false}}}})));
    // The room's chat setting does not lock the view: the panel opens, but with `chat_enabled`
    // false.
    press("채팅");
    EXPECT_TRUE(screen->chat->visible());
    EXPECT_FALSE(screen->chat->chat_enabled);
}

TEST_F(RoomTest, BackAsksToLeaveAndTheLobbyComesWithTheServersAnswer) {
    say(room_msg(a_room(false, V::array({"상대", "나야"}))));
    press("◀ 로비");
    // Unlike the creation page, where the same button goes back at once, the room page only sends
    // a request and stays until the lobby message arrives. That message also empties the stored
    // room record.
    EXPECT_EQ(sent("room_leave").size(), 1u);
    EXPECT_EQ(screen->page, "room");
    lobby_msg(V::array());
    EXPECT_EQ(screen->page, "lobby");
    EXPECT_TRUE(screen->room.empty());
}

TEST_F(RoomTest, AKickedPlayersLobbyShowsTheNoticeOnce) {
    say(room_msg(a_room(false, V::array({"상대", "나야"}))));
    // The notice alone does not change the page; its text is kept and shown when the next lobby
    // message brings up the lobby.
    say({{"t", "room_kicked"}, {"msg", "방장이 내보냈어요"}});
    EXPECT_EQ(screen->page, "room");
    lobby_msg(V::array());
    ASSERT_EQ(screen->page, "lobby");
    ASSERT_NE(screen->_status, nullptr);
    EXPECT_EQ(AppFonts::plain(screen->_status->text()), "방장이 내보냈어요");
    EXPECT_EQ(screen->_status->color(), AppColors::WARN);
    // A second lobby message hides the notice, so it is not repeated with every lobby update.
    lobby_msg(V::array());
    EXPECT_FALSE(screen->_status->visible());
}

}  // namespace
