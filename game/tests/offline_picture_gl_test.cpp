// The first screen and the result panel drawn through the offscreen OpenGL canvas: the opaque
// background, zu's card and button colours, the selected ball, the dimmed menu, and the gold-bordered
// result panel over the table. Set CAROM_TEST_PNG_DIR to keep the pictures.
#include <cstdlib>

#include "engine/image.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/picture.h"
#include "game/testing/offline_fixture.h"
#include "ui/app_colors.h"

class OfflinePicture : public OfflineScene {
protected:
    void SetUp() override {
        OfflineScene::SetUp();
        platform = engine_testing::start_headless(true);
        if (!platform) GTEST_SKIP() << "no offscreen GL context";
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        Clock::main().set_fixed_step(true);
        auto scene = GameMain::make_scene(Args::from({"--practice=0"}));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
        ASSERT_TRUE(run_until(
            [&] { return game->state == GameMain::AIM && panel() && panel()->is_inside_tree(); }, 600));
        frame(12);
    }
    Image shot(const char* name) {
        frame();
        return engine_testing::keep_picture(*platform, name);
    }
    static float dist(Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    Color at(const Image& img, Vec2f p) const {
        return img.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

TEST_F(OfflinePicture, TitlePageCoversTheTable) {
    Image img = shot("title");
    // Opaque: where the table would be, the background colour.
    EXPECT_LT(dist(img.pixel(960, 830), AppColors::BG), 0.03f);
    const Rect2f card = panel()->_rects.at("card_daruv");
    EXPECT_LT(dist(at(img, {card.x + 1.5f, card.center().y}), AppColors::DARUV), 0.2f) << "zu's card border";
    const Rect2f btn = panel()->_rects.at("daruv");
    EXPECT_LT(dist(at(img, {btn.x + 60, btn.center().y}), AppColors::ACTION), 0.3f) << "the action button";
    const Rect2f face{card.center().x - 10, card.y + 140, 20, 20};
    EXPECT_LT(dist(at(img, face.center()), AppColors::DARUV), 0.3f) << "zu's face";
    // The menu dims the page.
    panel()->set_menu_open(true);
    frame();
    Image dim = shot("menu");
    EXPECT_LT(dist(dim.pixel(960, 830), AppColors::BG), 0.03f);
    EXPECT_LT(dist(at(dim, {btn.x + 60, btn.center().y}), AppColors::ACTION), 2.0f);
    EXPECT_GT(dist(at(dim, {btn.x + 60, btn.center().y}), at(img, {btn.x + 60, btn.center().y})), 0.3f);
}

TEST_F(OfflinePicture, SetUpPageAndResultPanel) {
    panel()->page = "daruv";
    frame();
    Image setup = shot("setup");
    const Rect2f start = panel()->_rects.at("start");
    EXPECT_LT(dist(at(setup, {start.x + 80, start.center().y}), AppColors::ACTION), 0.3f);
    // A finished solo match: the result panel over the table with its gold border.
    ai()->choose(false, true);
    game->match_state.scores = {10, 7};
    game->match_state.innings = {11, 11};
    game->match_state.over = true;
    game->state = GameMain::OVER;
    frame(2);
    Image res = shot("result");
    const Rect2f r = panel()->_rects.at("res");
    EXPECT_LT(dist(at(res, {r.center().x, r.y + 1.5f}), AppColors::GOLD), 0.25f);
    EXPECT_LT(dist(at(res, {r.x + 20, r.y + 140}), AppColors::SURFACE), 0.1f);
    // Outside the panel the table shows.
    EXPECT_GT(dist(at(res, {r.x - 30, r.center().y}), AppColors::BG), 0.1f);
    // Against zu the panel is taller and holds zu's face and line.
    ai()->choose_daruv(true, 5);
    ai()->stop_search();
    game->match_state.scores = {2, 5};
    game->match_state.innings = {8, 8};
    game->match_state.over = true;
    game->state = GameMain::OVER;
    frame(2);
    Image lost = shot("result_zu");
    const Rect2f rz = panel()->_rects.at("res");
    EXPECT_GT(rz.h, r.h);
    EXPECT_LT(dist(at(lost, {rz.x + 32 + 48 + 20, rz.y + 370 + 10}), AppColors::DARUV), 0.3f) << "zu's face";
}

TEST_F(OfflinePicture, RecordsAndQuitDialogs) {
    panel()->records_open = true;
    frame();
    Image rec = shot("records");
    const Rect2f d = panel()->_rects.at("rdlg");
    EXPECT_LT(dist(at(rec, {d.x + 12, d.center().y}), AppColors::SURFACE), 0.1f);
    panel()->records_open = false;
    panel()->open_quit_confirm();
    frame();
    Image quit = shot("quit");
    const Rect2f q = panel()->_rects.at("qdlg");
    EXPECT_LT(dist(at(quit, {q.center().x, q.y + 1.5f}), AppColors::WARN), 0.3f) << "warn border";
}
