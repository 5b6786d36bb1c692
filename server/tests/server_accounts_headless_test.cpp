// Accounts over loopback: registration, login, refused passwords and tokens, resume, a second login that
// takes over, nicknames, logout, deletion, guests and their names, the entry limit, and the order of the
// first messages.
#include <set>

#include "net/online_client.h"
#include "server/store.h"
#include "server/tests/server_fixture.h"

namespace {

TEST(ServerAccounts, RegisterLoginResumeAndRefusals) {
    TestServer ts;
    std::string token;
    {
        RawClient a(ts.port());
        ASSERT_TRUE(a.wait("hello").has_value());
        token = enter(a, "Kim_01", "큐대장");
        // auth_ok first, then the lobby; the people list follows.
        ASSERT_TRUE(a.wait("lobby").has_value());
        ASSERT_TRUE(a.wait("people").has_value());
        const auto types = a.types();
        const auto at = [&](const char* t) {
            return std::find(types.begin(), types.end(), t) - types.begin();
        };
        EXPECT_LT(at("auth_ok"), at("lobby"));
        EXPECT_EQ(token.size(), 64u);
    }
    // A request of the given type with the given fields.
    const auto req = [](const char* type, std::initializer_list<std::pair<const char*, M>> fields) {
        M m = msg(type);
        for (const auto& [key, value] : fields) m[key] = value;
        return m;
    };
    struct Case {
        const char* name;
        M request;
        const char* type;  // expected answer type
        const char* code;  // for an error
    };
    const Case cases[] = {
        {"wrong password", req("login", {{"login", "kim_01"}, {"pw", "wrong-pw"}}), "error", "bad_login"},
        {"unknown id", req("login", {{"login", "nobody1"}, {"pw", "whatever"}}), "error", "bad_login"},
        {"id in other case", req("login", {{"login", "KIM_01"}, {"pw", "secret-Kim_01"}}), "auth_ok", ""},
        {"good token", req("resume", {{"token", token}}), "auth_ok", ""},
        {"refused token", req("resume", {{"token", std::string(64, 'a')}}), "error", "bad_token"},
        {"malformed token", req("resume", {{"token", 12}}), "error", "bad_token"},
        {"taken id",
         req("register", {{"login", "kim_01"}, {"pw", "abcdef"}, {"nick", "다른이"}, {"age14", true}}),
         "error", "login_taken"},
        {"taken nickname",
         req("register", {{"login", "lee_02"}, {"pw", "abcdef"}, {"nick", "큐대장"}, {"age14", true}}),
         "error", "nick_taken"},
        {"no age", req("register", {{"login", "lee_03"}, {"pw", "abcdef"}, {"nick", "이름이"}}), "error",
         "age"},
        {"bad sign-up code",
         req("register",
             {{"login", "lee_04"}, {"pw", "abcdef"}, {"nick", "이름사"}, {"age14", true}, {"code", "guess"}}),
         "error", "bad_code"},
        {"AI name as nickname",
         req("register", {{"login", "lee_05"}, {"pw", "abcdef"}, {"nick", "ZU"}, {"age14", true}}), "error",
         "bad_nick"},
    };
    for (const Case& c : cases) {
        RawClient cl(ts.port());
        cl.send(c.request);
        const auto got = cl.wait(c.type, 3.0);
        ASSERT_TRUE(got.has_value()) << c.name;
        if (*c.code) {
            EXPECT_EQ(Json::str(*got, "code"), c.code) << c.name;
            EXPECT_EQ(Json::str(*got, "for"),
                      Json::str(NetProtocol::decode(NetProtocol::encode(c.request)), "t"))
                << c.name;
            EXPECT_FALSE(Json::str(*got, "msg").empty()) << c.name;
        }
    }
}

TEST(ServerAccounts, SecondLoginKicksTheFirst) {
    TestServer ts;
    RawClient first(ts.port());
    enter(first, "park77", "박선수");
    RawClient second(ts.port());
    ASSERT_TRUE(login(second, "park77", "secret-park77").has_value());
    auto kicked = first.wait("kicked");
    ASSERT_TRUE(kicked.has_value());
    EXPECT_EQ(Json::str(*kicked, "msg"), "다른 곳에서 들어왔어요");
    EXPECT_TRUE(first.wait_closed());
    // The new connection is the account's: it is served.
    second.send(msg("stats"));
    auto st = second.wait("stats");
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(Json::str(Json::get(*st, "stats"), "nick"), "박선수");
}

TEST(ServerAccounts, NicknameLogoutAndDeletion) {
    TestServer ts;
    RawClient a(ts.port());
    const std::string token = enter(a, "choi9", "최고수");
    // Registration without a nickname asks for one before the lobby.
    RawClient b(ts.port());
    M reg = msg("register");
    reg["login"] = "jung8";
    reg["pw"] = "abcdef";
    reg["age14"] = true;
    b.send(reg);
    auto ok = b.wait("auth_ok");
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(Json::boolean(*ok, "need_nick", false));
    EXPECT_FALSE(b.sees("lobby", 0.3));
    b.send(msg("stats"));
    auto refused = b.wait("error");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(Json::str(*refused, "code"), "need_nick");
    M nick = msg("set_nick");
    nick["nick"] = "최고수";  // taken
    b.send(nick);
    auto taken = b.wait("error");
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(Json::str(*taken, "code"), "nick_taken");
    nick["nick"] = "정선수";
    b.send(nick);
    auto nok = b.wait("nick_ok");
    ASSERT_TRUE(nok.has_value());
    EXPECT_EQ(Json::str(*nok, "nick"), "정선수");
    EXPECT_TRUE(b.wait("lobby").has_value());
    // A second change within a day is refused.
    nick["nick"] = "정고수";
    b.send(nick);
    auto wait = b.wait("error");
    ASSERT_TRUE(wait.has_value());
    EXPECT_EQ(Json::str(*wait, "code"), "nick_wait");

    // Logout gives the token up: it no longer resumes.
    M out = msg("logout");
    out["token"] = token;
    a.send(out);
    EXPECT_TRUE(a.wait("logged_out").has_value());
    a.send(msg("stats"));
    auto gone = a.wait("error");
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(Json::str(*gone, "code"), "not_logged_in");
    a.send(resume_msg(token));
    auto bad = a.wait("error");
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(Json::str(*bad, "code"), "bad_token");

    // Deletion needs the password; afterwards the id is free and the login is refused.
    ASSERT_TRUE(login(a, "choi9", "secret-choi9").has_value());
    M del = msg("delete_account");
    del["pw"] = "not-it";
    a.send(del);
    auto wrong = a.wait("error");
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(Json::str(*wrong, "code"), "bad_password");
    del["pw"] = "secret-choi9";
    a.send(del);
    EXPECT_TRUE(a.wait("account_deleted").has_value());
    RawClient c(ts.port());
    c.send(login_msg("choi9", "secret-choi9"));
    auto no = c.wait("error");
    ASSERT_TRUE(no.has_value());
    EXPECT_EQ(Json::str(*no, "code"), "bad_login");
}

TEST(ServerAccounts, GuestsAndFailedLoginLimit) {
    TestServer ts([](ServerOptions& o) { o.login_fail_max = 3; });
    RawClient g(ts.port());
    g.send(guest_msg());
    auto ok = g.wait("auth_ok");
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(Json::boolean(*ok, "guest", false));
    EXPECT_EQ(Json::str(*ok, "nick").rfind("손님", 0), 0u);
    EXPECT_EQ(Json::str(*ok, "token"), "");
    ASSERT_TRUE(g.wait("lobby").has_value());
    // Guests read chat but cannot write it, and keep no record.
    for (const char* t : {"chat", "stats", "room_create"}) {
        M m = msg(t);
        m["scope"] = "lobby";
        m["text"] = "안녕";
        g.send(m);
        auto e = g.wait("error");
        ASSERT_TRUE(e.has_value()) << t;
        EXPECT_EQ(Json::str(*e, "for"), t);
    }

    RawClient a(ts.port());
    enter(a, "han_55", "한선수");
    // An attempt counts as it starts; a right password takes its count back, however often it comes.
    for (int i = 0; i < 4; ++i) {
        RawClient ok(ts.port());
        ASSERT_TRUE(login(ok, "han_55", "secret-han_55").has_value()) << i;
    }
    RawClient x(ts.port());
    for (int i = 0; i < 3; ++i) {
        x.send(login_msg("han_55", "wrong" + std::to_string(i)));
        auto e = x.wait("error");
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(Json::str(*e, "code"), "bad_login");
    }
    // The right password is refused too until the window has passed.
    x.send(login_msg("han_55", "secret-han_55"));
    auto e = x.wait("error");
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(Json::str(*e, "code"), "rate_limited");
}

TEST(ServerAccounts, GuestNamesRunOutWithoutStoppingTheServer) {
    TestServer ts([](ServerOptions& o) { o.guest_names = 3; });
    RawClient member(ts.port());
    enter(member, "kim_01", "큐대장");
    const M guest = guest_msg();
    std::vector<std::unique_ptr<RawClient>> guests;
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        guests.push_back(std::make_unique<RawClient>(ts.port()));
        guests.back()->send(guest);
        auto ok = guests.back()->wait("auth_ok");
        ASSERT_TRUE(ok.has_value()) << i;
        names.insert(Json::str(*ok, "nick"));
    }
    EXPECT_EQ(names, (std::set<std::string>{"손님1000", "손님1001", "손님1002"}));
    // Every name is taken: the next guest is told so, and the server goes on serving.
    RawClient late(ts.port());
    EXPECT_EQ(refusal(late, guest), Refusal("busy", "guest"));
    member.send(msg("stats"));
    EXPECT_TRUE(member.wait("stats").has_value());
    // A guest who leaves gives the name back.
    guests[1]->drop();
    std::optional<V> ok;
    for (int tries = 0; tries < 50 && !ok; ++tries) {
        late.send(guest);
        ok = late.wait("auth_ok", 0.1);
    }
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(names.count(Json::str(*ok, "nick")));
}

