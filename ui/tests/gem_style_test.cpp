// The gem button look drawn on the recording canvas: what each state puts down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/widgets/button.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"

namespace {
// Draws a gem style into one fixed rectangle and hands back the recorded boxes in drawing order.
// Each draw() clears the canvas first, so the tests read the returned pointers before they draw or
// clear again.
class GemDraw : public ::testing::Test {
protected:
    RecordingCanvas canvas;
    // The shorter side is 96, which gives the default corner radius of 48 and puts the middle
    // line, where the lower shade begins, at y = 248.
    const Rect2f r{100, 200, 300, 96};
    std::vector<const DrawCommand*> draw(const GemStyle& s) {
        canvas.clear();
        canvas.begin_frame({1920, 864});
        s.draw(canvas, r);
        return canvas.of(DrawOp::BOX);
    }
    // Compares alpha too, because dimmed colours differ from plain ones in nothing else. The
    // tolerance absorbs the rounding of lightened, darkened and faded colours.
    static bool near(Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
               std::abs(a.a - b.a) < 1e-4f;
    }
};

// The boxes are told apart by index alone: 0 is the body, 1 the lower shade, 2 and 3 the
// highlights, 4 the edge. A change to the drawing order in GemStyle breaks these checks even if
// the picture looks the same.
TEST_F(GemDraw, NormalButtonHasBodyShadeTwoHighlightsAndEdge) {
    auto boxes = draw(*AppButtons::style("normal"));
    ASSERT_EQ(boxes.size(), 5u);
    const auto& body = boxes[0]->box;
    EXPECT_EQ(boxes[0]->rect, r);
    EXPECT_TRUE(near(body.fill, AppColors::SURFACE_2));
    EXPECT_FLOAT_EQ(body.radius[0], 48);  // half the shorter side
    EXPECT_TRUE(near(body.shadow, AppColors::a(AppColors::BG, 0.65f)));
    EXPECT_EQ(body.shadow_offset, (Vec2f{0, 3}));
    // Lower shade: only the two lower corners are round.
    EXPECT_EQ(boxes[1]->rect, (Rect2f{100, 248, 300, 48}));
    EXPECT_FLOAT_EQ(boxes[1]->box.radius[CORNER_TL], 0);
    EXPECT_FLOAT_EQ(boxes[1]->box.radius[CORNER_BR], 48);
    // The edge comes last and has no fill, so it frames the layers beneath it without covering
    // them.
    const auto& edge = boxes[4]->box;
    EXPECT_FALSE(edge.has_fill());
    EXPECT_TRUE(near(edge.border, AppColors::LINE));
    EXPECT_FLOAT_EQ(edge.border_width, 2);
}

// One row of the look rules: the arguments for AppButtons::style and what the body (box 0) and the
// edge (box 4) must then look like.
struct StateCase {
    const char* name;
    const char* kind;
    bool selected, pressed, enabled;
    float body_y;    // where the body is drawn
    bool shadow;     // any shadow under the body
    // Read only when shadow is true; rows without a shadow leave it false.
    bool gold_glow;  // that shadow is the gold glow
    Color edge;      // edge colour (alpha included)
    float edge_w;
    float body_alpha;
};

// Selection turns the edge gold and widens it to at least 3: normal goes from 2 to 3, while felt
// stays at 4. Disabling multiplies alpha by 0.45 and removes every shadow, the glow included, yet
// a selected edge stays gold. Pressing shifts the boxes by 3 and removes the drop shadow but not
// the glow.
TEST_F(GemDraw, StatesFollowTheLookRules) {
    const Color gold = AppColors::GOLD;
    const std::vector<StateCase> cases = {
        {"warn selected glows gold, width 3", "warn", true, false, true, 200, true, true, gold, 3, 1},
        {"gold selected keeps width 3", "gold", true, false, true, 200, true, true, gold, 3, 1},
        {"felt selected keeps its width 4", "felt", true, false, true, 200, true, true, gold, 4, 1},
        {"warn plain edge", "warn", false, false, true, 200, true, false, AppColors::WARN, 3, 1},
        {"disabled: no shadow, 0.45 alpha", "action", false, false, false, 200, false, false,
         AppColors::a(AppColors::lighten(AppColors::ACTION, 0.3f), 0.45f), 2, 0.45f},
        {"disabled selected: still no glow", "normal", true, false, false, 200, false, false,
         AppColors::a(gold, 0.45f), 3, 0.45f},
        {"pressed: 3 lower, no drop shadow", "brass", false, true, true, 203, false, false,
         AppColors::BRASS_LO, 2, 1},
        {"pressed selected: lower and glowing", "normal", true, true, true, 203, true, true, gold, 3, 1},
        {"unknown kind looks normal", "no-such-kind", false, false, true, 200, true, false, AppColors::LINE,
         2, 1},
    };
    for (const auto& c : cases) {
        auto boxes = draw(*AppButtons::style(c.kind, c.selected, c.pressed, c.enabled));
        // A state changes colours, places and shadows but not the number of boxes, so index 4 is
        // the edge in each row.
        ASSERT_EQ(boxes.size(), 5u) << c.name;
        const auto& body = boxes[0]->box;
        EXPECT_FLOAT_EQ(boxes[0]->rect.y, c.body_y) << c.name;
        EXPECT_EQ(body.has_shadow(), c.shadow) << c.name;
        if (c.shadow) {
            // Both checks compare with the flag instead of expecting true, so a drop shadow must
            // fail both: it may be neither half-transparent gold nor centred under the body.
            EXPECT_EQ(near(body.shadow, AppColors::a(gold, 0.5f)), c.gold_glow) << c.name;
            EXPECT_EQ(body.shadow_offset == (Vec2f{0, 0}), c.gold_glow) << c.name;
        }
        EXPECT_FLOAT_EQ(body.fill.a, c.body_alpha) << c.name;
        EXPECT_TRUE(near(boxes[4]->box.border, c.edge)) << c.name;
        EXPECT_FLOAT_EQ(boxes[4]->box.border_width, c.edge_w) << c.name;
        // The edge has to move with the body, or a pressed button would come apart.
        EXPECT_FLOAT_EQ(boxes[4]->rect.y, c.body_y) << c.name;
        if (c.pressed) {
            // The expected fill starts from the unpressed style of the same kind. The pressed rows
            // are all enabled, so no dimming enters the comparison.
            Color want = AppColors::darken(AppButtons::style(c.kind)->base, 0.12f);
            EXPECT_TRUE(near(body.fill, want)) << c.name;
        }
    }
}

TEST_F(GemDraw, FocusRingDrawsOnlyARingOutsideTheRectangle) {
    auto boxes = draw(*AppButtons::focus_ring());
    // Five glow outlines and the ring itself make six boxes. The ring is drawn last, on top of its
    // glow.
    ASSERT_EQ(boxes.size(), 1u + GemStyle::GLOW_STEPS);
    const auto* ring = boxes.back();
    // Four units out on each side: {96, 196, 308, 104}. The radius below is still half of r's 96,
    // not half of the ring's 104.
    EXPECT_EQ(ring->rect, r.grow(4));
    EXPECT_TRUE(near(ring->box.border, AppColors::GOLD));
    EXPECT_FLOAT_EQ(ring->box.border_width, 3);
    EXPECT_FLOAT_EQ(ring->box.radius[0], 48);
    // Nothing is filled and nothing reaches inside the ring; the glow fades outward to 10 units beyond it.
    float prev_alpha = 1;
    // Starts at the ring and is replaced by any wider box, so after the loop it holds the
    // outermost glow outline.
    Rect2f outer = ring->rect;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = *boxes[i];
        EXPECT_FALSE(b.box.has_fill());
        EXPECT_FALSE(b.box.has_shadow());
        // The ring equals r.grow(4), so this also relies on encloses() accepting edges that
        // coincide.
        EXPECT_TRUE(b.rect.encloses(r.grow(4)));
        // Leaves out the last box, the ring, whose opaque gold would break the 0.45 limit meant
        // for the glow.
        if (i + 1 < boxes.size()) {
            EXPECT_LE(b.box.border.a, 0.45f);
            if (i > 0) {
                EXPECT_GT(b.box.border.a, prev_alpha);  // drawn outermost first, fading outward
            }
            prev_alpha = b.box.border.a;
        }
        if (b.rect.w > outer.w) outer = b.rect;
    }
    // The ring's 4 units plus 10 of glow: {86, 186, 328, 124}.
    EXPECT_EQ(outer, r.grow(14));
}

