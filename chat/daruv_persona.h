#pragma once
// The companion's persona file "daruv_persona.cfg" in the user data folder, of this device only:
//
//   [persona] text = the operator's persona text (at most PERSONA_MAX characters), on = send it along
//   [mode]    daruv = "owner" (the companion talks only with its owner) or "normal"
//
// One reader of the mode serves the chat box and the owner gate, so both read a missing file, a missing
// key and an unknown value alike: as "owner". Writers load the whole file, set their keys and save it;
// a file that is there but could not be read whole is never written over.
#include <string>

class DaruvPersona {
public:
    DaruvPersona() = delete;
    static constexpr const char* FILE = "daruv_persona.cfg";
    static constexpr const char* OWNER = "owner";
    static constexpr const char* NORMAL = "normal";

    // "text" of section "persona"; "" when the file cannot be read.
    static std::string persona();
    // "on" while "text" is not empty; false when the file cannot be read.
    static bool persona_on();
    // The stored switch alone, whatever the text holds.
    static bool persona_switch();
    // "owner" or "normal".
    static std::string mode();

    // Each returns false when the file could not be written, or is there but could not be read whole (it
    // is then left as it is); the change is then lost.
    static bool set_mode(const std::string& m);
    static bool set_persona_on(bool on);
    // The editor's save: the text cut to PERSONA_MAX code points (as typed, blanks included) and the
    // switch on exactly when the text holds more than blanks.
    static bool save_persona(const std::string& text);
};
