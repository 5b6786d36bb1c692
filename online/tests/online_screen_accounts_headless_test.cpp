// The online screen against the game server on loopback: start-up with a stored login, a guest or an
// automatic login; the login and registration pages with their checks in order; the nickname pages,
// logout and deletion; what is stored where.
#include <functional>

#include "engine/widgets/containers.h"
#include "online/tests/server_fixture.h"

namespace {

using online_testing::Peer;

// Adds nothing to the shared scene; it gives these tests their name. A typical test starts the
// server, makes accounts on it, writes the stored files and then starts the screen, in that order,
// because the stored login is taken up at start-up. Replies arrive while frames run, so results
// that depend on the server are awaited with run_until, and heard_count tells which messages came
// in.
class Accounts : public online_testing::OnlineScreenScene {};

// ---------------------------------------------------------------------------------------------
// Start-up

TEST_F(Accounts, StoredTokenIsResumedAndTheLobbyFollows) {
    start_server();
    const std::string tok = make_account("alice01", "secret12", "앨리스");
    ASSERT_FALSE(tok.empty());
    ASSERT_TRUE(OnlineStore::write_token(tok));
    write_file(OnlineStore::FILE_NAME, "[online]\nlogin=\"alice01\"\n[daruv]\nhide_bubbles=true\n");
    start();
    // No answer can be in yet right after the start, so this is the waiting state: busy, the
    // connecting text, and still the login page. The lobby comes with the server's reply.
    EXPECT_TRUE(scr->busy);
    EXPECT_EQ(status(), "서버에 붙는 중…");
    EXPECT_TRUE(scr->client->auto_reconnect);
    EXPECT_EQ(scr->page, "login");
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; }));
    EXPECT_FALSE(scr->busy);
    EXPECT_EQ(scr->my_nick, "앨리스");
    EXPECT_FALSE(scr->guest);
    EXPECT_EQ(scr->client->login, "alice01");
    // Compared with the token the client holds now and not with tok, so the check stands whether
    // or not the server hands out a new token on resuming.
    EXPECT_EQ(OnlineStore::read_token(), scr->client->token);
    const ConfigFile cfg = OnlineStore::load();
    // The fallback "?" keeps a lacking key apart from an empty one: a file without the login entry
    // would give "?" and fail.
    EXPECT_EQ(cfg.get_string("online", "login", "?"), "alice01");
    EXPECT_FALSE(cfg.has("online", "token"));
    EXPECT_TRUE(cfg.get_bool("daruv", "hide_bubbles", false)) << "other sections survive";
    EXPECT_EQ(file_mode(OnlineStore::TOKEN_FILE), 0600);
}

TEST_F(Accounts, LegacyTokenInOnlineCfgIsMovedToTheTokenFileAndResumed) {
    start_server();
    const std::string tok = make_account("bora01", "secret12", "보라");
    // The old layout: the token sits in the config file itself, and no login is stored beside it.
    // The block section is there to show that moving the token leaves other sections in place.
    write_file(OnlineStore::FILE_NAME, "[online]\ntoken=\"" + tok + "\"\n[block]\nlogins=[\"x\"]\n");
    start();
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; }));
    EXPECT_EQ(scr->my_nick, "보라");
    EXPECT_EQ(OnlineStore::read_token(), scr->client->token);
    // The whole text is searched, not just the token key, so the token may not linger anywhere in
    // the file.
    EXPECT_EQ(read_file(OnlineStore::FILE_NAME).find(tok), std::string::npos) << "the token left online.cfg";
    EXPECT_NE(read_file(OnlineStore::FILE_NAME).find("[block]"), std::string::npos);
}

