// "wss://" against a TLS WebSocket server on this machine with certificates made inside the test: the
// pinned certificate with the server's name opens; another name or another certificate never does. A
// server that never answers one step of opening ends the attempt after the time-out.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <thread>

#include "net/online_client.h"
#include "net/server_cert.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

struct Cert {
    std::string cert_pem, key_pem;
};

// BIO_get_mem_data points p into the BIO's own buffer, which has no closing zero. The copy
// therefore takes an explicit length, and it must be made before the caller frees the BIO.
std::string bio_text(BIO* b) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(b, &p);
    return std::string(p, static_cast<size_t>(n));
}

// A self-signed certificate carrying `name` (common name and DNS alternative name).
Cert make_cert(const std::string& name) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that may carry extensions
    // such as the alternative name added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Validity runs from an hour ago to a day ahead (86400 seconds), so the certificate is already
    // valid when the handshake follows at once.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* n = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()),
                               -1, -1, 0);
    // Issuer equals subject, as a self-signed certificate needs. n points into x and is not freed
    // on its own.
    X509_set_issuer_name(x, n);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // For "localhost" this builds the value "DNS:localhost".
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ("DNS:" + name).c_str());
    // X509_add_ext stores a copy, so ext still belongs to this function and is freed right after.
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    // Signing comes last because the signature covers the names, dates, key and extension; a
    // change after it would make the certificate invalid.
    X509_sign(x, key, EVP_sha256());
    Cert c;
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    c.cert_pem = bio_text(b);
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    // With no cipher given the key is written unencrypted, so the server can load it without a
    // password.
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    c.key_pem = bio_text(b);
    BIO_free(b);
    X509_free(x);
    EVP_PKEY_free(key);
    return c;
}

// Accepts TLS WebSocket connections on loopback with the given certificate.
class TlsServer {
public:
    // Port 0 lets the kernel pick a free port, which url() reads back. The first accept is queued
    // before the thread starts, because run() returns at once when it has no work.
    explicit TlsServer(const Cert& c)
        : _ctx(ssl::context::tls_server), _acc(_ioc, {asio::ip::address_v4::loopback(), 0}) {
        _ctx.use_certificate_chain(asio::buffer(c.cert_pem));
        _ctx.use_private_key(asio::buffer(c.key_pem), ssl::context::pem);
        _accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~TlsServer() {
        asio::post(_ioc, [this] {
            beast::error_code ec;
            _acc.close(ec);
        });
        // stop() makes run() return even while an accept or handshake is pending. The join has to
        // finish before the members go, since the handlers on that thread use them.
        _ioc.stop();
        _thread.join();
    }
    std::string url() const { return "wss://127.0.0.1:" + std::to_string(_acc.local_endpoint().port()); }

private:
    using Ws = websocket::stream<beast::ssl_stream<tcp::socket>>;
    // Each accepted connection starts its own handshake and then queues the next accept. An accept
    // error ends this chain.
    void _accept() {
        _acc.async_accept([this](beast::error_code ec, tcp::socket s) {
            if (ec) return;
            auto w = std::make_shared<Ws>(std::move(s), _ctx);
            // The handlers hold the stream only until they have run. This list keeps it alive
            // afterwards; without it the socket would close as soon as the WebSocket was accepted.
            _open.push_back(w);
            w->next_layer().async_handshake(ssl::stream_base::server, [w](beast::error_code e) {
                if (e) return;
                w->async_accept([w](beast::error_code) {});
            });
            _accept();
        });
    }
    // Members are destroyed in reverse order, so the streams and the acceptor go before the
    // context they run on.
    asio::io_context _ioc;
    ssl::context _ctx;
    tcp::acceptor _acc;
    std::vector<std::shared_ptr<Ws>> _open;
    std::thread _thread;
};

TEST(OnlineClientTls, OnlyThePinnedCertificateWithTheServersNameOpens) {
    ASSERT_EQ(NetProtocol::TLS_NAME, "localhost");  // the test build's server name
    const Cert good = make_cert(NetProtocol::TLS_NAME);
    const Cert other_name = make_cert("elsewhere.example");
    // Same name as `good` but a freshly generated key, so this case can differ from the pinned one
    // by certificate alone.
    const Cert stranger = make_cert(NetProtocol::TLS_NAME);
    struct Case {
        const char* name;
        const Cert& shown;
        // Held as a string because ServerCert::PEM points into it while the case runs.
        std::string pinned;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"pinned certificate with the server name", good, good.cert_pem, true},
        {"pinned certificate with another name", other_name, other_name.cert_pem, false},
        {"another certificate than the pinned one", stranger, good.cert_pem, false},
        {"pinned text that is no certificate", good,
         "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
    };
    // ServerCert::PEM is shared by the whole program. It is put back after each case, since the
    // case's text dies with this test.
    const char* const built_in = ServerCert::PEM;
    for (const auto& c : cases) {
        TlsServer srv(c.shown);
        ServerCert::PEM = c.pinned.c_str();
        OnlineClient cl;
        int connected = 0, disconnected = 0;
        cl.connected.connect([&] { ++connected; });
        cl.disconnected.connect([&] { ++disconnected; });
        cl.connect_to(srv.url());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Ends at the first signal of either kind; the 3 second limit keeps a silent client from
        // hanging the test.
        while (connected + disconnected == 0 && std::chrono::steady_clock::now() < end) {
            cl.update(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Exact counts: an opening case gives one `connected` and no `disconnected`, a refused one
        // the reverse.
        EXPECT_EQ(connected, c.opens ? 1 : 0) << c.name;
        EXPECT_EQ(disconnected, c.opens ? 0 : 1) << c.name;
        EXPECT_EQ(cl.is_open(), c.opens) << c.name;
        ServerCert::PEM = built_in;
    }
}

// A loopback port nobody serves: the kernel completes TCP connections into its queue, and nothing ever
// answers them. With its queue filled, new connections are not even completed.
class SilentPort {
public:
    explicit SilentPort(bool full) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(_fd, full ? 0 : 16);
        // The bind asked for port 0, so the chosen port is read back here. The fillers below
        // connect to this same address.
        socklen_t n = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &n);
        _port = ntohs(a.sin_port);
        if (!full) return;
        for (int i = 0; i < 4; ++i) {  // more than the queue holds
            // Non-blocking, because a connect to a full queue gets no answer and would otherwise
            // hold up the constructor.
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            _fillers.push_back(c);
        }
        // Leaves the kernel time to fill the queue before the client under test tries to connect.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SilentPort() {
        for (int c : _fillers) ::close(c);
        ::close(_fd);
    }
    std::string url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(_port);
    }
    // How many connections reached the queue so far (taken out of it).
    int take_queued() {
        ::fcntl(_fd, F_SETFL, O_NONBLOCK);
        int n = 0;
        // The listener was just made non-blocking, so accept fails once the queue is empty and
        // ends the loop. A later call therefore counts only connections that came in between.
        for (int c; (c = ::accept(_fd, nullptr, nullptr)) >= 0; ++n) ::close(c);
        return n;
    }

private:
    int _fd = -1;
    int _port = 0;
    std::vector<int> _fillers;
};

