#pragma once
// The one WebSocket connection to the game server, updated once per frame on the main thread. It turns
// every received text frame into a message and hands it to its listeners, holds the login's token and
// resumes the login with it on every socket that opens, pings every 10 s and, while told to, opens a new
// socket every 2 s after a close. Plain "ws://" is allowed for loopback addresses only; "wss://" trusts
// the pinned server certificate alone and requires the server's TLS name. Every step of opening a socket
// (TCP connect, TLS handshake, WebSocket handshake) gives up after open_timeout, which counts as a close
// without opening.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/net_protocol.h"

// A list of callbacks; emit() runs over a copy, so a callback may connect or disconnect while it runs.
template <class... Args>
class NetCallbacks {
public:
    using Fn = std::function<void(Args...)>;
    int connect(Fn fn) {
        _slots.emplace_back(++_last, std::move(fn));
        return _last;
    }
    void disconnect(int id) {
        std::erase_if(_slots, [id](const auto& s) { return s.first == id; });
    }
    void emit(Args... args) const {
        const auto slots = _slots;
        for (const auto& s : slots)
            if (s.second) s.second(args...);
    }

private:
    std::vector<std::pair<int, Fn>> _slots;
    int _last = 0;
};

class OnlineClient {
public:
    static constexpr double RECONNECT_SEC = 2.0;
    static constexpr double PING_SEC = 10.0;
    static constexpr double OPEN_TIMEOUT_SEC = 10.0;
    static constexpr size_t BUFFER = 8388608;     // inbound: the whole of one message must fit
    static constexpr size_t OUT_BUFFER = 262144;  // outbound

    OnlineClient();
    virtual ~OnlineClient();
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    std::string url;
    std::string token;  // never logged
    std::string login;
    bool auto_reconnect = false;
    // Seconds each step of opening a socket may take; read when a socket starts.
    double open_timeout = OPEN_TIMEOUT_SEC;
    NetProtocol::Value resume_extra = NetProtocol::Value::object();

    NetCallbacks<> connected;
    NetCallbacks<> disconnected;
    // An attempt ended without ever opening, whether or not reconnection is on (before `disconnected`,
    // which follows only while reconnection is off).
    NetCallbacks<> attempt_failed;
    NetCallbacks<const NetProtocol::Value&> message;

    // Stores the address and opens a socket; one still in progress is abandoned.
    void connect_to(const std::string& address);
    bool is_open() const;
    // False when not open or when the outbound buffer is full; nothing is queued while closed.
    virtual bool send(const NetProtocol::Value& message);
    bool send(const NetProtocol::Message& message);
    // Automatic reconnection off; an existing socket is closed with 1000 "bye".
    virtual void close();
    // Token and login emptied; the socket is left alone.
    void forget();
    // One frame: dt in seconds.
    void update(double dt);

    // The pinned certificate as PEM text when it parses, else "".
    static std::string trusted_cert();
    // "ws://" is only for these: "localhost" and loopback IP addresses.
    static bool is_loopback_host(const std::string& host);

    struct Socket;

private:
    bool _send_text(const std::string& text);
    void _open_socket();
    void _handle(const NetProtocol::Value& m);

    std::unique_ptr<Socket> _sock;
    bool _was_open = false;
    double _retry = 0.0;
    double _ping = 0.0;
    bool _report_failure = false;
    unsigned _gen = 0;  // counts sockets, so an update notices one replaced by a listener
};
