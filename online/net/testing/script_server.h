#pragma once
// A WebSocket server on 127.0.0.1 that a test scripts, on its own thread: it accepts connections (the
// latest one is the one it talks to), records every text frame it gets and the close reason of a closing
// handshake, sends what the test tells it to and, with a script set, answers each received message at
// once. For tests of the connection and of the screens above it; the port is the system's choice.
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "online/net/net_protocol.h"

namespace net_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;

class ScriptServer {
public:
    using V = Json::Value;
    // Turns one received message into the messages sent back.
    using Script = std::function<std::vector<V>(const V&)>;

    ScriptServer() : _acc(_ioc, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        _accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~ScriptServer() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            _acc.close(ec);
            if (_ws) _ws->next_layer().close(ec);
        });
        _work.reset();
        _ioc.stop();
        _thread.join();
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(_acc.local_endpoint().port()); }
    // Connections whose handshake the server has finished (only then does say() reach the client).
    int accepted() const { return _accepted.load(); }

    // Every text received so far, as it came, in order.
    std::vector<std::string> texts() {
        std::lock_guard<std::mutex> l(_mu);
        return _texts;
    }
    // The same, decoded.
    std::vector<V> received() {
        std::lock_guard<std::mutex> l(_mu);
        return _got;
    }
    // The received messages of one type ("t").
    std::vector<V> received(const std::string& type) {
        std::vector<V> out;
        for (const V& m : received())
            if (Json::str(m, "t", "") == type) out.push_back(m);
        return out;
    }
    // Forgets what was received.
    void clear() {
        std::lock_guard<std::mutex> l(_mu);
        _texts.clear();
        _got.clear();
    }
    // "code reason" of the last closing handshake a client began, "" before one.
    std::string close_seen() {
        std::lock_guard<std::mutex> l(_mu);
        return _close;
    }
    void set_script(Script s) {
        std::lock_guard<std::mutex> l(_mu);
        _script = std::move(s);
    }

    void say(const V& m) { say_text(NetProtocol::encode(m)); }
    // A message built in order (a template, so that a braced list still means the first form).
    template <class M, std::enable_if_t<std::is_same_v<M, NetProtocol::Message>, int> = 0>
    void say(const M& m) {
        say_text(NetProtocol::encode(m));
    }
    void say_text(const std::string& text) {
        asio::post(_ioc, [this, text] {
            _write(text);
            ++_said;
        });
    }
    // Texts handed to the connection by say() so far.
    int said() const { return _said.load(); }
    // Drops the connection without a closing handshake, as a lost network would.
    void drop() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            if (_ws) _ws->next_layer().close(ec);
            _ws.reset();
        });
    }
    // No further connections are accepted (the port is given back).
    void stop_listening() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            _acc.close(ec);
        });
    }

private:
    using Stream = beast::websocket::stream<asio::ip::tcp::socket>;

    void _write(const std::string& text) {
        if (!_ws) return;
        beast::error_code ec;
        _ws->text(true);
        _ws->write(asio::buffer(text), ec);
    }
    void _accept() {
        _acc.async_accept([this](beast::error_code ec, asio::ip::tcp::socket s) {
            if (ec) return;
            auto w = std::make_shared<Stream>(std::move(s));
            w->async_accept([this, w](beast::error_code ec2) {
                if (ec2) return;
                _ws = w;
                ++_accepted;
                _read(w);
            });
            _accept();
        });
    }
    void _read(std::shared_ptr<Stream> w) {
        auto buf = std::make_shared<beast::flat_buffer>();
        w->async_read(*buf, [this, w, buf](beast::error_code ec, size_t) {
            if (ec == beast::websocket::error::closed) {
                std::lock_guard<std::mutex> l(_mu);
                _close = std::to_string(w->reason().code) + " " + std::string(w->reason().reason.c_str());
            }
            if (ec) return;
            const std::string text = beast::buffers_to_string(buf->data());
            std::vector<V> out;
            {
                std::lock_guard<std::mutex> l(_mu);
                _texts.push_back(text);
                _got.push_back(Json::parse(text));
                if (_script) out = _script(_got.back());
            }
            for (const V& o : out) _write(NetProtocol::encode(o));
            _read(w);
        });
    }

    asio::io_context _ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work{
        asio::make_work_guard(_ioc)};
    asio::ip::tcp::acceptor _acc;
    std::shared_ptr<Stream> _ws;
    std::atomic<int> _accepted{0};
    std::atomic<int> _said{0};
    std::mutex _mu;
    std::vector<std::string> _texts;
    std::vector<V> _got;
    std::string _close;
    Script _script;
    std::thread _thread;
};

}  // namespace net_testing
