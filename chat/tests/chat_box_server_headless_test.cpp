// The chat box against the game server program itself, started for each test on loopback with a fresh
// database: lobby chat between two members with the own line relayed back, a blocked member's lines
// dropped, and zu answering a quick question in a match against the companion through "helper_thinking"
// and "helper_say".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "chat/block_list.h"
#include "chat/tests/chat_fixture.h"
#include "net/net_messages.h"
#include "net/testing/peer.h"
#include "net/testing/server_process.h"

using V = Json::Value;
using net_testing::Peer;

// These tests talk to a real process with its own timing, so nothing here can assume when a
// message arrives: each step polls through wait_for. The order in a test body matters as well. A
// member is registered on `net` first, and only then does start() build the scene, because start()
// hands the existing `net` to the host. The base class's scripted `server` stays null.
class ChatOnServer : public ChatScene {
protected:
    std::string db_dir;
    std::unique_ptr<ServerProcess> game_server;
    std::vector<std::unique_ptr<Peer>> others;  // other members' connections

    void SetUp() override {
        ChatScene::SetUp();
#ifndef CAROM_SERVER_BIN
        GTEST_SKIP() << "built without the game server program";
#endif
        // The base SetUp has to run first, since it creates the temporary folder that this path is
        // built on.
        db_dir = dir->path + "/server";
        std::filesystem::create_directories(db_dir);
        game_server = std::make_unique<ServerProcess>(db_dir);
        ASSERT_TRUE(game_server->started()) << "the game server did not start: " << game_server->log_text();
    }
    void TearDown() override {
        // Teardown runs from the users of the server to the server itself: scene and box
        // connection, then the other members, then the process. The database folder belongs to the
        // base class and goes last. The base TearDown calls stop() again, which finds only null
        // pointers.
        stop();
        others.clear();
        game_server.reset();
        ChatScene::TearDown();
    }

