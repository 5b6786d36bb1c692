#pragma once
// The game screen's side of an online match: what the game screen asks of the online match driver that
// the online screen sets on a fresh game screen before it enters the tree (the driver itself lives above
// the game screen, in online), and the rectangles of the match chat that the screen keeps clear.
#include <optional>
#include <string>

#include "engine/core/geom.h"
#include "engine/core/json.h"
#include "engine/node.h"
#include "physics/shot_result.h"
#include "rules/shot_verdict.h"

class GameMain;
class OnlineClient;

// Where the match chat is: its lines and input strip, and its open line menu.
struct MatchChatRects {
    bool visible = false;
    Rect2f win_rect;
    bool menu_open = false;
    Rect2f menu_rect;
};

// The online match driver as the game screen sees it.
class OnlineDriver : public Node {
public:
    OnlineDriver() : Node("OnlineMatchDriver") {}
    bool firing = false;
    bool break_pending = false;
    int me = 0;
    bool is_operator = false;
    bool ended = false;
    std::string my_nick;  // the player's own nickname in this match
    bool guest = false;   // a guest account: chat is read only
    OnlineClient* client = nullptr;
    MatchChatRects* chat = nullptr;
    ShotVerdict last_verdict;
    Json::Value snap = Json::Value::object();  // the match snapshot ("vs_ai", "ai_id", "settings")

    virtual void attach(GameMain* game) = 0;
    virtual void on_fire() = 0;
    virtual std::optional<ShotResult> take_result() = 0;
    virtual void sync_state() = 0;
    virtual std::string over_text() const = 0;
    virtual bool locks_input() const = 0;
    virtual void resign() = 0;
    virtual void leave() = 0;
    // The match's result window covers the table (the screen then shows no magnifier).
    virtual bool result_shown() const { return false; }
};
