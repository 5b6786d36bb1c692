#pragma once
// The parts that the game screen creates or holds besides the table view and the HUD: the offline
// mode controller, the settings pages, the gamepad layer, the companion corner, the lesson tools,
// the online match driver and the self-check run. Each is reached only through the members the
// game screen uses. The lesson tools, the online match driver and the self-check run have no
// screens of their own in this build: what stands here is the part of them the game screen talks to
// (the lesson menu entries and the online driver stay empty; the self-check run says it is missing
// and fails).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/core/args.h"
#include "engine/core/json.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "online/net/online_client.h"
#include "physics/ball_state.h"
#include "physics/shot_result.h"
#include "rules/match_state.h"
#include "rules/shot_verdict.h"

class GameMain;

// The offline mode controller (solo, lesson or against the AI player) and the first screen it
// creates (title page, AI-match page, records, result panel).
#include "game/ai_panel.h"
#include "game/ai_player.h"

// The settings panel with its sound page, the standalone sound page, the gamepad layer, and the two
// children of the game scene: the automatic object-ball pick and the 2D/3D view switch.
#include "game/auto_target.h"
#include "game/pad_input.h"
#include "game/settings_panel.h"
#include "game/sound_settings_panel.h"
#include "game/view_switch.h"

// The AI companion corner.
#include "game/daruv_panel.h"

// The ball placement editor of the lessons: a full-screen control over the HUD.
class BallPlace : public Control {
public:
    BallPlace() : Control("BallPlace") {}
    Signal<bool> finished;
    std::string cur_name;
    virtual void back() { finished.emit(false); }
};

// The pro-shot replay viewer of the lessons.
struct ProShot {
    int id = 0;
    int cue = 0;
    std::vector<Vec2> start;  // by ball id, metres
    double side = 0.0;
    double vert = 0.0;
    Json::Value fits;  // "0.14" / "0.22" -> {"aim", "speed", "elev", "dt"}
    Json::Value fit(const std::string& key) const {
        if (fits.is_object() && fits.contains(key)) return fits[key];
        if (fits.is_object() && fits.contains("0.14")) return fits["0.14"];
        return Json::Value::object();
    }
};

class ProReplay : public Node {
public:
    ProReplay() : Node("ProReplay") {}
    int idx = 0;
    Signal<std::optional<ProShot>> closed;
};

// Factories for the lesson tools; empty where this build has none (the menu entries then do nothing).
struct LessonTools {
    static std::function<std::unique_ptr<BallPlace>()>& make_place();
    static std::function<std::unique_ptr<ProReplay>()>& make_replay();
    static const char* LAYOUTS_FILE;  // "lesson_layouts.json" in the user data folder
};

// The connection of an online match (online/net).

// The in-match chat window.
struct MatchChat {
    bool visible = false;
    Rect2f win_rect;
    bool menu_open = false;
    Rect2f menu_rect;
};

// The online match driver: set on a fresh game screen by the online screen before it enters the tree.
class OnlineMatchDriver : public Node {
public:
    OnlineMatchDriver() : Node("OnlineMatchDriver") {}
    bool firing = false;
    bool break_pending = false;
    int me = 0;
    bool is_operator = false;
    bool ended = false;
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
