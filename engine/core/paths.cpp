/*
 * Resolves the folders and files the program uses and carries out its small file operations. The
 * folder lookups read the environment on each call and keep no state; user_file goes through
 * user_data_dir and so creates the folder, while app_file only joins strings. Filesystem errors
 * come back as a result through error codes instead of exceptions. atomic_write depends on its
 * order: fill the temporary file, flush it, then rename it.
 */
#include "engine/core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef CAROM_SOURCE_DIR
#define CAROM_SOURCE_DIR "."
#endif

namespace fs = std::filesystem;

std::string Paths::user_data_dir() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset, here and for HOME below.
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    std::string dir = base + "/carom";
    make_dirs(dir);
    return dir;
}

std::string Paths::user_file(const std::string& name) { return user_data_dir() + "/" + name; }

std::string Paths::app_data_dir() {
    const char* d = std::getenv("CAROM_DATA_DIR");
    if (d && *d) return d;
    return CAROM_SOURCE_DIR;
}

std::string Paths::app_file(const std::string& rel) { return app_data_dir() + "/" + rel; }

bool Paths::exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Paths::make_dirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec;
}

bool Paths::read_file(const std::string& path, std::string& out) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;  // opens, but reads as empty
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file makes this insertion set failbit on ss, not on in, so it still reads as
    // success with an empty result.
    ss << in.rdbuf();
    if (in.bad()) return false;
    // out is assigned only here, so a failed read leaves the caller's string as it was.
    out = ss.str();
    return true;
}

bool Paths::atomic_write(const std::string& path, const std::string& bytes, std::string* err, int mode) {
    auto fail = [&](const std::string& what) {
        if (err) *err = what + ": " + std::strerror(errno);
        return false;
    };
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    // The temporary file must lie in the target's own folder because rename cannot cross file
    // systems: "a/b.cfg" gives "a/.b.cfg.tmp-XXXXXX".
    std::string tmpl = (dir / ("." + p.filename().string() + ".tmp-XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());  // created with mode 0600
    if (fd < 0) return fail("cannot create " + tmpl);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close and unlink may change errno, so it is kept for the message that fail builds.
            int e = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            errno = e;
            return fail("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        errno = e;
        return fail("cannot flush " + path);
    }
    ::chmod(tmpl.c_str(), static_cast<mode_t>(mode));
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmpl.c_str());
        errno = e;
        return fail("cannot replace " + path);
    }
    // Flushing the folder makes the rename itself last through a crash. The new file is already in
    // place, so a folder that cannot be opened is no failure.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
