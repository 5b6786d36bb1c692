// The table view on a real (software) GL context: the bake and its fallbacks, texel probes of the baked
// image, and pixels of the drawn scene checked against the conversions and the ball colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/control.h"
#include "engine/platform.h"
#include "render/table_shot.h"

namespace fs = std::filesystem;

namespace {

// Channels are held as int from 0 to 255, so the tests can subtract and add them freely. Alpha is
// left out; a test that needs it reads pixel_rgba itself.
struct Rgb {
    int r, g, b;
};

Rgb at(const Image& img, int x, int y) {
    // Red sits in the top byte and alpha in the lowest, so 0xC41610FF unpacks to (196, 22, 16).
    const std::uint32_t p = img.pixel_rgba(x, y);
    return {static_cast<int>((p >> 24) & 255), static_cast<int>((p >> 16) & 255),
            static_cast<int>((p >> 8) & 255)};
}

// Counts newline characters, so text after the last newline is not counted and an empty string
// gives 0.
int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The centroid of the red ball's silhouette (its red body, white dots and highlight) within radius px of
// guess.
Vec2f ball_centroid(const Image& img, Vec2f guess, float radius) {
    // Sums are kept in double; n is both the number of matching pixels and the divisor.
    double sx = 0, sy = 0, n = 0;
    for (int y = static_cast<int>(guess.y - radius); y <= static_cast<int>(guess.y + radius); ++y)
        for (int x = static_cast<int>(guess.x - radius); x <= static_cast<int>(guess.x + radius); ++x) {
            const Rgb c = at(img, x, y);
            // Cloth fails both tests, as its green exceeds its red. A red pixel such as (196, 22,
            // 22) passes the first one, since 196 > 90 and 196 > 72.
            const bool body = c.r > 90 && c.r > c.g + 50;
            const bool light = c.r > 150 && c.g > 150 && c.b > 140;
            // Adding 0.5 takes the pixel's centre, so a single match at (10, 20) gives (10.5,
            // 20.5) and the result is not biased by half a pixel.
            if (body || light) sx += x + 0.5, sy += y + 0.5, n += 1;
        }
    // With no match the division by zero is avoided and a far point is returned, which makes the
    // caller's distance check fail.
    return n > 0 ? Vec2f{static_cast<float>(sx / n), static_cast<float>(sy / n)} : Vec2f{-1000, -1000};
}

// GoogleTest builds a new fixture for each test, so a view setting changed in one test does not
// reach the next, and each one has to wait for its own bake.
class TableViewGl : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        // A skip raised in SetUp also keeps the test body from running, so the bodies can use shot
        // without checking it again.
        if (!shot.init({1920, 864}, false, &err)) GTEST_SKIP() << "no GL context: " << err;
    }
    TableShot shot;
};

TEST_F(TableViewGl, BakeFinishesAndSignalsBakedOnce) {
    TableView& v = *shot.view();
    int signalled = 0;
    // Connected before the first frame is drawn, so the handler cannot miss the event however
    // early the bake ends.
    v.baked.connect([&] {
        EXPECT_TRUE(v.is_baked);  // set just before the event
        ++signalled;
    });
    EXPECT_FALSE(v.is_baked);
    ASSERT_TRUE(shot.wait_baked());
    // Further frames after the bake would bring out a second signal if the event were repeated.
    for (int i = 0; i < 5; ++i) shot.frame();
    EXPECT_EQ(signalled, 1);
    EXPECT_FALSE(v.bake_fell_back());
    // rfind with position 0 can match only at the start, so a result of 0 means that the line
    // begins with this text. The rest of the line is left open.
    EXPECT_EQ(v.bake_line().rfind("bake fmt=RGBA8 center=(", 0), 0u) << v.bake_line();
    ASSERT_NE(v.baked_texture(), nullptr);
    EXPECT_TRUE(v.baked_texture()->has_mipmaps());
    // The image has 4 texels per table unit, the factor the probes below multiply by: 672 x 372
    // units give 2688 x 1488.
    EXPECT_EQ(v.baked_texture()->width(), 2688);
    EXPECT_EQ(v.baked_texture()->height(), 1488);
    EXPECT_TRUE(v.table_sprite->visible());
}

