#pragma once
// Texts that come from the server (nicknames, room titles, notices) are drawn as plain text: control
// characters and the invisible marks that change the drawing direction are dropped first, so a name
// cannot break a line, reorder the text around it or pose as something else.
#include <string>
#include <string_view>

struct ShownText {
    // The text without C0 and C1 control characters, DEL, and the bidirectional embeddings, overrides,
    // isolates and marks (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069). Invalid bytes are
    // dropped too. Everything else is kept as it is.
    static std::string plain(std::string_view text);
    // plain(), with square brackets shown as parentheses, for names set next to text that could read
    // brackets as markup.
    static std::string no_brackets(std::string_view text);
};
