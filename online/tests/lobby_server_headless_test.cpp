// The lobby, rooms, menus and invitations of the real online screen against the game server program
// started as a child process on 127.0.0.1, with other players on connections of their own: what the lobby
// shows of the server's rooms, joining open and locked rooms, the host's settings and kick, invitations and
// inviting an AI player, and the people panel's counts.
#include "chat/chat_box.h"
#include "online/online_overlay.h"
#include "online/online_widgets.h"
#include "online/people_panel.h"
#include "online/tests/server_fixture.h"

namespace {

using V = Json::Value;
using M = NetProtocol::Message;
using online_testing::Peer;

// SetUp runs anew for every test, so each one has a freshly started server. The tests rely on
// that: they expect exact room and people counts and join rooms by fixed numbers such as 1, 3 and
// 4.
class LobbyServerTest : public online_testing::OnlineScreenScene {
protected:
    // The screen on a server that takes many entries and connections from this one address.
    void SetUp() override {
        OnlineScreenScene::SetUp();
        // Every client here connects from the same address. The raised limits leave space for the
        // last test, which opens 101 guest connections besides the screen's own.
        start_server({"--entry-limit", "100000", "--max-per-address", "1000"});
        // A fatal failure or a skip inside start_server ends that function but not this one, so
        // SetUp has to check for both itself before it opens a screen that needs the server.
        if (IsSkipped() || HasFatalFailure()) return;
        start();
        frame(2);
    }
    // Looks a card up by the title as drawn, so a locked room is found only with its "🔒 " prefix.
    // Returns nullptr when no live card has that title.
    Control* card(const std::string& shown_title) {
        for (Node* n : scr->_root->children()) {
            // A card queued for deletion can still be among the root's children. Skipping it keeps
            // a test from reading or clicking a card that is about to go.
            if (n->name() != "RoomCard" || !n->visible() || n->is_queued_for_deletion()) continue;
            auto* t = n->find<Label>("RoomTitle");
            if (t && t->text() == shown_title) return static_cast<Control*>(n);
        }
        return nullptr;
    }
    // Gives nullptr when the card is missing, so the tests wait for lobby_shows_rooms before they
    // hand the result to click.
    Button* join_of(const std::string& shown_title) {
        Control* c = card(shown_title);
        return c ? c->find<Button>("Join") : nullptr;
    }
    std::string seat_nick(int i) {
        auto* s = find(i == 0 ? "Seat0" : "Seat1");
        auto* l = s ? s->find<Label>("Nick") : nullptr;
        return l ? l->text() : "<none>";
    }
    // The page changes only after the server has answered, so this polls. The seats are looked up
    // again on each try, and no node pointer is kept across frames.
    bool on_room_page_with(const std::string& a, const std::string& b) {
        return run_until([&] { return scr->page == "room" && seat_nick(0) == a && seat_nick(1) == b; });
    }
    // The 10 and 30 come back as "10점" and "샷 30초" in the invitation test, so changing them here
    // changes the text expected there.
    M titled(const std::string& title, const std::string& pw = "") {
        return NetMessages::room_create(title, pw, 10, 30, true, true, true);
    }
};

TEST_F(LobbyServerTest, AnEmptyServerShowsTheNoRoomsLine) {
    screen_member("나야");
    EXPECT_TRUE(shows("아직 방이 없어요. 방을 만들면 상대가 올 때까지 zu가 상대해 줘요."));
    EXPECT_EQ(find<Label>("RoomCount")->text(), "방 0개 · AI 4");
    // The AI players have their own count in the RoomCount line. The online count is 1 because it
    // takes in just this player.
    EXPECT_EQ(find<Label>("OnlineCount")->text(), "1");
}

TEST_F(LobbyServerTest, RoomsOpenFullLockedPlayingAndWithAnAi) {
    Peer& a = member("열린방장");
    peer_room(a, titled("열린 방"));
    Peer& b = member("비밀방장");
    peer_room(b, titled("비밀 방", "abc123"));
    Peer& c = member("꽉찬방장");
    peer_room(c, titled("꽉 찬 방"));
    Peer& d = member("둘째손");
    // Rooms are joined by number, and the numbers follow the order of creation: the third room
    // made is 3 and the fourth is 4. A room added earlier in this test would shift both joins.
    d.send(NetMessages::room_join(3));
    ASSERT_TRUE(run_until([&] { return !d.of("room").empty(); }));
    Peer& e = member("경기방장");
    peer_room(e, titled("경기 방"));
    Peer& f = member("상대역");
    f.send(NetMessages::room_join(4));
    // The start request must not overtake the second player's join, so the host first waits until
    // its own room message says that the match can start.
    ASSERT_TRUE(
        run_until([&] { return Json::boolean(Json::get(e.last("room"), "room"), "can_start", false); }));
    e.send(NetMessages::room_start());
    ASSERT_TRUE(run_until([&] { return !e.of("match_start").empty(); }));
    Peer& g = member("zu상대");
    // This room goes straight to a match without a second person joining, because the AI takes the
    // other seat. That is why no room_start is sent here.
    g.send(NetMessages::room_create_titled(""));
    ASSERT_TRUE(run_until([&] { return !g.of("match_start").empty(); }));

    screen_member("나야");
    ASSERT_TRUE(lobby_shows_rooms(5)) << joined();
    struct Case {
        std::string title, join;
        bool enabled;
        std::string note;
    };
    const std::vector<Case> cases = {
        {"열린 방", "들어가기", true, "<none>"},
        {"🔒 비밀 방", "들어가기", true, "<none>"},
        {"꽉 찬 방", "들어가기", false, "<none>"},
        {"경기 방", "들어가기", false, "경기 중이에요"},
        // The server names a companion room after its host and lets a newcomer take the AI's seat.
        {"zu상대님의 방", "바로 대결", true, "zu(AI)와 치는 중 · 들어가면 바로 대결"},
    };
    for (const auto& k : cases) {
        Control* c = card(k.title);
        ASSERT_NE(c, nullptr) << k.title << " in " << joined();
        auto* join = c->find<Button>("Join");
        EXPECT_EQ(join->text(), k.join) << k.title;
        EXPECT_EQ(!join->disabled(), k.enabled) << k.title;
        auto* note = c->find<Label>("RoomNote");
        EXPECT_EQ(note ? note->text() : "<none>", k.note) << k.title;
    }
    EXPECT_EQ(find<Label>("RoomCount")->text(), "방 5개 · AI 4");
    // Seven peers plus the screen's own player make 8. The AI opponent in the companion room is
    // not counted.
    EXPECT_EQ(find<Label>("OnlineCount")->text(), "8");
}

TEST_F(LobbyServerTest, JoiningAnOpenRoomSeatsBothPlayers) {
    Peer& a = member("방장님");
    peer_room(a, titled("같이 쳐요"));
    screen_member("나야");
    ASSERT_TRUE(lobby_shows_rooms(1));
    settle();
    click(join_of("같이 쳐요"));
    ASSERT_TRUE(on_room_page_with("방장님", "나야")) << joined();
    EXPECT_EQ(scr->_title->text(), "같이 쳐요");
    EXPECT_TRUE(shows("방장이 시작하면 경기가 열려요"));
    // The start button belongs to the host's page. A guest gets the waiting line checked above
    // instead.
    EXPECT_EQ(find("Start"), nullptr);
    // The host's page: the other seat can be kicked, and the start is allowed now.
    ASSERT_TRUE(
        run_until([&] { return Json::boolean(Json::get(a.last("room"), "room"), "can_start", false); }));
}

TEST_F(LobbyServerTest, ALockedRoomRefusesAWrongPasswordAndTakesTheRightOne) {
    Peer& a = member("방장님");
    peer_room(a, titled("비밀 방", "s3cret pw"));
    screen_member("나야");
    ASSERT_TRUE(lobby_shows_rooms(1));
    settle();
    // For a locked room the click sends the player to the password page first. The join is tried
    // from there.
    click(join_of("🔒 비밀 방"));
    ASSERT_EQ(scr->page, "room_pw");
    type(find<LineEdit>("RoomPassword"), "wrong");
    press("들어가기");
    ASSERT_TRUE(run_until([&] { return scr->_status && scr->_status->visible(); }));
    EXPECT_EQ(AppFonts::plain(scr->_status->text()), "비밀번호가 맞지 않아요");
    EXPECT_EQ(scr->_status->color(), AppColors::WARN);
    EXPECT_EQ(scr->page, "room_pw");
    auto* field = find<LineEdit>("RoomPassword");
    // The field is emptied so that nothing of the wrong password is left in front of the right
    // one.
    field->set_text("");
    type(field, "s3cret pw");
    press("들어가기");
    ASSERT_TRUE(on_room_page_with("방장님", "나야"));
    EXPECT_EQ(scr->_title->text(), "🔒 비밀 방");
}

TEST_F(LobbyServerTest, TheCreatedRoomsSettingsStepThroughTheServerAndWrap) {
    screen_member("나야");
    press("＋ 방 만들기");
    press("▶", find("Values")->child(0));                              // 15
    // The target starts at 10 and moves by 5, so the press above and these three reach 30, the
    // last value before the wrap tested below.
    for (int i = 0; i < 3; ++i) press("▶", find("Values")->child(0));  // 20, 25, 30
    press("만들기");
    ASSERT_TRUE(run_until([&] { return scr->page == "room"; }));
    EXPECT_EQ(scr->_title->text(), "나야님의 방");
    EXPECT_TRUE(shows("상대가 들어오면 시작할 수 있어요"));
    settle();
    click(scr->_right_btn);
    // Looks up the grid and its button afresh on every call, since a server answer may rebuild the
    // page. It can return nullptr for a moment, so the waits below test the pointer before reading
    // the text.
    auto grid = [&](const char* key) {
        auto* g = find("SettingsGrid");
        return g ? g->find<Button>(key) : nullptr;
    };
    ASSERT_NE(grid("target"), nullptr);
    EXPECT_EQ(grid("target")->text(), "목표 점수 30점");
    settle();
    click(grid("target"));
    ASSERT_TRUE(run_until([&] { return grid("target") && grid("target")->text() == "목표 점수 5점"; }))
        << "30 wraps to 5 on the server";
    EXPECT_EQ(grid("shot_time")->text(), "샷 60초");
    settle();
    click(grid("shot_time"));
    ASSERT_TRUE(
        run_until([&] { return grid("shot_time") && grid("shot_time")->text() == "샷 시간 무제한"; }));
    // One click is one step, first to slow and then to fast. The new text has to arrive before the
    // next click, or the second step could start from an old value.
    for (const char* want : {"천 느림", "천 빠름"}) {
        settle();
        click(grid("cloth"));
        ASSERT_TRUE(run_until([&] { return grid("cloth") && grid("cloth")->text() == want; })) << want;
    }
    settle();
    click(grid("ghost_ball"));
    ASSERT_TRUE(
        run_until([&] { return grid("ghost_ball") && grid("ghost_ball")->text() == "그림자볼 꺼짐"; }));
    // With the ghost ball switched off, the tooltip names just the two assists that are still on.
    EXPECT_EQ(find("Summary")->find<OnlineScreen::AssistIcons>("AssistIcons")->tooltip(), "겨냥선·보조선");
}

TEST_F(LobbyServerTest, TheHostKicksAGuestWhoseLobbyTellsWhy) {
    screen_member("나야");
    press("＋ 방 만들기");
    press("만들기");
    ASSERT_TRUE(run_until([&] { return scr->page == "room"; }));
    Peer& g = guest_peer();
    // The screen's room is the first on this server, hence number 1.
    g.send(NetMessages::room_join(1));
    ASSERT_TRUE(on_room_page_with("나야", g.nick));
    press("내보내기", find("Seat1"));
    ASSERT_TRUE(run_until([&] { return !g.of("room_kicked").empty(); }));
    EXPECT_EQ(Json::str(g.last("room_kicked"), "msg", ""), "방장이 방에서 내보냈어요");
    // The kick frees the seat but keeps the room: the host stays on the room page with an empty
    // second seat.
    ASSERT_TRUE(run_until([&] { return seat_nick(1) == "빈자리"; }));
    EXPECT_EQ(scr->page, "room");
}

TEST_F(LobbyServerTest, AKickedPlayerSeesTheLobbyWithTheServersText) {
    Peer& host = member("방장님");
    peer_room(host, titled("곧 내보낼 방"));
    screen_member("나야");
    ASSERT_TRUE(lobby_shows_rooms(1));
    settle();
    click(join_of("곧 내보낼 방"));
    ASSERT_TRUE(on_room_page_with("방장님", "나야"));
    const auto status = [&] {
        return scr->_status && scr->_status->visible() ? AppFonts::plain(scr->_status->text())
                                                       : std::string();
    };
    int lobbies_after_kick = 0;
    bool kicked = false;
    // Counts lobby messages that arrive after the kick; earlier ones are ignored because the flag
    // is not set yet. The handler writes to local variables, so it is disconnected once the
    // counting is over.
    const int id = scr->client->message.connect([&](const V& m) {
        const std::string t = Json::str(m, "t", "");
        if (t == "room_kicked") kicked = true;
        if (t == "lobby" && kicked) ++lobbies_after_kick;
    });
    host.send(NetMessages::room_kick("나야"));
    // Waiting for the lobby message rather than for the kick itself shows that the notice survives
    // the lobby update that follows it.
    ASSERT_TRUE(run_until([&] { return lobbies_after_kick > 0; }));
    EXPECT_EQ(scr->page, "lobby");
    EXPECT_EQ(status(), "방장이 방에서 내보냈어요");
    EXPECT_EQ(scr->_status->color(), AppColors::WARN);
    EXPECT_TRUE(scr->room.empty());
    // The kick also changed the lobby for everyone, but this player has that lobby already: the regular
    // broadcast (four a second at most) does not send it again, so the notice stays to be read.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    scr->client->message.disconnect(id);
    EXPECT_EQ(lobbies_after_kick, 1);
    EXPECT_EQ(status(), "방장이 방에서 내보냈어요");
}

TEST_F(LobbyServerTest, AnInvitationIsAcceptedIntoTheInvitersRoom) {
    screen_member("나야");
    Peer& host = member("부르는이");
    peer_room(host, titled("초대 방"));
    ASSERT_TRUE(lobby_shows_rooms(1));
    host.send(NetMessages::invite("나야"));
    ASSERT_TRUE(run_until([&] { return scr->_overlay && scr->_overlay->name() == "Invitation"; }));
    EXPECT_EQ(AppFonts::plain(scr->_overlay->find<Label>("From")->text()), "부르는이");
    EXPECT_EQ(scr->_overlay->find<Label>("RoomTitle")->text(), "초대 방");
    EXPECT_EQ(scr->_overlay->find<Label>("RoomInfo")->text(), "1/2 · 10점 · 천 보통 · 샷 30초");
    ASSERT_TRUE(run_until([&] { return !host.of("invite_ok").empty(); }));
    // The search is limited to the overlay because the room's card in the lobby behind it has a
    // button with the same text.
    press("들어가기", scr->_overlay);
    ASSERT_TRUE(on_room_page_with("부르는이", "나야"));
}

TEST_F(LobbyServerTest, AnInvitationFromABlockedPlayerIsDropped) {
    screen_member("나야");
    Peer& host = member("Pest");
    peer_room(host, titled("초대 방"));
    ASSERT_TRUE(lobby_shows_rooms(1));
    // The case differs from the nickname "Pest" on purpose: a block has to match names regardless
    // of upper and lower case.
    ChatBox::add_block("pEST");
    host.send(NetMessages::invite("나야"));
    ASSERT_TRUE(run_until([&] { return !host.of("invite_ok").empty(); })) << "the server did deliver it";
    // Absence cannot be waited for, so a few frames give the invitation time to arrive before the
    // checks that nothing opened.
    frame(10);
    EXPECT_EQ(scr->_overlay, nullptr);
    EXPECT_EQ(scr->page, "lobby");
}

TEST_F(LobbyServerTest, NoInvitationBoxOverAMatch) {
    screen_member("나야");
    press("대결", find("CompanionCard"));
    ASSERT_TRUE(run_until([&] { return scr->game != nullptr; })) << "the companion's match was not shown";
    // The server sends no invitation to a player in a match; one that reaches the screen anyway is dropped.
    scr->_on_message(V{{"t", "invite"}, {"from", "친구"}, {"room", 1}, {"room_title", "방"}});
    frame(3);
    EXPECT_EQ(scr->_overlay, nullptr);
}

TEST_F(LobbyServerTest, AnAiPlayerInvitedFromThePeoplePanelTakesTheFreeSeat) {
    screen_member("나야");
    press("＋ 방 만들기");
    press("만들기");
    ASSERT_TRUE(run_until([&] { return scr->page == "room"; }));
    PeoplePanel::Row* qman = nullptr;
    // The rows appear once the server's list has arrived, so the search is repeated until one has
    // the id "qman".
    ASSERT_TRUE(run_until([&] {
        for (auto* r : scr->people_panel->rows())
            if (Json::str(r->record(), "id", "") == "qman") qman = r;
        return qman != nullptr;
    }));
    settle();
    click(qman);
    ASSERT_TRUE(scr->_overlay && scr->_overlay->name() == "AiMenu");
    press("✉ 내 방으로 부르기", scr->_overlay);
    ASSERT_TRUE(on_room_page_with("나야", "큐맨(AI)")) << joined();
    // An AI in the second seat counts as an opponent, so the host's start button becomes usable.
    ASSERT_TRUE(run_until([&] { return find<Button>("Start") && !find<Button>("Start")->disabled(); }));
}

TEST_F(LobbyServerTest, ThePanelCountsEveryoneAndNamesTheRestTheServerLeftOut) {
    // The server lists at most 100 people in one message: with 102 connected, two are left out.
    const int guests = 101;
    std::vector<Peer*> all;
    for (int i = 0; i < guests; ++i) {
        Peer& p = peers.emplace_back("");
        p.client.connect_to(url());
        // These pointers are kept while more peers are added, so the container behind peers must
        // not move its elements when it grows.
        all.push_back(&p);
    }
    auto every = [&](const std::function<bool(Peer&)>& f) {
        for (Peer* p : all)
            if (!f(*p)) return false;
        return true;
    };
    // All connections are opened together and awaited as a group, which is quicker than one at a
    // time. The guest logins go out only when every connection is open.
    ASSERT_TRUE(run_until([&] { return every([](Peer& p) { return p.client.is_open(); }); }));
    for (Peer* p : all) p->send(NetMessages::guest());
    ASSERT_TRUE(run_until([&] { return every([](Peer& p) { return !p.of("auth_ok").empty(); }); }));
    screen_member("나야");
    PeoplePanel* panel = scr->people_panel;
    ASSERT_TRUE(run_until([&] { return panel->heading()->text() == "사람 102명"; }))
        << panel->heading()->text();
    // The panel's rows also hold the AI players, so people are counted by the record's "ai" flag
    // and not by the number of rows.
    size_t persons = 0;
    for (auto* r : panel->rows())
        if (!Json::boolean(r->record(), "ai", false)) ++persons;
    EXPECT_EQ(persons, 100u);
    // The screen's player logged in last of the 102 and must still be among the 100 listed.
    EXPECT_TRUE(panel->rows()[0]->own()) << "the own row comes first";
    auto* more = panel->list()->find<Label>("More", false);
    ASSERT_NE(more, nullptr);
    // 101 guests and the screen's player make 102, less the 100 listed leaves 2.
    EXPECT_EQ(more->text(), "그 밖에 2명");
    EXPECT_FALSE(panel->legend()->visible()) << "the AI players are listed";
    EXPECT_EQ(find<Label>("OnlineCount")->text(), "102");
}

}  // namespace
