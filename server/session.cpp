#include "server/session.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>

#include "online/net/net_protocol.h"
#include "server/hub.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

std::atomic<int> Session::live{0};

namespace {

template <class Stream>
class SessionImpl : public Session, public std::enable_shared_from_this<SessionImpl<Stream>> {
public:
    template <class... A>
    SessionImpl(Hub& hub, const ServerOptions& o, uint64_t id, A&&... a)
        : _hub(hub), _o(o), _ws(std::forward<A>(a)...) {
        _id = id;
        ++live;
    }
    ~SessionImpl() override { --live; }

    void run() {
        beast::error_code ec;
        const auto ep = beast::get_lowest_layer(_ws).socket().remote_endpoint(ec);
        _address = ec ? std::string("?") : ep.address().to_string();
        _tokens = _o.msg_burst;
        _last = std::chrono::steady_clock::now();
        asio::dispatch(_ws.get_executor(), [self = this->shared_from_this()] { self->_handshake(); });
    }

    void send(Text text) override {
        asio::post(_ws.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
            self->_queue(std::move(text));
        });
    }

    void close_after_sends() override {
        asio::post(_ws.get_executor(), [self = this->shared_from_this()] {
            self->_closing = true;
            if (!self->_writing) self->_close_now();
        });
    }

    void drop() override {
        asio::post(_ws.get_executor(), [self = this->shared_from_this()] { self->_fail(); });
    }

private:
    void _handshake();

    void _accept() {
        websocket::stream_base::timeout t;
        t.handshake_timeout = std::chrono::milliseconds(static_cast<long>(_o.handshake_sec * 1000));
        t.idle_timeout = std::chrono::milliseconds(static_cast<long>(_o.idle_sec * 1000));
        t.keep_alive_pings = false;
        _ws.set_option(t);
        _ws.read_message_max(_o.max_frame);
        _ws.auto_fragment(false);
        _ws.async_accept([self = this->shared_from_this()](beast::error_code ec) {
            if (ec) return self->_fail();
            self->_open = true;
            self->_hub.post_open(self);
            self->_read();
        });
    }

    void _read() {
        _ws.async_read(_in,
                       [self = this->shared_from_this()](beast::error_code ec, size_t) { self->_got(ec); });
    }

    void _got(beast::error_code ec) {
        if (ec) return _fail();
        // The rate cap: a bucket of msg_burst messages refilled at msg_rate per second.
        const auto now = std::chrono::steady_clock::now();
        _tokens = std::min(_o.msg_burst,
                           _tokens + std::chrono::duration<double>(now - _last).count() * _o.msg_rate);
        _last = now;
        if (_tokens < 1.0) {
            _in.consume(_in.size());
            _hub.post_flood(_id);
            return _fail();
        }
        _tokens -= 1.0;
        if (!_ws.got_text()) {
            _in.consume(_in.size());
            _hub.post_message(_id, NetProtocol::Value::object());
        } else {
            const std::string text = beast::buffers_to_string(_in.data());
            _in.consume(_in.size());
            _hub.post_message(_id, NetProtocol::decode(text));
        }
        // Keep an idle connection small: a buffer grown by one large message is given back.
        if (_in.capacity() > 16384) _in = beast::flat_buffer();
        _read();
    }

    void _queue(Text text) {
        if (_dead || _closing) return;
        if (_out_bytes + text->size() > _o.send_queue_max) {
            // A reader that cannot keep up is dropped rather than held in memory.
            _hub.post_slow(_id);
            return _fail();
        }
        _out_bytes += text->size();
        _out.push_back(std::move(text));
        if (!_writing && _open) _write();
    }

    void _write() {
        if (_out.empty()) {
            _writing = false;
            if (_closing) _close_now();
            return;
        }
        _writing = true;
        _ws.text(true);
        // The handler holds the text: a failure may empty the queue while the write is still under way.
        Text text = _out.front();
        _ws.async_write(asio::buffer(*text),
                        [self = this->shared_from_this(), text](beast::error_code ec, size_t) {
                            if (self->_dead) {
                                self->_writing = false;
                                return;
                            }
                            self->_out_bytes -= text->size();
                            self->_out.pop_front();
                            if (ec) return self->_fail();
                            self->_write();
                        });
    }

    void _close_now() {
        if (_dead || _close_sent) return;
        if (!_open) return _fail();
        _close_sent = true;
        _ws.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](beast::error_code) { self->_fail(); });
    }

    void _fail() {
        if (_dead) return;
        _dead = true;
        _out.clear();
        _out_bytes = 0;
        beast::error_code ec;
        beast::get_lowest_layer(_ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(_ws).socket().close(ec);
        if (_open) _hub.post_close(_id);
    }

    Hub& _hub;
    const ServerOptions& _o;
    websocket::stream<Stream> _ws;
    beast::flat_buffer _in;
    std::deque<Text> _out;
    size_t _out_bytes = 0;
    bool _open = false, _writing = false, _closing = false, _close_sent = false, _dead = false;
    double _tokens = 0.0;
    std::chrono::steady_clock::time_point _last;
};

template <>
void SessionImpl<beast::tcp_stream>::_handshake() {
    _accept();
}

template <>
void SessionImpl<beast::ssl_stream<beast::tcp_stream>>::_handshake() {
    beast::get_lowest_layer(_ws).expires_after(
        std::chrono::milliseconds(static_cast<long>(_o.handshake_sec * 1000)));
    _ws.next_layer().async_handshake(asio::ssl::stream_base::server,
                                     [self = shared_from_this()](beast::error_code ec) {
                                         if (ec) return self->_fail();
                                         beast::get_lowest_layer(self->_ws).expires_never();
                                         self->_accept();
                                     });
}

}  // namespace

void Session::start(tcp::socket socket, asio::ssl::context* ctx, Hub& hub, const ServerOptions& options,
                    uint64_t id) {
    if (ctx) {
        auto s = std::make_shared<SessionImpl<beast::ssl_stream<beast::tcp_stream>>>(hub, options, id,
                                                                                     std::move(socket), *ctx);
        s->run();
    } else {
        auto s = std::make_shared<SessionImpl<beast::tcp_stream>>(hub, options, id, std::move(socket));
        s->run();
    }
}
