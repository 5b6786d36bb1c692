/*
 * Keeps one WebSocket connection to the game server, driven entirely by the owner's calls to
 * update. Each update polls the socket, whose handlers move it from connecting to open or closed
 * and queue received text; update then decodes that text, applies login changes and emits signals.
 * A lost or failed socket is dropped and, if automatic reconnect is on, opened again after a
 * delay, with the saved token sent to resume the session. Listeners may open a new socket from
 * inside a signal, so a generation counter tells update when the one it was working on is gone.
 */
#include "net/online_client.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>

#include "net/net_messages.h"
#include "net/server_cert.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

namespace {

// The port stays text because the resolver takes it that way; parse_address checks its range.
struct Address {
    bool tls = false;
    std::string host, port, path;
};

// "ws://host[:port][/path]" or "wss://..."; IPv6 hosts in brackets. False for anything else.
bool parse_address(const std::string& a, Address& out) {
    std::string rest;
    if (a.rfind("wss://", 0) == 0) out.tls = true, rest = a.substr(6);
    else if (a.rfind("ws://", 0) == 0) out.tls = false, rest = a.substr(5);
    else return false;
    const size_t slash = rest.find('/');
    out.path = slash == std::string::npos ? "/" : rest.substr(slash);
    std::string hostport = rest.substr(0, slash);
    if (!hostport.empty() && hostport[0] == '[') {
        const size_t close = hostport.find(']');
        if (close == std::string::npos) return false;
        out.host = hostport.substr(1, close - 1);
        const std::string tail = hostport.substr(close + 1);
        if (!tail.empty() && tail[0] != ':') return false;
        out.port = tail.empty() ? "" : tail.substr(1);
    } else {
        const size_t colon = hostport.rfind(':');
        out.host = hostport.substr(0, colon);
        out.port = colon == std::string::npos ? "" : hostport.substr(colon + 1);
    }
    if (out.port.empty()) out.port = out.tls ? "443" : "80";
    // Limiting the port to five characters before the conversion keeps std::stoi from overflowing;
    // 99999 still converts and is refused by the range test.
    if (out.host.empty() || out.port.size() > 5) return false;
    for (char c : out.port)
        if (c < '0' || c > '9') return false;
    const int p = std::stoi(out.port);
    return p > 0 && p < 65536;
}

}  // namespace

// One socket: its own I/O context, polled from the client's update, so an abandoned socket takes its
// pending operations with it.
struct OnlineClient::Socket {
    enum State { CONNECTING, OPEN, CLOSED };
    virtual ~Socket() = default;
    virtual void poll() = 0;
    virtual bool write(std::string text) = 0;
    virtual void close() = 0;
    State state = CONNECTING;
    // Received text messages in order of arrival, filled while polling and emptied by the client's
    // update.
    std::deque<std::string> frames;
};

namespace {

// The connection advances as a chain of handlers: resolve, connect, TLS where used, WebSocket
// handshake, then a read that starts the next one. They run only inside poll(), on the caller's
// thread, so the members need no lock. Handlers capture this, so the object must stay at one
// address.
template <class Stream>
struct SocketImpl : OnlineClient::Socket {
    // Declared first so that it is destroyed last, after the resolver and stream that use it.
    // Handlers still pending are then discarded without being called.
    asio::io_context ioc;
    // Filled only for TLS, and before wsock is made, since the stream refers to it. Its place
    // above wsock makes it outlive the stream.
    std::optional<ssl::context> ctx;
    tcp::resolver resolver{ioc};
    std::unique_ptr<ws::stream<Stream>> wsock;
    Address addr;
    beast::flat_buffer in;
    // The front message is being written while others are added. A deque keeps its elements in
    // place on push_back, so the buffer handed to the write stays valid.
    std::deque<std::string> out;
    size_t out_bytes = 0;
    bool writing = false;
    bool closing = false;
    std::chrono::steady_clock::duration timeout = std::chrono::seconds(10);

