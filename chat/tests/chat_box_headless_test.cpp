// The chat box in a scene tree, against a server on loopback: where a typed text goes, what is shown of
// incoming lines, the log's limit and scope, the companion's questions, waiting and answers, the
// persona that goes along, the action row, guests and the press debounce.
#include <gtest/gtest.h>

#include "ai/ai_players.h"
#include "ai/daruv_lines.h"
#include "chat/block_list.h"
#include "chat/daruv_persona.h"
#include "chat/tests/chat_fixture.h"
#include "engine/core/config_file.h"
#include "engine/widgets/label.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/text_edit.h"
#include "shot/shot_input.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {

using V = Json::Value;

// The form in which the server relays a chat line; tests hand it to server->say() to play an
// incoming message.
V chat_msg(const std::string& scope, const std::string& from, const std::string& text) {
    return {{"t", "chat"}, {"scope", scope}, {"from", from}, {"text", text}};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Routing

TEST_F(ChatScene, ATypedTextGoesToChatOrToTheCompanionByStateTargetAndPrefix) {
    struct Case {
        const char* what;
        bool compact;
        std::string scope;
        bool chat_on;
        bool open;
        std::string target;  // "", "chat" or "daruv": the button pressed before
        std::string text;
        std::string sent;  // type of the message sent, "" for none
        std::string sent_text;
        bool guest = false;
    };
    // Each row is one route. "compact chat with zu prefix" shows the order of the rules: the chat
    // button was pressed, yet the prefix still sends the text to the companion.
    const std::vector<Case> cases{
        {"lobby line", false, "lobby", true, true, "", "안녕하세요", "chat", "안녕하세요"},
        {"zu prefix", false, "lobby", true, true, "", "zu 안녕", "helper_ask", "zu 안녕"},
        {"zu prefix with blanks", false, "lobby", true, true, "", "   zu 이거 어때?  ", "helper_ask",
         "zu 이거 어때?"},
        {"capital Zu is chat", false, "lobby", true, true, "", "Zu 안녕", "chat", "Zu 안녕"},
        {"room chat off", false, "room", false, true, "", "안녕", "helper_ask", "안녕"},
        {"no scope", false, "", true, true, "", "안녕", "helper_ask", "안녕"},
        {"target zu", false, "lobby", true, true, "daruv", "안녕", "helper_ask", "안녕"},
        {"target chat", false, "room", true, true, "chat", "안녕", "chat", "안녕"},
        {"compact default is zu", true, "match", true, true, "", "안녕", "helper_ask", "안녕"},
        {"compact after chat button", true, "match", true, true, "chat", "잘 쳤어요", "chat", "잘 쳤어요"},
        {"compact chat with zu prefix", true, "match", true, true, "chat", "zu 힘은?", "helper_ask",
         "zu 힘은?"},
        {"closed socket", false, "lobby", true, false, "", "안녕", "", ""},
        {"blank text", false, "lobby", true, true, "", "   ", "", ""},
        // A guest's field takes no text at all.
        {"guest", false, "lobby", true, true, "", "안녕", "", "", true},
        {"guest in a match", true, "match", true, true, "", "zu 안녕", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        start([&](ChatBox& b) {
            b.compact = c.compact;
            b.my_login = "철수";
            b.scope = c.scope;
            b.chat_enabled = c.chat_on;
            b.guest = c.guest;
        });
        // The socket closes after the box has started, so this row covers a connection lost during
        // use; the frame lets the box notice it.
        if (!c.open) {
            net->close();
            frame();
        }
        // The two buttons swap roles: in the full box the send button means chat and the other one
        // the companion, in the compact box it is the reverse. For target "chat" in a compact box
        // both sides of the comparison are true, which picks other_button().
        if (!c.target.empty()) {
            // The button of that target, pressed with an empty field, only chooses the target.
            Button* b = (c.target == "chat") == c.compact ? box->other_button() : box->send_button();
            click(b);
            // Without this pause the Enter below would fall into the debounce of the press and be
            // dropped.
            settle();
            EXPECT_EQ(box->last_target(), c.target);
        }
        type_and_enter(c.text);
        frame(5);
        std::vector<V> got = server->received();
        // Give the server thread a moment to record what may have come.
        run_until([&] { return !server->received().empty(); }, c.sent.empty() ? 10 : 300);
        // Read again, because the copy taken before the wait may predate the message.
        got = server->received();
        if (c.sent.empty()) {
            EXPECT_TRUE(got.empty()) << Json::dump(got.empty() ? V() : got[0]);
        } else {
            // Exactly one message, which also rules out a text that goes to both the chat and the
            // companion.
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(Json::str(got[0], "t", ""), c.sent);
            EXPECT_EQ(Json::str(got[0], "text", ""), c.sent_text);
            if (c.sent == "chat") {
                // The server knows no "match" scope for chat here: a box in a match sends its
                // lines as "room".
                EXPECT_EQ(Json::str(got[0], "scope", ""), c.scope == "match" ? "room" : c.scope);
            } else {
                // A typed question has the kind "chat" even though it goes to the companion; the
                // quick buttons send "quick".
                EXPECT_EQ(Json::str(got[0], "kind", ""), "chat");
            }
            EXPECT_EQ(box->input_field()->text(), "");
        }
        // Ends this row's box and connection, so that the next connect() starts with nothing
        // received.
        stop();
    }
}

// A chat line appears when the server relays it, not when it is typed. A line the server refuses
// therefore never looks as if it had been said.
TEST_F(ChatScene, ChatHasNoLocalEchoTheServersRelayShowsTheOwnLine) {
    connect();
    std::vector<std::pair<std::string, std::string>> said;
    start([&](ChatBox& b) {
        b.my_login = "철수";
        b.scope = "lobby";
    });
    box->chat_said.connect([&](const std::string& w, const std::string& t) { said.emplace_back(w, t); });
    type_and_enter("첫 인사");
    ASSERT_TRUE(run_until([&] { return !server->received("chat").empty(); }));
    // The server has the line but has not relayed it yet; these frames give a local echo time to
    // show up if there were one.
    frame(10);
    EXPECT_TRUE(box->rows().empty());
    EXPECT_TRUE(said.empty());
    server->say(chat_msg("lobby", "철수", "첫 인사"));
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    const auto rows = box->rows();
    ASSERT_EQ(rows.size(), 1u);
    // The row becomes "me" because the sender of the relayed line equals my_login; nothing else in
    // the message marks it as the own line.
    EXPECT_EQ(rows[0].kind, "me");
    EXPECT_EQ(rows[0].who, "철수");
    EXPECT_EQ(rows[0].text, "첫 인사");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, "철수");
}

TEST_F(ChatScene, ALobbyLineStartingWithZuIsATypedQuestionWithTheOwnRowFromTheBox) {
    connect();
    start([&](ChatBox& b) {
        b.my_login = "철수";
        b.scope = "lobby";
    });
    // With the input hidden the text comes from outside through submit_text(), which applies the
    // same prefix rule and trimming as the field.
    box->set_hide_input(true);
    box->submit_text("  zu 오늘 컨디션 어때?  ");
    // A blank text is dropped, so the server must end up with one message and not two.
    box->submit_text("   ");
    ASSERT_TRUE(run_until([&] { return !server->received().empty(); }));
    frame(10);
    const auto got = server->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Json::str(got[0], "t", ""), "helper_ask");
    EXPECT_EQ(Json::str(got[0], "text", ""), "zu 오늘 컨디션 어때?");
    // Unlike a chat line, a question gets its own row from the box at once, without waiting for a
    // relay.
    const auto rows = box->rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, "me");
    EXPECT_EQ(rows[0].who, "철수");
    // The lobby page's companion button always asks the companion.
    server->clear();
    // This text lacks the "zu" prefix and the scope is "lobby", so submit_text() would send it to
    // the chat; ask_daruv() skips that choice.
    box->ask_daruv("로비 채팅 말고 너한테");
    ASSERT_TRUE(run_until([&] { return !server->received().empty(); }));
    EXPECT_EQ(Json::str(server->received()[0], "t", ""), "helper_ask");
}