TEST_F(TableViewGl, TexelProbesOfTheBakedTable) {
    ASSERT_TRUE(shot.wait_baked());
    const Image& img = shot.view()->baked_image();
    ASSERT_EQ(img.width(), 2688);
    // Each predicate compares channels with each other more than with fixed values, so shading and
    // grain may vary while the material stays recognisable. The lambdas capture nothing and
    // therefore convert to plain function pointers.
    struct Probe {
        const char* what;
        int x, y;
        bool (*ok)(Rgb);
    };
    // Positions are texels of the baked image. The playing area starts 36 units in, so the corner
    // probe is at 36 * 4 + 40 = 184 on both axes, and the diamond is at (444, 52).
    const Probe probes[] = {
        {"cloth at the centre", 1344, 744, [](Rgb c) { return c.g > c.r + 50 && c.g > c.b + 30; }},
        {"cloth near a corner of the playing area", 36 * 4 + 40, 36 * 4 + 40,
         [](Rgb c) { return c.g > c.r + 30 && c.g > c.b + 15; }},
        {"rail at the top edge", 1344, 40, [](Rgb c) { return c.r > c.g + 20 && c.g > c.b && c.r > 60; }},
        {"rail on the left side", 40, 744 + 60,
         [](Rgb c) { return c.r > c.g + 20 && c.g > c.b && c.r > 60; }},
        {"a diamond on the top rail", 36 * 4 + 75 * 4, 13 * 4,
         [](Rgb c) { return c.r > 180 && c.g > 180 && c.b > 170; }},
    };
    for (const Probe& p : probes) {
        const Rgb c = at(img, p.x, p.y);
        EXPECT_TRUE(p.ok(c)) << p.what << ": (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    // The rounded outer corner is transparent, the rail beside it opaque.
    EXPECT_LT(img.pixel_rgba(0, 0) & 255u, 10u);
    // Alpha is the low byte of the packed pixel. Halfway along the top edge there is no rounding,
    // so two rows down must already be fully opaque.
    EXPECT_EQ(img.pixel_rgba(1344, 2) & 255u, 255u);
}

// Ties the conversions to the drawing in two ways: the colour found at each converted centre, and
// the measured centre of the red ball's drawn shape. The second catches small offsets that the
// first misses, as a point slightly off centre still has the ball's colour.
TEST_F(TableViewGl, BallCentresShowTheirColourWhereTheViewSaysTheyAre) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    struct State {
        const char* name;
        void (*apply)(TableView&);
    };
    const State states[] = {
        {"top view", [](TableView&) {}},
        {"zoomed in",
         [](TableView& t) {
             t.set_view(1.6f, {480, 216});
         }},
        {"cue view along +x",
         [](TableView& t) {
             // The zoom is set before the cue view is turned on, so this case does not depend on
             // the 1.6 used by the case before it.
             t.set_view(1, {480, 216});
             t.set_cue_view(true, {1, 0});
         }},
    };
    for (const State& s : states) {
        shot.setup_scene();
        s.apply(v);
        // Gives a view change that runs over several frames time to settle before the picture and
        // the conversions are compared.
        for (int i = 0; i < 40; ++i) shot.frame();
        const Image img = shot.picture();
        ASSERT_EQ(img.width(), 1920) << s.name;
        for (const BallState& b : TableShot::break_balls()) {
            // Metres go to table units, then to view units, and px_scale turns those into pixels
            // of the picture.
            const Vec2f p = v.mp_to_view(TableViewCore::m_to_mp(b.pos)) * v.px_scale;
            const Rgb c = at(img, static_cast<int>(p.x), static_cast<int>(p.y));
            const Vec3f want = TableViewCore::ball_albedo(b.id);
            // The tolerance of 40 leaves room for lighting on the ball; ball_albedo is on the same
            // 0 to 255 scale as the pixels.
            EXPECT_NEAR(c.r, want.x, 40) << s.name << " ball " << b.id;
            EXPECT_NEAR(c.g, want.y, 40) << s.name << " ball " << b.id;
            EXPECT_NEAR(c.b, want.z, 40) << s.name << " ball " << b.id;
        }
        // A marker at mp_to_view of the red ball lands on the drawn ball (aim lines off, so that only the
        // ball itself is bright or red around it).
        v.set_aim(false);
        // The picture taken above still has the aim lines, so a new frame is needed before reading
        // it again.
        shot.frame();
        const Image bare = shot.picture();
        const Vec2f red = v.mp_to_view(TableViewCore::m_to_mp(TableShot::break_balls()[2].pos));
        // The guess and the radius are in picture pixels, and the centroid is divided by px_scale
        // to return to view units. The limit of 2 below is therefore in view units. Searching two
        // ball radii leaves room to find a ball that is drawn somewhat off.
        const Vec2f drawn =
            ball_centroid(bare, red * v.px_scale, 2 * TableViewCore::BALL_R * v._zoom_px()) / v.px_scale;
        EXPECT_LE((drawn - red).length(), 2.0f) << s.name << ": drawn at (" << drawn.x << ", " << drawn.y
                                                << "), mp_to_view (" << red.x << ", " << red.y << ")";
        // The cue view is left and given its frames to end, so the next state starts from the
        // ordinary view.
        v.set_cue_view(false);
        for (int i = 0; i < 40; ++i) shot.frame();
    }
}

