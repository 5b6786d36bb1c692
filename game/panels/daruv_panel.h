#pragma once
// The AI companion's corner on the game screen: zu's face as a button in the HUD's bottom row, what zu
// says in a speech bubble beside it, and a popup that holds the compact chat box, in which the player asks
// zu (and, in an online match, chats with the room). Offline the corner answers the quick questions itself
// with a shot search of its own on a worker thread and comments on every finished shot with its local
// lines; online the game server speaks for zu and the corner only shows its lines. In an online match
// against an AI player it announces the opponent and wears that persona's face.
//
// The corner covers the whole screen but takes pointer input only on its face button and its popup.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/shot_plan.h"
#include "chat/chat_box.h"
#include "engine/control.h"
#include "engine/core/json.h"
#include "engine/core/worker.h"
#include "engine/signal.h"
#include "physics/ball_state.h"

class GameMain;
class OnlineClient;
class AiBrain;
class Font;

class DaruvPanel : public Control, public ChatBoxHost {
public:
    static constexpr double BUBBLE_SEC = 3.0;
    static constexpr double BUBBLE_FADE = 0.6;
    static constexpr float BUBBLE_FS = 24;
    static constexpr int BUBBLE_LINES = 2;
    static constexpr float FACE_R = 44.0f;
    static constexpr double THINK_MAX = 10.0;
    static constexpr double ARRIVAL_SEC = 0.6;
    static constexpr float BUBBLE_MIN_W = 200;
    static constexpr const char* THINKING_LINE = "zu가 생각하는 중이에요…";
    static constexpr const char* SAVE_FAILED_TEXT = "말풍선 설정을 저장하지 못했어요";

    DaruvPanel();
    ~DaruvPanel() override;

    GameMain* game = nullptr;
    OnlineClient* client = nullptr;  // the online match driver's connection; none offline
    ChatBox* box = nullptr;          // the compact chat box: the popup
    bool hide_bubbles = false;
    std::string face_hover = "zu";  // hover text of the face button

    void toggle();
    // Flips hide_bubbles and stores it in "online.cfg" (section "daruv"), keeping the file's other keys.
    // False when the file could not be written: the choice holds for this run, and the popup says so.
    virtual bool _toggle_hide();
    // The persona id of the AI opponent of an online match, "" otherwise.
    std::string opponent_ai() const;
    // Handles one companion line: prefixed with the speaker's tagged name, shown now or after the shot.
    void companion_line(const std::string& text);
    // The corner's answer to a quick question without a server.
    void _local_ask(int q);

    // What the chat box asks of its host: whether the game on screen is against an AI, and closing.
    bool chat_vs_ai() const override;
    bool chat_toggle() override;

    // Fits a bubble text into lines of width text_w at BUBBLE_FS: whole when it fits, else cut at the
    // last space that fits with " …", else its first 20 characters and "…".
    static std::string fit_text(const Font& font, const std::string& text, float text_w, int lines);

    // ---- state, read by the game screen's tests and the self-check run ----
    bool popup_open() const;
    bool face_shown() const;
    Rect2f face_rect() const;
    bool bubble_shown() const { return _bubble_on; }
    const std::string& bubble_text() const { return _bubble_fit; }
    const std::string& bubble_full() const { return _bubble_full; }
    double bubble_time() const { return _bubble_t; }
    float bubble_alpha() const { return _bubble_alpha; }
    Rect2f bubble_rect() const { return _bubble_rect; }
    Rect2f popup_rect() const;
    bool thinking() const;
    bool think_indicator() const { return _indicator; }
    bool dots_shown() const { return _indicator && !hide_bubbles; }
    bool glowing() const { return _indicator; }
    bool worker_running() const { return _worker != nullptr; }
    const std::vector<std::string>& pending() const { return _pending; }
    const Json::Value& last_shot() const { return _last_shot; }
    int pick() const { return _pick; }
    bool blocked() const;

    void ready() override;
    void exit_tree() override;
    void process(double dt) override;
    void draw(Canvas& canvas) override;
    bool has_point(Vec2f) const override { return false; }

private:
    class FaceButton;
    friend class FaceButton;
    FaceButton* _face = nullptr;

    std::string _bubble_full, _bubble_fit;
    double _bubble_t = 0.0;
    float _bubble_alpha = 0.0f;
    bool _bubble_on = false;
    Rect2f _bubble_rect{0, 0, 0, 0};
    float _fit_w = -1;
    std::vector<std::string> _pending;
    int _prev_state = -1;
    int _shooter = -1;
    Json::Value _last_shot = Json::Value::object();
    int _pick = 0;
    double _think_t = 0.0, _arrival_t = 0.0, _anim = 0.0;
    bool _indicator = false;

    // The offline advice search.
    std::unique_ptr<Worker> _worker;
    std::shared_ptr<AiBrain> _brain;
    std::shared_ptr<std::optional<ShotPlan>> _plan;
    int _question = -1;
    std::vector<BallState> _balls;
    int _cue = 0;

    bool _shot_running() const;
    int _bubble_lines() const;
    void _show_bubble(const std::string& text);
    void _announce();
    void _watch_shots();
    void _poll_worker();
    void _place();
};