TEST_F(Accounts, RefusedTokenEmptiesTheStoredLogin) {
    start_server();
    ASSERT_TRUE(OnlineStore::write_token("not-a-real-token"));
    write_file(OnlineStore::FILE_NAME, "[online]\nlogin=\"ghost01\"\n");
    start();
    ASSERT_TRUE(run_until([&] { return heard_count("error") > 0; }));
    EXPECT_EQ(scr->page, "login");
    EXPECT_FALSE(scr->busy);
    EXPECT_EQ(status(), "다시 로그인해 주세요");
    EXPECT_TRUE(status_is_error());
    EXPECT_FALSE(scr->client->auto_reconnect);
    EXPECT_EQ(OnlineStore::read_token(), "");
    EXPECT_FALSE(file_exists(OnlineStore::TOKEN_FILE));
    // An empty result means the key is present and was emptied. Had it been removed, the fallback
    // "?" would come back.
    EXPECT_EQ(OnlineStore::load().get_string("online", "login", "?"), "")
        << "the id field starts empty next time";
}

TEST_F(Accounts, GuestEntryStoresNothingAndLeavesAStoredLoginAlone) {
    start_server();
    const std::string tok = make_account("carl01", "secret12", "칼리");
    ASSERT_TRUE(OnlineStore::write_token(tok));
    write_file(OnlineStore::FILE_NAME, "[online]\nlogin=\"carl01\"\n");
    // The raw text is kept for a comparison at the end, which also catches a rewrite that changes
    // nothing but the layout.
    const std::string cfg_before = read_file(OnlineStore::FILE_NAME);
    start({"--online-guest"});
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; }));
    EXPECT_TRUE(scr->guest);
    EXPECT_FALSE(scr->client->auto_reconnect);
    // rfind with position 0 can match at the very start alone, so a result of 0 means that the
    // nickname begins with the guest prefix.
    EXPECT_EQ(scr->my_nick.rfind(NetProtocol::GUEST_PREFIX, 0), 0u) << scr->my_nick;
    // Exactly one login took place. A second auth_ok would mean that the stored token had been
    // resumed besides the guest entry.
    EXPECT_EQ(heard_count("auth_ok"), 1);
    EXPECT_EQ(OnlineStore::read_token(), tok) << "neither resumed nor overwritten";
    EXPECT_EQ(read_file(OnlineStore::FILE_NAME), cfg_before);
    // A guest's lobby has no stats button and a read-only chat line.
    EXPECT_FALSE(scr->_right_btn->visible());
    EXPECT_TRUE(scr->_lobby_input->read_only());
    EXPECT_EQ(scr->_lobby_input->placeholder(), ChatBox::GUEST_HINT);
    EXPECT_FALSE(scr->_lobby_send->visible());
}

TEST_F(Accounts, AutomaticLoginRegistersAnUnknownIdAndStoresNothing) {
    start_server();
    setenv("CAROM_ONLINE_PW", "secret12", 1);
    // The part between the two colons is left empty and the password comes from CAROM_ONLINE_PW,
    // which therefore has to be set before the start. A password written into that part is
    // refused, as the next test shows.
    start({"--online-auto=dana01::run"});
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    EXPECT_EQ(scr->my_nick, "별dana01");
    EXPECT_EQ(scr->client->login, "dana01");
    EXPECT_FALSE(file_exists(OnlineStore::TOKEN_FILE));
    EXPECT_FALSE(OnlineStore::load().has("online", "login"));
    // The same id logs in the next time.
    stop();
    start({"--online-auto=dana01::run"});
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    EXPECT_EQ(scr->my_nick, "별dana01");
    EXPECT_EQ(heard_count("error"), 0);
}

TEST_F(Accounts, APasswordWrittenIntoTheArgumentIsRefused) {
    start_server();
    setenv("CAROM_ONLINE_PW", "secret12", 1);
    start({"--online-auto=dana01:typedpw"});
    // Nothing is expected to happen, so there is no event to wait for. The frames give a wrongly
    // opened connection time to show up.
    frame(30);
    EXPECT_EQ(scr->page, "login");
    EXPECT_EQ(status(), "비밀번호를 넣어 주세요");
    EXPECT_TRUE(scr->client->url.empty()) << "no connection was opened";
}

