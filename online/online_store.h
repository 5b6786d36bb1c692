#pragma once
// The online screen's files in the user data folder: "online.cfg", the sectioned settings file that
// several parts share (each loads the whole file, sets only its own keys and saves it whole, atomically),
// and the token file, which holds the login's token alone and is readable by the user only (mode 0600).
// The token never goes into "online.cfg"; a token left there by an earlier version is moved out.
#include <string>

#include "engine/core/config_file.h"

class OnlineStore {
public:
    static constexpr const char* FILE_NAME = "online.cfg";
    static constexpr const char* TOKEN_FILE = "online_token";
    static constexpr const char* SECTION = "online";
    static constexpr const char* LEGACY_TOKEN_KEY = "token";

    static std::string path();
    static std::string token_path();

    // The whole file; a missing file is empty, a damaged line is skipped (the rest still loads).
    static ConfigFile load();
    // The whole file for a writer that changes some keys and saves it: false (err says why) when the file
    // is there but could not be read whole, which the writer must then leave as it is.
    static bool load_for_update(ConfigFile& cfg, std::string* err = nullptr);
    // Writes the whole file atomically. False (err says why) when it could not be written.
    static bool save(ConfigFile& cfg, std::string* err = nullptr);

    // The stored token, "" when none. A token file that others could read is made private again.
    static std::string read_token();
    // Stores the token (mode 0600); an empty token removes the file. False (err says why) on failure.
    static bool write_token(const std::string& token, std::string* err = nullptr);
    // A "token" left in section "online" moves into the token file (unless that already holds one)
    // and leaves "online.cfg". Nothing happens without one. False (err says why) when a write failed or
    // "online.cfg" could not be read whole; it then keeps the key, so nothing is lost.
    static bool move_legacy_token(std::string* err = nullptr);
};
