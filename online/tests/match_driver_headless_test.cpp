// The online match driver on the real game screen, with the server's side said by the test over
// loopback: the snapshot, the own shot held until its result, refused shots, the queue of replays and
// time-outs, the shot clock on the server's time, resigning (with the connection down too), the end
// after the last shot and the automatic player.
#include <gmock/gmock.h>

#include "game/panels/daruv_panel.h"
#include "online/online_match_panel.h"
#include "online/tests/script_fixture.h"
#include "render/table_view.h"
#include "ui/app_colors.h"

using ::testing::HasSubstr;
using namespace online_testing;

namespace {

V settings(int shot_time, bool aim_line = true) {
    return V{{"shot_time", shot_time}, {"aim_line", aim_line}, {"chat", true}};
}

V with(V m, const std::string& key, V value) {
    m[key] = std::move(value);
    return m;
}

V resumed(const V& snap) { return V{{"t", "match_start"}, {"match", snap}, {"resume", true}}; }

// The seat to shoot after a shot, whatever the verdict said (a test's own choice of turns).
V keep_turn(V result_msg, int current) {
    result_msg["state"]["current"] = current;
    return result_msg;
}

}  // namespace

TEST_F(MatchScene, AttachTakesTheRoomsSettingsTheBreakOnTheOwnSideAndMarksTheOwnName) {
    start(snapshot(7, 0, 0, names_state(), rack(-1.0), settings(30, false)));
    EXPECT_EQ(drv->match_id(), 7);
    EXPECT_EQ(drv->shot_time, 30);
    EXPECT_DOUBLE_EQ(game->hud->time_total, 30.0);
    EXPECT_FALSE(game->time_limit_on);
    EXPECT_FALSE(game->assist.aim_line);
    EXPECT_TRUE(game->assist.ghost_ball);
    EXPECT_FALSE(game->undo_on);
    EXPECT_FALSE(game->suggest_enabled);
    EXPECT_TRUE(drv->break_pending);
    EXPECT_EQ(game->match_state.player_names[0], "앨리스 (나)");
    EXPECT_EQ(drv->opponent_name(), "밥");
    // The player breaks: racked on the player's own side (+1 by default), not the server's layout.
    EXPECT_DOUBLE_EQ(game->ball_by_id(0)->pos.y, 0.1825);
    EXPECT_EQ(drv->lock_reason(), "");
    EXPECT_FALSE(game->input_locked());
    // A resume of the same match applies the snapshot again: the mark stays single.
    say(resumed(snapshot(7, 0, 0, names_state(), rack(-1.0), settings(30, false))));
    EXPECT_EQ(game->match_state.player_names[0], "앨리스 (나)");
    EXPECT_EQ(drv->notice, "다시 연결됐어요");
}

TEST_F(MatchScene, OpponentsTurnAndALostConnectionLockTheInputWithTheirTexts) {
    struct Case {
        bool reconnects;  // a member's connection opens again by itself, a guest's never
        std::string lock;
    };
    for (const Case& c :
         {Case{true, "서버와 연결이 끊겼어요 — 다시 붙는 중…"}, Case{false, "서버와 연결이 끊겼어요"}}) {
        SCOPED_TRACE(c.lock);
        TearDown();
        SetUp();
        start(snapshot(3, 1, 0, names_state(), rack()));
        EXPECT_EQ(drv->lock_reason(), "앨리스 님 차례예요 — 기다려 주세요");
        EXPECT_TRUE(game->input_locked());
        EXPECT_FALSE(game->hud->break_open);
        // The server's layout stays: it is not the player's break.
        EXPECT_DOUBLE_EQ(game->ball_by_id(0)->pos.y, rack()[0].pos.y);
        client->auto_reconnect = c.reconnects;
        testing::internal::CaptureStdout();
        server->drop();
        ASSERT_TRUE(run_until([&] { return !client->is_open(); }, 600));
        frame();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(drv->lock_reason(), c.lock);
        EXPECT_THAT(out, HasSubstr("[온라인] 잠금 걸림(" + c.lock +
                                   ") · 차례=상대 결과기다림=false 남은상대샷=0 연결=false 끝=false 상태=1"));
        // The status band waits for the HUD band (the opening turn line) to end; a retry comes only
        // after 2 s.
        frame(100);
        EXPECT_FALSE(client->is_open());
        EXPECT_EQ(game->hud->band_t, 0.0);
        EXPECT_EQ(drv->panel()->status_text(), c.lock);
    }
}

