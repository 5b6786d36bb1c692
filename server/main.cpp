// carom-server: the game server for online play.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "server/cert_maker.h"
#include "server/server.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ServerCommand cmd;
    std::string err;
    if (!ServerCommand::parse(args, cmd, err)) {
        std::printf("[서버] %s\n%s", err.c_str(), ServerCommand::usage());
        return 2;
    }
    if (cmd.help) {
        std::printf("%s", ServerCommand::usage());
        return 0;
    }
    if (cmd.make_cert) {
        if (!CertMaker::write(cmd.cert_dir, cmd.cert_name, &err)) {
            std::printf("[서버] 인증서를 만들지 못했어요: %s\n", err.c_str());
            return 1;
        }
        std::printf("[서버] %s/server.crt 와 %s/server.key 를 만들었어요 (이름 %s)\n", cmd.cert_dir.c_str(),
                    cmd.cert_dir.c_str(), cmd.cert_name.c_str());
        return 0;
    }
    // A file grown past the process's size limit (a full quota) fails its write and is reported by the
    // database; it must not end the whole server.
    std::signal(SIGXFSZ, SIG_IGN);
    Server server(cmd.options);
    if (!server.start(&err)) {
        std::printf("[서버] 시작하지 못했어요: %s\n", err.c_str());
        return 1;
    }
    const ServerOptions& o = server.options();
    const std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
    std::printf("[서버] %s%s:%d 에서 기다리는 중 (데이터베이스 %s)\n", o.plain ? "ws://" : "wss://",
                host.c_str(), server.port(), o.db_path.c_str());
    std::fflush(stdout);
    server.run_until_signal();
    std::printf("[서버] 멈췄어요\n");
    std::fflush(stdout);
    return 0;
}
