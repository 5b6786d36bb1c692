#include "game/owner_mode.h"

#include <cstdio>

#include "chat/daruv_persona.h"
#include "engine/core/config_file.h"
#include "engine/core/paths.h"

namespace {
// Loads a user file; one that is there but could not be read whole says so in one line by name (a
// missing one is quiet). What could be read is kept.
bool load_noting(ConfigFile& f, const char* name) {
    if (f.load(Paths::user_file(name))) return true;
    if (!f.missing()) {
        std::printf("[설정] %s 파일을 다 읽지 못했어요: %s\n", name, f.error().c_str());
        std::fflush(stdout);
    }
    return false;
}
}  // namespace

std::vector<std::string>& OwnerMode::_all() {
    static std::vector<std::string> v;
    return v;
}

std::vector<std::string>& OwnerMode::_user() {
    static std::vector<std::string> v;
    return v;
}

void OwnerMode::set_process_args(std::vector<std::string> all, std::vector<std::string> user) {
    _all() = std::move(all);
    _user() = std::move(user);
}

bool OwnerMode::device_owner() { return device_owner(_all(), _user()); }

bool OwnerMode::device_owner(const std::vector<std::string>& process_args,
                             const std::vector<std::string>& user_args) {
    for (const auto& a : process_args)
        if (a == "--script") return false;
    for (const auto& a : user_args)
        if (a.rfind("--autoplay", 0) == 0) return false;
    ConfigFile online;
    if (!load_noting(online, ONLINE_CFG)) {
        // A file with a damaged line still counts when the key itself was read.
        if (!online.has("owner", "operator")) return false;
    }
    if (!online.get_bool("owner", "operator", false)) return false;
    // The companion mode as the chat box reads it, so the two never disagree about a stored value.
    return DaruvPersona::mode() == DaruvPersona::OWNER;
}

bool OwnerMode::remember(bool is_operator) {
    const std::string path = Paths::user_file(ONLINE_CFG);
    ConfigFile f;
    // A missing file starts empty; one that is there but could not be read whole is left as it is.
    bool saved = f.load_for_update(path);
    if (saved) {
        f.set_bool("owner", "operator", is_operator);
        saved = f.save(path);
    }
    if (!saved) {
        std::printf("[설정] online.cfg 저장 실패: %s\n", f.error().c_str());
        return false;
    }
    return true;
}