    // Updates every connection (the box's through its host, the others here) for a few milliseconds.
    template <class F>
    bool wait_for(F cond, int max_frames = 1500) {
        // The condition is tested before each round and once more after the last one. With the
        // default of 1500 rounds and a sleep of at least 2 ms in each, a failing wait takes 3
        // seconds or more.
        for (int i = 0; i < max_frames; ++i) {
            if (cond()) return true;
            for (auto& o : others) o->update(1.0 / 60.0);
            // Once a scene exists, the host node updates `net` inside the frame, so updating it
            // here too would run it twice per round. Before start() there is no host, and `net`
            // must already be set.
            if (tree) frame();
            else net->update(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }
    // Registers a member on a connection and waits for the server's "auth_ok".
    bool enter(OnlineClient& c, const std::vector<V>* got, const std::string& login,
               const std::string& nick) {
        if (!wait_for([&] { return c.is_open(); })) return false;
        c.send(NetMessages::register_account(login, "secret-" + login, "normal", nick));
        return wait_for([&] {
            // A peer's messages are recorded, so the reply is looked up in that list. The box's
            // own connection passes null and is judged by its `login` being filled in.
            if (got) {
                for (const V& m : *got)
                    if (Json::str(m, "t", "") == "auth_ok") return true;
                return false;
            }
            return !c.login.empty();
        });
    }
    // The box's own connection, registered as `nick`.
    void connect_member(const std::string& login, const std::string& nick) {
        net = std::make_unique<OnlineClient>();
        net->connect_to(game_server->url());
        ASSERT_TRUE(enter(*net, nullptr, login, nick));
    }
    Peer& other(const std::string& login, const std::string& nick) {
        // Peers are held by pointer so that a returned reference stays valid when a later call
        // grows the vector; the lobby test keeps `younghee` while adding `spam`.
        others.push_back(std::make_unique<Peer>(nick));
        Peer& m = *others.back();
        m.client.connect_to(game_server->url());
        EXPECT_TRUE(enter(m.client, &m.got, login, nick));
        return m;
    }
};

TEST_F(ChatOnServer, LobbyChatBetweenMembersWithTheOwnLineRelayedAndABlockedMemberDropped) {
    connect_member("chulsoo1", "철수");
    Peer& younghee = other("younghee1", "영희");
    Peer& spam = other("spammer1", "Spammer");
    // The blocked entry is lower case while the nickname is "Spammer", so the match has to ignore
    // case.
    ASSERT_TRUE(BlockList::add("spammer"));
    start([&](ChatBox& b) {
        b.my_login = "철수";
        b.scope = "lobby";
    });
    box->set_hide_input(true);
    younghee.send(NetMessages::chat("lobby", "[공지] 안녕하세요"));
    spam.send(NetMessages::chat("lobby", "광고"));
    // Waiting for the first row before submitting fixes the order: the other member's line is row
    // 0 and the own line row 1.
    ASSERT_TRUE(wait_for([&] { return !box->rows().empty(); }));
    box->submit_text("반가워요");
    ASSERT_TRUE(wait_for([&] { return box->rows().size() >= 2; }));
    // The condition is never true, so this simply runs 30 rounds. A blocked line or a second copy
    // of the own line would have time to show up and break the count of 2.
    wait_for([] { return false; }, 30);
    const auto rows = box->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, "chat");
    EXPECT_EQ(rows[0].who, "영희");
    EXPECT_EQ(rows[0].text, "[공지] 안녕하세요");
    EXPECT_EQ(rows[1].kind, "me");
    EXPECT_EQ(rows[1].who, "철수");
    EXPECT_EQ(rows[1].text, "반가워요");
    // The other member heard the line too.
    bool heard = false;
    for (const V& m : younghee.got)
        heard |= Json::str(m, "t", "") == "chat" && Json::str(m, "text", "") == "반가워요";
    EXPECT_TRUE(heard);
}

TEST_F(ChatOnServer, AQuickQuestionInAMatchAgainstZuIsAnsweredFromTheTable) {
    connect_member("chulsoo2", "철수");
    std::vector<V> got;
    // Connected before the room is requested, so that "match_start" cannot slip past unrecorded.
    net->message.connect([&](const V& m) { got.push_back(m); });
    net->send(NetMessages::room_create_titled(""));
    ASSERT_TRUE(wait_for([&] {
        for (const V& m : got)
            if (Json::str(m, "t", "") == "match_start") return true;
        return false;
    }));
    std::vector<std::string> said;
    start([&](ChatBox& b) {
        b.compact = true;
        b.scope = "match";
        b.my_login = "철수";
        b.client = net.get();
    });
    box->daruv_said.connect([&](const std::string& t) { said.push_back(t); });
    click(box->quick_button(3));
    // The server brings the question back to the match, then answers after its search.
    ASSERT_TRUE(wait_for([&] { return box->waiting(); }));
    ASSERT_EQ(box->rows().size(), 2u);
    EXPECT_EQ(box->rows()[0].kind, "me");
    EXPECT_EQ(box->rows()[0].text, NetProtocol::HELPER_QUICK[3]);
    EXPECT_EQ(box->rows()[1].kind, "wait");
    ASSERT_TRUE(wait_for([&] { return !said.empty(); }));
    const auto rows = box->rows();
    // Still two rows: the answer has taken the place of the "wait" row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, "daruv");
    EXPECT_EQ(rows[1].who, "zu(AI)");
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(rows[1].text.rfind("힘은 ", 0), 0u) << rows[1].text;
    EXPECT_EQ(said[0], rows[1].text);
    EXPECT_FALSE(box->waiting());
    EXPECT_EQ(box->last_voice_id(), "daruv");
}

TEST_F(ChatOnServer, ATypedQuestionInTheLobbyShowsTheOwnRowAndTheServersReply) {
    connect_member("chulsoo3", "철수");
    start([&](ChatBox& b) {
        b.my_login = "철수";
        b.scope = "lobby";
    });
    box->ask_daruv("오늘 어떻게 연습해?");
    // The size alone would not do, because a "wait" row may be second; the last row must be the
    // answer itself.
    ASSERT_TRUE(wait_for([&] { return box->rows().size() >= 2 && box->rows().back().kind == "daruv"; }));
    const auto rows = box->rows();
    EXPECT_EQ(rows[0].kind, "me");
    EXPECT_EQ(rows[0].who, "철수");
    EXPECT_EQ(rows[0].text, "오늘 어떻게 연습해?");
    EXPECT_FALSE(rows.back().text.empty());
}