TEST_F(MatchScene, OwnShotIsSentWithItsSequenceAndBreakSideAndHeldUntilTheServersResult) {
    start(snapshot(5, 0, 0, names_state(), rack()));
    game->input.set_aim_deg(-2.0);
    game->input.set_power(0.45);
    const double speed = game->input.speed();
    click_fire();
    ASSERT_TRUE(wait_sent("shot"));
    const V shot = server->received("shot")[0];
    EXPECT_EQ(Json::integer(shot, "seq", -1), 0);
    EXPECT_DOUBLE_EQ(Json::num(shot, "break_side", 0), 1.0);
    EXPECT_DOUBLE_EQ(Json::num(shot, "speed", 0), speed);
    EXPECT_DOUBLE_EQ(Json::num(shot, "power", 0), 0.45);
    frame(90);
    EXPECT_EQ(game->state, GameMain::STRIKE);  // the cue rests at the ball
    EXPECT_EQ(drv->lock_reason(), "서버 결과 기다리는 중…");
    const Refereed r = referee(5, 0, 0, shot, game->balls, names_state(), true);
    testing::internal::CaptureStdout();
    say(r.msg, [&] { return game->state == GameMain::JUDGE; });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("[온라인] 샷 0 끝 자리 0:("));
    // The table and the score are the server's.
    for (const BallState& a : r.after) {
        EXPECT_DOUBLE_EQ(game->ball_by_id(a.id)->pos.x, a.pos.x);
        EXPECT_DOUBLE_EQ(game->ball_by_id(a.id)->pos.y, a.pos.y);
    }
    EXPECT_EQ(game->match_state.innings, r.after_state.innings);
    EXPECT_EQ(game->match_state.current, r.after_state.current);
    EXPECT_EQ(game->match_state.player_names[0], "앨리스 (나)");
    EXPECT_EQ(drv->seq, 1);
    EXPECT_FALSE(drv->break_pending);
    EXPECT_EQ(drv->results_seen, 1);
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 200));
}

TEST_F(MatchScene, ARefusedShotReleasesTheCueWithTheServersTextOrItsOwn) {
    struct Case {
        V error;
        std::string notice;
        std::string band_kind;
    };
    const V snap = snapshot(9, 0, 4, names_state(), rack());
    const std::vector<Case> cases = {
        {V{{"t", "error"}, {"for", "shot"}, {"code", "seq"}, {"msg", "순서가 맞지 않아요"}},
         "순서가 맞지 않아요", "info"},
        {V{{"t", "error"}, {"for", "shot"}}, "샷이 받아들여지지 않았어요", "warn"},
    };
    start(snap);
    for (const Case& c : cases) {
        const size_t sent = server->received("shot").size();
        game->input.set_power(0.3);
        click_fire();
        ASSERT_TRUE(wait_sent("shot", sent + 1));
        frame(30);
        ASSERT_EQ(game->state, GameMain::STRIKE);
        say(c.error, [&] { return game->state == GameMain::AIM; });
        frame();
        EXPECT_FALSE(drv->awaiting_result());
        EXPECT_TRUE(game->hud->enabled);
        EXPECT_EQ(drv->notice, c.notice);
        EXPECT_EQ(game->hud->band_text, c.notice);
        EXPECT_EQ(game->hud->band_kind, c.band_kind);
        EXPECT_EQ(drv->seq, 4);
        frame(200);  // the notice runs out
    }
    // An error that carries the match puts the server's table and score on the screen.
    MatchState st = names_state();
    st.scores = {3, 1};
    std::vector<BallState> table = rack();
    table[0].pos = {0.4, -0.2};
    click_fire();
    ASSERT_TRUE(wait_sent("shot", 3));
    say(V{{"t", "error"}, {"for", "shot"}, {"match", snapshot(9, 0, 6, st, table)}},
        [&] { return game->state == GameMain::AIM; });
    EXPECT_EQ(game->match_state.scores[0], 3);
    EXPECT_DOUBLE_EQ(game->ball_by_id(0)->pos.x, 0.4);
    EXPECT_EQ(drv->seq, 6);
    // Chat and other errors are none of the driver's business.
    say(V{{"t", "error"}, {"for", "chat"}, {"msg", "채팅 금지"}});
    EXPECT_NE(drv->notice, "채팅 금지");
}