TEST_F(Accounts, AStoredLoginWhoseServerIsDownLetsThePlayerGoBack) {
    start_server();
    // The address is taken while the server runs and the server is stopped afterwards, which
    // leaves an address that nobody answers on. The start gets false as its second argument
    // because the test supplies the address itself.
    const std::string down = url();
    server->stop();
    ASSERT_TRUE(OnlineStore::write_token("T"));
    start({"--online-server=" + down}, false);
    EXPECT_TRUE(scr->busy);
    // The first attempt fails: the screen answers again while the retries go on.
    ASSERT_TRUE(run_until([&] { return !scr->busy; }, 600));
    EXPECT_EQ(status(), "서버에 붙는 중…");
    EXPECT_TRUE(scr->client->auto_reconnect);
    // A server that cannot be reached has refused nothing, so the token stays for the retries. A
    // token that the server turns down is deleted instead, as in the refused-token test above.
    EXPECT_EQ(OnlineStore::read_token(), "T");
    press("◀ 처음으로");
    frame(2);
    EXPECT_EQ(tree->current_scene()->name(), "GameMain");
}

TEST_F(Accounts, ThePictureRunRegistersWithAShortPasswordOnlyWhenNothingElseIsToDo) {
    start_server();
    const std::string tok = make_account("mina01", "secret12", "미나");
    struct Case {
        const char* what;
        bool stored_login;
        bool picture_run;  // the registration picture run takes place and ends the program
    };
    const std::vector<Case> cases = {
        {"nothing stored", false, true},
        {"a stored login is resumed instead", true, false},
    };
    for (const auto& c : cases) {
        // Written on both passes, so that each case sets its own starting state and does not
        // depend on what the pass before it left behind.
        OnlineStore::write_token(c.stored_login ? tok : "");
        start({"--online-shots=" + data_dir + "/shots"});
        // 1 s, then the page; 0.5 s later the picture and the end: 1.6 s of frames and a little more.
        for (int i = 0; i < 120 && !tree->quit_requested(); ++i) frame();
        EXPECT_EQ(tree->quit_requested(), c.picture_run) << c.what;
        if (c.picture_run) {
            EXPECT_EQ(tree->exit_code(), 0) << c.what;
            EXPECT_EQ(scr->page, "register") << c.what;
            EXPECT_EQ(scr->_login->text(), "시험아이디") << c.what;
            EXPECT_EQ(status(), "비밀번호는 6~64 글자로 해 주세요") << c.what;
            EXPECT_TRUE(status_is_error()) << c.what;
            EXPECT_TRUE(scr->client->url.empty()) << c.what << ": nothing goes to the server";
        } else {
            ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << c.what;
            EXPECT_EQ(scr->my_nick, "미나");
        }
        stop();
    }
}

// ---------------------------------------------------------------------------------------------
// Checks in order: the first failing one is shown, nothing is sent and no connection is opened.

