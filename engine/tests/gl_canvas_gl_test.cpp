// The GL canvas drawn into off-screen render targets and read back: box fill, border, corner radius,
// shadows and glows, circles, lines, concave polygons, clipping, modulate, textures, text from the glyph
// atlas (Hangul, symbol fallback and colour emoji), float targets, shader failure fallback and PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/canvas_item.h"
#include "engine/font.h"
#include "engine/gl_canvas.h"
#include "engine/gl_glyph_atlas.h"
#include "engine/gl_render_target.h"
#include "engine/gl_shader.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"

// The GL driver keeps a few allocations past exit, inside a module it has already unloaded, so a leak
// check of this program (all of the engine's GL tests) reports the driver's memory rather than ours (the
// engine's own leaks are checked by the headless tests). Only read by sanitizer builds.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

const Color BLACK{0, 0, 0, 1}, RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1}, WHITE{1, 1, 1, 1};

bool near(Color a, Color b, float tol = 0.02f) {
    return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
           std::fabs(a.a - b.a) <= tol;
}

std::string str(Color c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.3f %.3f %.3f %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}

class GlCanvasTest : public ::testing::Test {
protected:
    static std::unique_ptr<OffscreenGl> gl;
    static void SetUpTestSuite() { gl = OffscreenGl::create(); }
    static void TearDownTestSuite() { gl.reset(); }

    GlCanvas canvas;
    RenderTarget rt;
    void SetUp() override {
        ASSERT_TRUE(gl)
            << "no offscreen OpenGL 3.3 context (run under xvfb-run or SDL_VIDEODRIVER=offscreen)";
        ASSERT_TRUE(canvas.init());
    }
    // Starts a frame on a fresh w x h RGBA8 target cleared to black.
    void begin(int w = 200, int h = 200, TexFormat f = TexFormat::RGBA8) {
        ASSERT_TRUE(rt.create(w, h, f));
        canvas.set_target(rt);
        canvas.begin_frame({static_cast<float>(w), static_cast<float>(h)}, BLACK);
    }
    Image finish() {
        canvas.end_frame();
        return rt.read_pixels();
    }
};
std::unique_ptr<OffscreenGl> GlCanvasTest::gl;

struct Probe {
    const char* what;
    int x, y;
    Color want;
};

void check(const Image& img, std::initializer_list<Probe> probes, float tol = 0.02f) {
    for (auto& p : probes)
        EXPECT_TRUE(near(img.pixel(p.x, p.y), p.want, tol))
            << p.what << " at (" << p.x << "," << p.y << "): " << str(img.pixel(p.x, p.y)) << " want "
            << str(p.want);
}

TEST_F(GlCanvasTest, RoundedBoxWithBorderPerCornerRadius) {
    begin();
    BoxStyle s = BoxStyle::filled(RED);
    s.set_border(GREEN, 4);
    s.set_radii(30, 0, 0, 0);  // only the top-left corner is round
    canvas.draw_box({50, 50, 100, 60}, s);
    Image img = finish();
    check(img, {
                   {"fill at the centre", 100, 80, RED},
                   {"border on the left edge", 51, 90, GREEN},
                   {"border on the bottom edge", 100, 108, GREEN},
                   {"outside the round top-left corner", 52, 52, BLACK},
                   {"square top-right corner is filled (border)", 148, 51, GREEN},
                   {"outside the box", 40, 80, BLACK},
                   {"outside below", 100, 115, BLACK},
               });
}

