// The recording canvas and the geometry the GL canvas builds on: state stacks recorded with each command,
// the tree's transforms and modulate on the way down, polygon triangulation and dash splitting.
#include "engine/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/control.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "engine/tessellate.h"

namespace {

TEST(RecordingCanvas, CommandsCarryTheTransformClipAndModulateInEffect) {
    RecordingCanvas c;
    c.begin_frame({1920, 864});
    c.push_transform(Transform2D::translation({100, 50}));
    c.push_modulate({1, 1, 1, 0.5f});
    // The clip is given in local coordinates, so the translation in effect moves it: {0, 0, 200,
    // 100} is recorded as {100, 50, 200, 100}.
    c.push_clip({0, 0, 200, 100});
    c.draw_box({10, 10, 50, 20}, BoxStyle::filled({1, 0, 0, 1}, 6));
    c.pop_clip();
    c.pop_modulate();
    c.draw_circle({0, 0}, 5, {0, 1, 0, 1});
    c.pop_transform();
    c.pop_transform();  // one pop too many is harmless
    // Drawn after the surplus pop to show that the stack bottoms out at the identity: {0, 0} must
    // still map to {0, 0}.
    c.draw_line({0, 0}, {1, 1}, {0, 0, 1, 1}, 2);
    ASSERT_EQ(c.commands().size(), 3u);
    const DrawCommand& box = c.commands()[0];
    EXPECT_EQ(box.op, DrawOp::BOX);
    EXPECT_TRUE(box.clipped);
    EXPECT_EQ(box.clip, (Rect2f{100, 50, 200, 100}));
    EXPECT_FLOAT_EQ(box.final_color().a, 0.5f);
    // The translation is added to the local corner: 10 + 100 and 10 + 50 give 110, 60, with the
    // size unchanged.
    EXPECT_EQ(box.canvas_bounds(), (Rect2f{110, 60, 50, 20}));
    EXPECT_FLOAT_EQ(box.box.radius[CORNER_BR], 6);
    const DrawCommand& circle = c.commands()[1];
    // The circle was drawn after the clip and modulate pops but before the transform pop, so it
    // carries only the translation. Popping one stack must not disturb the others.
    EXPECT_FALSE(circle.clipped);
    EXPECT_FLOAT_EQ(circle.final_color().a, 1);
    EXPECT_EQ(circle.xform.apply({0, 0}), (Vec2f{100, 50}));
    EXPECT_EQ(c.commands()[2].xform.apply({0, 0}), (Vec2f{0, 0}));
    // A new frame starts empty with fresh stacks.
    c.begin_frame({1920, 864});
    EXPECT_TRUE(c.commands().empty());
    EXPECT_FALSE(c.has_clip());
}

TEST(RecordingCanvas, NestedClipsIntersect) {
    RecordingCanvas c;
    c.begin_frame({100, 100});
    c.push_clip({0, 0, 60, 60});
    c.push_clip({40, 40, 60, 60});
    // On each axis the spans 0..60 and 40..100 overlap in 40..60, hence a 20 x 20 rect. The pop
    // below must bring back the outer clip, not drop clipping altogether.
    EXPECT_EQ(c.clip_rect(), (Rect2f{40, 40, 20, 20}));
    c.pop_clip();
    EXPECT_EQ(c.clip_rect(), (Rect2f{0, 0, 60, 60}));
}

// Draws a box of its own colour; used to check what the tree hands the canvas.
class Swatch : public Control {
public:
    Color color;
    Swatch(std::string n, Color c) : Control(std::move(n)), color(c) {}
    // The box starts at the local origin, so its place on the canvas comes wholly from the
    // transforms the tree pushes.
    void draw(Canvas& c) override { c.draw_box({0, 0, size().x, size().y}, BoxStyle::filled(color)); }
};

TEST(TreeDrawing, TransformsModulateAndClipFlowDownTheTree) {
    SceneTree tree;
    auto panel = std::make_unique<Swatch>("Panel", Color{0, 0, 1, 1});
    panel->set_rect({100, 100, 300, 200});
    panel->set_modulate({1, 1, 1, 0.5f});
    panel->set_clip_contents(true);
    Swatch* p = static_cast<Swatch*>(tree.set_current_scene(std::move(panel)));
    auto child = std::make_unique<Swatch>("Child", Color{1, 0, 0, 1});
    child->set_rect({10, 20, 50, 50});
    child->set_self_modulate({1, 1, 1, 0.5f});
    Swatch* ch = p->add(std::move(child));
    auto grand = std::make_unique<Swatch>("Grand", Color{0, 1, 0, 1});
    grand->set_rect({5, 5, 10, 10});
    ch->add(std::move(grand));
    RecordingCanvas c;
    c.begin_frame(tree.canvas_size());
    tree.draw(c);
    auto boxes = c.of(DrawOp::BOX);
    // The indices below rely on parents being drawn before their children: panel, child,
    // grandchild.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->canvas_bounds(), (Rect2f{100, 100, 300, 200}));
    // Offsets add up on the way down: 100 + 10 and 100 + 20 here, then 5 more on each axis for the
    // grandchild.
    EXPECT_EQ(boxes[1]->canvas_bounds(), (Rect2f{110, 120, 50, 50}));
    EXPECT_EQ(boxes[2]->canvas_bounds(), (Rect2f{115, 125, 10, 10}));
    // modulate tints the subtree, self_modulate only the item itself.
    EXPECT_FLOAT_EQ(boxes[0]->final_color().a, 0.5f);
    // The child has the panel's 0.5 times its own self_modulate 0.5, so 0.25. The grandchild is
    // back at 0.5 because self_modulate is not inherited.
    EXPECT_FLOAT_EQ(boxes[1]->final_color().a, 0.25f);
    EXPECT_FLOAT_EQ(boxes[2]->final_color().a, 0.5f);
    // clip_contents clips the children, and the panel itself.
    for (auto* b : boxes) {
        EXPECT_TRUE(b->clipped);
        EXPECT_EQ(b->clip, (Rect2f{100, 100, 300, 200}));
    }
    // global_rect agrees with what was drawn.
    EXPECT_EQ(ch->global_rect(), (Rect2f{110, 120, 50, 50}));
}

TEST(TreeDrawing, TopLevelItemsIgnoreTheirParentsTransform) {
    SceneTree tree;
    auto panel = std::make_unique<Swatch>("Panel", Color{0, 0, 1, 1});
    panel->set_rect({500, 500, 10, 10});
    Swatch* p = static_cast<Swatch*>(tree.set_current_scene(std::move(panel)));
    auto pop = std::make_unique<Swatch>("Popup", Color{1, 0, 0, 1});
    pop->set_rect({20, 30, 40, 40});
    pop->set_top_level(true);
    Swatch* popup = p->add(std::move(pop));
    RecordingCanvas c;
    c.begin_frame(tree.canvas_size());
    tree.draw(c);
    // Index 1 is the popup, as the panel draws first. Had the parent's offset applied, the box
    // would sit at 520, 530.
    EXPECT_EQ(c.of(DrawOp::BOX)[1]->canvas_bounds(), (Rect2f{20, 30, 40, 40}));
    EXPECT_EQ(popup->global_rect(), (Rect2f{20, 30, 40, 40}));
    // The point lies in the popup but far outside its parent at 500, 500, so picking must use the
    // same top-level position as drawing and must not be limited to the parent's rect.
    EXPECT_EQ(tree.control_at({30, 40}), popup);
}

TEST(RecordingCanvas, TextIsRecordedWithItsMeasuredAdvance) {
    auto font = Font::default_font();
    if (!font) GTEST_SKIP() << "no fonts";
    RecordingCanvas c;
    c.begin_frame({1920, 864});
    float w = c.draw_text(*font, {10, 40}, "닫기 ✕", 24, {1, 1, 1, 1});
    c.draw_text_cut(*font, {10, 80}, "아주 아주 아주 아주 긴 글", 24, 100, {1, 1, 1, 1});
    EXPECT_FLOAT_EQ(w, font->measure("닫기 ✕", 24));
    ASSERT_NE(c.find_text("닫기 ✕"), nullptr);
    // Only the cut string can contain the ellipsis, since the first text was drawn whole; its
    // recorded advance must fit the limit of 100, ellipsis included.
    const DrawCommand* cut = c.find_text("\xE2\x80\xA6", false);
    ASSERT_NE(cut, nullptr);
    EXPECT_LE(cut->advance, 100);
    EXPECT_EQ(c.all_text().find("닫기"), 0u);
}

// Sums half the absolute cross product of two edges per index triple, so triangle winding does not
// matter. A gap lowers the sum and an overlap raises it, which is why comparing it with the
// polygon's area tests coverage. The i + 2 bound makes an empty list give 0.
float tri_area(const std::vector<Vec2f>& p, const std::vector<int>& idx) {
    float a = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Vec2f u = p[idx[i + 1]] - p[idx[i]], v = p[idx[i + 2]] - p[idx[i]];
        a += std::fabs(u.cross(v)) * 0.5f;
    }
    return a;
}

