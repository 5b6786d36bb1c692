// Matches: the start, shots refereed on the worker threads, the shot clock, AI players' turns, the end
// with its record, players who drop out and come back, and the operator's tools.
#include <algorithm>
#include <cmath>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "ai/daruv_skill.h"
#include "rules/shot_road.h"
#include "server/hub.h"
#include "server/referee.h"
#include "server/secrets.h"
#include "shot/cloth_levels.h"
#include "shot/shot_input.h"
#include "shot/stroke_type.h"

namespace asio = boost::asio;

namespace {

using NSM = NetServerMessages;

std::chrono::steady_clock::duration secs(double s) {
    // A negative wait counts as zero, so a timer set with it runs out at once.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(0.0, s)));
}

// The power bar of a speed on the square curve (the AI plays with the default curve).
double bar_of(double speed) { return std::sqrt(std::clamp(speed / ShotInput::BAR_V_MAX, 0.0, 1.0)); }

}  // namespace

Hub::Match* Hub::_match(int id) {
    auto it = _matches.find(id);
    // An ended match stays in the map until its posted erase runs. Treating it as missing here
    // keeps late timers, worker answers and requests from acting on it.
    return it == _matches.end() || it->second->ended ? nullptr : it->second.get();
}

int Hub::_seat_of(const Match& mt, const Player& p) const {
    for (int i = 0; i < 2; ++i)
        if (mt.seats[static_cast<size_t>(i)].player == p.key) return i;
    return -1;
}

void Hub::_to_match(const Match& mt, const Message& m) {
    // The message is encoded once and the same text is shared by both receivers. Seats held by an
    // AI player and people who are away are skipped.
    const auto text = std::make_shared<const std::string>(NetProtocol::encode(m));
    for (const Seat& s : mt.seats)
        if (Player* p = s.player ? _player(s.player) : nullptr; p && p->conn) _send_text(p->conn, text);
}

Hub::Message Hub::_snapshot(const Match& mt, int seat) const {
    NSM::Snapshot s;
    s.id = mt.id;
    s.you = seat;
    s.seq = mt.seq;
    s.settings = mt.settings;
    s.shot_time = mt.shot_time;
    const Seat& other = mt.seats[static_cast<size_t>(1 - seat)];
    s.vs_ai = !other.ai_id.empty();
    s.ai_id = other.ai_id;
    s.break_pending = mt.break_pending;
    if (mt.shot_sec > 0.0 && mt.clock) {
        // The deadline can lie further off than one turn, because it includes the time the last
        // shot is shown. With a 40 second clock and 6 seconds of showing, 46 seconds are left, and
        // the clamp reports 40.
        const double left = std::chrono::duration<double>(mt.deadline - Clock::now()).count();
        s.time_left = std::clamp(left, 0.0, mt.shot_sec);
    }
    s.cloth = mt.cloth;
    s.state = mt.state;
    s.balls = mt.balls;
    s.away = mt.away;
    return NSM::snapshot(s);
}

void Hub::_send_match_start(Match& mt, int seat, bool resume) {
    const Seat& s = mt.seats[static_cast<size_t>(seat)];
    if (Player* p = s.player ? _player(s.player) : nullptr)
        _send_to(*p, NSM::match_start(_snapshot(mt, seat), resume));
}

