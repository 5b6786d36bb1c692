// Tooltips (shown after the pointer rests, owned by the nearest widget with one, hidden by a press, a
// move or the widget going away, kept on the canvas) and labels of coloured runs wrapped as one text.
#include <gtest/gtest.h>

#include "engine/font.h"
#include "engine/testing/widgets_fixture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_label.h"
#include "engine/widgets/tooltip.h"

namespace {

// The helpers feed pointer motion into the widget tree and read the tooltip back through
// Tooltip::of, so the tests see what the tree itself built and none makes a Tooltip of its own.
class Tooltips : public WidgetScene {
protected:
    void hover(Vec2f p) {
        // The motion is followed by one frame, so when hover returns, the old owner's tooltip has
        // had its chance to hide and the new rest is already one frame old.
        tree.inject(InputEvent::mouse_motion(p, {1, 0}));
        frame();
    }
    // Frames until the tooltip shows, at most `max`; the number of frames it took, -1 when it never did.
    int frames_until_shown(int max = 120) {
        // The check comes before the frame: 0 means the tooltip was already up at the call, and
        // one that appears only in the last frame still gives -1.
        for (int i = 0; i < max; ++i) {
            Tooltip* t = Tooltip::of(&tree);
            // Tooltip::of may give null here, which counts as not shown; the tests that use tip()
            // directly first make a widget with a tooltip.
            if (t && t->is_shown()) return i;
            frame();
        }
        return -1;
    }
    Tooltip* tip() { return Tooltip::of(&tree); }
};

TEST_F(Tooltips, ShowsAfterTheRestAndOnlyForTheOwnerUnderThePointer) {
    auto* b = add(std::make_unique<Button>("저장", "Save"));
    b->set_rect({100, 100, 200, 96});
    b->set_tooltip("지금 바로 저장해요");
    auto* panel = add(std::make_unique<Widget>("Tile"));
    panel->set_rect({400, 100, 300, 200});
    panel->set_tooltip("zu와 전적: 기록 없음");
    // A control without a tooltip inside a widget that has one: the widget's tooltip is shown.
    auto* inner = panel->add(std::make_unique<Widget>("Inner"));
    inner->set_rect({10, 10, 100, 50});
    auto* plain = add(std::make_unique<Button>("그냥", "Plain"));
    plain->set_rect({800, 100, 200, 96});
    frame();
    ASSERT_NE(tip(), nullptr) << "a widget with a tooltip makes the tree's tooltip layer";

    struct Case {
        Vec2f at;
        std::string shown;  // "" when none may show
    };
    // The point (690, 290) lies 10 units inside the panel's lower right corner at (700, 300) and
    // clear of the inner widget, so it tests the panel itself. (1500, 600) is over none of the
    // widgets added here.
    const std::vector<Case> cases = {
        {center(b), "지금 바로 저장해요"},
        {center(inner), "zu와 전적: 기록 없음"},
        {center(plain), ""},
        {{690, 290}, "zu와 전적: 기록 없음"},
        {{1500, 600}, ""},
    };
    // Each case comes from another owner (moving inside one owner keeps its tooltip).
    for (const auto& c : cases) {
        hover(c.at);
        const int n = frames_until_shown(90);
        if (c.shown.empty()) {
            // A tooltip left up from the case before would give 0, so -1 also proves that the
            // hover frame hid it.
            EXPECT_EQ(n, -1) << c.at.x << "," << c.at.y;
            continue;
        }
        // Not before the rest of DELAY seconds (the hover frame already counted one frame).
        ASSERT_GE(n, 0) << c.shown;
        // At 60 frames a second, n = 29 means 30 frames with the hover frame, or 0.5 s. The small
        // term absorbs rounding, and the upper bound below allows two frames of lateness.
        EXPECT_GE((n + 1) / 60.0, Tooltip::DELAY - 1e-6) << c.shown;
        EXPECT_LE((n + 1) / 60.0, Tooltip::DELAY + 2.0 / 60.0) << c.shown;
        EXPECT_EQ(tip()->shown_text(), c.shown);
        draw();
        EXPECT_NE(canvas.find_text(c.shown), nullptr) << canvas.all_text();
    }
}

TEST_F(Tooltips, HiddenByAPressAMoveOrTheWidgetGoingAway) {
    auto make = [&](const std::string& name, float x) {
        auto* b = add(std::make_unique<Button>(name, name));
        // Both buttons are 200 wide, at 100 to 300 and 400 to 600, so they never overlap and each
        // centre has one owner.
        b->set_rect({x, 100, 200, 96});
        b->set_tooltip(name + " 설명");
        return b;
    };
    Button* a = make("가", 100);
    Button* b = make("나", 400);
    frame();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool comes_back_on_rest;  // shows again when the pointer stays where it is
    };
    const std::vector<Case> cases = {
        {"press",
         [&] {
             // The release is sent as well, so the button is not left held down for the cases that
             // follow.
             tree.inject(InputEvent::mouse_button(center(a), MouseButton::LEFT, true));
             tree.inject(InputEvent::mouse_button(center(a), MouseButton::LEFT, false));
             frame();
         },
         false},
        {"key", [&] { key(Key::SPACE); }, false},
        {"tooltip emptied",
         [&] {
             a->set_tooltip("");
             frame();
         },
         false},
        {"hidden",
         [&] {
             a->hide();
             frame();
         },
         false},
    };
    for (const auto& c : cases) {
        // Some cases hide the button or empty its tooltip, so both are restored before each round.
        a->show();
        a->set_tooltip("가 설명");
        // Passing over the other button first changes the owner. Without it the pointer would
        // still be resting on the same widget, and the previous case's press or key could keep the
        // tooltip from showing.
        hover(center(b));
        hover(center(a));
        ASSERT_GE(frames_until_shown(), 0) << c.what;
        c.act();
        EXPECT_FALSE(tip()->is_shown()) << c.what;
        // The pointer stays still during these 60 frames, so a tooltip seen afterwards could only
        // have come back from resting on the same widget.
        frame(60);
        EXPECT_EQ(tip()->is_shown(), c.comes_back_on_rest) << c.what;
    }
    // Moving to another widget shows that one's tooltip after its own rest.
    a->show();
    a->set_tooltip("가 설명");
    hover(center(a));
    ASSERT_GE(frames_until_shown(), 0);
    hover(center(b));
    // Only the hover frame has run, so the first tooltip must vanish with the move itself, before
    // the second one's rest is over.
    EXPECT_FALSE(tip()->is_shown());
    ASSERT_GE(frames_until_shown(), 0);
    EXPECT_EQ(tip()->shown_text(), "나 설명");
    // Freed while shown: nothing is left pointing at it.
    b->queue_free();
    // queue_free defers the deletion, so frames must run before the tooltip can be seen to let go
    // of its target. The pointer b must not be used from here on.
    frame(2);
    EXPECT_FALSE(tip()->is_shown());
    EXPECT_EQ(tip()->target(), nullptr);
}

