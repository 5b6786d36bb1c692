/*
 * Counts connections in total and per address under one mutex; the Slot that take hands out calls
 * _give_back when destroyed, which lowers both counts together.
 */
#include "server/conn_gate.h"

std::unique_ptr<ConnGate::Slot> ConnGate::take(const std::string& address, Refused* why) {
    std::lock_guard<std::mutex> l(_mu);
    Refused r = Refused::no;
    int& mine = _by_address[address];
    if (_taken >= _total) r = Refused::full;
    else if (mine >= _per_address) r = Refused::address;
    if (why) *why = r;
    if (r != Refused::no) {
        // The lookup above created an entry for an address not seen before; a refusal removes it
        // again, so refused addresses do not pile up in the map.
        if (mine == 0) _by_address.erase(address);
        return nullptr;
    }
    ++mine;
    ++_taken;
    return std::make_unique<Slot>(shared_from_this(), address);
}

void ConnGate::_give_back(const std::string& address) {
    std::lock_guard<std::mutex> l(_mu);
    --_taken;
    auto it = _by_address.find(address);
    if (it != _by_address.end() && --it->second <= 0) _by_address.erase(it);
}

int ConnGate::taken() const {
    std::lock_guard<std::mutex> l(_mu);
    return _taken;
}

std::string ConnGate::key(const boost::asio::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}
