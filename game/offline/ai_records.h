#pragma once
// The device's record of the player's matches against zu and what zu learns from them: counts of
// matches, wins, losses and draws, points and innings of both sides, the player's best high run, the
// player's skill estimate that sets zu's strength for the next match, and zu's correction for this
// device. Beside it lies the online screen's copy of the player's average on the game server, which
// stands in for the estimate until the device has one of its own. Main thread only.
#include <array>
#include <string>

#include "ai/daruv_skill.h"
#include "engine/core/config_file.h"
#include "engine/core/json.h"
#include "rules/match_state.h"

class AiRecords {
public:
    static constexpr const char* FILE_NAME = "ai_records.cfg";
    static constexpr const char* SERVER_FILE_NAME = "daruv_server_avg.cfg";
    static constexpr const char* SECTION = "daruv";
    static constexpr const char* LEGACY_PREFIX = "level_";
    // The eight count keys, in file order.
    static constexpr std::array<const char*, 8> KEYS{"games",     "human_wins",   "ai_wins",
                                                     "draws",     "human_points", "human_innings",
                                                     "ai_points", "ai_innings"};

    // Loads the records file of the user data folder (a missing or unreadable file gives an empty record;
    // one that is there but could not be read whole is never written over, the counts then hold for this
    // run only).
    AiRecords();
    // The same from explicit files (tests, tools).
    AiRecords(std::string records_path, std::string server_path);

    // add_game writes the records file only while this is on.
    bool save_enabled = true;
    std::string path;         // the records file
    std::string server_path;  // the server copy that skill_info reads

    // Whole-number value of a key of the record, 0 when missing.
    int get_value(const std::string& key) const;
    // Adds a finished match to the counts, updates the estimate and saves.
    void add_game(const MatchState& m, int human_index);
    // Moves zu's device correction after a finished match (memory only; add_game saves).
    void note_daruv(const MatchState& m, int ai_index, double target);
    double daruv_corr() const;
    // The player's skill information for DaruvSkill::estimate: the device's own estimate, else the
    // server copy, else nothing.
    DaruvSkill::Info skill_info() const;
    // Keeps the server's average of a profile ("games", "average") in the server copy. Works whatever
    // save_enabled says. An empty path means the server copy of the user data folder. A copy that is there
    // but could not be read whole is left as it is.
    static void note_server(const Json::Value& profile, const std::string& path = "");

    int wins() const { return get_value("human_wins"); }
    int losses() const { return get_value("ai_wins"); }
    // The player's points per inning over every recorded match; -1 before the first one.
    double average() const;
    // "3승 2패", with " 1무" when there are draws.
    std::string record_text() const;
    std::string summary() const;

    // The value brought to the nearest multiple of 0.0001, as reals are kept.
    static double round4(double v);

private:
    ConfigFile _cfg;
    bool _unread = false;  // the records file is there but could not be read whole
    void _load();
    void _add(const std::string& key, int d);
    double _real(const std::string& key, double def) const;
    std::string _draws_part() const;
};
