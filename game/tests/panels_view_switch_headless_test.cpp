// The 2D/3D view switch on the real game scene. This program has no 3D table view, so every request
// for 3D stays in 2D and saves nothing; the file, its arguments, the toggle guard, the height setting
// and the overlay items work as they would with one.
#include "engine/core/config_file.h"
#include "game/panels/settings_panel.h"
#include "game/panels/view_switch.h"
#include "game/testing/game_fixture.h"
#include "ui/app_fonts.h"

class ViewSwitchTest : public GameScene {
protected:
    GameViewSwitch* sw() { return game->find<GameViewSwitch>("GameViewSwitch", false); }
    bool file_exists() { return std::filesystem::exists(dir->file(GameViewSwitch::SAVE_FILE)); }
    ConfigFile file() {
        ConfigFile f;
        EXPECT_TRUE(f.load(dir->file(GameViewSwitch::SAVE_FILE)));
        return f;
    }
};

TEST_F(ViewSwitchTest, ThreeDRequestsStayTwoDAndSaveNothing) {
    start({});
    ASSERT_NE(sw(), nullptr);
    ASSERT_TRUE(sw()->set_up());
    EXPECT_TRUE(sw()->allowed);
    const int view = game->view_setting;
    sw()->toggle();
    EXPECT_FALSE(sw()->is_3d);
    sw()->set_3d(true);
    EXPECT_FALSE(sw()->is_3d);
    EXPECT_FALSE(file_exists());
    EXPECT_EQ(game->view_setting, view) << "the view setting is kept while nothing changed";
    // The settings row shows the switch and stays at "2D".
    game->open_settings("advanced");
    frame(2);
    SettingsPanel* p = game->settings_panel;
    int i = -1;
    for (size_t k = 0; k < p->_rows.size(); ++k)
        if (p->_rows[k].label == "화면") i = static_cast<int>(k);
    ASSERT_GE(i, 0);
    p->_step_guard.clear();
    frame(30);  // past the switch's own 400 ms guard
    testing::internal::CaptureStdout();
    p->_step(i, +1);
    const std::string out = testing::internal::GetCapturedStdout();
    const SettingsPanel::Row& r = p->_rows[static_cast<size_t>(i)];
    EXPECT_EQ(r.value->text(), "2D");
    // The press is answered: the row says there is no 3D view, and so does one line.
    ASSERT_NE(r.desc_label, nullptr);
    EXPECT_EQ(r.desc_label->text(), AppFonts::keep_all(GameViewSwitch::NO_3D_TEXT));
    EXPECT_NE(out.find(std::string("[화면] ") + GameViewSwitch::NO_3D_TEXT), std::string::npos) << out;
    EXPECT_EQ(sw()->toggle(), GameViewSwitch::Toggle::GUARDED);
    // Shown again, the row has its description back.
    p->show_tab("advanced");
    EXPECT_EQ(r.desc_label->text(), AppFonts::keep_all("PC에서만 3D"));
}

TEST_F(ViewSwitchTest, AFailedSaveIsSaidOnStandardOutputAndTheBand) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string left;  // what the file still holds afterwards ("" for the folder)
    };
    const std::string damaged = "[view]\nquality=1\n%%% not a line\n[other]\nk=true\n";
    const std::vector<Case> cases{
        {"a folder in its place",
         [this] { std::filesystem::create_directories(dir->file(GameViewSwitch::SAVE_FILE) + "/x"); }, ""},
        {"a file that could not be read whole", [&] { dir->write(GameViewSwitch::SAVE_FILE, damaged); },
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.make();
        start({});
        capture_stdout();
        sw()->set_view_height(0.3);
        frame(45);
        const std::string out = captured();
        EXPECT_NE(out.find("[화면] u10_view.cfg 저장 실패"), std::string::npos) << out;
        EXPECT_EQ(game->hud->band_text, "화면 설정을 저장하지 못했어요");
        EXPECT_EQ(game->hud->band_kind, "warn");
        EXPECT_DOUBLE_EQ(sw()->view_height, 0.3) << "the height holds for this run";
        if (!c.left.empty()) {
            EXPECT_EQ(dir->read(GameViewSwitch::SAVE_FILE), c.left);
        }
    }
}