// Compares two pictures of the same moment of one shot, with and without blur, at points just
// outside the white ball: along its path they must differ, across it they must not.
TEST_F(TableViewGl, BlurSmearsAlongTheMotionOnly) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    ASSERT_TRUE(shot.setup_shot(0.15, false));
    const Image sharp = shot.picture();
    ASSERT_TRUE(shot.setup_shot(0.15, true));
    const Image blurred = shot.picture();
    const BallState white = shot.shot().state_at(0.15)[0];
    // Without enough speed there would be no smear to measure, so a slow ball stops the test here.
    ASSERT_GT(white.vel.length(), 1.0);
    const Vec2f c = v.mp_to_view(TableViewCore::m_to_mp(white.pos)) * v.px_scale;
    // The y component changes sign because y on the table in metres runs opposite to y in the
    // picture. Normalising makes off below a plain distance in pixels.
    Vec2f along{static_cast<float>(white.vel.x), static_cast<float>(-white.vel.y)};
    along = along.normalized();
    // A quarter turn of the direction of motion: (1, 0) becomes (0, 1).
    const Vec2f across{-along.y, along.x};
    // At one and a half radii from the centre the sharp picture shows what lies beside the ball,
    // so brightness added there comes from the blur.
    const float off = 1.5f * TableViewCore::BALL_R * v._zoom_px();
    auto bright = [](const Image& img, Vec2f p) {
        const Rgb k = at(img, static_cast<int>(p.x), static_cast<int>(p.y));
        return k.r + k.b;  // the cloth is low in red and blue, the white ball high
    };
    // Both signs are tried, so the smear has to reach ahead of the ball as well as behind it.
    for (float sgn : {-1.0f, 1.0f}) {
        EXPECT_GT(bright(blurred, c + along * (off * sgn)), bright(sharp, c + along * (off * sgn)) + 60)
            << sgn;
        EXPECT_LT(
            std::abs(bright(blurred, c + across * (off * sgn)) - bright(sharp, c + across * (off * sgn))), 40)
            << sgn;
    }
    // Holds for the blurred picture, the last one set up; one sample per pixel would mean that the
    // ball was drawn without blur.
    EXPECT_GT(v.balls[0].color_samples, 1);
}

// The cached floor and table give the same picture as drawing them every frame, also after a ball moves.
TEST_F(TableViewGl, CachedStaticLayersDrawTheSamePicture) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    shot.setup_scene();
    // Draws a few frames before reading, so a changed setting or ball position has reached the
    // picture.
    auto pictures = [&] {
        for (int i = 0; i < 4; ++i) shot.frame();
        return shot.picture();
    };
    // Gives the largest difference of any single channel, so one wrong pixel is enough to show. It
    // indexes both images by the size of the first, hence the size check before its first use.
    auto max_diff = [](const Image& a, const Image& b) {
        int m = 0;
        for (std::size_t i = 0; i < a.data().size(); ++i)
            m = std::max(m, std::abs(a.data()[i] - b.data()[i]));
        return m;
    };
    const Image cached = pictures();
    v.cache_static_layers = false;
    const Image direct = pictures();
    ASSERT_EQ(cached.data().size(), direct.data().size());
    // One step of difference is allowed for rounding, as the cached layers pass through an extra
    // copy.
    EXPECT_LE(max_diff(cached, direct), 1);
    auto moved = TableShot::break_balls();
    moved[1].pos = {0.2, -0.3};
    v.set_balls(moved);
    const Image direct_moved = pictures();
    // The cache is turned on again after the ball has moved, so an old picture of the layers with
    // the ball at its former place would show up here.
    v.cache_static_layers = true;
    const Image cached_moved = pictures();
    EXPECT_LE(max_diff(cached_moved, direct_moved), 1);
    // Guards the comparison above, which would also hold if neither picture had followed the move.
    EXPECT_GT(max_diff(cached_moved, cached), 100);  // the yellow ball did move
}

