#pragma once
// The one chat panel of the program, in two forms:
//  - the full box of the online screen: the lobby chat and the room chat, with a title line, the log,
//    the input row ("보내기" for chat, "zu에게" for the companion) and, for an operator, the companion's
//    mode and persona row;
//  - the compact box in the companion corner's popup on the game screen: first of all the conversation
//    with the AI companion zu (a head with zu's face, the four quick questions), and during an online
//    match also the room's chat.
//
// The box listens to its connection's messages from the moment it enters the tree: "chat" lines of its
// scope (blocked senders dropped), and the companion's "helper_thinking", "helper_say", "helper_status"
// and the "error" answers to "chat" and "helper_ask". A text typed into it goes to the companion when
// chat is not possible, when the companion is the chosen target or when it begins with "zu"; otherwise
// it is sent as chat, and the own line shows when the server relays it back.
//
// The box sits below the game screen and the online screen, so it reaches them only through
// ChatBoxHost: the online screen hands over its connection, the companion corner tells whether the game
// on screen is against an AI and closes its popup.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/core/json.h"
#include "engine/signal.h"
#include "engine/widgets/containers.h"
#include "ui/press_guard.h"

class Button;
class FlatLook;
class GridContainer;
class HBox;
class Label;
class LineEdit;
class ModalOverlay;
class OnlineClient;
class ScrollArea;
class TextEdit;
class VBox;

// What a chat box asks of the node that hosts it (the online screen, the companion corner).
class ChatBoxHost {
public:
    virtual ~ChatBoxHost() = default;
    // The connection a box takes when it enters the tree without one of its own.
    virtual OnlineClient* chat_client() const { return nullptr; }
    // The game on screen is against an AI player (the compact box then offers no chat button).
    virtual bool chat_vs_ai() const { return false; }
    // Opens or closes the popup that holds the box; false when this host has none.
    virtual bool chat_toggle() { return false; }
};

class ChatBox : public PanelContainer {
public:
    static constexpr int MAX_LINES = 60;
    static constexpr int64_t PRESS_GAP_MS = 400;
    static constexpr const char* GUEST_HINT = "가입하면 채팅할 수 있어요";
    static constexpr const char* GUEST_NOTE = "손님은 읽기만 할 수 있어요";
    static constexpr const char* CHAT_OFF_LINE = "방장이 채팅을 껐어요 (zu에게는 물어볼 수 있어요)";
    static constexpr const char* REPORT_LINE = "신고 기능은 준비 중이에요. 지금은 차단을 써 주세요.";
    static constexpr double ERROR_SEC = 4.0;
    static constexpr double WAIT_MAX_SEC = 10.0;
    static constexpr double DOT_STEP = 0.4;
    static constexpr double FLASH_SEC = 0.6;
    static constexpr float BUTTON_H = 96;
    static constexpr float LOG_MIN_H = 120;
    static constexpr float FULL_FS = 26;
    static constexpr float COMPACT_FS = 28;

    // One row of the log. kind: "chat" (another person), "me" (own line), "daruv" (the companion),
    // "sys" (a notice of the box) or "wait" (the waiting dots; at most one, always last).
    struct Row {
        std::string kind, who, text;
    };

    ChatBox();
    ~ChatBox() override;

    // ---- set by the creator before the box enters the tree ----
    // The online screen: when set and client is none, the box takes the screen's connection.
    ChatBoxHost* screen = nullptr;
    // The connection; none in the offline companion corner.
    OnlineClient* client = nullptr;
    // The player's own nickname: lines from it are own lines.
    std::string my_login;
    // "", "lobby", "room" or "match"; once in the tree it changes only through set_scope.
    std::string scope;
    // The room's chat switch (the host can turn room chat off).
    bool chat_enabled = true;
    bool compact = false;
    // A guest reads only; changed through set_guest once in the tree.
    bool guest = false;
    // An operator account chooses the companion's mode and persona; changed through set_operator.
    bool is_operator = false;
    // The offline answerer of quick question k; it answers through say_daruv.
    std::function<void(int)> local_ask;
    // Compact form: the persona id of the AI opponent whose name and face the box uses.
    std::string voice_id;