TEST_F(MatchScene, QueuedResultsReplayInOrderFromTheirOwnLayoutsAndATimeOutAfterThem) {
    start(snapshot(11, 1, 0, names_state(), rack()));
    const V in_a = shot_input(-3.0, 0.5);
    const Refereed a = referee(11, 0, 0, in_a, rack(), names_state(), true);
    V msg_a = keep_turn(a.msg, 0);
    MatchState st_a = a.after_state;
    st_a.current = 0;
    const V in_b = shot_input(150.0, 0.35, 0.2, -0.1);
    const Refereed b = referee(11, 1, 0, in_b, a.after, st_a, false);
    V msg_b = keep_turn(b.msg, 0);
    MatchState st_b = b.after_state;
    st_b.current = 0;
    st_b.apply(ShotVerdict{});  // the time-out: the turn passes to the player
    V timeout{{"t", "turn_timeout"},
              {"match", 11},
              {"seq", 2},
              {"by", 0},
              {"verdict", V::parse(NetProtocol::encode(NetProtocol::verdict_to_json(ShotVerdict{})))},
              {"state", V::parse(NetProtocol::encode(NetProtocol::match_to_json(st_b)))}};
    server->say(msg_a);
    server->say(msg_b);
    server->say(timeout);
    ASSERT_TRUE(run_until([&] { return drv->results_seen == 2 && drv->seq == 3; }, 600));
    // The first replay starts at once from its own layout with the shooter's input.
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::ROLL; }, 100));
    EXPECT_NEAR(game->input.aim_deg, -3.0, 1e-9);
    EXPECT_EQ(drv->lock_reason(), "샷을 보여 주는 중…");
    states.clear();
    ASSERT_TRUE(run_until(
        [&] { return drv->queued() == 0 && game->state == GameMain::AIM && drv->notice_t > 0; }, 3000));
    // Result, judge, aim, then the second result from the first's end, then the time-out.
    EXPECT_THAT(states, ::testing::ElementsAre(GameMain::JUDGE, GameMain::AIM, GameMain::STRIKE,
                                               GameMain::ROLL, GameMain::JUDGE, GameMain::AIM));
    EXPECT_NEAR(game->input.side, 0.0, 1e-9);  // the next turn's input, tip centred
    EXPECT_EQ(drv->notice, "앨리스 님 샷 시간이 지나 차례가 넘어갔어요");
    EXPECT_EQ(game->match_state.current, 1);
    EXPECT_EQ(drv->lock_reason(), "");
    for (const BallState& x : b.after) EXPECT_DOUBLE_EQ(game->ball_by_id(x.id)->pos.x, x.pos.x);
}

TEST_F(MatchScene, AResultWithoutFramesEndsAtOnceOnTheServersLayout) {
    start(snapshot(2, 1, 0, names_state(), rack()));
    const Refereed a = referee(2, 0, 0, shot_input(0.0, 0.4), rack(), names_state(), true);
    V m = a.msg;
    m["result"]["nf"] = 0;
    m["result"]["f"] = V::array();
    say(m, [&] { return game->state == GameMain::JUDGE; });
    for (const BallState& x : a.after) {
        EXPECT_DOUBLE_EQ(game->ball_by_id(x.id)->pos.x, x.pos.x);
        EXPECT_DOUBLE_EQ(game->ball_by_id(x.id)->pos.y, x.pos.y);
    }
}

