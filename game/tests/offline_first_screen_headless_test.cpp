// The first screen on the real game scene: it opens at start-up and locks the table, its cards start
// the offline games, its menu, records dialog and quit confirmation, the set-up page of a match
// against zu, the back chain, the online card with and without a registered online scene, the way back
// into a match, the settings round trip and the result panel.
#include "engine/core/config_file.h"
#include "game/offline/ai_records.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "game/screen_hooks.h"
#include "game/testing/offline_fixture.h"

TEST_F(OfflineScene, OpensAtStartAndLocksTheTable) {
    start({});
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_TRUE(game->input_locked());
    EXPECT_EQ(panel()->page, "title");
    for (const char* id : {"menu", "card_solo", "card_daruv", "card_lesson", "card_online", "solo", "daruv",
                           "lesson", "online", "white", "yellow"})
        EXPECT_TRUE(has(id)) << id;
    // Presses anywhere land on the first screen, never on the table or the HUD.
    const double aim = game->input.aim_deg;
    click({960, 30});
    key(Key::SPACE);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    // Nothing the game screen draws lies above the panel but the gamepad layer's focus frame.
    for (int i = panel()->index() + 1; i < game->child_count(); ++i)
        if (game->child(i) != game->pad) {
            EXPECT_EQ(dynamic_cast<CanvasItem*>(game->child(i)), nullptr) << game->child(i)->name();
        }
    EXPECT_GT(panel()->index(), game->hud->index());
    EXPECT_GT(panel()->index(), game->settings_panel->index());
}

TEST_F(OfflineScene, NothingUnderTheFirstScreenIsDrawnAndAnIdleFirstScreenIsNotDrawnAgain) {
    start({});
    platform->set_skip_unchanged_frames(true);
    EXPECT_EQ(tree->canvas_cover(), panel());
    frame();
    EXPECT_EQ(platform->recording().find_text("치기"), nullptr) << "the HUD lies under the first screen";
    const int before = platform->frames_drawn();
    frame(180);
    EXPECT_EQ(platform->frames_drawn(), before);
    tap("solo");
    EXPECT_EQ(tree->canvas_cover(), nullptr);
    EXPECT_NE(platform->recording().find_text("치기"), nullptr);
}

TEST_F(OfflineScene, TheFirstFrameDrawnIsTheFirstScreen) {
    platform = engine_testing::start_headless(false);
    ASSERT_TRUE(platform != nullptr);
    tree = std::make_unique<SceneTree>();
    platform->attach(*tree);
    auto scene = GameMain::make_scene(Args::from(std::vector<std::string>{}));
    game = scene.get();
    tree->set_current_scene(std::move(scene));
    frame();
    EXPECT_EQ(tree->canvas_cover(), panel());
    EXPECT_NE(platform->recording().find_text(AiPanel::TITLE_GOLD), nullptr)
        << platform->recording().all_text();
    EXPECT_EQ(platform->recording().find_text("치기"), nullptr);
}

TEST_F(OfflineScene, ArgumentsDecideTheFirstScreenAndTheMode) {
    struct Case {
        std::vector<std::string> args;
        bool dialog, vs_ai, lesson;
    };
    const std::vector<Case> cases{
        {{}, true, false, false},
        {{"--vs=ai"}, false, true, false},
        {{"--vs=ai", "--ai-white"}, false, true, false},
        {{"--vs=lesson"}, false, false, true},
        {{"--vs=solo"}, false, false, false},
        {{"--lesson"}, true, false, true},
        {{"--vs=ai", "--lesson"}, false, false, true},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        start(c.args);
        EXPECT_EQ(ai()->dialog_open, c.dialog);
        EXPECT_EQ(ai()->vs_ai, c.vs_ai);
        EXPECT_EQ(game->is_lesson(), c.lesson);
        stop();
    }
}

TEST_F(OfflineScene, SavedSettingsAndDamagedTarget) {
    write("ai_settings.cfg", "[ai]\nvs_ai=true\nhuman_white=false\ntarget=12\n");
    start({});
    EXPECT_TRUE(ai()->vs_ai);
    EXPECT_FALSE(ai()->human_white);
    EXPECT_EQ(ai()->target_choice, 10);
    EXPECT_FALSE(panel()->sel_white);
    // The background match behind the first screen is already one against zu, zu breaking with white.
    EXPECT_EQ(game->match_state.player_names[0], "zu(AI)");
    EXPECT_EQ(game->match_state.player_names[1], "나");
    // Nobody plays while the first screen is open.
    frame(120);
    EXPECT_EQ(ai()->phase, AiPlayer::IDLE);
    EXPECT_EQ(game->state, GameMain::AIM);
    stop();
    // In the self-check run the file is not read (and nothing is written).
    const std::string before = read("ai_settings.cfg");
    ScreenHooks::self_check() = true;
    start({"--autoplay", "--vs=solo"});
    EXPECT_FALSE(ai()->vs_ai);
    EXPECT_TRUE(ai()->human_white);
    ai()->choose(false, true);
    EXPECT_EQ(read("ai_settings.cfg"), before);
}

