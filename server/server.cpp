/*
 * Runs the listening side of the server: start() prepares TLS, the connection limits, the hub and
 * the socket, then a group of threads runs one io_context. Each accepted socket goes from accept()
 * to admit(), where the gate grants a slot or refuses, and then on to a Session. The accept and
 * refusal counters need no lock because their handlers run on the acceptor's strand. stop() takes
 * everything down again; it also cleans up after a failed start and serves the destructor, so it
 * copes with parts that were never created.
 */
#include "server/server.h"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/paths.h"
#include "server/conn_gate.h"
#include "server/hub.h"
#include "server/secrets.h"
#include "server/session.h"

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

// Descriptors the server keeps besides its connections: the database and its journal, the listening
// socket, the event loop's own, the standard streams, with room to spare.
constexpr int SPARE_FILES = 64;

// Members are destroyed in reverse order, so ioc, declared near the top, outlives the acceptor,
// timer and hub that use it.
struct Server::Impl {
    ServerOptions o;
    asio::io_context ioc;
    // Keeps ioc.run() from returning while no handler is pending; stop() releases it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<ssl::context> tls;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> accept_pause;
    std::unique_ptr<Hub> hub;
    std::shared_ptr<ConnGate> gate;
    std::vector<std::thread> threads;
    std::atomic<uint64_t> next_id{0};
    std::atomic<bool> running{false};
    int port = 0;
    int max_connections = 0;  // options.max_connections, or fewer when the process may not open enough files
    // On the acceptor's strand: accepts that failed in a row, and refusals since the last log line.
    int accept_failures = 0;
    int refused_full = 0, refused_address = 0;
    std::chrono::steady_clock::time_point refusal_logged;

    void log(const std::string& line) const {
        if (o.quiet) return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void accept() {
        // Each new socket gets its own strand: handlers of one connection never overlap, while
        // different connections can run on different threads. The handler itself runs on the
        // acceptor's strand.
        acceptor->async_accept(asio::make_strand(ioc), [this](boost::system::error_code ec, tcp::socket s) {
            // Closing the acceptor completes the pending accept with an error. Testing for that
            // first ends the loop without logging a failure or arming another accept.
            if (!acceptor->is_open()) return;
            if (ec) return accept_failed(ec);
            if (accept_failures > 0) {
                log("[서버] 다시 연결을 받아요 (받지 못한 시도 " + std::to_string(accept_failures) + "번)");
                accept_failures = 0;
            }
            admit(std::move(s));
            accept();
        });
    }

    // A failed accept: a peer that gave up while it waited costs nothing; anything else (out of
    // descriptors above all) is said once and the next accept waits a moment, since the same failure
    // would come back at once and spin.
    void accept_failed(const boost::system::error_code& ec) {
        if (ec == asio::error::connection_aborted) return accept();
        if (accept_failures++ == 0)
            log("[서버] 연결을 받지 못해요 (" + ec.message() + "); 잠시 뒤에 다시 받아요");
        // The counter has already gone up, so the wait is 50 ms after the first failure, 100 ms
        // after the second, and stays at 1000 ms from the twentieth on.
        accept_pause->expires_after(std::chrono::milliseconds(std::min(1000, 50 * accept_failures)));
        accept_pause->async_wait([this](const boost::system::error_code& e) {
            if (e || !acceptor->is_open()) return;
            accept();
        });
    }

    // Every socket takes a slot before its handshakes, within the limits overall and per address.
    void admit(tcp::socket s) {
        boost::system::error_code ec;
        // This fails when the peer has already gone. No slot is taken yet, and the socket closes
        // as s goes out of scope.
        const auto ep = s.remote_endpoint(ec);
        if (ec) return;
        const std::string address = ConnGate::key(ep.address());
        ConnGate::Refused why = ConnGate::Refused::no;
        auto slot = gate->take(address, &why);
        if (!slot) {
            s.close(ec);
            refused(why, address);
            return;
        }
        // Sends small messages at once instead of gathering them. An error here is ignored, since
        // the connection works without the option.
        s.set_option(tcp::no_delay(true), ec);
        // The slot moves into the session along with the socket. In plain mode tls is empty, so
        // the session gets a null context.
        Session::start(std::move(s), tls.get(), *hub, o, ++next_id, address, std::move(slot));
    }

    // Refused connections go into the log at most every ten seconds, with their count.
    void refused(ConnGate::Refused why, const std::string& address) {
        ++(why == ConnGate::Refused::full ? refused_full : refused_address);
        const auto now = std::chrono::steady_clock::now();
        // A zero time stamp means nothing was logged yet, so the first refusal is reported at
        // once. Later ones within ten seconds only add to the counts, which go out with the next
        // refusal after that.
        if (now - refusal_logged < std::chrono::seconds(10) && refusal_logged.time_since_epoch().count() != 0)
            return;
        refusal_logged = now;
        std::string line = "[서버] 연결을 받지 않음:";
        if (refused_full > 0)
            line += " 연결이 가득 참 (" + std::to_string(max_connections) + "개) " +
                    std::to_string(refused_full) + "번";
        if (refused_address > 0)
            line += " 한 주소의 연결이 너무 많음 (" + std::to_string(o.max_per_address) + "개, 마지막 " +
                    address + ") " + std::to_string(refused_address) + "번";
        log(line);
        refused_full = refused_address = 0;
    }

    // Raises the soft limit of open files to what max_connections needs; where the hard limit does not
    // allow that, the server takes fewer connections and says so.
    void fit_file_limit() {
        max_connections = std::max(1, o.max_connections);
        rlimit rl{};
        // If the limit cannot be read, the configured number of connections stands.
        if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
        const rlim_t need = static_cast<rlim_t>(max_connections) + SPARE_FILES;
        if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < need) {
            rlimit want = rl;
            // A process may raise its soft limit up to the hard one without privileges. For 10000
            // connections need is 10064; with a hard limit of 4096 the soft limit becomes 4096,
            // and fit below comes to 4032.
            want.rlim_cur = rl.rlim_max == RLIM_INFINITY ? need : std::min(need, rl.rlim_max);
            if (setrlimit(RLIMIT_NOFILE, &want) == 0) rl = want;
        }
        if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur >= need) return;
        const int fit = std::max(1, static_cast<int>(rl.rlim_cur) - SPARE_FILES);
        log("[서버] 열 수 있는 파일이 " + std::to_string(rl.rlim_cur) + "개뿐이라 연결을 " +
            std::to_string(fit) + "개까지만 받아요 (연결 한도 " + std::to_string(max_connections) +
            "개에는 " + std::to_string(need) + "개가 필요해요: ulimit -n)");
        max_connections = fit;
    }
};