TEST_F(Accounts, EntryChecksRunInOrderAndSendNothing) {
    // The server is up although no message should reach it: an entry that slipped through the
    // checks would find a live address, so the empty client url below is a real result and not the
    // effect of a dead server.
    start_server();
    struct Case {
        const char* what;
        std::string page;  // "login", "register", "guest"
        std::string id, pw, pw2, nick;
        bool age;
        std::string want;
    };
    const std::string id_len = "아이디는 3~12 글자로 해 주세요";
    // Each row passes the checks that come before the one it names, while later fields may be
    // wrong too. In "register: id first" the id is too short and holds a forbidden sign, the
    // password is too short and the age box is empty, yet the length message wins. The blanks
    // around "  alice01  " do not count, since that row gets as far as the password check.
    const std::vector<Case> cases = {
        {"short id before an empty password", "login", "ab", "", "", "", false, id_len},
        {"blank inside the id", "login", "ab cd", "pw", "", "", false,
         "아이디에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요"},
        {"empty password", "login", "  alice01  ", "", "", "", false, "비밀번호를 넣어 주세요"},
        {"register: id first", "register", "a!", "123", "", "", false, id_len},
        {"register: password rule", "register", "eve01", "12345", "12345", "이브", true,
         "비밀번호는 6~64 글자로 해 주세요"},
        {"register: repeat differs", "register", "eve01", "secret12", "secret13", "이브", true,
         "비밀번호 두 칸이 서로 달라요"},
        {"register: nickname rule", "register", "eve01", "secret12", "secret12", "이", true,
         "별명은 2~10 글자로 해 주세요"},
        {"register: guest prefix", "register", "eve01", "secret12", "secret12", "손님123", true,
         "'손님'로 시작하는 별명은 게스트용이에요"},
        {"register: nickname equal to the id in another case", "register", "Eve01", "secret12", "secret12",
         "eVE01", true, "별명은 아이디와 달라야 해요 (아이디는 남에게 보이지 않게)"},
        {"register: age box", "register", "eve01", "secret12", "secret12", "이브", false,
         "만 14세 이상만 가입할 수 있어요 (확인 칸을 눌러 주세요)"},
        {"guest: age box", "guest", "", "", "", "", false,
         "만 14세 이상만 들어올 수 있어요 (확인 칸을 눌러 주세요)"},
    };
    start({}, false);
    type(scr->_url, url());
    for (const auto& c : cases) {
        // A failed check leaves the page as it is, so a button for changing pages is pressed just
        // when the row needs another page. The guest row has no page of its own: its button is on
        // the login page.
        if (c.page == "register") {
            if (scr->page != "register") press("회원가입");
        } else if (scr->page != "login") {
            press("◀ 로그인");
        }
        // All fields of the page are filled for each row, empty values included, because they
        // still hold the text of the row before. The repeat and nickname fields are null on the
        // login page, hence the two tests.
        type(scr->_login, c.id);
        type(scr->_pw, c.pw);
        if (scr->_pw2) type(scr->_pw2, c.pw2);
        if (scr->_nick_edit) type(scr->_nick_edit, c.nick);
        scr->_age->set_checked(c.age, false);
        press(c.page == "login" ? "로그인" : c.page == "guest" ? "게스트로 들어가기" : "가입하기");
        frame(20);
        EXPECT_EQ(status(), c.want) << c.what;
        EXPECT_TRUE(status_is_error()) << c.what;
        EXPECT_FALSE(scr->busy) << c.what;
        EXPECT_TRUE(scr->client->url.empty()) << c.what << ": a connection was opened";
    }
    // The fields keep their text after a failed check; the password is never carried between pages.
    EXPECT_EQ(scr->_pw->text(), "");
}

TEST_F(Accounts, RegistrationCarriesTheIdAndAddressButNeverThePassword) {
    // No server is started here: nothing in this test is sent, and the two addresses are plain
    // text to be carried between the pages.
    write_file(OnlineStore::FILE_NAME, "[online]\nlogin=\"stored01\"\nurl=\"saved.example\"\n");
    start({}, false);
    EXPECT_EQ(scr->_login->text(), "stored01");
    EXPECT_EQ(scr->_url->text(), "saved.example");
    type(scr->_login, "typed01");
    type(scr->_pw, "secret12");
    type(scr->_url, "  typed.example:9  ");
    press("회원가입");
    EXPECT_EQ(scr->page, "register");
    EXPECT_EQ(title(), "회원가입");
    EXPECT_EQ(scr->_login->text(), "typed01");
    EXPECT_EQ(scr->_pw->text(), "");
    EXPECT_EQ(scr->_url_text, "typed.example:9");
    EXPECT_EQ(scr->_server_url(), "wss://typed.example:9");
    EXPECT_FALSE(scr->_code_edit->visible());
    press("가입 코드가 있어요 (운영자)");
    EXPECT_TRUE(scr->_code_edit->visible());
    // The button gives way to the field it opens, so looking it up by its text finds nothing any
    // more.
    EXPECT_EQ(button_text("가입 코드가 있어요 (운영자)"), nullptr);
    press("◀ 로그인");
    EXPECT_EQ(scr->page, "login");
    EXPECT_EQ(scr->_login->text(), "stored01") << "the stored id again";
    EXPECT_EQ(scr->_url->text(), "typed.example:9") << "the typed address is kept";
    EXPECT_EQ(scr->_pw->text(), "");
}

