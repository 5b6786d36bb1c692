// The command line of carom-server and the sliding-window limit behind the login limits.
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "server/rate_limit.h"
#include "server/server.h"

namespace {

TEST(ServerOptions, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string host;
        int port;
        bool plain;
    };
    // The rows cover the defaults, both ways of writing a value (separate and after "="), an IPv6
    // address whose brackets are removed, and port 0. 70000 is refused because ports end at 65535.
    // In refused rows the last three columns are fillers that are never compared.
    const Case cases[] = {
        {{}, true, "0.0.0.0", 47800, false},
        {{"--listen", "127.0.0.1:9000", "--plain"}, true, "127.0.0.1", 9000, true},
        {{"--listen=[::1]:0"}, true, "::1", 0, false},
        {{"--listen", "127.0.0.1"}, false, "", 0, false},
        {{"--listen", "host:70000"}, false, "", 0, false},
        {{"--listen"}, false, "", 0, false},
        {{"--grace", "-1"}, false, "", 0, false},
        {{"--shot-clock", "abc"}, false, "", 0, false},
        {{"--make-cert", "dir"}, false, "", 0, false},
        {{"--frobnicate"}, false, "", 0, false},
    };
    for (const Case& c : cases) {
        // A new command for each row keeps options set by one row from showing up in the next.
        ServerCommand cmd;
        std::string err;
        const bool ok = ServerCommand::parse(c.args, cmd, err);
        EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "(none)" : c.args[0]);
        if (!ok) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        EXPECT_EQ(cmd.options.host, c.host);
        EXPECT_EQ(cmd.options.port, c.port);
        EXPECT_EQ(cmd.options.plain, c.plain);
    }
}

TEST(ServerOptions, SecretsComeFromTheEnvironment) {
    // The option takes the name of a variable, not the code itself, so the code does not appear on
    // the command line.
    setenv("CAROM_TEST_OP_CODE", "let-me-in", 1);
    ServerCommand cmd;
    std::string err;
    ASSERT_TRUE(ServerCommand::parse({"--operator-code-env", "CAROM_TEST_OP_CODE"}, cmd, err));
    EXPECT_EQ(cmd.options.operator_code, "let-me-in");
    unsetenv("CAROM_TEST_OP_CODE");
}

TEST(ServerOptions, PlainIsOnlyForLoopbackAndTlsNeedsItsFiles) {
    ServerOptions o;
    o.host = "0.0.0.0";
    o.port = 0;
    o.plain = true;
    o.quiet = true;
    Server open_plain(o);
    std::string err;
    EXPECT_FALSE(open_plain.start(&err));
    EXPECT_NE(err.find("--plain"), std::string::npos);
    o.host = "127.0.0.1";
    o.plain = false;
    Server no_cert(o);
    EXPECT_FALSE(no_cert.start(&err));
    EXPECT_NE(err.find("--cert"), std::string::npos);
}

TEST(ServerOptions, RateLimitWindow) {
    RateLimit r(3, 10.0);
    const auto t0 = RateLimit::Clock::now();
    // Times are passed in, so ten seconds of window are tested without sleeping.
    const auto at = [&](double s) {
        return t0 + std::chrono::duration_cast<RateLimit::Clock::duration>(std::chrono::duration<double>(s));
    };
    for (int i = 0; i < 3; ++i) {
        // Asking and counting are separate steps: allowed only answers, and note is what uses up
        // one of the three places.
        EXPECT_TRUE(r.allowed("k", at(i)));
        r.note("k", at(i));
    }
    EXPECT_FALSE(r.allowed("k", at(3)));
    r.take_back("k");  // an attempt that went well no longer counts
    EXPECT_TRUE(r.allowed("k", at(3)));
    r.note("k", at(3));
    EXPECT_FALSE(r.allowed("k", at(3)));
    EXPECT_TRUE(r.allowed("other", at(3)));
    // The window now begins at 0.5 s, so the event at 0 s is out. This also shows that take_back
    // did not remove the oldest event: 1, 2 and 3 s would still fill all three places.
    EXPECT_TRUE(r.allowed("k", at(10.5)));  // the first event left the window
    r.clear("k");
    EXPECT_TRUE(r.allowed("k", at(3)));
}

}  // namespace
