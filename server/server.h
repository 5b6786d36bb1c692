#pragma once
// The game server as one object: start it on an address (port 0 takes any free port), ask for the port
// it got, stop it. Tests start one in-process on 127.0.0.1 with a temporary database; carom-server
// runs one until SIGINT or SIGTERM.
#include <memory>
#include <string>

#include "server/server_options.h"

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds, opens the database and starts the threads. False with err on failure (nothing keeps running).
    bool start(std::string* err);
    // Closes every connection and ends the threads; the database is closed last. Safe to call twice.
    void stop();
    // Blocks until stop() has been called from elsewhere or a SIGINT or SIGTERM arrived (then stops).
    void run_until_signal();

    int port() const;
    // "ws://HOST:PORT" or "wss://HOST:PORT" as a client on this machine would name it.
    std::string url() const;
    const ServerOptions& options() const;
    // Connections open and matches running now.
    int connections() const;
    int matches() const;

    // The default database file: carom-server.db in the user data folder.
    static std::string default_db();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};
