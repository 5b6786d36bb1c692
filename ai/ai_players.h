#pragma once
// The roster of AI personas with the lookups and name forms every screen uses.
#include <array>
#include <string>
#include <string_view>

struct AiPersona {
    std::string id;
    std::string name;
    std::string skill;  // shown after "실력"
    std::string face;   // face image path among the application data
    double avg = -1.0;  // own playing average; -1 when the strength follows the opponent
    bool lead = false;
    std::string persona;  // character, one sentence
    std::string speech;   // manner of speaking, one sentence
    bool empty() const { return id.empty(); }
};

class AiPlayers {
public:
    static constexpr const char* DEFAULT = "daruv";
    static constexpr const char* AI_TAG = "(AI)";
    static const std::array<AiPersona, 4>& LIST();

    static AiPersona get_by_id(std::string_view id);
    static AiPersona get_by_name(std::string_view name);
    static bool is_ai_name(std::string_view name);
    static std::string name_of(std::string_view id);
    static std::string shown(std::string_view name);
    static std::string shown_of(std::string_view id);
    static std::string base_name(std::string_view name);
    // The name followed by the particle 과 (after a final consonant) or 와.
    static std::string with_wa(std::string_view name);
    // The text ends in a Hangul syllable with a final consonant (받침).
    static bool ends_in_final_consonant(std::string_view text);
};
