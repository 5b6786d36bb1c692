// Connection slots over loopback: a socket takes its slot at the accept, before any handshake, one
// address cannot take them all, a server out of descriptors waits instead of spinning and says so once,
// and the open-file limit is raised to what the connection limit needs, or the limit is lowered to fit.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "server/tests/server_fixture.h"

namespace {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;

// A RawClient from this address that got its "hello", tried again for up to 5 s (a slot given back
// returns once its connection has ended on the server).
std::unique_ptr<RawClient> served(int port, const std::string& from) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto c = std::make_unique<RawClient>(port, from);
        if (c->ok() && c->wait("hello", 1.0)) return c;
        if (std::chrono::steady_clock::now() > end) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Whether a connection from this address is refused: closed at once, without a "hello".
bool refused(int port, const std::string& from) {
    RawClient c(port, from);
    return !c.ok() || (!c.wait("hello", 1.0) && c.wait_closed(1.0));
}

TEST(ServerConnections, OneAddressCannotTakeEverySlot) {
    TestServer ts([](ServerOptions& o) {
        o.max_connections = 10;
        o.max_per_address = 3;
    });
    std::vector<std::unique_ptr<RawClient>> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(served(ts.port(), "127.0.0.1"));
        ASSERT_TRUE(mine.back());
    }
    EXPECT_TRUE(refused(ts.port(), "127.0.0.1"));
    // A newcomer from elsewhere still gets in.
    EXPECT_TRUE(served(ts.port(), "127.0.0.2"));
    // A slot given back can be taken again.
    mine.pop_back();
    EXPECT_TRUE(served(ts.port(), "127.0.0.1"));
}

TEST(ServerConnections, SocketsThatNeverHandshakeHoldTheirSlots) {
    TestServer ts([](ServerOptions& o) {
        o.max_connections = 4;
        o.handshake_sec = 30.0;
    });
    asio::io_context io;
    std::vector<std::unique_ptr<tcp::socket>> silent;
    for (int i = 0; i < 4; ++i) {
        auto s = std::make_unique<tcp::socket>(io);
        s->open(tcp::v4());
        s->bind({asio::ip::make_address("127.0.0." + std::to_string(10 + i)), 0});
        s->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(ts.port())});
        silent.push_back(std::move(s));
    }
    EXPECT_TRUE(refused(ts.port(), "127.0.0.20"));
    silent.pop_back();
    EXPECT_TRUE(served(ts.port(), "127.0.0.20"));
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

double cpu_sec() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(ServerConnections, OutOfDescriptorsTheAcceptWaitsSaysSoOnceAndGoesOnAfter) {
    TestServer ts([](ServerOptions& o) { o.quiet = false; });
    testing::internal::CaptureStdout();
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fds.push_back(fd);
    ASSERT_FALSE(fds.empty());
    // One descriptor for a client that connects; none is left for the server to accept it with.
    close(fds.back());
    fds.pop_back();
    const int waiting = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(waiting, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(ts.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(waiting, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const double cpu0 = cpu_sec();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double spent = cpu_sec() - cpu0;
    for (int fd : fds) close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    // Once descriptors are free again the server goes on accepting.
    auto after = served(ts.port(), "127.0.0.1");
    EXPECT_TRUE(after);
    close(waiting);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(log, "연결을 받지 못해요"), 1) << log;
    EXPECT_EQ(count_of(log, "다시 연결을 받아요"), 1) << log;
    // A loop that tries the accept again at once would have used a core all that time.
    EXPECT_LT(spent, 0.5);
}

// carom-server started with these limits of open files; its log and its soft limit once it runs.
struct Started {
    std::string log;
    long soft = -1;
};
Started start_with_file_limit(rlim_t soft, rlim_t hard, const std::string& max_connections) {
    const std::string dir = temp_dir();
    const std::string log = dir + "/server.log";
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit rl{soft, hard};
        setrlimit(RLIMIT_NOFILE, &rl);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        execl(CAROM_SERVER_BIN, CAROM_SERVER_BIN, "--listen", "127.0.0.1:0", "--plain", "--db",
              (dir + "/server.db").c_str(), "--hash-cost", "cheap", "--max-connections",
              max_connections.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Started s;
    for (int i = 0; i < 500 && s.log.find("기다리는 중") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log);
        s.log.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.rfind("Max open files", 0) == 0) s.soft = std::atol(line.c_str() + 26);
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return s;
}

TEST(ServerConnections, TheFileLimitIsRaisedToTheConnectionLimitOrTheLimitIsLoweredToFit) {
    struct Case {
        rlim_t soft, hard;
        long soft_after;
        const char* line;  // "" : no line about the limit
    };
    const Case cases[] = {
        {256, 4096, 2000 + 64, ""},
        {256, 1000, 1000, "열 수 있는 파일이 1000개뿐이라 연결을 936개까지만 받아요"},
    };
    for (const Case& c : cases) {
        const Started s = start_with_file_limit(c.soft, c.hard, "2000");
        ASSERT_NE(s.log.find("기다리는 중"), std::string::npos) << s.log;
        EXPECT_EQ(s.soft, c.soft_after) << s.log;
        if (*c.line) EXPECT_NE(s.log.find(c.line), std::string::npos) << s.log;
        else EXPECT_EQ(s.log.find("열 수 있는 파일이"), std::string::npos) << s.log;
    }
}

}  // namespace