TEST_F(MatchScene, ShotClockWaitsForEachShotsPlayingTimeAndGoesOnFromAResume) {
    start(snapshot(4, 1, 0, names_state(), rack(), settings(40)));
    // The server started the clock as it sent the snapshot: it runs from the start.
    const double at_start = drv->turn_left;
    EXPECT_LT(at_start, 40.0);
    EXPECT_GT(at_start, 39.5);
    frame(60);
    EXPECT_NEAR(drv->turn_left, at_start - 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(game->time_left, drv->turn_left);
    // A result: the next turn's clock shows full for the shot's playing time and the server's margin.
    const Refereed a = referee(4, 0, 0, shot_input(5.0, 0.3), rack(), names_state(), true);
    say(a.msg, [&] { return game->state == GameMain::ROLL; });
    EXPECT_DOUBLE_EQ(drv->turn_left, 40.0);
    frame(20);
    EXPECT_DOUBLE_EQ(drv->turn_left, 40.0);
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 3000));
    frame();
    EXPECT_GT(drv->turn_left, 39.9);
    // A resumed snapshot: the clock goes on from the server's time, never above the length.
    V snap = with(snapshot(4, 1, 1, a.after_state, a.after, settings(40)), "time_left", 12.5);
    say(resumed(snap));
    frame();
    EXPECT_NEAR(drv->turn_left, 12.5 - 1.0 / 60.0, 0.02);
    say(resumed(with(snapshot(4, 1, 1, a.after_state, a.after, settings(40)), "time_left", 99.0)));
    EXPECT_LE(drv->turn_left, 40.0);
    // A snapshot with settings and its own "shot_time", and a result that changes the length.
    say(resumed(with(snapshot(4, 1, 1, a.after_state, a.after, settings(40)), "shot_time", 60)));
    EXPECT_EQ(drv->shot_time, 60);
    // No clock when the length is 0.
    V again = referee(4, 1, 1, shot_input(90.0, 0.3), a.after, a.after_state, false).msg;
    again["shot_time"] = 0;
    say(again);
    frame();
    EXPECT_DOUBLE_EQ(game->hud->time_total, 0.0);
    EXPECT_DOUBLE_EQ(game->time_left, 0.0);
}

TEST_F(MatchScene, ATurnGivenWhileShotsAreStillShownRunsOnTheServersClock) {
    // An opponent who shoots as soon as the server lets them: both results arrive at once and the
    // second gives the player the turn; the screen shows them one after the other at normal speed,
    // for longer than the server waits before it starts the player's clock.
    start(snapshot(25, 1, 0, names_state(), rack(), settings(30)), {}, {"--practice=0"});
    const Refereed a = referee(25, 0, 0, shot_input(-3.0, 0.5), rack(), names_state(), true);
    MatchState st_a = a.after_state;
    st_a.current = 0;
    const Refereed b = referee(25, 1, 0, shot_input(150.0, 0.35), a.after, st_a, false);
    const V msg_b = keep_turn(b.msg, 1);
    const double dur_b = Json::num(Json::get(msg_b, "result"), "duration", 0.0);
    server->say(keep_turn(a.msg, 0));
    server->say(msg_b);
    ASSERT_TRUE(run_until([&] { return drv->results_seen == 2; }, 600));
    int frames = 0;
    while (!(game->state == GameMain::AIM && drv->queued() == 0 && !drv->result_waiting()) && frames < 3000) {
        frame();
        ++frames;
    }
    ASSERT_EQ(drv->lock_reason(), "");
    const double late = frames / 60.0 - dur_b - OnlineMatchDriver::TURN_MARGIN_SEC;
    ASSERT_GT(late, 1.0) << "the screen showed the shots within the server's wait";
    EXPECT_NEAR(drv->turn_left, 30.0 - late, 0.05);
    EXPECT_DOUBLE_EQ(game->time_left, drv->turn_left);
}

