/*
 * Keeps the online settings and the login token in two separate files of the user folder. Settings
 * travel in a ConfigFile that callers load, change and save whole, while the token is read and
 * written alone. move_legacy_token() joins the two paths: it loads the settings, fills an empty
 * token file, then erases the old key and saves.
 */
#include "online/online_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/paths.h"
#include "net/net_protocol.h"

std::string OnlineStore::path() { return Paths::user_file(FILE_NAME); }
std::string OnlineStore::token_path() { return Paths::user_file(TOKEN_FILE); }

ConfigFile OnlineStore::load() {
    ConfigFile cfg;
    cfg.load(path());
    return cfg;
}

bool OnlineStore::load_for_update(ConfigFile& cfg, std::string* err) {
    if (cfg.load_for_update(path())) return true;
    if (err) *err = cfg.error();
    return false;
}

bool OnlineStore::save(ConfigFile& cfg, std::string* err) {
    if (cfg.save(path())) return true;
    if (err) *err = cfg.error();
    return false;
}

std::string OnlineStore::read_token() {
    const std::string p = token_path();
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return "";
    // Any group or other permission bit triggers the repair: 0644 & 077 is 044, so the mode
    // becomes 0600 before reading.
    if ((st.st_mode & 077) != 0) ::chmod(p.c_str(), 0600);
    std::string text;
    if (!Paths::read_file(p, text)) return "";
    return NetProtocol::strip(text);
}

bool OnlineStore::write_token(const std::string& token, std::string* err) {
    const std::string p = token_path();
    if (token.empty()) {
        // A file that is already absent counts as removed.
        if (::unlink(p.c_str()) == 0 || errno == ENOENT) return true;
        if (err) *err = "cannot remove " + p + ": " + std::strerror(errno);
        return false;
    }
    return Paths::atomic_write(p, token + "\n", err, 0600);
}

bool OnlineStore::move_legacy_token(std::string* err) {
    ConfigFile cfg;
    std::string load_err;
    const bool whole = load_for_update(cfg, &load_err);
    if (!cfg.has(SECTION, LEGACY_TOKEN_KEY)) return true;
    const std::string legacy = NetProtocol::strip(cfg.get_string(SECTION, LEGACY_TOKEN_KEY, ""));
    // A token already in the file wins. Writing comes before erasing, so a failure here leaves the
    // old key in place.
    if (!legacy.empty() && read_token().empty() && !write_token(legacy, err)) return false;
    if (!whole) {
        // The token is in its own file now; the key stays where it is rather than losing what could not
        // be read.
        if (err) *err = load_err;
        return false;
    }
    cfg.erase(SECTION, LEGACY_TOKEN_KEY);
    return save(cfg, err);
}