// There is no connect() here, so each question is answered on the spot from the fallback lines.
// The own rows carry "나" because no login was set.
TEST_F(ChatScene, OfflineTypedQuestionsGetTheFallbackRepliesInTurn) {
    start([&](ChatBox& b) { b.compact = true; });
    for (int i = 1; i <= 3; ++i) {
        type_and_enter("질문 " + std::to_string(i));
        // Keeps the next Enter outside the debounce; otherwise the second question would be lost
        // and the row count would fall short of 6.
        settle();
    }
    const auto rows = box->rows();
    ASSERT_EQ(rows.size(), 6u);
    // Rows come in pairs, question then reply. For i = 1 the question is rows[2] and its reply
    // rows[3], which must be chat_fallback(2), as the replies count from 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[2 * i].kind, "me");
        EXPECT_EQ(rows[2 * i].who, "나");
        EXPECT_EQ(rows[2 * i + 1].kind, "daruv");
        EXPECT_EQ(rows[2 * i + 1].text, DaruvLines::chat_fallback(i + 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Incoming chat

TEST_F(ChatScene, IncomingChatIsShownOnlyForItsScopeAndNeverFromABlockedSender) {
    // Stored in lower case as "spammer", while the cases below send other spellings of it.
    ASSERT_TRUE(BlockList::add("Spammer"));
    struct Case {
        std::string box_scope;
        std::string msg_scope;
        std::string from;
        bool shown;
    };
    // A match box takes the lines of "room", since that is the scope its own lines are sent under.
    // A box without a scope takes none.
    const std::vector<Case> cases{
        {"lobby", "lobby", "영희", true},     {"lobby", "room", "영희", false},
        {"room", "room", "영희", true},       {"match", "room", "영희", true},
        {"match", "lobby", "영희", false},    {"", "lobby", "영희", false},
        {"lobby", "lobby", "spammer", false}, {"lobby", "lobby", "SPAMMER", false},
        {"room", "room", "sPaMmEr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box_scope + " / " + c.msg_scope + " / " + c.from);
        connect();
        int said = 0;
        start([&](ChatBox& b) {
            b.scope = c.box_scope;
            b.compact = c.box_scope == "match";
        });
        box->chat_said.connect([&](const std::string&, const std::string&) { ++said; });
        server->say(chat_msg(c.msg_scope, c.from, "안녕"));
        // The markers follow the tested line on the same connection, so once one is shown the
        // tested line has been handled too. There is one for each scope because a box accepts just
        // one of them.
        server->say(chat_msg("lobby", "끝", "marker"));
        server->say(chat_msg("room", "끝", "marker"));
        // A box without a scope shows neither marker, so there is nothing to wait for and the
        // condition holds at once.
        ASSERT_TRUE(run_until([&] {
            const auto r = box->rows();
            return c.box_scope.empty() ? true : !r.empty() && r.back().text == "marker";
        }));
        frame(3);
        bool found = false;
        for (const auto& r : box->rows()) found |= r.text == "안녕";
        EXPECT_EQ(found, c.shown);
        // The signal fires once for each row shown: 2 with the tested line and the marker, 1 when
        // the line was dropped. A dropped line must not reach listeners either.
        EXPECT_EQ(said, static_cast<int>(box->rows().size()));
        stop();
    }
}

TEST_F(ChatScene, AHiddenBoxStillLogsTheChatOfItsScope) {
    connect();
    start([&](ChatBox& b) { b.scope = "room"; });
    // Visibility does not matter for chat, so a panel opened later shows what was said meanwhile.
    // Companion messages follow another rule, tested further below.
    box->hide();
    server->say(chat_msg("room", "영희", "안 보여도 쌓여요"));
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    EXPECT_EQ(box->rows()[0].text, "안 보여도 쌓여요");
}

// ---------------------------------------------------------------------------------------------
// The log

TEST_F(ChatScene, TheLogKeepsSixtyRowsWithTheWaitingRowLast) {
    // A set local_ask takes the quick question in place of the server. This one never answers, so
    // the waiting row stays for the whole test.
    start([&](ChatBox& b) {
        b.compact = true;
        b.local_ask = [](int) {};
    });
    for (int i = 0; i < 61; ++i) box->add_line("영희", "줄 " + std::to_string(i));
    auto rows = box->rows();
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.front().text, "줄 1");
    EXPECT_EQ(rows.back().text, "줄 60");
    // A quick question answered locally: the own row, then the waiting row.
    click(box->quick_button(0));
    rows = box->rows();
    // The question and the waiting row both came in, so the two oldest rows had to go; the waiting
    // row counts towards the 60.
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.back().kind, "wait");
    EXPECT_EQ(rows[rows.size() - 2].text, NetProtocol::HELPER_QUICK[0]);
    // A line that arrives during the wait goes in above the waiting row, and the limit still
    // removes from the top, so the waiting row is neither moved up nor dropped.
    box->add_line("영희", "기다리는 중에 온 줄");
    rows = box->rows();
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.back().kind, "wait");
    EXPECT_EQ(rows[rows.size() - 2].text, "기다리는 중에 온 줄");
}

TEST_F(ChatScene, ANewScopeEmptiesTheLogAndChatOffIsNotedOnEveryCall) {
    connect();
    start([&](ChatBox& b) { b.scope = "lobby"; });
    box->add_line("영희", "로비에서");
    // Setting the scope it already has keeps the log.
    box->set_scope("lobby");
    EXPECT_EQ(box->rows().size(), 1u);
    EXPECT_EQ(box->title_text(), "로비 채팅");
    // The first call changes the scope, empties the log and adds the notice. The second finds the
    // same scope, keeps the log and adds the notice again, which makes two rows.
    box->set_scope("room", false);
    box->set_scope("room", false);
    const auto rows = box->rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.kind, "sys");
        EXPECT_EQ(r.text, ChatBox::CHAT_OFF_LINE);
    }
    EXPECT_EQ(box->title_text(), "방 채팅");
    EXPECT_TRUE(box->visible());
    // Chat off: "보내기" is disabled and Enter goes to the companion.
    EXPECT_TRUE(box->send_button()->disabled());
    // The same scope once more, now with chat on: the button has to follow the flag even when the
    // scope does not change.
    box->set_scope("room", true);
    EXPECT_FALSE(box->send_button()->disabled());
    // An empty scope both clears the log and hides the box.
    box->set_scope("");
    EXPECT_TRUE(box->rows().empty());
    EXPECT_FALSE(box->visible());
}

