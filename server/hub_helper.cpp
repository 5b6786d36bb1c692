// The companion: quick questions and typed questions answered from the game's own lines for it, with a
// shot search on the asker's table; its status (resting, owner mode) and the operator's mode switch.
#include <algorithm>
#include <cmath>

#include "ai/ai_brain.h"
#include "ai/ai_players.h"
#include "ai/daruv_lines.h"
#include "rules/shot_road.h"
#include "server/hub.h"
#include "shot/shot_input.h"

namespace asio = boost::asio;

namespace {

using NSM = NetServerMessages;

// The power bar of a planning power on the asker's curve.
double plan_bar(double plan_power, bool linear) {
    // The planning power is turned into a speed first, and the bar is then read back from that
    // speed on the asker's own curve. On the square curve the speed grows with the square of the
    // bar, hence the root: a quarter of BAR_V_MAX is 0.5 there and 0.25 on the linear one.
    const double v = ShotInput::speed_for_power(plan_power);
    const double f = std::clamp(v / ShotInput::BAR_V_MAX, 0.0, 1.0);
    return linear ? f : std::sqrt(f);
}

// Which quick question a typed text asks, or -1 when none.
int question_of(const std::string& text) {
    const auto has = [&](const char* w) { return text.find(w) != std::string::npos; };
    // The order of the tests decides a text that holds several of these words: "힘을 어떻게" stops at
    // POWER and does not get to LAYOUT. The words are found anywhere in the text, also inside
    // longer words.
    if (has("당점")) return DaruvLines::TIP;
    if (has("힘") || has("세기")) return DaruvLines::POWER;
    if (has("방금") || has("어땠")) return DaruvLines::LAST_SHOT;
    if (has("어떻게") || has("배치") || has("쳐")) return DaruvLines::LAYOUT;
    return -1;
}

const char* CHAT_REPLY =
    "그 이야기는 아직 어려워요. 배치·당점·힘·방금 샷을 물어봐 주시면 바로 답해 드릴게요.";

}  // namespace

bool Hub::_owner_mode() const {
    // The mode is worked out anew from the players with a connection, so an operator who drops out
    // stops counting even though helper_mode stays set on the player.
    for (const auto& [k, p] : _players)
        if (p->conn && p->is_operator && p->helper_mode == "owner") return true;
    return false;
}

Hub::Message Hub::_helper_status() const { return NSM::helper_status(false, _owner_mode()); }

void Hub::_helper_status_changed() {
    const bool now = _owner_mode();
    // The new status goes out only when it differs from the last one sent. With two operators in
    // owner mode, one of them switching back leaves it true and sends nothing.
    if (now == _owner_was) return;
    _owner_was = now;
    const auto text = std::make_shared<const std::string>(NetProtocol::encode(_helper_status()));
    for (const auto& [k, p] : _players)
        if (p->conn) _send_text(p->conn, text);
}

void Hub::_helper_mode(uint64_t id, Player& p, const Value& m) {
    if (!p.is_operator) {
        _error(id, "not_operator", "helper_mode", "운영자만 바꿀 수 있어요");
        return;
    }
    const std::string mode = Json::str(m, "mode");
    if (mode != "owner" && mode != "normal") {
        _error(id, "bad_field", "helper_mode", "요청 값이 잘못됐어요");
        return;
    }
    p.helper_mode = mode;
    _helper_status_changed();
}

