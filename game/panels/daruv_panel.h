#pragma once
// The AI companion's corner on the game screen: zu's face as a button in the HUD's bottom row, what zu
// says in a speech bubble beside it, and a popup in which the player asks zu the quick questions.
// In this build there is no server connection: the corner answers every question itself with a shot
// search of its own on a worker thread and comments on every finished shot with its local lines.
//
// The corner covers the whole screen but takes pointer input only on its face button and its popup.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/shot_plan.h"
#include "engine/control.h"
#include "engine/core/json.h"
#include "engine/core/worker.h"
#include "engine/signal.h"
#include "physics/ball_state.h"

class GameMain;
class OnlineClient;
class AiBrain;
class Font;

// The popup's question box: the conversation log, the four quick-question buttons, the bubble switch
// and the close button. A quick question shows as the player's line, then the box waits for an answer
// (at most WAIT_MAX seconds) that comes back through say_daruv.
class DaruvAskBox : public Control {
public:
    static constexpr double WAIT_MAX = 10.0;
    static constexpr int64_t PRESS_GAP_MS = 400;
    static constexpr int LOG_MAX = 60;
    struct Line {
        std::string who;   // "" for a system line
        std::string text;
        std::string kind;  // "me", "daruv", "sys"
    };

    DaruvAskBox();
    bool compact = true;
    // Answers a quick question locally (set by the corner).
    std::function<void(int)> local_ask;
    std::string last_voice_id;  // persona of the last companion line from a server; "" offline
    std::string hide_text = "말풍선 숨기기 (내 화면만)";
    std::function<void()> on_hide;

    Signal<std::string> daruv_said;
    Signal<> close_requested;

    bool waiting() const { return _waiting; }
    const std::vector<Line>& lines() const { return _lines; }
    // Asks quick question q (0..3) as if its button had been pressed.
    void ask(int q);
    // Puts a companion line into the log in place of the waiting row and emits daruv_said.
    void say_daruv(const std::string& text);
    void add_line(const std::string& who, const std::string& text, const std::string& kind);

    // Hit areas, in the box's own coordinates.
    Rect2f quick_rect(int q) const;
    Rect2f close_rect() const;
    Rect2f hide_rect() const;

    void process(double dt) override;
    void draw(Canvas& canvas) override;
    void gui_input(InputEvent& ev) override;

private:
    std::vector<Line> _lines;
    bool _waiting = false;
    double _wait_t = 0.0;
    int64_t _last_press = -100000;
    double _anim = 0.0;
};

class DaruvPanel : public Control {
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
    static constexpr const char* HIDE_ON_TEXT = "말풍선 보이기";
    static constexpr const char* HIDE_OFF_TEXT = "말풍선 숨기기 (내 화면만)";

    DaruvPanel();
    ~DaruvPanel() override;

    GameMain* game = nullptr;
    OnlineClient* client = nullptr;  // the online match driver's connection; none offline
    DaruvAskBox* box = nullptr;
    bool hide_bubbles = false;
    std::string face_hover = "zu";  // hover text of the face button

    void toggle();
    // Flips hide_bubbles and stores it in "online.cfg" (section "daruv"), keeping the file's other keys.
    virtual void _toggle_hide();
    // The persona id of the AI opponent of an online match, "" otherwise.
    std::string opponent_ai() const;
    // Handles one companion line: prefixed with the speaker's tagged name, shown now or after the shot.
    void companion_line(const std::string& text);
    // The corner's answer to a quick question without a server.
    void _local_ask(int q);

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