TEST_F(ChatScene, FullRowsShowBracketsLiterallyInNamesAndBodies) {
    connect();
    start([&](ChatBox& b) {
        b.scope = "lobby";
        b.my_login = "me";
    });
    // Both parts look like tags. Taken as markup, they would vanish from the row or restyle it.
    server->say(chat_msg("lobby", "[GM]kim", "[b]bold[/b] text"));
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    frame(2);
    // The drawn text is checked, not rows(), because the replacement matters where the row is
    // drawn. "[GM]kim" must come out as "(GM)kim", while the body keeps the look of its brackets
    // in full width.
    const std::string drawn = platform->recording().all_text();
    EXPECT_NE(drawn.find("(GM)kim"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("［b］bold［/b］"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("[GM]"), std::string::npos);
    // The name is drawn in gold, the body in the text colour.
    const DrawCommand* name = platform->recording().find_text("(GM)kim");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->color, AppColors::GOLD);
}

// ---------------------------------------------------------------------------------------------
// The companion

TEST_F(ChatScene, AQuickQuestionInAMatchIsAnsweredThroughThinkingAndSay) {
    connect();
    server->set_script(chat_test::game_server_script("철수", "빨간 공을 1/2 두께로 맞혀요."));
    // This flag belongs to the whole process. It is set just around the click, so the "linear"
    // field checked below shows that the box read it at the moment of the press, and other tests
    // do not inherit it.
    ShotInput::linear.store(true);
    std::vector<std::string> said;
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
        b.my_login = "철수";
    });
    box->daruv_said.connect([&](const std::string& t) { said.push_back(t); });
    click(box->quick_button(2));
    ShotInput::linear.store(false);
    ASSERT_TRUE(run_until([&] { return !said.empty(); }));
    const auto asks = server->received("helper_ask");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(Json::str(asks[0], "kind", ""), "quick");
    // The index of the button is sent, counted from 0; the own row shows the text of the same
    // index in HELPER_QUICK.
    EXPECT_EQ(Json::integer(asks[0], "quick", -1), 2);
    EXPECT_TRUE(Json::boolean(asks[0], "linear", false));
    EXPECT_FALSE(Json::has(asks[0], "persona"));
    const auto rows = box->rows();
    // Two rows, because the answer takes the place of the waiting row and the own question is not
    // listed a second time when the server announces it.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, "me");
    EXPECT_EQ(rows[0].text, NetProtocol::HELPER_QUICK[2]);
    EXPECT_EQ(rows[1].kind, "daruv");
    EXPECT_EQ(rows[1].who, "zu(AI)");
    EXPECT_EQ(rows[1].text, "빨간 공을 1/2 두께로 맞혀요.");
    EXPECT_FALSE(box->waiting());
    EXPECT_EQ(box->last_voice_id(), "daruv");
    EXPECT_EQ(said[0], "빨간 공을 1/2 두께로 맞혀요.");
}