TEST_F(GlCanvasTest, AntiAliasedEdgesBlendAndHardEdgesDoNot) {
    begin();
    BoxStyle soft = BoxStyle::filled(WHITE, 40);
    canvas.draw_box({20, 20, 80, 80}, soft);
    BoxStyle hard = BoxStyle::filled(WHITE, 40);
    hard.antialias = false;
    canvas.draw_box({110, 20, 80, 80}, hard);
    Image img = finish();
    // On the circle's rim some pixels are partly covered with anti-aliasing and none without.
    int soft_partial = 0, hard_partial = 0;
    for (int y = 20; y < 100; ++y)
        for (int x = 0; x < 80; ++x) {
            float a = img.pixel(20 + x, y).r, b = img.pixel(110 + x, y).r;
            soft_partial += a > 0.1f && a < 0.9f;
            hard_partial += b > 0.1f && b < 0.9f;
        }
    EXPECT_GT(soft_partial, 50);
    EXPECT_EQ(hard_partial, 0);
}

TEST_F(GlCanvasTest, ShadowFallsBelowAndGlowSpreadsAllRound) {
    begin(300, 200);
    BoxStyle shadow = BoxStyle::filled(RED, 10);
    shadow.set_shadow({1, 1, 1, 1}, 10, {0, 6});
    canvas.draw_box({30, 60, 80, 60}, shadow);
    BoxStyle glow = BoxStyle::filled(RED, 10);
    glow.set_shadow({1, 1, 0, 1}, 12, {0, 0});
    canvas.draw_box({180, 60, 80, 60}, glow);
    Image img = finish();
    // Shadow: 4 units below the box is lit, 4 units above is not (it is offset 6 down).
    EXPECT_GT(img.pixel(70, 124).r, 0.2f) << str(img.pixel(70, 124));
    EXPECT_LT(img.pixel(70, 56).r, 0.1f) << str(img.pixel(70, 56));
    // Glow: lit on every side, fading with distance, gone past its spread.
    for (auto [x, y] : {std::pair{220, 55}, {220, 125}, {175, 90}, {265, 90}})
        EXPECT_GT(img.pixel(x, y).g, 0.2f);
    EXPECT_GT(img.pixel(220, 56).g, img.pixel(220, 52).g);
    EXPECT_LT(img.pixel(220, 45).g, 0.02f);
    // The body is drawn over its own shadow.
    EXPECT_TRUE(near(img.pixel(220, 90), RED));
}

TEST_F(GlCanvasTest, RingWithAGlowStaysClearInside) {
    begin();
    BoxStyle ring = BoxStyle::outline({1, 1, 0, 1}, 3, 20);
    ring.set_shadow({1, 1, 0, 0.45f}, 10);
    canvas.draw_box({50, 50, 100, 100}, ring);
    Image img = finish();
    check(img, {{"inside the ring", 100, 100, BLACK}, {"the ring", 100, 51, {1, 1, 0, 1}}});
    EXPECT_GT(img.pixel(100, 46).r, 0.1f);  // glow just outside
}

TEST_F(GlCanvasTest, CirclesArcsLinesAndDashes) {
    begin();
    canvas.draw_circle({50, 50}, 30, RED);
    canvas.draw_circle({150, 50}, 30, GREEN, false, 4);
    canvas.draw_arc({50, 150}, 30, 0, 3.14159265f, BLUE, 4);  // lower half (y down)
    canvas.draw_line({110, 120}, {190, 120}, WHITE, 3);
    canvas.draw_dashed_line({110, 180}, {190, 180}, WHITE, 3, 10, 10);
    Image img = finish();
    check(img, {
                   {"filled circle centre", 50, 50, RED},
                   {"outside filled circle", 50, 85, BLACK},
                   {"ring", 150, 22, GREEN},
                   {"ring is hollow", 150, 50, BLACK},
                   {"lower arc", 50, 180, BLUE},
                   {"no upper arc", 50, 120, BLACK},
                   {"line", 150, 120, WHITE},
                   {"beside the line", 150, 125, BLACK},
                   {"first dash", 115, 180, WHITE},
                   {"first gap", 125, 180, BLACK},
                   {"second dash", 135, 180, WHITE},
               });
}

