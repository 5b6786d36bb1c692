#pragma once
// One client connection: a WebSocket (plain or TLS) on its own strand. It reads text frames up to the
// size cap, keeps each connection under its frame rate (every frame counts, control and continuation
// frames too), decodes every message and hands it to the hub; only a whole message keeps it from being
// dropped as idle. It sends through a bounded queue, and a connection whose queue overflows is dropped.
// Sends and closes may be asked for from any thread.
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "server/conn_gate.h"
#include "server/server_options.h"

class Hub;

class Session {
public:
    using Text = std::shared_ptr<const std::string>;
    virtual ~Session() = default;

    uint64_t id() const { return _id; }
    // The peer's IP address (rate limits count per address).
    const std::string& address() const { return _address; }

    virtual void send(Text text) = 0;
    // Sends what is queued, then closes with a normal close.
    virtual void close_after_sends() = 0;
    // Closes at once (the queue is dropped).
    virtual void drop() = 0;

    // Starts a session on an accepted socket from this address: TLS when ctx is given. The slot is held
    // as long as the session lives.
    static void start(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* ctx, Hub& hub,
                      const ServerOptions& options, uint64_t id, std::string address,
                      std::unique_ptr<ConnGate::Slot> slot);

    static std::atomic<int> live;  // sessions in memory

protected:
    uint64_t _id = 0;
    std::string _address;
};