void Hub::_helper_ask(uint64_t id, Player& p, const Value& m) {
    const auto refuse = [&](const std::string& code, const std::string& msg) {
        _error(id, code, "helper_ask", msg);
    };
    const std::string kind = Json::str(m, "kind");
    // The persona is checked for its type and used no further here; the voice that answers comes
    // from the seats of the match.
    if (Json::has(m, "persona") && !Json::get(m, "persona").is_string())
        return refuse("bad_field", "요청 값이 잘못됐어요");
    int q = -1;
    std::string question;
    bool linear = false;
    if (kind == "quick") {
        long long k = -1;
        const Json::Value& v = Json::get(m, "quick");
        // The range is checked on the double, before the cast, because casting a NaN or a huge
        // number to an integer is undefined. A value of 2.7 passes and becomes 2.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() >= 4)
            return refuse("bad_field", "요청 값이 잘못됐어요");
        k = static_cast<long long>(v.get<double>());
        // One number serves as the index into HELPER_QUICK and as the DaruvLines question, so both
        // must keep the same order.
        q = static_cast<int>(k);
        question = NetProtocol::HELPER_QUICK[static_cast<size_t>(q)];
        linear = Json::boolean(m, "linear", false);
    } else if (kind == "chat") {
        if (!Json::get(m, "text").is_string()) return refuse("bad_field", "요청 값이 잘못됐어요");
        // The question is shown to the room: it loses what chat texts lose.
        question = NetProtocol::strip(NetProtocol::plain_line(Json::str(m, "text")));
        if (question.empty()) return refuse("empty", "물어볼 말을 넣어 주세요");
        if (NetProtocol::code_points(question) > NetProtocol::HELPER_TEXT_MAX)
            return refuse("too_long", "말이 너무 길어요");
        q = question_of(question);
    } else {
        return refuse("bad_field", "요청 값이 잘못됐어요");
    }
    const bool owner_asks = p.is_operator && p.helper_mode == "owner";
    // Another operator whose own mode is "normal" is refused here as well, since owner_asks looks
    // at the asker's mode and not just at the rank.
    if (_owner_mode() && !owner_asks) return refuse("owner_mode", "zu는 지금 주인님과만 이야기해요");
    // hardware_concurrency may return 0, so at least 2 is assumed: the cap is then 8, and 32 with
    // 8 hardware threads. The count covers searches in flight, but a full count also turns away
    // questions that need no search.
    const int cap = 4 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
    if (_helper_busy >= cap) return refuse("busy", "zu가 바빠요. 잠시 뒤에 물어봐 주세요");

    // Who hears it: the room (or the match) in a room, the asker alone in the lobby or in owner mode.
    std::vector<uint64_t> audience;
    // _match gives null for a match that has ended, so a question asked just then falls back to
    // the room's audience.
    Match* mt = p.match ? _match(p.match) : nullptr;
    Room* r = p.room ? _room(p.room) : nullptr;
    if (owner_asks || (!mt && !r)) audience.push_back(p.key);
    else if (mt) {
        for (const Seat& s : mt->seats)
            if (s.player) audience.push_back(s.player);
    } else {
        for (const Seat& s : r->seats)
            if (s.player) audience.push_back(s.player);
    }
    // In a match against an AI player, that player answers.
    std::string voice_id = AiPlayers::DEFAULT;
    int ai_seat = -1;
    if (mt)
        for (int i = 0; i < 2; ++i)
            if (!mt->seats[static_cast<size_t>(i)].ai_id.empty()) {
                voice_id = mt->seats[static_cast<size_t>(i)].ai_id;
                ai_seat = i;
            }
    const std::string voice = AiPlayers::name_of(voice_id);
    const bool whisper = owner_asks;
    const auto thinking =
        std::make_shared<const std::string>(NetProtocol::encode(NSM::helper_thinking(p.nick, question)));
    for (uint64_t k : audience)
        if (Player* a = _player(k); a && a->conn) _send_text(a->conn, thinking);

    Json::Value last = Json::Value::object();
    if (mt && mt->has_last) {
        last["verdict"] = {{"scored", mt->last_verdict.scored}, {"reason", mt->last_verdict.reason}};
        // "mine" is true when the AI player that answers also played the last shot, so it can
        // speak of that shot as its own.
        last["mine"] = ai_seat >= 0 && mt->last_by == ai_seat;
    }
    const int pick = ++_helper_pick;
    // The audience is held as player keys and looked up again at each send, because an answer may
    // come after a search during which a listener has left. It reads the hub's players, so it must
    // run on the hub strand.
    const auto say = [this, audience, voice, voice_id, whisper](const std::string& text) {
        const auto t = std::make_shared<const std::string>(
            NetProtocol::encode(NSM::helper_say(text, voice, voice_id, whisper)));
        for (uint64_t k : audience)
            if (Player* a = _player(k); a && a->conn) _send_text(a->conn, t);
    };
    if (q < 0) return say(CHAT_REPLY);
    if (q == DaruvLines::LAST_SHOT || !mt)
        return say(DaruvLines::quick_answer(q, Json::Value::object(), last, pick));

    // A search on the table as it stands, for the seat to shoot.
    const int seat = std::clamp(mt->state.current, 0, 1);
    const int cue = mt->state.cue_ball_ids[static_cast<size_t>(seat)];
    const bool brk = mt->break_pending;
    // Before the break the balls are racked for the cue ball of the seat to shoot; otherwise the
    // search gets a copy of the match's table.
    std::vector<BallState> balls = brk ? ShotRoad::rack(cue, 1.0) : mt->balls;
    auto params = ShotRoad::params(mt->cloth);
    // The slot is taken on the strand before the job is posted and given back on the strand when
    // it ends, so the counter needs no lock.
    ++_helper_busy;
    const int think_ms = _o.helper_think_ms;
    asio::post(_work_pool,
               [this, q, last, pick, say, balls = std::move(balls), cue, brk, params, linear, think_ms] {
                   // The search has a brain of its own, so it does not disturb the random numbers
                   // or settings of the AI player in the match. The job works on copies and
                   // touches neither the player nor the match, which may be gone by then.
                   AiBrain brain(AiBrain::INTERMEDIATE, 777);
                   brain.break_shot = brk;
                   brain.think_ms_cap = think_ms;
                   const ShotPlan plan = brain.think(balls, cue, params);
                   const Json::Value rec =
                       DaruvLines::rec_info(plan.first_id, plan.aim_deg, balls, cue, plan.side, plan.vert,
                                            plan_bar(plan.power, linear), plan.cushions, plan.scored);
                   const std::string answer = DaruvLines::quick_answer(q, rec, last, pick);
                   _on_hub([this, say, answer] {
                       // The slot is given back before _stopped is looked at, so a stopping hub
                       // still counts down.
                       --_helper_busy;
                       if (!_stopped) say(answer);
                   });
               });
}
