// Fonts on FreeType without GL: cutting with "…", wrapping that honours U+2060, the fallback chain for
// symbols and emoji, and what happens when a font file is missing.
#include "engine/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string WJ = "\xE2\x81\xA0";
const std::string ELL = "\xE2\x80\xA6";

class FontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists(Font::NANUM_GOTHIC)) GTEST_SKIP() << "fonts-nanum not installed";
    }
    std::shared_ptr<Font> font = Font::default_font();
};

TEST_F(FontTest, ChainIsNanumThenDejaVuThenEmoji) {
    ASSERT_TRUE(font);
    ASSERT_EQ(font->face_count(), 3);
    EXPECT_NE(font->face_path(0).find("Nanum"), std::string::npos);
    EXPECT_NE(font->face_path(1).find("DejaVu"), std::string::npos);
    EXPECT_NE(font->face_path(2).find("Emoji"), std::string::npos);
}

TEST_F(FontTest, EachCodePointComesFromTheFirstFaceThatHasIt) {
    struct Case {
        const char* what;
        char32_t cp;
        int face;
    };
    const Case cases[] = {
        {"Hangul syllable", U'한', 0},
        {"Latin", U'A', 0},
        {"multiplication x", U'✕', 1},
        {"check mark", U'✔', 1},
        // DejaVu draws a few emoji (the smiley) in outline; the rest come from the colour font.
        {"smiley", U'😀', 1},
        {"billiards emoji", U'🎱', 2},
        {"trophy emoji", U'🏆', 2},
        {"private use", 0xF8FF, -1},
    };
    for (auto& c : cases) EXPECT_EQ(font->face_for(c.cp), c.face) << c.what;
    // Missing code points are reported; joiners, spaces and line breaks are never "missing".
    EXPECT_TRUE(font->missing("닫기 ✕ 🎱" + WJ + "\n").empty());
    EXPECT_EQ(font->missing("a\xEF\xA3\xBF"), std::vector<char32_t>{0xF8FF});
}

TEST_F(FontTest, JoinerHasNoWidthAndIsNeverLaidOut) {
    float plain = font->measure("한국어", 24);
    float joined = font->measure("한" + WJ + "국" + WJ + "어", 24);
    EXPECT_GT(plain, 0);
    EXPECT_FLOAT_EQ(plain, joined);
    EXPECT_EQ(font->layout("한" + WJ + "국", 24).size(), 2u);
    // Width scales with size.
    EXPECT_NEAR(font->measure("Hello", 48), 2 * font->measure("Hello", 24), 0.01);
}

TEST_F(FontTest, CutFitsTheWidthWithAnEllipsis) {
    const std::string title = "아주 긴 제목이 들어갈 자리가 없어서 잘려야 해요";
    float full = font->measure(title, 32);
    for (float w : {full + 1, full * 0.75f, full * 0.3f, 40.0f}) {
        std::string cut = font->cut(title, 32, w);
        EXPECT_LE(font->measure(cut, 32), w) << w;
        if (w >= full) {
            EXPECT_EQ(cut, title);
        } else {
            ASSERT_GE(cut.size(), ELL.size());
            EXPECT_EQ(cut.substr(cut.size() - ELL.size()), ELL) << cut;
            // The kept part is a prefix (by code point) of the title.
            EXPECT_EQ(title.rfind(cut.substr(0, cut.size() - ELL.size()), 0), 0u) << cut;
        }
    }
    // Too narrow even for the ellipsis: the ellipsis alone.
    EXPECT_EQ(font->cut(title, 32, 1), ELL);
    // A break never leaves a space before the ellipsis.
    std::string c =
        font->cut("가나 다라마바사", 32, font->measure("가나 ", 32) + font->measure(ELL, 32) + 0.5f);
    EXPECT_EQ(c, "가나" + ELL);
}

std::string joined(const std::string& word) {
    // Joins every code point of a Hangul word, as the UI kit's keep_all does.
    std::u32string cps = Utf8::decode(word);
    std::string out;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (i) out += WJ;
        out += Utf8::encode(cps[i]);
    }
    return out;
}

TEST_F(FontTest, WrapBreaksOnlyAtSpacesWhenWordsAreJoined) {
    const std::string text = joined("프로그램") + " " + joined("개발과") + " " + joined("운영은") + " " +
                             joined("AI의") + " " + joined("도움을") + " " + joined("받고") + " " +
                             joined("있어요");
    float size = 30;
    float max_w = font->measure(joined("프로그램") + " " + joined("개발과"), size) + 2;
    auto lines = font->wrap(text, size, max_w);
    ASSERT_GE(lines.size(), 3u);
    for (auto& l : lines) {
        EXPECT_LE(font->measure(l, size), max_w) << l;
        EXPECT_FALSE(l.empty());
        EXPECT_NE(l.front(), ' ');
        EXPECT_NE(l.back(), ' ');
    }
    EXPECT_EQ(lines[0], joined("프로그램") + " " + joined("개발과"));
    // Rejoining the lines with spaces gives the text back.
    std::string back;
    for (size_t i = 0; i < lines.size(); ++i) back += (i ? " " : "") + lines[i];
    EXPECT_EQ(back, text);
}

