#pragma once
// Another player for a test against the game server program (server_process.h): one bare connection of
// its own, with no screen, that keeps every message it got in order. The test sends what the player
// would and updates the connection with its own frames, or pumps it alone.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/json.h"
#include "net/net_messages.h"
#include "net/online_client.h"

namespace net_testing {

class Peer {
public:
    using V = Json::Value;

    explicit Peer(std::string nick_ = "") : nick(std::move(nick_)) {
        client.message.connect([this](const V& m) { got.push_back(m); });
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    OnlineClient client;
    std::string nick;
    std::vector<V> got;  // every message received, in order

    // One frame of the connection.
    void update(double dt = 1.0 / 60.0) { client.update(dt); }
    void send(const NetProtocol::Message& m) { client.send(m); }

    // The messages of one type, in order; the last of them (null when none came); how many came.
    std::vector<V> of(const std::string& t) const {
        std::vector<V> out;
        for (const auto& m : got)
            if (Json::str(m, "t", "") == t) out.push_back(m);
        return out;
    }
    V last(const std::string& t) const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (Json::str(*it, "t", "") == t) return *it;
        return V();
    }
    int count(const std::string& t) const {
        int n = 0;
        for (const auto& m : got) n += Json::str(m, "t", "") == t;
        return n;
    }

    // Updates the connection alone until cond holds; false after `ms` milliseconds of real time.
    bool pump(const std::function<bool()>& cond, int ms = 15000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            update();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cond();
    }

    // Connects and registers an account, waiting for the answer; its token, or "" when the server refused.
    std::string register_account(const std::string& url, const std::string& login, const std::string& pw,
                                 const std::string& nick_) {
        client.connect_to(url);
        if (!pump([&] { return client.is_open(); })) return "";
        const size_t before = got.size();
        client.send(NetMessages::register_account(login, pw, "normal", nick_));
        pump([&] {
            for (size_t i = before; i < got.size(); ++i) {
                const std::string t = Json::str(got[i], "t", "");
                if (t == "auth_ok" || t == "error") return true;
            }
            return false;
        });
        return client.token;
    }
};

}  // namespace net_testing