void Hub::_start_match(Room& r) {
    auto mt = std::make_unique<Match>();
    mt->id = static_cast<int>(_next_match++);
    mt->room = r.id;
    // Who breaks is drawn.
    const int first = static_cast<int>(Secrets::uniform(2));
    // Match seat 0 is the one drawn to break, so a match seat may differ from the same person's
    // seat in the room. Look seats up with _seat_of rather than through the room.
    mt->seats[0] = r.seats[static_cast<size_t>(first)];
    mt->seats[1] = r.seats[static_cast<size_t>(1 - first)];
    for (size_t i = 0; i < 2; ++i) mt->names[i] = _seat_name(mt->seats[i]);
    mt->settings = r.settings;
    mt->cloth = ClothLevels::level_for_name(r.settings.cloth);
    mt->shot_time = r.settings.shot_time;
    // The option replaces the length of a clock but does not switch one on. With a room setting of
    // 40 and an option of 2, the turn runs out after 2 seconds while the players are told 40; with
    // a setting of 0 there is no clock.
    mt->shot_sec =
        r.settings.shot_time > 0 ? (_o.shot_clock_sec > 0.0 ? _o.shot_clock_sec : r.settings.shot_time) : 0.0;
    mt->state = MatchState::create(r.settings.target, mt->names, {0, 1});
    mt->balls = ShotRoad::rack(0, 1.0);
    mt->clock = std::make_unique<asio::steady_timer>(_strand);
    mt->ai_timer = std::make_unique<asio::steady_timer>(_strand);
    for (size_t i = 0; i < 2; ++i) {
        const Seat& s = mt->seats[i];
        if (!s.ai_id.empty()) {
            const AiPersona persona = AiPlayers::get_by_id(s.ai_id);
            mt->brain =
                std::make_shared<AiBrain>(AiBrain::PRO, static_cast<int64_t>(Secrets::uniform(1u << 30)));
            double target = persona.avg;
            // A negative average marks the persona without a fixed strength. Its target is
            // estimated from the opponent's games and average; an opponent with no games, or one
            // who is not a person, leaves the info empty.
            if (target < 0.0) {
                // The default persona plays as well as the person in front of it.
                const Seat& o = mt->seats[1 - i];
                const Player* op = o.player ? _player(o.player) : nullptr;
                DaruvSkill::Info info;
                if (op && op->profile.games > 0) {
                    info["n"] = op->profile.games;
                    info["avg"] = op->profile.average;
                }
                target = DaruvSkill::match_target(DaruvSkill::estimate(info), &mt->brain->rng);
            }
            mt->ai_target = target;
            DaruvSkill::apply(*mt->brain, target, _o.ai_think_ms);
            // These two counts are taken back in _end_match, once for each AI seat, so a match
            // must end through it for them to stay right.
            ++_ai_games[s.ai_id];
            ++_ai_matches;
        } else if (Player* p = _player(s.player)) {
            p->match = mt->id;
            p->missed_end.reset();
        }
    }
    r.match = mt->id;
    // The reference is taken before the pointer moves into the map and stays valid, since the
    // Match itself does not move. It must be in the map before _after_turn, because the timers
    // find the match by its id.
    Match& m = *mt;
    _matches.emplace(m.id, std::move(mt));
    matches_running.store(static_cast<int>(_matches.size()));
    // The first turn's clock runs before the snapshots go out, so they carry its time left.
    _after_turn(m, 0.0);
    for (int i = 0; i < 2; ++i) _send_match_start(m, i, false);
    _room_changed(r);
    _people_dirty();
}

// ---------------------------------------------------------------------------------------------
// Shots

void Hub::_shot_error(uint64_t conn, Match& mt, const std::string& msg) {
    Conn* c = _conn(conn);
    const int seat = c && c->player ? _seat_of(mt, *c->player) : -1;
    std::optional<Message> snap;
    // The sender gets the table as the server holds it along with the refusal, so its client can
    // fall back to it. A connection without a seat in this match gets the error alone.
    if (seat >= 0) snap = _snapshot(mt, seat);
    _send(conn, NSM::error("bad_shot", "shot", msg, snap));
}

void Hub::_shot(uint64_t id, Player& p, const Value& m) {
    Match* mt = p.match ? _match(p.match) : nullptr;
    if (!mt) {
        _error(id, "no_match", "shot", "경기 중이 아니에요");
        return;
    }
    const int seat = _seat_of(*mt, p);
    const Referee::ShotAsk ask = Referee::read_shot(m);
    // A shot whose number cannot be read is refused first, because the checks below compare that
    // number. Other faults in the message wait until the turn and the number are known to fit.
    if (ask.seq < 0) return _shot_error(id, *mt, ask.error);
    // This comes before the turn checks so that a shot that crossed with the timeout gets the true
    // reason. If turn 7 runs out, late_seq is 7 and seq moves to 8; the same seat's shot 7 would
    // otherwise be told that it is the opponent's turn.
    if (ask.seq == mt->late_seq && seat == mt->late_by)
        return _shot_error(id, *mt, "샷 시간이 지나 차례가 넘어갔어요");
    if (mt->pending) return _shot_error(id, *mt, "앞 샷을 처리하는 중이에요");
    if (mt->state.over) return _shot_error(id, *mt, "경기가 끝났어요");
    if (mt->state.current != seat) return _shot_error(id, *mt, "지금은 상대 차례예요");
    if (ask.seq != mt->seq) return _shot_error(id, *mt, "샷 순서가 맞지 않아요");
    if (!ask.error.empty()) return _shot_error(id, *mt, ask.error);
    _play(*mt, seat, ask.input, ask.break_side);
}

