/*
 * Guards the JSON library on both sides: text is checked for depth before it is parsed, and values
 * are checked for type before they are read. The readers by key look the member up with get and
 * pass it to the matching as_ reader, where an absent member arrives as null and so becomes the
 * default.
 */
#include "engine/core/json.h"

#include <cmath>

namespace {

// Depth of the deepest array or object in text, counting only brackets outside strings. Stops
// counting once past limit, so a hostile file costs one pass and no recursion.
bool nesting_within(const std::string& text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                // With a limit of 64, the 64th open bracket passes and the 65th fails.
                if (++depth > limit) return false;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return true;
}

}  // namespace

Json::Value Json::parse(const std::string& text, bool* ok) {
    if (!nesting_within(text, MAX_DEPTH)) {
        if (ok) *ok = false;
        return Value();
    }
    Value v = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    const bool good = !v.is_discarded();
    if (ok) *ok = good;
    if (!good) return Value();
    return v;  // moved out: a copy would walk the whole tree recursively
}

std::string Json::dump(const Value& j, int indent) {
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One shared null lets get return a reference even when there is no member.
const Json::Value& Json::null_value() {
    static const Value n;
    return n;
}

// The result refers into j, so j must outlive it. A missing member and one stored as null look
// alike here; has tells them apart.
const Json::Value& Json::get(const Value& j, const std::string& key) {
    if (!j.is_object()) return null_value();
    auto it = j.find(key);
    return it == j.end() ? null_value() : *it;
}

bool Json::has(const Value& j, const std::string& key) { return j.is_object() && j.find(key) != j.end(); }

double Json::as_num(const Value& v, double def) {
    if (!v.is_number()) return def;
    double d = v.get<double>();
    return std::isfinite(d) ? d : def;
}

int Json::as_int(const Value& v, int def, int lo, int hi) {
    if (!v.is_number()) return def;
    double d;
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            // Compared as unsigned, since values above the int64 range would not survive a signed
            // conversion.
            if (u > static_cast<uint64_t>(hi)) return def;
            d = static_cast<double>(u);
        } else {
            auto i = v.get<int64_t>();
            if (i < lo || i > hi) return def;
            return static_cast<int>(i);
        }
    } else {
        d = v.get<double>();
    }
    if (!std::isfinite(d)) return def;
    // The fraction goes before the range check, so 10.9 passes with hi = 10 and gives 10.
    d = std::trunc(d);
    // Must precede the cast, which is undefined outside int's range.
    if (d < lo || d > hi) return def;
    return static_cast<int>(d);
}

std::string Json::as_str(const Value& v, const std::string& def) {
    return v.is_string() ? v.get<std::string>() : def;
}

// Strict: the numbers 0 and 1 give the default.
bool Json::as_bool(const Value& v, bool def) { return v.is_boolean() ? v.get<bool>() : def; }

double Json::num(const Value& j, const std::string& key, double def) { return as_num(get(j, key), def); }

int Json::integer(const Value& j, const std::string& key, int def, int lo, int hi) {
    return as_int(get(j, key), def, lo, hi);
}

std::string Json::str(const Value& j, const std::string& key, const std::string& def) {
    return as_str(get(j, key), def);
}

bool Json::boolean(const Value& j, const std::string& key, bool def) { return as_bool(get(j, key), def); }
