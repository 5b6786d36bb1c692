/*
 * Converts between UTF-8 bytes and code points. next() is the one decoder behind decode(), count()
 * and byte_offset(), so they agree on character boundaries even in malformed text, and append() is
 * the one encoder behind both encode() forms.
 */
#include "engine/widgets/code_points.h"

// Needs i < s.size(): the first byte is read unchecked.
char32_t CodePoints::next(std::string_view s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    // len stays 0 for a stray continuation byte or an invalid lead; the second test catches a
    // sequence cut off by the end.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + k);
        if ((cc & 0xC0) != 0x80) {
            // Only the lead is skipped, so E2 41 42 yields U+FFFD, then A and B.
            ++i;
            return 0xFFFD;
        }
        // E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t MIN[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum 0x80, and is refused.
    if (cp < MIN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::vector<char32_t> CodePoints::decode(std::string_view s) {
    std::vector<char32_t> out;
    // Each code point takes at least one byte, so this is enough.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out.push_back(next(s, i));
    return out;
}

void CodePoints::append(std::string& out, char32_t cp) {
    // Replaced first, so that next() accepts whatever is written.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string CodePoints::encode(const char32_t* cps, std::size_t n) {
    std::string out;
    out.reserve(n * 3);
    for (std::size_t k = 0; k < n; ++k) append(out, cps[k]);
    return out;
}

std::string CodePoints::encode(const std::vector<char32_t>& cps) { return encode(cps.data(), cps.size()); }

int CodePoints::count(std::string_view s) {
    int n = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        next(s, i);
        ++n;
    }
    return n;
}

// A k of zero or less gives 0.
std::size_t CodePoints::byte_offset(std::string_view s, int k) {
    std::size_t i = 0;
    for (int n = 0; n < k && i < s.size(); ++n) next(s, i);
    return i;
}

std::string CodePoints::head(std::string_view s, int n) {
    return std::string(s.substr(0, byte_offset(s, n)));
}
