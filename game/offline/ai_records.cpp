/*
 * Keeps the player's results against zu in a config file, along with the running skill estimate
 * and the correction of zu's strength. Loading merges older per-level sections into one record
 * held in _cfg; add_game and note_daruv change that copy, and add_game writes it out. A file that
 * could not be read whole is never overwritten. A separate server copy supplies the skill estimate
 * until the first game with innings has been counted here.
 */
#include "game/offline/ai_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/paths.h"

namespace {

// Whatever a value holds, as a whole number (a text that is no number reads as 0).
int as_whole(const ConfigFile::Value* v) {
    // A missing key counts as 0, so a new record needs no set-up.
    if (!v) return 0;
    switch (v->kind) {
        case ConfigFile::Value::BOOL: return v->b ? 1 : 0;
        case ConfigFile::Value::NUMBER:
            // The 2e9 bound keeps the value inside the range of int, since converting a larger
            // double would be undefined. The fraction is cut off: 3.9 gives 3.
            if (!std::isfinite(v->d) || std::fabs(v->d) > 2e9) return 0;
            return static_cast<int>(v->d);
        case ConfigFile::Value::STRING: {
            char* end = nullptr;
            double d = std::strtod(v->s.c_str(), &end);
            // strtod stops at the first character that does not fit, so "12abc" gives 12, while
            // "abc" moves nothing and gives 0.
            if (end == v->s.c_str() || !std::isfinite(d) || std::fabs(d) > 2e9) return 0;
            return static_cast<int>(d);
        }
    }
    return 0;
}

// Loads the server copy; one that is there but could not be read whole says so in one line by name.
bool load_server_copy(ConfigFile& s, const std::string& path) {
    if (s.load(path)) return true;
    // Having no server copy is an ordinary case and is not reported.
    if (!s.missing()) {
        std::printf("[기록] %s 파일을 다 읽지 못했어요: %s\n", AiRecords::SERVER_FILE_NAME,
                    s.error().c_str());
        std::fflush(stdout);
    }
    return false;
}

// Keeps each value's kind, so a number or a flag is not turned into text by the next save.
void copy_value(ConfigFile& to, const std::string& sec, const std::string& key, const ConfigFile::Value& v) {
    switch (v.kind) {
        case ConfigFile::Value::BOOL: to.set_bool(sec, key, v.b); break;
        case ConfigFile::Value::NUMBER: to.set_double(sec, key, v.d); break;
        case ConfigFile::Value::STRING: to.set_string(sec, key, v.s); break;
    }
}

}  // namespace

AiRecords::AiRecords() : AiRecords(Paths::user_file(FILE_NAME), Paths::user_file(SERVER_FILE_NAME)) {}

AiRecords::AiRecords(std::string records_path, std::string server)
    : path(std::move(records_path)), server_path(std::move(server)) {
    // Loading only fills memory; even merged older sections reach the disk with the next add_game
    // that may save.
    _load();
}

// Keeps four decimals: 1.23456 becomes 1.2346.
double AiRecords::round4(double v) { return std::round(v * 10000.0) / 10000.0; }

void AiRecords::_load() {
    ConfigFile raw;
    // A damaged file keeps what could be read, for this run; a missing one gives an empty record.
    _unread = !raw.load_for_update(path) && !path.empty();
    if (_unread) {
        std::printf("[기록] %s 일부를 읽지 못했어요: %s\n", path.c_str(), raw.error().c_str());
        std::fflush(stdout);
    }
    // Older files kept the counts per level: sum those sections into the record and leave them out,
    // so the next save writes the merged record only.
    ConfigFile merged;
    std::array<int, KEYS.size()> legacy{};
    bool any_legacy = false;
    for (const std::string& sec : raw.sections()) {
        if (sec.rfind(LEGACY_PREFIX, 0) == 0) {
            any_legacy = true;
            // Sums across all older sections: a key with 3 in one, 4 in another and 5 in the
            // record ends at 12.
            for (size_t i = 0; i < KEYS.size(); ++i) legacy[i] += as_whole(raw.find(sec, KEYS[i]));
            continue;
        }
        // Every other section is copied whole, including keys this code does not use, so a save
        // does not drop them.
        for (const std::string& key : raw.keys(sec))
            if (const ConfigFile::Value* v = raw.find(sec, key)) copy_value(merged, sec, key, *v);
    }
    // Has to come before the sums are added, because _add reads and writes _cfg.
    _cfg = std::move(merged);
    if (any_legacy)
        for (size_t i = 0; i < KEYS.size(); ++i) _add(KEYS[i], legacy[i]);
}

int AiRecords::get_value(const std::string& key) const { return as_whole(_cfg.find(SECTION, key)); }

// Creates the key on first use, as a missing one reads as 0.
void AiRecords::_add(const std::string& key, int d) { _cfg.set_int(SECTION, key, get_value(key) + d); }

double AiRecords::_real(const std::string& key, double def) const {
    return _cfg.get_double(SECTION, key, def);
}

// Stays 1.0 until note_daruv has stored a value.
double AiRecords::daruv_corr() const { return _real("daruv_corr", 1.0); }

