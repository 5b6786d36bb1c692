#include "server/server.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/paths.h"
#include "server/hub.h"
#include "server/secrets.h"
#include "server/session.h"

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

struct Server::Impl {
    ServerOptions o;
    asio::io_context ioc;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<ssl::context> tls;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<Hub> hub;
    std::vector<std::thread> threads;
    std::atomic<uint64_t> next_id{0};
    std::atomic<bool> running{false};
    int port = 0;

    void accept() {
        acceptor->async_accept(asio::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket s) {
            if (!acceptor->is_open()) return;
            if (!ec) {
                boost::system::error_code e2;
                s.set_option(tcp::no_delay(true), e2);
                Session::start(std::move(s), tls.get(), *hub, o, ++next_id);
            }
            accept();
        });
    }
};

Server::Server(ServerOptions options) : _d(std::make_unique<Impl>()) { _d->o = std::move(options); }

Server::~Server() { stop(); }

std::string Server::default_db() { return Paths::user_file("carom-server.db"); }

const ServerOptions& Server::options() const { return _d->o; }
int Server::port() const { return _d->port; }
int Server::connections() const { return _d->hub ? _d->hub->connections.load() : 0; }
int Server::matches() const { return _d->hub ? _d->hub->matches_running.load() : 0; }

std::string Server::url() const {
    std::string host = _d->o.host;
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(_d->o.plain ? "ws://" : "wss://") + host + ":" + std::to_string(_d->port);
}

bool Server::start(std::string* err) {
    Impl& d = *_d;
    const auto fail = [&](const std::string& why) {
        if (err) *err = why;
        stop();
        return false;
    };
    if (!Secrets::init()) return fail("libsodium을 시작하지 못했어요");
    boost::system::error_code ec;
    const auto addr = asio::ip::make_address(d.o.host, ec);
    if (ec) return fail("듣는 주소가 잘못됐어요: " + d.o.host);
    if (d.o.plain && !addr.is_loopback())
        return fail("--plain 은 이 컴퓨터 안의 주소(127.0.0.1, ::1)에서만 쓸 수 있어요");
    if (!d.o.plain) {
        if (d.o.cert_file.empty() || d.o.key_file.empty()) return fail("TLS에는 --cert 와 --key 가 필요해요");
        d.tls = std::make_unique<ssl::context>(ssl::context::tls_server);
        d.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                               ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                           ec);
        if (!ec) d.tls->use_certificate_chain_file(d.o.cert_file, ec);
        if (ec) return fail("인증서를 읽지 못했어요: " + d.o.cert_file);
        d.tls->use_private_key_file(d.o.key_file, ssl::context::pem, ec);
        if (ec) return fail("키를 읽지 못했어요: " + d.o.key_file);
        // Idle connections keep no TLS buffers.
        SSL_CTX_set_mode(d.tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    }
    if (d.o.db_path.empty()) d.o.db_path = default_db();
    d.hub = std::make_unique<Hub>(d.ioc, d.o);
    std::string dberr;
    if (!d.hub->start(&dberr)) return fail("데이터베이스를 열지 못했어요 (" + d.o.db_path + "): " + dberr);
    d.acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(d.ioc));
    const tcp::endpoint ep(addr, static_cast<unsigned short>(d.o.port));
    d.acceptor->open(ep.protocol(), ec);
    if (!ec) d.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) d.acceptor->bind(ep, ec);
    if (!ec) d.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return fail("포트를 열지 못했어요 (" + d.o.host + ":" + std::to_string(d.o.port) +
                    "): " + ec.message());
    d.port = d.acceptor->local_endpoint().port();
    d.work.emplace(asio::make_work_guard(d.ioc));
    d.accept();
    d.running = true;
    for (int i = 0; i < std::max(1, d.o.threads); ++i) d.threads.emplace_back([&d] { d.ioc.run(); });
    return true;
}

void Server::stop() {
    Impl& d = *_d;
    if (d.acceptor) {
        asio::post(d.acceptor->get_executor(), [&d] {
            boost::system::error_code ec;
            d.acceptor->close(ec);
        });
    }
    if (d.hub) d.hub->stop();
    if (!d.threads.empty()) {
        // Give the closing handshakes a moment, then end the network threads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (Session::live.load() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.work.reset();
        d.ioc.stop();
        for (auto& t : d.threads) t.join();
        d.threads.clear();
    }
    d.running = false;
    d.acceptor.reset();
    d.hub.reset();
    if (!d.o.remove_dir_at_stop.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(d.o.remove_dir_at_stop, ec);
        d.o.remove_dir_at_stop.clear();
    }
}

void Server::run_until_signal() {
    Impl& d = *_d;
    asio::io_context sig_ioc;
    asio::signal_set signals(sig_ioc, SIGINT, SIGTERM);
    signals.async_wait([](const boost::system::error_code&, int) {});
    sig_ioc.run();
    stop();
    (void)d;
}