// ---------------------------------------------------------------------------------------------
// Login, registration, nickname

TEST_F(Accounts, LoginStoresTheAddressIdAndTokenAndAWrongPasswordShowsTheServersText) {
    start_server();
    make_account("fay01", "secret12", "페이");
    start({}, false);
    type(scr->_url, url());
    type(scr->_login, "fay01");
    type(scr->_pw, "wrongpw1");
    press("로그인");
    EXPECT_TRUE(scr->busy);
    ASSERT_TRUE(run_until([&] { return heard_count("error") == 1; }));
    EXPECT_FALSE(scr->busy);
    EXPECT_EQ(scr->page, "login");
    EXPECT_TRUE(status_is_error());
    EXPECT_FALSE(status().empty());
    EXPECT_EQ(scr->_login->text(), "fay01");
    // The connection stays open: the next login goes over it, whatever the address field holds now.
    ASSERT_TRUE(scr->client->is_open());
    // A wrong address on purpose. If the second login opened a new connection instead of using the
    // open one, it would go there and the lobby would not be reached.
    type(scr->_url, "ws://127.0.0.1:1");
    type(scr->_pw, "secret12");
    press("로그인");
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    const ConfigFile cfg = OnlineStore::load();
    EXPECT_EQ(cfg.get_string("online", "login", ""), "fay01");
    EXPECT_FALSE(cfg.has("online", "token"));
    EXPECT_FALSE(scr->client->token.empty());
    EXPECT_EQ(OnlineStore::read_token(), scr->client->token);
    EXPECT_EQ(file_mode(OnlineStore::TOKEN_FILE), 0600);
    // These searches go through the raw files, so neither the token in the config file nor the
    // password in either file can hide under some other key.
    EXPECT_EQ(read_file(OnlineStore::FILE_NAME).find(scr->client->token), std::string::npos);
    EXPECT_EQ(read_file(OnlineStore::FILE_NAME).find("secret12"), std::string::npos);
    EXPECT_EQ(read_file(OnlineStore::TOKEN_FILE).find("secret12"), std::string::npos);
}

TEST_F(Accounts, AFailedConnectionIsReportedAndTheNextPressSendsOnce) {
    start_server();
    make_account("gil01", "secret12", "길동");
    const std::string live = url();
    // An address nobody listens on: a second server's, stopped again.
    std::string dead;
    {
        std::filesystem::create_directories(data_dir + "/other");
        // The second server has a folder of its own, so that it does not share data with the live
        // one that holds the account. It runs just long enough to give an address.
        ServerProcess other(data_dir + "/other");
        ASSERT_TRUE(other.started());
        dead = other.url();
        other.stop();
    }
    start({}, false);
    for (const char* page : {"login", "register"}) {
        if (std::string(page) == "register") press("회원가입");
        // The registration page has no address field: it uses the one typed on the login page.
        if (scr->_url) type(scr->_url, dead);
        else scr->_url_text = dead;
        type(scr->_login, "gil01");
        type(scr->_pw, "secret12");
        if (scr->_pw2) {
            type(scr->_pw2, "secret12");
            type(scr->_nick_edit, "길동");
            scr->_age->set_checked(true, false);
        }
        press(std::string(page) == "login" ? "로그인" : "가입하기");
        // Waits for busy to fall, since a failed connection brings no server message that could be
        // counted.
        ASSERT_TRUE(run_until([&] { return !scr->busy; }, 600)) << page;
        EXPECT_EQ(status(), "서버에 붙지 못했어요. 주소를 확인해 주세요") << page;
        EXPECT_TRUE(status_is_error()) << page;
    }
    press("◀ 로그인");
    type(scr->_url, live);
    type(scr->_login, "gil01");
    type(scr->_pw, "secret12");
    press("로그인");
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    // Two presses failed before this one. Had their messages been kept and sent after connecting,
    // the old login would add a second auth_ok and the registration of the taken id would bring an
    // error.
    EXPECT_EQ(heard_count("auth_ok"), 1);
    EXPECT_EQ(heard_count("error"), 0) << "the dropped messages never went out";
}

