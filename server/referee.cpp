#include "server/referee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "physics/billiard_sim.h"
#include "rules/rule_judge_3c.h"
#include "shot/cloth_levels.h"
#include "shot/stroke_type.h"

std::shared_ptr<const PhysicsParams> Referee::params(int cloth) {
    static std::once_flag once;
    static std::array<std::shared_ptr<const PhysicsParams>, ClothLevels::COUNT> cache;
    std::call_once(once, [] {
        for (int i = 0; i < ClothLevels::COUNT; ++i)
            cache[static_cast<size_t>(i)] =
                std::make_shared<const PhysicsParams>(PhysicsParams::with_cloth(ClothLevels::params(i)));
    });
    return cache[static_cast<size_t>(ClothLevels::clamp_level(cloth))];
}

std::vector<BallState> Referee::rack(int breaker_cue, double side) {
    const auto pos = MatchState::break_positions(breaker_cue, side);
    std::vector<BallState> balls(3);
    for (int i = 0; i < 3; ++i) {
        balls[static_cast<size_t>(i)].id = i;
        balls[static_cast<size_t>(i)].pos = pos[static_cast<size_t>(i)];
    }
    return balls;
}

Referee::ShotAsk Referee::read_shot(const NetProtocol::Value& m) {
    ShotAsk a;
    long long seq = 0;
    if (!Json::has(m, "seq")) {
        a.error = "샷 순서 번호가 없어요";
        return a;
    }
    const Json::Value& sv = Json::get(m, "seq");
    if (!sv.is_number() || !std::isfinite(sv.get<double>()) || sv.get<double>() < 0.0 ||
        sv.get<double>() > 1e9) {
        a.error = "샷 순서 번호가 잘못됐어요";
        return a;
    }
    seq = static_cast<long long>(std::trunc(sv.get<double>()));
    a.seq = static_cast<int>(seq);
    a.error = NetProtocol::check_shot(m);
    if (!a.error.empty()) return a;
    a.input.shot.aim_deg = Json::num(m, "aim_deg", 0.0);
    a.input.shot.speed = Json::num(m, "speed", 0.0);
    a.input.shot.side = Json::num(m, "side", 0.0);
    a.input.shot.vert = Json::num(m, "vert", 0.0);
    a.input.shot.elevation_deg = Json::num(m, "elev", 0.0);
    a.input.shot.stroke = static_cast<int>(std::trunc(Json::num(m, "stroke", 0.0)));
    const double power = Json::num(m, "power", 0.5);
    a.input.power = std::clamp(power, 0.0, 1.0);
    if (Json::has(m, "break_side")) {
        const Json::Value& b = Json::get(m, "break_side");
        if (!b.is_number() || !std::isfinite(b.get<double>())) {
            a.error = "브레이크 방향이 잘못됐어요";
            return a;
        }
        a.break_side = b.get<double>() < 0.0 ? -1.0 : 1.0;
    }
    return a;
}

Referee::Outcome Referee::play(const std::vector<BallState>& before, const MatchState& state, bool is_break,
                               int cloth, const Input& in) {
    Outcome o;
    o.before = before;
    o.state = state;
    const int seat = std::clamp(state.current, 0, 1);
    const int cue = state.cue_ball_ids[static_cast<size_t>(seat)];
    const BilliardSim sim(params(cloth));
    o.result = StrokeType::simulate(sim, before, cue, in.shot, 1.0 / 60.0);
    if (o.result.frames.empty()) {
        // Every result carries at least one frame: the table as it stands.
        ShotFrame f;
        f.t = 0.0;
        f.balls = before;
        o.result.frames.push_back(std::move(f));
    }
    o.after.clear();
    for (const BallState& b : o.result.frames.back().balls) {
        BallState s;
        s.id = b.id;
        s.pos = b.pos;
        s.orientation = b.orientation;
        o.after.push_back(s);
    }
    o.verdict = RuleJudge3C::judge_shot(o.result.events, cue, o.result.miscue, is_break);
    o.state.apply(o.verdict);
    return o;
}

ShotVerdict Referee::timeout_verdict() {
    ShotVerdict v;
    v.scored = false;
    v.reason = "샷 시간 초과";
    v.first_object_id = -1;
    v.cushions_before_second = 0;
    v.foul = true;
    return v;
}
