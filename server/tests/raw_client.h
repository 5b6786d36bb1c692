#pragma once
// A bare WebSocket client for the server tests: sends any text (well-formed or not) and any raw bytes
// (frames made by hand), keeps every message it receives in order, and waits for a message of a given
// type. Its socket runs on its own thread; it connects from 127.0.0.1 or the loopback address given.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/net_protocol.h"

class RawClient {
public:
    using Value = NetProtocol::Value;

    explicit RawClient(int port, const std::string& from = "127.0.0.1") : _ws(_ioc) {
        namespace asio = boost::asio;
        boost::system::error_code ec;
        boost::asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(port));
        _ws.next_layer().open(boost::asio::ip::tcp::v4(), ec);
        if (!ec) _ws.next_layer().bind({asio::ip::make_address(from), 0}, ec);
        if (!ec) _ws.next_layer().connect(ep, ec);
        if (!ec) _ws.handshake("127.0.0.1", "/", ec);
        if (ec) {
            _closed = true;
            return;
        }
        _ws.read_message_max(64u << 20);
        _read();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~RawClient() {
        boost::asio::post(_ioc, [this] {
            boost::system::error_code ec;
            _ws.next_layer().close(ec);
        });
        _work.reset();
        if (_thread.joinable()) _thread.join();
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool ok() const { return !_closed_at_start(); }

    void send_text(const std::string& text) {
        std::promise<void> done;
        auto f = done.get_future();
        boost::asio::post(_ioc, [this, text, &done] {
            boost::system::error_code ec;
            _ws.text(true);
            _ws.write(boost::asio::buffer(text), ec);
            done.set_value();
        });
        f.wait();
    }
    // Bytes as they are, straight into the socket (see frame()).
    void send_raw(const std::string& bytes) {
        std::promise<void> done;
        auto f = done.get_future();
        boost::asio::post(_ioc, [this, bytes, &done] {
            boost::system::error_code ec;
            boost::asio::write(_ws.next_layer(), boost::asio::buffer(bytes), ec);
            done.set_value();
        });
        f.wait();
    }
    // One masked client frame: opcode 0x0 continuation, 0x1 text, 0x8 close, 0x9 ping, 0xA pong.
    static std::string frame(unsigned opcode, bool fin, const std::string& payload) {
        std::string f;
        f += static_cast<char>((fin ? 0x80 : 0x00) | (opcode & 0x0f));
        const size_t n = payload.size();
        if (n < 126) {
            f += static_cast<char>(0x80 | n);
        } else {
            f += static_cast<char>(0x80 | 126);
            f += static_cast<char>((n >> 8) & 0xff);
            f += static_cast<char>(n & 0xff);
        }
        const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
        for (unsigned char k : key) f += static_cast<char>(k);
        for (size_t i = 0; i < n; ++i) f += static_cast<char>(payload[i] ^ key[i % 4]);
        return f;
    }
    void send(const NetProtocol::Message& m) { send_text(NetProtocol::encode(m)); }
    void send(const Value& m) { send_text(NetProtocol::encode(m)); }

    // Drops the TCP connection without a closing handshake, as a lost network would.
    void drop() {
        std::promise<void> done;
        auto f = done.get_future();
        boost::asio::post(_ioc, [this, &done] {
            boost::system::error_code ec;
            _ws.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            _ws.next_layer().close(ec);
            done.set_value();
        });
        f.wait();
    }

    // The next message of type t not taken yet (messages of other types stay for later waits).
    std::optional<Value> wait(const std::string& t, double sec = 5.0) {
        std::unique_lock<std::mutex> l(_mu);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(sec);
        for (;;) {
            for (auto it = _inbox.begin(); it != _inbox.end(); ++it)
                if (Json::str(*it, "t", "") == t) {
                    Value v = *it;
                    _inbox.erase(it);
                    return v;
                }
            if (_cv.wait_until(l, end) == std::cv_status::timeout) return std::nullopt;
        }
    }
    // Whether a message of type t arrives within sec (it is not taken).
    bool sees(const std::string& t, double sec) {
        std::unique_lock<std::mutex> l(_mu);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(sec);
        for (;;) {
            for (const auto& v : _inbox)
                if (Json::str(v, "t", "") == t) return true;
            if (_cv.wait_until(l, end) == std::cv_status::timeout) return false;
        }
    }
    // Types of every message received so far, in order.
    std::vector<std::string> types() {
        std::lock_guard<std::mutex> l(_mu);
        return _types;
    }
    void forget() {
        std::lock_guard<std::mutex> l(_mu);
        _inbox.clear();
        _types.clear();
    }
    bool wait_closed(double sec = 5.0) {
        std::unique_lock<std::mutex> l(_mu);
        return _cv.wait_for(l, std::chrono::duration<double>(sec), [this] { return _closed; });
    }
    bool closed() {
        std::lock_guard<std::mutex> l(_mu);
        return _closed;
    }

private:
    bool _closed_at_start() const { return !_thread.joinable(); }
    void _read() {
        _ws.async_read(_buf, [this](boost::system::error_code ec, size_t) {
            std::lock_guard<std::mutex> l(_mu);
            if (ec) {
                _closed = true;
                _cv.notify_all();
                return;
            }
            Value v = NetProtocol::decode(boost::beast::buffers_to_string(_buf.data()));
            _buf.consume(_buf.size());
            _types.push_back(Json::str(v, "t", "?"));
            _inbox.push_back(std::move(v));
            _cv.notify_all();
            _read();
        });
    }

    boost::asio::io_context _ioc;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> _work{
        boost::asio::make_work_guard(_ioc)};
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> _ws;
    boost::beast::flat_buffer _buf;
    std::thread _thread;
    std::mutex _mu;
    std::condition_variable _cv;
    std::deque<Value> _inbox;
    std::vector<std::string> _types;
    bool _closed = false;
};
