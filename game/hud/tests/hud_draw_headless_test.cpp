// What the HUD draws, read back from a recording canvas with the real theme fonts: the band's strength
// and kinds, text cut with "…", the clock, the score sizes, the layout chip, edge chips, menu and dialog.
#include <cmath>
#include <functional>

#include "engine/font.h"
#include "game/hud/tests/hud_test_fixture.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

namespace {

using HudDraw = HudScene;

// Compares the four channels separately, so a failure names the channel that is off. The tolerance
// of 0.002 is under half of one 8-bit step (1/255, about 0.0039), so even a neighbouring 8-bit
// shade fails.
void expect_color(Color got, Color want, const std::string& what, float tol = 0.002f) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
    EXPECT_NEAR(got.a, want.a, tol) << what;
}

// The box drawn on the band line (the band's capsule).
const DrawCommand* band_box(const RecordingCanvas& c, const Hud& h) {
    // Only y and height are matched, because the capsule's width follows its text. The first match
    // in drawing order is returned, and null when the band line is empty.
    for (const DrawCommand* d : c.of(DrawOp::BOX))
        if (std::fabs(d->rect.y - h.band_rect.y) < 0.01f && std::fabs(d->rect.h - h.band_rect.h) < 0.01f)
            return d;
    return nullptr;
}

// The first draw proves that the scene does draw with both pointers set, so the empty recordings
// further down come from the missing pointer. The recording starts afresh at each draw(),
// otherwise the first one's commands would still be there.
TEST_F(HudDraw, NothingIsDrawnWithoutShotInputOrMatch) {
    draw();
    EXPECT_GT(canvas.commands().size(), 50u);
    hud->input = nullptr;
    draw();
    EXPECT_TRUE(canvas.commands().empty());
    // The input is put back before the match is taken away, so each pointer is tested as missing
    // on its own.
    hud->input = &input;
    hud->match_state = nullptr;
    draw();
    EXPECT_TRUE(canvas.commands().empty());
}

// Buttons whose flags make them visible before their writer has laid the HUD out again are not drawn
// at the origin of their empty rectangle.
TEST_F(HudDraw, UnregisteredButtonsAreNotDrawn) {
    hud->owner_tools = true;  // not in the layout key: no layout yet, so no undo, suggest or phys
    draw();
    // These two checks hold the precondition of the test: the visibility rule already says yes
    // while the registry has no rectangle. button_rect would then give an empty rectangle, and a
    // button drawn from it would land at the canvas origin.
    ASSERT_TRUE(hud->_visible("undo"));
    ASSERT_FALSE(hud->is_registered("undo"));
    // The bounds are in canvas space, so a shape moved to the corner by a transform would be
    // caught too.
    for (const DrawCommand& d : canvas.commands())
        EXPECT_FALSE(d.canvas_bounds().intersects({0, 0, 60, 60})) << static_cast<int>(d.op);
    // layout() is called directly because frame() lays out again only on a size or key change, and
    // owner_tools changes neither.
    hud->layout();
    draw();
    // Counts the commands lying wholly inside the button's rectangle. Without this half the test
    // would also pass if the button were missing in every state.
    int in_slot = 0;
    for (const DrawCommand& d : canvas.commands())
        in_slot += hud->button_rect("phys").encloses(d.canvas_bounds());
    EXPECT_GT(in_slot, 0);
}

