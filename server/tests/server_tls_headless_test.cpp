// TLS: a certificate pair made by the server's own maker serves the game's connection, which pins that
// certificate and checks its name; the key file is private to its owner.
#include <sys/stat.h>

#include "engine/core/paths.h"
#include "net/online_client.h"
#include "net/server_cert.h"
#include "server/cert_maker.h"
#include "server/tests/server_fixture.h"

namespace {

TEST(ServerTls, PinnedClientEntersOverTls) {
    const std::string dir = temp_dir();
    std::string err;
    ASSERT_TRUE(CertMaker::write(dir + "/tls", NetProtocol::TLS_NAME, &err)) << err;
    struct stat st {};
    ASSERT_EQ(stat((dir + "/tls/server.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string pem;
    ASSERT_TRUE(Paths::read_file(dir + "/tls/server.crt", pem));

    TestServer ts([&](ServerOptions& o) {
        o.plain = false;
        o.cert_file = dir + "/tls/server.crt";
        o.key_file = dir + "/tls/server.key";
    });
    ASSERT_EQ(ts.server->url().rfind("wss://", 0), 0u);
    const char* old_pem = ServerCert::PEM;
    ServerCert::PEM = pem.c_str();
    OnlineClient c;
    bool entered = false;
    c.connected.connect([&] { c.send(guest_msg()); });
    c.message.connect([&](const V& m) {
        if (Json::str(m, "t") == "auth_ok") entered = true;
    });
    c.connect_to(ts.server->url());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!entered && std::chrono::steady_clock::now() < end) {
        c.update(0.001);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(entered);
    c.close();
    ServerCert::PEM = old_pem;
    // A plain WebSocket gets nowhere on the TLS port.
    RawClient plain(ts.port());
    EXPECT_FALSE(plain.sees("hello", 0.5));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
