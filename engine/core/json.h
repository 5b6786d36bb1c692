#pragma once
// JSON through nlohmann-json behind helpers that never throw: a missing key or a value of the
// wrong type reads as the caller's default, invalid UTF-8 never raises.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

class Json {
public:
    using Value = nlohmann::json;

    // Deeper nesting than any of our files need: such a text is refused as damaged, so a hostile
    // file cannot exhaust the stack of the code that walks the tree.
    static constexpr int MAX_DEPTH = 64;

    // A parse error (or nesting deeper than MAX_DEPTH) gives null and *ok = false.
    static Value parse(const std::string& text, bool* ok = nullptr);
    // Writing replaces invalid UTF-8 instead of failing. indent < 0 gives one line.
    static std::string dump(const Value& j, int indent = -1);

    // Readers of one member of an object (j need not be an object).
    static const Value& get(const Value& j, const std::string& key);
    static double num(const Value& j, const std::string& key, double def);
    // Finite and inside [lo, hi] after truncation, else def.
    static int integer(const Value& j, const std::string& key, int def, int lo = INT32_MIN,
                       int hi = INT32_MAX);
    static std::string str(const Value& j, const std::string& key, const std::string& def = "");
    static bool boolean(const Value& j, const std::string& key, bool def);
    static bool has(const Value& j, const std::string& key);

    // Readers of a value itself.
    static double as_num(const Value& v, double def);
    static int as_int(const Value& v, int def, int lo = INT32_MIN, int hi = INT32_MAX);
    static std::string as_str(const Value& v, const std::string& def = "");
    static bool as_bool(const Value& v, bool def);
    static bool is_array(const Value& v) { return v.is_array(); }
    static bool is_object(const Value& v) { return v.is_object(); }

    static const Value& null_value();
};
