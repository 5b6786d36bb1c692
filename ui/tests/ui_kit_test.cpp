// The UI kit's plain parts: keep-all joiners, colours, app info, spacing, and the content-scale policy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/font.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_info.h"
#include "ui/app_space.h"
#include "ui/device.h"
#include "ui/screen_shape.h"

namespace {
// Kept as a std::string so that the expected texts below can be joined with +.
const std::string J = AppFonts::WJ_UTF8;

struct KeepAllCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(KeepAll, InsertsJoinersOnlyWhereAKoreanWordWouldBreak) {
    const std::vector<KeepAllCase> cases = {
        {"empty", "", ""},
        {"one syllable", "가", "가"},
        {"latin unchanged", "hello world, 3 cushions!", "hello world, 3 cushions!"},
        {"syllables joined", "당구", "당" + J + "구"},
        {"never across a space", "당구 게임", "당" + J + "구 게" + J + "임"},
        {"bracket touching a word", "(점수)", "(" + J + "점" + J + "수" + J + ")"},
        {"latin letters touching", "AI의", "A" + std::string("I") + J + "의"},
        {"punctuation after", "좋아요!", "좋" + J + "아" + J + "요" + J + "!"},
        {"tab, newline, ideographic and no-break spaces", "가\t나\n다\u3000라\u00a0마",
         "가\t나\n다\u3000라\u00a0마"},
        {"jamo and compatibility jamo", "ㅋㅋ\u1100\u1161", "ㅋ" + J + "ㅋ" + J + "\u1100" + J + "\u1161"},
        {"existing joiner kept, not doubled", "가" + J + "나", "가" + J + "나"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppFonts::keep_all(c.in), c.out) << c.name;
}

// Text may pass through keep_all more than once on its way to the screen, so a second pass must
// add nothing.
TEST(KeepAll, IsIdempotentAndPlainUndoesIt) {
    const std::vector<std::string> texts = {
        "", "가", "이 홈페이지와 프로그램은 (AI)의 도움", "a-b c", "샷!!  점수:10", "\xff\xfe broken"};
    for (const auto& s : texts) {
        std::string once = AppFonts::keep_all(s);
        EXPECT_EQ(AppFonts::keep_all(once), once) << s;
        // The text with invalid bytes is checked for a stable second pass only; getting the
        // original bytes back is asked of the well-formed texts.
        if (s.find('\xff') == std::string::npos) {
            EXPECT_EQ(AppFonts::plain(once), s) << s;
        }
    }
    // Doubled and trailing joiners go as well, not just those that keep_all would have placed.
    EXPECT_EQ(AppFonts::plain("a" + J + J + "b" + J), "ab");
}

// Ids are matched exactly, case included: "DIA" is unknown and gets the fallback colour, as the
// empty id does.
TEST(AppColorsTest, PersonaColoursFallBackToTheCompanion) {
    struct Case {
        const char* id;
        Color want;
    };
    const std::vector<Case> cases = {{"daruv", AppColors::AI_QRI},   {"qman", AppColors::AI_QMAN},
                                     {"chalk", AppColors::AI_CHALK}, {"dia", AppColors::AI_DIA},
                                     {"", AppColors::AI_QRI},        {"DIA", AppColors::AI_QRI},
                                     {"zu", AppColors::AI_QRI}};
    for (const auto& c : cases) EXPECT_EQ(AppColors::ai(c.id), c.want) << c.id;
}

// Lightening moves a channel towards 1 by the given share: 0.2 + 0.8 x 0.5 = 0.6. Darkening scales
// it down: 0.4 x 0.75 = 0.3. Both keep alpha, whereas a() replaces it, giving 0.9 and not 0.5 x
// 0.9.
TEST(AppColorsTest, LightenDarkenAndAlpha) {
    Color c{0.2f, 0.4f, 1.0f, 0.5f};
    Color l = AppColors::lighten(c, 0.5f), d = AppColors::darken(c, 0.25f), a = AppColors::a(c, 0.9f);
    EXPECT_FLOAT_EQ(l.r, 0.6f);
    EXPECT_FLOAT_EQ(l.b, 1.0f);
    EXPECT_FLOAT_EQ(l.a, 0.5f);
    EXPECT_FLOAT_EQ(d.g, 0.3f);
    EXPECT_FLOAT_EQ(d.a, 0.5f);
    EXPECT_FLOAT_EQ(a.a, 0.9f);
    EXPECT_FLOAT_EQ(a.r, 0.2f);
    EXPECT_EQ(AppColors::FELT, AppColors::CLOTH_LO);
    EXPECT_NEAR(AppColors::DIM.r, AppColors::BG.r, 0.001f);
    EXPECT_FLOAT_EQ(AppColors::DIM.a, 0.7f);
}

TEST(AppInfoTest, VersionTextCarriesTheProjectVersionAndBuild) {
    // The build tag is spelled out here, so changing it in AppInfo means changing this string too.
    EXPECT_EQ(AppInfo::version_text(), "앱 판 " + std::string(CAROM_VERSION) + " (20261203d)");
    EXPECT_FALSE(AppInfo::version().empty());
    ASSERT_EQ(AppInfo::NOTICE.size(), 4u);
    EXPECT_EQ(AppInfo::NOTICE[3], "즐거운 시간 되시길 바랍니다.");
    EXPECT_TRUE(Device::keyboard_hints());
}

TEST(AppSpaceTest, SnapRoundsPositionAndEnd) {
    Rect2f r = AppSpace::snap({10.4f, 20.6f, 100.2f, 50.5f});
    // The two edges are rounded, not the size. The width becomes 111 - 10 = 101, where rounding
    // 100.2 by itself would give 100, so rectangles that share an edge still meet after snapping.
    EXPECT_EQ(r, (Rect2f{10, 21, 101, 50}));  // end x 110.6 -> 111, end y 71.1 -> 71
    EXPECT_EQ(AppSpace::ROW, 112.0f);
}

TEST(AppSpaceTest, BaselineCentresTheFontOnTheHeight) {
    auto f = Font::default_font();
    ASSERT_TRUE(f);
    FontMetrics m = f->metrics(32);
    float b = AppSpace::baseline(*f, 32, 100);
    // Descent counts as a positive distance below the baseline. The result is rounded to a whole
    // unit, which is why the centring check below allows a difference of 1.
    EXPECT_EQ(b, std::round(100 + (m.ascent - m.descent) / 2));
    // The line's box is centred on cy within a unit.
    EXPECT_NEAR((b - m.ascent + b + m.descent) / 2, 100, 1.0f);
}

TEST(AppFontsTest, ThemeFileGivesThreeNanumFonts) {
    // Fonts are held once loaded, so without the reset this test could see those of an earlier
    // one.
    AppFonts::_reset();
    auto body = AppFonts::body(), title = AppFonts::title(), number = AppFonts::number();
    ASSERT_TRUE(body && title && number);
    EXPECT_NE(AppFonts::theme_source().find("ui/app_theme.cfg"), std::string::npos);
    EXPECT_NE(body->face_path(0).find("nanum"), std::string::npos) << body->face_path(0);
    EXPECT_NE(title->face_path(0), body->face_path(0));
    EXPECT_NE(number->face_path(0), body->face_path(0));
    // Held for the run: the same objects every time.
    EXPECT_EQ(AppFonts::body(), body);
    for (auto* f : {body.get(), title.get(), number.get()})
        EXPECT_TRUE(f->missing("당구 점수 10:3 ✕").empty());
}

// The order matters: the reset makes body() load again, and both the changed variable and the
// output capture must be in place before that call.
TEST(AppFontsTest, MissingThemeFileFallsBackToTheStandardChain) {
    AppFonts::_reset();
    setenv("CAROM_DATA_DIR", "/nonexistent-carom-data", 1);
    testing::internal::CaptureStdout();
    auto body = AppFonts::body();
    std::string out = testing::internal::GetCapturedStdout();
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would inherit the bad path.
    unsetenv("CAROM_DATA_DIR");
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->missing("가나다").empty());
    EXPECT_NE(out.find("[글꼴]"), std::string::npos) << out;
    // Drops the fallback fonts so that later tests load from the theme file again.
    AppFonts::_reset();
}

// A window size and the canvas it must produce. For 2560 x 1080 the scale is the smaller of 2560 /
// 1920 and 1080 / 864, which is 1.25, so the canvas is 2560 / 1.25 = 2048 wide and 864 high.
struct FitCase {
    Vec2f window;
    ContentAspect aspect;
    Vec2f canvas;
    bool bars;
};

TEST(ScreenShapeTest, FitExpandsWideWindowsAndLetterboxesTallOnes) {
    const std::vector<FitCase> cases = {
        {{2560, 1080}, ContentAspect::EXPAND, {2048, 864}, false},
        {{1600, 1200}, ContentAspect::EXPAND, {1920, 1440}, false},
        {{1080, 2400}, ContentAspect::KEEP, {1920, 864}, true},
        {{1920, 864}, ContentAspect::EXPAND, {1920, 864}, false},
        {{1000, 1000}, ContentAspect::EXPAND, {1920, 1920}, false},
    };
    for (const auto& c : cases) {
        FixedWindow w(c.window);
        ScreenShape::fit(w);
        EXPECT_EQ(w.content_aspect(), c.aspect) << c.window.x << "x" << c.window.y;
        EXPECT_EQ(w.content_base_size(), ScreenShape::LAND_SIZE);
        ContentMapping m = w.mapping();
        EXPECT_NEAR(m.canvas_size.x, c.canvas.x, 0.01f) << c.window.x << "x" << c.window.y;
        EXPECT_NEAR(m.canvas_size.y, c.canvas.y, 0.01f) << c.window.x << "x" << c.window.y;
        // Only the tall window leaves space above the canvas: at 1080 / 1920 = 0.5625 the design
        // is 486 pixels high in a window of 2400.
        EXPECT_EQ(m.offset.y > 0, c.bars);
        EXPECT_FALSE(ScreenShape::portrait(w));
    }
}

TEST(ScreenShapeTest, FitWritesOnlyWhatChanged) {
    FixedWindow w({2560, 1080});
    ScreenShape::fit(w);
    int after_first = w.content_writes();
    ScreenShape::fit(w);
    EXPECT_EQ(w.content_writes(), after_first);  // nothing differs: nothing written
    w.set_size({1080, 2400});
    ScreenShape::fit(w);
    // This also needs set_size itself to count as no content write.
    EXPECT_EQ(w.content_writes(), after_first + 1);  // only the aspect mode
    EXPECT_EQ(w.content_aspect(), ContentAspect::KEEP);
}
}  // namespace
