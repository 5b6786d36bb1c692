/*
 * Drives a client connection as a chain of asynchronous steps: TLS handshake if wanted, upgrade
 * request, WebSocket accept, then one read after another until an error. Each handler holds a
 * shared pointer to the session, so the object lives as long as an operation is pending. Calls
 * from outside are posted to the stream's executor, and the flags and the send queue are touched
 * there without a lock, so the socket given to start must carry an executor that runs its handlers
 * one at a time. Failures and finished closes alike end in _fail, which takes effect once.
 */
#include "server/session.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>

#include "net/net_protocol.h"
#include "server/frame_meter.h"
#include "server/hub.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Atomic because sessions may be built and destroyed on different threads. A dropped session still
// counts until its last handler lets go of it.
std::atomic<int> Session::live{0};

namespace {

using PlainStream = FrameMeter<beast::tcp_stream>;
using TlsStream = FrameMeter<asio::ssl::stream<beast::tcp_stream>>;

// Fractions of a millisecond are cut off: 2.5 gives 2500 ms, 0.0015 gives 1 ms.
std::chrono::milliseconds ms(double sec) { return std::chrono::milliseconds(static_cast<long>(sec * 1000)); }

// Plain and TLS sessions share everything but _handshake. An instance must be owned by a
// shared_ptr before run is called, or shared_from_this throws.
template <class Stream>
class SessionImpl : public Session, public std::enable_shared_from_this<SessionImpl<Stream>> {
public:
    using Clock = std::chrono::steady_clock;

    // The trailing arguments go to the innermost stream: the socket alone for plain, the socket
    // and the TLS context for TLS.
    template <class... A>
    SessionImpl(Hub& hub, const ServerOptions& o, uint64_t id, std::string address,
                std::unique_ptr<ConnGate::Slot> slot, A&&... a)
        : _hub(hub), _o(o), _slot(std::move(slot)), _ws(std::forward<A>(a)...), _idle(_ws.get_executor()) {
        _id = id;
        _address = std::move(address);
        ++live;
    }
    ~SessionImpl() override { --live; }

    void run() {
        asio::dispatch(_ws.get_executor(), [self = this->shared_from_this()] {
            // The whole opening, TLS and the WebSocket upgrade, has handshake_sec.
            beast::get_lowest_layer(self->_ws).expires_after(ms(self->_o.handshake_sec));
            // The deadline is set once and not renewed between steps: with 10 seconds allowed, a
            // TLS handshake that took 7 leaves 3 for the upgrade request.
            self->_handshake();
        });
    }
    // Returns before the text is queued, so an overflow is reported to the hub and not to the
    // caller. The text is shared, so one string can go to many sessions without a copy.
    void send(Text text) override {
        asio::post(_ws.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
            self->_queue(std::move(text));
        });
    }

    // Posted like send, so texts sent earlier from the same thread are already queued. If a write
    // is under way, _write does the closing once the queue is empty.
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