TEST_F(MatchScene, ResignArmsThenSendsWithinThreeSecondsAndTheExitResignsAtOnce) {
    start(snapshot(6, 0, 0, names_state(), rack()));
    drv->resign();
    EXPECT_EQ(drv->notice, "한 번 더 누르면 기권해요");
    frame(190);  // more than 3 s: the next call arms again
    drv->resign();
    EXPECT_EQ(drv->notice, "한 번 더 누르면 기권해요");
    frame(10);
    EXPECT_TRUE(server->received("resign").empty());
    frame(5);
    drv->resign();
    ASSERT_TRUE(wait_sent("resign"));
    EXPECT_EQ(drv->notice_t, 0.0);
    // The exit confirmation: one message, no notice.
    game->request_exit();
    ASSERT_TRUE(game->hud->exit_confirm);
    frame(30);
    game->_on_button("exit:yes");
    ASSERT_TRUE(wait_sent("resign", 2));
    EXPECT_EQ(drv->notice, "");
    EXPECT_EQ(server->received("resign").size(), 2u);
    // With the connection down the resignation cannot go out: the exit still leaves, for the lobby,
    // and the resignation is marked as not sent.
    int leaves = 0;
    drv->leave_requested.connect([&] { ++leaves; });
    server->drop();
    ASSERT_TRUE(run_until([&] { return !client->is_open(); }, 600));
    EXPECT_FALSE(drv->resign_unsent);
    game->request_exit();
    ASSERT_TRUE(game->hud->exit_confirm);
    frame();
    game->_on_button("exit:yes");
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(drv->to_lobby);
    EXPECT_TRUE(drv->resign_unsent);
    EXPECT_EQ(drv->notice, "서버와 연결이 끊겨 기권을 보내지 못했어요");
}

TEST_F(MatchScene, MatchEndWaitsForTheQueueThenOverTextAndResultInfo) {
    struct Case {
        V extra;  // fields of match_end beside "match" and "state"
        bool state_over;
        std::string over_text;
        int won;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {V{{"winner", 1}}, true, "이겼어요!  2 : 1", 1, ""},
        {V{{"winner", 0}, {"reason", "기권"}}, false, "졌어요 (기권)  2 : 1", 0, "기권"},
        {V{{"winner", -1}, {"reason", "경기 끝"}}, true, "비겼어요  2 : 1", -1, ""},
        // A reason too long for the score's line keeps its end: the note that the game was not recorded.
        {V{{"winner", 0}, {"reason", "상대가 기권했어요 · 기록을 저장하지 못했어요"}}, false,
         "졌어요 (상대가 기권했어요 · 기록을 저장하지 못했어요)  2 : 1", 0,
         "상대가 기권했어요 · 기록을 저장하지 못했어요"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.over_text);
        TearDown();
        SetUp();
        MatchState st = names_state();
        st.scores = {0, 2};
        st.current = 0;
        start(snapshot(8, 1, 3, st, rack()));
        Refereed a = referee(8, 3, 0, shot_input(20.0, 0.3), rack(), st, false);
        a.msg["state"]["scores"] = V::array({1, 2});  // the last shot's point
        V end = c.extra;
        end["t"] = "match_end";
        end["match"] = 8;
        end["state"] = V{{"over", c.state_over}};
        server->say(a.msg);
        server->say(end);
        ASSERT_TRUE(run_until([&] { return drv->ended; }, 600));
        // The replay plays out first.
        EXPECT_NE(game->state, GameMain::OVER);
        EXPECT_EQ(game->match_state.over, !c.state_over);
        EXPECT_EQ(drv->lock_reason(), "경기가 끝났어요");
        // The result window waits for the end of the replay and then shows the final score.
        ASSERT_TRUE(run_until([&] { return !drv->panel()->rects().empty(); }, 3000));
        EXPECT_EQ(game->state, GameMain::OVER);
        EXPECT_EQ(drv->result_info().opp, 1);
        frame();
        EXPECT_EQ(drv->over_text(), c.over_text);
        EXPECT_EQ(game->hud->message, "");  // the result window speaks instead
        EXPECT_EQ(game->hud->band_line_text(), "");
        const auto info = drv->result_info();
        EXPECT_EQ(info.won, c.won);
        EXPECT_EQ(info.me, 2);
        EXPECT_EQ(info.opp, 1);
        EXPECT_EQ(info.reason, c.reason);
        EXPECT_FALSE(drv->panel()->rects().empty());
        // The reason is drawn whole, on the score's line or on a line of its own.
        const RecordingCanvas& rc = platform->recording();
        std::string whole = "2 : 1 · 이닝 " + std::to_string(info.innings);
        if (!c.reason.empty()) whole += " · " + c.reason;
        EXPECT_TRUE(rc.find_text(whole) || (!c.reason.empty() && rc.find_text(c.reason))) << whole;
    }
}