TEST_F(Accounts, RegistrationThroughThePageSendsTheFormAndEntersTheLobby) {
    // The server is told the name of the variable and not the code, so the variable has to be set
    // before the server starts. The screen gets the same code through its own argument, and the
    // code field stays untouched.
    setenv("CAROM_TEST_INVITE", "WELCOME", 1);
    start_server({"--invite-code-env", "CAROM_TEST_INVITE"});
    start({"--online-invite=WELCOME"});
    press("회원가입");
    // The id and the nickname are typed with outer blanks and must arrive as "hana01" and "하나".
    // The password has a blank inside, which must survive.
    type(scr->_login, "  hana01 ");
    type(scr->_pw, "secret 12");
    type(scr->_pw2, "secret 12");
    type(scr->_nick_edit, " 하나 ");
    scr->_age->set_checked(true, false);
    // Pressed without a frame after it: on a loopback server the socket may open, and the status move on
    // to "확인하는 중…", within the frame that a click runs.
    settle();
    Button* send = button_text("가입하기");
    ASSERT_NE(send, nullptr);
    send->activate();
    EXPECT_EQ(status(), "서버에 붙는 중…");
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    EXPECT_EQ(scr->my_nick, "하나");
    EXPECT_EQ(scr->client->login, "hana01");
    // The password went out as typed, blank included: it logs in that way.
    Peer p;
    p.client.connect_to(url());
    ASSERT_TRUE(p.pump([&] { return p.client.is_open(); }));
    p.client.send(NetMessages::login("hana01", "secret 12", "normal"));
    // Either answer ends the wait, so a refused password fails at the next check and not by
    // running out of time.
    ASSERT_TRUE(p.pump([&] { return p.count("auth_ok") + p.count("error") > 0; }));
    EXPECT_EQ(p.count("auth_ok"), 1);
}

TEST_F(Accounts, NicknamePagesCheckLocallyThenTheServerAnswers) {
    start_server();
    // An account without a nickname: its login leads to the nickname page in place of the lobby,
    // and _nick_first tells this first choice from a later change.
    make_account("ivy01", "secret12", "");
    start();
    type(scr->_login, "ivy01");
    type(scr->_pw, "secret12");
    press("로그인");
    ASSERT_TRUE(run_until([&] { return scr->page == "nick"; })) << status();
    EXPECT_TRUE(scr->_nick_first);
    EXPECT_EQ(title(), "별명 정하기");
    EXPECT_EQ(scr->_back_btn->text(), "◀ 로그아웃");
    EXPECT_FALSE(scr->chat->visible());
    struct Case {
        std::string nick, want;
    };
    // One row for each local rule. "IVY01" differs from the id ivy01 in case alone and is still
    // refused, and "손님이" fails for its beginning although its length is allowed.
    const std::vector<Case> refused = {
        {"IVY01", "별명은 아이디와 달라야 해요"},
        {"x", "별명은 2~10 글자로 해 주세요"},
        {"손님이", "'손님'로 시작하는 별명은 게스트용이에요"},
        {"별 명", "별명에는 한글·영문·숫자·밑줄(_)만 쓸 수 있어요"},
    };
    for (const auto& c : refused) {
        type(scr->_edit_a, c.nick);
        press("이 별명으로 시작");
        frame(30);
        EXPECT_EQ(status(), c.want) << c.nick;
        EXPECT_TRUE(status_is_error());
    }
    EXPECT_EQ(heard_count("error") + heard_count("nick_ok"), 0) << "nothing was sent";
    // A suggested nickname goes into the field.
    press("쓰리쿠션왕");
    EXPECT_EQ(scr->_edit_a->text(), "쓰리쿠션왕");
    press("이 별명으로 시작");
    ASSERT_TRUE(run_until([&] { return scr->page == "lobby"; })) << status();
    EXPECT_EQ(scr->my_nick, "쓰리쿠션왕");
    // my_login of the chat holds the nickname here, not the id the player logged in with.
    EXPECT_EQ(scr->chat->my_login, "쓰리쿠션왕");

    // A change on the same day: the server refuses it and the change page shows its text.
    settle();
    click(scr->_right_btn);
    ASSERT_TRUE(run_until([&] { return scr->page == "stats"; }));
    // The nickname chosen a moment ago already counts as the change for today. A nickname given
    // when the account was made does not, which is why the change in the next test goes through.
    press("별명 바꾸기 (하루 한 번)");
    type(scr->_edit_a, "큐대장인");
    press("이 별명으로 바꾸기");
    ASSERT_TRUE(run_until([&] { return heard_count("error") == 1; }));
    EXPECT_EQ(scr->page, "nick");
    EXPECT_EQ(status(), "별명은 하루에 한 번 바꿀 수 있어요");
    EXPECT_TRUE(status_is_error());
    EXPECT_EQ(scr->my_nick, "쓰리쿠션왕");
}

