#pragma once
// The online match driver: runs one match that the game server referees on a fresh game screen. The
// server simulates and judges every shot; the game screen only animates the stroke, plays the frames of
// the server's result and takes its verdict and match state. The driver sends the player's own shots,
// hands the server's results to the game screen, replays the opponent's shots from a queue, keeps the
// input locks, the shot clock and the notices, follows the match's end and asks the online screen to
// take the player back (leave_requested).
//
// Lifetime: made by the online screen (setup), set on a new game screen before it enters the tree; the
// game screen's start-up calls attach, which makes the driver its child, so freeing the game screen
// frees the driver, its match panel and its match chat.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/signal.h"
#include "game/game_main.h"
#include "game/online_driver.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "physics/shot_result.h"

class OnlineMatchPanel;
class MatchChat;

class OnlineMatchDriver : public OnlineDriver {
public:
    static constexpr int64_t PRESS_GAP_MS = 400;
    static constexpr double RESIGN_CONFIRM_SEC = 3.0;
    static constexpr double BOT_WAIT_SEC = 1.0;
    // The server's waits before it starts the next turn's clock: after a shot's playing time, and
    // after a turn time-out.
    static constexpr double TURN_MARGIN_SEC = 2.5;
    static constexpr double TIMEOUT_GAP_SEC = 0.5;

    // What the result window shows at the end.
    struct ResultInfo {
        int won = 0;  // 1 a win, 0 a loss, -1 a draw
        int me = 0, opp = 0;
        int innings = 0;
        double average = 0.0;
        int high_run = 0;
        std::string reason;  // "" for an ordinary end
    };

    OnlineMatchDriver();
    ~OnlineMatchDriver() override;

    // Keeps the connection and the snapshot, takes the own seat and sequence number from it and starts
    // listening to the connection (messages before attach are ignored).
    void setup(OnlineClient* c, const Json::Value& snapshot);

    // ---- the game screen's side ----
    void attach(GameMain* game) override;
    bool locks_input() const override { return !lock_reason().empty(); }
    void on_fire() override;
    std::optional<ShotResult> take_result() override;
    void sync_state() override;
    std::string over_text() const override;
    void resign() override;
    void leave() override;
    // Once the match has ended and everything received has been shown (the screen is in OVER).
    bool result_shown() const override;

    void process(double dt) override;

    // ---- what the panel, the online screen and tests read ----
    // The first lock text that applies, or "".
    std::string lock_reason() const;
    bool my_turn() const;
    std::string opponent_name() const;
    void show_notice(const std::string& text, double secs);
    ResultInfo result_info() const;
    void leave_to_lobby();
    // The match id of the snapshot, -1 without one.
    int match_id() const { return _id; }
    bool awaiting_result() const { return _awaiting; }
    bool result_waiting() const { return _waiting.has_value(); }
    // The sequence number of the result being played or last played, -1 before the first.
    int played_seq() const { return _waiting_seq; }
    int queued() const { return static_cast<int>(_queue.size()); }
    double resign_countdown() const { return _resign_t; }
    OnlineMatchPanel* panel() const { return _panel; }
    MatchChat* chat_overlay() const { return _chat; }

    // The player leaves the match screen; the online screen frees the game screen.
    Signal<> leave_requested;

    // ---- fields (the base holds firing, break_pending, me, is_operator, ended, my_nick, guest, client,
    // chat, last_verdict and snap) ----
    GameMain* game = nullptr;
    int seq = 0;
    Json::Value end_msg = Json::Value::object();
    bool opp_away = false;
    std::string notice;
    double notice_t = 0.0;
    bool to_lobby = false;
    bool resign_unsent = false;  // the resignation on the way out could not be sent
    int shot_time = 0;
    double turn_left = 0.0;
    int results_seen = 0;
    bool bot = false;
    int resign_after = -1;

private:
    // A received message still to be played: a result or a turn time-out, in arrival order.
    struct Queued {
        bool timeout = false;
        NetMessages::ShotResultMsg result;
        NetMessages::TurnTimeout turn;
    };

    void _on_message(const Json::Value& m);
    void _on_shot_result(const Json::Value& m);
    void _on_match_start(const Json::Value& m);
    void _on_owner_undo(const Json::Value& m);
    void _on_owner_view(const Json::Value& m);
    void _on_match_end(const Json::Value& m);
    void _on_error(const Json::Value& m);
    void _on_turn_timeout(const Json::Value& m);

    void _apply_snapshot(const Json::Value& j, const NetMessages::MatchSnapshot& s);
    void _mark_own_name();
    void _take_as_waiting(const NetMessages::ShotResultMsg& r);
    void _replay(const NetMessages::ShotResultMsg& r);
    void _apply_timeout(const NetMessages::TurnTimeout& t);
    void _back_to_aim();
    void _lock_log();
    void _shot_clock();
    void _bot_step(double dt);
    void _bot_shot();
    int _winner() const;
    std::string _reason() const;

    int _id = -1;
    int _listen = 0;
    std::optional<ShotResult> _waiting;
    Json::Value _waiting_state;
    int _waiting_seq = -1;
    std::deque<Queued> _queue;
    bool _awaiting = false;
    OnlineMatchPanel* _panel = nullptr;
    MatchChat* _chat = nullptr;
    double _resign_t = 0.0;
    double _bot_t = 0.0;
    double _clock_now = 0.0;   // seconds of frame time since attach
    double _turn_start = 0.0;  // when the current turn's clock starts (or started) running
    std::string _last_lock_line;
};
