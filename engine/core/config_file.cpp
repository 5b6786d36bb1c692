/*
 * Turns settings text into an ordered in-memory table and back. Loading checks the file, reads it
 * and hands the text to the parser, which cleans, classifies and stores one line at a time; saving
 * formats the whole table and writes it in one go. The parser and the setters store through the
 * same slot lookup, and the typed readers go through find, so both sides depend on the name
 * indexes matching the vector positions. The quoting helpers are a matched pair: what one escapes,
 * the other must accept.
 */
#include "engine/core/config_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/core/paths.h"

namespace {

// Carriage return counts as blank, so files with CRLF line ends parse like those with LF. Newline
// is not in the set because the parser has already split on it.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Line breaks become escapes, so a stored text stays on one line and cannot start a new key or
// section when read back. Every escape written here needs its case in unquote.
std::string quote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\r': o += "\\r"; break;
            case '\t': o += "\\t"; break;
            default: o += c;
        }
    }
    return o + "\"";
}

// Reads a quoted string starting at s[i] == '"'; sets i past the closing quote.
bool unquote(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the string is damaged.
            if (i >= s.size()) return false;
            char e = s[i++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                // An unknown escape fails the whole string rather than being kept literally. On
                // failure i and out may already have changed, so callers must discard them.
                default: return false;
            }
        } else {
            out += c;
        }
    }
    // The text ran out before a closing quote.
    return false;
}

// Tells whether a key can be written without quotes. Characters the parser gives a meaning to,
// such as '=', '#', ';', '[' and blanks, are not in the set, so "a=b" is written quoted.
bool plain_key(const std::string& k) {
    if (k.empty()) return false;
    // Unsigned, so that bytes of non-ASCII UTF-8 text compare as 0x80 and above even where char is
    // signed.
    for (unsigned char c : k) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '.' || c == '-' || c == '/' || c == ':' || c >= 0x80;
        if (!ok) return false;
    }
    return true;
}

// A section name written bare reads back unchanged; any other is quoted like a key.
bool plain_section(const std::string& s) {
    // An empty name must be quoted because the parser refuses "[]", and a leading quote would send
    // the name down the quoted branch.
    if (s.empty() || s.front() == '"') return false;
    for (char c : s)
        if (c == '[' || c == ']' || c == '\n' || c == '\r') return false;
    return true;
}

// Integers as plain digits; reals always with a decimal point (1.0), in the shortest form that
// reads back to the same number.
std::string format_number(double d, bool integer) {
    // Below 1e15 a double holds every whole number exactly, so "%.0f" loses nothing. Larger values
    // fall through to the form for reals.
    if (integer && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return buf;
    }
    auto with_point = [](std::string s) {
        // Adds ".0" only to bare digits, so 5 becomes "5.0" and reads back as a real. A text with
        // an exponent is left as it is, since the parser takes 'e' as the mark of a real too.
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return s;
    };
    char buf[40];
    // 17 significant digits are enough to restore any double, so this is the fallback when no
    // shorter form does.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    // Tries rising precision and takes the first text that reads back equal: 0.1 stops at one
    // digit as "0.1", and 100.0 also stops at one, as "1e+02".
    for (int prec = 1; prec < 17; ++prec) {
        char b2[40];
        std::snprintf(b2, sizeof b2, "%.*g", prec, d);
        if (std::strtod(b2, nullptr) == d) return with_point(b2);
    }
    return with_point(buf);
}

}  // namespace