TEST_F(FontTest, WrapWithoutJoinersMayBreakInsideHangulButPrefersSpaces) {
    float size = 30;
    // A single unjoined Korean run wider than the line breaks between syllables.
    auto lines = font->wrap("가나다라마바사아자차카타파하", size, font->measure("가나다라", size) + 1);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], "가나다라");
    // A joined word wider than the line still breaks (rather than overflow) and keeps joiners with their
    // part.
    auto jl = font->wrap(joined("가나다라마바사"), size, font->measure("가나다", size) + 1);
    ASSERT_GT(jl.size(), 1u);
    for (auto& l : jl) EXPECT_LE(font->measure(l, size), font->measure("가나다", size) + 1);
}

TEST_F(FontTest, WrapKeepsExplicitLineBreaksAndEmptyLines) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"", {}},
        {"한 줄", {"한 줄"}},
        {"첫 줄\n둘째 줄", {"첫 줄", "둘째 줄"}},
        {"a\n\nb", {"a", "", "b"}},
        {"끝\n", {"끝", ""}},
        {"a\r\nb", {"a", "b"}},
    };
    for (auto& c : cases) EXPECT_EQ(font->wrap(c.text, 24, 1000), c.want) << c.text;
}

TEST_F(FontTest, MetricsAndRasterisingOutlineAndColourGlyphs) {
    FontMetrics m = font->metrics(32);
    EXPECT_GT(m.ascent, 20);
    EXPECT_GT(m.descent, 2);
    EXPECT_GE(m.line_height, m.ascent + m.descent - 0.01f);
    auto gl = font->layout("가✕🎱", 32);
    ASSERT_EQ(gl.size(), 3u);
    GlyphBitmap bm;
    ASSERT_TRUE(font->rasterize(gl[0].face, gl[0].glyph, 32, bm));
    EXPECT_FALSE(bm.color);
    EXPECT_GT(bm.width, 10);
    int inked = 0;
    for (auto p : bm.pixels) inked += p > 128;
    EXPECT_GT(inked, 20);
    ASSERT_TRUE(font->rasterize(gl[2].face, gl[2].glyph, 32, bm));
    EXPECT_TRUE(bm.color);
    EXPECT_EQ(bm.pixels.size(), static_cast<size_t>(bm.width) * bm.height * 4);
    EXPECT_LT(bm.scale, 1.0f);  // drawn from the bitmap strike, scaled down
    EXPECT_GT(gl[2].advance, 20);
}

TEST(FontMissing, MissingPrimaryPrintsOneLineAndTheChainStartsAtTheNextFont) {
    testing::internal::CaptureStdout();
    auto f = Font::with_fallbacks("/nonexistent/NoSuchFont.ttf", "test");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(f);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("[글꼴]"), std::string::npos);
    EXPECT_NE(out.find("NoSuchFont"), std::string::npos);
    EXPECT_NE(f->face_path(0).find("DejaVu"), std::string::npos);
    EXPECT_GT(f->measure("abc", 20), 0);
}

TEST(FontMissing, NoFontAtAllGivesNullAndAMessage) {
    testing::internal::CaptureStdout();
    auto f = Font::load({"/nonexistent/a.ttf"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(f, nullptr);
    EXPECT_NE(out.find("[글꼴]"), std::string::npos);
}

TEST(FontFind, FindsInstalledFamiliesAndReportsMissingOnes) {
    if (!std::filesystem::exists(Font::NANUM_GOTHIC)) GTEST_SKIP();
    EXPECT_NE(Font::find("NanumGothic", "Bold").find("NanumGothicBold"), std::string::npos);
    EXPECT_NE(Font::find("DejaVu Sans").find("DejaVuSans"), std::string::npos);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Font::find("No Such Family Anywhere"), "");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[글꼴]"), std::string::npos);
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::u32string want;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {"\xC0\xAF", U"\uFFFD"},        // overlong
        {"\xED\xA0\x80", U"\uFFFD"},    // surrogate
        {"\xE2\x81", U"\uFFFD\uFFFD"},  // truncated
        {"한😀", U"한😀"},
    };
    for (auto& c : cases) EXPECT_EQ(Utf8::decode(c.in), c.want);
    EXPECT_EQ(Utf8::encode(Utf8::decode("한글 ✕ 😀")), "한글 ✕ 😀");
}

}  // namespace
