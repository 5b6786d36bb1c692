/*
 * Keeps the block list inside a config file that other sections share. Lookups use a tolerant load
 * followed by read_list; add and remove load the whole file first, edit the parsed list and put it
 * back with write_list. The strict load has to come before the edit, because the save writes the
 * whole file again.
 */
#include "chat/block_list.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/config_file.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"

namespace {

// A missing key or a value of another kind quietly gives an empty list; a text that does not parse
// to an array also prints a line.
std::vector<std::string> read_list(const ConfigFile& f) {
    std::vector<std::string> out;
    const ConfigFile::Value* v = f.find(BlockList::SECTION, BlockList::KEY);
    if (!v || v->kind != ConfigFile::Value::STRING) return out;
    bool ok = false;
    const Json::Value arr = Json::parse(v->s, &ok);
    if (!ok || !arr.is_array()) {
        std::printf("[온라인] 차단 목록을 읽지 못했어요: online.cfg의 [block] logins 값이 목록이 아니에요\n");
        return out;
    }
    // Elements that are not texts are skipped: ["kim", 3, "lee"] gives kim and lee.
    for (const Json::Value& e : arr)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// Loads the whole file for a change; a file that is there but could not be read whole is left as it is.
bool load_for_change(ConfigFile& f, const std::string& path) {
    if (f.load_for_update(path)) return true;
    std::printf("[온라인] 차단 목록을 바꾸지 않았어요: online.cfg 를 다 읽지 못해 그대로 두었어요 (%s)\n",
                f.error().c_str());
    return false;
}

bool write_list(ConfigFile& f, const std::vector<std::string>& names, const std::string& path) {
    Json::Value arr = Json::Value::array();
    for (const std::string& n : names) arr.push_back(n);
    f.set_string(BlockList::SECTION, BlockList::KEY, Json::dump(arr));
    if (f.save(path)) return true;
    std::printf("[온라인] 차단 목록 저장 실패: %s\n", f.error().c_str());
    return false;
}

}  // namespace

std::string BlockList::lower(const std::string& nick) {
    std::string out = nick;
    // This works on bytes: in UTF-8 the bytes of a Hangul letter lie outside A to Z, so they pass
    // unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> BlockList::list() {
    ConfigFile f;
    f.load(Paths::user_file(FILE));  // a damaged line elsewhere does not hide the list
    return read_list(f);
}

// Stored names are compared as they stand; just the argument is lower-cased.
bool BlockList::is_blocked(const std::string& nick) {
    const std::vector<std::string> l = list();
    return std::find(l.begin(), l.end(), lower(nick)) != l.end();
}

bool BlockList::add(const std::string& nick) {
    const std::string path = Paths::user_file(FILE);
    ConfigFile f;
    if (!load_for_change(f, path)) return false;
    std::vector<std::string> l = read_list(f);
    const std::string n = lower(nick);
    if (std::find(l.begin(), l.end(), n) == l.end()) l.push_back(n);
    return write_list(f, l, path);
}

bool BlockList::remove(const std::string& nick) {
    const std::string path = Paths::user_file(FILE);
    ConfigFile f;
    if (!load_for_change(f, path)) return false;
    std::vector<std::string> l = read_list(f);
    std::erase(l, lower(nick));
    return write_list(f, l, path);
}