    void poll() override {
        // Once a context runs out of work it counts as stopped, and later polls would return at
        // once without this restart.
        ioc.restart();
        ioc.poll();
    }

    void fail() {
        // Closing the socket below cancels its other operations, whose handlers call fail() again
        // and end here.
        if (state == CLOSED) return;
        state = CLOSED;
        beast::error_code ec;
        beast::get_lowest_layer(*wsock).socket().close(ec);
    }

    void start() {
        wsock->read_message_max(OnlineClient::BUFFER);
        wsock->text(true);
        resolver.async_resolve(addr.host, addr.port,
                               [this](beast::error_code ec, tcp::resolver::results_type res) {
                                   if (ec) return fail();
                                   // The deadline covers the connect to every resolved endpoint, and is
                                   // renewed for TLS.
                                   beast::get_lowest_layer(*wsock).expires_after(timeout);
                                   beast::get_lowest_layer(*wsock).async_connect(
                                       res, [this](beast::error_code ec2, const tcp::endpoint&) {
                                           if (ec2) return fail();
                                           after_connect();
                                       });
                               });
    }

    void after_connect();

    void ws_handshake() {
        // From here the WebSocket's own timer runs (the stream's deadline must be off for it).
        beast::get_lowest_layer(*wsock).expires_never();
        auto opt = ws::stream_base::timeout::suggested(beast::role_type::client);
        opt.handshake_timeout = timeout;
        wsock->set_option(opt);
        wsock->async_handshake(addr.host, addr.path, [this](beast::error_code ec) {
            if (ec) return fail();
            if (closing) return close_now();
            state = OPEN;
            read_next();
        });
    }

    void read_next() {
        wsock->async_read(in, [this](beast::error_code ec, size_t) {
            if (ec) return fail();
            // Binary messages are dropped, but their bytes are still consumed below so that the
            // next message starts with an empty buffer.
            if (wsock->got_text()) frames.push_back(beast::buffers_to_string(in.data()));
            in.consume(in.size());
            read_next();
        });
    }

    bool write(std::string text) override {
        if (state != OPEN || closing) return false;
        // The count includes the message now being written. Over the limit nothing is queued and
        // the caller gets false; true means queued, not delivered.
        if (out_bytes + text.size() > OnlineClient::OUT_BUFFER) return false;
        out_bytes += text.size();
        out.push_back(std::move(text));
        if (!writing) write_next();
        return true;
    }

    // Beast allows one write at a time on a stream, so each finished write starts the next and the
    // writing flag keeps write() from starting a second.
    void write_next() {
        if (out.empty()) {
            writing = false;
            if (closing) close_now();  // the close waits for the last write
            return;
        }
        writing = true;
        wsock->async_write(asio::buffer(out.front()), [this](beast::error_code ec, size_t) {
            out_bytes -= out.front().size();
            out.pop_front();
            if (ec) return fail();
            write_next();
        });
    }

    void close_now() {
        wsock->async_close(ws::close_reason(ws::close_code::normal, "bye"),
                           [this](beast::error_code) { fail(); });
    }

    void close() override {
        if (closing || state == CLOSED) return;
        closing = true;
        // A socket not yet open is cut off at once. An open one gets a closing handshake, straight
        // away if idle, otherwise from write_next() once the queue is empty.
        if (state != OPEN) fail();
        else if (!writing) close_now();
    }
};

template <>
void SocketImpl<beast::tcp_stream>::after_connect() {
    ws_handshake();
}

template <>
void SocketImpl<beast::ssl_stream<beast::tcp_stream>>::after_connect() {
    // The server's name is asked for and checked whatever host the address names.
    if (!SSL_set_tlsext_host_name(wsock->next_layer().native_handle(), NetProtocol::TLS_NAME.c_str()))
        return fail();
    beast::get_lowest_layer(*wsock).expires_after(timeout);
    wsock->next_layer().async_handshake(ssl::stream_base::client, [this](beast::error_code ec) {
        if (ec) return fail();
        ws_handshake();
    });
}

}  // namespace

