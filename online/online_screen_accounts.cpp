// The account pages of the online screen: login, registration, guest entry, the nickname pages, logout,
// account deletion and the way back to solo play. What was typed is checked here in a fixed order; the
// server's answers to these pages ("auth_ok", "nick_ok", "account_deleted", "kicked") come back through
// the dispatch to the handlers at the end of this file, which decide the next page.
#include <cctype>
#include <cstdio>

#include "audio/music_player.h"
#include "chat/chat_box.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/line_edit.h"
#include "game/game_main.h"
#include "game/owner_mode.h"
#include "net/net_messages.h"
#include "net/online_client.h"
#include "online/online_screen.h"
#include "online/shown_text.h"

namespace {

// The flush writes each line out at once even when stdout goes to a pipe or a file, where it would
// otherwise wait in the buffer.
void log_line(const std::string& text) {
    std::printf("[온라인] %s\n", text.c_str());
    std::fflush(stdout);
}

// The format must hold exactly two %d and no other conversion. Text beyond 255 bytes is cut by
// snprintf, and a Hangul syllable takes three of those bytes in UTF-8.
std::string fmt2(const char* f, int a, int b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

std::string fmt1(const char* f, int a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a);
    return buf;
}

// Letter case ignored for the Latin letters; Hangul has none.
std::string lower_ascii(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, and
    // the bytes of UTF-8 Hangul are negative where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Login page

void OnlineScreen::_show_login() {
    page = "login";
    _clear();
    MusicPlayer::want(is_inside_tree(), "lobby");
    _set_top("로그인", "◀ 처음으로");
    chat->set_scope("");
    HBox* row = _center_row();

    VBox* left = _card(row, 860);
    _login = _field(left, "아이디", "아이디", _saved("login", ""));
    _login->set_name("login_id");
    _pw = _field(left, "비밀번호", "비밀번호", "", true);
    _pw->set_name("login_pw");
    // Enter in the password field goes through the press guard explicitly, so a second Enter
    // within 400 ms, or one while an entry request is waiting, sends nothing.
    _pw->text_submitted.connect(this,
                                [this](const std::string&) { _press([this] { _send_auth("login"); }); });
    _action(_button(
                "로그인", [this] { _send_auth("login"); }, left))
        ->set_name("login");
    _label("처음이세요?", 26, DIM, left)->set_align(HAlign::CENTER);
    _button(
        "회원가입", [this] { _show_register(); }, left)
        ->set_name("register");
    _status_label(left);

    VBox* right = _card(row, 620);
    // An address typed earlier wins over the stored one, so a trip to the registration page and
    // back keeps it. A field left blank there falls back to the stored address, then to the
    // default.
    _url = _field(right, "서버 주소", "wss://주소:포트",
                  !_url_text.empty() ? _url_text : _saved("url", NetProtocol::DEFAULT_URL));
    _url->set_name("server_url");
    _label("가입 없이 둘러보기", 26, DIM, right);
    _age_box(right);
    _button(
        "게스트로 들어가기", [this] { _guest_in(); }, right)
        ->set_name("guest");
    _label("게스트는 있는 방에 들어가 칠 수 있어요. 채팅은 읽기만 할 수 있고 기록은 남지 않아요.", 24, DIM,
           right);
}

// ---------------------------------------------------------------------------------------------
// Registration page

void OnlineScreen::_show_register() {
    std::string id;
    // Both fields are read before _clear takes the page away, and the id test must also run before
    // page changes. _login serves the login and the registration page alike, so the page name
    // decides whether its text is carried over.
    if (_url) _url_text = NetProtocol::strip(_url->text());
    if (_login && page == "login") id = _login->text();
    page = "register";
    _clear();
    _set_top("회원가입", "◀ 로그인");
    chat->set_scope("");
    VBox* card = _card(_center_row(), 1500);
    HBox* cols = _row(card);
    cols->set_gap(AppSpace::GROUP);
    VBox* a = cols->add_new<VBox>();
    a->set_gap(AppSpace::GAP);
    a->set_h_expand(true);
    VBox* b = cols->add_new<VBox>();
    b->set_gap(AppSpace::GAP);
    b->set_h_expand(true);

    _login =
        _field(a, fmt2("아이디 (한글·영문·숫자 %d~%d 글자)", NetProtocol::LOGIN_MIN, NetProtocol::LOGIN_MAX),
               "아이디", id);
    _login->set_name("reg_id");
    _pw = _field(a, fmt1("비밀번호 (%d 글자 이상)", NetProtocol::PW_MIN), "비밀번호", "", true);
    _pw->set_name("reg_pw");
    _pw2 = _field(a, "비밀번호 한 번 더", "비밀번호 한 번 더", "", true);
    _pw2->set_name("reg_pw2");

    _nick_edit = _field(b,
                        fmt2("별명 (%d~%d 글자 · 남에게는 별명만 보여요 · 실명은 쓰지 마세요)",
                             NetProtocol::NICK_MIN, NetProtocol::NICK_MAX),
                        "별명", "", false, NetProtocol::NICK_MAX);
    _nick_edit->set_name("reg_nick");
    _invite_edit = _field(b, "초대 코드 (받은 코드를 넣어 주세요)", "초대 코드");
    _invite_edit->set_name("reg_invite");
    _age_box(b);
    _code_edit = _edit("가입 코드", "", true, NetMessages::SIGNUP_CODE_MAX, b);
    _code_edit->set_name("reg_code");
    _code_edit->hide();
    // The button is made without an action because its handler has to hide the button itself, and
    // that pointer exists only once _button has returned.
    Button* code_btn = _button("가입 코드가 있어요 (운영자)", nullptr, b);
    code_btn->set_name("reg_code_open");
    code_btn->set_font_size(26);
    // Drops whatever _button connected for this screen, so that a press runs only the handler
    // below, which takes the press guard itself.
    code_btn->pressed.disconnect_all(this);
    code_btn->pressed.connect(this, [this, code_btn] {
        _press([this, code_btn] {
            if (_code_edit) _code_edit->show();
            code_btn->hide();
        });
    });

    _action(_button(
                "가입하기", [this] { _send_auth("register"); }, card))
        ->set_name("do_register");
    _label(
        "아이디·비밀번호·별명만 받아요. 이메일·전화번호는 받지 않아요. 3개월 동안 들어오지 않으면 자동으로 "
        "지워져요.",
        26, DIM, card)
        ->set_align(HAlign::CENTER);
    _status_label(card);
}

// ---------------------------------------------------------------------------------------------
// Entry requests

bool OnlineScreen::_age_ok() const { return (_age && _age->checked()) || _auto.size() >= 2; }

// The parent takes ownership and _age keeps only a plain pointer for _age_ok to read. Without a
// parent the box goes to the page column.
CheckBox* OnlineScreen::_age_box(Node* parent) {
    auto c = std::make_unique<CheckBox>("만 14세 이상이에요", "age14");
    c->set_font_size(30);
    c->set_custom_minimum_size({0, BTN_H});
    _age = (parent ? parent : _root)->add(std::move(c));
    return _age;
}

// Each check runs only while err is still empty, so the player sees the first failure in this
// order: id, password, repeated password, nickname, age. Any kind other than "register" is treated
// as a login.
void OnlineScreen::_send_auth(const std::string& kind) {
    const bool reg = kind == "register";
    const std::string id = NetProtocol::strip(_login ? _login->text() : "");
    // Unlike the id and the nickname, the password is not stripped, so spaces at its ends count.
    const std::string pw = _pw ? _pw->text() : "";
    std::string nick = _nick_edit ? NetProtocol::strip(_nick_edit->text()) : "";
    // A scripted run without a nickname builds one from the id: "kim" becomes "별kim", then cut to
    // NICK_MAX.
    if (_auto.size() >= 2 && nick.empty()) nick = NetProtocol::cut("별" + id, NetProtocol::NICK_MAX);
    std::string err = NetProtocol::check_login(id);
    if (err.empty()) {
        // A login only needs some password; the password rules are applied at registration alone.
        if (!reg) err = pw.empty() ? "비밀번호를 넣어 주세요" : "";
        else err = NetProtocol::check_password(pw);
    }
    if (err.empty() && reg && _pw2 && _pw2->text() != pw) err = "비밀번호 두 칸이 서로 달라요";
    if (err.empty() && reg) err = NetProtocol::check_nick(nick);
    // Compared without letter case: id "Kim" and nickname "KIM" both become "kim" and are refused.
    if (err.empty() && reg && lower_ascii(nick) == lower_ascii(id))
        err = "별명은 아이디와 달라야 해요 (아이디는 남에게 보이지 않게)";
    if (err.empty() && reg && !_age_ok()) err = "만 14세 이상만 가입할 수 있어요 (확인 칸을 눌러 주세요)";
    if (!err.empty()) {
        _set_status(err, true);
        return;
    }
    // Set only after every check has passed, so a refused input leaves the buttons working. From
    // here guarded presses are dropped until an answer such as auth_ok or kicked clears the flag.
    busy = true;
    _set_status("서버에 붙는 중…");
    Message m;
    if (reg) {
        std::string invite = _invite_edit ? NetProtocol::strip(_invite_edit->text()) : "";
        // A typed invitation code wins; the command-line argument only fills an empty field.
        if (invite.empty()) invite = NetProtocol::strip(args.get("online-invite", ""));
        // The code counts only while its field has been opened; a hidden field sends an empty
        // code.
        const std::string code =
            (_code_edit && _code_edit->visible()) ? NetProtocol::strip(_code_edit->text()) : std::string();
        m = NetMessages::register_account(id, pw, ChatBox::daruv_mode(), nick, invite, code);
    } else {
        m = NetMessages::login(id, pw, ChatBox::daruv_mode());
    }
    _connect_and_send(std::move(m), true);
}

void OnlineScreen::_guest_in() {
    if (!_age_ok()) {
        _set_status("만 14세 이상만 들어올 수 있어요 (확인 칸을 눌러 주세요)", true);
        return;
    }
    busy = true;
    _set_status("서버에 붙는 중…");
    _connect_and_send(NetMessages::guest(), false);
}

void OnlineScreen::_connect_and_send(Message m, bool show_checking) {
    _resume_wait = false;
    // On an open connection the message goes out at once, and any message still waiting is dropped
    // so that it cannot follow later.
    if (client->is_open()) {
        _pending = nullptr;
        _entry_connecting = false;
        if (client->send(m) && show_checking) _set_status("확인하는 중…");
        return;
    }
    // The previous login's token and automatic reconnecting are switched off before this attempt;
    // _on_auth_ok turns reconnecting on again for a member. The pending message is stored before
    // connect_to, so it is in place whenever the connection opens.
    client->token.clear();
    client->auto_reconnect = false;
    _pending = std::move(m);
    _pending_checking = show_checking;
    _entry_connecting = true;
    client->connect_to(_server_url());
}

// ---------------------------------------------------------------------------------------------
// Nickname pages

void OnlineScreen::_show_nick(bool first_time) {
    page = "nick";
    // _on_nick_ok reads this flag: after a change of nickname it moves on to the stats page, while
    // the first-time page is left as it is.
    _nick_first = first_time;
    _clear();
    if (first_time) _set_top("별명 정하기", "◀ 로그아웃");
    else _set_top("별명 바꾸기", "◀ 돌아가기");
    chat->hide();
    VBox* card = _card(_center_row(), 1000);
    if (first_time)
        _label("남에게는 로그인 아이디 대신 별명만 보여요. 별명을 하나 정해 주세요.", 28, AppColors::FG,
               card);
    _edit_a = _field(
        card, fmt2("다른 사람에게 보이는 이름 (%d~%d 글자)", NetProtocol::NICK_MIN, NetProtocol::NICK_MAX),
        "별명", first_time ? "" : my_nick, false, NetProtocol::NICK_MAX);
    _edit_a->set_name("nick_edit");
    HBox* tips = _row(card);
    Label* tip_caption = _label("추천", FS, AppColors::FG, tips);
    tip_caption->set_wrap(false);
    tip_caption->set_h_expand(false);
    for (const char* tip : NICK_TIPS) {
        const std::string t = tip;
        _button(
            t,
            [this, t] {
                // A tip only fills the field; nothing is sent until the confirm button is pressed.
                if (_edit_a) _edit_a->set_text(t);
            },
            tips)
            ->set_name(std::string("tip_") + t);
    }
    _label("한글·영문·숫자 · 아이디와 달라야 해요 · 실명은 쓰지 마세요 · 별명은 하루에 한 번 바꿀 수 있어요",
           24, DIM, card);
    _action(_button(
                first_time ? "이 별명으로 시작" : "이 별명으로 바꾸기", [this] { _send_nick(); }, card))
        ->set_name("nick_ok");
    _status_label(card);
}

void OnlineScreen::_send_nick() {
    const std::string nick = NetProtocol::strip(_edit_a ? _edit_a->text() : "");
    std::string err = NetProtocol::check_nick(nick);
    // This page has no id field, so the nickname is compared with the id held by the client.
    if (err.empty() && lower_ascii(nick) == lower_ascii(client->login)) err = "별명은 아이디와 달라야 해요";
    if (!err.empty()) {
        _set_status(err, true);
        return;
    }
    // The page and my_nick stay as they are until the server accepts the name and _on_nick_ok
    // runs. Unlike an entry request, this does not set busy.
    client->send(NetMessages::set_nick(nick));
}

// ---------------------------------------------------------------------------------------------
// Logout, deletion, back to solo play

void OnlineScreen::_logout() {
    // The message carries the token, so it has to be built before forget().
    client->send(NetMessages::logout(client->token));
    client->forget();
    client->auto_reconnect = false;
    // Saved after forget(), so the files follow the client's new state, and before the login page
    // is built, so a failed save's notice shows there.
    _save();
    lobby = Value::object();
    _show_login();
}

void OnlineScreen::_show_delete() {
    page = "delete";
    _clear();
    _set_top("탈퇴", "◀ 돌아가기");
    chat->hide();
    VBox* card = _card(_center_row(), 1000, AppColors::a(AppColors::WARN, 0.7f));
    _label("탈퇴하면 계정과 기록이 모두 지워지고 되돌릴 수 없어요.", 30, AppColors::WARN, card);
    _edit_a = _field(card, "계속하려면 비밀번호를 넣고 '탈퇴'를 눌러 주세요.", "비밀번호", "", true, 0);
    _edit_a->set_name("delete_pw");
    // The password is sent as typed, with no check here. The page stays until the server answers;
    // _on_account_deleted then does the clearing.
    Button* del = _button(
        "탈퇴", [this] { client->send(NetMessages::delete_account(_edit_a ? _edit_a->text() : "")); }, card);
    del->set_name("do_delete");
    _outline(del, AppColors::WARN, AppColors::WARN);
    _status_label(card);
}

void OnlineScreen::_back_to_solo() {
    client->close();
    if (!tree()) return;
    // The arguments are copied and captured by value, so the scene factory does not depend on this
    // screen still existing when it runs.
    Args game_args = args;
    tree()->change_scene([game_args]() -> std::unique_ptr<Node> { return GameMain::make_scene(game_args); });
}

// ---------------------------------------------------------------------------------------------
// The server's answers

void OnlineScreen::_on_auth_ok(const Value& m) {
    busy = false;
    _resume_wait = false;
    const NetMessages::AuthOk a = NetMessages::AuthOk::from_json(m);
    guest = a.guest;
    // Only a member's connection is reopened by itself; a guest's is not.
    client->auto_reconnect = !guest;
    // A missing or malformed profile becomes an empty record, so the lookups below fall back to
    // their defaults.
    profile = a.profile.is_object() ? a.profile : Value::object();
    _note(profile);
    my_nick = a.nick;
    const bool op = Json::boolean(profile, "operator", false);
    if (chat) {
        // The chat box is given the nickname here, not the login id.
        chat->my_login = my_nick;
        chat->set_guest(guest);
        chat->set_operator(op);
    }
    // For a guest the left side is false and remember() is not called, so the stored operator mark
    // stays untouched. A failed write is only logged and the entry goes on.
    if (!guest && !OwnerMode::remember(op)) log_line("운영자 표시를 online.cfg 에 저장하지 못했어요");
    if (op && !_mode_asked) {
        // Set before the deferred call, so a later auth_ok, as after a reconnect, does not offer
        // the choice again.
        _mode_asked = true;
        call_deferred([this] { _ask_login_mode(); });
    }
    if (!guest) _save();
    _top_box_style(false);
    _top_refresh();
    // The only page change made here. During a match the page is left alone, so a login renewed in
    // play does not disturb it.
    if (a.need_nick && !game) _show_nick(true);
}

void OnlineScreen::_on_nick_ok(const Value& m) {
    const NetMessages::NickOk n = NetMessages::NickOk::from_json(m);
    // An answer without a nickname keeps the current one.
    if (n.nick) my_nick = *n.nick;
    if (chat) chat->my_login = my_nick;
    // Without a usable profile in the answer, profile and stats_view keep their earlier contents;
    // otherwise both take the new record before the stats page is built from it.
    if (n.has_profile && n.profile.is_object()) {
        profile = n.profile;
        _note(profile);
        stats_view = profile;
        _mine = true;
    }
    if (!game && page == "nick" && !_nick_first) {
        _show_stats();
        // The status is set after the page is built because the status label belongs to the page.
        _set_status("별명을 '" + ShownText::plain(my_nick) + "'(으)로 바꿨어요");
    }
}

void OnlineScreen::_on_account_deleted() {
    client->forget();
    client->auto_reconnect = false;
    _save();
    // The match is left first, so that the login page is what remains on screen.
    if (game) _leave_game();
    _show_login();
    _set_status("탈퇴했어요. 계정과 기록을 모두 지웠어요.");
}

// Unlike deletion, this neither forgets nor saves the login, so the stored id still fills the
// login page. busy is cleared because a request may have been waiting when the message came.
void OnlineScreen::_on_kicked(const Value& m) {
    busy = false;
    _resume_wait = false;
    if (game) _leave_game();
    _show_login();
    _set_status(ShownText::plain(NetMessages::kicked_msg(m)), true);
}
