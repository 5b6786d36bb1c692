#pragma once
// The game server program on loopback for a test: a free port, plain WebSocket, cheap password hashes
// and a database of its own, with its output in a log file beside the database. Ready once a connection
// opens; stopped with SIGTERM (or killed, as a lost server) when the test is done with it.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "online/net/online_client.h"

extern char** environ;

class ServerProcess {
public:
    // extra: more options of the program ("--shot-clock", "1", ...).
    ServerProcess(const std::string& dir, const std::vector<std::string>& extra = {}) {
#ifdef CAROM_SERVER_BIN
        _port = free_port();
        if (_port <= 0) return;
        std::vector<std::string> args{CAROM_SERVER_BIN, "--listen", "127.0.0.1:" + std::to_string(_port), "--plain",
                                      "--db",           dir + "/server.db", "--hash-cost", "cheap", "--workers", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = dir + "/server.log";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&_pid, CAROM_SERVER_BIN, &fa, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // Up once a connection opens (at most ten seconds).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (_pid > 0 && !_up && std::chrono::steady_clock::now() < end) {
            OnlineClient probe;
            probe.connect_to(url());
            for (int k = 0; k < 50 && !probe.is_open(); ++k) {
                probe.update(0.01);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            _up = probe.is_open();
            probe.close();
        }
#else
        (void)dir;
        (void)extra;
#endif
    }
    ~ServerProcess() { stop(SIGTERM); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Whether this build has the program at all (tests are skipped without it).
    static bool available() {
#ifdef CAROM_SERVER_BIN
        return true;
#else
        return false;
#endif
    }
    bool started() const { return _pid > 0 && _up; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(_port); }
    // SIGTERM: a clean stop; SIGKILL: the server is simply gone.
    void stop(int sig = SIGTERM) {
        if (_pid <= 0) return;
        ::kill(_pid, sig);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
    }

private:
    // A port that was free a moment ago on 127.0.0.1.
    static int free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }
    pid_t _pid = -1;
    int _port = -1;
    bool _up = false;
};
