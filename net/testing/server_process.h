#pragma once
// The game server program on loopback for a test: a port the program picks itself, plain WebSocket,
// cheap password hashes and a database of its own, with its output in a log file beside the database.
// Ready once a connection opens; stopped with SIGTERM (or killed, as a lost server) when the test is done
// with it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "net/online_client.h"

extern char** environ;

class ServerProcess {
public:
    // extra: more options of the program ("--shot-clock", "1", ...).
    ServerProcess(const std::string& dir, const std::vector<std::string>& extra = {}) {
#ifdef CAROM_SERVER_BIN
        // Port 0: the program binds a port the system gives it and names it in its log. A port chosen here
        // and closed again before the program binds it may be taken meanwhile by another program's socket.
        std::vector<std::string> args{CAROM_SERVER_BIN,   "--listen",    "127.0.0.1:0", "--plain",   "--db",
                                      dir + "/server.db", "--hash-cost", "cheap",       "--workers", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        _log = dir + "/server.log";
        const std::string& log = _log;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&_pid, CAROM_SERVER_BIN, &fa, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        // Up once it names its port and a connection opens (at most ten seconds).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (_pid > 0 && _port <= 0 && std::chrono::steady_clock::now() < end) {
            _port = port_in_log(log);
            if (_port > 0) break;
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) _pid = -1;  // it ended: it could not start
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (_pid > 0 && _port > 0 && !_up && std::chrono::steady_clock::now() < end) {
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
    // The program's process id (-1 when it is not running), for a test that changes its limits.
    pid_t pid() const { return _pid; }
    int port() const { return _port; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(_port); }
    // What the program has written so far.
    std::string log_text() const {
        std::ifstream in(_log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // SIGTERM: a clean stop; SIGKILL: the server is simply gone. The status waitpid gave, -1 when it was
    // not running.
    int stop(int sig = SIGTERM) {
        if (_pid <= 0) return -1;
        ::kill(_pid, sig);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        return status;
    }

private:
    // The port of the program's "ws://127.0.0.1:PORT 에서 기다리는 중" line, 0 before it is written.
    static int port_in_log(const std::string& log) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string mark = "ws://127.0.0.1:";
        const size_t at = text.find(mark);
        if (at == std::string::npos) return 0;
        const size_t end = text.find(' ', at);
        if (end == std::string::npos) return 0;  // the line is still being written
        return std::atoi(text.c_str() + at + mark.size());
    }
    std::string _log;
    pid_t _pid = -1;
    int _port = -1;
    bool _up = false;
};