TEST_F(GlCanvasTest, ConcavePolygonLeavesItsNotchEmpty) {
    begin();
    // A "U": the notch between the arms must stay background.
    std::vector<Vec2f> u = {{20, 20},  {60, 20},  {60, 140},  {140, 140},
                            {140, 20}, {180, 20}, {180, 180}, {20, 180}};
    canvas.draw_polygon(u, BLUE);
    Image img = finish();
    check(img, {{"left arm", 40, 60, BLUE},
                {"right arm", 160, 60, BLUE},
                {"bottom", 100, 160, BLUE},
                {"notch", 100, 60, BLACK},
                {"outside", 10, 10, BLACK}});
}

TEST_F(GlCanvasTest, ClipTransformAndModulate) {
    begin();
    canvas.push_clip({0, 0, 100, 100});
    canvas.draw_rect({50, 50, 100, 100}, RED);  // only its top-left quarter shows
    canvas.pop_clip();
    canvas.push_transform(Transform2D::translation({100, 100}) * Transform2D::scaling({2, 2}));
    canvas.push_modulate({1, 1, 1, 0.5f});
    canvas.draw_rect({10, 10, 20, 20}, WHITE);  // 120..160 on the target, at half alpha
    canvas.pop_modulate();
    canvas.pop_transform();
    Image img = finish();
    check(img,
          {
              {"inside the clip", 75, 75, RED},
              {"cut by the clip", 120, 75, BLACK},
              {"transformed and modulated", 140, 140, {0.5f, 0.5f, 0.5f, 1}},
              {"outside the scaled rect", 165, 140, BLACK},
          },
          0.03f);
}

