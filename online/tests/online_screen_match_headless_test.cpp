// The online screen's match hand-over and its scripted runs, with the real screen against the game
// server on loopback: a match shown inside the screen and left to the room or the lobby, a new match
// replacing the one shown, the automatic lobby and room flows, quitting after a number of results, the
// end picture taken once the result window shows, and scripted runs that cannot go on ending with exit
// status 1.
#include <gmock/gmock.h>

#include "game/game_main.h"
#include "online/online_match_driver.h"
#include "online/online_match_panel.h"
#include "online/tests/script_fixture.h"
#include "online/tests/server_fixture.h"

using online_testing::Peer;
using V = Json::Value;

namespace {

// A match snapshot with an id of its own, as the server writes one.
V snapshot_with_id(int id, int you = 0) {
    MatchState st = MatchState::create(10, {"앨리스", "밥돌이"}, {0, 1});
    NetProtocol::Message m = NetProtocol::Message::object();
    m["id"] = id;
    m["you"] = you;
    m["seq"] = 0;
    m["settings"] = NetProtocol::Message::object();
    m["cloth"] = 1;
    m["state"] = NetProtocol::match_to_json(st);
    std::vector<BallState> balls;
    const auto pos = MatchState::break_positions(0, 1.0);
    for (int i = 0; i < 3; ++i) {
        BallState b;
        b.id = i;
        b.pos = pos[i];
        balls.push_back(b);
    }
    m["balls"] = NetProtocol::balls_to_json(balls);
    return V::parse(NetProtocol::encode(m));
}

// The other player of a match, shooting straight at the red ball whenever it is its turn.
struct Opponent {
    Peer peer;
    int sent_for = -1;
    void play() {
        peer.update();
        const V start = peer.last("match_start");
        if (start.is_null()) return;
        const V snap = Json::get(start, "match");
        const int you = Json::integer(snap, "you", 0);
        int seq = Json::integer(snap, "seq", 0);
        V state = Json::get(snap, "state");
        for (const auto& m : peer.got) {
            const std::string t = Json::str(m, "t", "");
            if (t == "shot_result" || t == "turn_timeout") {
                seq = Json::integer(m, "seq", 0) + 1;
                state = Json::get(m, "state");
            }
        }
        if (peer.count("match_end") > 0 || Json::integer(state, "current", -1) != you || sent_for == seq)
            return;
        sent_for = seq;
        peer.client.send(
            NetMessages::shot(NetProtocol::shot_input({.aim_deg = 180.0, .speed = 3.0}, 0.5), seq, 1.0));
    }
};

}  // namespace

class MatchHandOver : public online_testing::OnlineScreenScene {
protected:
    Opponent bob;
    void SetUp() override {
        OnlineScreenScene::SetUp();
        setenv("CAROM_ONLINE_PW", "secret12", 1);
    }
    void TearDown() override {
        unsetenv("CAROM_ONLINE_PW");
        OnlineScreenScene::TearDown();
    }
    bool run(const std::function<bool()>& pred, int max = 6000) {
        return run_until(
            [&] {
                bob.play();
                return pred();
            },
            max);
    }
    // The screen logs in by itself as alice and opens a room; bob joins it and the screen starts the
    // match.
    void scripted_match(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--online-auto=alice::run", "--practice=0", "--speed=8"};
        args.insert(args.end(), extra.begin(), extra.end());
        start(args);
        ASSERT_TRUE(run([&] { return scr->page == "room"; })) << status();
        ASSERT_FALSE(bob.peer.register_account(url(), "bob", "secret12", "밥돌이").empty());
        ASSERT_TRUE(bob.peer.pump([&] { return bob.peer.count("lobby") > 0; }));
        int room = -1;
        for (const auto& l : bob.peer.got)
            for (const auto& r : Json::get(l, "rooms")) room = Json::integer(r, "id", -1);
        bob.peer.client.send(NetMessages::room_join(room));
        ASSERT_TRUE(run([&] { return scr->game != nullptr; })) << status();
    }
    OnlineMatchDriver* drv() const { return scr->driver; }
    Node* frame_node() const { return scr->find_child("Frame", false); }
    // Bob resigns; the screen's match ends and its result window shows.
    void bob_resigns() {
        bob.peer.client.send(NetMessages::resign());
        bob.peer.client.send(NetMessages::resign());
        ASSERT_TRUE(run([&] { return !drv() || (drv()->ended && scr->game->state == GameMain::OVER); }));
        ASSERT_TRUE(drv()) << "the match was left before its end was shown";
        frame(2);
    }
    void press_result(const std::string& id) {
        const Rect2f r = drv()->panel()->rects().at(id);
        settle();
        tree->inject(InputEvent::mouse_button(r.center(), MouseButton::LEFT, true));
        tree->inject(InputEvent::mouse_button(r.center(), MouseButton::LEFT, false));
        frame();
    }
};