TEST_F(OfflineScene, CardsStartTheOfflineGames) {
    start({});
    tap("yellow");
    EXPECT_FALSE(panel()->sel_white);
    tap("solo");
    EXPECT_FALSE(ai()->dialog_open);
    EXPECT_FALSE(ai()->vs_ai);
    EXPECT_FALSE(game->input_locked());
    EXPECT_EQ(game->match_state.player_names[0], "흰 공");
    ConfigFile f;
    ASSERT_TRUE(f.load(file("ai_settings.cfg")));
    EXPECT_FALSE(f.get_bool("ai", "vs_ai", true));
    EXPECT_FALSE(f.get_bool("ai", "human_white", true));
    EXPECT_EQ(f.get_int("ai", "target", -1), 10);
    // M at AIM opens the first screen again, with no button still looking pressed from the press that
    // closed it; the lesson card enters lesson mode.
    key(Key::M);
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_FALSE(panel()->_held.has_value());
    tap("card_lesson");
    EXPECT_TRUE(game->is_lesson());
    EXPECT_FALSE(ai()->dialog_open);
    // Solo after a lesson leaves lesson mode.
    key(Key::M);
    tap("solo");
    EXPECT_FALSE(game->is_lesson());
}

TEST_F(OfflineScene, SetUpPageTargetsAndStart) {
    start({});
    tap("daruv");
    EXPECT_EQ(panel()->page, "daruv");
    EXPECT_EQ(panel()->target, 10);
    struct Step {
        const char* id;
        int times;
        int want;
    };
    for (const Step& s :
         {Step{"t_minus", 1, 8}, Step{"t_minus", 3, 5}, Step{"t_plus", 9, 30}, Step{"t_minus", 1, 25}}) {
        for (int i = 0; i < s.times; ++i) tap(s.id);
        EXPECT_EQ(panel()->target, s.want) << s.id;
    }
    // "처음으로" leaves without starting anything; the page opens again with the saved target.
    tap("back");
    EXPECT_EQ(panel()->page, "title");
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_FALSE(exists("ai_settings.cfg"));
    tap("daruv");
    EXPECT_EQ(panel()->target, 10);
    tap("t_plus");
    tap("yellow");
    tap("start");
    EXPECT_FALSE(ai()->dialog_open);
    EXPECT_TRUE(ai()->vs_ai);
    EXPECT_EQ(game->match_state.target_points, 15);
    EXPECT_EQ(game->match_state.player_names[0], "zu(AI)");
    EXPECT_EQ(ai()->target_choice, 15);
    ConfigFile f;
    ASSERT_TRUE(f.load(file("ai_settings.cfg")));
    EXPECT_EQ(f.get_int("ai", "target", -1), 15);
    EXPECT_TRUE(f.get_bool("ai", "vs_ai", false));
    EXPECT_FALSE(f.get_bool("ai", "human_white", true));
}

TEST_F(OfflineScene, MenuRecordsQuitAndTheBackChain) {
    start({});
    tap("menu");
    EXPECT_TRUE(panel()->menu_open());
    EXPECT_TRUE(has("m_settings"));
    EXPECT_TRUE(has("m_records"));
    EXPECT_FALSE(has("m_resume"));  // no shot of the background match was played
    EXPECT_TRUE(has("m_quit"));
    // Any press closes the menu.
    click({200, 800});
    frame(10);
    EXPECT_FALSE(panel()->menu_open());
    // The records dialog, closed by a press outside it.
    tap("menu");
    tap("m_records");
    EXPECT_TRUE(panel()->records_open);
    EXPECT_TRUE(has("rdlg"));
    click({20, 20});
    frame(10);
    EXPECT_FALSE(panel()->records_open);
    // The quit confirmation ignores presses in its first 350 ms, then "아니오" closes it.
    tap("menu");
    panel()->_press(panel()->_rects.at("m_quit").center());
    ASSERT_TRUE(panel()->quit_confirm);
    frame();
    panel()->_press(panel()->_rects.at("qno").center());
    EXPECT_TRUE(panel()->quit_confirm);
    frame(25);
    tap("qno");
    EXPECT_FALSE(panel()->quit_confirm);
    // The back chain: quit confirmation, records, menu, set-up page; then the bare title page says
    // a second back quits.
    struct Open {
        const char* name;
        std::function<void()> open;
        std::function<bool()> is_open;
    };
    const std::vector<Open> opens{
        {"quit", [&] { panel()->open_quit_confirm(); }, [&] { return panel()->quit_confirm; }},
        {"records", [&] { panel()->records_open = true; }, [&] { return panel()->records_open; }},
        {"menu", [&] { panel()->set_menu_open(true); }, [&] { return panel()->menu_open(); }},
        {"set-up page", [&] { panel()->page = "daruv"; }, [&] { return panel()->page == "daruv"; }},
    };
    for (const Open& o : opens) {
        o.open();
        frame();
        ASSERT_TRUE(o.is_open()) << o.name;
        game->on_back();
        EXPECT_FALSE(o.is_open()) << o.name;
        EXPECT_TRUE(ai()->dialog_open) << o.name;
    }
    EXPECT_FALSE(panel()->back());
    game->on_back();
    EXPECT_FALSE(tree->quit_requested());
    frame(5);
    game->on_back();
    EXPECT_TRUE(tree->quit_requested());
}