TEST_F(GemDraw, ExplicitRadiusAndSmallBoxesKeepHighlightsInside) {
    // Copied by value, so setting the radius touches only this local style.
    GemStyle s = *AppButtons::style("gold");
    s.radius = 10;
    auto boxes = draw(s);
    EXPECT_FLOAT_EQ(boxes[0]->box.radius[0], 10);
    // A tiny box: the inset is at least 3 units and the lower shade's radius never exceeds its height.
    canvas.clear();
    GemStyle t = *AppButtons::style("normal");
    // Half the shorter side is 5, and the lower shade is also 5 high, so its radius of 5 just
    // fits. The first highlight starts at x = 3, the smallest inset.
    t.draw(canvas, {0, 0, 20, 10});
    auto b = canvas.of(DrawOp::BOX);
    ASSERT_EQ(b.size(), 5u);
    EXPECT_FLOAT_EQ(b[1]->box.radius[CORNER_BR], 5);
    EXPECT_FLOAT_EQ(b[2]->rect.x, 3);
}

// Fixes each kind's resting look. The widths matter beyond this test, since the selected look is
// derived from them.
TEST(AppButtonsTest, KindsTable) {
    struct K {
        const char* kind;
        Color base, border;
        int w;
    };
    const std::vector<K> kinds = {
        {"normal", AppColors::SURFACE_2, AppColors::LINE, 2},
        {"action", AppColors::ACTION, AppColors::lighten(AppColors::ACTION, 0.3f), 2},
        {"warn", AppColors::SURFACE_2, AppColors::WARN, 3},
        {"daruv", AppColors::DARUV_BG, AppColors::DARUV, 2},
        {"gold", AppColors::SURFACE_2, AppColors::GOLD, 3},
        {"brass", AppColors::BRASS, AppColors::BRASS_LO, 2},
        {"felt", AppColors::FELT, AppColors::BRASS, 4},
        {"felt_gold", AppColors::FELT, AppColors::GOLD, 4},
    };
    for (const auto& k : kinds) {
        auto s = AppButtons::style(k.kind);
        EXPECT_EQ(s->base, k.base) << k.kind;
        EXPECT_EQ(s->border, k.border) << k.kind;
        EXPECT_EQ(s->border_w, k.w) << k.kind;
        // With only a kind given, the style is unselected, unpressed and enabled, so no flag may
        // be set.
        EXPECT_FALSE(s->glow || s->pressed || s->dim || s->ring_only) << k.kind;
    }
    // The flags are stored side by side and none clears another. Which one wins, such as dim over
    // glow, is settled when the style is drawn.
    auto d = AppButtons::style("warn", true, true, false);
    EXPECT_TRUE(d->glow && d->pressed && d->dim);
    EXPECT_EQ(d->content_offset(), (Vec2f{0, GemStyle::PRESS_DY}));
    auto m = d->margins();
    EXPECT_EQ(m[0], 20);
    EXPECT_EQ(m[1], 8);
}
TEST(AppButtonsTest, ApplyGivesAButtonItsStateLooks) {
    Button b("쏘기");
    AppButtons::apply(b, "action", true);
    // Gives null when the look is missing or is no GemStyle. The loop below asserts all five
    // states first, so the later checks can dereference the result.
    auto gem = [&](ButtonState s) { return dynamic_cast<const GemStyle*>(b.look(s)); };
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED,
                          ButtonState::HOVER_PRESSED, ButtonState::DISABLED})
        ASSERT_NE(gem(s), nullptr);
    EXPECT_EQ(gem(ButtonState::NORMAL)->base, AppColors::ACTION);
    EXPECT_TRUE(gem(ButtonState::NORMAL)->glow);
    EXPECT_FALSE(gem(ButtonState::HOVER)->pressed);
    EXPECT_TRUE(gem(ButtonState::PRESSED)->pressed && gem(ButtonState::HOVER_PRESSED)->pressed);
    // Disabled: dimmed and never selected.
    EXPECT_TRUE(gem(ButtonState::DISABLED)->dim);
    // The button was applied as selected, so this shows that the disabled look drops the
    // selection.
    EXPECT_FALSE(gem(ButtonState::DISABLED)->glow);
    auto* focus = dynamic_cast<const GemStyle*>(b.focus_look());
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->ring_only);
    EXPECT_EQ(b.text_color(ButtonState::NORMAL), AppColors::ACTION_FG);
    EXPECT_FLOAT_EQ(b.text_color(ButtonState::DISABLED).a, 0.6f);
    // The pressed label moves down with the body.
    EXPECT_FLOAT_EQ(b.look(ButtonState::PRESSED)->content_rect({0, 0, 200, 96}).y, 8 + GemStyle::PRESS_DY);
}
}  // namespace