TEST_F(MatchScene, MatchEndWhileTheOwnShotIsAwaitedReleasesTheCueAndEnds) {
    start(snapshot(24, 0, 2, names_state(), rack()));
    game->input.set_power(0.3);
    click_fire();
    ASSERT_TRUE(wait_sent("shot"));
    frame(30);
    ASSERT_EQ(game->state, GameMain::STRIKE);
    ASSERT_TRUE(drv->awaiting_result());
    say(V{{"t", "match_end"},
          {"match", 24},
          {"winner", 0},
          {"reason", "상대가 나갔어요"},
          {"state", V{{"over", false}}}});
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::OVER; }, 300));
    EXPECT_FALSE(drv->awaiting_result());
    frame();
    EXPECT_FALSE(drv->panel()->rects().empty());
    EXPECT_EQ(drv->over_text(), "이겼어요! (상대가 나갔어요)  0 : 0");
}

TEST_F(MatchScene, MessagesOfAnotherMatchChangeNothing) {
    start(snapshot(12, 1, 0, names_state(), rack()));
    const V in = shot_input(0.0, 0.3);
    say(referee(99, 0, 0, in, rack(), names_state(), true).msg);
    say(V{{"t", "turn_timeout"},
          {"match", 99},
          {"seq", 0},
          {"by", 0},
          {"verdict", V::object()},
          {"state", V::object()}});
    say(V{{"t", "owner_view"},
          {"match", 99},
          {"lines", V::array({V{{"pts", V::array({V::array({0, 0}), V::array({1, 0})})}}})}});
    say(V{{"t", "owner_view"},
          {"lines", V::array({V{{"pts", V::array({V::array({0, 0}), V::array({1, 0})})}}})}});
    say(V{{"t", "match_end"}, {"match", 99}, {"state", V{{"over", true}}}});
    say(resumed(snapshot(99, 1, 5, names_state(), rack())));
    frame(5);
    EXPECT_EQ(drv->results_seen, 0);
    EXPECT_EQ(drv->seq, 0);
    EXPECT_EQ(drv->queued(), 0);
    EXPECT_TRUE(game->remote_lines.empty());
    EXPECT_FALSE(drv->ended);
    EXPECT_EQ(drv->match_id(), 12);
    // This match's view lines are drawn.
    say(V{{"t", "owner_view"},
          {"match", 12},
          {"lines", V::array({V{{"pts", V::array({V::array({0, 0}), V::array({1, 0})})}}})}});
    EXPECT_EQ(game->remote_lines.size(), 1u);
}

TEST_F(MatchScene, OpponentAwayAndBackAndTheirNotices) {
    V snap = snapshot(13, 0, 2, names_state(), rack());
    snap["away"] = V::array({false, true});
    start(snap);
    EXPECT_TRUE(drv->opp_away);
    EXPECT_EQ(drv->panel()->status_text(), "상대 접속이 끊겼어요 — 잠시 기다려요");
    say(V{{"t", "opponent_back"}});
    EXPECT_FALSE(drv->opp_away);
    EXPECT_EQ(drv->notice, "상대가 돌아왔어요");
    frame();
    EXPECT_EQ(game->hud->band_kind, "info");
    EXPECT_EQ(drv->panel()->status_text(), "");  // the band shows the notice
    say(V{{"t", "opponent_away"}});
    EXPECT_TRUE(drv->opp_away);
}

