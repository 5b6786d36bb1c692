// Korean line-breaking joiners of the UI kit's fonts.
#include "engine/widgets/code_points.h"
#include "ui/app_fonts.h"

std::string AppFonts::keep_all(std::string_view s) {
    std::vector<char32_t> in = CodePoints::decode(s);
    if (in.size() < 2) return std::string(s);
    std::vector<char32_t> out;
    // Room for the worst case, a joiner before each character after the first.
    out.reserve(in.size() * 2);
    out.push_back(in[0]);
    for (std::size_t i = 1; i < in.size(); ++i) {
        char32_t prev = in[i - 1], cur = in[i];
        // A joiner already present blocks a new one on both of its sides, so running this on its
        // own output adds nothing.
        bool join = prev != CodePoints::WJ && cur != CodePoints::WJ && !CodePoints::is_space(prev) &&
                    !CodePoints::is_space(cur) && (CodePoints::is_hangul(prev) || CodePoints::is_hangul(cur));
        if (join) out.push_back(CodePoints::WJ);
        out.push_back(cur);
    }
    return CodePoints::encode(out);
}

std::string AppFonts::plain(std::string_view s) {
    // U+2060 is E2 81 A0 in UTF-8; remove exactly that sequence.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound keeps the two look-ahead reads inside s; a sequence cut short at the end is
        // copied unchanged.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
            static_cast<unsigned char>(s[i + 1]) == 0x81 && static_cast<unsigned char>(s[i + 2]) == 0xA0) {
            // Skips two bytes; the loop's own step passes the third.
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}