bool ConfigFile::load(const std::string& path) {
    // Old contents go first, so after a failed load the readers give defaults and not values from
    // an earlier file.
    clear();
    _missing = false;
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    // Tested before ec, so a missing file is told apart whether or not the call also reported an
    // error code.
    if (st.type() == std::filesystem::file_type::not_found) {
        _missing = true;
        _error = "missing file " + path;
        return false;
    }
    if (ec || st.type() != std::filesystem::file_type::regular) {
        _error = path + ": not a readable file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // If the size cannot be had, the test is skipped here and the length of the text is still
    // checked after reading.
    if (!ec && size > MAX_BYTES) {
        _error = path + ": too large (" + std::to_string(size) + " bytes, at most " +
                 std::to_string(MAX_BYTES) + ")";
        return false;
    }
    std::string text;
    if (!Paths::read_file(path, text)) {
        _error = path + ": cannot read";
        return false;
    }
    if (text.size() > MAX_BYTES) {  // grew between the check and the read
        _error = path + ": too large";
        return false;
    }
    bool ok = parse(text);
    // The parser knows only line numbers, so the path is put in front here. Lines that were good
    // stay loaded.
    if (!ok) _error = path + ": " + _error;
    return ok;
}

// The order matters: load sets _missing before it is read. For a missing file this returns true
// while error() still holds the missing-file message.
bool ConfigFile::load_for_update(const std::string& path) { return load(path) || _missing; }

// Adds to what is already stored, so a caller wanting a fresh table clears first, as load does.
// Damaged lines are counted and skipped; the error text describes only the first of them.
bool ConfigFile::parse(const std::string& text) {
    _error.clear();
    std::string section;
    bool in_section = false;
    size_t pos = 0;
    int line_no = 0;
    int bad = 0;
    // The "<=" gives the piece after the last newline its own pass, so a final line without a
    // newline is still read. Setting pos to size + 1 ends the loop.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = trim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        // Comment marks count only at the start of a line; in "a=x#y" the '#' belongs to the
        // value. Comments are not stored, so loading and then saving drops them.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            bool good;
            if (line.size() > 1 && line[1] == '"') {
                size_t i = 1;
                // Unquote leaves i just past the closing quote, where a ']' must stand as the last
                // character. A quoted name may therefore contain brackets itself, as in ["a]b"].
                good = unquote(line, i, section) && i + 1 == line.size() && line[i] == ']';
            } else {
                size_t close = line.find(']');
                // The first ']' must end the line, and position 1 would mean an empty name.
                good = close != std::string::npos && close == line.size() - 1 && close != 1;
                if (good) section = line.substr(1, close - 1);
            }
            if (!good) {
                ++bad;
                if (_error.empty()) _error = "damaged section line " + std::to_string(line_no);
                section.clear();
            }
            // After a damaged header, keys are refused until the next good one; otherwise they
            // would land in the section before it.
            in_section = good;
            continue;
        }
        std::string key;
        size_t i = 0;
        // A quoted key may contain '=', so its end is found by unquoting and not by searching for
        // the sign.
        if (line[0] == '"') {
            if (!unquote(line, i, key)) {
                ++bad;
                if (_error.empty()) _error = "damaged key on line " + std::to_string(line_no);
                continue;
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size() || line[i] != '=') {
                ++bad;
                if (_error.empty()) _error = "damaged line " + std::to_string(line_no);
                continue;
            }
            ++i;
        } else {
            // Only the first '=' separates: "a=b=c" gives key "a" and the value "b=c".
            size_t eq = line.find('=');
            if (eq == std::string::npos) {
                ++bad;
                if (_error.empty()) _error = "damaged line " + std::to_string(line_no);
                continue;
            }
            key = trim(line.substr(0, eq));
            i = eq + 1;
        }
        // Also catches an empty key, quoted or bare, which is reported with the same message.
        if (!in_section || key.empty()) {
            ++bad;
            if (_error.empty()) _error = "key outside a section on line " + std::to_string(line_no);
            continue;
        }
        std::string rest = trim(line.substr(i));
        Value v;
        if (!rest.empty() && rest[0] == '"') {
            size_t j = 0;
            std::string s;
            // Only blanks may follow the closing quote; other trailing text makes the line
            // damaged.
            if (!unquote(rest, j, s) || trim(rest.substr(j)).size() != 0) {
                ++bad;
                if (_error.empty()) _error = "damaged text value on line " + std::to_string(line_no);
                continue;
            }
            v.kind = Value::STRING;
            v.s = s;
        } else if (rest == "true" || rest == "false") {
            v.kind = Value::BOOL;
            v.b = rest == "true";
        } else {
            char* end = nullptr;
            double d = std::strtod(rest.c_str(), &end);
            // The number must use up the whole value, so "12" is a number but "12abc" and an empty
            // value are kept as text.
            bool whole = !rest.empty() && end != rest.c_str() && *end == '\0';
            // Besides written nan and inf, this catches overflow: "1e999" reads as infinity.
            if (whole && !std::isfinite(d)) {
                // nan / inf never reach a number reader: the key keeps the caller's default.
                ++bad;
                if (_error.empty()) _error = "non-finite number on line " + std::to_string(line_no);
                continue;
            }
            if (whole) {
                v.kind = Value::NUMBER;
                v.d = d;
                // Remembers how the number was written, so "5" is saved as "5" and "5.0" as "5.0".
                v.integer = rest.find_first_of(".eE") == std::string::npos;
            } else {
                // Unquoted text: kept raw for a string reader; number readers see the default.
                v.kind = Value::STRING;
                v.s = rest;
            }
        }
        // A repeated key takes the later value but keeps its first position, and repeated sections
        // merge. A header without any stored key creates no section, since sections are made only
        // here while parsing.
        slot(section, key) = v;
    }
    return bad == 0;
}

