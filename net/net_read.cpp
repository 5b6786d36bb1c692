/*
 * Sorts a JSON value into missing, usable or bad, and the keyed readers above that turn the answer
 * into a default or a recorded error. The out argument counts only when the answer is OK, since a
 * rejected real may already have been written to it.
 */
#include "net/net_read.h"

#include <cmath>
#include <cstdint>

namespace net_read {

Got whole(const Json::Value& v, long long lo, long long hi, long long& out) {
    if (v.is_null()) return Got::ABSENT;
    if (!v.is_number()) return Got::BAD;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // A negative hi is refused before the cast, which would turn -1 into 2^64-1 and let huge
        // values pass.
        if (hi < 0 || u > static_cast<uint64_t>(hi) || static_cast<long long>(u) < lo) return Got::BAD;
        out = static_cast<long long>(u);
        return Got::OK;
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < lo || i > hi) return Got::BAD;
        out = i;
        return Got::OK;
    }
    const double d = v.get<double>();
    if (!std::isfinite(d)) return Got::BAD;
    // Truncating before the range test lets 10.9 pass a hi of 10, and -0.5 a lo of 0.
    const double t = std::trunc(d);
    // Compared as reals first so a huge value never reaches the integer cast.
    if (t < static_cast<double>(lo) || t > static_cast<double>(hi)) return Got::BAD;
    out = static_cast<long long>(t);
    if (out < lo || out > hi) return Got::BAD;
    return Got::OK;
}

Got whole(const Json::Value& j, const char* key, long long lo, long long hi, long long& out) {
    if (!j.is_object()) return Got::ABSENT;
    auto it = j.find(key);
    if (it == j.end()) return Got::ABSENT;
    return whole(*it, lo, hi, out);
}

int whole_or(const Json::Value& j, const char* key, int def, int lo, int hi) {
    long long v = 0;
    return whole(j, key, lo, hi, v) == Got::OK ? static_cast<int>(v) : def;
}

int checked(const Json::Value& j, const char* key, int def, int lo, int hi, std::string* err) {
    long long v = 0;
    switch (whole(j, key, lo, hi, v)) {
        case Got::OK: return static_cast<int>(v);
        case Got::ABSENT: return def;
        case Got::BAD: break;
    }
    fail(err, std::string("'") + key + "' 값이 범위를 벗어남");
    // A bad value also returns def, so only err tells it from a missing one.
    return def;
}

void fail(std::string* err, const std::string& why) {
    if (err && err->empty()) *err = why;
}

bool failed(const std::string* err) { return err && !err->empty(); }

}  // namespace net_read
