#pragma once
// UTF-8 text as code points: widgets count, cut and edit text by code point, never by byte.
// Invalid bytes decode as U+FFFD one byte at a time, so no input can stall a loop.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CodePoints {
    static constexpr char32_t WJ = 0x2060;  // WORD JOINER: zero width, keeps its neighbours on one line

    // Decodes one code point at byte i and advances i (at least one byte).
    static char32_t next(std::string_view s, std::size_t& i);
    static std::vector<char32_t> decode(std::string_view s);
    static void append(std::string& out, char32_t cp);
    static std::string encode(const std::vector<char32_t>& cps);
    static std::string encode(const char32_t* cps, std::size_t n);
    static int count(std::string_view s);
    // Byte offset of code point index k (clamped to the end).
    static std::size_t byte_offset(std::string_view s, int k);
    // The first n code points.
    static std::string head(std::string_view s, int n);
    static bool is_space(char32_t c) {
        return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000 || c == 0x00A0;
    }
    static bool is_hangul(char32_t c) {
        return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
    }
};
