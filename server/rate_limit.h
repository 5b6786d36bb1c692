#pragma once
// Counts events per key within a sliding time window (failed logins per login id, entry attempts per
// address). Plain logic on the caller's clock; keys with no events left are forgotten.
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>

class RateLimit {
public:
    using Clock = std::chrono::steady_clock;
    RateLimit(int max, double window_sec) : _max(max), _window(window_sec) {}
    void set(int max, double window_sec) {
        _max = max;
        _window = window_sec;
    }
    // True while fewer than `max` events of this key fall inside the window.
    bool allowed(const std::string& key, Clock::time_point now);
    void note(const std::string& key, Clock::time_point now);
    // Takes the latest event of this key back (an attempt counted as it started that turned out well).
    void take_back(const std::string& key);
    void clear(const std::string& key) { _events.erase(key); }
    size_t keys() const { return _events.size(); }

private:
    void _trim(std::deque<Clock::time_point>& d, Clock::time_point now) const;
    int _max;
    double _window;
    size_t _sweep_at = 100000;  // key count at which quiet keys are next swept out
    std::unordered_map<std::string, std::deque<Clock::time_point>> _events;
};
