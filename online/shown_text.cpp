/*
 * Copies a text one code point at a time, keeping the original bytes of each one that stays.
 * no_brackets runs plain first and then swaps the brackets.
 */
#include "online/shown_text.h"

#include "engine/widgets/code_points.h"

namespace {

bool dropped(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x061C || c == 0x200E || c == 0x200F) return true;
    if (c >= 0x202A && c <= 0x202E) return true;
    return c >= 0x2066 && c <= 0x2069;
}

}  // namespace

std::string ShownText::plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t c = CodePoints::next(text, i);
        if (c == 0xFFFD && i - at == 1) continue;  // an invalid byte, not a written replacement mark
        if (dropped(c)) continue;
        out.append(text.substr(at, i - at));
    }
    return out;
}

std::string ShownText::no_brackets(std::string_view text) {
    std::string s = plain(text);
    // Going byte by byte is enough: in UTF-8 a bracket's byte never occurs inside a longer
    // character.
    for (char& ch : s) {
        if (ch == '[') ch = '(';
        else if (ch == ']') ch = ')';
    }
    return s;
}