TEST(ServerAccounts, GuestEntriesCountInTheEntryLimit) {
    TestServer ts([](ServerOptions& o) { o.addr_attempts_max = 3; });
    RawClient g(ts.port());
    for (int i = 0; i < 3; ++i) {
        g.send(guest_msg());
        ASSERT_TRUE(g.wait("auth_ok").has_value()) << i;
    }
    EXPECT_EQ(refusal(g, guest_msg()), Refusal("rate_limited", "guest"));
    // The other entries share the count.
    EXPECT_EQ(refusal(g, login_msg("nobody1", "whatever")), Refusal("rate_limited", "login"));
}

// However the logout names its token, the connection's own token is given up with it.
TEST(ServerAccounts, LogoutGivesUpTheConnectionsOwnToken) {
    TestServer ts;
    {
        RawClient a(ts.port());
        enter(a, "yoon3", "윤선수");
    }
    struct Case {
        const char* name;
        std::optional<M> token;  // the "token" of the logout; none: the field is left out
    };
    const Case cases[] = {
        {"no token", std::nullopt},
        {"another token", M(std::string(64, 'b'))},
        {"not a token", M("x")},
        {"not a text", M(7)},
    };
    for (const Case& c : cases) {
        RawClient a(ts.port());
        auto ok = login(a, "yoon3", "secret-yoon3");
        ASSERT_TRUE(ok.has_value()) << c.name;
        const std::string own = Json::str(*ok, "token");
        M out = msg("logout");
        if (c.token) out["token"] = *c.token;
        a.send(out);
        ASSERT_TRUE(a.wait("logged_out").has_value()) << c.name;
        RawClient again(ts.port());
        EXPECT_EQ(refusal(again, resume_msg(own)), Refusal("bad_token", "resume")) << c.name;
    }
}

// The game's own connection class against the server: many at once, each entering as a guest.
TEST(ServerAccounts, ManyOnlineClientsAtOnce) {
    TestServer ts([](ServerOptions& o) { o.addr_attempts_max = 1000; });
    constexpr int N = 40;
    std::vector<std::unique_ptr<OnlineClient>> clients;
    std::vector<int> lobbies(N, 0);
    for (int i = 0; i < N; ++i) {
        auto c = std::make_unique<OnlineClient>();
        c->connected.connect([c = c.get()] { c->send(guest_msg()); });
        c->message.connect([&lobbies, i](const V& m) {
            if (Json::str(m, "t") == "lobby") ++lobbies[static_cast<size_t>(i)];
        });
        c->connect_to("ws://127.0.0.1:" + std::to_string(ts.port()));
        clients.push_back(std::move(c));
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        for (auto& c : clients) c->update(0.001);
        if (std::all_of(lobbies.begin(), lobbies.end(), [](int n) { return n > 0; })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < N; ++i) EXPECT_GT(lobbies[static_cast<size_t>(i)], 0) << i;
    EXPECT_EQ(ts.server->connections(), N);
}

}  // namespace