// A frame drawn while the view stands still shows its targets again without drawing them; a change of what
// they show draws them once.
TEST_F(TableViewGl, TargetsAreDrawnAgainOnlyWhenWhatTheyShowChanges) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    shot.setup_scene();
    auto moved = TableShot::break_balls();
    moved[1].pos = {0.2, -0.3};
    // change is a std::function because some cases capture the moved balls, which a plain function
    // pointer cannot do.
    struct Case {
        const char* what;
        std::function<void(TableView&)> change;
        bool drawn;
    };
    // The cases build on each other and their order matters: "the same balls again" expects no
    // drawing because the case before it set those balls, and the balls can be shown only after
    // being hidden.
    const std::vector<Case> cases{
        {"nothing", [](TableView&) {}, false},
        {"a ball moved", [moved](TableView& t) { t.set_balls(moved); }, true},
        {"the same balls again", [moved](TableView& t) { t.set_balls(moved); }, false},
        {"the balls hidden", [](TableView& t) { t.set_balls_visible(false); }, true},
        {"the balls shown", [](TableView& t) { t.set_balls_visible(true); }, true},
        {"zoomed in", [](TableView& t) { t.set_view(1.4f, t.cam_center); }, true},
        {"the aim lines off", [](TableView& t) { t.aim_lines = false; }, true},
        {"the cue hidden", [](TableView& t) { t.set_cue(false); }, true},
        {"the floor and table drawn every frame", [](TableView& t) { t.cache_static_layers = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(v);
        // Read after the change and before the frame, so the difference counts what the frame
        // itself draws.
        const int before = v.targets_drawn();
        shot.frame();
        EXPECT_EQ(v.targets_drawn() - before, c.drawn ? 1 : 0);
        shot.frame();
        // The count is still measured from before the first frame, so the total must stay at 1 or
        // 0.
        EXPECT_EQ(v.targets_drawn() - before, c.drawn ? 1 : 0) << "and none in the frame after it";
    }
}

TEST_F(TableViewGl, KeptTargetsShowTheSamePictureAsDrawnOnes) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    shot.setup_scene();
    // A new zoom makes the first frame draw its targets, which leaves the second frame to show
    // them again.
    v.set_view(1.2f, v.cam_center);
    const int before = v.targets_drawn();
    shot.frame();
    const Image drawn = shot.picture();
    shot.frame();
    const Image kept = shot.picture();
    // Exactly one drawing in two frames proves that the second picture came from kept targets;
    // otherwise the comparison would be between two drawn ones.
    ASSERT_EQ(v.targets_drawn(), before + 1);
    // Compared byte for byte, without the tolerance used for cached layers. EXPECT_TRUE keeps a
    // failure from printing both images.
    EXPECT_TRUE(drawn.data() == kept.data());
}

namespace {
// An opaque page over everything.
class Cover : public Control {
public:
    Cover() : Control("Cover") { set_mouse_filter(MouseFilter::IGNORE); }
    void draw(Canvas& c) override { c.draw_rect({0, 0, 1920, 864}, {0, 0, 0, 1}); }
    // Tells that nothing below can be seen, which has to agree with draw: an opaque rectangle of
    // the full 1920 x 864.
    bool covers_canvas() const override { return true; }
};
}  // namespace

TEST_F(TableViewGl, TheBakeEndsUnderAPageThatCoversTheView) {
    TableView& v = *shot.view();
    // Added before any frame is run, so the whole bake takes place under the cover. The tree owns
    // the node and the raw pointer is kept just to remove it later.
    Node* cover = shot.tree().current_scene()->add(std::make_unique<Cover>());
    ASSERT_TRUE(shot.wait_baked());
    EXPECT_FALSE(v.bake_fell_back()) << v.bake_line();
    EXPECT_EQ(v.targets_drawn(), 0) << "a covered view is not drawn";
    // The removal is queued, and the next frame both carries it out and draws the view for the
    // first time.
    cover->queue_free();
    shot.frame();
    EXPECT_EQ(v.targets_drawn(), 1);
}