OnlineClient::OnlineClient() = default;
OnlineClient::~OnlineClient() = default;

bool OnlineClient::is_loopback_host(const std::string& host) {
    if (host == "localhost") return true;
    beast::error_code ec;
    const auto ip = asio::ip::make_address(host, ec);
    return !ec && ip.is_loopback();
}

std::string OnlineClient::trusted_cert() {
    const std::string pem = ServerCert::PEM ? ServerCert::PEM : "";
    if (pem.find_first_not_of(" \t\r\n") == std::string::npos) return "";
    // The BIO reads directly from the string's memory, so pem must outlive it. The certificate is
    // parsed only to prove the text readable; an empty result makes _open_socket refuse wss
    // addresses.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return "";
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert) return "";
    X509_free(cert);
    return pem;
}

void OnlineClient::connect_to(const std::string& address) {
    url = address;
    _open_socket();
}

void OnlineClient::_open_socket() {
    _sock.reset();  // a socket still in progress is abandoned
    // Raised on every attempt, even one that fails at once, so that update can tell when a
    // listener has replaced its socket.
    ++_gen;
    _was_open = false;
    Address addr;
    bool ok = parse_address(url, addr);
    if (ok && !addr.tls && !is_loopback_host(addr.host)) ok = false;  // plain only on this machine
    std::string pem;
    if (ok && addr.tls) {
        pem = trusted_cert();
        ok = !pem.empty();
    }
    // NaN, infinity, zero and negative values fall back to the default, and 7200 is cut to 3600,
    // which also keeps the duration conversion in range.
    const double secs =
        std::isfinite(open_timeout) && open_timeout > 0.0 ? std::min(open_timeout, 3600.0) : OPEN_TIMEOUT_SEC;
    const auto timeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(secs));
    if (ok && addr.tls) {
        auto s = std::make_unique<SocketImpl<beast::ssl_stream<beast::tcp_stream>>>();
        s->addr = addr;
        s->timeout = timeout;
        s->ctx.emplace(ssl::context::tls_client);
        beast::error_code ec;
        s->ctx->add_certificate_authority(asio::buffer(pem), ec);
        if (!ec) {
            // The pinned certificate alone is trusted, as the anchor itself.
            X509_STORE_set_flags(SSL_CTX_get_cert_store(s->ctx->native_handle()), X509_V_FLAG_PARTIAL_CHAIN);
            s->ctx->set_verify_mode(ssl::verify_peer, ec);
            if (!ec) s->ctx->set_verify_callback(ssl::host_name_verification(NetProtocol::TLS_NAME), ec);
        }
        if (!ec) {
            s->wsock = std::make_unique<ws::stream<beast::ssl_stream<beast::tcp_stream>>>(s->ioc, *s->ctx);
            s->start();
            // Moving the pointer leaves the object where it is, so the this captured by the
            // resolve started above stays valid.
            _sock = std::move(s);
            return;
        }
        ok = false;
    }
    if (ok) {
        auto s = std::make_unique<SocketImpl<beast::tcp_stream>>();
        s->addr = addr;
        s->timeout = timeout;
        s->wsock = std::make_unique<ws::stream<beast::tcp_stream>>(s->ioc);
        s->start();
        _sock = std::move(s);
        return;
    }
    // No socket exists on this path. The failure is only noted, and the next update emits it, so
    // connect_to never emits signals itself.
    _retry = RECONNECT_SEC;
    _report_failure = true;
}

bool OnlineClient::is_open() const { return _sock && _sock->state == Socket::OPEN; }

bool OnlineClient::_send_text(const std::string& text) { return is_open() && _sock->write(text); }

