// The carom-server program as a child process: killed with SIGKILL mid-match it loses no account and no
// finished match; it starts again on the same database, and SIGTERM stops it cleanly.
#include <sys/wait.h>

#include <csignal>

#include "net/testing/server_process.h"
#include "server/tests/server_fixture.h"

namespace {

TEST(ServerRestart, SigkillKeepsEveryAccountAndFinishedMatch) {
    const std::string dir = temp_dir();
    const std::vector<std::string> logins{"kill01", "kill02", "kill03", "kill04", "kill05", "kill06"};
    {
        ServerProcess c(dir);
        ASSERT_TRUE(c.started()) << c.log_text();
        std::vector<std::unique_ptr<RawClient>> clients;
        for (size_t i = 0; i < logins.size(); ++i) {
            clients.push_back(std::make_unique<RawClient>(c.port()));
            enter(*clients.back(), logins[i], "선수" + std::to_string(i + 1));
        }
        // One match ends by resignation, another is still running when the server dies.
        TwoSeats done = start_match(*clients[0], *clients[1], 5, 0);
        ASSERT_GE(done.a_seat, 0);
        clients[0]->send(msg("resign"));
        ASSERT_TRUE(clients[0]->wait("match_end").has_value());
        ASSERT_TRUE(clients[1]->wait("match_end").has_value());
        TwoSeats running = start_match(*clients[2], *clients[3], 5, 0);
        ASSERT_GE(running.a_seat, 0);
        const int st = c.stop(SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(st));
    }
    ServerProcess again(dir);
    ASSERT_TRUE(again.started()) << again.log_text();
    for (size_t i = 0; i < logins.size(); ++i) {
        RawClient r(again.port());
        auto ok = login(r, logins[i], "secret-" + logins[i]);
        ASSERT_TRUE(ok.has_value()) << logins[i];
        const V& prof = Json::get(*ok, "profile");
        EXPECT_EQ(Json::str(prof, "nick"), "선수" + std::to_string(i + 1));
        // The resigned match counts for both; the one cut off by the kill for nobody.
        EXPECT_EQ(Json::integer(prof, "games", -1), i < 2 ? 1 : 0) << logins[i];
    }
    const int st = again.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_NE(again.log_text().find("[서버] 멈췄어요"), std::string::npos) << again.log_text();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