TEST_F(ChatScene, WaitingRowTakesTheAnswerAndFlashes) {
    connect();
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
        b.my_login = "철수";
    });
    // The announcement of somebody else's question adds that question as a chat row under the
    // asker's name and starts the wait below it.
    server->say({{"t", "helper_thinking"}, {"asker", "영희"}, {"question", "당점 어디 줘?"}});
    ASSERT_TRUE(run_until([&] { return box->waiting(); }));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"chat", "wait"}));
    EXPECT_EQ(box->rows()[0].who, "영희");
    server->say(
        {{"t", "helper_say"}, {"text", "몰래"}, {"voice", "큐맨"}, {"voice_id", "qman"}, {"whisper", true}});
    ASSERT_TRUE(run_until([&] { return !box->waiting(); }));
    // Still two rows: the answer replaced the waiting row instead of being added after it.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"chat", "daruv"}));
    // The shown name is built from the voice, the "(AI)" mark and, for a whisper, a suffix.
    EXPECT_EQ(box->rows()[1].who, "큐맨(AI) (귓속말)");
    EXPECT_EQ(box->last_voice_id(), "qman");
}

TEST_F(ChatScene, WaitingEndsTenSecondsAfterItsLastStartAndALateAnswerIsAppended) {
    connect();
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
    });
    const V thinking{{"t", "helper_thinking"}, {"asker", "영희"}, {"question", "힘은 얼마나?"}};
    server->say(thinking);
    ASSERT_TRUE(run_until([&] { return box->waiting(); }));
    // Six seconds at 60 frames each, well inside the ten seconds of the first wait, so the second
    // question arrives while the box is still waiting.
    frame(6 * 60);
    server->say(thinking);
    ASSERT_TRUE(run_until([&] { return box->rows().size() == 3; }));
    // One waiting row, still last; the second question gave the answer another 10 s.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"chat", "chat", "wait"}));
    // Now 15 s after the first question but 9 s after the second. A wait counted from the first
    // would have ended 5 s ago.
    frame(9 * 60);
    EXPECT_TRUE(box->waiting());
    // 540 + 62 = 602 frames since the second question, just over the 600 that make ten seconds.
    frame(62);
    EXPECT_FALSE(box->waiting());
    EXPECT_EQ(kinds(), (std::vector<std::string>{"chat", "chat"}));
    // With no waiting row left to fill, the answer becomes a new row. It names no voice, so the
    // default "zu(AI)" is shown.
    server->say({{"t", "helper_say"}, {"text", "늦었어요"}});
    ASSERT_TRUE(run_until([&] { return box->rows().size() == 3; }));
    EXPECT_EQ(box->rows().back().kind, "daruv");
    EXPECT_EQ(box->rows().back().who, "zu(AI)");
}

