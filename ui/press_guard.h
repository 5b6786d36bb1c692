#pragma once
// The guard against presses that come too close together: a press is taken when at least the guard's gap
// has passed since the last press it took. Each user keeps its own gap and its own clock (the frame
// clock's milliseconds, fixed-step in tests, or a clock a test hands in) and passes the time in.
#include <cstdint>
#include <map>
#include <optional>

class PressGuard {
public:
    // No press taken yet: the first press is taken whatever the time.
    explicit PressGuard(int64_t gap_ms) : _gap(gap_ms) {}
    // As if a press had been taken at since_ms (a screen that counts its first gap from the clock's start).
    PressGuard(int64_t gap_ms, int64_t since_ms) : _gap(gap_ms), _last(since_ms) {}

    int64_t gap_ms() const { return _gap; }
    // Whether a press at now_ms would be taken.
    bool open(int64_t now_ms) const { return !_last || now_ms - *_last >= _gap; }
    // Takes a press at now_ms, which starts a new gap; false (and nothing changes) within the gap.
    bool take(int64_t now_ms) {
        if (!open(now_ms)) return false;
        _last = now_ms;
        return true;
    }
    // Starts a gap at now_ms without a press (a dialog that just opened, an action that just ran).
    void start(int64_t now_ms) { _last = now_ms; }
    // When the gap started last, if it ever did.
    std::optional<int64_t> last_ms() const { return _last; }

private:
    int64_t _gap;
    std::optional<int64_t> _last;
};

// One guard per key (a button's id, a row), all with the same gap.
template <class Key>
class PressGuards {
public:
    explicit PressGuards(int64_t gap_ms) : _gap(gap_ms) {}
    bool take(const Key& key, int64_t now_ms) {
        return _by_key.try_emplace(key, _gap).first->second.take(now_ms);
    }
    // Forgets every key's last press.
    void clear() { _by_key.clear(); }

private:
    int64_t _gap;
    std::map<Key, PressGuard> _by_key;
};