TEST(Tessellate, TriangulationCoversConvexAndConcavePolygonsExactly) {
    struct Case {
        const char* what;
        std::vector<Vec2f> poly;
        float area;
    };
    // The areas follow from simple shapes: the L is 20 x 10 plus 10 x 10 = 300, and the arrow is a
    // triangle of 50 less a notch of 10 x 3 / 2 = 15, so 35. The star uses the absolute signed
    // area because the sign depends on winding.
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {"square other winding", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100},
        {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 300},
        {"arrow (concave)", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}, 35},
        {"star",
         {{50, 0}, {61, 35}, {98, 35}, {68, 57}, {79, 91}, {50, 70}, {21, 91}, {32, 57}, {2, 35}, {39, 35}},
         std::fabs(Tess::signed_area({{50, 0},
                                      {61, 35},
                                      {98, 35},
                                      {68, 57},
                                      {79, 91},
                                      {50, 70},
                                      {21, 91},
                                      {32, 57},
                                      {2, 35},
                                      {39, 35}}))},
        {"closing point repeated", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 100},
        {"collinear point on an edge", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
    };
    for (auto& c : cases) {
        auto idx = Tess::triangulate(c.poly);
        EXPECT_EQ(idx.size() % 3, 0u) << c.what;
        EXPECT_NEAR(tri_area(c.poly, idx), c.area, 1e-3) << c.what;
    }
    // Fewer than three points, or points all on one line, enclose nothing and must give an empty
    // list rather than flat triangles.
    EXPECT_TRUE(Tess::triangulate({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(Tess::triangulate({{0, 0}, {1, 1}, {2, 2}}).empty());  // no area
}

TEST(Tessellate, DashesRunOnAcrossCorners) {
    // An L of 10 + 10 units with dash 4, gap 2: dashes [0,4] [6,10] [12,16] [18,20].
    auto d = Tess::dashes({{0, 0}, {10, 0}, {10, 10}}, 4, 2);
    ASSERT_EQ(d.size(), 4u);
    auto len = [](const std::vector<Vec2f>& p) {
        float l = 0;
        for (size_t i = 1; i < p.size(); ++i) l += (p[i] - p[i - 1]).length();
        return l;
    };
    EXPECT_NEAR(len(d[0]), 4, 1e-4);
    EXPECT_NEAR(len(d[1]), 4, 1e-4);
    // This dash ends at distance 10, exactly on the corner, and must not gain a duplicate point
    // there.
    EXPECT_EQ(d[1].size(), 2u);
    // The pattern carries on past the corner instead of restarting: this dash begins 2 units down
    // the second edge, at distance 12.
    EXPECT_NEAR(len(d[2]), 4, 1e-4);
    // The last dash starts at 18 and the path ends at 20, so it is cut to 2 instead of being
    // dropped.
    EXPECT_NEAR(len(d[3]), 2, 1e-4);
    // A dash that spans the corner keeps the corner point.
    auto e = Tess::dashes({{0, 0}, {10, 0}, {10, 10}}, 12, 100);
    ASSERT_EQ(e.size(), 1u);
    // The dash covers the whole first edge and 2 units of the second: {0, 0}, {10, 0}, {10, 2}.
    // Without the middle point it would be drawn as a straight shortcut.
    EXPECT_EQ(e[0].size(), 3u);
    EXPECT_NEAR(len(e[0]), 12, 1e-4);
    // A single point has no length to dash, and a zero dash length likewise yields no dashes.
    EXPECT_TRUE(Tess::dashes({{0, 0}}, 4, 2).empty());
    EXPECT_TRUE(Tess::dashes({{0, 0}, {1, 0}}, 0, 2).empty());
}

TEST(Tessellate, ArcPointsFollowTheRadiusAndEndExactly) {
    auto small = Tess::arc_points({0, 0}, 5, 0, 3.14159265f);
    auto big = Tess::arc_points({0, 0}, 500, 0, 3.14159265f);
    // The point count must grow with the radius, or large arcs would show visible corners.
    EXPECT_GT(big.size(), small.size());
    // Half a turn from {500, 0} ends at {-500, 0}; the last point has to land on the end angle,
    // not stop a step short.
    EXPECT_NEAR(big.back().x, -500, 1e-2);
    EXPECT_NEAR(big.back().y, 0, 1e-2);
    for (auto& p : big) EXPECT_NEAR(p.length(), 500, 1e-2);
}

}  // namespace
