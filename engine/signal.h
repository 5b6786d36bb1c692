#pragma once
// Signals between nodes. A connection made with a receiver dies with that receiver; emit walks a copy of
// the connection list, so a slot may connect, disconnect or destroy its own receiver (or the signal's
// owner) while the signal is being emitted.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Base of anything that can receive signals or deferred calls: a liveness token that expires on destruction.
class Trackable {
public:
    Trackable() : _life(std::make_shared<char>(0)) {}
    Trackable(const Trackable&) : _life(std::make_shared<char>(0)) {}
    Trackable& operator=(const Trackable&) { return *this; }
    virtual ~Trackable() = default;
    std::weak_ptr<void> life_token() const { return _life; }

private:
    std::shared_ptr<char> _life;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;
    using Id = std::uint64_t;

    Signal() : _st(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { _st->alive = false; }

    // A connection with no receiver lives until disconnected or the signal dies.
    Id connect(Slot fn) { return _add(std::move(fn), nullptr, false); }
    // A connection tied to a receiver: never called once the receiver is destroyed.
    Id connect(const Trackable* receiver, Slot fn) {
        return _add(std::move(fn), receiver, receiver != nullptr);
    }
    // A connection that disconnects itself after its first call.
    Id connect_once(const Trackable* receiver, Slot fn) {
        Id id = _add(std::move(fn), receiver, receiver != nullptr);
        _st->conns.back()->once = true;
        return id;
    }

    bool disconnect(Id id) {
        for (auto it = _st->conns.begin(); it != _st->conns.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                _st->conns.erase(it);
                return true;
            }
        }
        return false;
    }
    // Drops every connection tied to this receiver.
    void disconnect_all(const Trackable* receiver) {
        if (!receiver) return;
        auto tok = receiver->life_token();
        std::vector<std::shared_ptr<Conn>> keep;
        for (auto& c : _st->conns) {
            if (c->tracked && !c->receiver.owner_before(tok) && !tok.owner_before(c->receiver))
                c->live = false;
            else keep.push_back(c);
        }
        _st->conns.swap(keep);
    }
    void clear() {
        for (auto& c : _st->conns) c->live = false;
        _st->conns.clear();
    }
    bool is_connected(Id id) const {
        for (auto& c : _st->conns)
            if (c->id == id) return c->live && !(c->tracked && c->receiver.expired());
        return false;
    }
    // Live connections (expired receivers are not counted).
    std::size_t count() const {
        std::size_t n = 0;
        for (auto& c : _st->conns)
            if (c->live && !(c->tracked && c->receiver.expired())) ++n;
        return n;
    }

    void emit(Args... args) {
        auto st = _st;  // keeps the list alive if a slot destroys the signal's owner
        std::vector<std::shared_ptr<Conn>> snapshot = st->conns;
        for (auto& c : snapshot) {
            if (!st->alive) break;
            if (!c->live) continue;
            if (c->tracked && c->receiver.expired()) {
                c->live = false;
                continue;
            }
            if (c->once) {
                c->live = false;
                _erase(*st, c.get());
            }
            auto fn = c->fn;  // the slot may disconnect itself and drop its function
            fn(args...);
        }
        if (st->alive) _prune(*st);
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Conn {
        Id id = 0;
        Slot fn;
        std::weak_ptr<void> receiver;
        bool tracked = false;
        bool live = true;
        bool once = false;
    };
    struct State {
        std::vector<std::shared_ptr<Conn>> conns;
        Id next = 1;
        bool alive = true;
    };
    Id _add(Slot fn, const Trackable* receiver, bool tracked) {
        auto c = std::make_shared<Conn>();
        c->id = _st->next++;
        c->fn = std::move(fn);
        if (receiver) c->receiver = receiver->life_token();
        c->tracked = tracked;
        _st->conns.push_back(c);
        return c->id;
    }
    static void _erase(State& st, Conn* c) {
        for (auto it = st.conns.begin(); it != st.conns.end(); ++it)
            if (it->get() == c) {
                st.conns.erase(it);
                return;
            }
    }
    static void _prune(State& st) {
        std::vector<std::shared_ptr<Conn>> keep;
        keep.reserve(st.conns.size());
        for (auto& c : st.conns)
            if (c->live && !(c->tracked && c->receiver.expired())) keep.push_back(c);
        st.conns.swap(keep);
    }
    std::shared_ptr<State> _st;
};