// Follows the stored order, so an unchanged table always gives the same text. Strings are always
// quoted, even those that were read bare.
std::string ConfigFile::to_text() const {
    std::string o;
    for (const auto& sec : _sections) {
        if (!o.empty()) o += "\n";
        o += "[" + (plain_section(sec.name) ? sec.name : quote(sec.name)) + "]\n\n";
        for (const auto& [k, v] : sec.entries) {
            o += plain_key(k) ? k : quote(k);
            o += "=";
            switch (v.kind) {
                case Value::STRING: o += quote(v.s); break;
                case Value::NUMBER: o += format_number(v.d, v.integer); break;
                case Value::BOOL: o += v.b ? "true" : "false"; break;
            }
            o += "\n";
        }
    }
    return o;
}

bool ConfigFile::save(const std::string& path) {
    std::string err;
    if (!Paths::atomic_write(path, to_text(), &err)) {
        _error = err;
        return false;
    }
    _error.clear();
    return true;
}

// The index holds positions in the vector, so both must be emptied together. The error text and
// the missing flag are left alone.
void ConfigFile::clear() {
    _sections.clear();
    _section_index.clear();
}

// Finds or creates the entry. The current size is offered as the position, and try_emplace keeps
// the old one if the name is known. The reference is good only until the next insertion or
// removal, because the vectors may move their elements.
ConfigFile::Value& ConfigFile::slot(const std::string& section, const std::string& key) {
    auto [sit, new_section] = _section_index.try_emplace(section, _sections.size());
    if (new_section) _sections.push_back(Section{section, {}, {}});
    Section& sec = _sections[sit->second];
    auto [kit, new_key] = sec.index.try_emplace(key, sec.entries.size());
    if (new_key) sec.entries.emplace_back(key, Value{});
    return sec.entries[kit->second].second;
}

const ConfigFile::Section* ConfigFile::find_section(const std::string& section) const {
    auto it = _section_index.find(section);
    return it == _section_index.end() ? nullptr : &_sections[it->second];
}

// Returns null for an unknown section or key. The pointer leads into the table, so it must not be
// kept across a set, erase, clear or load.
const ConfigFile::Value* ConfigFile::find(const std::string& section, const std::string& key) const {
    const Section* sec = find_section(section);
    if (!sec) return nullptr;
    auto it = sec->index.find(key);
    return it == sec->index.end() ? nullptr : &sec->entries[it->second].second;
}