    // ---- operations ----
    // Enters a scope and sets the room's chat switch: a new scope empties the log and ends waiting; the box
    // shows for a scope and hides without one; "room" with chat off adds the notice (every call).
    void set_scope(const std::string& s, bool enabled = true);
    // A change builds the box again (with an empty log).
    void set_guest(bool on);
    void set_operator(bool on);
    // Portrait: at least 560 tall, filling the width; landscape: at least 620 wide, filling the height.
    void set_portrait(bool portrait);
    // Hides the input row (the lobby uses the online screen's own line instead).
    void set_hide_input(bool on);
    bool hide_input() const { return _hide_input; }
    // A warning line for ERROR_SEC; an empty text hides it.
    void show_error(const std::string& s);
    // Appends a row (nothing before the box is built); the waiting row stays last; at most MAX_LINES.
    void add_line(const std::string& who, const std::string& text, const std::string& kind = "chat");
    // A text from the lobby page's input line: to the companion when chat is not possible or the text
    // begins with "zu", otherwise lobby chat.
    void submit_text(const std::string& text);
    // A typed question to the companion.
    void ask_daruv(const std::string& text);
    // A companion line from "zu" (the offline answerer's voice), in place of the waiting row.
    void say_daruv(const std::string& text);
    // Stores the companion mode ("owner" or "normal"), tells the server, and notes it in the log.
    void set_daruv_mode(const std::string& m);
    // Stores the persona switch.
    void set_persona_on(bool on);
    // The scope is "room" or "match".
    bool in_room_like() const;
    // The box and all its parents are shown, or the scope is "match": companion messages reach it only then.
    bool visible_for_helper() const;

    // ---- state ----
    bool built() const { return _built; }
    bool waiting() const { return _waiting; }
    bool resting() const { return _resting; }
    bool owner_now() const { return _owner_now; }
    // "voice_id" of the last "helper_say" ("" when none).
    const std::string& last_voice_id() const { return _last_voice_id; }
    const std::string& last_target() const { return _last_target; }
    std::vector<Row> rows() const;
    // The error line's text while it shows, else "".
    std::string error_text() const;
    // The full form's title line, the compact head's name and subtitle.
    std::string title_text() const;
    std::string head_name() const;
    std::string head_subtitle() const;
    // Chat is possible: a scope, the room's chat on, and an open connection.
    bool _can_chat() const;
    // The game on screen is against an AI (compact form only).
    bool _vs_daruv() const;

    // Controls, for the hosts' focus handling and for tests.
    LineEdit* input_field() const { return _field; }
    Button* send_button() const { return _send_btn; }
    // "zu에게" in the full form, "채팅" in the compact form.
    Button* other_button() const { return _other_btn; }
    Button* quick_button(int k) const;
    Button* close_button() const { return _close_btn; }
    HBox* action_row() const { return _action_row; }
    HBox* operator_row() const { return _op_row; }
    Label* guest_note() const { return _guest_note; }
    ScrollArea* log_area() const { return _log; }
    // The log row controls in order (the waiting row included).
    std::vector<Control*> row_controls() const;
    ModalOverlay* persona_editor() const;

    // ---- the box's own actions (buttons, Enter, row presses) ----
    // The shared press guard: false for a press less than PRESS_GAP_MS after the last one taken.
    bool _press();
    // Enter in the box's own field.
    void _submit();
    void _send_chat(const std::string& text);
    void _ask_text(const std::string& text);
    void _ask_quick(int k);
    void _show_actions(const std::string& who);
    // Blocks a sender from the action row.
    void block(const std::string& who);
    void _edit_persona();

    // ---- events ----
    // A chat line of the box's scope was added (own lines too).
    Signal<const std::string&, const std::string&> chat_said;
    // A companion answer was shown (from the server or through say_daruv).
    Signal<const std::string&> daruv_said;
    // The compact head's close button, when something listens.
    Signal<> close_requested;

