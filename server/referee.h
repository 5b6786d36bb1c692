#pragma once
// The referee's plain part: a match's table and score, the break rack, reading a "shot" message, one
// shot simulated on the match's cloth with the game's own physics and judged by the three-cushion rules,
// and the verdict of a turn that ran out. Safe on any thread: nothing here is shared but the read-only
// physics parameters of the three cloth levels.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/net_protocol.h"
#include "net/net_server_messages.h"
#include "physics/physics_params.h"

class Referee {
public:
    Referee() = delete;
    using Input = NetServerMessages::Input;

    // The physics of a cloth level (0 fast, 1 normal, 2 slow; clamped), built once and shared.
    static std::shared_ptr<const PhysicsParams> params(int cloth);

    // The opening layout for the breaker's cue ball, the breaker's ball on the side of `side` (+1 or -1).
    static std::vector<BallState> rack(int breaker_cue, double side);

    // What one "shot" message asks for. `error` is the text for the shooter when the message is unusable
    // (the input rule's message, or a bad sequence number or break side).
    struct ShotAsk {
        Input input;
        int seq = -1;
        std::optional<double> break_side;
        std::string error;
    };
    static ShotAsk read_shot(const NetProtocol::Value& m);

    // One shot from `before` by the seat at the table of `state`.
    struct Outcome {
        std::vector<BallState> before, after;
        ShotResult result;
        ShotVerdict verdict;
        MatchState state;  // after the verdict was applied
    };
    static Outcome play(const std::vector<BallState>& before, const MatchState& state, bool is_break,
                        int cloth, const Input& in);

    // The verdict of a turn whose clock ran out: no point, the turn passes.
    static ShotVerdict timeout_verdict();
};
