#pragma once
// The players this device has blocked: their nicknames, lower-cased, in the order they were blocked, in
// section "block" of the user file "online.cfg". Nothing about blocking is sent to the server; the chat
// box, the match chat and the online screen hide a blocked player from this player's own screens.
//
// Every operation reads the file afresh, so a change shows at once on every screen. The list is kept as
// one quoted text holding a JSON array of texts, so a nickname can never add a key or a section.
#include <string>
#include <vector>

class BlockList {
public:
    BlockList() = delete;
    static constexpr const char* FILE = "online.cfg";
    static constexpr const char* SECTION = "block";
    static constexpr const char* KEY = "logins";

    // The stored list, unchanged; empty when the file cannot be read.
    static std::vector<std::string> list();
    static bool is_blocked(const std::string& nick);
    // Loads the whole file (a missing one starts empty), appends the lower-cased nick unless it is there,
    // and saves the whole file. False when the file could not be written, or is there but could not be
    // read whole: it is then left as it is, so the other sections are never lost.
    static bool add(const std::string& nick);
    // Removes the lower-cased nick if present and saves the whole file (also when nothing was removed).
    // False as for add.
    static bool remove(const std::string& nick);

    // Latin capitals to small letters; every other character (Hangul included) unchanged.
    static std::string lower(const std::string& nick);
};
