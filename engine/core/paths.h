#pragma once
// Where files live: the per-user data folder (settings, records, layouts) and the read-only
// application data (scenes, shaders, sounds, art).
#include <string>

class Paths {
public:
    // $XDG_DATA_HOME/carom, else ~/.local/share/carom; created on first use.
    static std::string user_data_dir();
    static std::string user_file(const std::string& name);
    // $CAROM_DATA_DIR, else the source tree the program was built from.
    static std::string app_data_dir();
    static std::string app_file(const std::string& rel);

    // Writes bytes to a temporary file beside path, flushes it to disk and renames it over path,
    // so a reader sees the old file or the new one, never half of one. On failure the old file is
    // untouched, err (when given) says why, and the result is false. mode is the new file's permission
    // (0600 for secrets such as a login token).
    static bool atomic_write(const std::string& path, const std::string& bytes, std::string* err = nullptr,
                             int mode = 0644);
    static bool read_file(const std::string& path, std::string& out);
    static bool exists(const std::string& path);
    static bool make_dirs(const std::string& path);
};