TEST_F(MatchScene, TheAutomaticPlayerAimsAtTheObjectBallsInTurnAndResignsWhenTold) {
    struct Case {
        int results;
        int target;  // the ball aimed at
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}}) {
        SCOPED_TRACE(c.results);
        TearDown();
        SetUp();
        start(snapshot(14, 0, c.results, names_state(), rack()), [&](OnlineMatchDriver& d) { d.bot = true; });
        drv->results_seen = c.results;
        const Vec2 cue = game->ball_by_id(0)->pos;
        const Vec2 tgt = game->ball_by_id(c.target)->pos;
        ASSERT_TRUE(wait_sent("shot"));
        const V shot = server->received("shot")[0];
        const double want = std::atan2(tgt.y - cue.y, tgt.x - cue.x) * 180.0 / 3.14159265358979323846 + 2.0;
        EXPECT_NEAR(Json::num(shot, "aim_deg", 0), want, 1e-9);
        EXPECT_DOUBLE_EQ(Json::num(shot, "side", 0), 0.2);
        EXPECT_DOUBLE_EQ(Json::num(shot, "vert", 0), 0.2);
        EXPECT_DOUBLE_EQ(Json::num(shot, "power", 0), 0.55);
    }
    TearDown();
    SetUp();
    start(snapshot(14, 0, 2, names_state(), rack()), [&](OnlineMatchDriver& d) {
        d.bot = true;
        d.resign_after = 2;
        d.results_seen = 2;
    });
    ASSERT_TRUE(wait_sent("resign"));
    EXPECT_TRUE(server->received("shot").empty());
}

// ---------------------------------------------------------------------------------------------
// The match panel

TEST_F(MatchScene, PanelPushesEachNewNoticeOnceInItsLookAndTheSameNoticeSetAgainOnceMore) {
    start(snapshot(20, 0, 2, names_state(), rack()));
    struct Case {
        std::string text;
        std::string kind;
    };
    for (const Case& c : {Case{"한 번 더 누르면 기권해요", "warn"},
                          Case{"서버와 연결이 끊겼어요. 다시 붙으면 쳐 주세요", "warn"},
                          Case{"샷이 받아들여지지 않았어요", "warn"}, Case{"다시 연결됐어요", "info"},
                          Case{"상대가 돌아왔어요", "info"}}) {
        drv->show_notice(c.text, 2.0);
        frame();
        EXPECT_EQ(game->hud->band_text, c.text);
        EXPECT_EQ(game->hud->band_kind, c.kind) << c.text;
    }
    // A notice that merely counts down is not pushed again; the same one set again is.
    game->hud->band_text.clear();
    frame(10);
    EXPECT_EQ(game->hud->band_text, "");
    drv->show_notice("상대가 돌아왔어요", 2.0);
    frame();
    EXPECT_EQ(game->hud->band_text, "상대가 돌아왔어요");
}

TEST_F(MatchScene, PanelStatusBandWaitsForTheHudBandAndSaysNothingWhileAShotPlays) {
    start(snapshot(21, 1, 0, names_state(), rack()));
    frame(100);
    ASSERT_EQ(game->hud->band_t, 0.0);
    EXPECT_EQ(drv->panel()->status_text(), "앨리스 님 차례예요 — 기다려 주세요");
    EXPECT_TRUE(platform->recording().find_text("앨리스 님 차례예요 — 기다려 주세요", false) != nullptr);
    // The companion's popup over the band's place: the band keeps off it, and comes back when it closes.
    ASSERT_NE(game->_daruv_panel, nullptr);
    game->_daruv_panel->toggle();
    frame(2);
    ASSERT_TRUE(game->_daruv_panel->popup_open());
    ASSERT_TRUE(game->_daruv_panel->popup_rect().intersects(drv->panel()->status_rect()));
    EXPECT_EQ(drv->panel()->status_text(), "");
    EXPECT_EQ(platform->recording().find_text("앨리스 님 차례예요 — 기다려 주세요", false), nullptr);
    game->_daruv_panel->toggle();
    frame(2);
    EXPECT_EQ(drv->panel()->status_text(), "앨리스 님 차례예요 — 기다려 주세요");
    game->hud->busy_text = "생각 중";
    EXPECT_EQ(drv->panel()->status_text(), "");
    game->hud->busy_text.clear();
    game->hud->show_band("득점", 1.0, "score");
    EXPECT_EQ(drv->panel()->status_text(), "");
    frame(70);
    // During the replay's roll and judgement: nothing, the connection being up and the opponent here.
    say(referee(21, 0, 0, shot_input(10.0, 0.4), rack(), names_state(), true).msg,
        [&] { return game->state == GameMain::ROLL; });
    game->hud->band_t = 0.0;
    EXPECT_EQ(drv->panel()->status_text(), "");
    drv->opp_away = true;
    EXPECT_EQ(drv->panel()->status_text(), "상대 접속이 끊겼어요 — 잠시 기다려요");
}

