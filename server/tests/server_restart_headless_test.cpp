// The carom-server program as a child process: killed with SIGKILL mid-match it loses no account and no
// finished match; it starts again on the same database, and SIGTERM stops it cleanly.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "server/tests/server_fixture.h"

namespace {

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
    int port = 0;
    std::string lines;

    explicit Child(const std::string& db) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl(CAROM_SERVER_BIN, CAROM_SERVER_BIN, "--listen", "127.0.0.1:0", "--plain", "--db",
                  db.c_str(), "--hash-cost", "cheap", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char buf[512];
        while (out && fgets(buf, sizeof buf, out)) {
            lines += buf;
            const std::string l = buf;
            const size_t at = l.find("ws://127.0.0.1:");
            if (at != std::string::npos) {
                port = std::atoi(l.c_str() + at + 15);
                break;
            }
        }
    }
    int stop(int sig) {
        if (pid <= 0) return -1;
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        char buf[512];
        while (out && fgets(buf, sizeof buf, out)) lines += buf;
        if (out) fclose(out);
        out = nullptr;
        pid = -1;
        return status;
    }
    ~Child() {
        if (pid > 0) stop(SIGKILL);
    }
};

TEST(ServerRestart, SigkillKeepsEveryAccountAndFinishedMatch) {
    const std::string dir = temp_dir();
    const std::string db = dir + "/server.db";
    const std::vector<std::string> logins{"kill01", "kill02", "kill03", "kill04", "kill05", "kill06"};
    {
        Child c(db);
        ASSERT_GT(c.port, 0) << c.lines;
        std::vector<std::unique_ptr<RawClient>> clients;
        for (size_t i = 0; i < logins.size(); ++i) {
            clients.push_back(std::make_unique<RawClient>(c.port));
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
    Child again(db);
    ASSERT_GT(again.port, 0) << again.lines;
    for (size_t i = 0; i < logins.size(); ++i) {
        RawClient r(again.port);
        auto ok = login(r, logins[i], "secret-" + logins[i]);
        ASSERT_TRUE(ok.has_value()) << logins[i];
        const V& prof = Json::get(*ok, "profile");
        EXPECT_EQ(Json::str(prof, "nick"), "선수" + std::to_string(i + 1));
        // The resigned match counts for both; the one cut off by the kill for nobody.
        EXPECT_EQ(Json::integer(prof, "games", -1), i < 2 ? 1 : 0) << logins[i];
    }
    const int st = again.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_NE(again.lines.find("[서버] 멈췄어요"), std::string::npos) << again.lines;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
