// Online matches on real game screens against the game server on loopback: two automatic players to
// the end, a match against an AI player, a refused shot, a time-out, the opponent leaving and a
// reconnection in the middle of a match.
#include <gmock/gmock.h>

#include <map>

#include "online/tests/server_fixture.h"

using online_testing::Player;
using online_testing::ServerMatch;
using ::testing::HasSubstr;

namespace {

const std::vector<std::string> FAST{"--practice=0", "--speed=8"};
// A whole match: the server lets every shot's own duration pass before an AI player's next one, however
// fast the screens show it, so a run of AI points takes many seconds.
constexpr std::chrono::seconds MATCH_WAIT{300};

// Checks, each time a player's screen judges a result, that its table and score are the server's.
struct Agreement {
    Player* p = nullptr;
    int checked = 0;
    std::vector<std::string> faults;
    void watch(Player& who) {
        p = &who;
        who.game->state_changed.connect([this](int s) {
            if (s == GameMain::JUDGE) check();
        });
    }
    void check() {
        const int seq = p->drv->played_seq();
        Json::Value msg;
        for (const auto& m : p->of("shot_result"))
            if (Json::integer(m, "seq", -1) == seq) msg = m;
        if (msg.is_null()) {
            faults.push_back(p->nick + ": no result " + std::to_string(seq));
            return;
        }
        const auto after = NetProtocol::balls_from_json(Json::get(msg, "after"));
        for (const BallState& a : after) {
            const BallState* b = p->game->ball_by_id(a.id);
            if (!b || b->pos.x != a.pos.x || b->pos.y != a.pos.y)
                faults.push_back(p->nick + ": ball " + std::to_string(a.id) + " of result " +
                                 std::to_string(seq));
        }
        MatchState want = p->game->match_state;
        NetProtocol::match_apply_json(want, Json::get(msg, "state"));
        const MatchState& got = p->game->match_state;
        if (got.scores != want.scores || got.innings != want.innings || got.current != want.current ||
            got.over != want.over || got.high_run != want.high_run)
            faults.push_back(p->nick + ": match state of result " + std::to_string(seq));
        ++checked;
    }
};

}  // namespace

TEST_F(ServerMatch, TwoAutomaticPlayersPlayToTheEndAgreeingWithTheServerAfterEveryResult) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(match_between());
    alice.start_game(
        [](OnlineMatchDriver& d) {
            d.bot = true;
            d.resign_after = 7;
        },
        FAST);
    bob.start_game([](OnlineMatchDriver& d) { d.bot = true; }, FAST);
    Agreement a, b;
    ASSERT_TRUE(
        run_until([&] { return alice.game->state == GameMain::AIM && bob.game->state == GameMain::AIM; }));
    a.watch(alice);
    b.watch(bob);
    EXPECT_NE(alice.drv->me, bob.drv->me);
    ASSERT_TRUE(run_until(
        [&] {
            return alice.drv->ended && bob.drv->ended && alice.game->state == GameMain::OVER &&
                   bob.game->state == GameMain::OVER;
        },
        60000, MATCH_WAIT))
        << "results " << alice.drv->results_seen << " / " << bob.drv->results_seen;
    EXPECT_THAT(a.faults, ::testing::IsEmpty());
    EXPECT_THAT(b.faults, ::testing::IsEmpty());
    // Alice resigned on her first turn after seven results; both screens played every result.
    EXPECT_GE(alice.drv->results_seen, 7);
    EXPECT_EQ(alice.drv->results_seen, bob.drv->results_seen);
    EXPECT_EQ(a.checked, alice.drv->results_seen);
    EXPECT_EQ(b.checked, bob.drv->results_seen);
    EXPECT_EQ(alice.game->match_state.scores, bob.game->match_state.scores);
    EXPECT_EQ(alice.drv->result_info().won, 0);
    EXPECT_EQ(bob.drv->result_info().won, 1);
    EXPECT_THAT(alice.drv->over_text(), HasSubstr("졌어요"));
    EXPECT_THAT(bob.drv->over_text(), HasSubstr("이겼어요!"));
    for (const Player* p : {&alice, &bob})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p->game->balls[i].pos.x, bob.game->balls[i].pos.x);
}

TEST_F(ServerMatch, AMatchAgainstAnAiPlayerHasNoMatchChatAndTheAiTakesItsTurns) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(enter(alice, "alice"));
    alice.client.send(NetMessages::room_create_titled(""));
    ASSERT_TRUE(run_until([&] { return !alice.of("match_start").empty(); }));
    alice.start_game(
        [](OnlineMatchDriver& d) {
            d.bot = true;
            d.resign_after = 4;
        },
        FAST);
    ASSERT_TRUE(
        run_until([&] { return alice.drv->ended && alice.game->state == GameMain::OVER; }, 60000, MATCH_WAIT))
        << "results " << alice.drv->results_seen;
    EXPECT_TRUE(Json::boolean(alice.drv->snap, "vs_ai", false));
    EXPECT_EQ(alice.drv->chat, nullptr);
    // Both seats shot: the AI's results were replayed from the queue.
    int by_ai = 0;
    for (const auto& m : alice.of("shot_result")) by_ai += Json::integer(m, "by", -1) != alice.drv->me;
    EXPECT_GT(by_ai, 0);
    EXPECT_EQ(alice.drv->result_info().won, 0);
}

