#pragma once
// The referee's reading of a "shot" message: the shot, its sequence number and the side of a break, or the
// text for the shooter when the message is unusable. The shot itself is played on the shot road
// (rules/shot_road.h).
#include <optional>
#include <string>

#include "net/net_protocol.h"
#include "net/net_server_messages.h"

class Referee {
public:
    Referee() = delete;
    using Input = NetServerMessages::Input;

    // What one "shot" message asks for. `error` is the text for the shooter when the message is unusable
    // (the input rule's message, or a bad sequence number or break side).
    struct ShotAsk {
        Input input;
        int seq = -1;
        std::optional<double> break_side;
        std::string error;
    };
    static ShotAsk read_shot(const NetProtocol::Value& m);
};