TEST_F(Tooltips, BoxStaysOnTheCanvasAndAboveEverything) {
    const std::string long_text =
        "아주 긴 설명은 여러 줄로 나뉘어야 하고 화면 가장자리에서도 밖으로 나가지 않아야 해요 "
        "그리고 상자는 다른 모든 것 위에 그려져요";
    auto* corner = add(std::make_unique<Button>("구석", "Corner"));
    // The button ends exactly at the canvas corner (1800 + 120 = 1920, 780 + 84 = 864). The
    // pointer then rests 10 and 9 units from the edges, where a box simply placed beyond it would
    // leave the canvas.
    corner->set_rect({1800, 780, 120, 84});
    corner->set_tooltip(long_text);
    frame();
    hover({1910, 855});
    ASSERT_GE(frames_until_shown(), 0);
    Tooltip* t = tip();
    const Rect2f r = t->rect();
    EXPECT_GE(r.x, Tooltip::EDGE);
    EXPECT_GE(r.y, Tooltip::EDGE);
    EXPECT_LE(r.x + r.w, 1920 - Tooltip::EDGE + 0.5f);
    EXPECT_LE(r.y + r.h, 864 - Tooltip::EDGE + 0.5f);
    EXPECT_GT(t->lines().size(), 1u);
    for (const auto& l : t->lines())
        EXPECT_LE(t->font()->measure(l, Tooltip::FONT_SIZE), Tooltip::MAX_W + 0.5f);
    // A control added later is still drawn under the tooltip.
    auto* later = add(std::make_unique<Button>("나중", "Later"));
    later->set_rect({0, 0, 1920, 864});
    // This button covers the whole canvas. If it took the pointer, the corner button would no
    // longer be the one hovered and its tooltip would go away.
    later->set_mouse_filter(MouseFilter::IGNORE);
    frame();
    draw();
    // The place in the command list is the drawing order, so a higher index is painted on top. -1
    // stands for text that was not drawn, which the asserts below rule out before the two are
    // compared.
    int later_at = -1, tip_at = -1;
    const auto& cmds = canvas.commands();
    for (int i = 0; i < static_cast<int>(cmds.size()); ++i) {
        if (cmds[i].op == DrawOp::TEXT && cmds[i].text == "나중") later_at = i;
        if (cmds[i].op == DrawOp::TEXT && cmds[i].text == t->lines().front()) tip_at = i;
    }
    ASSERT_GE(later_at, 0);
    ASSERT_GE(tip_at, 0);
    EXPECT_GT(tip_at, later_at);
}

class Rich : public WidgetScene {};