TEST_F(GlCanvasTest, TexturesDrawUprightIncludingRenderTargets) {
    // A 2 x 2 image: red, green / blue, white (rows top first).
    Image src(2, 2);
    src.set_pixel(0, 0, RED), src.set_pixel(1, 0, GREEN), src.set_pixel(0, 1, BLUE),
        src.set_pixel(1, 1, WHITE);
    GlTexture tex;
    ASSERT_TRUE(tex.create_from_image(src, true));
    EXPECT_TRUE(tex.has_mipmaps());
    tex.set_filter(false);
    begin();
    canvas.draw_texture_rect(&tex, {0, 0, 100, 100});
    Image img = finish();
    check(img, {{"top left", 25, 25, RED},
                {"top right", 75, 25, GREEN},
                {"bottom left", 25, 75, BLUE},
                {"bottom right", 75, 75, WHITE}});
    // Drawing the target itself into another target keeps it upright.
    RenderTarget second;
    ASSERT_TRUE(second.create(200, 200));
    GlCanvas c2;
    ASSERT_TRUE(c2.init());
    c2.set_target(second);
    c2.begin_frame({200, 200}, BLACK);
    c2.draw_texture_rect(&rt.texture(), {0, 0, 200, 200});
    c2.end_frame();
    Image img2 = second.read_pixels();
    check(img2, {{"copied top left", 25, 25, RED},
                 {"copied bottom left", 25, 75, BLUE},
                 {"copied rest", 150, 150, BLACK}});
    // A textured polygon samples by its UVs.
    begin();
    canvas.draw_textured_polygon(&tex, {{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Image img3 = finish();
    check(img3, {{"polygon bottom right", 75, 75, WHITE}});
    EXPECT_EQ(tex.read_back().pixel_rgba(1, 0), 0x00ff00ffu);
}

TEST_F(GlCanvasTest, TextComesFromTheAtlasWithFallbackAndColourEmoji) {
    auto font = Font::default_font();
    ASSERT_TRUE(font);
    begin(400, 100);
    const std::string text = "한글 ✕ 🏆";
    float w = canvas.draw_text(*font, {10, 60}, text, 40, WHITE);
    Image img = finish();
    if (const char* dir = std::getenv("CAROM_TEST_SHOTS")) img.write_png(std::string(dir) + "/text.png");
    EXPECT_EQ(canvas.missing_glyphs(), 0);
    EXPECT_NEAR(w, font->measure(text, 40), 0.01);
    // Ink inside the text's box, none far outside it.
    int ink = 0, coloured = 0, stray = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            Color c = img.pixel(x, y);
            bool lit = c.r + c.g + c.b > 0.6f;
            bool inside = x >= 8 && x <= 10 + w + 4 && y >= 10 && y <= 75;
            if (lit && inside) ++ink;
            if (lit && !inside) ++stray;
            if (inside && std::fabs(c.r - c.g) + std::fabs(c.g - c.b) > 0.3f) ++coloured;
        }
    EXPECT_GT(ink, 400);
    EXPECT_EQ(stray, 0);
    EXPECT_GT(coloured, 50);                    // the emoji keeps its own colours
    EXPECT_GE(canvas.atlas().page_count(), 2);  // an alpha page and a colour page
    // Drawing the same text again adds no glyphs to the atlas.
    size_t glyphs = canvas.atlas().glyph_count();
    begin(400, 100);
    canvas.draw_text(*font, {10, 60}, text, 40, WHITE);
    finish();
    EXPECT_EQ(canvas.atlas().glyph_count(), glyphs);
    // Unknown code points are counted, not drawn as boxes.
    begin(400, 100);
    canvas.draw_text(*font, {10, 60}, "a\xEF\xA3\xBF", 40, WHITE);
    finish();
    EXPECT_EQ(canvas.missing_glyphs(), 1);
}

TEST_F(GlCanvasTest, ManyHangulSyllablesFillTheAtlasOnDemand) {
    auto font = Font::default_font();
    ASSERT_TRUE(font);
    begin(400, 100);
    std::string line;
    for (char32_t cp = 0xAC00; cp < 0xAC00 + 2000; ++cp) line += Utf8::encode(cp);
    canvas.draw_text(*font, {0, 60}, line, 28, WHITE);
    finish();
    EXPECT_EQ(canvas.missing_glyphs(), 0);
    EXPECT_GE(canvas.atlas().glyph_count(), 2000u);
    EXPECT_GE(canvas.atlas().page_count(), 2);  // more than one alpha page was needed
}

TEST_F(GlCanvasTest, RawGlDrawingBetweenFlushesDoesNotRedirectTheCanvas) {
    begin();
    canvas.draw_rect({0, 0, 50, 50}, RED);
    canvas.flush();
    // Someone renders a pass of their own into another target and leaves its state behind.
    RenderTarget other;
    ASSERT_TRUE(other.create(64, 64));
    other.bind();
    glDisable(GL_BLEND);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    canvas.draw_texture_rect(&other.texture(), {100, 100, 50, 50});
    Image img = finish();
    check(img, {{"before the pass", 25, 25, RED},
                {"the pass's picture", 125, 125, GREEN},
                {"untouched", 75, 75, BLACK}});
    EXPECT_TRUE(near(other.read_pixels().pixel(10, 10), GREEN));
}

TEST_F(GlCanvasTest, FloatTargetsKeepValuesAboveOne) {
    begin(64, 64, TexFormat::RGBA16F);
    canvas.draw_rect({0, 0, 64, 64}, {2.5f, 0.5f, 0.25f, 1});
    canvas.end_frame();
    auto px = rt.read_pixels_float();
    ASSERT_EQ(px.size(), 64u * 64 * 4);
    size_t mid = (32 * 64 + 32) * 4;
    EXPECT_NEAR(px[mid], 2.5f, 0.01f);
    EXPECT_NEAR(px[mid + 1], 0.5f, 0.01f);
    // The 8-bit read-back clamps.
    EXPECT_EQ(rt.read_pixels().pixel_rgba(32, 32) >> 24, 255u);
}

TEST_F(GlCanvasTest, ShaderFailurePrintsOneLineAndTheOverrideFallsBackToTheBuiltIn) {
    const std::string vs =
        "#version 330 core\nlayout(location=0) in vec2 p; void main(){gl_Position=vec4(p,0,1);}";
    const std::string good = "#version 330 core\nout vec4 o; uniform vec4 u_col; void main(){o=u_col;}";
    const std::string bad = "#version 330 core\nout vec4 o; void main(){o=vec4(undefined_thing);}";
    ShaderProgram p;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.build("broken", vs, bad));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("[셰이더] broken: ", 0), 0u) << out;
    EXPECT_FALSE(p.valid());
    EXPECT_FALSE(p.error().empty());

    auto dir = std::filesystem::temp_directory_path() / "carom_shader_test";
    std::filesystem::create_directories(dir);
    std::string bad_file = (dir / "bad.glsl").string();
    std::FILE* f = std::fopen(bad_file.c_str(), "w");
    std::fputs(bad.c_str(), f);
    std::fclose(f);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(p.build_with_override("table", bad_file, vs, good));
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_TRUE(p.valid());
    p.use();
    EXPECT_GE(p.location("u_col"), 0);
    EXPECT_EQ(p.location("no_such_uniform"), -1);
    p.set("no_such_uniform", 1.0f);  // ignored
    // A missing override file silently uses the built-in.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(p.build_with_override("table", (dir / "none.glsl").string(), vs, good));
    EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(gl_check("shader test"));
}