TEST(OnlineClientTls, EveryStepOfOpeningGivesUp) {
    const Cert good = make_cert(NetProtocol::TLS_NAME);
    const char* const built_in = ServerCert::PEM;
    ServerCert::PEM = good.cert_pem.c_str();
    struct Case {
        const char* name;
        const char* scheme;
        bool full;  // the TCP connect itself stays unanswered
    };
    // The kernel completes TCP by itself while the queue has room, so "ws" gets stuck at the
    // WebSocket handshake and "wss" one step earlier, at TLS.
    const std::vector<Case> cases = {
        {"WebSocket handshake unanswered", "ws", false},
        {"TLS handshake unanswered", "wss", false},
        {"TCP connect unanswered", "wss", true},
    };
    using clock = std::chrono::steady_clock;
    for (const auto& c : cases) {
        SilentPort port(c.full);
        OnlineClient cl;
        cl.open_timeout = 0.3;
        int connected = 0, disconnected = 0;
        cl.connected.connect([&] { ++connected; });
        cl.disconnected.connect([&] { ++disconnected; });
        const auto t0 = clock::now();
        cl.connect_to(port.url(c.scheme));
        while (disconnected == 0 && clock::now() - t0 < std::chrono::seconds(5)) {
            cl.update(0.001);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(disconnected, 1) << c.name;
        EXPECT_EQ(connected, 0) << c.name;
        // The lower bound shows that the time-out ended the attempt and not an immediate error;
        // 250 ms leaves 50 ms of slack below the 300 ms set above.
        EXPECT_GE(clock::now() - t0, std::chrono::milliseconds(250)) << c.name;
        // Here the queue holds the fillers, so counting it would say nothing about the client.
        if (c.full) continue;
        // With reconnection on, each attempt that timed out is followed by a new one.
        const int before = port.take_queued();
        // Exactly one: without reconnection the timed-out attempt was not repeated. Taking it out
        // also empties the queue for the count below.
        EXPECT_EQ(before, 1) << c.name;
        cl.auto_reconnect = true;
        cl.connect_to(port.url(c.scheme));
        const auto t1 = clock::now();
        while (clock::now() - t1 < std::chrono::milliseconds(1500)) {
            // Each round passes 50 ms of update time for about 1 ms of sleep, so any wait the
            // client counts from this argument runs much faster than real time.
            cl.update(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GE(port.take_queued(), 2) << c.name;
        EXPECT_EQ(disconnected, 1) << c.name;  // attempts that never opened stay quiet while reconnecting
        EXPECT_EQ(connected, 0) << c.name;
    }
    // Must happen before `good` is destroyed, because the pointer leads into its text.
    ServerCert::PEM = built_in;
}

}  // namespace
