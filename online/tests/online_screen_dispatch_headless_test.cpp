// The online screen's handling of the server's messages: which page a message may replace, the kick
// notice waiting for the lobby, errors by their target, every profile handed to the AI match records,
// the way out and the texts of a lost connection on every page and in a match, and the block list
// against the game server.
#include <gmock/gmock.h>

#include "game/game_main.h"
#include "game/offline/ai_records.h"
#include "online/online_match_driver.h"
#include "online/people_panel.h"
#include "online/tests/script_fixture.h"
#include "online/tests/server_fixture.h"

namespace {

using online_testing::Peer;

// Messages reach the screen's handler directly here, with no game server: SetUp starts the screen
// without a server address and the tests play the server's part. Whatever a test checks is
// therefore the doing of `_on_message` and the frame after it.
class Dispatch : public online_testing::OnlineScreenScene {
protected:
    void SetUp() override {
        OnlineScreenScene::SetUp();
        start({}, false);
    }
    // Calls only the screen's own handler, not the client's `message` signal, so the signal's
    // other listeners do not get the message and `heard` does not record it. The frame afterwards
    // lets deferred work of the handler happen before the checks.
    void say(const V& m) {
        scr->_on_message(m);
        frame();
    }
    // Builds a page through the screen's own method, whatever page was there before and without
    // passing the press guard. A name that matches no branch changes nothing, so a caller with a
    // mistyped page has to notice it through `shown()`.
    void show(const std::string& which) {
        if (which == "login") scr->_show_login();
        else if (which == "register") scr->_show_register();
        else if (which == "lobby") scr->_show_lobby();
        else if (which == "room") scr->_show_room();
        else if (which == "nick first") scr->_show_nick(true);
        else if (which == "nick change") scr->_show_nick(false);
        else if (which == "create") scr->_show_create();
        else if (which == "room_pw") scr->_show_room_pw();
        else if (which == "stats") scr->_show_stats();
        else if (which == "delete") scr->_show_delete();
        frame();
    }
    // Both nickname forms report the page "nick"; `_nick_first` tells them apart. The names
    // returned are the ones `show` takes, so the two can be compared.
    std::string shown() const {
        if (scr->page == "nick") return scr->_nick_first ? "nick first" : "nick change";
        return scr->page;
    }
};

// Tries ten pages against eight messages on one screen, 80 pairs in all. State left by one pair
// carries into the next; only the page is set anew, which is why the page is asserted before each
// message.
TEST_F(Dispatch, WhichMessageMayReplaceWhichPage) {
    const std::map<std::string, V> msgs = {
        {"lobby", V{{"t", "lobby"}, {"rooms", V::array()}}},
        {"room", V{{"t", "room"}, {"room", {{"title", "연습방"}}}}},
        {"need_nick", V{{"t", "auth_ok"}, {"nick", ""}, {"need_nick", true}, {"profile", V::object()}}},
        {"nick_ok", V{{"t", "nick_ok"}, {"nick", "새별명"}, {"profile", {{"nick", "새별명"}, {"games", 3}}}}},
        {"stats", V{{"t", "stats"}, {"stats", {{"nick", "누구"}, {"games", 2}}}, {"mine", true}}},
        {"bad_token", V{{"t", "error"}, {"code", "bad_token"}}},
        {"kicked", V{{"t", "kicked"}, {"msg", "다른 곳에서 들어왔어요"}}},
        {"account_deleted", V{{"t", "account_deleted"}}},
    };
    // page shown -> what each message leaves shown ("" : the page stays).
    struct Row {
        std::string page;
        std::map<std::string, std::string> after;
    };
    // Messages with the same outcome from every page. Together with "lobby" and "nick_ok", which
    // `row` fills in, they have to cover every key of `msgs`: the lookup uses `at`, which throws
    // for a missing key.
    const std::map<std::string, std::string> ends = {
        {"bad_token", "login"}, {"kicked", "login"}, {"account_deleted", "login"},
        {"stats", "stats"},     {"room", "room"},    {"need_nick", "nick first"}};
    // Only the lobby and the accepted nickname depend on the page shown, so a row names just these
    // two outcomes, in this order.
    auto row = [&](const std::string& page, const std::string& lobby, const std::string& nick_ok) {
        Row r{page, ends};
        r.after["lobby"] = lobby;
        r.after["nick_ok"] = nick_ok;
        return r;
    };
    // A lobby message replaces the login, register, room and first nickname pages, but leaves the
    // nickname change, create, room_pw, stats and delete pages alone, so a lobby update cannot
    // pull the player out of them. An accepted nickname moves only the change form on; the first
    // nickname page waits for the lobby message.
    const std::vector<Row> table = {
        row("login", "lobby", ""), row("register", "lobby", ""),   row("lobby", "lobby", ""),
        row("room", "lobby", ""),  row("nick first", "lobby", ""), row("nick change", "", "stats"),
        row("create", "", ""),     row("room_pw", "", ""),         row("stats", "", ""),
        row("delete", "", ""),
    };
    for (const auto& r : table) {
        for (const auto& [what, m] : msgs) {
            show(r.page);
            ASSERT_EQ(shown(), r.page);
            say(m);
            // An empty entry stands for the page itself: "stats" + "lobby" has "" and expects
            // "stats", while "nick change" + "nick_ok" expects "stats" by its own entry.
            const std::string want = r.after.at(what).empty() ? r.page : r.after.at(what);
            EXPECT_EQ(shown(), want) << r.page << " + " << what;
        }
    }
}

TEST_F(Dispatch, LoginPageKeepsItsFieldsWhenATokenIsRefusedThere) {
    show("login");
    type(scr->_login, "typed01");
    // The pointer is kept because a rebuilt login page would have a new field, and the typed name
    // would be gone. Comparing the text alone would not show whether the page was built again.
    LineEdit* field = scr->_login;
    say(V{{"t", "error"}, {"code", "bad_token"}});
    EXPECT_EQ(scr->_login, field);
    EXPECT_FALSE(field->is_queued_for_deletion());
    EXPECT_EQ(field->text(), "typed01");
    EXPECT_EQ(status(), "다시 로그인해 주세요");
    EXPECT_TRUE(status_is_error());
    // From another page the login page is built first, then the text is shown on it.
    show("stats");
    say(V{{"t", "error"}, {"code", "bad_token"}});
    EXPECT_EQ(scr->page, "login");
    EXPECT_EQ(status(), "다시 로그인해 주세요");
}

TEST_F(Dispatch, NicknameChangeLandsOnTheStatsPageWithItsNotice) {
    show("nick change");
    say(V{{"t", "nick_ok"}, {"nick", "새별"}, {"profile", {{"nick", "새별"}, {"games", 4}, {"wins", 3}}}});
    EXPECT_EQ(scr->page, "stats");
    EXPECT_EQ(status(), "별명을 '새별'(으)로 바꿨어요");
    EXPECT_FALSE(status_is_error());
    EXPECT_EQ(scr->my_nick, "새별");
    // `my_login` of the chat box is expected to hold the nickname here, so a change of nickname
    // has to reach the chat box as well as `my_nick`.
    EXPECT_EQ(scr->chat->my_login, "새별");
    EXPECT_TRUE(scr->_mine);
    // The stats page is filled from the profile inside "nick_ok"; no separate "stats" message is
    // sent in this test.
    EXPECT_EQ(Json::integer(scr->stats_view, "games", 0), 4);
    // Without a nickname the one held stays.
    say(V{{"t", "nick_ok"}});
    EXPECT_EQ(scr->my_nick, "새별");
}

TEST_F(Dispatch, AKickFromARoomWaitsForTheNextLobbyPage) {
    show("room");
    // `show` builds only the page, so the room data is planted by hand. Without it the check that
    // the kick empties `room` could pass with nothing cleared.
    scr->room = V{{"title", "방"}};
    say(V{{"t", "room_kicked"}, {"msg", "방장이 내보냈어요"}});
    EXPECT_TRUE(scr->room.empty());
    EXPECT_EQ(scr->page, "room") << "the server's lobby brings the lobby";
    say(V{{"t", "lobby"}, {"rooms", V::array()}});
    EXPECT_EQ(scr->page, "lobby");
    EXPECT_EQ(status(), "방장이 내보냈어요");
    EXPECT_TRUE(status_is_error());
    // The notice is shown once: a second lobby message builds the page with an empty status line.
    say(V{{"t", "lobby"}, {"rooms", V::array()}});
    EXPECT_EQ(status(), "");
    // A kick notice that meets a page the lobby may not replace waits for the one that it may.
    say(V{{"t", "room_kicked"}, {"msg", "또 내보냈어요"}});
    show("stats");
    say(V{{"t", "lobby"}, {"rooms", V::array()}});
    EXPECT_EQ(scr->page, "stats");
    // The refused lobby must not use up the notice. It stays in `_flash` until a lobby message
    // really brings the lobby page.
    EXPECT_EQ(scr->_flash, "또 내보냈어요");
}

TEST_F(Dispatch, ErrorsGoWhereTheyBelong) {
    struct Case {
        const char* what;
        V msg;
        std::string status;  // status line afterwards
        bool status_error;
        std::string chat_error;  // the chat box's error line
    };
    const std::vector<Case> cases = {
        {"a page's error shows the server's text",
         V{{"t", "error"}, {"for", "room_join"}, {"msg", "방이 꽉 찼어요"}}, "방이 꽉 찼어요", true, ""},
        {"without a text", V{{"t", "error"}, {"for", "room_join"}}, "잘못됐어요", true, ""},
        {"a shot's error is the match driver's",
         V{{"t", "error"}, {"for", "shot"}, {"msg", "차례가 아니에요"}}, "이전 글", false, ""},
        {"chat errors show in the chat box", V{{"t", "error"}, {"for", "chat"}, {"msg", "너무 빨라요"}},
         "이전 글", false, "너무 빨라요"},
        {"so do the companion's", V{{"t", "error"}, {"for", "helper_ask"}, {"msg", "zu가 쉬어요"}}, "이전 글",
         false, "zu가 쉬어요"},
        {"an invitation sent", V{{"t", "invite_ok"}, {"nick", "보라"}}, "보라 님을 불렀어요", false, ""},
    };
    for (const auto& c : cases) {
        // Every case begins from the same state: the lobby page, an empty chat error, a plain old
        // status text and a busy screen. The old text shows whether the status line was written at
        // all, and the busy flag makes its release visible.
        show("lobby");
        scr->chat->show_error("");
        scr->_set_status("이전 글");
        scr->busy = true;
        say(c.msg);
        EXPECT_EQ(status(), c.status) << c.what;
        if (!c.status.empty()) {
            EXPECT_EQ(status_is_error(), c.status_error) << c.what;
        }
        EXPECT_EQ(scr->chat->error_text(), c.chat_error) << c.what;
        // Any error ends the wait for an answer, even one shown elsewhere, such as a shot's or the
        // chat's. Otherwise the screen would stay busy and drop every later press. The
        // invitation's answer is not held to this.
        if (Json::str(c.msg, "t", "") == "error") {
            EXPECT_FALSE(scr->busy) << c.what;
        }
    }
}

TEST_F(Dispatch, EveryProfileIsHandedToTheAiRecords) {
    const std::string server_file = user_file(AiRecords::SERVER_FILE_NAME);
    // Builds a profile with just the two values that matter here: the average to be stored and the
    // number of games that decides whether it is stored.
    auto prof = [](int games, double avg) { return V{{"games", games}, {"average", avg}}; };
    struct Case {
        const char* what;
        V msg;
        double avg;  // -1: the file keeps the previous one
    };
    const std::vector<Case> cases = {
        {"auth_ok", V{{"t", "auth_ok"}, {"nick", "나"}, {"profile", prof(3, 0.5)}}, 0.5},
        {"nick_ok", V{{"t", "nick_ok"}, {"nick", "나"}, {"profile", prof(4, 0.6)}}, 0.6},
        {"lobby", V{{"t", "lobby"}, {"you", {{"profile", prof(5, 0.7)}}}}, 0.7},
        {"own stats", V{{"t", "stats"}, {"stats", prof(6, 0.8)}, {"mine", true}}, 0.8},
        {"someone else's stats", V{{"t", "stats"}, {"stats", prof(60, 1.9)}, {"mine", false}}, -1},
        {"match_end", V{{"t", "match_end"}, {"match", 1}, {"profile", prof(7, 0.9)}}, 0.9},
        {"a profile without games", V{{"t", "auth_ok"}, {"nick", "나"}, {"profile", prof(0, 2.0)}}, -1},
    };
    // Holds the average found after the previous case, for the cases that must change nothing.
    // Someone else's 1.9 has to leave the 0.8 of the player's own stats, and the 2.0 with no games
    // has to leave the 0.9 from the match end.
    double last = -1;
    for (const auto& c : cases) {
        say(c.msg);
        // A new ConfigFile is loaded from disk each time, so the value has to be written by the
        // time the message has been handled, not merely held in memory.
        ConfigFile f;
        f.load(server_file);
        const double got = f.get_double("daruv", "server_avg", -1);
        const double want = c.avg >= 0 ? c.avg : last;
        EXPECT_NEAR(got, want, 1e-9) << c.what;
        last = got;
    }
    // The last profile, with no games, still becomes the screen's profile although its average was
    // kept out of the file. The default of -1 tells a stored 0 from a missing value.
    EXPECT_EQ(Json::integer(scr->profile, "games", -1), 0);
}

TEST_F(Dispatch, AuthOkSetsTheAccountGuestOrMember) {
    say(V{{"t", "auth_ok"}, {"guest", true}, {"nick", "손님7"}, {"profile", V::object()}});
    EXPECT_TRUE(scr->guest);
    EXPECT_FALSE(scr->client->auto_reconnect);
    EXPECT_TRUE(scr->chat->guest);
    EXPECT_EQ(scr->chat->my_login, "손님7");
    EXPECT_FALSE(file_exists(OnlineStore::FILE_NAME)) << "a guest stores nothing, not even the owner flag";
    // This message has no "guest" key, which has to count as a member. Coming after the guest's
    // login, it also shows that the guest state and the switched-off reconnection are undone.
    say(V{{"t", "auth_ok"}, {"nick", "운영자"}, {"login", "op01"}, {"profile", {{"operator", true}}}});
    EXPECT_FALSE(scr->guest);
    EXPECT_TRUE(scr->client->auto_reconnect);
    EXPECT_TRUE(scr->chat->is_operator);
    EXPECT_TRUE(OnlineStore::load().get_bool("owner", "operator", false));
    EXPECT_TRUE(scr->_mode_asked);
    EXPECT_EQ(scr->page, "login") << "the lobby comes with the server's lobby message";
    // A member's lobby line: counter and enabled buttons only for a text that is not blank.
    show("lobby");
    EXPECT_FALSE(scr->_lobby_input->read_only());
    type(scr->_lobby_input, "   ");
    // Called by hand so that the counter and buttons follow the new text at once.
    scr->_top_refresh();
    EXPECT_TRUE(scr->_lobby_send->disabled());
    EXPECT_TRUE(scr->_lobby_daruv->disabled());
    // The counter takes the raw text, blanks included, while the buttons look for something other
    // than blanks: three spaces count as 3 and still cannot be sent.
    EXPECT_EQ(scr->_top_count->text(), "3/80");
    type(scr->_lobby_input, "안녕 ");
    scr->_top_refresh();
    EXPECT_FALSE(scr->_lobby_send->disabled());
    // Characters are counted, not bytes: two Hangul syllables and a space make 3, though they take
    // 7 bytes in UTF-8.
    EXPECT_EQ(scr->_top_count->text(), "3/80");
}

TEST_F(Dispatch, PressGuardAndBusyState) {
    show("login");
    int runs = 0;
    auto act = [&] { ++runs; };
    struct Step {
        int64_t wait_frames;
        bool busy;
        int want_runs;
    };
    // 400 ms is 24 frames of the fixed-step clock.
    const std::vector<Step> steps = {
        {0, false, 1},   // far past the last press
        {23, false, 1},  // 383 ms: dropped
        {1, false, 2},   // 400 ms after the first taken press (the dropped one moved nothing)
        {30, true, 2},   // busy drops every press
        {1, false, 3},
    };
    for (const auto& s : steps) {
        // Moves only the clock and runs no frame of the scene, so the gap between two presses is
        // exact. The last step comes 31 frames after the last taken press: the press dropped while
        // busy did not start the 400 ms again.
        Clock::main().advance_frames(s.wait_frames);
        scr->busy = s.busy;
        scr->_press(act);
        EXPECT_EQ(runs, s.want_runs) << "after " << s.wait_frames << " frames, busy " << s.busy;
    }
    // The back button and Escape go through the guard too.
    show("register");
    scr->busy = true;
    // Runs past the 400 ms gap first, so that only the busy flag can be the reason Escape does
    // nothing.
    settle();
    key(Key::ESCAPE);
    EXPECT_EQ(scr->page, "register");
    scr->busy = false;
    key(Key::ESCAPE);
    EXPECT_EQ(scr->page, "login") << "Escape goes back a page";
}

// The block is added once, in mixed case, and the invitations vary the spelling. The last nickname
// is not blocked and proves that an invitation does open an overlay.
TEST_F(Dispatch, InvitationsFromABlockedNicknameAreIgnoredInAnyCase) {
    show("lobby");
    ASSERT_TRUE(ChatBox::add_block("BobKim"));
    struct Case {
        std::string from;
        bool opens;
    };
    const std::vector<Case> cases = {{"BobKim", false}, {"bobkim", false}, {"BOBKIM", false}, {"보라", true}};
    for (const auto& c : cases) {
        say(V{{"t", "invite"}, {"from", c.from}, {"room", 3}, {"room_title", "같이 쳐요"}});
        EXPECT_EQ(scr->_overlay != nullptr, c.opens) << c.from;
        // An overlay left open would still be there in the next case and hide whether that
        // invitation opened one.
        if (scr->_overlay) scr->_close_overlay();
        frame();
    }
}

TEST_F(Dispatch, TypesOfTheOtherListenersLeaveTheScreenAsItIs) {
    // The chat box, the match driver and the match chat read these after the screen; a type nobody knows
    // and a message without one are nobody's.
    const std::vector<V> msgs = {
        V{{"t", "hello"}, {"version", 1}},
        V{{"t", "logged_out"}},
        V{{"t", "turn_timeout"}, {"match", 1}},
        V{{"t", "opponent_away"}},
        V{{"t", "opponent_back"}},
        V{{"t", "owner_undo"}},
        V{{"t", "owner_view"}},
        V{{"t", "chat"}, {"scope", "lobby"}, {"from", "가"}, {"text", "안녕"}},
        V{{"t", "helper_say"}, {"text", "좋아요"}},
        V{{"t", "helper_thinking"}, {"asker", "가"}},
        V{{"t", "helper_status"}, {"owner", true}},
        V{{"t", "made_up"}, {"msg", "보이면 안 돼요"}},
        V{{"msg", "보이면 안 돼요"}},
    };
    for (const char* page : {"lobby", "room", "stats"}) {
        show(page);
        // Every piece of state a stray message might overwrite gets a recognisable value, and line
        // by line these are compared with the copies taken below. `busy` is on because a message
        // wrongly taken for an error or an answer would release it.
        scr->lobby = V{{"t", "lobby"}, {"rooms", V::array()}};
        scr->room = V{{"title", "방"}};
        scr->profile = V{{"nick", "나"}, {"games", 2}};
        scr->stats_view = V{{"nick", "누구"}};
        scr->_set_status("이전 글");
        scr->busy = true;
        const V lobby = scr->lobby, room = scr->room, profile = scr->profile, stats = scr->stats_view;
        for (const auto& m : msgs) {
            say(m);
            const std::string what = std::string(page) + " + " + Json::dump(m);
            EXPECT_EQ(scr->page, page) << what;
            EXPECT_EQ(status(), "이전 글") << what;
            EXPECT_TRUE(scr->busy) << what;
            EXPECT_EQ(scr->lobby, lobby) << what;
            EXPECT_EQ(scr->room, room) << what;
            EXPECT_EQ(scr->profile, profile) << what;
            EXPECT_EQ(scr->stats_view, stats) << what;
            EXPECT_EQ(scr->_overlay, nullptr) << what;
        }
        scr->busy = false;
    }
}

TEST_F(Dispatch, PeopleAreKeptForEveryNewPanel) {
    say(V{{"t", "people"}, {"people", V::array({V{{"nick", "가"}}, V{{"nick", "나"}}})}, {"total", 5}});
    // The total is the server's own number and not the length of the list: 5 people in all, with 2
    // of them listed.
    EXPECT_EQ(scr->people_panel->total(), 5);
    EXPECT_EQ(scr->people_panel->people().size(), 2u);
    EXPECT_EQ(Json::integer(scr->people, "total", 0), 5);
}

// ---------------------------------------------------------------------------------------------
// Against the game server

class Connected : public online_testing::OnlineScreenScene {};

TEST_F(Connected, ALostConnectionLeavesEveryPageAWayOutWithItsText) {
    const std::string retry = "서버와 연결이 끊겼어요 — 다시 붙는 중…";
    const std::string lost = OnlineScreen::LOST_TEXT;
    struct Case {
        const char* what;
        bool as_guest;
        std::string where;   // "lobby", "room" or "match" when the server goes away
        std::string page;    // the page then, "match" while the match stays shown
        std::string status;  // its status line ("이전 글": nothing written)
        // The way out tried next ("" none): the room page's back button, the match's exit confirmation.
        std::string then_page, then_status;
    };
    // The outcome follows from reconnection. A member keeps the page while the client retries, and
    // leaving the room or match then leads to the lobby with the status still explaining the loss.
    // A guest has no retries to wait for, so even a match is dropped for the login page.
    const std::vector<Case> cases = {
        {"a member in the lobby waits for the retries", false, "lobby", "lobby", retry, "", ""},
        {"a guest never reconnects: the login page", true, "lobby", "login", lost, "", ""},
        {"a member's room page goes back to the lobby", false, "room", "room", retry, "lobby", retry},
        {"a guest in a room goes to the login page", true, "room", "login", lost, "", ""},
        {"a member's match is left for the lobby by the exit", false, "match", "match", "이전 글", "lobby",
         "서버와 연결이 끊겨 기권을 보내지 못했어요 — 다시 붙는 중…"},
        {"a guest's match goes to the login page", true, "match", "login", lost, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a device of its own: a login stored by an earlier case would be resumed against
        // this case's server, which does not know it.
        fresh_user_data();
        // The server has to run before the accounts are made and the screen starts, since both use
        // its address.
        start_server();
        std::unique_ptr<Peer> host;
        if (c.as_guest && c.where == "room") {
            // A guest cannot open a room: a member's open room, which the scripted guest joins.
            host = std::make_unique<Peer>();
            ASSERT_FALSE(host->register_account(url(), "host01", "secret12", "방장").empty());
            host->client.send(NetMessages::room_create_titled("같이 쳐요"));
            // The room must exist before the guest's screen starts, as that screen goes looking
            // for a room to join.
            ASSERT_TRUE(host->pump([&] { return host->count("room") > 0; }));
        }
        if (!c.as_guest) make_account("moon01", "secret12", "문희");
        start(c.as_guest ? std::vector<std::string>{"--online-guest"} : std::vector<std::string>{});
        if (!c.as_guest) login_as("moon01", "secret12");
        // `host` is set only in the case of a guest in a room, so it also tells which page to wait
        // for. A member has already reached the lobby in `login_as` and passes at once.
        ASSERT_TRUE(run_until([&] { return scr->page == (host ? "room" : "lobby"); }));
        if (c.where == "room" && !c.as_guest) {
            scr->client->send(NetMessages::room_create_titled("혼자 방"));
            ASSERT_TRUE(run_until([&] { return scr->page == "room"; }));
        }
        if (c.where == "match") {
            // A match shown by the hand-over, with its own driver.
            scr->_start_game(online_testing::snapshot(
                41, 0, 0, online_testing::names_state(scr->my_nick, "밥"), online_testing::rack()));
            // The exit and the lock reason are checked on a running match, so wait until it takes
            // aim. The 600 is a least number of frames, not a limit: `run_until` also waits out
            // its real time before giving up.
            ASSERT_TRUE(run_until([&] { return scr->game && scr->game->state == GameMain::AIM; }, 600));
        }
        // A known text, so that the case where the status line must stay unwritten can be told
        // from one where it was written.
        scr->_set_status("이전 글");
        server.reset();  // gone with every socket
        host.reset();
        ASSERT_TRUE(run_until([&] { return !scr->client->is_open(); }, 2000));
        frame(5);
        EXPECT_FALSE(scr->busy);
        if (c.page == "match") {
            ASSERT_NE(scr->game, nullptr);
            // Read straight from the label: `status()` returns an empty text when the label is not
            // visible, which would hide what it holds.
            EXPECT_EQ(AppFonts::plain(scr->_status->text()), c.status) << "the frame under the match";
            EXPECT_THAT(scr->driver->lock_reason(), ::testing::StartsWith("서버와 연결이 끊겼어요"));
        } else {
            EXPECT_EQ(scr->game, nullptr);
            EXPECT_EQ(scr->page, c.page);
            EXPECT_EQ(status(), c.status);
            EXPECT_TRUE(status_is_error());
        }
        if (!c.then_page.empty()) {
            if (c.where == "room") {
                // `press` first runs past the press gap; a click made too soon would be dropped
                // without a word.
                press("◀ 로비");
            } else {
                scr->game->request_exit();
                frame();
                scr->game->_on_button("exit:yes");
                frame(3);
                EXPECT_EQ(scr->game, nullptr) << "the exit leaves even with the resignation unsent";
            }
            EXPECT_EQ(scr->page, c.then_page);
            EXPECT_EQ(status(), c.then_status);
            EXPECT_TRUE(status_is_error());
        }
        // Frees the screen before the next case makes a new data folder and server; it also
        // empties `heard`.
        stop();
    }
}

TEST_F(Connected, ABlockedPlayersChatAndTheirQuestionsToTheCompanionAreDropped) {
    start_server();
    make_account("nari01", "secret12", "나리");
    start();
    login_as("nari01", "secret12");
    Peer bob;
    const std::string tok = bob.register_account(url(), "bobkim01", "secret12", "BobKim");
    ASSERT_FALSE(tok.empty());
    // Both in one room: the screen's player opens it, bob joins.
    scr->client->send(NetMessages::room_create_titled("같이 쳐요"));
    ASSERT_TRUE(run_until([&] { return scr->page == "room"; }));
    int room_id = -1;
    // The lobby list is read again on every round, because the first one Bob receives may be older
    // than the room.
    ASSERT_TRUE(bob.pump([&] {
        const V lob = bob.last("lobby");
        for (const auto& r : Json::get(lob, "rooms"))
            if (Json::str(r, "title", "") == "같이 쳐요") room_id = Json::integer(r, "id", -1);
        return room_id >= 0;
    }));
    bob.client.send(NetMessages::room_join(room_id));
    // Both players have to be in the room before anyone talks, or a missing line could simply mean
    // that the screen's player and Bob were not together yet.
    ASSERT_TRUE(
        bob.pump([&] { return Json::integer(Json::get(bob.last("room"), "room"), "count", 0) == 2; }));
    auto rows_from = [&](const std::string& who) {
        int n = 0;
        for (const auto& r : scr->chat->rows()) n += r.who == who;
        return n;
    };
    auto bob_says = [&](const std::string& text) {
        bob.client.send(NetMessages::chat("room", text));
        // Only messages after this mark count, so the echo of an earlier line cannot end the wait
        // for this one.
        const size_t before = bob.got.size();
        bob.pump([&] {
            for (size_t i = before; i < bob.got.size(); ++i)
                if (Json::str(bob.got[i], "t", "") == "chat") return true;
            return false;
        });
        // Enough for the first line only: from the second call on, an earlier chat already
        // satisfies it. A caller that needs the new line has to compare counts itself, as is done
        // below.
        run_until([&] { return heard_count("chat") >= 1; }, 200);
        frame(10);
    };
    bob_says("안녕하세요");
    ASSERT_EQ(rows_from("BobKim"), 1);
    ASSERT_TRUE(ChatBox::add_block("BobKim"));
    // The list holds the nickname in lower case, which is how a block can match whatever case the
    // sender's name comes in.
    EXPECT_EQ(ChatBox::blocked_list(), std::vector<std::string>{"bobkim"});
    const int chats_before = heard_count("chat");
    bob_says("또 왔어요");
    // `heard` records a message even when the chat box drops it. Waiting for it here proves that
    // the line did arrive; otherwise the unchanged row count could just mean it was late.
    ASSERT_TRUE(run_until([&] { return heard_count("chat") > chats_before; }));
    frame(5);
    EXPECT_EQ(rows_from("BobKim"), 1) << "the earlier row stays, the new line is dropped";
    // Bob's question to the companion, echoed to the room, is his text too and is dropped as his chat is;
    // the companion's answer still comes (the room's chat open, where the companion's lines show).
    press(scr->_room_unread ? "채팅 •" : "채팅");
    ASSERT_TRUE(scr->chat->is_visible_in_tree());
    bob.client.send(NetMessages::helper_ask_chat("당점 어디 줘요?"));
    ASSERT_TRUE(run_until([&] { return heard_count("helper_thinking") >= 1; }));
    // The answer is waited for before the rows are counted, so the missing question cannot be
    // explained by messages still on their way.
    ASSERT_TRUE(run_until([&] { return heard_count("helper_say") >= 1; }));
    frame(5);
    EXPECT_EQ(rows_from("BobKim"), 1);
    int answers = 0;
    for (const auto& r : scr->chat->rows()) answers += r.kind == "daruv";
    EXPECT_EQ(answers, 1);
}

}  // namespace
