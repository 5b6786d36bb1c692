/*
 * Builds ServerOptions, either as a preset for tests or from the command line and environment.
 * parse() walks the arguments once, checking numbers against their ranges before storing them,
 * then reads the sign-up codes from the environment. Any bad argument ends it with false and a
 * message in err; out may then be partly filled and should not be used. Checks that depend on
 * several settings, such as TLS needing a certificate and key, are left to Server::start().
 */
#include "server/server_options.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Writes host and port only when the whole text is valid, so a failure leaves the old values in
// place.
bool split_host_port(const std::string& s, std::string& host, int& port) {
    std::string h, p;
    // Brackets mark an IPv6 host: "[::1]:80" gives "::1" and 80. Otherwise the last colon divides
    // host from port.
    if (!s.empty() && s[0] == '[') {
        const size_t close = s.find(']');
        if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
        h = s.substr(1, close - 1);
        p = s.substr(close + 2);
    } else {
        const size_t colon = s.rfind(':');
        if (colon == std::string::npos) return false;
        h = s.substr(0, colon);
        p = s.substr(colon + 1);
    }
    // At most five digits keeps atoi far from overflow; 99999 still gets through here and fails
    // the 65535 check. Port 0 is accepted.
    if (h.empty() || p.empty() || p.size() > 5) return false;
    for (char c : p)
        if (c < '0' || c > '9') return false;
    const int n = std::atoi(p.c_str());
    if (n < 0 || n > 65535) return false;
    host = h;
    port = n;
    return true;
}

bool to_double(const std::string& s, double& out) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod also reads "nan" and "inf": v == v is false for NaN, and the bounds turn away the
    // infinities. The test on *end refuses trailing text such as "10s".
    if (s.empty() || !end || *end != '\0' || !(v == v) || v > 1e12 || v < -1e12) return false;
    out = v;
    return true;
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable, so unset and empty look the same to the caller.
    return v ? std::string(v) : std::string();
}

}  // namespace

ServerOptions ServerOptions::for_tests() {
    ServerOptions o;
    o.host = "127.0.0.1";
    // Any free port, so several test servers can run side by side.
    o.port = 0;
    o.plain = true;
    std::string t = (std::filesystem::temp_directory_path() / "carom-server-XXXXXX").string();
    // mkdtemp replaces the X's inside t itself, so t holds the real folder name only after this
    // call succeeds.
    if (mkdtemp(t.data())) {
        o.remove_dir_at_stop = t;
        o.db_path = t + "/server.db";
    }
    o.hash_cost = Secrets::cheap();
    o.workers = 3;
    o.lobby_every_sec = 0.01;
    o.people_every_sec = 0.01;
    o.ai_think_ms = 120;
    o.helper_think_ms = 120;
    o.quiet = true;
    return o;
}

const char* ServerCommand::usage() {
    return "carom-server --listen HOST:PORT [--plain] [--db FILE] [--cert FILE --key FILE]\n"
           "carom-server --make-cert DIR --name NAME\n"
           "  --listen HOST:PORT   듣는 주소 (기본 0.0.0.0:47800)\n"
           "  --plain              TLS 없이 (127.0.0.1 같은 이 컴퓨터 안의 주소에서만)\n"
           "  --db FILE            데이터베이스 파일 (기본: 사용자 데이터 폴더의 carom-server.db)\n"
           "  --cert FILE --key FILE  TLS 인증서와 키 (PEM)\n"
           "  --make-cert DIR --name NAME  DIR/server.crt 와 DIR/server.key 를 만든다 (자체 서명)\n"
           "  --operator-code-env VAR  운영자 가입 코드를 담은 환경 변수 (기본 CAROM_OPERATOR_CODE)\n"
           "  --invite-code-env VAR    초대 코드를 담은 환경 변수 (기본 CAROM_INVITE_CODE)\n"
           "  --threads N  --workers N  --shot-clock SEC  --grace SEC  --idle SEC  --hash-cost cheap|normal\n"
           "  --entry-limit N (한 주소의 1분당 입장 시도)  --msg-rate N (연결 하나의 초당 메시지)\n"
           "  --max-connections N (전체 연결, 기본 10000)  --max-per-address N (한 주소의 연결, 기본 50)\n";
}

