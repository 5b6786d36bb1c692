// Matches over loopback: a whole match to its end with the record kept (or the players told it was not),
// a match against an AI player, refused shots, a shot in flight when the match ends, the shot clock, a
// player who drops out and comes back, and the operator's tools.
#include "server/store.h"
#include "server/tests/db_tamper.h"
#include "server/tests/server_fixture.h"

namespace {

// Played to a target of one, so one scoring break and one miss from the other seat make a complete
// match. The test follows the record from the match_end message to the stats reply and then to the
// database file.
TEST(ServerMatch, WholeMatchEndsAndIsRecorded) {
    // The scoring break is searched for rather than fixed, so the search can come back empty; the
    // test then stops before a server is started.
    const auto brk = scoring_break();
    ASSERT_TRUE(brk.has_value()) << "no scoring break found";
    TestServer ts;
    Pair p(ts.port());
    p.enter_and_start(1);
    ASSERT_GE(p.seats.a_seat, 0);
    const V snap = p.seats.a_snap;
    EXPECT_EQ(Json::integer(snap, "seq", -1), 0);
    EXPECT_TRUE(Json::boolean(snap, "break_pending", false));
    EXPECT_EQ(Json::get(snap, "balls").size(), 3u);
    RawClient& breaker = p.seat(0);
    RawClient& other = p.seat(1);
    M s = shot(*brk, 0);
    s["break_side"] = 1.0;
    breaker.send(s);
    // Both seats must receive the same result, the shooter included. Each client has its own
    // stream, so the order of the two waits does not matter.
    for (RawClient* c : {&breaker, &other}) {
        auto r = c->wait("shot_result");
        ASSERT_TRUE(r.has_value());
        // The result repeats the number the shot was sent with. The defaults in these checks
        // differ from the expected values, so a missing field fails as well.
        EXPECT_EQ(Json::integer(*r, "seq", -1), 0);
        EXPECT_EQ(Json::integer(*r, "by", -1), 0);
        EXPECT_TRUE(Json::boolean(Json::get(*r, "verdict"), "scored", false));
        const V& res = Json::get(*r, "result");
        EXPECT_GE(Json::integer(res, "nf", 0), 1);
        EXPECT_DOUBLE_EQ(Json::num(res, "dt", 0), 1.0 / 60.0);
        EXPECT_EQ(Json::get(*r, "after").size(), 3u);
        EXPECT_TRUE(Json::boolean(Json::get(*r, "state"), "last_chance", false));
    }
    // The breaker reached the target: the other seat has its equalising inning and misses.
    other.send(shot(miss_shot(), 1));
    // The first shot_result was taken by the wait above, so this one is the answer to the miss,
    // and "by" changes from 0 to 1.
    for (RawClient* c : {&breaker, &other}) {
        auto r = c->wait("shot_result");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(Json::integer(*r, "by", -1), 1);
        auto end = c->wait("match_end");
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(Json::integer(*end, "winner", -2), 0);
        EXPECT_EQ(Json::str(*end, "reason"), "경기 끝");
        EXPECT_TRUE(Json::boolean(Json::get(*end, "state"), "over", false));
        // The profile sent with the end already counts this match, so the record is made before
        // the message is composed.
        EXPECT_EQ(Json::integer(Json::get(*end, "profile"), "games", 0), 1);
    }
    breaker.send(msg("stats"));
    auto st = breaker.wait("stats");
    ASSERT_TRUE(st.has_value());
    const V& rec = Json::get(*st, "stats");
    EXPECT_EQ(Json::integer(rec, "wins", 0), 1);
    // The breaker scored one point in one inning: 1 / 1 = 1.0, with a high run of 1.
    EXPECT_DOUBLE_EQ(Json::num(rec, "average", 0), 1.0);
    EXPECT_EQ(Json::integer(rec, "high_run", 0), 1);
    ASSERT_EQ(Json::get(rec, "recent").size(), 1u);
    EXPECT_EQ(Json::str(Json::get(rec, "recent")[0], "r"), "승");
    // Both back in the room, which no longer plays.
    auto room = other.wait("room");
    ASSERT_TRUE(room.has_value());

    // The record is in the file.
    ts.server.reset();
    // The server has been destroyed by now, so this store reads what reached the file, not what
    // the server held in memory.
    Store store;
    std::string err;
    ASSERT_TRUE(store.open(ts.options.db_path, &err)) << err;
    // Seat 0 won, so the loser is whoever held seat 1. Seats can fall either way, hence the login
    // is worked out from a_seat: 1 means "mina1" lost, 0 means "jisu2" did.
    const auto loser = store.find_login(p.seats.a_seat == 1 ? "mina1" : "jisu2");
    ASSERT_TRUE(loser.has_value());
    const auto prof = store.profile(*loser);
    EXPECT_EQ(prof.losses, 1);
    EXPECT_EQ(prof.games, 1);
}

// Every bad message is sent at the same point of the match, with seat 0 to play and sequence
// number 0 expected. A refusal must leave that point unchanged, or the later cases would fail for
// the wrong reason.
TEST(ServerMatch, RefusedShotsGoToTheShooterAlone) {
    TestServer ts;
    Pair p(ts.port());
    p.enter_and_start(5);
    ASSERT_GE(p.seats.a_seat, 0);
    RawClient& first = p.seat(0);
    RawClient& second = p.seat(1);
    NetServerMessages::Input in = miss_shot();
    struct Case {
        const char* name;
        RawClient* who;
        M message;
    };
    // The fresh match expects number 0, so 3 is refused although the shot itself is the same one
    // that is accepted at the end.
    M wrong_seq = shot(in, 3);
    M bad_speed = shot(in, 0);
    // A proper number but out of range, unlike the two messages below, where a value is absent or
    // has the wrong type.
    bad_speed["speed"] = 40.0;
    M no_elev = shot(in, 0);
    no_elev.erase("elev");
    M text_aim = shot(in, 0);
    text_aim["aim_deg"] = "left";
    // The out-of-turn case carries the right sequence number and a valid shot, so only the
    // sender's seat can be the reason for its refusal.
    const Case cases[] = {
        {"wrong seq", &first, wrong_seq},          {"out of turn", &second, shot(in, 0)},
        {"speed out of range", &first, bad_speed}, {"missing elevation", &first, no_elev},
        {"aim not a number", &first, text_aim},
    };
    for (const Case& c : cases) {
        c.who->send(c.message);
        auto e = c.who->wait("error");
        ASSERT_TRUE(e.has_value()) << c.name;
        EXPECT_EQ(Json::str(*e, "for"), "shot") << c.name;
        EXPECT_FALSE(Json::str(*e, "msg").empty()) << c.name;
        // A refusal carries the match as an object beside the text, so the refused client also
        // receives the current state.
        EXPECT_TRUE(Json::get(*e, "match").is_object()) << c.name;
        RawClient* bystander = c.who == &first ? &second : &first;
        // Proving that nothing arrives takes a real wait, so it is kept to 0.05 s for each case.
        EXPECT_FALSE(bystander->sees("error", 0.05)) << c.name;
    }
    // The loop consumed the earlier error for this message, so it is sent again to compare the
    // exact text, which names the missing field.
    EXPECT_EQ(Json::str(
                  *[&] {
                      first.send(no_elev);
                      return first.wait("error");
                  }(),
                  "msg"),
              "샷 값 'elev' 가 없어요");
    // A good shot still goes through after all that.
    first.send(shot(in, 0));
    // Number 0 is still accepted after six refusals, five in the loop's cases and one above, so a
    // refused shot uses up neither the turn nor its number.
    EXPECT_TRUE(second.wait("shot_result").has_value());
}

TEST(ServerMatch, ShotClockRunsOutAndALateShotIsRefused) {
    TestServer ts([](ServerOptions& o) {
        // This replaces the real length of the turn, while the room still asks for 30. The
        // snapshot below therefore reports a shot_time of 30 but only about 0.25 s left.
        o.shot_clock_sec = 0.25;
        o.turn_margin_sec = 0.05;
    });
    Pair p(ts.port());
    p.enter_and_start(5, 30);
    ASSERT_GE(p.seats.a_seat, 0);
    EXPECT_EQ(Json::integer(p.seats.a_snap, "shot_time", 0), 30);
    // The snapshot of the start carries the first turn's clock, full.
    EXPECT_NEAR(Json::num(p.seats.a_snap, "time_left", -1.0), 0.25, 0.1);
    RawClient& first = p.seat(0);
    RawClient& second = p.seat(1);
    for (RawClient* c : {&first, &second}) {
        auto t = c->wait("turn_timeout", 3.0);
        ASSERT_TRUE(t.has_value());
        // The timeout names the turn that was lost, seq 0 by seat 0, while the state sent with it
        // already has seat 1 to play.
        EXPECT_EQ(Json::integer(*t, "seq", -1), 0);
        EXPECT_EQ(Json::integer(*t, "by", -1), 0);
        EXPECT_EQ(Json::integer(Json::get(*t, "state"), "current", -1), 1);
        EXPECT_FALSE(Json::boolean(Json::get(*t, "verdict"), "scored", true));
    }
    // Number 0 belonged to the turn that ran out. The shooter is told exactly that, rather than
    // given a general refusal about order or turn.
    first.send(shot(miss_shot(), 0));
    auto late = first.wait("error");
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(Json::str(*late, "for"), "shot");
    EXPECT_EQ(Json::str(*late, "msg"), "샷 시간이 지나 차례가 넘어갔어요");
    // Keep this wait short: the second seat's own 0.25 s turn has already begun, and a long pause
    // here would let it run out before the shot below.
    EXPECT_FALSE(second.sees("error", 0.05));
    // The break is still pending for the next seat.
    second.send(shot(miss_shot(), 1));
    auto r = first.wait("shot_result");
    ASSERT_TRUE(r.has_value());
    // The timeout used up number 0 just as a shot would have, so the next accepted shot is number
    // 1.
    EXPECT_EQ(Json::integer(*r, "seq", -1), 1);
}

// The grace period is far longer than the test needs, so the drop must lead to opponent_away and
// not to the end of the match.
TEST(ServerMatch, ReconnectWithinGraceResumesTheMatch) {
    TestServer ts([](ServerOptions& o) { o.grace_sec = 5.0; });
    auto a = std::make_unique<RawClient>(ts.port());
    RawClient b(ts.port());
    // The token returned on entering is what identifies the player on the new connection; login
    // and password are not sent again.
    const std::string token = enter(*a, "mina1", "미나");
    enter(b, "jisu2", "지수");
    TwoSeats seats = start_match(*a, b, 5, 0);
    ASSERT_GE(seats.a_seat, 0);
    const int id = Json::integer(seats.a_snap, "id", -1);
    a->drop();
    EXPECT_TRUE(b.wait("opponent_away").has_value());
    RawClient again(ts.port());
    again.send(resume_msg(token));
    ASSERT_TRUE(again.wait("auth_ok").has_value());
    auto start = again.wait("match_start");
    ASSERT_TRUE(start.has_value());
    // Coming back is announced with another match_start, marked as a resume. The match id and the
    // seat must be the ones from before the drop.
    EXPECT_TRUE(Json::boolean(*start, "resume", false));
    EXPECT_EQ(Json::integer(Json::get(*start, "match"), "id", -1), id);
    EXPECT_EQ(Json::integer(Json::get(*start, "match"), "you", -1), seats.a_seat);
    EXPECT_TRUE(b.wait("opponent_back").has_value());
    // A resumed player goes straight back to the table, so a lobby here would mean the server had
    // placed them in both.
    EXPECT_FALSE(again.sees("lobby", 0.1));
}

// The same drop as in the test above, but nobody returns and the grace of 0.2 s runs out well
// inside the 3 s wait.
TEST(ServerMatch, PlayerWhoStaysAwayLosesTheMatch) {
    TestServer ts([](ServerOptions& o) { o.grace_sec = 0.2; });
    auto a = std::make_unique<RawClient>(ts.port());
    RawClient b(ts.port());
    enter(*a, "mina1", "미나");
    enter(b, "jisu2", "지수");
    TwoSeats seats = start_match(*a, b, 5, 0);
    ASSERT_GE(seats.a_seat, 0);
    a->drop();
    auto end = b.wait("match_end", 3.0);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(Json::integer(*end, "winner", -2), seats.b_seat);
    // The game itself never reached its end, so "over" stays false and the winner comes from the
    // message alone. Code that looks only at the state would miss this kind of end.
    EXPECT_FALSE(Json::boolean(Json::get(*end, "state"), "over", true));
    EXPECT_EQ(Json::str(*end, "reason"), "상대가 돌아오지 않았어요");
}

// Creating the room is enough here: match_start follows with no second client and no room_start.
TEST(ServerMatch, MatchAgainstAnAiPlayer) {
    TestServer ts;
    RawClient a(ts.port());
    enter(a, "mina1", "미나");
    M create = msg("room_create");
    create["title"] = "";
    auto room = open_room(a, create);
    ASSERT_TRUE(room.has_value());
    auto start = a.wait("match_start");
    ASSERT_TRUE(start.has_value());
    const V snap = Json::get(*start, "match");
    EXPECT_TRUE(Json::boolean(snap, "vs_ai", false));
    EXPECT_EQ(Json::str(snap, "ai_id"), "daruv");
    const int me = Json::integer(snap, "you", -1);
    int seq = 0;
    // The person may get either seat. In seat 0 they must break and miss to pass the turn, which
    // uses number 0; in seat 1 the AI player breaks, and seq stays 0.
    if (me == 0) {
        M s = shot(miss_shot(), 0);
        s["break_side"] = -1.0;
        a.send(s);
        auto r = a.wait("shot_result");
        ASSERT_TRUE(r.has_value());
        seq = 1;
    }
    // The AI player takes its turn by itself.
    std::optional<V> ai_shot;
    for (int i = 0; i < 30 && !ai_shot; ++i) {
        auto r = a.wait("shot_result", 5.0);
        ASSERT_TRUE(r.has_value());
        // With two seats, 1 - me is the other one: 0 gives 1 and 1 gives 0. Results by the person
        // are skipped.
        if (Json::integer(*r, "by", -1) == 1 - me) ai_shot = r;
    }
    ASSERT_TRUE(ai_shot.has_value());
    EXPECT_GE(Json::integer(*ai_shot, "seq", -1), seq);
    a.send(msg("resign"));
    auto end = a.wait("match_end");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(Json::integer(*end, "winner", -2), 1 - me);
    EXPECT_EQ(Json::str(*end, "reason"), "기권");
    const V& prof = Json::get(*end, "profile");
    // A match against an AI player enters the person's record too, here as a loss by resignation.
    ASSERT_EQ(Json::get(prof, "recent").size(), 1u);
    EXPECT_EQ(Json::str(Json::get(prof, "recent")[0], "ai"), "zu");
    EXPECT_EQ(Json::str(Json::get(prof, "recent")[0], "r"), "패");
}

TEST(ServerMatch, OwnerToolsAreForOperatorsOnly) {
    TestServer ts;
    Pair p(ts.port());
    // The extra argument is the operator code, and it is the only thing that sets this player
    // apart from the other one.
    enter(p.a, "boss1", "운영자", "op-secret-1");
    enter(p.b, "jisu2", "지수");
    p.seats = start_match(p.a, p.b, 5, 0);
    ASSERT_GE(p.seats.a_seat, 0);
    M undo = msg("owner_tool");
    undo["kind"] = "undo";
    // The sender is a player in this very match, so sitting at the table gives no right to the
    // tools.
    p.b.send(undo);
    auto refused = p.b.wait("error");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(Json::str(*refused, "code"), "not_operator");
    EXPECT_EQ(Json::str(*refused, "for"), "owner_tool");

    RawClient& first = p.seat(0);
    M s = shot(miss_shot(), 0);
    first.send(s);
    // Both results are awaited before the undo, so there is a finished shot to take back. Either
    // player may be in seat 0, so the operator may be undoing the opponent's shot.
    ASSERT_TRUE(p.a.wait("shot_result").has_value());
    ASSERT_TRUE(p.b.wait("shot_result").has_value());
    p.a.send(undo);
    for (RawClient* c : {&p.a, &p.b}) {
        auto u = c->wait("owner_undo");
        ASSERT_TRUE(u.has_value());
        const V& m = Json::get(*u, "match");
        EXPECT_EQ(Json::integer(Json::get(m, "state"), "current", -1), 0);
        EXPECT_TRUE(Json::boolean(m, "break_pending", false));
        // The undo restores the turn and the pending break but does not turn the number back: the
        // shot moved it from 0 to 1 and the undo to 2. A message numbered for the undone position
        // therefore no longer fits.
        EXPECT_EQ(Json::integer(m, "seq", -1), 2);
    }
    M view = msg("owner_tool");
    view["kind"] = "view";
    view["lines"] =
        M::array({{{"kind", "cue"}, {"pts", M::array({M::array({0.1, 0.2}), M::array({0.5, -0.3})})}}});
    p.a.send(view);
    // The lines are sent by one player and must appear at the other, which is the point of the
    // view tool.
    auto v = p.b.wait("owner_view");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(Json::get(*v, "lines").size(), 1u);
}

// A hard break keeps the referee busy for a while, so the end comes while it is being simulated.
M long_break() {
    NetServerMessages::Input in;
    in.shot.aim_deg = 10.0;
    in.shot.speed = 11.5;
    in.shot.side = 0.6;
    in.power = 1.0;
    // Number 0 and a break side fit only the first shot of a fresh match, so each use needs a
    // match of its own.
    M s = shot(in, 0);
    s["break_side"] = 1.0;
    return s;
}

// The index of the first message of type t in a client's log, or -1.
long first_of(RawClient& c, const std::string& t) {
    // The log still holds messages that wait has handed out, which is what allows their order to
    // be compared afterwards.
    const auto types = c.types();
    const auto it = std::find(types.begin(), types.end(), t);
    return it == types.end() ? -1 : it - types.begin();
}

// However the match ends while a shot is being simulated, the shooter hears of the shot before the end,
// and nobody gets a result after it.
TEST(ServerMatch, ShotInFlightIsAnsweredBeforeTheEnd) {
    struct Case {
        const char* name;
        bool by_shooter;  // who ends the match
        const char* how;  // "resign" or "room_leave"
    };
    const Case cases[] = {
        {"shooter resigns", true, "resign"},
        {"opponent resigns", false, "resign"},
        {"opponent leaves the room", false, "room_leave"},
    };
    for (const Case& c : cases) {
        // The outcome depends on timing, so each case runs three times, each time on a new server
        // where the break is still to be played.
        for (int round = 0; round < 3; ++round) {
            TestServer ts;
            Pair p(ts.port());
            ASSERT_TRUE(p.enter_and_start()) << c.name;
            RawClient& shooter = p.seat(0);
            RawClient& other = p.seat(1);
            // Clearing both logs makes the positions found below count from the shot onwards,
            // without anything left from the start of the match.
            shooter.forget();
            other.forget();
            // The shot and the message that ends the match are sent back to back, with no wait
            // between them, so that the end can overtake the simulation.
            shooter.send(long_break());
            (c.by_shooter ? shooter : other).send(msg(c.how));
            for (RawClient* r : {&shooter, &other}) ASSERT_TRUE(r->wait("match_end").has_value()) << c.name;
            const long end = first_of(shooter, "match_end");
            const long result = first_of(shooter, "shot_result");
            long error = -1;
            // The end has already arrived, so a timeout of zero is enough: an error that came
            // before it is in the log by now.
            if (auto e = shooter.wait("error", 0.0)) {
                EXPECT_EQ(Json::str(*e, "for"), "shot") << c.name;
                error = first_of(shooter, "error");
            }
            // Either answer will do, a result or an error, as long as it precedes the end. A log
            // of shot_result, match_end gives 0 < 1 and passes; match_end alone leaves both at -1
            // and fails.
            EXPECT_TRUE((result >= 0 && result < end) || (error >= 0 && error < end))
                << c.name << ": no answer to the shot before the end";
            EXPECT_FALSE(other.sees("error", 0.05)) << c.name;
            // Nothing about the shot follows the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (RawClient* r : {&shooter, &other}) {
                const long late = first_of(*r, "shot_result");
                // A result is optional for both players, so -1 passes; one that is present must
                // stand before the end.
                EXPECT_TRUE(late < 0 || late < first_of(*r, "match_end")) << c.name;
            }
        }
    }
}