void Hub::_play(Match& mt, int seat, const NSM::Input& in, std::optional<double> side) {
    // The clock stops when the shot is accepted, so the time the simulation takes is not charged
    // to the shooter.
    _clock_stop(mt);
    // The position is saved before anything changes, for the operator's undo. At 64 entries the
    // oldest one is dropped for the new one.
    mt.history.push_back(Undo{mt.balls, mt.state, mt.break_pending});
    if (mt.history.size() > 64) mt.history.erase(mt.history.begin());
    const bool brk = mt.break_pending;
    std::vector<BallState> before = mt.balls;
    // A break is played from a fresh rack on the side the shooter chose, or 1.0 when none was
    // given. mt.balls stays as it was until the result comes back.
    if (brk) before = ShotRoad::rack(mt.state.cue_ball_ids[static_cast<size_t>(seat)], side.value_or(1.0));
    // While this is set, further shots, the timeout, AI thinking and the undo are all held off, so
    // the table cannot change under the simulation.
    mt.pending = true;
    mt.pending_by = seat;
    // Cancelling a timer cannot call back a handler that is already queued. Such a handler still
    // carries the old number and drops out when it compares it with this one.
    const uint64_t gen = ++mt.gen;
    const int id = mt.id, seq = mt.seq, cloth = mt.cloth, shot_time = mt.shot_time;
    const MatchState state = mt.state;
    asio::post(_work_pool,
               [this, id, seq, seat, gen, cloth, shot_time, brk, in, before = std::move(before), state] {
                   // The result is also encoded here, on the worker thread, which keeps that work
                   // off the hub strand. The job has copies of the balls and the state and does
                   // not touch the Match.
                   ShotOutcome o = ShotRoad::play(before, state, brk, cloth, in.shot);
                   auto text = std::make_shared<const std::string>(NetProtocol::encode(NSM::shot_result(
                       id, seq, seat, shot_time, in, o.before, o.result, o.after, o.verdict, o.state)));
                   const double duration = o.result.duration;
                   _on_hub([this, id, gen, text, after = std::move(o.after), verdict = std::move(o.verdict),
                            st = o.state, duration, seat]() mutable {
                       // A match that ended meanwhile has told the shooter already (_end_match).
                       Match* mt = _match(id);
                       // The job holds the id and not a pointer, because the match may have been
                       // erased meanwhile. If the number was 10 before the shot, it is 11 here
                       // while nothing else has happened; an end in between makes it 12 and the
                       // result is dropped.
                       if (!mt || mt->gen != gen) return;
                       mt->pending = false;
                       mt->balls = std::move(after);
                       mt->state = st;
                       // The text sent below was encoded with the old seq, the number of the shot
                       // itself; the next shot must carry the new one.
                       ++mt->seq;
                       mt->break_pending = false;
                       mt->has_last = true;
                       mt->last_verdict = verdict;
                       mt->last_by = seat;
                       // The number moves on before _after_turn, so the timer started there
                       // captures the new one.
                       ++mt->gen;
                       for (const Seat& s : mt->seats)
                           if (Player* p = s.player ? _player(s.player) : nullptr; p && p->conn)
                               _send_text(p->conn, text);
                       if (mt->state.over) {
                           _end_match(*mt, mt->state.winner(), "경기 끝", "경기 끝", true);
                           return;
                       }
                       // The next turn begins after the shot has been shown: a shot of 6 seconds
                       // with a margin of 1 second holds the clock, or the AI player's thinking,
                       // back by 7 seconds.
                       _after_turn(*mt, duration + _o.turn_margin_sec);
                   });
               });
}

