// carom-gallery --shot: the written PNG shows each gem button's fill at its centre and its label's text
// pixels, and every code point the page draws comes from some font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/gl_canvas.h"
#include "engine/gl_render_target.h"
#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/popup_menu.h"
#include "engine/widgets/scroll_area.h"
#include "ui/app_buttons.h"
#include "ui/app_colors.h"
#include "ui/gallery/gallery_scene.h"
#include "ui/ui_theme.h"

namespace {
namespace fs = std::filesystem;

// Runs the gallery program to get real PNG files, and also builds the same pages in this process
// to learn where things should be. The GalleryShot suite makes one picture of the kit page; its
// tests compare the pixels with colours worked out from the button styles, at places taken from a
// Layout of the same page. Other tests draw into a recording canvas or an offscreen GL canvas to
// check texts, widget states and glyphs. The pages must be stepped before their rectangles or
// states are read.
std::string out_dir() {
    fs::path p = fs::temp_directory_path() / ("carom_gallery_test_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
}

// Only stdout is dropped, so error output still shows in the test log. A run that did not exit
// normally gives -1, which also counts as a failure where a test only wants "not 0".
int run_gallery(const std::string& args) {
    std::string cmd = std::string(CAROM_GALLERY_EXE) + " " + args + " > /dev/null";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The source's own alpha is set to 1 first, so that a alone decides the mix: 0 keeps dst and 1
// gives src.
Color over(Color dst, Color src, float a) { return dst.lerp(src.with_alpha(1), a); }

// The largest difference of the three colour channels; alpha is ignored.
float diff(Color a, Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// The kit page laid out headless at a canvas size, as the program lays it out.
struct Layout {
    SceneTree tree;
    Widget* page = nullptr;
    explicit Layout(Vec2f canvas) {
        (void)canvas;
        UiTheme::install();
        // The tree owns the page, so the pointer is good only as long as this Layout lives.
        page = static_cast<Widget*>(tree.set_current_scene(GalleryScene::kit_page()));
        // The step lets the scene start up and the layout pass then places the children, so that
        // global_rect() and label_rect() can be used right after construction.
        tree.step(1.0 / 60);
        Container::layout_tree(page);
    }
};

class GalleryShot : public ::testing::Test {
protected:
    // The program runs once for the whole suite, and the tests share its picture. Each test that
    // reads the file checks rc first, so a failed run is reported as such and not as wrong pixels.
    static void SetUpTestSuite() {
        dir = out_dir();
        png = dir + "/kit.png";
        rc = run_gallery("--shot " + png);
    }
    static void TearDownTestSuite() {
        // With an error code, a failed removal is ignored instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static inline std::string dir, png;
    static inline int rc = -1;
};

TEST_F(GalleryShot, WritesThePngAtTheWindowSize) {
    ASSERT_EQ(rc, 0);
    Image img = Image::load(png);
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img.width(), 1920);
    EXPECT_EQ(img.height(), 864);
}

TEST_F(GalleryShot, EachButtonShowsItsFillAndItsLabel) {
    ASSERT_EQ(rc, 0);
    Image img = Image::load(png);
    ASSERT_FALSE(img.empty());
    Layout lay({1920, 864});
    const Color bg = AppColors::BG;
    int checked = 0;
    for (auto kind : AppButtons::KINDS) {
        for (int s = 0; s < GemSample::STATE_COUNT; ++s) {
            std::string name = "gem_" + std::string(kind) + "_" + GemSample::state_id(s);
            auto* g = lay.page->find<GemSample>(name);
            ASSERT_NE(g, nullptr) << name;
            auto st = AppButtons::style(kind, s == GemSample::SELECTED, s == GemSample::PRESSED,
                                        s != GemSample::DISABLED);
            Rect2f r = g->global_rect();
            // The button's rectangle does not include the shift of the pressed look, so the sample
            // point has to be moved down with the drawn fill.
            if (st->pressed) r.y += GemStyle::PRESS_DY;
            // The fill at the centre column, above the label: body, then the two highlights.
            float a = st->dim ? 0.45f : 1.0f;
            // A pressed body is darkened by 12 %, but the highlight colour is still made from the
            // plain base colour.
            Color base = st->pressed ? AppColors::darken(st->base, 0.12f) : st->base;
            Color h = AppColors::lighten(st->base, 0.35f);
            // The layers are mixed from the bottom up, each over the result before it, and a dim
            // button fades all three: its first highlight counts 0.11 * 0.45, about 0.05.
            Color want = over(over(over(bg, base, a), h, (st->pressed ? 0.06f : 0.11f) * a), h,
                              (st->pressed ? 0.05f : 0.09f) * a);
            // One fifth of the height from the top is still fill; the middle could hit a letter of
            // the label.
            int px = static_cast<int>(r.center().x), py = static_cast<int>(r.y + 0.2f * r.h);
            Color got = img.pixel(px, py);
            EXPECT_LT(diff(got, want), 0.035f)
                << name << " at " << px << "," << py << " got " << got.r << "," << got.g << "," << got.b
                << " want " << want.r << "," << want.g << "," << want.b;
            // Text pixels inside the label area: much nearer the text colour than the fill.
            Rect2f lr = g->label_rect();
            Vec2f o = g->global_rect().position();
            Color ink = AppButtons::text_color(kind);
            // On a disabled button the text is itself mixed into the fill, so the colour to look
            // for is 60 % ink over the expected fill.
            if (st->dim) ink = over(want, ink, 0.6f);
            int ink_px = 0;
            // A pixel counts as text when it is less than half as far from the ink as from the
            // fill: at 0.6 from the fill, it must be within 0.3 of the ink. This takes in partly
            // covered edge pixels near the ink colour.
            for (int y = static_cast<int>(o.y + lr.y); y < static_cast<int>(o.y + lr.y + lr.h); ++y)
                for (int x = static_cast<int>(o.x + lr.x); x < static_cast<int>(o.x + lr.x + lr.w); ++x)
                    if (diff(img.pixel(x, y), ink) < 0.5f * diff(img.pixel(x, y), want)) ++ink_px;
            EXPECT_GT(ink_px, 30) << name;
            ++checked;
        }
    }
    // The total makes sure that the loops really went over every kind and state.
    EXPECT_EQ(checked, 40);
}

TEST_F(GalleryShot, EveryDrawnCodePointHasAGlyph) {
    Layout lay({1920, 864});
    RecordingCanvas canvas;
    canvas.begin_frame({1920, 864});
    lay.tree.draw(canvas);
    int texts = 0;
    for (const auto* c : canvas.of(DrawOp::TEXT)) {
        ASSERT_NE(c->font, nullptr);
        EXPECT_TRUE(c->font->missing(c->text).empty()) << c->text;
        ++texts;
    }
    // Without a minimum, a page that drew no text would pass the loop above.
    EXPECT_GT(texts, 50);
    EXPECT_NE(canvas.find_text("…", false), nullptr);  // the long title is cut
}

TEST(GalleryArgs, SizeAndFailures) {
    // The folder has the same path as the suite's, since both are named by the process id; it is
    // made again here if the suite has already removed it.
    std::string dir = out_dir();
    EXPECT_EQ(run_gallery("--shot=" + dir + "/small.png --size=960x600"), 0);
    Image img = Image::load(dir + "/small.png");
    EXPECT_EQ(img.width(), 960);
    EXPECT_EQ(img.height(), 600);
    EXPECT_EQ(run_gallery("--widgets --shot " + dir + "/widgets.png"), 0);
    EXPECT_TRUE(fs::exists(dir + "/widgets.png"));
    // The two failing runs need only some status other than 0: one cannot write its file, the
    // other cannot read its size.
    EXPECT_NE(run_gallery("--shot=/nonexistent-dir/x.png"), 0);
    EXPECT_NE(run_gallery("--shot=" + dir + "/y.png --size=huge"), 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// The widgets form reaches the states the picture is meant to show.
TEST(GalleryWidgets, FormShowsEveryState) {
    UiTheme::install();
    SceneTree tree;
    auto* page = static_cast<Widget*>(tree.set_current_scene(GalleryScene::widgets_page()));
    tree.step(1.0 / 60);
    // The stages follow the same rhythm as the program's Primer, with two steps between them, and
    // a last step lets the second take effect before anything is read.
    GalleryScene::prime_widgets(tree, *page, 0);
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
    GalleryScene::prime_widgets(tree, *page, 1);
    tree.step(1.0 / 60);
    auto* pressed = page->find<Button>("btn_pressed");
    ASSERT_NE(pressed, nullptr);
    EXPECT_TRUE(pressed->is_down());
    EXPECT_EQ(page->find<Button>("btn_disabled")->state(), ButtonState::DISABLED);
    auto* nick = page->find<LineEdit>("nick");
    EXPECT_EQ(nick->text(), "당구왕");
    // The field shows one syllable more than text() holds, so what is on display is not yet part
    // of the value.
    EXPECT_EQ(nick->display_text(), "당구왕주");
    EXPECT_EQ(tree.focus_owner(), nick);
    auto* pw = page->find<LineEdit>("login_pw");
    EXPECT_TRUE(pw->masked());
    EXPECT_EQ(pw->display_text().find("billiard"), std::string::npos);
    EXPECT_TRUE(page->find<PopupMenu>("PersonMenu")->is_open());
    EXPECT_TRUE(page->find<ConfirmDialog>("Confirm")->is_open());
    auto* list = page->find<ScrollArea>("RoomList");
    EXPECT_GT(list->scroll(), 0);
    EXPECT_EQ(list->content()->child_count(), 40);
    RecordingCanvas canvas;
    canvas.begin_frame({1920, 864});
    tree.draw(canvas);
    for (const auto* c : canvas.of(DrawOp::TEXT)) EXPECT_TRUE(c->font->missing(c->text).empty()) << c->text;
    // This looks through the text of the whole drawn page, so the password must not show up
    // outside its own field either.
    EXPECT_EQ(canvas.all_text().find("billiard"), std::string::npos);
}
// Both pages drawn by the GL canvas: no glyph fell through the whole font chain.
TEST(GalleryGl, NoGlyphIsMissingOnEitherPage) {
    // The GL context has to exist before the canvas and the target are set up. Declared first, it
    // is also destroyed last, after the objects that use it.
    auto gl = OffscreenGl::create();
    ASSERT_TRUE(gl);
    GlCanvas canvas;
    RenderTarget rt;
    ASSERT_TRUE(canvas.init());
    ASSERT_TRUE(rt.create(1920, 864));
    canvas.set_target(rt);
    UiTheme::install();
    for (bool widgets : {false, true}) {
        SceneTree tree;
        auto* page = static_cast<Widget*>(
            tree.set_current_scene(widgets ? GalleryScene::widgets_page() : GalleryScene::kit_page()));
        tree.step(1.0 / 60);
        if (widgets) GalleryScene::prime_widgets(tree, *page, 0);
        tree.step(1.0 / 60);
        canvas.begin_frame({1920, 864});
        tree.draw(canvas);
        canvas.end_frame();
        EXPECT_EQ(canvas.missing_glyphs(), 0) << (widgets ? "widgets" : "kit");
        // A minimum of vertices shows that the page was really drawn, as an empty frame would have
        // no missing glyphs either.
        EXPECT_GT(canvas.vertices(), 1000);
    }
}
}  // namespace