void AiRecords::add_game(const MatchState& m, int h) {
    // h is the human's index in the match, and the other index is zu's.
    h = std::clamp(h, 0, 1);
    const int c = 1 - h;
    const int w = m.winner();
    _add("games", 1);
    // A winner that is neither index counts as a draw.
    if (w == h) _add("human_wins", 1);
    else if (w == c) _add("ai_wins", 1);
    else _add("draws", 1);
    _add("human_points", m.scores[h]);
    _add("human_innings", m.innings[h]);
    _add("ai_points", m.scores[c]);
    _add("ai_innings", m.innings[c]);
    _cfg.set_int(SECTION, "human_high_run", std::max(get_value("human_high_run"), m.high_run[h]));
    // Without an inning there is no average, so the skill estimate stays as it was, though the
    // game itself is counted.
    if (m.innings[h] > 0) {
        // Read before skill_est and skill_n are written below, so the estimate is the one from
        // before this game.
        const DaruvSkill::Info info = skill_info();
        const double est = DaruvSkill::estimate(info);
        int n = get_value("skill_n");
        // The first game counted here starts from the server's number of games, capped at
        // FAST_GAMES; with no server copy it starts from 0.
        if (n <= 0) {
            auto it = info.find("n");
            const int info_n =
                it != info.end() && std::isfinite(it->second) ? static_cast<int>(it->second) : 0;
            n = std::min(std::max(info_n, 0), DaruvSkill::FAST_GAMES);
        }
        // Points per inning: 10 points in 8 innings give 1.25.
        const double game_avg = static_cast<double>(m.scores[h]) / m.innings[h];
        _cfg.set_double(SECTION, "skill_est", round4(DaruvSkill::update(est, n, game_avg)));
        // From here on skill_n is above 0, so skill_info uses this record and no longer opens the
        // server copy.
        _cfg.set_int(SECTION, "skill_n", n + 1);
    }
    // With saving off the counts above still hold for this run.
    if (!save_enabled || path.empty()) return;
    if (_unread) {
        // Saving would replace the part that could not be read.
        std::printf("[기록] %s 저장 안 함: 파일을 다 읽지 못해 그대로 두었어요\n", path.c_str());
        std::fflush(stdout);
    } else if (!_cfg.save(path)) {
        std::printf("[기록] %s 저장 실패: %s\n", path.c_str(), _cfg.error().c_str());
        std::fflush(stdout);
    }
}

// a is zu's index and target the average zu was set to for this match. Nothing is written to disk
// here; the add_game call that follows does that.
void AiRecords::note_daruv(const MatchState& m, int a, double target) {
    a = std::clamp(a, 0, 1);
    if (m.innings[a] <= 0) return;
    // What zu really scored, such as 10 points in 16 innings for 0.625, is weighed against the
    // target to move the stored correction.
    const double avg = static_cast<double>(m.scores[a]) / m.innings[a];
    _cfg.set_double(SECTION, "daruv_corr", round4(DaruvSkill::correct(daruv_corr(), target, avg)));
}

DaruvSkill::Info AiRecords::skill_info() const {
    const int n = get_value("skill_n");
    // The record's own estimate comes first, then the server copy, and an empty result means that
    // nothing is known about the player.
    if (n > 0) return {{"avg", _real("skill_est", DaruvSkill::START_AVG)}, {"n", static_cast<double>(n)}};
    ConfigFile s;
    if (!server_path.empty() && load_server_copy(s, server_path)) {  // a damaged file gives nothing
        const int sn = as_whole(s.find(SECTION, "server_n"));
        if (sn > 0)
            return {{"avg", s.get_double(SECTION, "server_avg", DaruvSkill::START_AVG)},
                    {"n", static_cast<double>(sn)}};
    }
    return {};
}

void AiRecords::note_server(const Json::Value& profile, const std::string& file) {
    const int g = Json::integer(profile, "games", 0);
    // A profile without games or without an average leaves the stored copy untouched.
    if (g <= 0 || !Json::has(profile, "average")) return;
    // An average that cannot be read as a number becomes NAN and is turned away by the next test.
    const double avg = Json::num(profile, "average", NAN);
    if (!std::isfinite(avg)) return;
    const std::string p = file.empty() ? Paths::user_file(SERVER_FILE_NAME) : file;
    ConfigFile s;
    // A missing file starts empty; one that is there but could not be read whole is left as it is.
    if (!s.load_for_update(p)) {
        std::printf("[기록] %s 저장 안 함: 파일을 다 읽지 못해 그대로 두었어요 (%s)\n", p.c_str(),
                    s.error().c_str());
        std::fflush(stdout);
        return;
    }
    s.set_double(SECTION, "server_avg", round4(avg));
    s.set_int(SECTION, "server_n", g);
    if (!s.save(p)) {
        std::printf("[기록] %s 저장 실패: %s\n", p.c_str(), s.error().c_str());
        std::fflush(stdout);
    }
}

double AiRecords::average() const {
    // -1.0 stands for no games yet, which a true average of 0 could not be told apart from.
    if (get_value("games") <= 0) return -1.0;
    // With no innings counted the divisor is 1, which avoids dividing by zero.
    return static_cast<double>(get_value("human_points")) / std::max(get_value("human_innings"), 1);
}

std::string AiRecords::_draws_part() const {
    const int d = get_value("draws");
    if (d <= 0) return "";
    // The leading space lets callers append this directly: " 1무" for one draw, nothing for none.
    return " " + std::to_string(d) + "무";
}

std::string AiRecords::record_text() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d승 %d패%s", wins(), losses(), _draws_part().c_str());
    return buf;
}

std::string AiRecords::summary() const {
    const int games = get_value("games");
    if (games <= 0) return "기록 없음";
    char buf[160];
    // With 6 games, 3 wins, 2 losses, 1 draw and 17 points in 20 innings, this reads "6판 · 3승 2패
    // 1무 · 내 애버리지 0.850".
    std::snprintf(buf, sizeof buf, "%d판 · %d승 %d패%s · 내 애버리지 %.3f", games, wins(), losses(),
                  _draws_part().c_str(),
                  static_cast<double>(get_value("human_points")) / std::max(get_value("human_innings"), 1));
    return buf;
}
