// The companion corner's popup over a match against zu, drawn through the offscreen OpenGL canvas: the
// compact chat box with zu's head, a quick question and zu's answer from its own search, and the quick
// questions below. Set CAROM_TEST_PNG_DIR to keep the picture.
#include <cstdlib>

#include "ai/daruv_lines.h"
#include "engine/image.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/picture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_area.h"
#include "game/panels/daruv_panel.h"
#include "game/testing/game_fixture.h"
#include "ui/app_colors.h"

namespace {
float dist(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
}  // namespace

class DaruvPicture : public GameScene {
protected:
    void SetUp() override {
        GameScene::SetUp();
        platform = engine_testing::start_headless(true);
        if (!platform) GTEST_SKIP() << "no offscreen GL context";
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        Clock::main().set_fixed_step(true);
        auto scene = GameMain::make_scene(Args::from({"--vs=ai", "--practice=0"}));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
        ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 600));
        frame(6);
    }
    Image shot(const char* name) {
        frame(2);
        return engine_testing::keep_picture(*platform, name);
    }
};

TEST_F(DaruvPicture, PopupOverAMatchWithAQuestionAndItsAnswer) {
    DaruvPanel* dp = game->_daruv_panel;
    ASSERT_NE(dp, nullptr);
    click(game->hud->daruv_rect.center());
    ASSERT_TRUE(dp->popup_open());
    frame(30);
    click(dp->box->quick_button(DaruvLines::LAYOUT)->global_rect().center());
    ASSERT_TRUE(dp->worker_running());
    ASSERT_TRUE(run_until([&] { return !dp->worker_running(); }, 200000));
    frame(40);  // the answer's flash has faded
    Image img = shot("daruv_popup");
    const auto rows = dp->box->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, "daruv");
    const Rect2f pr = dp->popup_rect();
    EXPECT_LT(dist(img.pixel(static_cast<int>(pr.x + 1), static_cast<int>(pr.center().y)), AppColors::DARUV),
              0.2f)
        << "the popup's pink border";
    // zu's answer bubble in the log.
    const Rect2f log = dp->box->log_area()->global_rect();
    bool bubble = false;
    for (int y = static_cast<int>(log.y); y < static_cast<int>(log.y + log.h) && !bubble; y += 2)
        for (int x = static_cast<int>(log.x); x < static_cast<int>(log.x + log.w / 2) && !bubble; x += 2)
            bubble = dist(img.pixel(x, y), AppColors::DARUV_BG) < 0.04f;
    EXPECT_TRUE(bubble);
}