void Hub::_after_turn(Match& mt, double show_sec) {
    // An AI seat gets a timer that starts its thinking and no shot clock; a person's seat gets the
    // clock.
    const Seat& s = mt.seats[static_cast<size_t>(std::clamp(mt.state.current, 0, 1))];
    if (!s.ai_id.empty()) _ai_turn(mt, show_sec);
    else _clock_start(mt, show_sec);
}

void Hub::_clock_start(Match& mt, double wait_sec) {
    if (mt.shot_sec <= 0.0) return;
    // The waiting time is added to the turn, so a wait of 0.5 and a clock of 40 run out after 40.5
    // seconds.
    mt.deadline = Clock::now() + secs(wait_sec + mt.shot_sec);
    mt.clock->expires_at(mt.deadline);
    // The handler takes the id and the number by value. A reference to the match could outlive it,
    // while _timeout looks the match up again and checks both.
    const int id = mt.id;
    const uint64_t gen = mt.gen;
    mt.clock->async_wait([this, id, gen](const boost::system::error_code& ec) {
        if (!ec) _timeout(id, gen);
    });
}

void Hub::_clock_stop(Match& mt) {
    if (mt.clock) mt.clock->cancel();
    // The deadline is put a full turn ahead so that a snapshot taken while no clock runs shows the
    // whole time rather than what was left of the old turn.
    mt.deadline = Clock::now() + secs(mt.shot_sec);
}

void Hub::_timeout(int match, uint64_t gen) {
    Match* mt = _match(match);
    // The timer may have run out just as a shot was accepted. The shot then wins: _play has moved
    // the number on and set pending, and the timeout is ignored.
    if (!mt || mt->gen != gen || mt->pending || mt->state.over) return;
    const int seat = std::clamp(mt->state.current, 0, 1);
    if (!mt->seats[static_cast<size_t>(seat)].ai_id.empty()) return;
    // A turn that ran out is saved like a shot, so the operator's undo can give it back.
    mt->history.push_back(Undo{mt->balls, mt->state, mt->break_pending});
    const ShotVerdict v = ShotRoad::timeout_verdict();
    mt->state.apply(v);
    // The late turn is noted, and the message sent, with the number of the turn that ran out, so
    // both must come before seq moves on. _shot uses the pair to explain a shot that arrives too
    // late.
    mt->late_seq = mt->seq;
    mt->late_by = seat;
    _to_match(*mt, NSM::turn_timeout(mt->id, mt->seq, seat, v, mt->state));
    ++mt->seq;
    ++mt->gen;
    if (mt->state.over) {
        _end_match(*mt, mt->state.winner(), "경기 끝", "경기 끝", true);
        return;
    }
    _after_turn(*mt, 0.5);
}

// ---------------------------------------------------------------------------------------------
// AI players

void Hub::_ai_turn(Match& mt, double wait_sec) {
    const int id = mt.id;
    const uint64_t gen = mt.gen;
    // The AI player waits until the last shot has been shown, then starts to think; its thinking
    // time comes on top of this.
    mt.ai_timer->expires_after(secs(wait_sec));
    mt.ai_timer->async_wait([this, id, gen](const boost::system::error_code& ec) {
        if (!ec) _ai_think(id, gen);
    });
}

