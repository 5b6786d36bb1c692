#pragma once
// The command-line user arguments as one dictionary: each argument is "--key" or "--key=value" (the
// leading dashes may be left out);
// a bare key has the value "1"; when a key repeats, the last one wins.
#include <map>
#include <string>
#include <vector>

class Args {
public:
    Args() = default;
    // Reads argv[1..]. When a lone "--" is present, only what follows it are user arguments
    // (what comes before belongs to the program itself).
    static Args parse(int argc, char** argv);
    static Args from(const std::vector<std::string>& items);

    bool has(const std::string& key) const { return _d.count(key) != 0; }
    std::string get(const std::string& key, const std::string& def = "") const;
    // A value that is not a finite number gives def.
    double get_double(const std::string& key, double def) const;
    int get_int(const std::string& key, int def) const;
    // "1", "true", "yes", "on" are true; "0", "false", "no", "off" false; anything else def.
    bool get_bool(const std::string& key, bool def) const;
    void set(const std::string& key, const std::string& value) { _d[key] = value; }
    const std::map<std::string, std::string>& dict() const { return _d; }
    // Arguments with an empty key ("--", "--=x"), in order (reported by callers that care).
    const std::vector<std::string>& rejected() const { return _rejected; }

    static bool parse_double(const std::string& text, double& out);

private:
    std::map<std::string, std::string> _d;
    std::vector<std::string> _rejected;
};