// A match whose record cannot be written still ends; both players are told it was not recorded.
TEST(ServerMatch, UnrecordedMatchSaysSo) {
    TestServer ts;
    Pair p(ts.port());
    ASSERT_TRUE(p.enter_and_start());
    // The trigger makes SQLite abort each insert into games while the rest of the database keeps
    // working, so only the writing of the record fails.
    ASSERT_TRUE(DbTamper::exec(ts.options.db_path,
                               "CREATE TRIGGER no_games BEFORE INSERT ON games "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    p.a.send(msg("resign"));
    auto lost = p.a.wait("match_end");
    auto won = p.b.wait("match_end");
    ASSERT_TRUE(lost && won);
    EXPECT_EQ(Json::str(*lost, "reason"), "기권 · 기록을 저장하지 못했어요");
    EXPECT_EQ(Json::str(*won, "reason"), "상대가 기권했어요 · 기록을 저장하지 못했어요");
    // The failed write does not touch the outcome: the winner is still named, but the match is not
    // added to the profile.
    EXPECT_EQ(Json::integer(*won, "winner", -2), p.seats.b_seat);
    EXPECT_EQ(Json::integer(Json::get(*won, "profile"), "games", -1), 0);
    // Once the file takes writes again, the next match is recorded as usual.
    ASSERT_TRUE(DbTamper::exec(ts.options.db_path, "DROP TRIGGER no_games;"));
    ASSERT_TRUE(p.a.wait("room").has_value());
    // Both players are still in the same room after the failed write, so the next match needs no
    // new room and no new join.
    p.a.send(msg("room_start"));
    ASSERT_TRUE(p.a.wait("match_start").has_value());
    ASSERT_TRUE(p.b.wait("match_start").has_value());
    p.b.send(msg("resign"));
    auto end = p.a.wait("match_end");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(Json::str(*end, "reason"), "상대가 기권했어요");
    // The count is 1 and not 2: the match that could not be recorded is not added later.
    EXPECT_EQ(Json::integer(Json::get(*end, "profile"), "games", -1), 1);
}

}  // namespace
