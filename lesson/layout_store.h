#pragma once
// The ball layouts the player saves in the placement editor: at most MAX, newest first, kept in one
// JSON file in the user data folder. Every change rewrites the whole file at once (atomically); a missing
// or damaged file reads as an empty list, and entries that could not stand on a table (balls outside the
// cushions, balls overlapping, numbers that are not finite) are skipped when read.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "physics/vec.h"

struct LayoutRecord {
    std::string name;
    std::string date;           // "month/day" of saving, no leading zeros
    int cue = 0;                // 0 white, 1 yellow
    std::array<Vec2, 3> pos{};  // balls 0, 1, 2 in metres
    LayoutRecord copy() const { return *this; }
};

class LayoutStore {
public:
    static constexpr int MAX = 20;
    // Most characters (code points) of a name. (NAME_MAX is taken by the C library as a macro.)
    static constexpr int NAME_LIMIT = 20;
    static constexpr const char* AUTO_NAME = "내 배치 ";
    static constexpr const char* FILE_NAME = "lesson_layouts.json";
    // The default file: FILE_NAME in the user data folder.
    static std::string PATH();

    explicit LayoutStore(std::string path = PATH());

    std::string path;
    std::vector<LayoutRecord> items;

    // Replaces items by the file's contents.
    void load_all();
    // Writes the whole file from items; false when it could not be written (the old file then stays).
    bool save_all();
    bool full() const { return static_cast<int>(items.size()) >= MAX; }
    std::string next_name() const;
    // A new layout at the front, written at once; none when the store is full. The result of the write is
    // kept in last_write_ok.
    std::optional<LayoutRecord> add(const std::array<Vec2, 3>& pos, int cue);
    bool rename(int i, const std::string& name);
    void remove(int i);
    int count() const { return static_cast<int>(items.size()); }
    bool valid_index(int i) const { return i >= 0 && i < count(); }

    // Whether the last write of the file succeeded (true before any write).
    bool last_write_ok = true;

    // Whether three positions can stand on the table: every ball inside the cushions, no two overlapping.
    static bool layout_fits(const std::array<Vec2, 3>& pos);
    // Today's local date as "month/day".
    static std::string today();
    // "month/day" without leading zeros.
    static std::string date_text(int month, int day);
    // Leading and trailing whitespace removed, then the first NAME_LIMIT code points.
    static std::string clean_name(const std::string& name);
};
