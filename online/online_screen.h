#pragma once
// The online screen: root of the online scene, the second of the program's two top-level screens.
// It owns the one server connection (updated here every frame, also while a match is shown), reads the
// command line, keeps the stored login and the server address in "online.cfg" and the token file, and
// shows one page at a time inside its frame: a top bar, the lobby's chat line, and a body with the page
// column beside the people panel and the chat box. The server's messages reach the pages only through
// the dispatch (_on_message); a page sends its request and changes when the answer arrives.
//
// The class is shared by several source files, one per area:
//   online_screen.cpp           start-up, stored login, server address, per-frame update, back action
//   online_screen_frame.cpp     theme, frame, widget builders, press guard, status line, router, top bar
//   online_screen_accounts.cpp  login, registration, guest entry, nickname pages, logout, deletion
//   online_screen_stats.cpp     the stats page with the block list rows
//   online_screen_dispatch.cpp  the router of the server's messages, errors, connection events
//   online_screen_lobby.cpp, online_screen_room.cpp, online_screen_menus.cpp   lobby, rooms, menus
//   online_screen_match.cpp     the match hand-over and the scripted online runs
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/chat_box.h"
#include "engine/core/args.h"
#include "engine/core/json.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widget.h"
#include "net/net_protocol.h"
#include "ui/app_colors.h"
#include "ui/app_space.h"
#include "ui/press_guard.h"

class BoxContainer;
class Button;
class CheckBox;
class GameMain;
class HBox;
class LineEdit;
class MarginContainer;
class OnlineClient;
class OnlineMatchDriver;
class PanelContainer;
class PeoplePanel;
class ScrollArea;
class VBox;

// Holds the screen's connection. As the first base of the screen it is destroyed last, after every child
// that may still listen to the connection.
struct OnlineClientOwner {
    std::unique_ptr<OnlineClient> _client_owned;
    ~OnlineClientOwner();
};

class OnlineScreen : private OnlineClientOwner, public Widget, public ChatBoxHost {
public:
    using Value = NetProtocol::Value;
    using Message = NetProtocol::Message;

    // ---- constants ----------------------------------------------------------------------------------
    static constexpr float FS = 32;      // default font size
    static constexpr float BTN_H = 96;   // height of buttons and text fields
    static constexpr float TOP_H = 116;  // least height of the top bar
    static constexpr int64_t PRESS_GAP_MS = 400;
    static constexpr Color GOLD = AppColors::GOLD;
    static constexpr Color DIM = AppColors::MUTED;
    static constexpr int TOP_LINE_MAX = 80;  // the lobby's chat line
    // Nicknames offered on the nickname page.
    static constexpr std::array<const char*, 3> NICK_TIPS{"큐대장인", "쓰리쿠션왕", "하이런"};
    // The status line when the login could not be stored.
    static constexpr const char* SAVE_FAILED = "로그인 정보를 저장하지 못했어요 (저장 공간을 확인해 주세요)";
    // The status line when a connection that does not come back by itself was lost: a guest's, or one
    // the server closed (the login page then follows).
    static constexpr const char* LOST_TEXT = "서버와 연결이 끊겼어요";
    // The status line while a member's lost connection is being opened again.
    static constexpr const char* RETRY_TEXT = "서버와 연결이 끊겼어요 — 다시 붙는 중…";
    // The lobby's status line after the exit from a match whose resignation could not go out.
    static constexpr const char* RESIGN_UNSENT = "서버와 연결이 끊겨 기권을 보내지 못했어요 — 다시 붙는 중…";
    // The status line when an unblock could not be written.
    static constexpr const char* UNBLOCK_FAILED = "차단 목록을 저장하지 못했어요 (저장 공간을 확인해 주세요)";

    // Drawn widgets of the pages (online_widgets.h): the top bar's icon, the three aim-assist glyphs and
    // a seat's ball.
    class Icon;
    class AssistIcons;
    class Ball;

    explicit OnlineScreen(Args user_args = {});
    ~OnlineScreen() override;
    // The online scene: this screen as its root (the first screen's online card changes to it).
    static std::unique_ptr<OnlineScreen> make_scene(Args user_args);
    // Lets the first screen's online card change to the online scene (the program calls it at start-up).
    static void register_scene(Args user_args);