// The run each drawn character came from, checked against the source text character by character.
void expect_runs_kept(const RichLabel& l) {
    // The two lists run in parallel, one run index per code point: runs "zu" and "에게" give four
    // characters with indices 0, 0, 1, 1.
    std::u32string src;
    std::vector<int> src_run;
    for (size_t i = 0; i < l.runs().size(); ++i) {
        const std::u32string cps = Utf8::decode(l.runs()[i].text);
        src += cps;
        src_run.insert(src_run.end(), cps.size(), static_cast<int>(i));
    }
    // This position only moves forward, so pieces must come in source order. Blanks and line feeds
    // that wrapping dropped are stepped over; any other missing character stops the walk and fails
    // the match.
    size_t p = 0;
    for (const auto& pc : l.pieces()) {
        for (char32_t c : Utf8::decode(pc.text)) {
            while (p < src.size() && src[p] != c && (src[p] == U' ' || src[p] == U'\n')) ++p;
            // ASSERT leaves only this function, which therefore has to return void; the calling
            // test carries on with its own checks.
            ASSERT_LT(p, src.size()) << pc.text;
            EXPECT_EQ(src[p], c);
            EXPECT_EQ(src_run[p], pc.run) << "piece \"" << pc.text << "\"";
            // A run without a colour must yield pieces without one, so that the theme's colour can
            // still be applied when drawing.
            const std::optional<Color> want = l.runs()[static_cast<size_t>(pc.run)].color;
            EXPECT_EQ(pc.color.has_value(), want.has_value());
            if (want && pc.color) {
                EXPECT_EQ(pc.color->r, want->r);
            }
            ++p;
        }
    }
}

TEST_F(Rich, RunsWrapAsOneTextAndKeepTheirColours) {
    // The colours differ in red (0.95, 0.97 and 0.64), the one channel that expect_runs_kept
    // compares.
    const Color gold{0.95f, 0.79f, 0.3f, 1}, pink{0.97f, 0.66f, 0.82f, 1}, muted{0.64f, 0.68f, 0.73f, 1};
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        float width;
        int least_lines;
    };
    const std::vector<Case> cases = {
        {"name then message over several lines",
         {{"큐대장인", gold},
          {": ", muted},
          {"오늘 저녁에 한 판 어때요 세 쿠션 연습하고 싶어요", std::nullopt}},
         300,
         3},
        {"a run boundary inside a word stays on one line",
         {{"zu", pink}, {"에게", std::nullopt}, {" 물어봐요", muted}},
         1200,
         1},
        {"a word wider than the line is broken between characters",
         {{"아주아주아주긴별명이에요오오오", gold}, {" 안녕", std::nullopt}},
         160,
         2},
        {"explicit line feeds", {{"첫 줄\n", gold}, {"둘째 줄", std::nullopt}}, 1200, 2},
    };
    for (const auto& c : cases) {
        auto* l = add(std::make_unique<RichLabel>(c.runs, "R"));
        l->set_font_size(28);
        // Only the width matters for wrapping; the height is left at 0 because the label reports
        // the height it needs through minimum_size.
        l->set_size({c.width, 0});
        const Font* f = l->font();
        ASSERT_TRUE(f);
        EXPECT_GE(l->line_count(), c.least_lines) << c.what;
        for (const auto& line : l->lines())
            EXPECT_LE(f->measure(line, 28), c.width + 0.5f) << c.what << ": " << line;
        expect_runs_kept(*l);
        // Pieces of one line follow each other left to right.
        float last_x = -1;
        // No piece has line -1, so the first piece of each line skips the comparison, and x may
        // start again at the left after a break.
        int last_line = -1;
        for (const auto& pc : l->pieces()) {
            if (pc.line == last_line) {
                EXPECT_GT(pc.x, last_x) << c.what;
            }
            last_line = pc.line, last_x = pc.x;
        }
        EXPECT_NEAR(l->minimum_size().y, std::ceil(f->line_height(28) * static_cast<float>(l->line_count())),
                    1.0f)
            << c.what;
        l->queue_free();
        frame();
    }
}

TEST_F(Rich, DrawsEachPieceInItsRunsColourAndTheThemeColourForUnsetRuns) {
    const Color gold{0.95f, 0.79f, 0.3f, 1};
    auto* l = add(std::make_unique<RichLabel>(
        std::vector<TextRun>{{"별명", gold}, {": 안녕하세요", std::nullopt}}, "R"));
    l->set_font_size(28);
    // At this width both runs fit on one line, so each is drawn as one unbroken piece that
    // find_text can match.
    l->set_rect({0, 0, 800, 60});
    frame();
    draw();
    const DrawCommand* name = canvas.find_text("별명");
    const DrawCommand* body = canvas.find_text(": 안녕하세요");
    ASSERT_NE(name, nullptr) << canvas.all_text();
    ASSERT_NE(body, nullptr) << canvas.all_text();
    EXPECT_FLOAT_EQ(name->color.r, gold.r);
    EXPECT_FLOAT_EQ(body->color.r, l->theme().text.r);
    // The body starts where the name ends.
    EXPECT_NEAR(body->center.x, name->center.x + l->font()->measure("별명", 28), 1.0f);
    EXPECT_FLOAT_EQ(body->center.y, name->center.y);
}

}  // namespace
