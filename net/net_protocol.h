#pragma once
// The wire protocol to the game server: one JSON object per WebSocket text frame, its type under "t".
// Framing, the shared constants, the rules for login ids, nicknames and passwords, and the JSON forms
// of the records that cross the wire (ball layout, compact shot result, verdict, match state, shot
// input). Static operations only; nothing here keeps state.
//
// Reading never throws and never trusts the server: a value of the wrong type, a non-finite number or
// a whole number outside its range reads as the field's default. Seats, ball ids, cushion ids, cloth
// levels and list lengths are checked where they are read; when one fails, the reader fills `err`
// (first failure only) and the caller drops the whole message with one log line (`log_drop`).
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "physics/ball_state.h"
#include "physics/shot_result.h"
#include "rules/match_state.h"
#include "rules/shot_verdict.h"
#include "shot/shot.h"

class ShotInput;

class NetProtocol {
public:
    NetProtocol() = delete;

    // What we write: keys stay in the order they were put in.
    using Message = nlohmann::ordered_json;
    // What we read: a decoded message.
    using Value = Json::Value;

    static constexpr int DEFAULT_PORT = 47800;
    static const std::string DEFAULT_URL;
    static const std::vector<std::string> OLD_DEFAULT_URLS;
    static const std::string TLS_NAME;
    static constexpr int LOGIN_MIN = 3, LOGIN_MAX = 12;
    static constexpr int PW_MIN = 6, PW_MAX = 64;
    static constexpr int NICK_MIN = 2, NICK_MAX = 10;
    static constexpr const char* GUEST_PREFIX = "손님";
    static constexpr std::array<const char*, 4> HELPER_QUICK{"이 배치 어떻게 쳐?", "방금 샷 어땠어?",
                                                             "당점 어디 줘?", "힘은 얼마나?"};
    static constexpr int HELPER_TEXT_MAX = 120;
    static constexpr int PERSONA_MAX = 2000;
    static constexpr double POS_Q = 10000.0;
    static constexpr double QUAT_Q = 10000.0;
    static constexpr double SPEED_MAX = 12.0;
    static constexpr double ELEV_MAX = 30.0;
    static constexpr double TIP_MAX = 1.0;

    // Nesting deeper than this is refused before parsing (no legitimate message comes near it).
    static constexpr int MAX_DEPTH = 32;
    static constexpr int BALLS = 3;  // balls on the table, ids 0..2
    static constexpr int SEATS = 2;
    static constexpr int MAX_FRAMES = 60 * 600;  // ten minutes of frames at 1/60 s

    // One line, no indentation; invalid UTF-8 in texts is replaced; a non-finite number is written as null.
    static std::string encode(const Message& message);
    static std::string encode(const Value& message);
    // The message, or an empty object when the text is not a JSON object whose "t" is a text.
    static Value decode(const std::string& text);

    // "" when the text passes, else the first rule's message.
    static std::string check_login(const std::string& login);
    static std::string check_nick(const std::string& nick);
    static std::string check_password(const std::string& pw);
    // The validity rule of a shot input (the server's answer to an invalid shot): "" when valid.
    static std::string check_shot(const Value& input);

    // A ball layout: at most three records, ids 0..2 without repeats, each inside the cushions and no two
    // overlapping. Velocity, spin and motion keep their defaults.
    static std::vector<BallState> balls_from_json(const Value& list, std::string* err = nullptr);
    // The compact shot result; with `after` the last frame takes the exact positions of its balls.
    static ShotResult result_from_json(const Value& d, const Value& after = Value(),
                                       std::string* err = nullptr);
    static ShotVerdict verdict_from_json(const Value& d, std::string* err = nullptr);
    // Applies a match state record in place; on a failure `m` is left as it was.
    static void match_apply_json(MatchState& m, const Value& d, std::string* err = nullptr);
    static MatchState match_from_json(const Value& d, std::string* err = nullptr);

    // The shot input record: the shot and the shooter's power bar, keys in the order aim_deg, speed, side,
    // vert, elev, stroke, power (a direction of its own is not sent; the reader turns aim_deg).
    static Message shot_input(const Shot& shot, double power);
    static Message shot_input(const ShotInput& in);

    // The server's side of the records (also what our tests and any local server write).
    static Message balls_to_json(const std::vector<BallState>& balls);
    static Message result_to_json(const ShotResult& r, double dt = 1.0 / 60.0);
    static Message verdict_to_json(const ShotVerdict& v);
    static Message match_to_json(const MatchState& m);

    // Position or quaternion part to its wire integer: nearest, halves away from zero.
    static long long quantise(double v, double q);
    // Texts cut to at most n code points (never inside a character); invalid bytes count as one each.
    static std::string cut(const std::string& text, int n);
    static int code_points(const std::string& text);
    // White space stripped from both ends.
    static std::string strip(const std::string& text);
    // A text from the server made fit for a file name: only digits, Latin letters, '_' and Hangul
    // syllables are kept, so no separator, dot or control can reach the name.
    static std::string file_name_part(const std::string& text);
    // A text others read as one plain line (chat texts, room titles, both when sent and where the server
    // relays them): line breaks and tabs become spaces; other control characters (C0, DEL, C1),
    // bidirectional marks, embeddings, overrides and isolates, and zero-width characters go. Invalid bytes
    // stay as they are (writing replaces them).
    static std::string plain_line(const std::string& text);
    // The one line printed for a dropped message: "[온라인] 메시지 버림 (type): why".
    static std::string drop_line(const std::string& type, const std::string& why);
    static void log_drop(const std::string& type, const std::string& why);
};
