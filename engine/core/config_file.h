#pragma once
// A small sectioned key-value settings file:
//
//   [section]
//   key=value
//
// Values are numbers, true/false, or quoted strings with escapes, so a text can never add a key
// or a section. Reading is forgiving: a damaged line is skipped (the rest still loads) and a value
// of the wrong type or a non-finite number reads as the caller's default.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ConfigFile {
public:
    struct Value {
        enum Kind { STRING, NUMBER, BOOL };
        Kind kind = STRING;
        std::string s;
        double d = 0.0;
        bool b = false;
        bool integer = false;  // written without a decimal point
    };

    // Our settings files are a few kilobytes; a bigger one is damaged and read as empty.
    static constexpr size_t MAX_BYTES = 1024 * 1024;

    // False when the file is missing, is not a readable file, is larger than MAX_BYTES or had
    // damaged lines; error() says which and missing() tells the first case apart. What could be
    // read is kept.
    bool load(const std::string& path);
    // Load for a writer that sets some keys and then saves the whole file: true when the file was read
    // whole or is missing (the writer starts empty). False when it is there but could not be read whole
    // (unreadable, not a file, over MAX_BYTES, damaged lines): saving would replace what could not be
    // read, so the writer must leave the file as it is and report error().
    bool load_for_update(const std::string& path);
    bool parse(const std::string& text);
    // Atomic: the old file stays intact when writing fails. error() says why.
    bool save(const std::string& path);
    std::string to_text() const;
    void clear();

    std::string get_string(const std::string& section, const std::string& key, const std::string& def) const;
    double get_double(const std::string& section, const std::string& key, double def) const;
    int get_int(const std::string& section, const std::string& key, int def) const;
    bool get_bool(const std::string& section, const std::string& key, bool def) const;

    void set_string(const std::string& section, const std::string& key, const std::string& v);
    // Non-finite numbers are not stored (the key is left as it was).
    void set_double(const std::string& section, const std::string& key, double v);
    void set_int(const std::string& section, const std::string& key, int v);
    void set_bool(const std::string& section, const std::string& key, bool v);

    bool has(const std::string& section, const std::string& key) const;
    bool has_section(const std::string& section) const;
    void erase(const std::string& section, const std::string& key);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string& section) const;
    const Value* find(const std::string& section, const std::string& key) const;

    const std::string& error() const { return _error; }
    // True after a load that found no file at all (the quiet case: defaults, nothing to report).
    bool missing() const { return _missing; }

private:
    // Sections and keys keep the order they were read or set in; the indexes make each lookup
    // constant time, so reading a file is linear in its size.
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, Value>> entries;
        std::unordered_map<std::string, size_t> index;
    };
    std::vector<Section> _sections;
    std::unordered_map<std::string, size_t> _section_index;
    std::string _error;
    bool _missing = false;

    Value& slot(const std::string& section, const std::string& key);
    const Section* find_section(const std::string& section) const;
};
