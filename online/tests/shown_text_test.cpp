// Server texts drawn on the online screen: control characters, direction marks and invalid bytes are
// dropped; everything else, written replacement marks and joiners included, stays.
#include "online/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShownText, DropsWhatCouldBreakOrReorderTheLine) {
    struct Case {
        const char* name;
        std::string in, plain, no_brackets;
    };
    const std::vector<Case> cases = {
        {"plain Korean stays", "즐거운 한 판", "즐거운 한 판", "즐거운 한 판"},
        {"line breaks and tabs", "a\nb\r\tc", "abc", "abc"},
        {"NUL, ESC and DEL", std::string("a\0b", 3) + "\x1b[31m\x7f", "ab[31m", "ab(31m"},
        {"C1 controls", "x\u0085y\u009bz", "xyz", "xyz"},
        {"direction overrides, isolates and marks", "\u202eabc\u202c\u2066d\u2069\u200e\u200f\u061c", "abcd",
         "abcd"},
        {"invalid bytes", "a\xff\xc3(b", "a(b", "a(b"},
        {"a written replacement mark stays", "a\uFFFDb", "a\uFFFDb", "a\uFFFDb"},
        {"joiners and emoji stay", "당\u2060구 🎱", "당\u2060구 🎱", "당\u2060구 🎱"},
        {"brackets", "[운영]zu[", "[운영]zu[", "(운영)zu("},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownText::plain(c.in), c.plain) << c.name;
        EXPECT_EQ(ShownText::no_brackets(c.in), c.no_brackets) << c.name;
    }
}

}  // namespace