TEST_F(MatchHandOver, TheScriptedFlowsMeetInARoomAndTheMatchIsShownInsideTheScreen) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(scripted_match({"--online-resign-after=1"}));
    // The frame hides; the game screen is the screen's last child with the driver set up for the player.
    EXPECT_FALSE(frame_node()->visible());
    EXPECT_EQ(scr->child(scr->child_count() - 1), scr->game);
    EXPECT_EQ(scr->game->online, scr->driver);
    EXPECT_EQ(drv()->my_nick, "별alice");
    EXPECT_FALSE(drv()->bot);
    EXPECT_EQ(drv()->resign_after, 1);
    EXPECT_TRUE(scr->_auto_done);
    EXPECT_TRUE(scr->_auto_started);
    // While the match is shown, "lobby" and "room" only update the records.
    const std::string page = scr->page;
    scr->_on_message(V{{"t", "room"}, {"room", V{{"title", "바뀐 방"}}}});
    EXPECT_EQ(scr->page, page);
    EXPECT_EQ(Json::str(scr->room, "title", ""), "바뀐 방");
    // Without the automatic player, resign_after does nothing: the player shoots and the match goes on.
    ASSERT_TRUE(run([&] {
        GameMain* g = scr->game;
        if (drv()->results_seen >= 3 && g->state == GameMain::AIM && drv()->my_turn()) return true;
        if (g->state == GameMain::AIM && !g->input_locked()) g->fire(0.4);
        return false;
    }));
    frame(120);
    EXPECT_FALSE(drv()->ended);
    EXPECT_EQ(bob.peer.count("match_end"), 0);
}