TEST_F(ChatScene, AQuestionOfABlockedPlayerIsDroppedAsTheirChatIsAndTheAnswerStillComes) {
    ASSERT_TRUE(BlockList::add("Spammer"));
    struct Case {
        std::string scope, asker;
        std::vector<std::string> kinds;  // the rows once the answer is in
    };
    // For a blocked asker the question row is missing while the wait and the answer remain,
    // because the answer is the companion's and not the blocked player's.
    const std::vector<Case> cases{
        {"room", "영희", {"chat", "daruv"}},
        {"room", "SPAMMER", {"daruv"}},
        {"match", "spammer", {"daruv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope + " / " + c.asker);
        connect();
        start([&](ChatBox& b) {
            b.scope = c.scope;
            b.compact = c.scope == "match";
            b.my_login = "철수";
        });
        server->say({{"t", "helper_thinking"}, {"asker", c.asker}, {"question", "당점 어디 줘?"}});
        // This must hold for the blocked askers too: the wait starts even though their question is
        // not listed.
        ASSERT_TRUE(run_until([&] { return box->waiting(); }));
        server->say({{"t", "helper_say"}, {"text", "오른쪽이요"}});
        ASSERT_TRUE(run_until([&] { return !box->waiting(); }));
        EXPECT_EQ(kinds(), c.kinds);
        stop();
    }
}

TEST_F(ChatScene, CompanionMessagesReachOnlyAShownBoxOrTheMatchBox) {
    connect();
    start([&](ChatBox& b) { b.scope = "room"; });
    box->hide();
    server->say({{"t", "helper_thinking"}, {"asker", "영희"}, {"question", "?"}});
    server->say({{"t", "helper_say"}, {"text", "방 패널이 닫혀 있어요"}});
    server->say({{"t", "error"}, {"for", "helper_ask"}, {"msg", "안 보여요"}});
    // A hidden box still logs chat, so this line serves as the end mark: when it shows, the three
    // companion messages sent before it have been handled.
    server->say(chat_msg("room", "끝", "marker"));
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    frame(3);
    // Only the marker is there: no question, no waiting row, no answer, and the error was not
    // shown either.
    EXPECT_EQ(kinds(), (std::vector<std::string>{"chat"}));
    EXPECT_EQ(box->error_text(), "");
    // The same answer reaches a compact box in a match even while hidden.
    tree.reset();
    // The new box uses the connection that is still open; just the scope and the compact form
    // differ from the first half.
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
    });
    box->hide();
    server->say({{"t", "helper_say"}, {"text", "경기 중에는 와요"}});
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    EXPECT_EQ(box->rows()[0].text, "경기 중에는 와요");
}

TEST_F(ChatScene, ServerErrorsShowForFourSecondsAndEndTheWait) {
    connect();
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
    });
    server->say({{"t", "helper_thinking"}, {"asker", "영희"}, {"question", "?"}});
    ASSERT_TRUE(run_until([&] { return box->waiting(); }));
    // The error stands in for the answer. If it left the wait running, the waiting row would stay
    // until the ten seconds were over.
    server->say({{"t", "error"}, {"for", "helper_ask"}, {"msg", "zu가 바빠요"}});
    ASSERT_TRUE(run_until([&] { return !box->waiting(); }));
    EXPECT_EQ(box->error_text(), "zu가 바빠요");
    // Two seconds into the first error's four, the second one replaces it.
    frame(120);
    server->say({{"t", "error"}, {"for", "chat"}, {"msg", "너무 빨라요"}});
    ASSERT_TRUE(run_until([&] { return box->error_text() == "너무 빨라요"; }));
    // The newer line keeps its own four seconds.
    frame(3 * 60);
    EXPECT_EQ(box->error_text(), "너무 빨라요");
    // 180 + 62 = 242 frames since the second error, just over the 240 of its four seconds.
    frame(62);
    EXPECT_EQ(box->error_text(), "");
    // An error that belongs to another request must not appear in the chat box, so the line stays
    // empty.
    server->say({{"t", "error"}, {"for", "login"}, {"msg", "다른 곳의 오류"}});
    frame(20);
    EXPECT_EQ(box->error_text(), "");
}

TEST_F(ChatScene, StatusChangesAddANoticeAndRetitleTheBox) {
    connect();
    start([&](ChatBox& b) { b.scope = "lobby"; });
    struct Step {
        bool resting, owner;
        int rows_after;
        std::string last, title;
    };
    // A notice is added when a state begins, not when it is repeated or ends. Step two repeats
    // "resting" and step four ends the owner mode, so the row count stays at 1 and at 2.
    const std::vector<Step> steps{
        {true, false, 1, "zu는 지금 쉬는 중이에요", "로비 채팅 · zu는 쉬는 중"},
        {true, false, 1, "zu는 지금 쉬는 중이에요", "로비 채팅 · zu는 쉬는 중"},
        {false, true, 2, "주인 모드 — zu는 주인님과만 이야기해요", "로비 채팅"},
        {false, false, 2, "주인 모드 — zu는 주인님과만 이야기해요", "로비 채팅"},
    };
    for (const Step& s : steps) {
        server->say({{"t", "helper_status"}, {"resting", s.resting}, {"owner", s.owner}});
        ASSERT_TRUE(run_until([&] { return box->resting() == s.resting && box->owner_now() == s.owner; }));
        // In step two the state already matches and the wait above ends at once; these frames give
        // a surplus notice time to appear.
        frame(5);
        ASSERT_EQ(box->rows().size(), static_cast<size_t>(s.rows_after));
        EXPECT_EQ(box->rows().back().text, s.last);
        EXPECT_EQ(box->title_text(), s.title);
    }
}