// A band of 1.5 s stays at full strength until its last third of a second, then fades out; a new band
// during the fade shows at once at full strength.
TEST_F(HudDraw, BandFadesOverItsLastThirdOfASecond) {
    // The defaults apply here: BAND_SEC, which is 1.5 s, and the kind "info".
    hud->show_band("노란 공 차례");
    struct Step {
        int frames;
        float alpha;  // -1: not drawn
    };
    // The frame counts add up from step to step. At 1/60 s a frame, 68 frames leave 0.367 s, still
    // full strength; 78 leave 0.2 s, and 0.2 * 3 = 0.6; 84 leave 0.1 s, giving 0.3; at 90 the time
    // is used up and the text is gone.
    const std::vector<Step> steps = {{30, 1.0f}, {30, 1.0f}, {8, 1.0f}, {10, 0.6f}, {6, 0.3f}, {6, -1}};
    int done = 0;
    for (const Step& s : steps) {
        frame(s.frames);
        done += s.frames;
        draw();
        const DrawCommand* t = canvas.find_text("노란 공 차례");
        // A finished band must leave no text command at all, not one with zero alpha. The branch
        // has to come before the ASSERT below, which demands a text.
        if (s.alpha < 0) {
            EXPECT_EQ(t, nullptr) << done;
            continue;
        }
        ASSERT_NE(t, nullptr) << done;
        EXPECT_NEAR(t->final_color().a, s.alpha, 0.01f) << done << " frames";
    }
    hud->show_band("첫째", 1.5, "info");
    // 80 frames are about 1.33 s, so the first band is in its fade, near half strength, when the
    // second one replaces it. A strength carried over from the old band would show in the colour
    // check.
    frame(80);
    hud->show_band("둘째", 1.5, "score");
    frame();
    draw();
    EXPECT_EQ(canvas.find_text("첫째"), nullptr);
    ASSERT_NE(canvas.find_text("둘째"), nullptr);
    expect_color(canvas.find_text("둘째")->final_color(), AppColors::GOLD, "new band at full strength");
}