TEST_F(MatchHandOver, LeavingToTheRoomShowsTheRoomAndToTheLobbyLeavesIt) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(scripted_match());
    ASSERT_NO_FATAL_FAILURE(bob_resigns());
    EXPECT_EQ(drv()->result_info().won, 1);
    press_result("room");
    EXPECT_EQ(scr->game, nullptr);
    EXPECT_EQ(scr->driver, nullptr);
    EXPECT_TRUE(frame_node()->visible());
    EXPECT_EQ(scr->page, "room");
    frame(2);
    for (Node* c : scr->children()) EXPECT_EQ(dynamic_cast<GameMain*>(c), nullptr);
    EXPECT_FALSE(tree->quit_on_go_back());
    // Another match in the same room; this time back to the lobby, at once, leaving the room.
    const size_t rooms_seen = static_cast<size_t>(bob.peer.count("room"));
    ASSERT_TRUE(run([&] { return Json::boolean(scr->room, "can_start", false) && scr->page == "room"; }));
    press("시작");
    ASSERT_TRUE(run([&] { return scr->game != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(bob_resigns());
    press_result("lobby");
    EXPECT_EQ(scr->page, "lobby");
    EXPECT_TRUE(scr->room.empty());
    ASSERT_TRUE(bob.peer.pump([&] {
        const V r = Json::get(bob.peer.last("room"), "room");
        return static_cast<size_t>(bob.peer.count("room")) > rooms_seen && Json::integer(r, "count", 2) == 1;
    }));
}

TEST_F(MatchHandOver, ANewMatchReplacesTheOneShownButTheSameMatchOrAResumeDoesNot) {
    start();
    struct Case {
        V msg;
        bool replaced;
    };
    scr->_on_message(V{{"t", "match_start"}, {"match", snapshot_with_id(1)}});
    ASSERT_NE(scr->game, nullptr);
    EXPECT_EQ(scr->_shown_match_id(), 1);
    const std::vector<Case> cases = {
        {V{{"t", "match_start"}, {"match", snapshot_with_id(1)}}, false},
        {V{{"t", "match_start"}, {"match", snapshot_with_id(2)}, {"resume", true}}, false},
        {V{{"t", "match_start"}, {"match", snapshot_with_id(2)}, {"resume", false}}, true},
        {V{{"t", "match_start"}, {"match", snapshot_with_id(3)}}, true},
    };
    for (const Case& c : cases) {
        GameMain* before = scr->game;
        const int id = scr->_shown_match_id();
        scr->_on_message(c.msg);
        frame(2);
        EXPECT_EQ(scr->game != before, c.replaced) << Json::dump(c.msg);
        EXPECT_EQ(scr->_shown_match_id(),
                  c.replaced ? Json::integer(Json::get(c.msg, "match"), "id", -1) : id);
        int shown = 0;
        for (Node* n : scr->children()) shown += dynamic_cast<GameMain*>(n) != nullptr;
        EXPECT_EQ(shown, 1);
    }
    // A kick drops the match for the login page.
    scr->_on_message(V{{"t", "kicked"}});
    frame(2);
    EXPECT_EQ(scr->game, nullptr);
    EXPECT_EQ(scr->page, "login");
    EXPECT_TRUE(frame_node()->visible());
}

TEST_F(MatchHandOver, LeavingWithNoRoomRecordAsksTheServerForTheLobby) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    make_account("carol", "secret12", "캐럴");
    start();
    ASSERT_NO_FATAL_FAILURE(login_as("carol", "secret12"));
    const int lobbies = heard_count("lobby");
    scr->_on_message(V{{"t", "match_start"}, {"match", snapshot_with_id(9)}});
    ASSERT_NE(scr->game, nullptr);
    ASSERT_TRUE(run_until([&] { return scr->game->state == GameMain::AIM; }));
    scr->room = V::object();
    drv()->leave();
    EXPECT_EQ(scr->page, "lobby");
    ASSERT_TRUE(run_until([&] { return heard_count("lobby") > lobbies; }));
}

TEST_F(MatchHandOver, APictureRunsEndPictureWaitsForTheResultWindowBehindALongLastShot) {
    start({"--practice=0"}, false);
    scr->_shots_dir = data_dir + "/shots";
    scr->_start_game(snapshot_with_id(61, 1));
    ASSERT_TRUE(run_until([&] { return scr->game && scr->game->state == GameMain::AIM; }, 600));
    // The other player's last shot, still rolling 3 s after "match_end", which follows right behind it.
    const MatchState st = MatchState::create(10, {"앨리스", "밥돌이"}, {0, 1});
    online_testing::Refereed last = online_testing::referee(61, 0, 0, online_testing::shot_input(10.0, 0.9),
                                                            online_testing::rack(), st, true);
    ASSERT_GT(Json::num(Json::get(last.msg, "result"), "duration", 0.0), 3.0);
    last.msg["state"]["over"] = true;
    scr->client->message.emit(last.msg);
    scr->client->message.emit(
        V{{"t", "match_end"}, {"match", 61}, {"winner", 0}, {"state", V{{"over", true}}}});
    int frames = 0, shown_at = -1;
    while (scr->game && frames < 3000) {
        if (shown_at < 0 && scr->driver->result_shown()) shown_at = frames;
        frame();
        ++frames;
    }
    ASSERT_EQ(scr->game, nullptr) << "the end flow never left the match";
    ASSERT_GE(shown_at, 0) << "the match was left before its result window showed";
    EXPECT_GE(frames, 180) << "at least 3 s after the end";
    EXPECT_GE(frames - shown_at, 6) << "the picture comes after the window, the way back after the picture";
}

TEST_F(MatchHandOver, AScriptedRunQuitsFourSecondsAfterTheResultThatFollowsTheNth) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(scripted_match({"--online-bot", "--online-quit-after=1"}));
    ASSERT_TRUE(run([&] { return drv()->results_seen >= 2; }));
    const uint64_t at = tree->frame_count();
    ASSERT_TRUE(run([&] { return tree->quit_requested(); }, 2000));
    EXPECT_EQ(tree->exit_code(), 0);
    // Four seconds (240 frames) and the short wait for the last picture.
    EXPECT_GE(tree->frame_count() - at, 238u);
    EXPECT_LE(tree->frame_count() - at, 260u);
}

TEST_F(MatchHandOver, AScriptedRunThatCannotGoOnEndsWithStatusOne) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    make_account("alice", "another1", "앨리스");
    struct Case {
        std::vector<std::string> args;
        const char* pw;  // CAROM_ONLINE_PW, null for none
    };
    const std::vector<Case> cases = {
        {{"--online-auto=alice:secret12:run"}, "secret12"},  // a password on the command line
        {{"--online-auto=alice::run"}, nullptr},             // no password anywhere
        {{"--online-auto=a::run"}, "secret12"},              // an id that breaks the rule
        {{"--online-auto=alice::run"}, "secret12"},          // wrong password; the id is taken
    };
    for (const Case& c : cases) {
        stop();
        if (c.pw) setenv("CAROM_ONLINE_PW", c.pw, 1);
        else unsetenv("CAROM_ONLINE_PW");
        start(c.args);
        EXPECT_TRUE(run_until([&] { return tree->quit_requested(); }, 2000)) << c.args[0];
        EXPECT_EQ(tree->exit_code(), 1) << c.args[0];
    }
    // A run that loses its server.
    stop();
    setenv("CAROM_ONLINE_PW", "secret12", 1);
    start({"--online-auto=dave::run"});
    ASSERT_TRUE(run_until([&] { return scr->page == "room" || scr->page == "lobby"; }));
    server.reset();
    EXPECT_TRUE(run_until([&] { return tree->quit_requested(); }, 2000)) << scr->client->is_open();
    EXPECT_EQ(tree->exit_code(), 1);
}