    void ready() override;
    void process(double dt) override;
    void exit_tree() override;
    void notification(int what) override;
    void unhandled_input(InputEvent& ev) override;
    // The chat box takes the screen's connection.
    OnlineClient* chat_client() const override;

    // ---- shared records -----------------------------------------------------------------------------
    OnlineClient* client = nullptr;      // the one server connection, owned by the screen
    Args args;                           // the command-line user arguments
    std::string page = "login";          // login, register, lobby, room, create, room_pw, stats, delete, nick
    bool busy = false;                   // an entry request waits for the server; guarded presses are dropped
    Value lobby = Value::object();       // the last "lobby" message
    Value room = Value::object();        // the current room record
    Value profile = Value::object();     // the own account profile
    Value stats_view = Value::object();  // the record shown on the stats page
    Value people = Value::object();      // the last "people" message
    std::string my_nick;
    bool guest = false;
    GameMain* game = nullptr;             // the game screen while a match is shown
    OnlineMatchDriver* driver = nullptr;  // its match driver
    ChatBox* chat = nullptr;              // the frame's chat box
    PeoplePanel* people_panel = nullptr;  // the frame's people panel
    std::string _url_text;                // the address typed on the login page, kept for the next page
    // Scripted runs: the parts of "online-auto" (or "", "", "방" for "online-guest"), the screenshot
    // folder and the quit-after count.
    std::vector<std::string> _auto;
    std::string _shots_dir;
    int _quit_after = -1;
    // The server's notice of a kick from a room, waiting for the next lobby page.
    std::string _flash;
    // The operator's login-mode choice has been offered (once per screen life).
    bool _mode_asked = false;

    // ---- start-up, stored login, server address (online_screen.cpp) ---------------------------------
    // The connectable form of a typed server address: scheme and port added where missing.
    static std::string normalize_url(const std::string& raw);
    // The address the next connection attempt uses.
    std::string _server_url() const;
    // A value of section "online" of "online.cfg" ("url" reads the earlier default as the default).
    std::string _saved(const std::string& key, const std::string& def) const;
    // Stores the address, the login id and the token (nothing in a scripted run). False when a file
    // could not be written, or online.cfg is there but could not be read whole (it is then left as it is);
    // the status line then says so on the page shown now and on the page that follows.
    bool _save();
    // A failed save's notice (SAVE_FAILED), shown under the status text of the page that follows the save
    // until another page is shown or a save succeeds; the page it belongs to, "" until that page is built.
    std::string _save_note;
    std::string _save_note_page;
    // The back action of the device (Escape on desktop): closes the open overlay, or else is the back
    // button of the page shown.
    void _back_action();

    // ---- frame, widgets, navigation (online_screen_frame.cpp) ---------------------------------------
    std::shared_ptr<WidgetTheme> _make_theme() const;
    void _build_frame();
    // Builders: those with a parent add the control to it, or to the page column when it is null.
    Label* _label(const std::string& text, float size = FS, Color col = AppColors::FG,
                  Node* parent = nullptr);
    Label* _line(const std::string& text, float size, Color col, Node* parent = nullptr,
                 HAlign align = HAlign::LEFT);
    // A one-line label at its own width (not cut), for short words beside others in a row.
    static Label* _word(Node* parent, const std::string& text, float size, Color col);
    LineEdit* _edit(const std::string& placeholder, const std::string& text = "", bool masked = false,
                    int longest = 0, Node* parent = nullptr);
    LineEdit* _field(Node* parent, const std::string& caption, const std::string& placeholder,
                     const std::string& text = "", bool masked = false, int longest = 0);
    Button* _button(const std::string& text, std::function<void()> action, Node* parent = nullptr,
                    float least_w = 0);
    Button* _action(Button* b);
    Button* _outline(Button* b, Color border, Color text = AppColors::FG);
    HBox* _row(Node* parent = nullptr);
    Control* _spacer(Node* parent = nullptr, bool vertical = false);
    // A panel holding a column; returns the column.
    VBox* _card(Node* parent = nullptr, float least_w = 0, Color border = AppColors::LINE,
                float margin = AppSpace::PAD);
    HBox* _center_row();
    Label* _status_label(Node* parent = nullptr);