TEST_F(MatchScene, ResultWindowButtonsLeaveOncePerPressGapAndOtherPressesReachTheGame) {
    start(snapshot(22, 0, 0, names_state(), rack()));
    int leaves = 0;
    drv->leave_requested.connect([&] { ++leaves; });
    // Aimed at an object ball: the thickness magnifier shows.
    const Vec2 cue = game->ball_by_id(game->cue_id())->pos,
               obj = game->ball_by_id(game->object_ids()[0])->pos;
    game->input.set_aim_deg(std::atan2(obj.y - cue.y, obj.x - cue.x) * 180.0 / 3.14159265358979323846);
    game->_preview_dirty = true;
    frame(10);
    ASSERT_TRUE(game->view->mag_shows());
    say(V{{"t", "match_end"}, {"match", 22}, {"winner", -1}, {"state", V{{"over", true}}}},
        [&] { return game->state == GameMain::OVER; });
    frame();
    const auto& r = drv->panel()->rects();
    ASSERT_TRUE(r.count("win"));
    EXPECT_FALSE(game->view->mag_shows()) << "nowhere on the table is clear of the result window";
    // A draw: no gold anywhere on the window.
    const DrawCommand* title = platform->recording().find_text("무승부");
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->color == AppColors::GOLD);
    // Inside the window's width, "로비로" takes 36 % of the room between the margins less the gap.
    const Rect2f win = r.at("win"), lobby = r.at("lobby"), room = r.at("room");
    EXPECT_FLOAT_EQ(lobby.w, std::round(0.36f * (win.w - 56 - 16)));
    EXPECT_FLOAT_EQ(room.right(), win.right() - 28);
    press_at(room.center());
    press_at(room.center());  // 2 frames later: the same press counted once
    EXPECT_EQ(leaves, 1);
    EXPECT_FALSE(drv->to_lobby);
    frame(30);
    press_at(lobby.center());
    EXPECT_EQ(leaves, 2);
    EXPECT_TRUE(drv->to_lobby);
    // Outside the window the HUD takes the press (its menu button opens the menu).
    const Rect2f menu = game->hud->button_rect("menu");
    ASSERT_FALSE(win.intersects(menu));
    frame(30);
    press_at(menu.center());
    EXPECT_TRUE(game->hud->menu_open);
}

TEST_F(MatchScene, AnOwnersUndoPutsTheServersMatchBackAndReturnsToAiming) {
    start(snapshot(23, 0, 0, names_state(), rack()));
    // A shot of the player, played; the operator's undo then takes it back on the server.
    game->input.set_power(0.35);
    click_fire();
    ASSERT_TRUE(wait_sent("shot"));
    const Refereed r = referee(23, 0, 0, server->received("shot")[0], game->balls, names_state(), true);
    say(r.msg, [&] { return game->state == GameMain::ROLL; });
    say(V{{"t", "owner_view"},
          {"match", 23},
          {"lines", V::array({V{{"pts", V::array({V::array({0, 0}), V::array({1, 0})})}}})}});
    ASSERT_FALSE(game->remote_lines.empty());
    // An undo without a match id is another match's.
    say(V{{"t", "owner_undo"}, {"match", with(snapshot(23, 0, 0, names_state(), rack()), "id", V())}});
    EXPECT_EQ(game->state, GameMain::ROLL);
    say(V{{"t", "owner_undo"}, {"match", snapshot(23, 0, 0, names_state(), rack())}});
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_FALSE(game->res.has_value());
    EXPECT_TRUE(game->hud->enabled);
    EXPECT_TRUE(game->remote_lines.empty());
    EXPECT_EQ(drv->seq, 0);
    EXPECT_TRUE(drv->break_pending);
    EXPECT_EQ(game->match_state.player_names[0], "앨리스 (나)");
}