TEST_F(Accounts, ANicknameChangeReturnsToTheStatsPageWithTheNewName) {
    start_server();
    make_account("olive01", "secret12", "올리브");
    start();
    login_as("olive01", "secret12");
    settle();
    click(scr->_right_btn);
    ASSERT_TRUE(run_until([&] { return scr->page == "stats"; }));
    press("별명 바꾸기 (하루 한 번)");
    EXPECT_EQ(scr->page, "nick");
    EXPECT_FALSE(scr->_nick_first);
    EXPECT_EQ(title(), "별명 바꾸기");
    EXPECT_EQ(scr->_back_btn->text(), "◀ 돌아가기");
    // The field starts with the current nickname when it is a change.
    EXPECT_EQ(scr->_edit_a->text(), "올리브");
    type(scr->_edit_a, "큐대장인");
    press("이 별명으로 바꾸기");
    ASSERT_TRUE(run_until([&] { return scr->page == "stats"; })) << status();
    EXPECT_EQ(status(), "별명을 '큐대장인'(으)로 바꿨어요");
    EXPECT_FALSE(status_is_error());
    EXPECT_EQ(scr->my_nick, "큐대장인");
    EXPECT_EQ(scr->chat->my_login, "큐대장인");
    EXPECT_EQ(title(), "내 기록");
    press("◀ 돌아가기");
    EXPECT_EQ(scr->page, "lobby");
}

TEST_F(Accounts, LogoutKeepsTheConnectionAndEmptiesTheStoredLogin) {
    start_server();
    make_account("jun01", "secret12", "준호");
    start();
    login_as("jun01", "secret12");
    // Makes sure that there is a token file to lose; without this the check for its absence after
    // the logout would prove nothing.
    ASSERT_TRUE(file_exists(OnlineStore::TOKEN_FILE));
    settle();
    click(scr->_right_btn);
    ASSERT_TRUE(run_until([&] { return scr->page == "stats"; }));
    press("로그아웃");
    EXPECT_EQ(scr->page, "login");
    EXPECT_TRUE(scr->lobby.empty());
    EXPECT_EQ(scr->client->token, "");
    EXPECT_EQ(scr->client->login, "");
    EXPECT_FALSE(scr->client->auto_reconnect);
    EXPECT_TRUE(scr->client->is_open());
    EXPECT_FALSE(file_exists(OnlineStore::TOKEN_FILE));
    EXPECT_EQ(OnlineStore::load().get_string("online", "login", "?"), "");
    // The logout emptied the stored login before the page was built, so the id field starts blank.
    EXPECT_EQ(scr->_login->text(), "");
    // Logging in again goes over the connection that stayed open.
    login_as("jun01", "secret12");
}