    // right kind: "" (none), "stats" or "gear".
    void _set_top(const std::string& title, const std::string& back, const std::string& right = "");
    void _set_status(const std::string& text, bool error = false);
    // The press guard: the action runs when 400 ms have passed since the last press taken and the
    // screen is not busy; other presses are dropped without a word.
    void _press(const std::function<void()>& action);
    void _clear();
    void _rebuild();
    void _on_back();
    // The room page's way back: "room_leave", or the lobby at once while the connection is down.
    void _leave_room();
    void _on_right();
    void _back_from_stats();
    void _fit();
    bool _portrait() const;
    void _on_resize();
    void _build_top_line();
    void _top_refresh();
    void _top_submit(bool to_daruv = false);
    void _top_box_style(bool focused);

    // Frame controls.
    VBox* _frame = nullptr;  // the column named "Frame"
    PanelContainer* _top_bar = nullptr;
    Label* _title = nullptr;
    Button* _back_btn = nullptr;
    Button* _right_btn = nullptr;
    Icon* _right_icon = nullptr;
    std::string _right_kind;
    MarginContainer* _top_line = nullptr;  // the lobby's chat line ("TopLine")
    PanelContainer* _top_box = nullptr;    // "TopBox"
    LineEdit* _lobby_input = nullptr;
    Label* _top_count = nullptr;
    Button* _lobby_send = nullptr;
    Button* _lobby_daruv = nullptr;
    BoxContainer* _body = nullptr;
    ScrollArea* _scroll = nullptr;
    VBox* _root = nullptr;     // the page column
    Label* _status = nullptr;  // the current page's status label, or null
    std::string _status_text;  // what the page's status line says (a save's notice aside)
    bool _status_error = false;
    PressGuard _press_guard{PRESS_GAP_MS, 0};  // the first gap counts from the clock's start

    // ---- account pages (online_screen_accounts.cpp) -------------------------------------------------
    void _show_login();
    void _show_register();
    void _show_nick(bool first_time);
    void _show_delete();
    // kind "login" or "register".
    void _send_auth(const std::string& kind);
    void _guest_in();
    void _send_nick();
    void _logout();
    void _back_to_solo();
    bool _age_ok() const;
    bool _is_guest() const { return guest; }
    CheckBox* _age_box(Node* parent);
    // Opens a connection of its own for an entry request and sends `m` once it opens (null m: the guest
    // entry's message). Each press sends at most one message, only over the connection it opened.
    void _connect_and_send(Message m, bool show_checking);
    // The server's answers: an entry taken, a nickname set, the account deleted, the login taken over
    // from another place.
    void _on_auth_ok(const Value& m);
    void _on_nick_ok(const Value& m);
    void _on_account_deleted();
    void _on_kicked(const Value& m);

    // Page fields; each is null unless its page is shown.
    LineEdit* _login = nullptr;
    LineEdit* _pw = nullptr;
    LineEdit* _pw2 = nullptr;
    LineEdit* _nick_edit = nullptr;
    LineEdit* _invite_edit = nullptr;
    LineEdit* _code_edit = nullptr;
    LineEdit* _url = nullptr;
    CheckBox* _age = nullptr;
    LineEdit* _edit_a = nullptr;
    bool _nick_first = false;
    // The entry message waiting for the connection that its press opened.
    Message _pending = nullptr;
    bool _pending_checking = false;  // show "확인하는 중…" once it is sent
    // A connection attempt of an entry request is under way (it has not opened yet).
    bool _entry_connecting = false;
    // The busy state comes from a stored login being resumed.
    bool _resume_wait = false;

    // ---- stats page (online_screen_stats.cpp) -------------------------------------------------------
    void _show_stats();
    PanelContainer* _tile(Node* parent, const std::string& name, const std::string& caption,
                          const std::string& value, Color value_col = AppColors::FG,
                          Color border = AppColors::LINE);
    bool _mine = true;  // stats_view is the player's own record
    // The server's "stats": an account's record for the stats page.
    void _on_stats(const Value& m);