Server::Server(ServerOptions options) : _d(std::make_unique<Impl>()) { _d->o = std::move(options); }

Server::~Server() { stop(); }

std::string Server::default_db() { return Paths::user_file("carom-server.db"); }

const ServerOptions& Server::options() const { return _d->o; }
int Server::port() const { return _d->port; }
// There is no hub before start() or after stop(); both counts are then 0.
int Server::connections() const { return _d->hub ? _d->hub->connections.load() : 0; }
int Server::matches() const { return _d->hub ? _d->hub->matches_running.load() : 0; }

std::string Server::url() const {
    std::string host = _d->o.host;
    // A wildcard address is for listening, not for connecting, so it is replaced by loopback. IPv6
    // hosts need brackets to keep their colons apart from the port: "::" on port 47800 becomes
    // [::1]:47800.
    if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(_d->o.plain ? "ws://" : "wss://") + host + ":" + std::to_string(_d->port);
}

// Each step relies on the ones before it, and every failure leaves through fail(), which calls
// stop() to drop what was already built. err may be null.
bool Server::start(std::string* err) {
    Impl& d = *_d;
    const auto fail = [&](const std::string& why) {
        if (err) *err = why;
        stop();
        return false;
    };
    if (!Secrets::init()) return fail("libsodium을 시작하지 못했어요");
    boost::system::error_code ec;
    // Takes only a numeric address; a host name such as localhost is an error here.
    const auto addr = asio::ip::make_address(d.o.host, ec);
    if (ec) return fail("듣는 주소가 잘못됐어요: " + d.o.host);
    // Without TLS everything, passwords included, would cross the network readable, so plain mode
    // is held to loopback.
    if (d.o.plain && !addr.is_loopback())
        return fail("--plain 은 이 컴퓨터 안의 주소(127.0.0.1, ::1)에서만 쓸 수 있어요");
    if (!d.o.plain) {
        if (d.o.cert_file.empty() || d.o.key_file.empty()) return fail("TLS에는 --cert 와 --key 가 필요해요");
        d.tls = std::make_unique<ssl::context>(ssl::context::tls_server);
        // Leaves TLS 1.2 and newer.
        d.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                               ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                           ec);
        if (!ec) d.tls->use_certificate_chain_file(d.o.cert_file, ec);
        if (ec) return fail("인증서를 읽지 못했어요: " + d.o.cert_file);
        d.tls->use_private_key_file(d.o.key_file, ssl::context::pem, ec);
        if (ec) return fail("키를 읽지 못했어요: " + d.o.key_file);
        // Idle connections keep no TLS buffers. Our clients never resume a TLS session, so the server
        // neither keeps sessions nor makes tickets for them.
        SSL_CTX_set_mode(d.tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
        SSL_CTX_set_session_cache_mode(d.tls->native_handle(), SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(d.tls->native_handle(), 0);
    }
    if (d.o.db_path.empty()) d.o.db_path = default_db();
    // Must run before the gate is made, because it may lower max_connections, which sizes the
    // gate.
    d.fit_file_limit();
    d.gate = ConnGate::make(d.max_connections, std::max(1, d.o.max_per_address));
    d.hub = std::make_unique<Hub>(d.ioc, d.o);
    std::string dberr;
    // The database opens before the socket listens, so no client can connect to a server without
    // one.
    if (!d.hub->start(&dberr)) return fail("데이터베이스를 열지 못했어요 (" + d.o.db_path + "): " + dberr);
    d.acceptor = std::make_unique<tcp::acceptor>(asio::make_strand(d.ioc));
    const tcp::endpoint ep(addr, static_cast<unsigned short>(d.o.port));
    d.acceptor->open(ep.protocol(), ec);
    // Lets a restarted server bind its port while connections of the previous run still linger in
    // TIME_WAIT.
    if (!ec) d.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) d.acceptor->bind(ep, ec);
    if (!ec) d.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return fail("포트를 열지 못했어요 (" + d.o.host + ":" + std::to_string(d.o.port) +
                    "): " + ec.message());
    // With port 0 the system picks one, so the real number is read back from the socket.
    d.port = d.acceptor->local_endpoint().port();
    d.accept_pause = std::make_unique<asio::steady_timer>(d.acceptor->get_executor());
    d.work.emplace(asio::make_work_guard(d.ioc));
    // Only queues the first accept; its handler runs once the threads below enter ioc.run(). The
    // timer must exist by now, as accept_failed() uses it.
    d.accept();
    d.running = true;
    for (int i = 0; i < std::max(1, d.o.threads); ++i) d.threads.emplace_back([&d] { d.ioc.run(); });
    return true;
}

