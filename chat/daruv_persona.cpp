/*
 * Keeps the persona text, its switch and the companion's mode in one config file. Nothing is
 * cached: each getter loads the file anew and falls back to a default. Each setter loads the file
 * for update, changes its own keys and saves it, and gives up when that load fails.
 */
#include "chat/daruv_persona.h"

#include <cstdio>

#include "engine/core/config_file.h"
#include "engine/core/paths.h"
#include "net/net_protocol.h"

namespace {

ConfigFile read_file() {
    ConfigFile f;
    // Missing: empty. A damaged line does not hide the rest, and says so once by name.
    if (!f.load(Paths::user_file(DaruvPersona::FILE)) && !f.missing()) {
        // Getters run often, so the last error is remembered and printed again only when its text
        // changes.
        static std::string noted;
        if (noted != f.error()) {
            noted = f.error();
            std::printf("[설정] %s 파일을 다 읽지 못했어요: %s\n", DaruvPersona::FILE, f.error().c_str());
            std::fflush(stdout);
        }
    }
    return f;
}

// The whole file for a writer; one that is there but could not be read whole is left as it is.
bool read_for_change(ConfigFile& f) {
    if (f.load_for_update(Paths::user_file(DaruvPersona::FILE))) return true;
    std::printf("[온라인] %s 저장 실패: 파일을 다 읽지 못해 그대로 두었어요 (%s)\n", DaruvPersona::FILE,
                f.error().c_str());
    return false;
}

bool save(ConfigFile& f) {
    if (f.save(Paths::user_file(DaruvPersona::FILE))) return true;
    std::printf("[온라인] %s 저장 실패: %s\n", DaruvPersona::FILE, f.error().c_str());
    return false;
}

}  // namespace

std::string DaruvPersona::persona() { return read_file().get_string("persona", "text", ""); }

bool DaruvPersona::persona_switch() { return read_file().get_bool("persona", "on", false); }

bool DaruvPersona::persona_on() {
    // One load serves both keys, so the switch and the text come from the same state of the file.
    const ConfigFile f = read_file();
    return f.get_bool("persona", "on", false) && !f.get_string("persona", "text", "").empty();
}

std::string DaruvPersona::mode() {
    const std::string m = read_file().get_string("mode", "daruv", OWNER);
    // Anything but exactly "normal" becomes "owner", so "weird" in the file reads as "owner".
    return m == NORMAL ? NORMAL : OWNER;
}

bool DaruvPersona::set_mode(const std::string& m) {
    ConfigFile f;
    if (!read_for_change(f)) return false;
    f.set_string("mode", "daruv", m);
    return save(f);
}

bool DaruvPersona::set_persona_on(bool on) {
    ConfigFile f;
    if (!read_for_change(f)) return false;
    f.set_bool("persona", "on", on);
    return save(f);
}

bool DaruvPersona::save_persona(const std::string& text) {
    ConfigFile f;
    if (!read_for_change(f)) return false;
    f.set_string("persona", "text", NetProtocol::cut(text, NetProtocol::PERSONA_MAX));
    f.set_bool("persona", "on", !NetProtocol::strip(text).empty());
    return save(f);
}
