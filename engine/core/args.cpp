/*
 * Turns command-line items into a key and value map, then converts values to numbers or booleans
 * only when they are asked for. The typed getters fall back to the caller's default both when the
 * key is absent and when its text does not convert.
 */
#include "engine/core/args.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

Args Args::parse(int argc, char** argv) {
    std::vector<std::string> items;
    int start = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            // Only what follows the first bare "--" is read; without one, reading starts after the
            // program name.
            start = i + 1;
            break;
        }
    }
    for (int i = start; i < argc; ++i) items.emplace_back(argv[i]);
    return from(items);
}

Args Args::from(const std::vector<std::string>& items) {
    Args a;
    for (const std::string& it : items) {
        // A leading "--" is removed when present; the rest splits at the first "=".
        std::string body = it.rfind("--", 0) == 0 ? it.substr(2) : it;
        size_t eq = body.find('=');
        std::string key = eq == std::string::npos ? body : body.substr(0, eq);
        // Items such as "=x" have no key and are kept whole in the rejected list.
        if (key.empty()) {
            a._rejected.push_back(it);
            continue;
        }
        // "--a=b=c" stores "b=c" under "a", "--a" stores "1", and "--a=" stores an empty string. A
        // repeated key keeps its last value.
        a._d[key] = eq == std::string::npos ? std::string("1") : body.substr(eq + 1);
    }
    return a;
}

std::string Args::get(const std::string& key, const std::string& def) const {
    auto it = _d.find(key);
    return it == _d.end() ? def : it->second;
}

bool Args::parse_double(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    // The whole text must be a number, so "12px" fails, and so do "inf" and "nan", which strtod
    // itself accepts. On failure out is left untouched.
    if (end == s || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

double Args::get_double(const std::string& key, double def) const {
    auto it = _d.find(key);
    if (it == _d.end()) return def;
    double v;
    return parse_double(it->second, v) ? v : def;
}

int Args::get_int(const std::string& key, int def) const {
    auto it = _d.find(key);
    if (it == _d.end()) return def;
    double v;
    if (!parse_double(it->second, v)) return def;
    // The range is checked first because casting an out-of-range double to int is undefined. The
    // cast drops the fraction, so "2.9" gives 2.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

bool Args::get_bool(const std::string& key, bool def) const {
    auto it = _d.find(key);
    if (it == _d.end()) return def;
    const std::string& v = it->second;
    // Matching is case-sensitive, so "TRUE" gives the default.
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return def;
}