std::string ConfigFile::get_string(const std::string& section, const std::string& key,
                                   const std::string& def) const {
    const Value* v = find(section, key);
    // No conversion: a number or a true/false value gives the default, not its text.
    return v && v->kind == Value::STRING ? v->s : def;
}

double ConfigFile::get_double(const std::string& section, const std::string& key, double def) const {
    const Value* v = find(section, key);
    if (!v) return def;
    if (v->kind == Value::NUMBER && std::isfinite(v->d)) return v->d;
    if (v->kind == Value::BOOL) return v->b ? 1.0 : 0.0;
    return def;
}

int ConfigFile::get_int(const std::string& section, const std::string& key, int def) const {
    const Value* v = find(section, key);
    if (!v) return def;
    if (v->kind == Value::BOOL) return v->b ? 1 : 0;
    if (v->kind != Value::NUMBER || !std::isfinite(v->d)) return def;
    // Must come before the cast, which is undefined for a value that int cannot hold.
    if (v->d < std::numeric_limits<int>::min() || v->d > std::numeric_limits<int>::max()) return def;
    // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(v->d);
}

bool ConfigFile::get_bool(const std::string& section, const std::string& key, bool def) const {
    const Value* v = find(section, key);
    if (!v) return def;
    if (v->kind == Value::BOOL) return v->b;
    // Any number but zero is true; text falls through to the default, even the quoted text "true".
    if (v->kind == Value::NUMBER) return v->d != 0.0;
    return def;
}

void ConfigFile::set_string(const std::string& section, const std::string& key, const std::string& s) {
    Value& v = slot(section, key);
    // Starts from a blank value so nothing of the former kind, such as the integer flag, lingers.
    v = Value{};
    v.kind = Value::STRING;
    v.s = s;
}

void ConfigFile::set_double(const std::string& section, const std::string& key, double d) {
    // Checked before slot, which would otherwise create the key.
    if (!std::isfinite(d)) return;
    Value& v = slot(section, key);
    v = Value{};
    v.kind = Value::NUMBER;
    v.d = d;
}

void ConfigFile::set_int(const std::string& section, const std::string& key, int i) {
    Value& v = slot(section, key);
    v = Value{};
    v.kind = Value::NUMBER;
    v.d = static_cast<double>(i);
    // Makes 5 save as "5" rather than "5.0".
    v.integer = true;
}

void ConfigFile::set_bool(const std::string& section, const std::string& key, bool b) {
    Value& v = slot(section, key);
    v = Value{};
    v.kind = Value::BOOL;
    v.b = b;
}

bool ConfigFile::has(const std::string& section, const std::string& key) const {
    return find(section, key) != nullptr;
}

bool ConfigFile::has_section(const std::string& section) const { return find_section(section) != nullptr; }

// Unknown names are ignored. The section itself stays, even when its last key goes, so has_section
// still finds it.
void ConfigFile::erase(const std::string& section, const std::string& key) {
    auto sit = _section_index.find(section);
    if (sit == _section_index.end()) return;
    Section& sec = _sections[sit->second];
    auto kit = sec.index.find(key);
    if (kit == sec.index.end()) return;
    sec.entries.erase(sec.entries.begin() + static_cast<std::ptrdiff_t>(kit->second));
    sec.index.clear();
    // Entries behind the removed one move down, so the positions are rebuilt: erasing b from a, b,
    // c takes c from 2 to 1. Each erase thus costs time in proportion to the section's size.
    for (size_t i = 0; i < sec.entries.size(); ++i) sec.index.emplace(sec.entries[i].first, i);
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (const auto& sec : _sections) out.push_back(sec.name);
    return out;
}

std::vector<std::string> ConfigFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* sec = find_section(section))
        for (const auto& kv : sec->entries) out.push_back(kv.first);
    return out;
}
