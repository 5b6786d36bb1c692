// The HUD drawn through the offscreen OpenGL canvas: pixels where the layout puts the controls.
#include <gtest/gtest.h>

#include <memory>

#include "engine/canvas_item.h"
#include "engine/core/clock.h"
#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/hud/hud.h"
#include "rules/match_state.h"
#include "shot/shot_input.h"
#include "ui/app_colors.h"

namespace {

class Cloth : public CanvasItem {
public:
    Cloth() : CanvasItem("Cloth") {}
    void draw(Canvas& c) override { c.draw_rect({0, 0, 4000, 4000}, AppColors::CLOTH); }
};

class HudPicture : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    SceneTree tree;
    Hud* hud = nullptr;
    ShotInput input;
    MatchState match = MatchState::create(10, {"플레이어 1", "노란 공"}, {0, 1});

    void SetUp() override {
        PlatformOptions po;
        po.window_size = {1920, 864};
        po.gl = true;
        po.fixed_step = true;
        if (!platform.init(po)) GTEST_SKIP() << "no offscreen GL context";
        platform.attach(tree);
        auto root = std::make_unique<Node>("Game");
        root->add(std::make_unique<Cloth>());
        hud = root->add(std::make_unique<Hud>());
        hud->input = &input;
        hud->match_state = &match;
        tree.set_current_scene(std::move(root));
    }
    void TearDown() override { Clock::main().set_fixed_step(false); }

    Image shot() {
        platform.frame(tree);
        return platform.read_pixels();
    }
    static float dist(Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
};

TEST_F(HudPicture, ControlsLandWhereTheLayoutPutsThem) {
    Image img = shot();
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(img.width(), 1920);
    // The table area shows the cloth; the fire button is orange; the panel's felt lies between rows.
    EXPECT_LT(dist(img.pixel(700, 300), AppColors::CLOTH), 0.05f);
    const Rect2f fire = hud->button_rect("fire");
    EXPECT_LT(
        dist(img.pixel(static_cast<int>(fire.x + 40), static_cast<int>(fire.center().y)), AppColors::ACTION),
        0.25f);
    EXPECT_LT(dist(img.pixel(1536, 490), AppColors::FELT), 0.1f) << "the right panel's felt";
    // The tip control's face is the white ball.
    const Color face = img.pixel(static_cast<int>(hud->tip_c.x - 30), static_cast<int>(hud->tip_c.y - 20));
    EXPECT_GT(face.r + face.g + face.b, 2.2f);
}

TEST_F(HudPicture, MenuDimsTheCanvasAndTheBandShowsItsKind) {
    hud->show_band("시간 초과", 3, "warn");
    hud->open_menu();
    Image img = shot();
    ASSERT_FALSE(img.empty());
    // BG at 0.55 over the cloth.
    const Color dimmed = AppColors::CLOTH.lerp(AppColors::BG, 0.55f);
    EXPECT_LT(dist(img.pixel(1200, 300), dimmed), 0.06f);
    // The menu's first item is the orange action button.
    const Rect2f cont = hud->button_rect("m:continue");
    EXPECT_LT(
        dist(img.pixel(static_cast<int>(cont.x + 40), static_cast<int>(cont.center().y)), AppColors::ACTION),
        0.25f);
    // The warning band's border, dimmed under the menu, is reddish.
    hud->close_menu();
    img = shot();
    bool red = false;
    const int y = static_cast<int>(hud->band_rect.center().y);
    for (int x = static_cast<int>(hud->band_rect.center().x) - 300; x < hud->band_rect.center().x; ++x) {
        const Color c = img.pixel(x, y);
        if (c.r > 0.7f && c.g < 0.5f && c.b < 0.45f) red = true;
    }
    EXPECT_TRUE(red);
}

}  // namespace