    // ---- looks shared with the online screen ----
    // A flat box: background, border colour, corner radius, border width and the same inner margin all round.
    static std::shared_ptr<FlatLook> box_style(Color bg, Color border, float radius = 16, float bw = 2,
                                               float pad = 16);
    // The outlined gem look for every state of a button. A GOLD border means selected (the gem glows);
    // any other colour replaces the gem's border, 2 wide for LINE and 3 for the rest. One font colour,
    // shown at 45 % opacity while disabled.
    static void style_button(Button& b, Color border, Color font_col);
    static void style_button(Button& b);

    // ---- the block list (local to this device) ----
    static std::vector<std::string> blocked_list();
    static bool is_blocked(const std::string& nick);
    // False when the file could not be written (the change is then lost).
    static bool add_block(const std::string& nick);
    static bool unblock(const std::string& nick);

    // ---- the companion's mode and persona (daruv_persona.cfg) ----
    static std::string persona();
    static bool persona_on();
    static std::string daruv_mode();

    // The companion's face with its pulsing glow; never takes pointer input.
    class DaruvFace : public Control {
    public:
        explicit DaruvFace(std::string id = "daruv");
        std::string ai_id;
        bool glow() const { return _glow; }
        // Switching restarts the pulse (which starts dark).
        void set_glow(bool on);
        double phase() const { return _t; }
        bool has_point(Vec2f) const override { return false; }
        void process(double dt) override;
        void draw(Canvas& canvas) override;

    private:
        bool _glow = false;
        double _t = 0.0;
    };

    void ready() override;
    void exit_tree() override;
    void process(double dt) override;

    class RowView;

private:
    friend class RowView;

    // Building.
    void _build();
    void _build_daruv_head(VBox* col);
    void _build_quick_grid(VBox* col);
    void _build_input_row(VBox* col);
    void _refresh_rows();
    void _refresh_operator_row();
    void _refresh_input();
    void _update_title();
    void _set_target(const std::string& target);
    void _fit_quick_columns();
    // Messages.
    void _connect_client();
    void _on_message(const Json::Value& m);
    void _on_chat(const Json::Value& m);
    // Rows.
    RowView* _append_row(const std::string& kind, const std::string& who, const std::string& text);
    void _trim_log();
    void _scroll_later();
    RowView* _wait_row() const;
    void _clear_log();
    void _daruv_line(const std::string& who, const std::string& text);
    void _start_waiting();
    void _set_waiting(bool on);
    // The persona field of a "helper_ask": set only for an operator with the persona on in owner mode.
    bool _persona_goes() const;
    std::string _server_scope() const;
    bool _own_row(const RowView& r) const;
    void _send(const nlohmann::ordered_json& m);
    ChatBoxHost* _host() const;

    bool _built = false;
    bool _hide_input = false;
    bool _portrait = false;
    bool _waiting = false;
    bool _resting = false, _owner_now = false;
    std::string _last_voice_id;
    std::string _last_target;
    PressGuard _press_guard{PRESS_GAP_MS};
    int _pick = 0;
    double _wait_t = 0.0, _anim_t = 0.0;
    std::string _error_shown;
    double _error_t = 0.0;
    int _client_conn = 0;
    OnlineClient* _listened = nullptr;
    float _grid_w = -1;

    VBox* _col = nullptr;
    Label* _title = nullptr;
    DaruvFace* _face = nullptr;
    Label* _head_name = nullptr;
    Label* _head_sub = nullptr;
    Button* _close_btn = nullptr;
    ScrollArea* _log = nullptr;
    VBox* _log_list = nullptr;
    HBox* _action_row = nullptr;
    Label* _error = nullptr;
    GridContainer* _quick = nullptr;
    std::vector<Button*> _quick_btns;
    HBox* _input_row = nullptr;
    LineEdit* _field = nullptr;
    Button* _send_btn = nullptr;
    Button* _other_btn = nullptr;
    Label* _guest_note = nullptr;
    HBox* _op_row = nullptr;
    ModalOverlay* _editor = nullptr;
    std::weak_ptr<void> _editor_life;
};