TEST_F(ChatScene, ThePersonaGoesAlongOnlyForAnOperatorWithItOnInOwnerMode) {
    struct Case {
        bool op;
        bool on;
        std::string text;
        std::string mode;
        bool sent;
    };
    // The first row meets all conditions and the next four each break one of them. The last passes
    // because an unknown mode reads as "owner".
    const std::vector<Case> cases{
        {true, true, "다정하게", "owner", true},   {false, true, "다정하게", "owner", false},
        {true, false, "다정하게", "owner", false}, {true, true, "다정하게", "normal", false},
        {true, true, "", "owner", false},          {true, true, "다정하게", "weird", true},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + std::to_string(c.on) + c.text + c.mode);
        // Written directly, because the setters would not give every combination: save_persona("")
        // turns the switch off, while one row needs it on with an empty text.
        ConfigFile f;
        f.set_string("persona", "text", c.text);
        f.set_bool("persona", "on", c.on);
        f.set_string("mode", "daruv", c.mode);
        ASSERT_TRUE(f.save(dir->file("daruv_persona.cfg")));
        // The connection is shared by all rows, so the questions of the previous row have to go
        // before the count of 2 below means anything.
        server->clear();
        start([&](ChatBox& b) {
            b.compact = true;
            b.scope = "match";
            b.is_operator = c.op;
        });
        // A quick question and a typed one are both sent, since the persona has to go along or
        // stay out in both. The pause between them keeps the second out of the debounce.
        click(box->quick_button(0));
        settle();
        type_and_enter("질문");
        ASSERT_TRUE(run_until([&] { return server->received("helper_ask").size() == 2; }));
        for (const V& m : server->received("helper_ask")) {
            EXPECT_EQ(Json::has(m, "persona"), c.sent) << Json::dump(m);
            if (c.sent) {
                EXPECT_EQ(Json::str(m, "persona", ""), c.text);
            }
        }
        tree.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// The operator's row

TEST_F(ChatScene, OperatorModeIsStoredSentAndCarriedByTheNextResume) {
    connect();
    start([&](ChatBox& b) {
        b.scope = "lobby";
        b.is_operator = true;
    });
    ASSERT_TRUE(box->operator_row()->visible());
    // Looks the button up by name on each call, because a change of mode may build the row again.
    // A button that is hidden or waiting to be deleted counts as absent and gives "".
    auto button_text = [&](const char* name) {
        auto* b = box->operator_row()->find<Button>(name);
        return b && b->visible() && !b->is_queued_for_deletion() ? b->text() : std::string();
    };
    EXPECT_EQ(button_text("Mode"), "zu 모드: 주인");
    EXPECT_EQ(button_text("Persona"), "페르소나 꺼짐");
    // One press has three effects that must agree: the server is told, the file keeps the mode,
    // and the extra data for resuming a connection carries it, so that a reconnect does not fall
    // back to the old mode.
    click(box->operator_row()->find<Button>("Mode"));
    ASSERT_TRUE(run_until([&] { return !server->received("helper_mode").empty(); }));
    EXPECT_EQ(Json::str(server->received("helper_mode")[0], "mode", ""), "normal");
    EXPECT_EQ(DaruvPersona::mode(), "normal");
    EXPECT_EQ(Json::str(net->resume_extra, "helper_mode", ""), "normal");
    EXPECT_EQ(box->rows().back().text, "zu 모드: 일반 모드 — zu가 모두와 평소처럼 (페르소나·귓속말 없음)");
    frame();
    // Normal mode hides the persona buttons.
    EXPECT_EQ(button_text("Mode"), "zu 모드: 일반");
    EXPECT_EQ(button_text("Persona"), "");
    box->set_daruv_mode("owner");
    frame();
    EXPECT_EQ(button_text("Mode"), "zu 모드: 주인");
    // With an empty persona the switch is stored on but still reads off.
    settle();
    click(box->operator_row()->find<Button>("Persona"));
    frame();
    // The stored switch and the label differ on purpose: persona_on() needs a text as well, and
    // none has been saved here.
    EXPECT_TRUE(DaruvPersona::persona_switch());
    EXPECT_EQ(button_text("Persona"), "페르소나 꺼짐");
    // Not an operator: no row.
    box->set_operator(false);
    EXPECT_FALSE(box->operator_row()->visible());
}

TEST_F(ChatScene, ThePersonaEditorSavesOnlyThroughItsSaveButton) {
    connect();
    start([&](ChatBox& b) {
        b.scope = "lobby";
        b.is_operator = true;
    });
    box->_edit_persona();
    ModalOverlay* ed = box->persona_editor();
    ASSERT_NE(ed, nullptr);
    auto* field = ed->find<TextEdit>("Text");
    ASSERT_NE(field, nullptr);
    // Typed but not saved: closing the editor has to leave the file untouched, so the persona
    // still reads as "".
    field->set_text("닫으면 버려져요");
    ed->close();
    frame(2);
    EXPECT_EQ(DaruvPersona::persona(), "");
    box->_edit_persona();
    ed = box->persona_editor();
    ASSERT_NE(ed, nullptr);
    std::string text;
    // Each "가" is one code point but three bytes in UTF-8. The limit of 2000 therefore has to
    // count code points; 2000 bytes would keep only 666 of them.
    for (int i = 0; i < 2500; ++i) text += "가";
    ed->find<TextEdit>("Text")->set_text(text);
    settle();
    click(ed->find<Button>("Save"));
    frame(2);
    // Saving also closes the editor, and the box then holds no pointer to it.
    EXPECT_EQ(box->persona_editor(), nullptr);
    EXPECT_EQ(NetProtocol::code_points(DaruvPersona::persona()), 2000);
    // The switch was never pressed: saving a text that is more than blanks turned it on.
    EXPECT_TRUE(DaruvPersona::persona_on());
}

// ---------------------------------------------------------------------------------------------
// Rows, guests, presses

TEST_F(ChatScene, PressingAnotherPersonsRowOffersBlockReportAndClose) {
    connect();
    start([&](ChatBox& b) {
        b.scope = "lobby";
        b.my_login = "철수";
    });
    server->say(chat_msg("lobby", "영희", "첫 줄"));
    server->say(chat_msg("lobby", "철수", "내 줄"));
    ASSERT_TRUE(run_until([&] { return box->rows().size() == 2; }));
    frame(2);
    // The controls come in the order of the rows, so index 0 is the other person's line and index
    // 1 the own one.
    const auto rowc = box->row_controls();
    // The own row opens nothing.
    click(rowc[1]);
    EXPECT_FALSE(box->action_row()->visible());
    settle();
    click(rowc[0]);
    ASSERT_TRUE(box->action_row()->visible());
    auto* blk = box->action_row()->find<Button>("Block");
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->text(), "영희 차단");
    settle();
    // Reporting shows its line but leaves the action row open with the same buttons; `blk`, found
    // before this press, is still used below.
    click(box->action_row()->find<Button>("Report"));
    EXPECT_EQ(box->error_text(), ChatBox::REPORT_LINE);
    settle();
    click(blk);
    EXPECT_FALSE(box->action_row()->visible());
    EXPECT_TRUE(BlockList::is_blocked("영희"));
    auto rows = box->rows();
    // The two chat lines plus the notice about the block. Blocking acts on lines that arrive later
    // and does not clean the log.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "첫 줄");  // earlier rows stay
    EXPECT_EQ(rows[2].kind, "sys");
    EXPECT_EQ(rows[2].text, "영희 님을 차단했어요 (내 화면에서만 안 보임 · '내 기록'에서 풀 수 있어요)");
    server->say(chat_msg("lobby", "영희", "이제 안 보여요"));
    // Sent under the own name, so it passes the block list and marks the point by which the
    // blocked line has been handled.
    server->say(chat_msg("lobby", "철수", "marker"));
    ASSERT_TRUE(run_until([&] { return box->rows().back().text == "marker"; }));
    // The three rows from before and the marker; the blocked line left no trace.
    EXPECT_EQ(box->rows().size(), 4u);
}

