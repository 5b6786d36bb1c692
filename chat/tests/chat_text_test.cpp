// What a chat box sends and how a row shows names and bodies.
#include "chat/chat_text.h"

#include <gtest/gtest.h>

#include "net/net_protocol.h"

namespace {

// One code point of three UTF-8 bytes. The case that puts it inside a word expects it to vanish
// without leaving a blank.
const std::string WJ = "\xE2\x81\xA0";

TEST(ChatText, OutgoingTextIsOneTrimmedLineCutByCodePoint) {
    struct Case {
        std::string in;
        int max;
        std::string out;
    };
    // Each of these characters takes three bytes, so the string is 390 bytes long. A limit counted
    // in bytes would keep 40 characters instead of 120.
    const std::string hangul_130 = [] {
        std::string s;
        for (int i = 0; i < 130; ++i) s += "가";
        return s;
    }();
    std::string hangul_120;
    for (int i = 0; i < 120; ++i) hangul_120 += "가";
    // "\r\n" must give one blank, not two. In "abc 가" with a limit of 4, the cut leaves "abc " and
    // the trim then gives "abc".
    const std::vector<Case> cases{
        {"  안녕하세요  ", 120, "안녕하세요"},
        {"첫 줄\n둘째 줄", 120, "첫 줄 둘째 줄"},
        {"a\r\nb\rc", 120, "a b c"},
        {"\n\n  \n", 120, ""},
        {"안" + WJ + "녕" + WJ + "하세요", 120, "안녕하세요"},
        {"line\xE2\x80\xA8sep", 120, "line sep"},
        {hangul_130, 120, hangul_120},
        // The cut never leaves half a character, and blanks left at the cut are stripped.
        {"ab 가나", 4, "ab 가"},
        {"abc 가", 4, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatText::outgoing(c.in, c.max), c.out) << c.in;
    EXPECT_EQ(NetProtocol::code_points(ChatText::outgoing(hangul_130, 120)), 120);
}

TEST(ChatText, BracketsShowLiterallyInNamesAndBodies) {
    EXPECT_EQ(ChatText::shown_name("[GM]kim"), "(GM)kim");
    EXPECT_EQ(ChatText::shown_name("plain"), "plain");
    // Bodies get full-width square brackets, while names get ordinary round ones.
    EXPECT_EQ(ChatText::shown_body("[color=red]hi[/color]"), "［color=red］hi［/color］");
    EXPECT_EQ(ChatText::shown_body("괄호 없음"), "괄호 없음");
}

TEST(ChatText, OnlyATextBeginningWithTheCompanionsNameGoesToTheCompanion) {
    struct Case {
        std::string text;
        bool to_zu;
    };
    // Leading blanks are skipped and case counts. No word boundary is needed after the name, so
    // "zuzu" matches too.
    const std::vector<Case> cases{
        {"zu 안녕", true},  {"  zu?", true},    {"zuzu", true}, {"zu", true},
        {"Zu 안녕", false}, {"안녕 zu", false}, {"", false},    {"z u", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatText::to_companion(c.text), c.to_zu) << c.text;
}

}  // namespace
