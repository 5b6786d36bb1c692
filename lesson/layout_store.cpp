/*
 * Keeps the player's saved ball layouts in memory and mirrors them to one JSON file. The
 * constructor reads the file into items; add, rename and remove change items first and then call
 * save_all, which rewrites the file from the whole list and records the outcome in last_write_ok.
 * When reading, an entry's shape and positions are checked, the latter with layout_fits, before it
 * enters the list. The helpers at the top handle rounding, UTF-8 lengths, whitespace and the
 * numbers in automatic names.
 */
#include "lesson/layout_store.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "physics/billiard_const.h"

namespace {

constexpr double HALF_X = BilliardConst::HALF_X, HALF_Y = BilliardConst::HALF_Y, BALL_R = BilliardConst::R;
// Coordinates are stored to 0.0001 m, so a ball written touching a cushion may read back that much out.
constexpr double STORE_SLACK = 0.0001;

double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Byte length of the UTF-8 sequence that starts with c (1 for a stray byte).
size_t seq_len(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    // Lead bytes from 0xF8 up end here and count as a single stray byte, as do continuation bytes
    // further down.
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// Whitespace at s[i]: its byte length, 0 when none (ASCII blanks, no-break space, ideographic space).
size_t space_at(const std::string& s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // compare clips its range at the end of the string, so a cut-off sequence there does not match
    // and nothing is read past the end.
    if (s.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (s.compare(i, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

// A whole number: digits with an optional leading sign, nothing else.
bool whole_number(const std::string& s, long long& out) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    // Must come before stoll, which throws on values beyond long long; fifteen digits always fit.
    if (s.size() - i > 15) return false;  // beyond any count a store can reach; not a number we give
    out = std::stoll(s);
    return true;
}

// The first n code points of s.
std::string cut_points(std::string s, int n) {
    size_t i = 0;
    int count = 0;
    while (i < s.size() && count < n) {
        i += seq_len(static_cast<unsigned char>(s[i]));
        ++count;
    }
    // A cut-off last sequence can push i past the end; resizing then would pad the string with
    // null bytes.
    if (i < s.size()) s.resize(i);
    return s;
}

}  // namespace

std::string LayoutStore::PATH() { return Paths::user_file(FILE_NAME); }

LayoutStore::LayoutStore(std::string p) : path(std::move(p)) { load_all(); }

bool LayoutStore::layout_fits(const std::array<Vec2, 3>& pos) {
    for (const Vec2& p : pos) {
        // NaN makes every comparison below false, so it has to be rejected first or it would pass.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        // The limits are for the ball's centre, hence one radius inside the cushion line.
        if (std::fabs(p.x) > HALF_X - BALL_R + STORE_SLACK || std::fabs(p.y) > HALF_Y - BALL_R + STORE_SLACK)
            return false;
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b) {
            const double dx = pos[a].x - pos[b].x, dy = pos[a].y - pos[b].y;
            if (std::sqrt(dx * dx + dy * dy) < 2 * BALL_R - STORE_SLACK) return false;
        }
    return true;
}

void LayoutStore::load_all() {
    items.clear();
    std::string text;
    // A missing file is the usual empty store and stays quiet; a damaged one says so in one line.
    if (!Paths::exists(path)) return;
    const auto damaged = [&](const char* why) {
        std::printf("[레슨] 저장한 배치 파일을 읽지 못해 빈 목록으로 시작해요 (%s): %s\n", why, path.c_str());
        std::fflush(stdout);
    };
    if (!Paths::read_file(path, text)) return damaged("열 수 없음");
    bool ok = false;
    const Json::Value root = Json::parse(text, &ok);
    if (!ok || !root.is_object()) return damaged("JSON 아님");
    const Json::Value& list = Json::get(root, "items");
    if (!list.is_array()) return damaged("items 없음");
    int skipped = 0;
    for (const Json::Value& e : list) {
        // Entries beyond the first MAX good ones are neither read nor counted as skipped.
        if (static_cast<int>(items.size()) >= MAX) break;
        if (!e.is_object()) {
            ++skipped;
            continue;
        }
        const Json::Value& pos = Json::get(e, "pos");
        if (!pos.is_array() || pos.size() != 3) {
            ++skipped;
            continue;
        }
        LayoutRecord r;
        bool good = true;
        for (int i = 0; i < 3 && good; ++i) {
            const Json::Value& pt = pos[i];
            if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number()) {
                good = false;
                break;
            }
            r.pos[i] = {pt[0].get<double>(), pt[1].get<double>()};
        }
        if (!good || !layout_fits(r.pos)) {
            ++skipped;
            continue;
        }
        // Texts from the file are kept no longer than any name or date the store writes.
        r.name = cut_points(Json::str(e, "name", ""), NAME_LIMIT);
        // Five characters hold the longest date, such as 12/31.
        r.date = cut_points(Json::str(e, "date", ""), 5);
        const Json::Value& cue = Json::get(e, "cue");
        double c = cue.is_number() ? cue.get<double>() : 0.0;
        // Any finite number from 1 up becomes 1 and everything else 0: 2 gives 1, while 0.5, a
        // negative value or text gives 0.
        r.cue = std::isfinite(c) && c >= 1.0 ? 1 : 0;
        items.push_back(std::move(r));
    }
    if (skipped > 0) {
        std::printf("[레슨] 저장한 배치 %d개는 공이 쿠션 밖이거나 겹치거나 값이 잘못돼서 건너뛰었어요: %s\n",
                    skipped, path.c_str());
        std::fflush(stdout);
    }
}

bool LayoutStore::save_all() {
    Json::Value list = Json::Value::array();
    for (const LayoutRecord& r : items) {
        Json::Value pos = Json::Value::array();
        for (const Vec2& p : r.pos) pos.push_back(Json::Value::array({round4(p.x), round4(p.y)}));
        list.push_back(Json::Value{{"name", r.name}, {"date", r.date}, {"cue", r.cue}, {"pos", pos}});
    }
    const Json::Value root{{"v", 1}, {"items", list}};
    std::string err;
    last_write_ok = Paths::atomic_write(path, Json::dump(root), &err);
    if (!last_write_ok) std::printf("[레슨] 배치 파일을 쓰지 못했어요: %s\n", err.c_str());
    return last_write_ok;
}

// One more than the highest number among names made of AUTO_NAME plus a whole number, so with 2
// and 7 in use the next is 8, and gaps are not refilled. Other names are ignored; an empty store
// gives 1.
std::string LayoutStore::next_name() const {
    const std::string prefix = AUTO_NAME;
    long long n = 0;
    for (const LayoutRecord& r : items) {
        if (r.name.compare(0, prefix.size(), prefix) != 0) continue;
        long long v = 0;
        if (whole_number(r.name.substr(prefix.size()), v)) n = std::max(n, v);
    }
    return prefix + std::to_string(n + 1);
}

std::string LayoutStore::date_text(int month, int day) {
    return std::to_string(month) + "/" + std::to_string(day);
}

std::string LayoutStore::today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return date_text(tm.tm_mon + 1, tm.tm_mday);
}

// The caller should pass positions that layout_fits accepts, since load_all skips others on the
// next read. Inserting at the front moves each existing index up by one. The record is returned
// even when the write failed.
std::optional<LayoutRecord> LayoutStore::add(const std::array<Vec2, 3>& pos, int cue) {
    if (full()) return std::nullopt;
    LayoutRecord r;
    r.name = next_name();
    r.date = today();
    r.cue = cue >= 1 ? 1 : 0;
    r.pos = pos;
    items.insert(items.begin(), r);
    save_all();
    return r;
}

std::string LayoutStore::clean_name(const std::string& name) {
    size_t b = 0, e = name.size();
    while (b < e) {
        const size_t n = space_at(name, b);
        if (!n) break;
        b += n;
    }
    // Trailing whitespace: step back over whole sequences.
    for (bool again = true; again && e > b;) {
        again = false;
        // Each length is tried because the whitespace cannot be recognised from its last byte
        // alone; the match must be exactly n bytes long to end at e.
        for (size_t n : {size_t(1), size_t(2), size_t(3)}) {
            if (e - b >= n && space_at(name, e - n) == n) {
                e -= n;
                again = true;
                break;
            }
        }
    }
    return cut_points(name.substr(b, e - b), NAME_LIMIT);
}

// A name that is empty after cleaning is refused and the old one kept. True means the list
// changed; whether the write worked is in last_write_ok.
bool LayoutStore::rename(int i, const std::string& name) {
    const std::string n = clean_name(name);
    if (!valid_index(i) || n.empty()) return false;
    items[i].name = n;
    save_all();
    return true;
}

void LayoutStore::remove(int i) {
    if (!valid_index(i)) return;
    items.erase(items.begin() + i);
    save_all();
}
