#pragma once
// A WebSocket server on 127.0.0.1 that a test scripts, on its own thread: it accepts connections (the
// latest one is the one it talks to), records every text frame it gets and the close reason of a closing
// handshake, sends what the test tells it to and, with a script set, answers each received message at
// once. For tests of the connection and of the screens above it; the port is the system's choice.
//
// Boost.Beast stays in script_server.cpp, compiled once: the many test files that include this header
// (through the online fixtures) do not each compile the WebSocket server again.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/json.h"
#include "net/net_protocol.h"

namespace net_testing {

class ScriptServer {
public:
    using V = Json::Value;
    // Turns one received message into the messages sent back.
    using Script = std::function<std::vector<V>(const V&)>;

    ScriptServer();
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    std::string url() const;
    // Connections whose handshake the server has finished (only then does say() reach the client).
    int accepted() const;

    // Every text received so far, as it came, in order.
    std::vector<std::string> texts();
    // The same, decoded.
    std::vector<V> received();
    // The received messages of one type ("t").
    std::vector<V> received(const std::string& type);
    // Forgets what was received.
    void clear();
    // "code reason" of the last closing handshake a client began, "" before one.
    std::string close_seen();
    void set_script(Script s);

    void say(const V& m) { say_text(NetProtocol::encode(m)); }
    // A message built in order (a template, so that a braced list still means the first form).
    template <class M, std::enable_if_t<std::is_same_v<M, NetProtocol::Message>, int> = 0>
    void say(const M& m) {
        say_text(NetProtocol::encode(m));
    }
    void say_text(const std::string& text);
    // Texts handed to the connection by say() so far.
    int said() const;
    // Drops the connection without a closing handshake, as a lost network would.
    void drop();
    // No further connections are accepted (the port is given back).
    void stop_listening();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

}  // namespace net_testing
