#pragma once
// The game server's half of the message catalogue: builders of the 26 messages the server sends, with
// their fields in the order written here, and the records they carry (profiles, lobby rows, the room
// record, people rows, the match snapshot). Plain logic: the server writes with it, and loopback tests
// use it to play a server's part.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "net/net_protocol.h"
#include "shot/shot.h"

class NetServerMessages {
public:
    NetServerMessages() = delete;
    using Message = NetProtocol::Message;

    // One of the latest matches of an account, newest first.
    struct Recent {
        double avg = 0.0;
        std::string ai;  // the AI opponent's name, "" against a person
        std::string r;   // "승", "패" or "무"
    };
    // An account's record: the "profile" of "auth_ok", "nick_ok", "match_end" and "lobby", and the
    // "stats" of "stats" (which leaves out "operator").
    struct Profile {
        bool is_operator = false;
        std::string nick, login;
        int games = 0, wins = 0, losses = 0, draws = 0;
        double average = 0.0;
        int high_run = 0;
        std::vector<Recent> recent;
    };
    static Message profile(const Profile& p, bool with_operator = true);

    // Room settings with every key.
    struct Settings {
        int target = 10;
        std::string cloth = "normal";
        int shot_time = 60;
        bool chat = true;
        bool aim_line = true, ghost_ball = true, assist_line = true;
    };
    static Message settings(const Settings& s);

    struct LobbyRoom {
        int id = 0;
        std::string title;
        bool locked = false;
        std::string host;
        int count = 0;
        bool playing = false;
        bool ai = false;
        std::string ai_name;
        Settings settings;
    };
    static Message lobby_room(const LobbyRoom& r);

    struct RoomRecord {
        std::string title;
        bool locked = false, you_host = false;
        std::string host;
        int count = 0;
        bool playing = false, can_start = false;
        std::array<std::string, 2> seats{"", ""};
        Settings settings;
    };

    struct Person {
        std::string nick;
        std::string state = "lobby";  // "lobby", "room" or "match"
        std::string room_title;
        bool me = false, guest = false, ai = false;
    };
    static Message person(const Person& p);

    struct AiRow {
        std::string id, nick, state = "lobby";
        int games = 0;
        bool can_invite = true;
        std::string skill;
    };
    static Message ai_row(const AiRow& a);

    // The match snapshot of "match_start", "owner_undo" and an "error" that answers a shot.
    struct Snapshot {
        int id = 0;
        int you = 0;
        int seq = 0;
        Settings settings;
        int shot_time = 0;  // the clock length in seconds, 0 for none
        bool vs_ai = false;
        std::string ai_id;
        bool break_pending = true;
        double time_left = -1.0;  // < 0: not written (the clock starts full or there is none)
        int cloth = 1;
        MatchState state;
        std::vector<BallState> balls;
        std::array<bool, 2> away{false, false};
    };
    static Message snapshot(const Snapshot& s);

    // One line of an operator's table drawing: kind, points and numbered marks in table metres.
    struct ExplainLine {
        std::string kind = "cue";
        std::vector<Vec2> pts, nums;
    };
    static Message explain_lines(const std::vector<ExplainLine>& lines);

    // Server to client.
    static Message hello(const std::string& server_name);
    static Message auth_ok(const std::string& token, const std::string& login, bool guest,
                           const std::string& nick, bool need_nick, const Message& profile);
    static Message nick_ok(const std::string& nick, const Message& profile);
    static Message error(const std::string& code, const std::string& for_type, const std::string& msg,
                         const std::optional<Message>& match = std::nullopt);
    static Message lobby(const std::vector<LobbyRoom>& rooms, int online, int ai, const Message& profile);
    static Message room(const RoomRecord& r);
    static Message people(const std::vector<Person>& people, const std::vector<AiRow>& ai, int total);
    static Message invite(const std::string& from, int room, const std::string& room_title);
    static Message invite_ok(const std::string& nick);
    static Message room_kicked(const std::string& msg);
    static Message kicked(const std::string& msg);
    static Message stats(const Message& stats, bool mine);
    static Message account_deleted();
    static Message logged_out();
    static Message match_start(const Message& snapshot, bool resume);
    // winner: the winning seat, -1 for a draw; reason "경기 끝" for an ordinary end.
    static Message match_end(int match, const MatchState& state, int winner, const std::string& reason,
                             const std::optional<Message>& profile = std::nullopt);
    // The shot input record as the shooter sent it (after the validity check).
    struct Input {
        Shot shot;
        double power = 0.5;  // the shooter's power bar, shown with the replay
    };
    static Message shot_result(int match, int seq, int by, int shot_time, const Input& input,
                               const std::vector<BallState>& before, const ShotResult& result,
                               const std::vector<BallState>& after, const ShotVerdict& verdict,
                               const MatchState& state);
    static Message turn_timeout(int match, int seq, int by, const ShotVerdict& verdict,
                                const MatchState& state);
    static Message owner_undo(const Message& snapshot);
    static Message owner_view(int match, const Message& lines);
    static Message opponent_away();
    static Message opponent_back();
    static Message chat(const std::string& scope, const std::string& from, const std::string& text);
    static Message helper_say(const std::string& text, const std::string& voice, const std::string& voice_id,
                              bool whisper);
    static Message helper_thinking(const std::string& asker, const std::string& question);
    static Message helper_status(bool resting, bool owner);
};
