#pragma once
// The game screen's side of an online match: the driver that the online screen sets on a fresh game screen
// before it enters the tree, and the rectangles of the in-match chat window that the screen keeps clear.
#include <optional>
#include <string>

#include "engine/core/geom.h"
#include "engine/core/json.h"
#include "engine/node.h"
#include "physics/shot_result.h"
#include "rules/shot_verdict.h"

class GameMain;
class OnlineClient;

// The in-match chat window.
struct MatchChat {
    bool visible = false;
    Rect2f win_rect;
    bool menu_open = false;
    Rect2f menu_rect;
};

// The online match driver.
class OnlineMatchDriver : public Node {
public:
    OnlineMatchDriver() : Node("OnlineMatchDriver") {}
    bool firing = false;
    bool break_pending = false;
    int me = 0;
    bool is_operator = false;
    bool ended = false;
    std::string my_nick;  // the player's own nickname in this match
    bool guest = false;   // a guest account: chat is read only
    OnlineClient* client = nullptr;
    MatchChat* chat = nullptr;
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
};
