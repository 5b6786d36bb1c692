/*
 * Runs a Boost.Asio loop on one background thread and keeps the socket work there: calls that send
 * or close are posted to it as handlers, so the current connection needs no lock. The handlers
 * chain themselves: an accept starts a handshake and the next accept, a finished handshake starts
 * reading, and each read records its text, runs the script, writes the replies and starts the next
 * read. What the calling thread reads back crosses over under one mutex or through atomics.
 */
#include "net/testing/script_server.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace net_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;

struct ScriptServer::Impl {
    using Stream = beast::websocket::stream<asio::ip::tcp::socket>;

    asio::io_context ioc;
    // Keeps run() from returning when nothing is pending, for example after stop_listening() with
    // no client, so that later posts are still carried out.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{
        asio::make_work_guard(ioc)};
    asio::ip::tcp::acceptor acc{ioc, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
    std::shared_ptr<Stream> ws;
    std::atomic<int> accepted{0};
    std::atomic<int> said{0};
    std::mutex mu;
    std::vector<std::string> texts;
    std::vector<V> got;
    std::string close;
    Script script;
    std::thread thread;

    void write(const std::string& text) {
        if (!ws) return;
        beast::error_code ec;
        ws->text(true);
        ws->write(asio::buffer(text), ec);
    }
    void accept() {
        acc.async_accept([this](beast::error_code ec, asio::ip::tcp::socket s) {
            if (ec) return;
            auto w = std::make_shared<Stream>(std::move(s));
            w->async_accept([this, w](beast::error_code ec2) {
                if (ec2) return;
                ws = w;
                // Counted after ws is set, so a say() made once accepted() has grown finds the
                // connection.
                ++accepted;
                read(w);
            });
            accept();
        });
    }
    void read(std::shared_ptr<Stream> w) {
        // The handler holds the buffer and the stream, so both outlive a drop() that clears ws
        // while the read is pending.
        auto buf = std::make_shared<beast::flat_buffer>();
        w->async_read(*buf, [this, w, buf](beast::error_code ec, size_t) {
            if (ec == beast::websocket::error::closed) {
                std::lock_guard<std::mutex> l(mu);
                close = std::to_string(w->reason().code) + " " + std::string(w->reason().reason.c_str());
            }
            if (ec) return;
            const std::string text = beast::buffers_to_string(buf->data());
            std::vector<V> out;
            {
                std::lock_guard<std::mutex> l(mu);
                texts.push_back(text);
                got.push_back(Json::parse(text));
                // The script runs with mu held, so it must not call texts(), received() or another
                // locking method of this server; the replies are written after the lock is
                // released.
                if (script) out = script(got.back());
            }
            for (const V& o : out) write(NetProtocol::encode(o));
            read(w);
        });
    }
};

ScriptServer::ScriptServer() : _d(std::make_unique<Impl>()) {
    _d->accept();
    _d->thread = std::thread([d = _d.get()] { d->ioc.run(); });
}

ScriptServer::~ScriptServer() {
    Impl* d = _d.get();
    asio::post(d->ioc, [d] {
        beast::error_code ec;
        d->acc.close(ec);
        if (d->ws) d->ws->next_layer().close(ec);
    });
    d->work.reset();
    d->ioc.stop();
    // The thread uses Impl through a raw pointer, so it must end before _d is destroyed.
    d->thread.join();
}

std::string ScriptServer::url() const {
    // The acceptor was bound to port 0, so the real port is asked of it while it is open:
    // local_endpoint() throws on a closed acceptor.
    return "ws://127.0.0.1:" + std::to_string(_d->acc.local_endpoint().port());
}

int ScriptServer::accepted() const { return _d->accepted.load(); }

std::vector<std::string> ScriptServer::texts() {
    std::lock_guard<std::mutex> l(_d->mu);
    return _d->texts;
}

std::vector<ScriptServer::V> ScriptServer::received() {
    std::lock_guard<std::mutex> l(_d->mu);
    return _d->got;
}

std::vector<ScriptServer::V> ScriptServer::received(const std::string& type) {
    std::vector<V> out;
    // Filters a copy and takes no lock here, because received() locks the non-recursive mu itself.
    for (const V& m : received())
        if (Json::str(m, "t", "") == type) out.push_back(m);
    return out;
}

void ScriptServer::clear() {
    std::lock_guard<std::mutex> l(_d->mu);
    _d->texts.clear();
    _d->got.clear();
}

std::string ScriptServer::close_seen() {
    std::lock_guard<std::mutex> l(_d->mu);
    return _d->close;
}

void ScriptServer::set_script(Script s) {
    std::lock_guard<std::mutex> l(_d->mu);
    _d->script = std::move(s);
}

void ScriptServer::say_text(const std::string& text) {
    Impl* d = _d.get();
    asio::post(d->ioc, [d, text] {
        d->write(text);
        ++d->said;
    });
}

int ScriptServer::said() const { return _d->said.load(); }

void ScriptServer::drop() {
    Impl* d = _d.get();
    asio::post(d->ioc, [d] {
        beast::error_code ec;
        if (d->ws) d->ws->next_layer().close(ec);
        d->ws.reset();
    });
}

void ScriptServer::stop_listening() {
    Impl* d = _d.get();
    asio::post(d->ioc, [d] {
        beast::error_code ec;
        d->acc.close(ec);
    });
}

}  // namespace net_testing