// Arguments apply in order, so a repeated option takes its last value. Settings that are not named
// keep the defaults already in out.
bool ServerCommand::parse(const std::vector<std::string>& args, ServerCommand& out, std::string& err) {
    ServerOptions& o = out.options;
    std::string op_env = "CAROM_OPERATOR_CODE", inv_env = "CAROM_INVITE_CODE";
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], v;
        bool has_v = false;
        if (a.rfind("--", 0) != 0) {
            err = "알 수 없는 인자: " + a;
            return false;
        }
        const size_t eq = a.find('=');
        // Only the first "=" divides, so a value may contain more of them: "--db=a=b" sets the
        // file "a=b".
        if (eq != std::string::npos) {
            v = a.substr(eq + 1);
            a = a.substr(0, eq);
            has_v = true;
        }
        // Fetches the option's value, either the part after "=" or the next argument. In the
        // second case it advances the loop's i, so the value is not read again as an option; it
        // must therefore be called just once per option.
        const auto value = [&](std::string& to) {
            if (!has_v) {
                if (i + 1 >= args.size()) {
                    err = a + " 에 값이 없어요";
                    return false;
                }
                v = args[++i];
            }
            to = v;
            return true;
        };
        // Both bounds are allowed values, and the target is written only after the check passes.
        const auto number = [&](double& to, double lo, double hi) {
            std::string t;
            if (!value(t)) return false;
            double d = 0;
            if (!to_double(t, d) || d < lo || d > hi) {
                err = a + " 의 값이 잘못됐어요: " + t;
                return false;
            }
            to = d;
            return true;
        };
        std::string t;
        double d = 0;
        // Does not end the loop, so a bad argument after --help still gives an error.
        if (a == "--help" || a == "-h") out.help = true;
        else if (a == "--plain") o.plain = true;
        else if (a == "--listen") {
            if (!value(t)) return false;
            if (!split_host_port(t, o.host, o.port)) {
                err = "--listen 은 HOST:PORT 로 써 주세요: " + t;
                return false;
            }
        } else if (a == "--db") {
            if (!value(o.db_path)) return false;
        } else if (a == "--cert") {
            if (!value(o.cert_file)) return false;
        } else if (a == "--key") {
            if (!value(o.key_file)) return false;
        } else if (a == "--make-cert") {
            out.make_cert = true;
            if (!value(out.cert_dir)) return false;
        } else if (a == "--name") {
            if (!value(out.cert_name)) return false;
        } else if (a == "--operator-code-env") {
            if (!value(op_env)) return false;
        } else if (a == "--invite-code-env") {
            if (!value(inv_env)) return false;
        } else if (a == "--threads") {
            if (!number(d, 1, 64)) return false;
            // The cast drops a fraction, so 2.9 gives 2. The range was checked before it, so the
            // result is at least 1.
            o.threads = static_cast<int>(d);
        } else if (a == "--workers") {
            if (!number(d, 1, 256)) return false;
            o.workers = static_cast<int>(d);
        } else if (a == "--shot-clock") {
            if (!number(o.shot_clock_sec, 0.05, 3600)) return false;
        } else if (a == "--grace") {
            if (!number(o.grace_sec, 0.05, 86400)) return false;
        } else if (a == "--idle") {
            if (!number(o.idle_sec, 1, 86400)) return false;
        } else if (a == "--ai-think-ms") {
            if (!number(d, 10, 60000)) return false;
            o.ai_think_ms = static_cast<int>(d);
        } else if (a == "--entry-limit") {
            if (!number(d, 1, 1e9)) return false;
            // The upper bound of 1e9 still fits an int.
            o.addr_attempts_max = static_cast<int>(d);
        } else if (a == "--msg-rate") {
            if (!number(o.msg_rate, 0.1, 1e6)) return false;
            // Keeps the burst at three seconds' worth of messages or more: a rate of 50 raises it
            // from 60 to 150, while a rate of 5 leaves it at 60.
            o.msg_burst = std::max(o.msg_burst, o.msg_rate * 3);
        } else if (a == "--max-connections") {
            if (!number(d, 1, 1e6)) return false;
            o.max_connections = static_cast<int>(d);
        } else if (a == "--max-per-address") {
            if (!number(d, 1, 1e6)) return false;
            o.max_per_address = static_cast<int>(d);
        } else if (a == "--hash-cost") {
            if (!value(t)) return false;
            if (t == "cheap") o.hash_cost = Secrets::cheap();
            else if (t == "normal") o.hash_cost = Secrets::production();
            else {
                err = "--hash-cost 는 cheap 이나 normal 이에요";
                return false;
            }
        } else {
            err = "알 수 없는 인자: " + a;
            return false;
        }
    }
    // Secrets come from the environment, never from the command line, where every user could read them.
    o.operator_code = env(op_env.c_str());
    // Both codes are read after the loop, so the options naming their variables may stand anywhere
    // on the line. An unset invite variable means open registration.
    o.invite_code = env(inv_env.c_str());
    // Checked only here because --name may come before or after --make-cert.
    if (out.make_cert && out.cert_name.empty()) {
        err = "--make-cert 에는 --name 이 필요해요";
        return false;
    }
    return true;
}
