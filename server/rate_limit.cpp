#include "server/rate_limit.h"

#include <algorithm>

void RateLimit::_trim(std::deque<Clock::time_point>& d, Clock::time_point now) const {
    const auto edge =
        now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_window));
    while (!d.empty() && d.front() <= edge) d.pop_front();
}

bool RateLimit::allowed(const std::string& key, Clock::time_point now) {
    auto it = _events.find(key);
    if (it == _events.end()) return _max > 0;
    _trim(it->second, now);
    if (it->second.empty()) {
        _events.erase(it);
        return _max > 0;
    }
    return static_cast<int>(it->second.size()) < _max;
}

void RateLimit::note(const std::string& key, Clock::time_point now) {
    auto& d = _events[key];
    _trim(d, now);
    d.push_back(now);
    // Older events than the window can never count again; at most max are kept.
    while (static_cast<int>(d.size()) > _max && !d.empty()) d.pop_front();
    // Forget keys that went quiet, so a stream of new keys cannot grow the map without end. The next sweep
    // waits until the map has doubled, so a flood of live keys does not sweep at every event.
    if (_events.size() > _sweep_at) {
        for (auto i = _events.begin(); i != _events.end();) {
            _trim(i->second, now);
            i = i->second.empty() ? _events.erase(i) : std::next(i);
        }
        _sweep_at = std::max<size_t>(100000, 2 * _events.size());
    }
}

void RateLimit::take_back(const std::string& key) {
    auto it = _events.find(key);
    if (it == _events.end()) return;
    if (!it->second.empty()) it->second.pop_back();
    if (it->second.empty()) _events.erase(it);
}