TEST_F(GlCanvasTest, PngRoundTripAndAFailedWriteLeavesNoFile) {
    begin(32, 16);
    canvas.draw_rect({0, 0, 16, 16}, RED);
    Image img = finish();
    auto dir = std::filesystem::temp_directory_path() / "carom_png_test";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "shot.png").string();
    std::string err;
    ASSERT_TRUE(img.write_png(path, &err)) << err;
    Image back = Image::load(path, &err);
    ASSERT_EQ(back.width(), 32);
    EXPECT_EQ(back.pixel_rgba(4, 4), 0xff0000ffu);
    EXPECT_EQ(back.pixel_rgba(20, 4), 0x000000ffu);
    std::string bad = (dir / "no_such_dir" / "shot.png").string();
    EXPECT_FALSE(img.write_png(bad, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(std::filesystem::exists(bad));
    EXPECT_FALSE(std::filesystem::exists(bad + ".tmp"));
    std::filesystem::remove_all(dir);
}

// The headless platform with GL: a scene drawn through the content mapping, bars in the clear colour.
class Marker : public CanvasItem {
public:
    void draw(Canvas& c) override {
        Vec2f cs = tree()->canvas_size();
        c.draw_rect({0, 0, cs.x, cs.y}, RED);
    }
};

TEST(HeadlessGl, LetterboxedCanvasLeavesBarsInTheClearColour) {
    HeadlessPlatform p;
    PlatformOptions opt;
    opt.gl = true;
    opt.fixed_step = true;
    opt.window_size = {540, 1200};  // taller than wide: the design canvas keeps its aspect
    opt.max_frames = 2;
    opt.clear = BLUE;
    ASSERT_TRUE(p.init(opt)) << "no offscreen GL";
    EXPECT_TRUE(p.has_gl());
    EXPECT_NE(p.renderer_name().find("OpenGL"), std::string::npos);
    p.set_fit_policy([](Window& w) {
        w.set_content_base_size({1920, 864});
        w.set_content_aspect(w.size().y > w.size().x ? ContentAspect::KEEP : ContentAspect::EXPAND);
    });
    Image shot;
    p.frame_drawn = [&] { shot = p.read_pixels(); };
    SceneTree tree;
    tree.set_current_scene(std::make_unique<Marker>());
    EXPECT_EQ(p.run(tree), 0);
    ASSERT_EQ(shot.width(), 540);
    ASSERT_EQ(shot.height(), 1200);
    // 1920 x 864 scaled to 540 wide is 243 tall, centred: rows 478..721.
    check(shot, {{"bar above", 270, 100, BLUE}, {"canvas", 270, 600, RED}, {"bar below", 270, 1100, BLUE}});
}

}  // namespace