    // Reads the upgrade request here rather than in the WebSocket's accept, so that frame counting starts
    // at the first byte after it.
    void _upgrade() {
        // On the heap because the buffer and parser must outlive the asynchronous read, yet are of
        // no use after the accept.
        _up = std::make_unique<Upgrade>();
        http::async_read(_ws.next_layer(), _up->buf, _up->parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return self->_fail();
                             // A client waits for the answer to its upgrade before it sends a frame.
                             if (self->_up->buf.size() > 0) return self->_fail();
                             self->_accept();
                         });
    }

    void _accept() {
        // The WebSocket stream runs its own timers from here on; the opening deadline, left in
        // place, would cut a healthy connection.
        beast::get_lowest_layer(_ws).expires_never();
        websocket::stream_base::timeout t;
        // Beast applies this limit to the closing handshake too, so a silent peer cannot hold up
        // _close_now for good.
        t.handshake_timeout = ms(_o.handshake_sec);
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        _ws.set_option(t);
        _ws.read_message_max(_o.max_frame);
        _ws.auto_fragment(false);
        _ws.next_layer().start_counting(_o.msg_rate, _o.msg_burst);
        _ws.async_accept(_up->parser.get(), [self = this->shared_from_this()](beast::error_code ec) {
            self->_up.reset();
            if (ec) return self->_fail();
            self->_open = true;
            // Must be set before _wait_idle, which would otherwise count from the clock's epoch
            // and could drop the new connection at once.
            self->_heard = Clock::now();
            self->_wait_idle();
            self->_hub.post_open(self);
            self->_read();
        });
    }

    // Drops the connection once idle_sec have passed since its last whole message.
    void _wait_idle() {
        // A message does not move the timer; the handler looks at _heard again when it fires. With
        // a limit of 60 seconds and a message at 45, it wakes at 60 and waits on until 105.
        _idle.expires_at(_heard + ms(_o.idle_sec));
        _idle.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->_dead) return;
            if (Clock::now() >= self->_heard + ms(self->_o.idle_sec)) return self->_fail();
            self->_wait_idle();
        });
    }

    void _read() {
        _ws.async_read(_in,
                       [self = this->shared_from_this()](beast::error_code ec, size_t) { self->_got(ec); });
    }

    void _got(beast::error_code ec) {
        if (ec) {
            // Told to the hub before _fail posts the close, while the id still stands for an open
            // session.
            if (_ws.next_layer().flooded()) _hub.post_flood(_id);
            return _fail();
        }
        _heard = Clock::now();
        // A binary message is not decoded, but still reaches the hub as an empty object.
        if (!_ws.got_text()) {
            _in.consume(_in.size());
            _hub.post_message(_id, NetProtocol::Value::object());
        } else {
            const std::string text = beast::buffers_to_string(_in.data());
            _in.consume(_in.size());
            _hub.post_message(_id, NetProtocol::decode(text));
        }
        // An idle connection keeps no read buffer: the next message takes a new one.
        _in.shrink_to_fit();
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
        // One write at a time: while one is under way, its handler goes on to the next text.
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
                            // _fail has emptied the queue by now, so popping or subtracting here
                            // would go below zero.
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
        // Before the accept there is no WebSocket to close, so the connection is simply cut.
        if (!_open) return _fail();
        _close_sent = true;
        _ws.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](beast::error_code) { self->_fail(); });
    }

    // Closing the socket makes pending reads and writes finish with an error, and their handlers
    // then release the session. Errors of the shutdown are ignored, since the peer may already be
    // gone.
    void _fail() {
        if (_dead) return;
        _dead = true;
        _out.clear();
        _out_bytes = 0;
        _idle.cancel();
        beast::error_code ec;
        beast::get_lowest_layer(_ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(_ws).socket().close(ec);
        // Pairs with post_open: the hub hears of a close only for a session it was given.
        if (_open) _hub.post_close(_id);
    }

    // The upgrade request while it is read and answered.
    struct Upgrade {
        beast::flat_buffer buf;
        http::request_parser<http::empty_body> parser;
    };

    // Held by reference, as are the options: both must outlive the session.
    Hub& _hub;
    const ServerOptions& _o;
    std::unique_ptr<ConnGate::Slot> _slot;
    websocket::stream<Stream> _ws;
    asio::steady_timer _idle;
    std::unique_ptr<Upgrade> _up;
    beast::flat_buffer _in;
    std::deque<Text> _out;
    size_t _out_bytes = 0;
    // _open stays set after a failure, which is how _fail knows that the hub was told of the
    // session.
    bool _open = false, _writing = false, _closing = false, _close_sent = false, _dead = false;
    Clock::time_point _heard;  // the last whole message
};

template <>
void SessionImpl<PlainStream>::_handshake() {
    _upgrade();
}

template <>
void SessionImpl<TlsStream>::_handshake() {
    // One TLS record a WebSocket frame, through a buffer held only while it is written.
    _ws.next_layer().join_writes(true);
    // The first next_layer reaches the frame meter, the second the TLS stream inside it.
    _ws.next_layer().next_layer().async_handshake(asio::ssl::stream_base::server,
                                                  [self = shared_from_this()](beast::error_code ec) {
                                                      if (ec) return self->_fail();
                                                      self->_upgrade();
                                                  });
}

}  // namespace

// The local pointer is gone on return; from then on the handler started by run keeps the session
// alive.
void Session::start(tcp::socket socket, asio::ssl::context* ctx, Hub& hub, const ServerOptions& options,
                    uint64_t id, std::string address, std::unique_ptr<ConnGate::Slot> slot) {
    if (ctx) {
        auto s = std::make_shared<SessionImpl<TlsStream>>(hub, options, id, std::move(address),
                                                          std::move(slot), std::move(socket), *ctx);
        s->run();
    } else {
        auto s = std::make_shared<SessionImpl<PlainStream>>(hub, options, id, std::move(address),
                                                            std::move(slot), std::move(socket));
        s->run();
    }
}