TEST_F(ServerMatch, AShotWithAWrongSequenceNumberIsRefusedAndTheCueReleased) {
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(match_between());
    alice.start_game({}, FAST);
    bob.start_game({}, FAST);
    ASSERT_TRUE(
        run_until([&] { return alice.game->state == GameMain::AIM && bob.game->state == GameMain::AIM; }));
    Player& shooter = alice.drv->my_turn() ? alice : bob;
    shooter.drv->seq = 5;
    shooter.game->input.set_power(0.4);
    shooter.game->fire(0.4);
    ASSERT_TRUE(run_until([&] { return !shooter.of("error").empty(); }));
    ASSERT_TRUE(within_frames([&] { return shooter.game->state == GameMain::AIM; }, 60));
    EXPECT_FALSE(shooter.drv->awaiting_result());
    EXPECT_TRUE(shooter.game->hud->enabled);
    EXPECT_FALSE(shooter.drv->notice.empty());
    EXPECT_EQ(Json::str(shooter.last("error"), "for", ""), "shot");
    // With the server's number the shot is taken.
    shooter.drv->seq = 0;
    shooter.game->fire(0.4);
    ASSERT_TRUE(
        run_until([&] { return shooter.drv->results_seen == 1 && shooter.game->state == GameMain::AIM; }));
}

TEST_F(ServerMatch, ATimeOutPassesTheTurnWithItsNotice) {
    options.insert(options.end(), {"--shot-clock", "2"});
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(match_between());
    alice.start_game({}, FAST);
    bob.start_game({}, FAST);
    ASSERT_TRUE(
        run_until([&] { return alice.game->state == GameMain::AIM && bob.game->state == GameMain::AIM; }));
    EXPECT_GT(alice.drv->shot_time, 0);
    // The first turn's clock runs from the match's start, so on a slow machine it can run out before both
    // screens are up: the late player is the one the first time-out names.
    ASSERT_TRUE(run_until([&] {
        return !alice.of("turn_timeout").empty() && alice.drv->notice_t > 0 && bob.drv->notice_t > 0;
    }));
    const bool alice_late = Json::integer(alice.of("turn_timeout").front(), "by", -1) == alice.drv->me;
    Player& late = alice_late ? alice : bob;
    Player& other = alice_late ? bob : alice;
    EXPECT_EQ(late.drv->notice, "내 샷 시간이 지나 차례가 넘어갔어요");
    EXPECT_EQ(other.drv->notice, late.nick + " 님 샷 시간이 지나 차례가 넘어갔어요");
    EXPECT_TRUE(other.drv->my_turn());
    EXPECT_FALSE(late.drv->my_turn());
    EXPECT_EQ(late.drv->seq, 1);
    EXPECT_EQ(other.drv->seq, 1);
    EXPECT_TRUE(late.drv->break_pending);  // a time-out of the break leaves the break pending
}

TEST_F(ServerMatch, TheOpponentLeavingEndsTheMatchAfterTheGracePeriod) {
    options.insert(options.end(), {"--grace", "1"});
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(match_between());
    alice.start_game({}, FAST);
    bob.start_game({}, FAST);
    ASSERT_TRUE(
        run_until([&] { return alice.game->state == GameMain::AIM && bob.game->state == GameMain::AIM; }));
    bob.stop();
    bob.client.close();
    ASSERT_TRUE(run_until([&] { return alice.drv->opp_away; }));
    ASSERT_TRUE(run_until([&] { return alice.drv->ended && alice.game->state == GameMain::OVER; }));
    EXPECT_EQ(alice.drv->result_info().won, 1);
    EXPECT_THAT(alice.drv->over_text(), HasSubstr("이겼어요!"));
}

TEST_F(ServerMatch, AReconnectionInTheMiddleOfAMatchResumesItWithItsTimeLeft) {
    options.insert(options.end(), {"--shot-clock", "30"});
    ASSERT_NO_FATAL_FAILURE(start_server());
    ASSERT_NO_FATAL_FAILURE(match_between());
    alice.start_game([](OnlineMatchDriver& d) { d.bot = true; }, FAST);
    bob.start_game([](OnlineMatchDriver& d) { d.bot = true; }, FAST);
    ASSERT_TRUE(run_until([&] {
        return alice.drv->results_seen >= 2 && alice.game->state == GameMain::AIM &&
               bob.game->state == GameMain::AIM;
    }));
    // Alice's socket is replaced: the server hears a close, the new socket resumes the login.
    alice.drv->bot = false;
    bob.drv->bot = false;
    alice.client.auto_reconnect = true;
    const int seq = alice.drv->seq;
    const size_t starts = alice.of("match_start").size();
    alice.client.connect_to(server->url());
    ASSERT_TRUE(run_until([&] { return alice.of("match_start").size() > starts; }));
    const V resume = alice.last("match_start");
    EXPECT_TRUE(Json::boolean(resume, "resume", false));
    EXPECT_TRUE(Json::has(Json::get(resume, "match"), "time_left"));
    ASSERT_TRUE(within_frames([&] { return alice.drv->notice == "다시 연결됐어요"; }, 60));
    EXPECT_EQ(alice.drv->seq, seq);
    EXPECT_EQ(alice.game->state, GameMain::AIM);
    EXPECT_LE(alice.drv->turn_left, 30.0);
    EXPECT_LT(alice.drv->turn_left, 30.0 - 0.01);
    EXPECT_NEAR(alice.drv->turn_left,
                std::min(30.0, Json::num(Json::get(resume, "match"), "time_left", -1.0)), 0.5);
    // The match goes on: the next shot is taken.
    alice.drv->bot = true;
    bob.drv->bot = true;
    ASSERT_TRUE(run_until([&] { return alice.drv->results_seen > seq; }));
}