TEST_F(ChatScene, AGuestReadsEverythingButCannotSend) {
    connect();
    start([&](ChatBox& b) {
        b.scope = "lobby";
        b.my_login = "손님123";
    });
    box->add_line("영희", "안녕");
    // Becoming a guest changes the input and the buttons, so the box is rebuilt and the log starts
    // empty.
    box->set_guest(true);
    frame(2);
    EXPECT_TRUE(box->rows().empty());  // the box was built again
    EXPECT_TRUE(box->input_field()->read_only());
    EXPECT_EQ(box->input_field()->placeholder(), ChatBox::GUEST_HINT);
    EXPECT_FALSE(box->send_button()->visible());
    EXPECT_FALSE(box->other_button()->visible());
    EXPECT_FALSE(box->guest_note()->visible());
    // The hint normally stands in the field as its placeholder. With the field hidden, the
    // separate note takes over, so a guest sees one of the two.
    box->set_hide_input(true);
    EXPECT_TRUE(box->guest_note()->visible());
    box->set_hide_input(false);
    // The field is read-only, so the Enter finds nothing to send and the server receives no
    // message.
    type_and_enter("손님이 써 봐요");
    frame(10);
    EXPECT_TRUE(server->received().empty());
    server->say(chat_msg("lobby", "영희", "손님도 읽어요"));
    ASSERT_TRUE(run_until([&] { return !box->rows().empty(); }));
    settle();
    // Guests can still press another person's row to block or report: these act locally and send
    // no chat.
    click(box->row_controls()[0]);
    EXPECT_TRUE(box->action_row()->visible());
}