// The cases share one Hud without a reset, so each new band or message must also displace the one
// before it, which has run for just one frame. An unknown kind such as "shout" takes the look of
// "info". The two messages with the default duration come out in different colours, so a message's
// kind follows from its text and not from its time.
TEST_F(HudDraw, BandKindsTakeTheirColours) {
    struct Case {
        std::function<void(Hud&)> show;
        const char* text;
        Color ink, border, fill;
    };
    const std::vector<Case> cases = {
        {[](Hud& h) { h.show_band("차례", 1.5, "info"); }, "차례", AppColors::FG, AppColors::LINE,
         AppColors::SURFACE},
        {[](Hud& h) { h.show_band("+1 득점  3/10", 1.6, "score"); }, "+1 득점  3/10", AppColors::GOLD,
         AppColors::GOLD, AppColors::SURFACE},
        {[](Hud& h) { h.show_band("zu 차례", 1.5, "daruv"); }, "zu 차례", AppColors::DARUV, AppColors::DARUV,
         AppColors::DARUV_BG},
        {[](Hud& h) { h.show_band("놓을 수 없어요", 1.5, "warn"); }, "놓을 수 없어요", AppColors::WARN,
         AppColors::WARN, AppColors::SURFACE},
        {[](Hud& h) { h.show_band("다른 종류", 1.5, "shout"); }, "다른 종류", AppColors::FG, AppColors::LINE,
         AppColors::SURFACE},
        {[](Hud& h) { h.show_message("미스큐 — 차례 넘김", 3); }, "미스큐 — 차례 넘김", AppColors::WARN,
         AppColors::WARN, AppColors::SURFACE},
        {[](Hud& h) { h.show_message("시간 초과"); }, "시간 초과", AppColors::WARN, AppColors::WARN,
         AppColors::SURFACE},
        {[](Hud& h) { h.show_message("샷을 되돌렸어요"); }, "샷을 되돌렸어요", AppColors::FG, AppColors::LINE,
         AppColors::SURFACE},
    };
    for (const Case& c : cases) {
        c.show(*hud);
        frame();
        draw();
        const DrawCommand* t = canvas.find_text(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        // One frame into the band its strength is still full, so the ink can be compared without
        // allowing for the fade.
        expect_color(t->final_color(), c.ink, std::string(c.text) + " text");
        const DrawCommand* b = band_box(canvas, *hud);
        ASSERT_NE(b, nullptr) << c.text;
        expect_color(b->box.fill, c.fill, std::string(c.text) + " fill");
        expect_color(b->box.border, c.border, std::string(c.text) + " border");
        // The capsule is centred on the band line and no wider than the text needs.
        EXPECT_NEAR(b->rect.center().x, hud->band_rect.center().x, 0.01f);
        // Strictly narrower: these texts are short, and a capsule filling the whole band rectangle
        // would mean that its width ignores the text.
        EXPECT_LT(b->rect.w, hud->band_rect.w);
    }
}

// After a "score" band ends, a standing busy text shows at 0.85 in gold; a running band hides it.
TEST_F(HudDraw, StandingTextTakesTheLastKindAtReducedStrength) {
    // Set before the band starts, so the first draw has both texts to choose from and must prefer
    // the running band.
    hud->busy_text = "목적구 찾는 중…";
    hud->show_band("+1 득점", 0.5, "score");
    frame();
    draw();
    EXPECT_EQ(canvas.find_text("목적구 찾는 중…"), nullptr);
    // With the frame above this makes 41 frames, about 0.68 s, which is past the band's 0.5 s. The
    // kind "score" outlives the band and gives the standing text its gold.
    frame(40);
    draw();
    const DrawCommand* t = canvas.find_text("목적구 찾는 중…");
    ASSERT_NE(t, nullptr);
    expect_color(t->final_color(), AppColors::a(AppColors::GOLD, 0.85f), "busy text");
    // No frame() is needed here, since drawing reads the text field directly. The capsule must go
    // as well, although the last kind is still remembered.
    hud->busy_text = "";
    draw();
    EXPECT_EQ(band_box(canvas, *hud), nullptr) << "nothing on the band line without a text";
}

// A band text wider than the band shows its beginning followed by "…", cut with the font's real widths.
TEST_F(HudDraw, LongBandTextIsCutWithAnEllipsis) {
    std::string longer;
    // Twelve repeats of 33 bytes make 396 bytes, far more than the band can hold at its font size.
    for (int i = 0; i < 12; ++i) longer += "서버와 연결이 끊겼어요 ";
    hud->show_band(longer, 3, "warn");
    frame();
    draw();
    const DrawCommand* t = nullptr;
    // The cut text is not known beforehand, so it is found by length. The size is in bytes: a
    // Hangul syllable takes three, so 40 bytes are about 13 syllables.
    for (const DrawCommand* d : canvas.of(DrawOp::TEXT))
        if (d->text.size() > 40) t = d;
    ASSERT_NE(t, nullptr);
    const std::string ell = "…";
    ASSERT_GE(t->text.size(), ell.size());
    // The ellipsis is three bytes in UTF-8, so it is cut off by its byte size and not as one
    // character. What remains must match the start of the source byte for byte.
    EXPECT_EQ(t->text.substr(t->text.size() - ell.size()), ell);
    const std::string kept = t->text.substr(0, t->text.size() - ell.size());
    EXPECT_EQ(longer.substr(0, kept.size()), kept);
    // The text has to leave 56 units of the band's width free. The width is measured with the
    // ellipsis included, in the font and size that were really drawn.
    const float room = hud->band_rect.w - 56;
    EXPECT_LE(t->font->measure(t->text, t->font_size), room);
    // One character more would not fit.
    const std::u32string all = Utf8::decode(longer);
    // Counted in code points, because the next line cuts the decoded text. The byte length of kept
    // would index far too deep into it.
    const std::size_t n = Utf8::decode(kept).size();
    EXPECT_GT(t->font->measure(Utf8::encode(all.substr(0, n + 1)) + ell, t->font_size), room);
    EXPECT_LE(band_box(canvas, *hud)->rect.w, hud->band_rect.w);
}

// Three outcomes: a text that fits comes back unchanged, a hopeless room still gives one character
// and "…" although that is too wide, and a room between them gives the longest beginning that
// fits.
TEST(HudText, FitTextKeepsAtLeastOneCharacter) {
    auto f = AppFonts::body();
    ASSERT_TRUE(f);
    EXPECT_EQ(Hud::fit_text(*f, "가나다라", 28, 1000), "가나다라");
    EXPECT_EQ(Hud::fit_text(*f, "가나다라", 28, 1), "가…");
    // The room is taken from the font itself, so no glyph width is written into the test. The
    // extra 0.5 keeps rounding in the measurement from deciding the result, and is far less than
    // another syllable needs.
    const std::string cut = Hud::fit_text(*f, "가나다라마바사", 28, f->measure("가나다…", 28) + 0.5f);
    EXPECT_EQ(cut, "가나다…");
}

// The cut is the one that dropping one character at a time from the end would give: the longest
// beginning that fits with "…", at least one character. That walk is the reference here.
TEST(HudText, FitTextGivesTheCharacterByCharacterCut) {
    auto f = AppFonts::body();
    ASSERT_TRUE(f);
    // The ellipsis counts towards the width only once something is cut. A single character that
    // does not fit skips the loop and becomes "가…", wider than before. An empty text in a room of
    // -5 skips it too and gives a lone "…", while a room of 0 takes it unchanged.
    const auto one_at_a_time = [&](const std::string& text, float size, float room) {
        if (f->measure(text, size) <= room) return text;
        std::u32string cps = Utf8::decode(text);
        const std::string ell = Utf8::encode(Utf8::ELLIPSIS);
        while (cps.size() > 1) {
            cps.pop_back();
            const std::string s = Utf8::encode(cps) + ell;
            if (f->measure(s, size) <= room) return s;
        }
        return Utf8::encode(cps) + ell;
    };
    // The texts cover what a faster search could get wrong: empty and one-character input, code
    // points outside the basic plane, a combining accent and word joiners that may add no width,
    // invalid UTF-8, and runs of very wide and very narrow letters that defeat an estimate from an
    // average width.
    const std::vector<std::string> texts{"",
                                         "가",
                                         "ab",
                                         "앨리스 님 차례예요 — 기다려 주세요",
                                         "The quick brown fox jumps over the lazy dog",
                                         "이모지 😀가 섞인 긴 채팅 줄 😀😀 끝",
                                         "e\u0301t\u00e9 \u2060가\u2060나",
                                         "bad \xff\xfe bytes 가나다",
                                         "WWWWWWWWWWiiiiiiiiiiWWWWWWWWWW"};
    // Nine texts, two sizes and ten rooms make 180 comparisons. The negative and zero rooms test
    // the one-character minimum, and 900 lets short texts through uncut.
    for (const std::string& t : texts)
        for (float size : {22.0f, 28.0f})
            for (float room : {-5.0f, 0.0f, 1.0f, 12.0f, 30.0f, 55.0f, 100.0f, 180.0f, 333.3f, 900.0f}) {
                EXPECT_EQ(Hud::fit_text(*f, t, size, room), one_at_a_time(t, size, room))
                    << t << " at " << size << " in " << room;
            }
    // A text far longer than any line: cut where its beginning alone would be cut.
    std::string flood;
    // That is 312,000 bytes. The reference would have to measure the whole remainder again for
    // each dropped character, so it walks over the first 200 characters instead. This is valid
    // because 200 syllables at size 28 are wider than the largest room, so the beginning gets cut
    // as well.
    for (int i = 0; i < 104000; ++i) flood += "가";
    const std::string start = Utf8::encode(Utf8::decode(flood).substr(0, 200));
    for (float room : {1.0f, 300.0f, 900.0f})
        EXPECT_EQ(Hud::fit_text(*f, flood, 28, room), one_at_a_time(start, 28, room)) << room;
}

// The number size starts at 52 and drops by 2, never below 30, until both numbers and the gap fit.
TEST(HudText, ScoreSizeStepsDownByTwo) {
    // The score box's width of 112 less 16, the same 96 that the score box test passes in.
    auto f = AppFonts::number();
    ASSERT_TRUE(f);
    const float width = 112 - 16;
    struct Case {
        const char* l;
        const char* r;
    };
    const std::vector<Case> cases = {{"3", "5"},     {"12", "9"},      {"29", "30"},
                                     {"123", "456"}, {"1234", "5678"}, {"9999999", "9999999"}};
    std::vector<float> sizes;
    for (const Case& c : cases) {
        const float s = Hud::score_font_size(*f, c.l, c.r, width);
        sizes.push_back(s);
        SCOPED_TRACE(std::string(c.l) + " : " + c.r);
        EXPECT_GE(s, 30);
        EXPECT_LE(s, 52);
        EXPECT_EQ(std::fmod(s, 2.0f), 0.0f);
        // The rule restated independently: both numbers plus a gap of 22 within the width, which
        // leaves 74 units for the digits of both scores.
        const auto fits = [&](float z) { return f->measure(c.l, z) + 22 + f->measure(c.r, z) <= width; };
        // 30 is the floor and is used even when the numbers are still too wide, so a fit can be
        // demanded only above it.
        if (s > 30) {
            EXPECT_TRUE(fits(s));
        }
        // The size must also be the largest possible: one step up must fail. Without this check a
        // function returning 30 for every score would pass most of the loop.
        if (s < 52) {
            EXPECT_FALSE(fits(s + 2));
        }
    }
    EXPECT_EQ(sizes.front(), 52);
    EXPECT_EQ(sizes.back(), 30);
    // The index refers to the fifth case, "1234" against "5678", so the order of the case list
    // matters here.
    EXPECT_LT(sizes[4], 52) << "four-digit scores need a smaller size";
}

TEST_F(HudDraw, ScoreBoxColoursAndSize) {
    match.scores = {1234, 5678};
    // me_index is still -1, so the sides follow the player order and the gold goes to the current
    // player, here the right-hand score.
    match.current = 1;
    draw();
    const DrawCommand* l = canvas.find_text("1234");
    const DrawCommand* r = canvas.find_text("5678");
    ASSERT_TRUE(l && r);
    // The drawn size must agree with the helper for the same two texts, which ties the scaling
    // tested above to the real box.
    EXPECT_EQ(l->font_size, Hud::score_font_size(*AppFonts::number(), "1234", "5678", 96));
    EXPECT_LT(l->center.x, r->center.x) << "player 0 on the left when both play here";
    expect_color(r->final_color(), AppColors::GOLD, "the current player's score");
    expect_color(l->final_color(), AppColors::CREAM, "the other score");
    ASSERT_NE(canvas.find_text(":"), nullptr);
    EXPECT_EQ(canvas.find_text(":")->font_size, l->font_size - 12);

    // The local player's score comes first and is gold; the other fades on the other side's turn.
    hud->me_index = 1;
    hud->enabled = false;
    hud->my_turn = false;
    draw();
    // The commands are looked up again after each draw, since the earlier pointers belong to the
    // previous recording.
    l = canvas.find_text("5678");
    r = canvas.find_text("1234");
    EXPECT_LT(l->center.x, r->center.x);
    expect_color(l->final_color(), AppColors::GOLD, "own score");
    expect_color(r->final_color(), AppColors::a(AppColors::CREAM, 0.55f), "other score");

    // Two separate reasons to hide the score: the match is over, or a player has no name. The
    // first is undone before the second is set, so neither can cover for the other.
    match.over = true;
    draw();
    EXPECT_EQ(canvas.find_text("5678"), nullptr);
    match.over = false;
    match.player_names[1] = "";
    draw();
    EXPECT_EQ(canvas.find_text("5678"), nullptr);
}

// The number is rounded up, but the warning compares the unrounded time with TIMER_WARN: 10.2 s
// reads "11" in the normal colour and 10.0 s reads "10" as a warning. Time below zero reads "0".
// On the other side's turn the clock stays dim even at 5 s.
TEST_F(HudDraw, ClockRoundsUpAndWarnsOnOwnTurn) {
    hud->time_total = 40;
    struct Case {
        double left;
        bool my_turn;
        const char* text;
        Color ink;
    };
    const std::vector<Case> cases = {
        {10.2, true, "11", AppColors::CREAM},
        {10.0, true, "10", AppColors::WARN},
        {0.3, true, "1", AppColors::WARN},
        {-2, true, "0", AppColors::WARN},
        {5.0, false, "5", AppColors::a(AppColors::MUTED, 0.6f)},
        {33.0, false, "33", AppColors::a(AppColors::MUTED, 0.6f)},
    };
    for (const Case& c : cases) {
        hud->time_left = c.left;
        hud->my_turn = c.my_turn;
        // The clock gets its place in the layout only once time_total is above zero, so a frame
        // has to run before timer_rect can be searched.
        frame();
        draw();
        const DrawCommand* t = nullptr;
        for (const DrawCommand* d : canvas.of(DrawOp::TEXT))
            if (d->text == c.text && hud->timer_rect.has_point(d->center)) t = d;
        ASSERT_NE(t, nullptr) << c.left;
        expect_color(t->final_color(), c.ink, std::to_string(c.left));
    }
    // Whole seconds are not pushed up to the next one: 40.0 stays 40, while 39.01 becomes 40.
    EXPECT_EQ(Hud::clock_seconds(40.0), 40);
    EXPECT_EQ(Hud::clock_seconds(39.01), 40);

    // In a lesson the clock takes no room and is not drawn.
    hud->lesson = true;
    // The total is still 40, so it is the lesson flag alone that removes the clock.
    hud->time_left = 37;
    frame();
    draw();
    EXPECT_FALSE(hud->clock_shown());
    EXPECT_EQ(canvas.find_text("37"), nullptr);
}

// The gold head is fixed and the name follows in the plain colour. A name that already begins with
// the head is not doubled: "내 배치 3" splits into "내 배치" and " 3", while "코너 연습" is put after it
// whole. Placing balls or a running band hides the chip.
TEST_F(HudDraw, LayoutChipOnTheBandLine) {
    hud->lesson = true;
    struct Case {
        const char* name;
        bool placing, band;
        std::vector<std::string> gold, fg;  // texts expected in gold and in FG; empty gold: no chip
    };
    const std::vector<Case> cases = {
        {"내 배치 3", false, false, {"내 배치"}, {" 3"}},
        {" ", false, false, {"내 배치"}, {}},
        {"코너 연습", false, false, {"내 배치"}, {" 코너 연습"}},
        {"내 배치 3", true, false, {}, {}},
        {"내 배치 3", false, true, {}, {}},
    };
    for (const Case& c : cases) {
        hud->place_layout_name = c.name;
        hud->placing = c.placing;
        // Ends a band left over from an earlier case, so the order of the cases does not matter.
        hud->band_t = 0;
        if (c.band) hud->show_band("배치를 불러왔어요", 1.5, "info");
        frame();
        draw();
        const DrawCommand* head = canvas.find_text("내 배치");
        SCOPED_TRACE(c.name);
        if (c.gold.empty()) {
            EXPECT_EQ(head, nullptr);
            continue;
        }
        ASSERT_NE(head, nullptr);
        expect_color(head->final_color(), AppColors::GOLD, "chip head");
        for (const std::string& s : c.fg) {
            const DrawCommand* t = canvas.find_text(s);
            ASSERT_NE(t, nullptr) << s;
            expect_color(t->final_color(), AppColors::FG, s);
        }
        // For the nameless layout " " the head must stand alone: a text starting with a space
        // would be an empty name drawn as a second part.
        if (c.fg.empty()) {
            for (const DrawCommand* d : canvas.of(DrawOp::TEXT))
                EXPECT_NE(d->text.substr(0, 1), " ") << d->text;
        }
    }
}

// A target ball under the right panel or off the canvas gets an edge chip pointing toward it; none while
// the menu is open.
TEST_F(HudDraw, EdgeChipsPointAtHiddenTargetBalls) {
    hud->target_balls = {1, 2};
    // Chips are recognised by their 3-unit border in the ball's colour, so the ball id serves as
    // index into BALL_COLORS.
    auto chips_of = [&](int id) {
        int n = 0;
        for (const DrawCommand* d : canvas.of(DrawOp::BOX))
            if (d->box.border == HudModel::BALL_COLORS[id] && d->box.border_width == 3) ++n;
        return n;
    };
    // Ball 1 at x 1700 lies under the right panel and ball 2 at x 700 lies in the open, so exactly
    // one chip is due.
    hud->target_screen = {{1, {1700, 300}}, {2, {700, 300}}};
    draw();
    EXPECT_EQ(chips_of(1), 1);
    EXPECT_EQ(chips_of(2), 0);
    // The chip lies in the free area, its arrow pointing right toward the ball.
    for (const DrawCommand* d : canvas.of(DrawOp::BOX)) {
        if (d->box.border == HudModel::BALL_COLORS[1] && d->box.border_width == 3) {
            EXPECT_LE(d->rect.right(), hud->panel_rect.x - 16 + 0.01f);
        }
    }
    bool arrow_right = false;
    for (const DrawCommand* d : canvas.of(DrawOp::POLYGON)) {
        // Point 0 is the arrow's tip and points 1 and 2 are its base, so the arrow points right
        // when the tip lies beyond the middle of the base. The flag starts false, so a missing
        // arrow fails too.
        if (d->color == HudModel::BALL_COLORS[1] && d->points.size() == 3) {
            const float cx = (d->points[1].x + d->points[2].x) / 2;
            arrow_right = d->points[0].x > cx;
        }
    }
    EXPECT_TRUE(arrow_right);

    hud->target_screen = {{2, {700, -50}}};  // off the canvas
    draw();
    EXPECT_EQ(chips_of(2), 1);
    // The ball stays hidden throughout, so the chip disappears because of the menu and then, with
    // the menu closed again, because of placing.
    hud->open_menu();
    draw();
    EXPECT_EQ(chips_of(2), 0);
    hud->close_menu();
    hud->placing = true;
    draw();
    EXPECT_EQ(chips_of(2), 0);
}

TEST_F(HudDraw, MenuLabelsAndLooks) {
    // These flags change the items: placing turns the ball entry into its stop form, and an active
    // system view adds the tick and the gold.
    hud->lesson = true;
    hud->system_view_on = true;
    hud->placing = true;
    frame();
    hud->open_menu();
    draw();
    struct Want {
        const char* text;
        Color ink;
    };
    for (const Want& w : std::vector<Want>{{"계속하기", AppColors::ACTION_FG},
                                           {"공 놓기 그만", AppColors::FG},
                                           {"시스템 보기 ✓", AppColors::GOLD},
                                           {"프로 샷", AppColors::FG},
                                           {"설정", AppColors::FG},
                                           {"나가기", AppColors::WARN}}) {
        const DrawCommand* t = canvas.find_text(w.text);
        ASSERT_NE(t, nullptr) << w.text;
        expect_color(t->final_color(), w.ink, w.text);
        EXPECT_TRUE(hud->menu_rect.has_point(t->center)) << w.text;
    }
    EXPECT_EQ(canvas.find_text("소리"), nullptr);
}

// Under the exit confirmation only the fire and menu buttons remain, with the tip face, the bars, the
// score, the clock and the aim value.
TEST_F(HudDraw, ExitConfirmationLeavesOnlyItsButtons) {
    draw();
    // Shows that the arrows do produce polylines in the normal state, which gives the count of
    // zero under the dialog its meaning.
    EXPECT_GT(canvas.count(DrawOp::POLYLINE), 0) << "the arrows' chevrons";
    hud->open_exit_confirm("경기를 끝내고 나갈까요?", "이번 판은 기록되지 않아요");
    draw();
    EXPECT_EQ(canvas.count(DrawOp::POLYLINE), 0);
    for (const char* s : {"경기를 끝내고 나갈까요?", "이번 판은 기록되지 않아요", "아니오 (계속)",
                          "예, 나가기", "치기", "0.0°"})
        EXPECT_NE(canvas.find_text(s), nullptr) << s;
    expect_color(canvas.find_text("이번 판은 기록되지 않아요")->final_color(), AppColors::MUTED,
                 "second line");
}

TEST_F(HudDraw, SuggestionPanelBusyAndWithRows) {
    hud->lesson = true;
    hud->suggest_open = true;
    hud->suggest_busy = true;
    // The progress is a fraction shown as a rounded percentage: 0.426 becomes "43%", where cutting
    // off the decimals would give 42.
    hud->suggest_progress = 0.426;
    hud->set_suggest("권장 샷 찾는 중…", {});
    frame();
    draw();
    for (const char* s : {"권장 샷 찾는 중…", "그만", "힘·당점·기울기를 바꿔 가며 미리 쳐 보는 중", "43%"})
        EXPECT_NE(canvas.find_text(s), nullptr) << s;
    EXPECT_EQ(canvas.find_text("닫기"), nullptr);

    hud->suggest_busy = false;
    // Rows are numbered from 1 and both their text lines keep the theme colours: the second row's
    // green does not reach its text. The lookup compares whole texts, so "쿠션 3번" does not count as
    // a "3" in the last check.
    hud->set_suggest(
        "권장 샷 2개 · 샷 88번 미리 쳐 봄 · 1.2초",
        {{{"두께 1/2 왼쪽", "쿠션 3번"}, {1.0f, 0.8f, 0.25f, 1}}, {{"두께 정면"}, {0.5f, 1.0f, 0.55f, 1}}});
    draw();
    for (const char* s : {"닫기", "두께 1/2 왼쪽", "쿠션 3번", "두께 정면", "1", "2"})
        EXPECT_NE(canvas.find_text(s), nullptr) << s;
    expect_color(canvas.find_text("쿠션 3번")->final_color(), AppColors::MUTED, "second line");
    expect_color(canvas.find_text("두께 정면")->final_color(), AppColors::FG, "first line");
    EXPECT_EQ(canvas.find_text("3"), nullptr) << "only two rows";
}

TEST_F(HudDraw, ControlLabelsFollowTheirFields) {
    // The aim is shown with one decimal, so 37.44 reads "37.4°".
    input.set_aim_deg(37.44);
    input.set_elevation(6.5);
    draw();
    expect_color(canvas.find_text("37.4°")->final_color(), AppColors::CREAM, "aim value");
    ASSERT_NE(canvas.find_text("6.5°"), nullptr);
    const DrawCommand* fire = canvas.find_text("치기");
    ASSERT_NE(fire, nullptr);
    // Compares font objects and not just names, so the label must use the very instance that
    // AppFonts hands out.
    EXPECT_EQ(fire->font, AppFonts::title().get());
    EXPECT_NEAR(fire->final_color().a, 1.0f, 1e-3);

    hud->enabled = false;
    draw();
    // Disabled controls stay on the screen and merely fade, the fire label further than the aim
    // value.
    EXPECT_NEAR(canvas.find_text("치기")->final_color().a, 0.35f, 1e-3);
    EXPECT_NEAR(canvas.find_text("37.4°")->final_color().a, 0.45f, 1e-3);

    hud->enabled = true;
    hud->break_open = true;
    // -1 means a break from the right, so the right-hand label is the chosen one.
    hud->break_side = -1;
    frame();
    draw();
    expect_color(canvas.find_text("오른쪽")->final_color(), AppColors::GOLD, "chosen side");
    expect_color(canvas.find_text("왼쪽")->final_color(), AppColors::FG, "other side");
    ASSERT_NE(canvas.find_text("초구"), nullptr);

    // The break choice is closed before the lesson state is set up, so the labels below are tested
    // without it. The frame that follows lays out the buttons for the new flags.
    hud->break_open = false;
    hud->lesson = true;
    hud->place_active = true;
    hud->undo_count = 3;
    frame();
    draw();
    ASSERT_NE(canvas.find_text("같은 배치로 다시"), nullptr);
    ASSERT_NE(canvas.find_text("3"), nullptr);
}

}  // namespace