TEST_F(TableViewGl, SimpleModeDrawsWithEightBitTargets) {
    TableView& v = *shot.view();
    // Set before the bake, so the bake itself also runs in simple mode.
    v.set_simple_render(true);
    ASSERT_TRUE(shot.wait_baked());
    shot.setup_scene();
    EXPECT_EQ(v.scene_vp.rt->format(), TexFormat::RGBA8);
    EXPECT_FALSE(v.motion_blur);
    const Image img = shot.picture();
    const BallState red = TableShot::break_balls()[2];
    const Vec2f p = v.mp_to_view(TableViewCore::m_to_mp(red.pos)) * v.px_scale;
    const Rgb c = at(img, static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(c.r, 196, 40);
    EXPECT_NEAR(c.g, 22, 40);
    v.set_simple_render(false);
    // The format is checked after a frame has been drawn with the new setting.
    shot.frame();
    EXPECT_EQ(v.scene_vp.rt->format(), TexFormat::RGBA16F);
    EXPECT_TRUE(v.motion_blur);
}

TEST_F(TableViewGl, TheLensShowsOnlyWhileAimingAtLowZoom) {
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    shot.setup_scene();
    EXPECT_TRUE(v.mag_label->visible());
    // param returns a pointer to the stored value, hence the dereference. The label must sit 60 to
    // the left of the lens centre and 96 below it.
    const Vec2f c = *v.post.param<Vec2f>("mag_center");
    EXPECT_EQ(v.mag_label->position(), c + Vec2f(-60, 96));
    v.set_view(4.0f, v.cam_center);
    shot.frame();
    EXPECT_FALSE(v.mag_label->visible());
    EXPECT_EQ(*v.post.param<int>("mag_on"), 0);
    // Going back to zoom 1 brings the lens back, so the check after set_avim(false) below depends
    // on aiming alone.
    v.set_view(1.0f, v.cam_center);
    shot.frame();
    EXPECT_TRUE(v.mag_label->visible());
    v.set_aim(false);
    shot.frame();
    EXPECT_FALSE(v.mag_label->visible());
}

// A shader that fails still ends with the table baked: a broken file falls back to the built-in shader
// with one line, and a broken built-in gives the flat table with one line.
TEST(TableViewGlFailure, BrokenShadersStillEndBaked) {
    // The process id in the name keeps test runs at the same time from writing to each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("carom_render_gl_" + std::to_string(::getpid()));
    fs::create_directories(dir / "render" / "shaders");
    std::ofstream(dir / "render" / "shaders" / "table_bake.glsl") << "#version 330 core\nthis is not glsl\n";
    ::setenv("CAROM_DATA_DIR", dir.c_str(), 1);
    struct Case {
        const char* name;
        bool break_builtin;
        bool flat;
    };
    // The shader file is broken in both cases. With the built-in source intact the bake is a real
    // one, so flat is false; with both broken only the flat table is left.
    for (const Case& c : {Case{"broken file", false, false}, Case{"broken file and built-in", true, true}}) {
        TableShot shot;
        std::string err;
        if (!shot.init({640, 288}, false, &err)) GTEST_SKIP() << "no GL context: " << err;
        TableView& v = *shot.view();
        if (c.break_builtin)
            v._builtin_replace["table_bake"] = "#version 330 core\nvoid main() { nope(); }\n";
        int signalled = 0;
        v.baked.connect([&] { ++signalled; });
        // Flushes text buffered earlier, which would otherwise land in the capture and be counted
        // as a line of the bake.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        const bool baked = shot.wait_baked();
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(baked) << c.name;
        EXPECT_EQ(signalled, 1) << c.name;
        EXPECT_EQ(v.bake_fell_back(), c.flat) << c.name;
        // One line is expected even when both the file and the built-in source fail.
        EXPECT_EQ(count_lines(out), 1) << c.name << ":\n" << out;
        EXPECT_NE(out.find("table_bake"), std::string::npos) << out;
        // Either way the sprite shows a table.
        EXPECT_TRUE(v.table_sprite->visible()) << c.name;
        // The same texel is the cloth's centre in both cases, so the flat table must have the
        // baked image's layout.
        const Rgb centre = at(v.baked_image(), 1344, 744);
        EXPECT_GT(centre.g, centre.r + 30) << c.name;
    }
    ::unsetenv("CAROM_DATA_DIR");
    fs::remove_all(dir);
}

// The view drawn by the platform's GL canvas like any other control.
TEST(TableViewGlCanvas, DrawsThroughTheSceneTree) {
    HeadlessPlatform platform;
    PlatformOptions opt;
    opt.window_size = {960, 432};
    opt.fixed_step = true;
    if (!platform.init(opt)) GTEST_SKIP() << "no GL context";
    SceneTree tree;
    platform.attach(tree);
    auto root = std::make_unique<Control>("Root");
    root->set_size(tree.canvas_size());  // the design canvas, drawn at half size into the 960 x 432 window
    Control* r = static_cast<Control*>(tree.set_current_scene(std::move(root)));
    TableView* v = r->add(std::make_unique<TableView>());
    v->set_balls(TableShot::break_balls());
    // No helper waits for the bake here, so these eight frames must be enough to finish it.
    for (int i = 0; i < 8; ++i) platform.frame(tree);
    ASSERT_TRUE(v->is_baked);
    const Image img = platform.read_pixels();
    ASSERT_FALSE(img.empty());
    // The 1920 wide canvas is shown in a 960 wide window, which gives 0.5; converted positions are
    // halved to find their pixel.
    EXPECT_FLOAT_EQ(v->px_scale, 0.5f);
    const Vec2f p = v->mp_to_view(TableViewCore::m_to_mp(TableShot::break_balls()[1].pos)) * v->px_scale;
    const Rgb c = at(img, static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_NEAR(c.r, 246, 40);
    EXPECT_NEAR(c.g, 186, 40);
    EXPECT_NEAR(c.b, 22, 45);
    // Window pixel (240, 150) corresponds to (480, 300) on the canvas.
    const Rgb cloth = at(img, 240, 150);
    EXPECT_GT(cloth.g, cloth.r + 40);
}

}  // namespace

namespace {

// The five cue designs side by side: each butt shows its own colour, and every cue is drawn (lit shaft,
// dark butt cap). With CAROM_RENDER_DUMP_DIR set the gallery is also written there as a PNG.
TEST(TableViewGlCues, FiveDesignsDrawDistinctButts) {
    TableShot shot;
    std::string err;
    if (!shot.init({1920, 864}, false, &err)) GTEST_SKIP() << "no GL context: " << err;
    ASSERT_TRUE(shot.wait_baked());
    TableView& v = *shot.view();
    v.set_view(2.0f, {480, 236});
    std::vector<CueRecord*> cues;
    for (int d = 0; d < 5; ++d) {
        CueRecord* c = v.add_cue();
        // The tips share x = 330 and are 22 units apart in y, from 150 to 238, so the cues lie
        // side by side without overlapping.
        v.place_cue_mp(c, {330, 150.0f + 22 * d}, {1, 0}, d);
        cues.push_back(c);
    }
    for (int i = 0; i < 3; ++i) shot.frame();
    const Image img = shot.picture();
    if (const char* dir = std::getenv("CAROM_RENDER_DUMP_DIR"))
        img.write_png(std::string(dir) + "/cue_gallery.png");
    std::vector<Rgb> butts;
    for (int d = 0; d < 5; ++d) {
        // The forearm's side (design colour) and the shaft (maple or carbon) of each cue.
        const Vec2f forearm = v.mp_to_view({330 + 200, 150.0f + 22 * d + 1.2f}) * v.px_scale;
        const Vec2f shaft = v.mp_to_view({330 + 60, 150.0f + 22 * d}) * v.px_scale;
        butts.push_back(at(img, static_cast<int>(forearm.x), static_cast<int>(forearm.y)));
        const Rgb s = at(img, static_cast<int>(shaft.x), static_cast<int>(shaft.y));
        // Design 4 is the one with a dark shaft; the other four must be light at the same distance
        // of 60 from the tip.
        if (d < 4) EXPECT_GT(s.r, 150) << "maple shaft of design " << d;
        else EXPECT_LT(s.r, 80) << "carbon shaft";
    }
    // Starting b at a + 1 takes each pair once, ten in all.
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) {
            // Sums the differences of the three channels: (200, 40, 40) against (180, 60, 50)
            // gives 20 + 20 + 10 = 50, which passes.
            const int diff = std::abs(butts[a].r - butts[b].r) + std::abs(butts[a].g - butts[b].g) +
                             std::abs(butts[a].b - butts[b].b);
            EXPECT_GT(diff, 40) << "designs " << a << " and " << b;
        }
}

}  // namespace
