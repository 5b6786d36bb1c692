/*
 * Lookups scan a fixed roster and return copies, with a persona whose id is empty standing for not
 * found; is_ai_name and name_of build on that. The name forms treat the AI tag as a suffix: shown
 * adds it at most once, base_name removes it, and with_wa looks past it to choose the Korean
 * particle from the last syllable.
 */
#include "ai/ai_players.h"

#include "ai/daruv_skill.h"

namespace {

bool ends_with_tag(std::string_view s) {
    const std::string_view tag = AiPlayers::AI_TAG;
    return s.size() >= tag.size() && s.substr(s.size() - tag.size()) == tag;
}

// The last code point of a UTF-8 text; -1 for an empty or damaged ending.
long last_code_point(std::string_view s) {
    if (s.empty()) return -1;
    size_t i = s.size() - 1;
    int back = 0;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, at most three because a
    // UTF-8 character has at most four bytes.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && back < 3) {
        --i;
        ++back;
    }
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    int len = 1;
    long cp = b0;
    if (b0 >= 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else if (b0 >= 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0x80) {
        return -1;
    }
    // A multi-byte lead must be followed by exactly the bytes it announces; a cut-off character
    // gives -1.
    if (static_cast<size_t>(len) != s.size() - i) return len == 1 ? cp : -1;
    // Appends six bits per byte. For 와 (EC 99 80): 0x0C, then 0x319, then 0xC640.
    for (size_t k = i + 1; k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return cp;
}

}  // namespace

const std::array<AiPersona, 4>& AiPlayers::LIST() {
    // Built once on the first call, so it is ready even for code that runs during static
    // initialization.
    static const std::array<AiPersona, 4> list{{
        {"daruv", "zu", "상대 맞춤", "art/ai_faces/daruv.png", -1.0, true,
         "상대의 실력에 맞춰 치는 다정한 길잡이예요.", "늘 존댓말로 차분하고 친절하게 말해요."},
        {"qman", "큐맨", "어려움", "art/ai_faces/qman.png", 1.0, false, "쓰리쿠션을 오래 친 노련한 고수예요.",
         "존댓말로 짧고 자신 있게 말해요."},
        {"chalk", "초크", "조금 어려움", "art/ai_faces/chalk.png", 0.7, false,
         "초크를 꼼꼼히 칠하는 신중한 중급자예요.", "존댓말로 또박또박 설명하듯 말해요."},
        {"dia", "다이아", "쉬움", "art/ai_faces/dia.png", 0.4, false,
         "당구를 막 배우기 시작한 밝은 초보예요.", "존댓말로 명랑하고 솔직하게 말해요."},
    }};
    return list;
}

AiPersona AiPlayers::get_by_id(std::string_view id) {
    for (const AiPersona& p : LIST())
        if (p.id == id) return p;
    return {};
}

// Compares the bare name, so a tagged one such as "큐맨(AI)" must go through base_name first.
AiPersona AiPlayers::get_by_name(std::string_view name) {
    for (const AiPersona& p : LIST())
        if (p.name == name) return p;
    return {};
}

bool AiPlayers::is_ai_name(std::string_view name) { return !get_by_name(name).empty(); }

// An unknown id falls back to the lead companion's name, never to an empty text.
std::string AiPlayers::name_of(std::string_view id) {
    const AiPersona p = get_by_id(id);
    return p.empty() ? std::string(DaruvSkill::NAME) : p.name;
}

std::string AiPlayers::shown(std::string_view name) {
    if (ends_with_tag(name)) return std::string(name);
    return std::string(name) + AI_TAG;
}

std::string AiPlayers::shown_of(std::string_view id) { return shown(name_of(id)); }

std::string AiPlayers::base_name(std::string_view name) {
    if (ends_with_tag(name))
        return std::string(name.substr(0, name.size() - std::string_view(AI_TAG).size()));
    return std::string(name);
}

// The particle follows the untagged name but is added after the tag: "큐맨(AI)" becomes "큐맨(AI)과",
// "초크" becomes "초크와". An empty name or a bare tag comes back unchanged.
std::string AiPlayers::with_wa(std::string_view name) {
    if (name.empty()) return std::string(name);
    const std::string b = base_name(name);
    if (b.empty()) return std::string(name);
    return std::string(name) + (ends_in_final_consonant(b) ? "과" : "와");
}

// Hangul syllables are laid out in blocks of 28 per initial and vowel, the first of each having no
// final consonant. 맨 is number 3560, and 3560 % 28 = 4, so it has one; 크 is 9324, remainder 0.
// Other text, such as Latin letters or digits, gives false.
bool AiPlayers::ends_in_final_consonant(std::string_view text) {
    const long cp = last_code_point(text);
    return cp >= 0xAC00 && cp <= 0xD7A3 && (cp - 0xAC00) % 28 != 0;
}
