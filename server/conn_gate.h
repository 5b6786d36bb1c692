#pragma once
// The connection slots of one server. A socket takes a slot at its accept, before any handshake, and
// gives it back when its connection object ends; no more than `total` are out at once, and no more than
// `per_address` to one peer address. Any thread.
#include <boost/asio/ip/address.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class ConnGate : public std::enable_shared_from_this<ConnGate> {
public:
    // Held by a connection; its end gives the slot back.
    class Slot {
    public:
        Slot(std::shared_ptr<ConnGate> gate, std::string address)
            : _gate(std::move(gate)), _address(std::move(address)) {}
        ~Slot() { _gate->_give_back(_address); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        std::shared_ptr<ConnGate> _gate;
        std::string _address;
    };

    enum class Refused { no, full, address };

    static std::shared_ptr<ConnGate> make(int total, int per_address) {
        return std::shared_ptr<ConnGate>(new ConnGate(total, per_address));
    }
    // A slot for a socket from this address, or none, with why, when a limit is reached.
    std::unique_ptr<Slot> take(const std::string& address, Refused* why);
    int taken() const;

    // An address as the limits count it: an IPv4 address seen through an IPv6 socket counts as itself.
    static std::string key(const boost::asio::ip::address& a);

private:
    ConnGate(int total, int per_address) : _total(total), _per_address(per_address) {}
    void _give_back(const std::string& address);

    mutable std::mutex _mu;
    const int _total, _per_address;
    int _taken = 0;
    std::unordered_map<std::string, int> _by_address;
};
