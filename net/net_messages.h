#pragma once
// The message catalogue: builders of the messages the client sends, with their fields in the order the
// server expects them, and readers of the records that come back inside the server's messages.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "net/net_protocol.h"
#include "shot/shot.h"

class NetMessages {
public:
    NetMessages() = delete;
    using Message = NetProtocol::Message;
    using Value = NetProtocol::Value;

    static constexpr std::array<int, 7> TARGETS{5, 8, 10, 15, 20, 25, 30};
    static constexpr std::array<const char*, 3> CLOTHS{"fast", "normal", "slow"};
    static constexpr std::array<int, 4> SHOT_TIMES{0, 30, 40, 60};
    static constexpr int ROOM_TITLE_MAX = 20;
    static constexpr int ROOM_PW_MAX = 20;
    static constexpr int SIGNUP_CODE_MAX = 64;
    static constexpr int MATCH_CHAT_MAX = 80;

    // Client to server. Login ids and nicknames are stripped of white space at both ends; passwords and
    // tokens go out exactly as given. A text that would be empty where the server wants one (a chat line)
    // gives an empty message: nothing to send.
    static Message resume(const std::string& token, const std::string& helper_mode);
    static Message ping();
    static Message login(const std::string& login, const std::string& pw, const std::string& helper_mode);
    static Message register_account(const std::string& login, const std::string& pw,
                                    const std::string& helper_mode, const std::string& nick,
                                    const std::string& invite = "", const std::string& code = "");
    static Message guest();
    static Message logout(const std::string& token);
    static Message set_nick(const std::string& nick);
    static Message delete_account(const std::string& pw);
    static Message stats();
    static Message lobby();
    // The creation page: title and password cut to 20 characters, the assist switches beside "settings".
    static Message room_create(const std::string& title, const std::string& pw, int target, int shot_time,
                               bool aim_line, bool ghost_ball, bool assist_line);
    // A room with a title alone ("" against the companion at once, "시험 방" from a scripted run).
    static Message room_create_titled(const std::string& title);
    static Message room_join(int room, const std::optional<std::string>& pw = std::nullopt);
    static Message room_leave();
    static Message room_start();
    static Message room_kick(const std::string& nick);
    // "room_set" with the one setting `key` stepped from the room's present `settings`: the next target,
    // cloth or shot time (cycling), or the opposite switch. Empty for an unknown key.
    static Message room_set(const Value& settings, const std::string& key);
    static Message invite(const std::string& nick);
    static Message invite_ai(const std::string& ai_id);
    // A chat box line: scope "match" goes out as "room"; the text stripped and cut to HELPER_TEXT_MAX.
    static Message chat(const std::string& scope, const std::string& text);
    // A match chat line: line breaks become spaces, stripped, cut to 80 characters, scope "room".
    static Message match_chat(const std::string& text);
    // Quick question `quick` (clamped to 0..3); a persona, when given, is cut to PERSONA_MAX.
    static Message helper_ask_quick(int quick, bool linear,
                                    const std::optional<std::string>& persona = std::nullopt);
    static Message helper_ask_chat(const std::string& text,
                                   const std::optional<std::string>& persona = std::nullopt);
    // "owner" stays "owner"; anything else is "normal".
    static Message helper_mode(const std::string& mode);
    // The shot input record, then "t", "seq" and, while the break is pending, "break_side" (+1 or -1).
    static Message shot(const Message& input, int seq, std::optional<double> break_side = std::nullopt);
    static Message resign();
    static Message owner_tool_undo();
    static Message owner_tool_clear();
    static Message owner_tool_view(const Value& lines);

    // Room settings (a room, a lobby row or a snapshot). Absent or out-of-set values take the defaults
    // of the room page; `match` gives the match's defaults (no shot clock).
    struct RoomSettings {
        int target = 10;
        std::string cloth = "normal";
        int shot_time = 60;
        bool chat = true;
        bool aim_line = true, ghost_ball = true, assist_line = true;
        static RoomSettings from_json(const Value& j, bool match = false);
        RoomSettings copy() const { return *this; }
    };

    // The match snapshot of "match_start", "owner_undo" and an "error" that answers a shot.
    struct MatchSnapshot {
        int id = -1;  // -1: no id (another match)
        int you = 0;
        int seq = 0;
        bool has_settings = false;
        RoomSettings settings;  // the match's defaults when absent
        int shot_time = -1;     // -1 unless present together with "settings"
        bool vs_ai = false;
        std::string ai_id;
        bool break_pending = true;  // absent: exactly when seq is 0
        double time_left = -1.0;    // -1: the clock starts full
        int cloth = 1;
        MatchState state;
        std::vector<BallState> balls;
        std::array<bool, 2> away{false, false};
        // Fails (err) on a missing or bad seat, sequence number or cloth level, a layout that is not three
        // balls, or a bad record inside.
        static MatchSnapshot from_json(const Value& j, std::string* err = nullptr);
        MatchSnapshot copy() const { return *this; }
    };

    // "shot_result".
    struct ShotResultMsg {
        int match = -1;
        int seq = 0;
        int by = 0;
        int shot_time = -1;  // -1: unchanged
        Shot shot;           // the shooter's input
        double power = 0.5;
        std::vector<BallState> before;
        ShotResult result;
        std::vector<BallState> after;
        ShotVerdict verdict;
        Value state;  // the match state record, applied by its reader onto the shown match
        static ShotResultMsg from_json(const Value& j, std::string* err = nullptr);
    };

