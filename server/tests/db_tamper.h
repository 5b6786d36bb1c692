#pragma once
// A server database changed behind its owner's back, as a failing disk or another program would: SQL on
// a connection of its own, pages of the file overwritten, and file rights taken away.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct DbTamper {
    // Runs sql on a connection of its own; false when it fails.
    static bool exec(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db, 5000);
            ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        sqlite3_close_v2(db);
        return ok;
    }

    // The first page of a table or an index, 0 when there is none.
    static int root_page(const std::string& path, const std::string& name) {
        sqlite3* db = nullptr;
        int page = 0;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int(st, 0);
            }
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(db);
        return page;
    }

    // Overwrites whole pages of the file (numbered from 1, 4096 bytes) with one byte value. The log is
    // written into the file first, so the pages hit are the ones readers use.
    static bool overwrite_pages(const std::string& path, const std::vector<int>& pages, unsigned char with) {
        if (!exec(path, "PRAGMA wal_checkpoint(TRUNCATE);")) return false;
        FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f) return false;
        const std::string junk(4096, static_cast<char>(with));
        bool ok = true;
        for (int p : pages)
            ok = ok && p > 0 && std::fseek(f, static_cast<long>(p - 1) * 4096, SEEK_SET) == 0 &&
                 std::fwrite(junk.data(), 1, junk.size(), f) == junk.size();
        return std::fclose(f) == 0 && ok;
    }

    // Damages the pages of a store that stays open: after the overwrite another connection writes, which
    // makes the owner drop what it had read before and read the damaged pages at its next request.
    static bool damage_under_owner(const std::string& path, const std::vector<int>& pages) {
        return overwrite_pages(path, pages, 0xA5) &&
               exec(path, "INSERT OR REPLACE INTO meta(key, value) VALUES('tamper', 1);");
    }

    // Runs fn as a user without root's power to write any file (as root a read-only file is written all
    // the same), in a child process when this process is root. Gives fn's result, or nothing when the
    // rights cannot be dropped.
    static std::optional<int> unprivileged(const std::function<int()>& fn) {
        if (geteuid() != 0) return fn();
        const pid_t pid = fork();
        if (pid < 0) return std::nullopt;
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            _exit(fn());
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 100)
            return std::nullopt;
        return WEXITSTATUS(status);
    }
};
