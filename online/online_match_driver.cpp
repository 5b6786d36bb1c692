// The online match driver: snapshot, messages, the queue of results to replay, the own shot, locks,
// shot clock, resignation, the end texts and the automatic player of scripted runs.
#include "online/online_match_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "game/assist_options.h"
#include "game/hud/hud.h"
#include "game/offline/ai_player.h"
#include "online/match_chat.h"
#include "online/online_match_panel.h"
#include "render/table_view.h"

namespace {
constexpr const char* OWN_MARK = "(나)";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string list2(const std::array<int, 2>& a) {
    return "[" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + "]";
}

const char* yes_no(bool b) { return b ? "true" : "false"; }

// Adds child to parent after this frame's processing (dropped when the parent is gone by then).
void add_at_frame_end(Node* parent, std::unique_ptr<Node> child) {
    auto box = std::make_shared<std::unique_ptr<Node>>(std::move(child));
    parent->call_deferred([parent, box] {
        if (*box) parent->add_child(std::move(*box));
    });
}

}  // namespace

OnlineMatchDriver::OnlineMatchDriver() {
    set_name("OnlineMatchDriver");
    break_pending = true;
}

OnlineMatchDriver::~OnlineMatchDriver() = default;

void OnlineMatchDriver::setup(OnlineClient* c, const Json::Value& snapshot) {
    client = c;
    snap = snapshot.is_object() ? snapshot : Json::Value::object();
    std::string why;
    const auto s = NetMessages::MatchSnapshot::from_json(snap, &why);
    if (!why.empty()) NetProtocol::log_drop("match_start", why);
    _id = s.id;
    me = s.you;
    seq = s.seq;
    if (client) {
        // The connection outlives every driver; a call after the driver is gone does nothing.
        std::weak_ptr<void> life = life_token();
        _listen = client->message.connect([this, life](const Json::Value& m) {
            if (!life.expired()) _on_message(m);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Attach and snapshots

void OnlineMatchDriver::attach(GameMain* g) {
    game = g;
    if (!game) return;
    // 1. Online play: no undo, no suggestions, no first screen, no offline opponent.
    game->undo_on = false;
    game->set_suggest_enabled(false);
    if (game->ai) {
        game->ai->dialog_open = false;
        game->ai->vs_ai = false;
    }
    // 2. The room's settings: assists, the clock length; the screen's own clock is off.
    std::string why;
    const auto s = NetMessages::MatchSnapshot::from_json(snap, &why);
    const Json::Value& settings = Json::get(snap, "settings");
    game->set_assist(AssistOptions::from_room(settings.is_object() ? settings : Json::Value::object()));
    shot_time = s.settings.shot_time;
    // The server started the first turn's clock just before it sent the snapshot (whose own time left
    // replaces this below).
    turn_left = shot_time;
    _turn_start = _clock_now;
    game->time_limit_on = false;
    if (game->hud) game->hud->time_total = shot_time;
    // 3-4. The driver is the screen's child already (the screen adds it before calling attach); the
    // match panel joins at the end of the frame.
    auto p = std::make_unique<OnlineMatchPanel>();
    p->drv = this;
    _panel = p.get();
    add_at_frame_end(game, std::move(p));
    // 5. The snapshot.
    if (why.empty()) _apply_snapshot(snap, s);
    // 6. The match chat, only against a person in a room that allows chat.
    if (!s.vs_ai && s.settings.chat) {
        auto c = std::make_unique<MatchChat>();
        c->game = game;
        c->drv = this;
        c->client = client;
        c->guest = guest;
        c->my_nick = my_nick;
        _chat = c.get();
        chat = &c->rects;
        add_at_frame_end(game, std::move(c));
    }
}

void OnlineMatchDriver::_apply_snapshot(const Json::Value& j, const NetMessages::MatchSnapshot& s) {
    // 1. The snapshot, its sequence number and the break.
    snap = j;
    _id = s.id;
    seq = s.seq;
    break_pending = s.break_pending;
    // 2. A clock length of its own, only beside settings.
    if (s.has_settings && s.shot_time >= 0) shot_time = s.shot_time;
    // 3. A clock that goes on from where the server has it now.
    if (s.time_left >= 0.0) {
        turn_left = shot_time > 0 ? std::min(s.time_left, static_cast<double>(shot_time)) : 0.0;
        _turn_start = _clock_now + turn_left - shot_time;
    }
    if (!game) return;
    // 4. The match's cloth (the local simulator only serves previews and owner lines).
    game->cloth_level = s.cloth;
    game->_apply_cloth();
    // 5. The match state with the own name marked.
    game->match_state = s.state;
    _mark_own_name();
    // 6. The balls and the shots done.
    game->balls = s.balls;
    game->shots_done = s.seq;
    // 7. The player's own break is racked on the player's own side; the shot carries that side.
    if (break_pending && s.seq == 0 && game->match_state.current == me && !game->match_state.over)
        game->_new_rack();
    // 8. The table shows them.
    if (game->view) game->view->set_balls(game->balls);
    // 9. The opponent's connection.
    opp_away = s.away[1 - std::clamp(me, 0, 1)];
    // 10. Nothing waits or is queued any more.
    _waiting.reset();
    _waiting_state = Json::Value();
    _waiting_seq = -1;
    _queue.clear();
    _awaiting = false;
}

void OnlineMatchDriver::_mark_own_name() {
    if (!game) return;
    std::string& n = game->match_state.player_names[std::clamp(me, 0, 1)];
    if (!ends_with(n, OWN_MARK)) n += std::string(" ") + OWN_MARK;
}

void OnlineMatchDriver::_back_to_aim() {
    if (game) game->back_to_aim();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool OnlineMatchDriver::my_turn() const {
    if (!game || ended) return false;
    return game->match_state.current == me && !game->match_state.over;
}

std::string OnlineMatchDriver::opponent_name() const {
    const int other = 1 - std::clamp(me, 0, 1);
    const Json::Value& names = Json::get(Json::get(snap, "state"), "names");
    if (names.is_array() && names.size() == 2 && names[other].is_string())
        return names[other].get<std::string>();
    if (!game) return "";
    std::string n = game->match_state.player_names[other];
    const std::string mark = std::string(" ") + OWN_MARK;
    if (ends_with(n, mark)) n.erase(n.size() - mark.size());
    return n;
}

std::string OnlineMatchDriver::lock_reason() const {
    if (!client || !client->is_open())
        return client && client->auto_reconnect ? "서버와 연결이 끊겼어요 — 다시 붙는 중…"
                                                : "서버와 연결이 끊겼어요";
    if (ended || (game && game->match_state.over)) return "경기가 끝났어요";
    if (_awaiting) return "서버 결과 기다리는 중…";
    if (!_queue.empty() || firing) return "샷을 보여 주는 중…";
    if (!my_turn()) return opponent_name() + " 님 차례예요 — 기다려 주세요";
    return "";
}

void OnlineMatchDriver::show_notice(const std::string& text, double secs) {
    notice = text;
    notice_t = secs;
}

int OnlineMatchDriver::_winner() const {
    if (Json::str(end_msg, "t", "") == "match_end") {
        const auto e = NetMessages::MatchEnd::from_json(end_msg);
        if (e.winner >= -1) return e.winner;
    }
    return game ? game->match_state.winner() : -1;
}

std::string OnlineMatchDriver::_reason() const {
    const std::string r = Json::str(end_msg, "reason", "경기 끝");
    return r;
}

std::string OnlineMatchDriver::over_text() const {
    const int w = _winner();
    std::string out = w == -1 ? "비겼어요" : w == me ? "이겼어요!" : "졌어요";
    const std::string reason = _reason();
    if (reason != "경기 끝") out += " (" + reason + ")";
    if (game) {
        const int m = std::clamp(me, 0, 1);
        char buf[48];
        std::snprintf(buf, sizeof buf, "  %d : %d", game->match_state.scores[m],
                      game->match_state.scores[1 - m]);
        out += buf;
    }
    return out;
}

OnlineMatchDriver::ResultInfo OnlineMatchDriver::result_info() const {
    ResultInfo r;
    const int w = _winner();
    r.won = w == -1 ? -1 : w == me ? 1 : 0;
    if (game) {
        const MatchState& ms = game->match_state;
        const int m = std::clamp(me, 0, 1);
        r.me = ms.scores[m];
        r.opp = ms.scores[1 - m];
        r.innings = ms.innings[m];
        r.average = ms.average(m);
        r.high_run = ms.high_run[m];
    }
    const std::string reason = _reason();
    r.reason = reason == "경기 끝" ? "" : reason;
    return r;
}

// ---------------------------------------------------------------------------------------------
// The own shot and the results

void OnlineMatchDriver::on_fire() {
    if (firing || !game) return;
    NetProtocol::Message in = NetProtocol::shot_input(game->input);
    std::optional<double> side;
    if (break_pending) side = game->break_side;
    const bool sent = client && client->send(NetMessages::shot(in, seq, side));
    if (sent) {
        _awaiting = true;
        return;
    }
    _back_to_aim();
    show_notice("서버와 연결이 끊겼어요. 다시 붙으면 쳐 주세요", 3.0);
}

std::optional<ShotResult> OnlineMatchDriver::take_result() {
    std::optional<ShotResult> r = std::move(_waiting);
    _waiting.reset();
    return r;
}

void OnlineMatchDriver::_take_as_waiting(const NetMessages::ShotResultMsg& r) {
    ShotResult res = r.result;
    if (res.frames.empty()) {
        // Nothing to animate: an instant shot that ends where the server says the balls lie.
        ShotFrame f;
        f.t = 0.0;
        f.balls = r.before.size() == 3 ? r.before : (game ? game->balls : std::vector<BallState>{});
        for (const BallState& a : r.after)
            for (BallState& b : f.balls)
                if (b.id == a.id) b = a;
        res.frames.push_back(f);
        res.duration = 0.0;
    }
    _waiting = std::move(res);
    last_verdict = r.verdict;
    _waiting_state = r.state;
    _waiting_seq = r.seq;
}

void OnlineMatchDriver::sync_state() {
    if (!game) return;
    NetProtocol::match_apply_json(game->match_state, _waiting_state);
    _mark_own_name();
    std::string where;
    for (const BallState& b : game->balls) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " %d:(%.6f, %.6f)", b.id, b.pos.x, b.pos.y);
        where += buf;
    }
    std::printf("[온라인] 샷 %d 끝 자리%s · 점수 %s\n", _waiting_seq, where.c_str(),
                list2(game->match_state.scores).c_str());
    std::fflush(stdout);
}

void OnlineMatchDriver::_replay(const NetMessages::ShotResultMsg& r) {
    if (!game) return;
    // 1. The table as it was before the shot.
    if (r.before.size() == 3) game->balls = r.before;
    if (game->view) game->view->set_balls(game->balls);
    // 2. The shooter's input; the drawn cue jumps to it.
    game->input.set_aim_deg(r.shot.aim_deg);
    game->input.set_tip(r.shot.side, r.shot.vert);
    game->input.set_elevation(r.shot.elevation_deg);
    game->input.set_stroke(r.shot.stroke);
    game->input.set_power(r.power);
    game->_disp_deg = game->input.aim_deg;
    // 3-4. The result waits for the stroke that fire starts; fire passes the lock while firing is set.
    _take_as_waiting(r);
    firing = true;
    game->fire(game->input.power);
    firing = false;
}

void OnlineMatchDriver::_apply_timeout(const NetMessages::TurnTimeout& t) {
    if (!game) return;
    last_verdict = t.verdict;
    NetProtocol::match_apply_json(game->match_state, t.state);
    _mark_own_name();
    game->_restore_turn_input();
    game->_preview_dirty = true;
    const std::string who = t.by == me ? std::string("내") : opponent_name() + " 님";
    show_notice(who + " 샷 시간이 지나 차례가 넘어갔어요", 2.5);
}

// ---------------------------------------------------------------------------------------------
// Resigning and leaving

void OnlineMatchDriver::resign() {
    if (ended) return;
    if (_resign_t > 0.0) {
        _resign_t = 0.0;
        notice.clear();
        notice_t = 0.0;
        if (client && client->send(NetMessages::resign())) return;
        // Not sent (the connection is down): the exit confirmation that asked for it still leaves, for
        // the lobby, which says that the resignation did not go out; a member's grace period then runs
        // out on the server.
        resign_unsent = true;
        show_notice("서버와 연결이 끊겨 기권을 보내지 못했어요", 3.0);
        leave_to_lobby();
        return;
    }
    _resign_t = RESIGN_CONFIRM_SEC;
    show_notice("한 번 더 누르면 기권해요", RESIGN_CONFIRM_SEC);
}

bool OnlineMatchDriver::result_shown() const { return ended && game && game->state == GameMain::OVER; }

void OnlineMatchDriver::leave() { leave_requested.emit(); }

void OnlineMatchDriver::leave_to_lobby() {
    to_lobby = true;
    leave_requested.emit();
}

// ---------------------------------------------------------------------------------------------
// Messages

void OnlineMatchDriver::_on_message(const Json::Value& m) {
    if (!game) return;
    const std::string t = Json::str(m, "t", "");
    if (t == "shot_result") _on_shot_result(m);
    else if (t == "match_start") _on_match_start(m);
    else if (t == "owner_undo") _on_owner_undo(m);
    else if (t == "owner_view") _on_owner_view(m);
    else if (t == "match_end") _on_match_end(m);
    else if (t == "error") _on_error(m);
    else if (t == "turn_timeout") _on_turn_timeout(m);
    else if (t == "opponent_away") opp_away = true;
    else if (t == "opponent_back") {
        opp_away = false;
        show_notice("상대가 돌아왔어요", 2.0);
    }
}

void OnlineMatchDriver::_on_shot_result(const Json::Value& m) {
    std::string why;
    const auto r = NetMessages::ShotResultMsg::from_json(m, &why);
    if (!why.empty()) {
        NetProtocol::log_drop("shot_result", why);
        return;
    }
    if (r.match != _id) return;
    game->remote_lines.clear();
    break_pending = false;
    seq = r.seq + 1;
    results_seen += 1;
    if (r.shot_time >= 0) shot_time = r.shot_time;
    // The server starts the next turn's clock once the shot has had its playing time and the margin
    // after it, counted from now, however long this screen still takes to show it and what is queued.
    _turn_start = _clock_now + std::max(0.0, r.result.duration) + TURN_MARGIN_SEC;
    if (r.by == me && _awaiting) {
        _awaiting = false;
        _take_as_waiting(r);
        return;
    }
    Queued q;
    q.result = r;
    _queue.push_back(std::move(q));
}

void OnlineMatchDriver::_on_match_start(const Json::Value& m) {
    std::string why;
    const auto s = NetMessages::MatchStart::from_json(m, &why);
    if (!why.empty()) {
        NetProtocol::log_drop("match_start", why);
        return;
    }
    if (!s.resume || s.match.id != _id) return;
    _apply_snapshot(Json::get(m, "match"), s.match);
    _back_to_aim();
    show_notice("다시 연결됐어요", 2.0);
}

void OnlineMatchDriver::_on_owner_undo(const Json::Value& m) {
    std::string why;
    const Json::Value& j = Json::get(m, "match");
    const auto s = NetMessages::MatchSnapshot::from_json(j, &why);
    if (!why.empty()) {
        NetProtocol::log_drop("owner_undo", why);
        return;
    }
    if (s.id < 0 || s.id != _id) return;
    _apply_snapshot(j, s);
    game->remote_lines.clear();
    _back_to_aim();
}

void OnlineMatchDriver::_on_owner_view(const Json::Value& m) {
    const auto v = NetMessages::OwnerView::from_json(m);
    if (v.match < 0 || v.match != _id) return;
    game->remote_lines = GameMain::lines_from_json(v.lines);
}

void OnlineMatchDriver::_on_match_end(const Json::Value& m) {
    std::string why;
    const auto e = NetMessages::MatchEnd::from_json(m, &why);
    if (!why.empty()) {
        NetProtocol::log_drop("match_end", why);
        return;
    }
    if (e.match != _id) return;
    ended = true;
    end_msg = m;
    notice.clear();
    notice_t = 0.0;
    _resign_t = 0.0;
    if (!e.over) game->match_state.over = true;
    // The other player left or resigned while the own shot was on its way: no result will come, so
    // the cue leaves the ball and the end follows from aiming, as after a played shot.
    if (_awaiting) {
        _awaiting = false;
        _back_to_aim();
    }
}

void OnlineMatchDriver::_on_error(const Json::Value& m) {
    if (Json::str(m, "for", "") != "shot") return;
    std::string why;
    const auto e = NetMessages::Error::from_json(m, &why);
    if (!why.empty()) NetProtocol::log_drop("error", why);
    _awaiting = false;
    if (e.has_match) _apply_snapshot(Json::get(m, "match"), e.match);
    _back_to_aim();
    show_notice(e.msg.value_or("샷이 받아들여지지 않았어요"), 3.0);
}

void OnlineMatchDriver::_on_turn_timeout(const Json::Value& m) {
    std::string why;
    const auto t = NetMessages::TurnTimeout::from_json(m, &why);
    if (!why.empty()) {
        NetProtocol::log_drop("turn_timeout", why);
        return;
    }
    if (t.match != _id) return;
    seq = t.seq + 1;
    _awaiting = false;
    _turn_start = _clock_now + TIMEOUT_GAP_SEC;
    Queued q;
    q.timeout = true;
    q.turn = t;
    _queue.push_back(std::move(q));
}

// ---------------------------------------------------------------------------------------------
// Per frame

void OnlineMatchDriver::process(double dt) {
    if (!game) return;
    // 1. Countdowns.
    _clock_now += dt;
    notice_t = std::max(0.0, notice_t - dt);
    _resign_t = std::max(0.0, _resign_t - dt);
    // 2. The lock line.
    _lock_log();
    // 3. The next queued message, once the screen is aiming again; the end once all is shown.
    if (game->state == GameMain::AIM && !_queue.empty() && !_waiting) {
        Queued q = std::move(_queue.front());
        _queue.pop_front();
        if (q.timeout) _apply_timeout(q.turn);
        else _replay(q.result);
    } else if (ended && game->state == GameMain::AIM && _queue.empty()) {
        game->enter_over();
    }
    // 4. The shot clock.
    _shot_clock();
    // 5. After the end the result window speaks, not the HUD's message line.
    if (ended && game->state == GameMain::OVER && game->hud) {
        Hud* h = game->hud;
        // The HUD shows its message on the band line: that goes too.
        if (!h->message.empty() && h->band_text == h->message) {
            h->band_text.clear();
            h->band_t = 0.0;
        }
        h->message.clear();
        h->message_t = 0.0;
    }
    // 6. The automatic player.
    _bot_step(dt);
}

void OnlineMatchDriver::_lock_log() {
    char buf[192];
    std::snprintf(buf, sizeof buf, "차례=%s 결과기다림=%s 남은상대샷=%d 연결=%s 끝=%s 상태=%d",
                  my_turn() ? "나" : "상대", yes_no(_awaiting), queued(), yes_no(client && client->is_open()),
                  yes_no(ended), game->state);
    if (_last_lock_line == buf) return;
    _last_lock_line = buf;
    const std::string why = lock_reason();
    const std::string head = why.empty() ? std::string("풀림") : "걸림(" + why + ")";
    std::printf("[온라인] 잠금 %s · %s\n", head.c_str(), buf);
    std::fflush(stdout);
}

void OnlineMatchDriver::_shot_clock() {
    if (shot_time <= 0 || ended) {
        game->time_left = 0.0;
        if (game->hud) game->hud->time_total = 0.0;
        return;
    }
    if (game->hud) game->hud->time_total = shot_time;
    // The server's clock: full until the turn's start, then running down, whatever the screen still
    // shows; it stands while the server takes the own shot.
    if (!_awaiting)
        turn_left = std::clamp(_turn_start + shot_time - _clock_now, 0.0, static_cast<double>(shot_time));
    game->time_left = turn_left;
}

void OnlineMatchDriver::_bot_step(double dt) {
    if (!bot) return;
    if (!(my_turn() && !game->input_locked() && game->state == GameMain::AIM)) {
        _bot_t = 0.0;
        return;
    }
    _bot_t += dt;
    if (_bot_t <= BOT_WAIT_SEC) return;
    _bot_t = 0.0;
    if (resign_after > 0 && results_seen >= resign_after) {
        resign();
        resign();
        return;
    }
    _bot_shot();
}

void OnlineMatchDriver::_bot_shot() {
    const std::vector<int> ids = game->object_ids();
    const BallState* cue = game->ball_by_id(game->cue_id());
    if (ids.size() < 2 || !cue) return;
    const BallState* target = game->ball_by_id(ids[static_cast<size_t>(results_seen % 2)]);
    if (!target) return;
    const double deg =
        std::atan2(target->pos.y - cue->pos.y, target->pos.x - cue->pos.x) * 180.0 / std::numbers::pi;
    game->input.set_aim_deg(deg + 2.0);
    game->input.set_tip(0.2, 0.2);
    game->fire(0.55);
}