    // "turn_timeout".
    struct TurnTimeout {
        int match = -1;
        int seq = 0;
        int by = 0;
        ShotVerdict verdict;
        Value state;
        static TurnTimeout from_json(const Value& j, std::string* err = nullptr);
    };

    // "match_end".
    struct MatchEnd {
        int match = -1;
        bool over = false;
        int winner = -2;                 // -2: not given (take the match state's); -1 a draw
        std::string reason = "경기 끝";  // "경기 끝" names no reason
        bool has_profile = false;
        Value profile;
        static MatchEnd from_json(const Value& j, std::string* err = nullptr);
    };
    // One of the latest matches of a profile, newest first.
    struct RecentGame {
        double avg = 0.0;
        std::string ai;  // the AI opponent's name, "" against a person
        std::string r;   // the result; "승" is a win
    };

    // The profile of "auth_ok", "nick_ok", "match_end" and "lobby", and the record of "stats".
    struct Profile {
        bool is_operator = false;
        std::string nick, login;
        int games = 0, wins = 0, losses = 0, draws = 0;
        double average = 0.0;
        int high_run = 0;
        std::vector<RecentGame> recent;
        static Profile from_json(const Value& j);
        Profile copy() const { return *this; }
    };

    // A row of "rooms" in "lobby".
    struct LobbyRoom {
        int id = -1;
        std::string title, host, ai_name;
        bool locked = false, playing = false, ai = false;
        int count = 0;
        Value settings = Value::object();
        // A row without a usable room id fails. A player count outside 0..2 reads as 2 (full).
        static LobbyRoom from_json(const Value& j, std::string* err = nullptr);
    };

    // "lobby". A room row that fails is left out with one line on standard output.
    struct Lobby {
        std::vector<LobbyRoom> rooms;
        int online = 0, ai = 0;
        bool has_profile = false;  // "you" carried a profile; else keep the one held
        Profile you;
        static Lobby from_json(const Value& j, std::string* err = nullptr);
    };

    // The "room" of "room".
    struct RoomRecord {
        std::string title = "방";
        bool locked = false, you_host = false, playing = false, can_start = false;
        std::string host;
        int count = 0;
        std::array<std::string, 2> seats{"", ""};
        Value settings = Value::object();
        // Seats that are not a list of two fail.
        static RoomRecord from_json(const Value& j, std::string* err = nullptr);
    };

    // Rows of "people" and "ai" in "people".
    struct PersonRow {
        std::string nick, state = "lobby", room_title;
        bool me = false, guest = false, ai = false;
        static PersonRow from_json(const Value& j);
    };
    struct AiRow {
        std::string id, nick, state = "lobby";
        int games = 0;
        bool can_invite = true;
        std::string skill;  // "" when not given
        static AiRow from_json(const Value& j);
    };
    struct People {
        std::vector<PersonRow> people;
        std::vector<AiRow> ai;
        int total = 0;  // absent: the number of person rows
        static People from_json(const Value& j);
    };
    // The smaller server messages. A field whose default is "what is held so far" is empty (nullopt) when
    // absent, so the handler keeps its own.
    struct AuthOk {
        std::optional<std::string> token, login;
        bool guest = false;
        std::string nick;
        bool need_nick = false;
        Value profile = Value::object();
        static AuthOk from_json(const Value& j);
    };
    struct NickOk {
        std::optional<std::string> nick;
        bool has_profile = false;
        Value profile;
        static NickOk from_json(const Value& j);
    };
    struct Error {
        std::string code, for_type;
        std::optional<std::string> msg;  // absent: each handler's own default
        bool has_match = false;
        MatchSnapshot match;  // with "for" "shot": the match as the server holds it
        static Error from_json(const Value& j, std::string* err = nullptr);
    };
    struct Invite {
        std::string from;
        int room = -1;
        std::string room_title;  // the room's title in the inviter's lobby list
        static Invite from_json(const Value& j);
    };
    struct Stats {
        Profile stats;
        bool mine = true;
        static Stats from_json(const Value& j);
    };
    struct MatchStart {
        MatchSnapshot match;
        bool resume = false;
        static MatchStart from_json(const Value& j, std::string* err = nullptr);
    };
    struct OwnerView {
        int match = -1;
        Value lines = Value::array();  // explain lines, read by their own reader
        static OwnerView from_json(const Value& j);
    };
    struct Chat {
        std::string scope, from, text;
        static Chat from_json(const Value& j);
    };
    struct HelperSay {
        std::string text, voice = "zu", voice_id;
        bool whisper = false;
        static HelperSay from_json(const Value& j);
    };
    struct HelperThinking {
        std::string asker, question;
        static HelperThinking from_json(const Value& j);
    };
    struct HelperStatus {
        bool resting = false, owner = false;
        static HelperStatus from_json(const Value& j);
    };
    // Bounds of the texts read from the server, in code points; a longer text is cut there.
    static constexpr int CHAT_TEXT_BOUND = 120;   // a chat line, and a question the companion echoes
    static constexpr int NAME_BOUND = 24;         // a nickname or login id
    static constexpr int TITLE_BOUND = 40;        // a room title
    static constexpr int NOTICE_BOUND = 200;      // a notice, reason or error text
    static constexpr int COMPANION_BOUND = 1000;  // a companion's answer, and any other text
    // Cuts every text of a server message, at any depth, to its bound by code points (the key that holds
    // it says which; a list takes the bound of its key), so that no screen ever measures or keeps more.
    static void bound_texts(Value& message);

    // "kicked" and "room_kicked": the message text.
    static std::string kicked_msg(const Value& j);
    static std::string room_kicked_msg(const Value& j);
    static std::string invite_ok_nick(const Value& j);
};