TEST_F(Accounts, DeletionNeedsThePasswordThenEverythingGoes) {
    start_server();
    make_account("kim01", "secret12", "김씨");
    start();
    login_as("kim01", "secret12");
    settle();
    click(scr->_right_btn);
    ASSERT_TRUE(run_until([&] { return scr->page == "stats"; }));
    press("탈퇴하기");
    EXPECT_EQ(scr->page, "delete");
    EXPECT_EQ(title(), "탈퇴");
    type(scr->_edit_a, "wrongpw1");
    press("탈퇴");
    ASSERT_TRUE(run_until([&] { return heard_count("error") == 1; }));
    EXPECT_EQ(scr->page, "delete");
    EXPECT_TRUE(status_is_error());
    EXPECT_FALSE(status().empty());
    // Leaving and coming back shows that a refused password neither deletes anything nor blocks a
    // second try.
    press("◀ 돌아가기");
    EXPECT_EQ(scr->page, "stats");
    press("탈퇴하기");
    type(scr->_edit_a, "secret12");
    press("탈퇴");
    ASSERT_TRUE(run_until([&] { return heard_count("account_deleted") == 1; }));
    EXPECT_EQ(scr->page, "login");
    EXPECT_EQ(status(), "탈퇴했어요. 계정과 기록을 모두 지웠어요.");
    EXPECT_FALSE(status_is_error());
    EXPECT_FALSE(file_exists(OnlineStore::TOKEN_FILE));
    EXPECT_FALSE(scr->client->auto_reconnect);
    EXPECT_EQ(OnlineStore::load().get_string("online", "login", "?"), "");
    // The account is gone.
    type(scr->_login, "kim01");
    type(scr->_pw, "secret12");
    press("로그인");
    // The count runs on through the test: the first error was the wrong password on the deletion
    // page, the second is this login to an account that no longer exists.
    ASSERT_TRUE(run_until([&] { return heard_count("error") == 2; }));
    EXPECT_EQ(scr->page, "login");
}

// A login that could not be stored is said on the page that follows the save (and stays there while
// that page is built again), under that page's own line.
TEST_F(Accounts, AFailedWriteOfOnlineCfgIsSaidOnThePageThatFollows) {
    const std::string fail = OnlineScreen::SAVE_FAILED;
    // A failed ASSERT inside a lambda returns from the lambda alone, not from the test. The same
    // holds for the act functions below, so the checks after act() still run in that case.
    const auto to_stats = [&] {
        settle();
        click(scr->_right_btn);
        ASSERT_TRUE(run_until([&] { return scr->page == "stats"; }));
    };
    struct Case {
        const char* name;
        // The functions are stored here and run later in the loop. They capture locals by
        // reference, to_stats among them, so these must outlive the table.
        std::function<void()> act;  // starts the screen and ends on the page that follows the save
        std::string page;
        std::string status;
    };
    const std::vector<Case> cases{
        {"the login",
         [&] {
             start();
             login_as("lee01", "secret12");
         },
         "lobby", fail},
        {"logout",
         [&] {
             start();
             login_as("lee02", "secret12");
             to_stats();
             press("로그아웃");
         },
         "login", fail},
        {"a refused stored token",
         [&] {
             ASSERT_TRUE(OnlineStore::write_token("not-a-real-token"));
             start();
             ASSERT_TRUE(run_until([&] { return heard_count("error") > 0; }));
         },
         "login", "다시 로그인해 주세요\n" + fail},
        {"deletion",
         [&] {
             start();
             login_as("lee03", "secret12");
             to_stats();
             press("탈퇴하기");
             type(scr->_edit_a, "secret12");
             press("탈퇴");
             ASSERT_TRUE(run_until([&] { return heard_count("account_deleted") == 1; }));
         },
         "login", "탈퇴했어요. 계정과 기록을 모두 지웠어요.\n" + fail},
    };
    start_server();
    for (const char* id : {"lee01", "lee02", "lee03"})
        make_account(id, "secret12", std::string("리나") + id[4]);
    // online.cfg cannot be replaced: a folder stands where it should be.
    std::filesystem::create_directories(user_file(OnlineStore::FILE_NAME));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a token behind. Without its removal the next start would resume
        // that account and skip the login page on which login_as begins.
        std::filesystem::remove(user_file(OnlineStore::TOKEN_FILE));
        c.act();
        frame(3);
        EXPECT_EQ(scr->page, c.page);
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(status_is_error());
        // The same page built again keeps the notice.
        scr->_rebuild();
        frame();
        EXPECT_EQ(status(), fail);
        stop();
    }
}

}  // namespace