// Must not be called from a network thread, since it joins them all. A second call finds no
// acceptor, hub or threads and does nothing more.
void Server::stop() {
    Impl& d = *_d;
    if (d.acceptor) {
        // An acceptor may not be used from two threads at once, so the close is posted to its
        // strand rather than done here.
        asio::post(d.acceptor->get_executor(), [&d] {
            boost::system::error_code ec;
            d.acceptor->close(ec);
            if (d.accept_pause) d.accept_pause->cancel();
        });
    }
    // The network threads still run at this point, so the sessions can finish closing.
    if (d.hub) d.hub->stop();
    if (!d.threads.empty()) {
        // Give the closing handshakes a moment, then end the network threads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (Session::live.load() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.work.reset();
        d.ioc.stop();
        // After the joins no handler can run any more, which is what makes it possible to destroy
        // the timer, acceptor and hub below.
        for (auto& t : d.threads) t.join();
        d.threads.clear();
    }
    d.running = false;
    d.accept_pause.reset();
    d.acceptor.reset();
    d.hub.reset();
    // Comes after the hub is gone because its database lies in this folder. Clearing the name
    // keeps a second stop() from removing the path again.
    if (!d.o.remove_dir_at_stop.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(d.o.remove_dir_at_stop, ec);
        d.o.remove_dir_at_stop.clear();
    }
}

void Server::run_until_signal() {
    Impl& d = *_d;
    // The signals wait on a context of their own, run by the calling thread. The handler is empty
    // because its completion alone leaves run() without work and lets it return; stop() then
    // executes outside the network threads, as its joins require.
    asio::io_context sig_ioc;
    asio::signal_set signals(sig_ioc, SIGINT, SIGTERM);
    signals.async_wait([](const boost::system::error_code&, int) {});
    sig_ioc.run();
    stop();
    (void)d;
}