TEST_F(ViewSwitchTest, FileAndArguments) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> args;
        int quality;
        double height;
        bool save_height;
    };
    const std::vector<Case> cases{
        {"defaults without a file", "", {}, 2, 0.1, true},
        {"file read", "[view]\nis_3d=true\nquality=0\nsave_height=true\nheight=0.7\n", {}, 0, 0.7, true},
        {"numbers clamped", "[view]\nquality=9\nheight=4.0\n", {}, 2, 1.0, true},
        {"height not kept", "[view]\nquality=1\nsave_height=false\nheight=0.7\n", {}, 1, 0.1, false},
        {"argument quality wins", "[view]\nquality=0\n", {"--quality3d=1"}, 1, 0.1, true},
        {"view2d skips the file", "[view]\nquality=0\nheight=0.7\n", {"--view2d"}, 2, 0.1, true},
        {"view3d skips the file",
         "[view]\nquality=0\nheight=0.7\n",
         {"--view3d", "--quality3d=7"},
         2,
         0.1,
         true},
        {"check3d skips the file", "[view]\nquality=0\n", {"--check3d"}, 2, 0.1, true},
        {"damaged file", "[view\nquality=x\n", {}, 2, 0.1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (!c.file.empty()) dir->write(GameViewSwitch::SAVE_FILE, c.file);
        start(c.args);
        ASSERT_TRUE(sw()->set_up());
        EXPECT_FALSE(sw()->is_3d);
        EXPECT_EQ(sw()->quality, c.quality);
        EXPECT_DOUBLE_EQ(sw()->view_height, c.height);
        EXPECT_EQ(sw()->save_height, c.save_height);
    }
}

TEST_F(ViewSwitchTest, HeightChangesSaveOnceAfterTheLast) {
    start({});
    sw()->set_view_height(0.3);
    frame(20);
    sw()->view_height_nudge(0.2);
    frame(20);  // 0.33 s after the last change: not yet
    EXPECT_FALSE(file_exists());
    frame(18);
    ASSERT_TRUE(file_exists());
    ConfigFile f = file();
    EXPECT_DOUBLE_EQ(f.get_double("view", "height", -1), 0.5);
    EXPECT_FALSE(f.get_bool("view", "is_3d", true));
    EXPECT_EQ(f.get_int("view", "quality", -1), 2);
    sw()->set_view_height(7.0);
    EXPECT_DOUBLE_EQ(sw()->view_height, 1.0);
}

TEST_F(ViewSwitchTest, SaveKeepsOtherKeysAndHonoursSaveHeight) {
    dir->write(GameViewSwitch::SAVE_FILE, "[view]\nsave_height=false\nextra=3\n\n[other]\nk=true\n");
    start({});
    sw()->set_view_height(0.4);
    frame(45);
    ConfigFile f = file();
    EXPECT_FALSE(f.has("view", "height")) << "no height while save_height is off";
    EXPECT_EQ(f.get_int("view", "extra", -1), 3);
    EXPECT_TRUE(f.get_bool("other", "k", false));
    // A change with save_height on, under check3d: nothing is written at all.
    fresh();
    start({"--check3d"});
    sw()->set_view_height(0.4);
    frame(45);
    EXPECT_FALSE(file_exists());
}

TEST_F(ViewSwitchTest, OverlayItemsOnlyWhileAiming) {
    start({});
    frame(10);
    std::vector<OverlayItem> items = sw()->overlay_items();
    // Aim line with the ghost ball on: only when there is no ghost ball.
    bool has_dash = false, has_path = false;
    for (const auto& it : items) {
        has_dash |= it.dash;
        has_path |= !it.hits.empty() || (!it.dash && it.pts.size() >= 2);
    }
    EXPECT_EQ(has_dash, !game->_ghost_ok);
    EXPECT_EQ(has_path, game->_path.size() >= 2);
    // A chosen target shows its ring while its highlight runs.
    game->select_target(game->object_ids()[0]);
    items = sw()->overlay_items();
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(items[0].ring_item);
    EXPECT_NEAR(items[0].ring_r, 1.7 * GameMain::R, 1e-12);
    game->state = GameMain::ROLL;
    EXPECT_TRUE(sw()->overlay_items().empty());
    game->state = GameMain::AIM;
}