bool OnlineClient::send(const NetProtocol::Value& m) {
    return is_open() && _send_text(NetProtocol::encode(m));
}

bool OnlineClient::send(const NetProtocol::Message& m) {
    return is_open() && _send_text(NetProtocol::encode(m));
}

void OnlineClient::close() {
    auto_reconnect = false;
    // The socket is kept until update sees it closed. Updates must go on after this call for
    // queued messages and the closing handshake to go out.
    if (_sock) _sock->close();
}

void OnlineClient::forget() {
    token.clear();
    login.clear();
}

void OnlineClient::_handle(const NetProtocol::Value& m) {
    const std::string t = Json::str(m, "t", "");
    if (t == "auth_ok") {
        // If the reply lacks a token or login, the value already held is kept.
        token = Json::str(m, "token", token);
        login = Json::str(m, "login", login);
    } else if (t == "kicked") {
        auto_reconnect = false;
    } else if (t == "error" && Json::str(m, "code", "") == "bad_token") {
        // Without this, every reconnect would send the refused token again.
        token.clear();
    }
}

void OnlineClient::update(double dt) {
    if (!_sock) {
        if (_report_failure) {
            // Cleared before the signals, so a listener whose own connect_to fails at once sets it
            // again for the next update.
            _report_failure = false;
            attempt_failed.emit();
            if (!auto_reconnect) disconnected.emit();
        }
        if (auto_reconnect && !url.empty()) {
            _retry -= dt;
            if (_retry <= 0.0) _open_socket();
        }
        return;
    }
    _sock->poll();
    Socket* sock = _sock.get();
    const unsigned gen = _gen;
    // The raw pointer above may be used only while this holds; any emit can run a listener that
    // replaces the socket.
    const auto same = [&] { return _gen == gen && _sock; };
    if (sock->state == Socket::OPEN && !_was_open) {
        _was_open = true;
        _ping = PING_SEC;
        connected.emit();
        // Checked after the connected signal, so a listener that calls forget() there prevents the
        // resume.
        if (!token.empty() && same()) {
            NetProtocol::Message r = NetProtocol::Message::object();
            r["t"] = "resume";
            r["token"] = token;
            // Extra fields are added only under keys not yet present, so they cannot replace the
            // type or the token.
            if (resume_extra.is_object())
                for (auto it = resume_extra.begin(); it != resume_extra.end(); ++it)
                    if (!r.contains(it.key())) r[it.key()] = NetProtocol::Message(*it);
            send(r);
        }
    }
    while (same() && !sock->frames.empty()) {
        // Taken out of the queue before any signal, because a listener may destroy the socket and
        // its queue. Frames that arrived before a close are still delivered, as the loop does not
        // look at the state.
        const std::string text = std::move(sock->frames.front());
        sock->frames.pop_front();
        NetProtocol::Value m = NetProtocol::decode(text);
        if (m.empty()) continue;
        NetMessages::bound_texts(m);
        // Runs before the signal, so listeners already see the new token, login and reconnect
        // setting.
        _handle(m);
        message.emit(m);
    }
    if (!same()) return;  // a listener opened a new socket (or one that failed at once)
    if (sock->state == Socket::OPEN) {
        _ping -= dt;
        if (_ping <= 0.0) {
            _ping = PING_SEC;
            NetProtocol::Message p = NetProtocol::Message::object();
            p["t"] = "ping";
            send(p);
        }
        return;
    }
    if (sock->state == Socket::CLOSED) {
        // Saved before the reset to choose the signals: a connection that had opened emits only
        // disconnected. One that never opened emits attempt_failed, followed by disconnected only
        // when no automatic retry will come.
        const bool had_opened = _was_open;
        _sock.reset();
        _was_open = false;
        _retry = RECONNECT_SEC;
        if (!had_opened) attempt_failed.emit();
        if (had_opened || !auto_reconnect) disconnected.emit();
    }
}
