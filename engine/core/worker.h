#pragma once
// A worker thread for shot searches: start, is_alive, join; joins when destroyed.
#include <atomic>
#include <functional>
#include <thread>

class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { join(); }

    // Starts fn on a new thread. Returns false (and does nothing) while a previous run is still held.
    bool start(std::function<void()> fn) {
        if (_thread.joinable()) return false;
        _alive.store(true);
        _thread = std::thread([this, f = std::move(fn)]() {
            f();
            _alive.store(false);
        });
        return true;
    }
    // True while the function runs; false once it returned (even before join).
    bool is_alive() const { return _alive.load(); }
    // True when a thread was started and not yet joined.
    bool is_started() const { return _thread.joinable(); }
    void join() {
        if (_thread.joinable()) _thread.join();
    }

private:
    std::thread _thread;
    std::atomic<bool> _alive{false};
};