TEST_F(MatchHandOver, TheRegistrationPictureRunShowsTheRuleAndQuitsWithoutAskingTheServer) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    start({"--online-shots=" + data_dir + "/shots"});
    frame(30);
    EXPECT_EQ(scr->page, "login");
    ASSERT_TRUE(run_until([&] { return scr->page == "register"; }, 120));
    EXPECT_EQ(scr->_login->text(), "시험아이디");
    EXPECT_EQ(status(), "비밀번호는 6~64 글자로 해 주세요");
    EXPECT_TRUE(status_is_error());
    ASSERT_TRUE(run_until([&] { return tree->quit_requested(); }, 120));
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_TRUE(scr->client->url.empty()) << "nothing went to the server";
}

TEST_F(MatchHandOver, APictureRunWaitsForTheFirstLobbyPictureAndEndsAMatchBackInTheRoom) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    // Bob's side is the peer this time: he opens the room; the screen joins it as alice.
    ASSERT_FALSE(bob.peer.register_account(url(), "bob", "secret12", "밥돌이").empty());
    bob.peer.client.send(NetMessages::room_create_titled("시험 방"));
    ASSERT_TRUE(bob.peer.pump([&] { return bob.peer.count("room") > 0; }));
    start({"--online-auto=alice::run", "--online-bot", "--online-shots=" + data_dir + "/shots",
           "--practice=0", "--speed=8"});
    ASSERT_TRUE(run([&] { return scr->page == "lobby"; }));
    const uint64_t lobby_at = tree->frame_count();
    // Another lobby during the picture's wait does not make the flow act early.
    scr->_on_message(scr->lobby);
    frame(20);
    EXPECT_FALSE(scr->_auto_done);
    ASSERT_TRUE(run([&] { return scr->_auto_done; }));
    EXPECT_GE(tree->frame_count() - lobby_at, 47u);
    // Bob starts the match and resigns it; the end flow leaves for the room and quits.
    ASSERT_TRUE(bob.peer.pump(
        [&] { return Json::boolean(Json::get(bob.peer.last("room"), "room"), "can_start", false); }));
    bob.peer.client.send(NetMessages::room_start());
    ASSERT_TRUE(run([&] { return scr->game != nullptr; }));
    bob.peer.client.send(NetMessages::resign());
    bob.peer.client.send(NetMessages::resign());
    ASSERT_TRUE(run([&] { return drv()->ended; }));
    const uint64_t end_at = tree->frame_count();
    ASSERT_TRUE(run([&] { return scr->game == nullptr; }, 400));
    EXPECT_GE(tree->frame_count() - end_at, 185u);  // the end picture comes first, 3 s after the end
    EXPECT_EQ(scr->page, "room");
    ASSERT_TRUE(run([&] { return tree->quit_requested(); }, 200));
    EXPECT_EQ(tree->exit_code(), 0);
}

TEST_F(MatchHandOver, AGuestRunWaitsForAnOpenRoomAndJoinsIt) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    // "online-guest" wins over "online-auto": a guest entry, with the flows switched on.
    start({"--online-guest", "--online-auto=carol::run"});
    ASSERT_TRUE(run([&] { return scr->page == "lobby"; }));
    EXPECT_TRUE(scr->guest);
    frame(30);
    EXPECT_FALSE(scr->_auto_done);  // no open room: a guest waits for the next lobby
    ASSERT_FALSE(bob.peer.register_account(url(), "bob", "secret12", "밥돌이").empty());
    bob.peer.client.send(NetMessages::room_create_titled("시험 방"));
    ASSERT_TRUE(run([&] { return scr->_auto_done && scr->page == "room"; }));
    ASSERT_TRUE(bob.peer.pump(
        [&] { return Json::integer(Json::get(bob.peer.last("room"), "room"), "count", 0) == 2; }));
}
