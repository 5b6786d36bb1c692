// The online scene among the program's screens: the first screen's online card changes to it, its
// back button returns to a fresh game screen, and a game screen freed inside it leaves the back action
// with the online screen (Escape still goes back a page instead of ending the program).
#include "engine/testing/headless_platform.h"
#include "game/game_main.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/screen_hooks.h"
#include "online/tests/server_fixture.h"

namespace {

class Screens : public online_testing::OnlineScreenScene {
protected:
    void TearDown() override {
        ScreenHooks::make_online_scene() = nullptr;
        OnlineScreenScene::TearDown();
    }
    void start_game_scene() {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        tree->set_current_scene(GameMain::make_scene({}));
    }
    GameMain* game() const { return dynamic_cast<GameMain*>(tree->current_scene()); }
    AiPanel* first_screen() const { return game() && game()->ai ? game()->ai->panel : nullptr; }
};

TEST_F(Screens, TheOnlineCardOpensTheOnlineSceneAndItsBackButtonReturns) {
    OnlineScreen::register_scene(Args::from({"--online-server=ws://127.0.0.1:1"}));
    start_game_scene();
    ASSERT_TRUE(run_until(
        [&] { return first_screen() && first_screen()->is_inside_tree() && game()->state == GameMain::AIM; },
        600));
    frame(12);
    const Rect2f card = first_screen()->_rects.at("online");
    tree->inject(InputEvent::mouse_button(card.center(), MouseButton::LEFT, true));
    frame();
    tree->inject(InputEvent::mouse_button(card.center(), MouseButton::LEFT, false));
    frame(3);
    scr = dynamic_cast<OnlineScreen*>(tree->current_scene());
    ASSERT_NE(scr, nullptr) << "the online scene's root is the online screen";
    EXPECT_EQ(scr->page, "login");
    EXPECT_EQ(scr->_server_url(), "ws://127.0.0.1:1") << "the program's arguments reach the screen";
    EXPECT_FALSE(tree->quit_on_go_back()) << "the back action is the screen's";
    // The device's back action on the login page: back to solo play, a fresh game screen.
    settle();
    tree->notify(Notify::WM_GO_BACK);
    frame(3);
    ASSERT_NE(game(), nullptr);
    EXPECT_FALSE(tree->quit_requested());
    scr = nullptr;
}

TEST_F(Screens, AGameScreenFreedInsideTheOnlineScreenLeavesTheBackActionWithIt) {
    start({}, false);
    press("회원가입");
    ASSERT_EQ(scr->page, "register");
    // A match shown as the hand-over shows one, then freed.
    GameMain* g = scr->add(GameMain::make_scene(Args::from({"--vs=solo"})));
    scr->game = g;
    frame(5);
    // While it is shown, Escape is the game screen's: the page stays.
    settle();
    key(Key::ESCAPE);
    EXPECT_EQ(scr->page, "register");
    g->queue_free();
    scr->game = nullptr;
    frame(2);
    EXPECT_FALSE(tree->quit_on_go_back());
    settle();
    key(Key::ESCAPE);
    EXPECT_EQ(scr->page, "login") << "Escape on a page goes back a page";
    settle();
    tree->notify(Notify::WM_GO_BACK);
    frame(2);
    EXPECT_FALSE(tree->quit_requested());
    EXPECT_NE(dynamic_cast<GameMain*>(tree->current_scene()), nullptr);
    scr = nullptr;
}

}  // namespace