    // ---- server messages (online_screen_dispatch.cpp) -----------------------------------------------
    // The router: one line per message type, to the handler in the file of its page.
    //   auth_ok, nick_ok, account_deleted, kicked   accounts
    //   lobby, people                               lobby
    //   room, room_kicked                           room
    //   invite, invite_ok                           menus
    //   stats                                       stats
    //   match_start, match_end, shot_result         match
    //   error                                       here
    // Other types are for the listeners after the screen.
    void _on_message(const Value& m);
    void _on_error(const Value& m);
    void _on_disconnected();
    void _on_connected();
    void _on_attempt_failed();
    // Hands a profile to the AI match records as the server's copy of the player's average.
    static void _note(const Value& profile);
    // The record under `key` of a message, or an empty one when it is missing or not a record.
    static Value _object_at(const Value& m, const char* key);
    // The first-time nickname page is shown.
    bool _on_first_nick() const { return page == "nick" && _nick_first; }
    // A socket of this screen has opened since the last disconnect.
    bool _was_connected = false;

    // =================================================================================================
    // Lobby, rooms, person menus, invitations, people panel (online_screen_lobby.cpp,
    // online_screen_room.cpp, online_screen_menus.cpp). Members of that part go in this block.
    // =================================================================================================
    void _show_lobby();
    void _show_room();
    void _show_create();
    void _show_room_pw();
    // The server's messages of this part: the lobby list, the people list, the own room, a kick from it.
    void _on_lobby(const Value& m);
    void _on_people(const Value& m);
    void _on_room(const Value& m);
    void _on_room_kicked(const Value& m);
    // An "invite" message (dropped for a blocked inviter, a guest, or while a match is shown).
    void _on_invite(const Value& m);
    // The server took the invitation the player sent.
    void _on_invite_ok(const Value& m);
    // The operator's login-mode choice (deferred by the dispatch until the message is handled).
    void _ask_login_mode();
    // A row of the people panel was pressed: the person or AI menu beside its rectangle.
    void _show_name_menu(const Value& row, Rect2f rect);
    // The room page shows the settings grid instead of the seats (the gear button then reads as selected).
    bool _room_set_open = false;
    // The room's chat toggle shows unread room chat.
    void _mark_room_chat_unread(const std::string& who, const std::string& text);

    // Tables shared by the lobby, the room pages and the invitation box.
    static constexpr std::array<int, 7> TARGETS{5, 8, 10, 15, 20, 25, 30};
    static constexpr std::array<int, 4> SHOT_TIMES{0, 30, 40, 60};  // seconds; 0 = no limit
    static constexpr std::array<const char*, 3> CLOTH_ORDER{"fast", "normal", "slow"};
    static constexpr std::array<const char*, 4> ROOM_NAME_TIPS{"즐거운 한 판", "천천히 쳐요", "한 게임 해요",
                                                               "연습 같이해요"};
    // The aim assists in their order: key and name.
    static constexpr std::array<std::array<const char*, 2>, 3> ASSIST_KEYS{
        {{"aim_line", "겨냥선"}, {"ghost_ball", "그림자볼"}, {"assist_line", "보조선"}}};
    static constexpr float PERSON_MENU_W = 480, AI_MENU_W = 600, BOX_W = 760;
    // "빠름", "보통", "느림" for "fast", "normal", "slow"; "?" for anything else.
    static std::string _cloth_name(const std::string& cloth);
    // "샷 시간 무제한" for 0 or less, else "샷 %d초".
    static std::string _shot_time_text(int seconds);
    // The names of the switched-on assists joined by "·" ("보조 그림 없음" when all are off); a missing
    // switch counts as on.
    static std::string _assist_short(const Value& settings);
    // The entry after `current`, the last wrapping to the first; a value not in the list gives the first.
    static int _next_of(const std::vector<int>& list, int current);
    static std::string _next_of(const std::vector<std::string>& list, const std::string& current);