TEST_F(OfflineScene, OnlineCardChangesToTheRegisteredOnlineScene) {
    struct Case {
        const char* what;
        bool registered;
    };
    for (const Case& c : {Case{"no online scene registered: the first screen stays", false},
                          Case{"the registered scene replaces the game screen", true}}) {
        ScreenHooks::make_online_scene() = nullptr;
        if (c.registered)
            ScreenHooks::make_online_scene() = [] { return std::make_unique<Node>("OnlineSceneStandIn"); };
        start({});
        tap("online");
        if (c.registered) {
            ASSERT_NE(tree->current_scene(), nullptr) << c.what;
            EXPECT_EQ(tree->current_scene()->name(), "OnlineSceneStandIn") << c.what;
            game = nullptr;
        } else {
            EXPECT_EQ(tree->current_scene(), game) << c.what;
            EXPECT_TRUE(ai()->dialog_open) << c.what;
        }
        stop();
    }
    ScreenHooks::make_online_scene() = nullptr;
}

TEST_F(OfflineScene, ResumeAfterAShotAndTheSettingsRoundTrip) {
    start({"--practice=0", "--speed=8"});
    tap("solo");
    ASSERT_FALSE(ai()->dialog_open);
    game->fire(0.5);
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 3000));
    const auto balls = game->balls;
    key(Key::M);
    ASSERT_TRUE(ai()->dialog_open);
    tap("menu");
    EXPECT_TRUE(has("m_resume"));
    tap("m_resume");
    EXPECT_FALSE(ai()->dialog_open);
    EXPECT_EQ(game->shots_done, 1);
    EXPECT_EQ(game->balls[0].pos.x, balls[0].pos.x);
    // The settings opened from the menu hide the first screen until the settings panel closes.
    key(Key::M);
    tap("menu");
    tap("m_settings");
    EXPECT_FALSE(ai()->dialog_open);
    EXPECT_TRUE(game->settings_panel->visible());
    frame(5);
    EXPECT_FALSE(ai()->dialog_open);
    game->settings_panel->hide();
    frame(2);
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_EQ(panel()->page, "title");
}

TEST_F(OfflineScene, ResultPanelAfterASoloMatch) {
    start({"--practice=0", "--speed=8", "--target=1"});
    tap("solo");
    // Finish the match directly: the breaker scores to the target, the other misses the equaliser.
    game->match_state.scores = {5, 0};
    game->match_state.over = true;
    game->match_state.innings = {3, 3};
    game->state = GameMain::OVER;
    frame(2);
    ASSERT_TRUE(panel()->result_shows());
    ASSERT_TRUE(has("res"));
    const Rect2f res = panel()->_rects.at("res");
    // Presses outside the panel reach the game screen (the panel does not claim them).
    EXPECT_FALSE(panel()->has_point({res.x - 20, res.y}));
    EXPECT_TRUE(panel()->has_point(res.center()));
    // Not shown while the exit confirmation is open.
    game->hud->open_exit_confirm("x");
    frame();
    EXPECT_FALSE(has("res"));
    game->hud->close_exit_confirm();
    frame();
    tap("r_again");
    EXPECT_FALSE(game->match_state.over);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_FALSE(ai()->dialog_open);
    game->match_state.over = true;
    game->state = GameMain::OVER;
    frame(2);
    EXPECT_FALSE(panel()->_held.has_value()) << "the press that closed the panel left no pressed look";
    tap("r_home");
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_EQ(panel()->page, "title");
}