void Hub::_ai_think(int match, uint64_t gen) {
    Match* mt = _match(match);
    // The brain is used on a worker thread without a lock, so ai_thinking lets just one search run
    // on it at a time.
    if (!mt || mt->gen != gen || mt->pending || mt->ai_thinking || !mt->brain) return;
    const int seat = std::clamp(mt->state.current, 0, 1);
    const int cue = mt->state.cue_ball_ids[static_cast<size_t>(seat)];
    const bool brk = mt->break_pending;
    std::vector<BallState> balls = brk ? ShotRoad::rack(cue, 1.0) : mt->balls;
    mt->ai_thinking = true;
    // The job shares ownership of the brain, which keeps it alive if the match ends and is erased
    // during the search.
    std::shared_ptr<AiBrain> brain = mt->brain;
    auto params = ShotRoad::params(mt->cloth);
    asio::post(_work_pool, [this, match, gen, brain, balls = std::move(balls), cue, brk, params, seat] {
        brain->break_shot = brk;
        const ShotPlan plan = brain->think(balls, cue, params, 0);
        // The search gives the shot the AI player means to play; with_error turns it into the one
        // it does play, and that one goes to the referee.
        const ShotPlan played = brain->with_error(plan);
        _on_hub([this, match, gen, played, seat] {
            Match* mt = _match(match);
            if (!mt) return;
            // The flag is cleared before the answer is judged. If an outdated answer returned
            // first, the flag would stay set and this AI player could not think again.
            mt->ai_thinking = false;
            if (mt->gen != gen || mt->pending || mt->state.current != seat) return;
            // The plan as struck, kept inside the input rules of a shot message.
            NSM::Input in;
            in.shot = played.shot();
            in.shot.stroke = StrokeType::clamp_kind(in.shot.stroke);
            in.shot.speed = std::clamp(in.shot.speed, 0.05, NetProtocol::SPEED_MAX);
            in.shot.side = std::clamp(in.shot.side, -NetProtocol::TIP_MAX, NetProtocol::TIP_MAX);
            in.shot.vert = std::clamp(in.shot.vert, -NetProtocol::TIP_MAX, NetProtocol::TIP_MAX);
            in.shot.elevation_deg = std::clamp(in.shot.elevation_deg, 0.0, NetProtocol::ELEV_MAX);
            // The bar follows from the speed after its clamp, so the two agree: a quarter of
            // BAR_V_MAX gives 0.5.
            in.power = bar_of(in.shot.speed);
            // The side is 1.0, the same as in the rack the search was given, so a break is played
            // on the table it was planned for.
            _play(*mt, seat, in, 1.0);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// The end

void Hub::_resign(uint64_t id, Player& p) {
    Match* mt = p.match ? _match(p.match) : nullptr;
    if (!mt) {
        _error(id, "no_match", "resign", "경기 중이 아니에요");
        return;
    }
    const int seat = _seat_of(*mt, p);
    // A match given up is recorded with the scores as they stand, and the other seat wins whatever
    // the score.
    _end_match(*mt, 1 - seat, "상대가 기권했어요", "기권", true);
}

void Hub::_forfeit(Match& mt, int seat, const std::string& why) {
    _end_match(mt, 1 - seat, why, "기권", true);
}

void Hub::_end_match(Match& mt, int winner, const std::string& reason_win, const std::string& reason_lose,
                     bool record) {
    // The first end counts. A second call, such as a player leaving after resigning, changes
    // nothing and records nothing twice.
    if (mt.ended) return;
    mt.ended = true;
    ++mt.gen;
    if (mt.pending) {
        // The shot being simulated will not be played: its shooter hears so before the end.
        mt.pending = false;
        const Seat& s = mt.seats[static_cast<size_t>(std::clamp(mt.pending_by, 0, 1))];
        if (Player* p = s.player ? _player(s.player) : nullptr; p && p->conn)
            _send(p->conn, NSM::error("match_over", "shot", "경기가 끝나 이 샷은 치지 않았어요"));
    }
    if (mt.clock) mt.clock->cancel();
    if (mt.ai_timer) mt.ai_timer->cancel();
    // A search may be running on a worker thread at this moment; the flag asks it to give up
    // early, and its answer is dropped because _match no longer finds the match.
    if (mt.brain) mt.brain->cancel.store(true);
    const int id = mt.id;
    // The state is copied because the match is erased before the database answers.
    const MatchState state = mt.state;
    std::vector<Store::GameSide> sides;
    std::array<uint64_t, 2> keys{0, 0};
    std::array<std::string, 2> reasons;
    for (int i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        const Seat& s = mt.seats[k];
        const Seat& o = mt.seats[1 - k];
        // A winner below 0 is a draw, and both seats then get reason_win.
        reasons[k] = winner < 0 || winner == i ? reason_win : reason_lose;
        if (!s.ai_id.empty()) {
            if (--_ai_games[s.ai_id] <= 0) _ai_games.erase(s.ai_id);
            --_ai_matches;
            continue;
        }
        // The key is kept for guests and unrecorded matches too, since those players must still
        // hear of the end; the checks below only decide who gets a row in the record.
        keys[k] = s.player;
        Player* p = _player(s.player);
        // The player is freed at once, without waiting for the database, and only if still tied to
        // this match.
        if (p && p->match == id) p->match = 0;
        if (!record || !p || !p->account_id) continue;
        Store::GameSide g;
        g.account_id = p->account_id;
        g.points = state.scores[k];
        g.innings = state.innings[k];
        g.high_run = state.high_run[k];
        g.result = winner < 0 ? "무" : winner == i ? "승" : "패";
        g.ai = o.ai_id.empty() ? "" : AiPlayers::name_of(o.ai_id);
        if (Player* q = o.player ? _player(o.player) : nullptr) g.opponent_id = q->account_id;
        sides.push_back(g);
    }
    if (Room* r = _room(mt.room); r && r->match == id) {
        r->match = 0;
        _room_changed(*r);
    }
    _people_dirty();
    // The record is gone from the table at once; what is in flight for it sees `ended` or no match.
    asio::post(_strand, [this, id] {
        // The erase is posted and not done on the spot because callers up the stack still hold a
        // reference to the match; it stays valid until the running handler returns.
        _matches.erase(id);
        matches_running.store(static_cast<int>(_matches.size()));
    });
    const auto tell = [this, id, state, winner, reasons, keys](
                          const std::array<std::optional<NSM::Profile>, 2>& prof, bool recorded) {
        for (size_t k = 0; k < 2; ++k) {
            // The players are looked up again, because the database may answer after one of them
            // has left. Whoever is away gets the encoded end stored in missed_end.
            Player* p = keys[k] ? _player(keys[k]) : nullptr;
            if (!p) continue;
            if (prof[k]) p->profile = *prof[k];
            const std::optional<Message> pm =
                prof[k] ? std::optional<Message>(NSM::profile(*prof[k])) : std::nullopt;
            // The players learn that this match is missing from their record.
            const std::string reason = recorded ? reasons[k] : reasons[k] + " · 기록을 저장하지 못했어요";
            const Message m = NSM::match_end(id, state, winner, reason, pm);
            if (p->conn) _send_to(*p, m);
            else p->missed_end = NetProtocol::encode(m);
        }
    };
    if (sides.empty()) {
        // With nobody to record there is nothing to wait for. Passing true keeps the note about a
        // failed save out of the reason.
        tell({}, true);
        return;
    }
    std::array<int64_t, 2> accounts{0, 0};
    // The account ids are copied out here, since the database thread must not read the players,
    // which belong to the hub strand.
    for (size_t k = 0; k < 2; ++k)
        if (Player* p = keys[k] ? _player(keys[k]) : nullptr) accounts[k] = p->account_id;
    _db.post([this, id, sides, accounts, tell](Store& s) {
        const int64_t ended = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        // The match is written before the profiles are read, so the figures sent with the end
        // already include it.
        const bool ok = s.record_match(id, ended, sides);
        const std::string why = ok ? std::string() : s.error();
        std::array<std::optional<NSM::Profile>, 2> prof;
        for (size_t k = 0; k < 2; ++k)
            if (accounts[k] > 0)
                if (auto a = s.find_id(accounts[k])) {
                    NSM::Profile got = s.profile(*a);
                    if (!s.failed()) prof[k] = std::move(got);  // else the profile held so far stays
                }
        _on_hub([this, ok, why, id, tell, prof] {
            if (!ok) _log("[서버] 경기 " + std::to_string(id) + " 기록을 저장하지 못함: " + why);
            tell(prof, ok);
        });
    });
}

void Hub::_away(Player& p) {
    Match* mt = p.match ? _match(p.match) : nullptr;
    if (!mt) return;
    const int seat = _seat_of(*mt, p);
    if (seat < 0) return;
    // Only the grace timer starts here. The shot clock is left alone, so a turn can still run out
    // while the player is away.
    mt->away[static_cast<size_t>(seat)] = true;
    const Seat& other = mt->seats[static_cast<size_t>(1 - seat)];
    if (Player* o = other.player ? _player(other.player) : nullptr) _send_to(*o, NSM::opponent_away());
    p.grace = std::make_unique<asio::steady_timer>(_strand);
    p.grace->expires_after(secs(_o.grace_sec));
    // The handler keeps the key, not the player, who may be forgotten before the time is up.
    const uint64_t key = p.key;
    p.grace->async_wait([this, key](const boost::system::error_code& ec) {
        if (!ec) _grace_over(key);
    });
    _people_dirty();
}

void Hub::_grace_over(uint64_t key) {
    Player* p = _player(key);
    // A player who is connected again is left alone, even if the timer ran out just before the
    // return and its handler was already queued.
    if (!p || p->conn) return;
    _player_gone(*p, "상대가 돌아오지 않았어요");
}

// ---------------------------------------------------------------------------------------------
// The operator's tools

void Hub::_owner_tool(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "owner_tool", msg);
    };
    if (!p.is_operator) return refuse("not_operator", "운영자만 쓸 수 있어요");
    Match* mt = p.match ? _match(p.match) : nullptr;
    if (!mt) return refuse("no_match", "경기 중이 아니에요");
    const std::string kind = Json::str(m, "kind");
    if (kind == "undo") {
        // The worker's answer would be laid over the restored table, so the undo has to wait until
        // it is in.
        if (mt->pending || mt->ai_thinking) return refuse("busy", "샷을 처리하는 중이에요");
        if (mt->history.empty()) return refuse("nothing", "되돌릴 샷이 없어요");
        // One entry is one turn. Undoing an AI player's shot gives that AI player the turn again,
        // and it will shoot once more; a second undo is needed to get back to the person's shot
        // before it.
        const Undo u = mt->history.back();
        mt->history.pop_back();
        _clock_stop(*mt);
        if (mt->ai_timer) mt->ai_timer->cancel();
        mt->balls = u.balls;
        mt->state = u.state;
        mt->break_pending = u.break_pending;
        ++mt->seq;  // a fresh number: a shot aimed at the undone table cannot land
        ++mt->gen;
        // The note of a late turn belongs to the undone course of play and must not explain later
        // shots.
        mt->late_seq = mt->late_by = -1;
        // The last shot is no longer on the table, so the companion must not talk about it.
        mt->has_last = false;
        // The snapshots go out before the new clock starts. They show a full turn because
        // _clock_stop has just set the deadline one turn ahead.
        for (int i = 0; i < 2; ++i)
            if (Player* q = mt->seats[static_cast<size_t>(i)].player
                                ? _player(mt->seats[static_cast<size_t>(i)].player)
                                : nullptr)
                _send_to(*q, NSM::owner_undo(_snapshot(*mt, i)));
        _after_turn(*mt, 0.5);
        return;
    }
    if (kind == "clear") {
        // An empty list of lines takes the drawn ones off both players' tables.
        _to_match(*mt, NSM::owner_view(mt->id, Message::array()));
        return;
    }
    if (kind != "view") return refuse("bad_field", "요청 값이 잘못됐어요");
    const Json::Value& lines = Json::get(m, "lines");
    if (!lines.is_array() || lines.size() > 16) return refuse("bad_field", "요청 값이 잘못됐어요");
    std::vector<NSM::ExplainLine> out;
    const auto points = [](const Json::Value& list, size_t cap, std::vector<Vec2>& to) {
        // A missing list is allowed and leaves the target empty. A list that fails halfway may
        // have added points already, but the whole request is then refused and they are thrown
        // away.
        if (list.is_null()) return true;
        if (!list.is_array() || list.size() > cap) return false;
        for (const auto& e : list) {
            if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_number()) return false;
            const double x = e[0].get<double>(), y = e[1].get<double>();
            // Coordinates from -10 to 10 are accepted, the ends included: 10.0 passes and 10.1
            // does not.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 10.0 || std::fabs(y) > 10.0)
                return false;
            to.emplace_back(x, y);
        }
        return true;
    };
    for (const auto& l : lines) {
        NSM::ExplainLine e;
        const std::string k = Json::str(l, "kind", "cue");
        if (!l.is_object() || (k != "cue" && k != "obj" && k != "plan"))
            return refuse("bad_field", "요청 값이 잘못됐어요");
        e.kind = k;
        // A line may carry up to 400 points and 50 number positions, so a full request of 16 lines
        // holds at most 6400 points.
        if (!points(Json::get(l, "pts"), 400, e.pts) || !points(Json::get(l, "nums"), 50, e.nums))
            return refuse("bad_field", "요청 값이 잘못됐어요");
        out.push_back(std::move(e));
    }
    // Nothing is sent until every line has passed, so the players do not see half a drawing.
    _to_match(*mt, NSM::owner_view(mt->id, NSM::explain_lines(out)));
}