    // Lobby (online_screen_lobby.cpp).
    // A room row's press: a locked room opens the password page, an open one is joined.
    void _join(int id, bool locked);
    void _lobby_room_card(const Value& row);
    void _lobby_companion_card();
    void _lobby_head(int rooms);
    int _join_room = -1;  // the locked room whose password page is open

    // Room pages (online_screen_room.cpp).
    void _room_seats();
    void _room_settings_grid();
    void _room_bottom();
    void _refresh_chat_btn();
    // Sends "room_set" with this one setting.
    void _room_set(const Value& settings);
    int _create_target = 10;
    int _create_shot = 60;
    std::array<bool, 3> _create_opts{true, true, true};  // aim_line, ghost_ball, assist_line
    bool _room_chat_open = false;  // the room page shows the chat box instead of the people panel
    bool _room_unread = false;     // a chat line arrived while the room's chat was closed
    Button* _chat_btn = nullptr;   // the room page's chat toggle, while that page lives
    std::weak_ptr<void> _chat_btn_life;

    // Overlays: person and AI menus, the invitation box, the login-mode choice (online_screen_menus.cpp).
    class Backdrop;
    void _show_person_menu(const Value& row, Rect2f rect);
    void _show_ai_menu(const Value& row, Rect2f rect);
    bool can_invite(const Value& row) const;
    bool can_invite_ai(const Value& row) const;
    // Closes any open overlay and lays a new backdrop over the screen.
    Backdrop* _open_overlay(const std::string& name);
    // The card on a backdrop, at least `width` wide; returns its content column. Placed centred, or
    // beside `beside` (a pressed row) when given.
    VBox* _overlay_card(Backdrop* backdrop, float width, const Rect2f* beside = nullptr);
    void _close_overlay();
    Backdrop* _overlay = nullptr;  // the overlay open now

    // =================================================================================================
    // Match hand-over and scripted online runs (online_screen_match.cpp). Members of that part go in
    // this block.
    // =================================================================================================
    void _start_game(const Value& snapshot);
    // The server's match messages: the screen's share (the match driver plays them).
    void _on_match_start(const Value& m);
    void _on_match_end(const Value& m);
    void _on_shot_result();
    void _leave_game();
    void _leave_game_to_room();
    void _auto_lobby();
    void _auto_room();
    void _snap(const std::string& name);
    // Where the picture `name` goes: the pictures folder, the name and the login id reduced to the
    // characters of an id ("guest" when none is left).
    std::string _snap_path(const std::string& name) const;
    void _snap_later(const std::string& name, double delay = 1.5);
    void _login_snap();
    void _end_flow();
    // The end picture, once the result window shows, then back to the room.
    void _end_picture();
    void _snap_and_quit();
    // The match id of the shown match's snapshot (-1 when none) and how many shot results its driver
    // has counted.
    int _shown_match_id() const;
    int _results_seen() const;
    // Scripted-run state: the lobby flow has seen its first lobby, has joined or created a room; the room
    // flow has started the match. None of them returns to false.
    bool _auto_entered = false;
    bool _auto_done = false;
    bool _auto_started = false;
    bool _auto_lobby_wait = false;  // the first lobby's picture is being waited for
    // Called once at the end of start-up: a scripted login or guest entry that cannot go on (a password
    // written in the argument, none in CAROM_ONLINE_PW, a refused entry, a lost server) ends the program
    // with exit status 1.
    void _script_begin();
    void _script_failed(const std::string& why);
    bool _scripted() const { return _auto.size() >= 2; }
    // Runs fn after secs seconds of frames, unless the screen is gone by then.
    void _after(double secs, std::function<void()> fn);
    // The lobby flow's step after its first lobby picture.
    void _auto_lobby_step();
    // Seconds-based waits and the pictures that wait for the next drawn frame.
    class ScriptClock;
    ScriptClock* _script_clock = nullptr;
    struct SnapState;
    std::shared_ptr<SnapState> _snaps;

protected:
    // The full-window background under everything.
    void draw_widget(Canvas& canvas) override;

private:
    std::shared_ptr<WidgetTheme> _theme;
    bool _started = false;
    bool _prev_quit_on_back = true;
    Vec2f _last_canvas{0, 0};
    bool _body_portrait = false;
    void _read_args();
};