TEST_F(ChatScene, PressesWithin400msShareOneDebounce) {
    start([&](ChatBox& b) {
        b.compact = true;
        b.local_ask = [](int) {};
    });
    click(box->quick_button(1));
    frame(16);  // 300 ms after the first press
    // Enter and a different quick button are both dropped, because the debounce belongs to the box
    // as a whole and not to the button pressed.
    type_and_enter("엔터도 같은 간격");
    click(box->quick_button(3));
    auto rows = box->rows();
    // The first question and its waiting row. local_ask never answers here, so the waiting row
    // remains.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, NetProtocol::HELPER_QUICK[1]);
    settle();
    click(box->quick_button(3));
    // One more question joins, while the single waiting row is reused: 2 + 1 = 3, not 4.
    EXPECT_EQ(box->rows().size(), 3u);
}

TEST_F(ChatScene, PlaceholdersFollowTheTargetAndTheOpponent) {
    struct Case {
        bool compact;
        std::string voice;
        std::string press;  // "", "send", "other"
        std::string placeholder;
    };
    // A press with an empty field chooses the target and sends nothing. "other" means the
    // companion in the full box and chat in the compact one, so the same press leads to opposite
    // hints.
    const std::vector<Case> cases{
        {false, "", "", "할 말"},
        {false, "", "other", "zu에게 할 말"},
        {true, "", "", "zu에게 할 말"},
        {true, "", "send", "zu에게 할 말 (Enter)"},
        {true, "dia", "", "다이아에게 할 말"},
        {true, "", "other", "할 말 (Enter = 채팅)"},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placeholder);
        start([&](ChatBox& b) {
            b.compact = c.compact;
            b.voice_id = c.voice;
            b.scope = "match";
        });
        if (c.press == "send") click(box->send_button());
        if (c.press == "other") click(box->other_button());
        EXPECT_EQ(box->input_field()->placeholder(), c.placeholder);
        tree.reset();
    }
}

TEST_F(ChatScene, TheCompactHeadNamesTheVoiceAndItsSkill) {
    struct Case {
        std::string voice;
        bool vs_ai;
        std::string name, subtitle;
    };
    // An unknown voice such as "nobody" falls back to "zu" with its adaptive skill. Playing
    // against the AI inserts the middle part of the subtitle and changes nothing else.
    const std::vector<Case> cases{
        {"", false, "zu", "AI 선수 · 실력 맞춤"},
        {"", true, "zu", "AI 선수 · 이번 판 상대 · 실력 맞춤"},
        {"qman", true, "큐맨(AI)", "AI 선수 · 이번 판 상대 · 실력 어려움"},
        {"nobody", false, "zu", "AI 선수 · 실력 맞춤"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        platform.reset();
        start([&](ChatBox& b) {
            b.compact = true;
            b.voice_id = c.voice;
        });
        host->vs_ai = c.vs_ai;
        box->set_scope("");  // retitles
        // An empty scope can hide the box, as the scope test above shows, so it is shown again
        // before its head is read.
        box->show();
        EXPECT_EQ(box->head_name(), c.name);
        EXPECT_EQ(box->head_subtitle(), c.subtitle);
        tree.reset();
    }
}

TEST_F(ChatScene, TheCompactCloseButtonAsksItsListenerOrElseTheHost) {
    start([&](ChatBox& b) { b.compact = true; });
    click(box->close_button());
    // Without a listener on close_requested, the press goes to the host as a toggle.
    EXPECT_EQ(host->toggles, 1);
    int asked = 0;
    box->close_requested.connect([&] { ++asked; });
    settle();
    click(box->close_button());
    EXPECT_EQ(asked, 1);
    // The count stays at 1: a listener replaces the host's toggle. If both acted, the panel could
    // close and open again in one press.
    EXPECT_EQ(host->toggles, 1);
}

TEST_F(ChatScene, TheChatButtonOfTheCompactBoxNeedsChatAndAPersonAsOpponent) {
    connect();
    struct Case {
        std::string scope;
        bool chat_on;
        bool vs_ai;
        bool guest;
        bool shown;
    };
    // The first row is the case in which the button shows. Each of the others changes one
    // condition of it: chat off, an AI opponent, no scope, a guest.
    const std::vector<Case> cases{
        {"match", true, false, false, true}, {"match", false, false, false, false},
        {"match", true, true, false, false}, {"", true, false, false, false},
        {"match", true, false, true, false},
    };
    for (const Case& c : cases) {
        start([&](ChatBox& b) {
            b.compact = true;
            b.scope = c.scope;
            b.chat_enabled = c.chat_on;
            b.guest = c.guest;
        });
        // The opponent is set after the box was built, so the box has to look at the host again
        // when it refreshes.
        host->vs_ai = c.vs_ai;
        box->set_operator(false);  // refreshes the rows
        EXPECT_EQ(box->other_button()->visible(), c.shown) << c.scope << c.chat_on << c.vs_ai << c.guest;
        // The companion's button depends on the guest flag alone; chat, scope and opponent do not
        // hide it.
        EXPECT_EQ(box->send_button()->visible(), !c.guest);
        tree.reset();
    }
}
