// The settings panel on the real game scene: opening it from the HUD menu, focus, tabs, every row's
// step with its limits and wrapping, the per-row guard, disabled rows online and in lessons, the
// companion's bubble choice in the online settings file, and the game settings file after each step.
#include <cmath>
#include <functional>

#include "audio/sound_bank.h"
#include "engine/core/config_file.h"
#include "engine/testing/headless_platform.h"
#include "game/game_sound.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "game/panels/view_switch.h"
#include "game/testing/game_fixture.h"
#include "render/render_compat.h"

namespace {

// An attached online match that never sends or locks anything: only its presence matters here.
class QuietDriver : public OnlineDriver {
public:
    void attach(GameMain*) override {}
    void on_fire() override {}
    // An empty result means that no shot outcome ever arrives from this driver.
    std::optional<ShotResult> take_result() override { return std::nullopt; }
    void sync_state() override {}
    std::string over_text() const override { return ""; }
    // With the input left unlocked, the disabled rows in the online test come from the match being
    // online and not from a locked table.
    bool locks_input() const override { return false; }
    void resign() override {}
    void leave() override {}
};

}  // namespace

// Works on SettingsPanel below the level of clicks: rows are found by their label, stepped through
// _step and read back from their widgets, while the game object and the settings file serve as the
// two independent witnesses of each change. A row's btns[0] is its ◀ and btns[1] its ▶.
class SettingsPanelTest : public GameScene {
protected:
    SettingsPanel* panel() { return game->settings_panel; }
    // Looks a row up by its visible label, so the tests do not depend on the row order. An unknown
    // label records a failure without stopping the test and gives -1, so code that indexes _rows
    // directly with the result needs a label that exists.
    int row(const std::string& label) {
        for (size_t i = 0; i < panel()->_rows.size(); ++i)
            if (panel()->_rows[i].label == label) return static_cast<int>(i);
        ADD_FAILURE() << "no row " << label;
        return -1;
    }
    std::string value(const std::string& label) {
        const int i = row(label);
        if (i < 0) return "";
        const auto& r = panel()->_rows[static_cast<size_t>(i)];
        // Rows with a switch widget report "on" or "off"; the others give the text they show,
        // which for some on/off options is a Korean word instead.
        if (r.sw) return r.sw->on ? "on" : "off";
        return r.value ? r.value->text() : "";
    }
    void step(const std::string& label, int d) {
        // Clearing the guard lets several steps in the same frame all count. The test of the guard
        // itself therefore calls _step directly.
        panel()->_step_guard.clear();
        panel()->_step(row(label), d);
    }
    void open(const std::string& tab = "basic") {
        game->open_settings(tab);
        // Two frames let the panel lay itself out and take the focus before a test looks at it.
        frame(2);
    }
    Control* focused() { return tree->focus_owner(); }
    ConfigFile settings_file() {
        ConfigFile f;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed load is reported and the file object is still returned.
        EXPECT_TRUE(f.load(game->settings_path)) << "no settings file";
        return f;
    }
    // The settings file holds the screen's current values of the keys that the rows change.
    void expect_file_current() {
        ConfigFile f = settings_file();
        EXPECT_EQ(f.get_int("game", "cloth_level", -1), game->cloth_level);
        EXPECT_EQ(f.get_int("game", "practice_count", -1), game->practice_count);
        EXPECT_EQ(f.get_int("game", "view_setting", -1), game->view_setting);
        // The fallback is the negation of the expected value, so a missing key cannot pass: with
        // aim_line true in the game, an absent key reads as false. The numeric keys use -1 in the
        // same way, a value that none of them takes.
        EXPECT_EQ(f.get_bool("game", "aim_line", !game->assist.aim_line), game->assist.aim_line);
        EXPECT_EQ(f.get_bool("game", "ghost_ball", !game->assist.ghost_ball), game->assist.ghost_ball);
        EXPECT_EQ(f.get_bool("game", "assist_line", !game->assist.assist_line), game->assist.assist_line);
        // The curve flag belongs to the ShotInput class and not to one game, so it is read from
        // there.
        EXPECT_EQ(f.get_bool("game", "power_linear", !ShotInput::linear.load()), ShotInput::linear.load());
        EXPECT_NEAR(f.get_double("game", "cushion_e", -1), game->cushion_e, 1e-9);
        EXPECT_EQ(f.get_int("game", "render_mode", -1), game->render_mode);
        EXPECT_NEAR(f.get_double("game", "pad_deadzone", -1), game->pad->deadzone, 1e-9);
        EXPECT_EQ(f.get_bool("game", "pad_guide", !game->pad->guide_open), game->pad->guide_open);
        EXPECT_EQ(f.get_bool("game", "auto_target", !game->auto_target_on), game->auto_target_on);
        EXPECT_EQ(f.get_int("game", "settings_v", -1), 3);
    }
};

TEST_F(SettingsPanelTest, OpensFromTheHudMenuOnBasicWithTheClothStepperFocused) {
    start({});
    ASSERT_FALSE(panel()->visible());
    click_button("menu");
    ASSERT_TRUE(game->hud->menu_open);
    click_button("m:settings");
    frame(2);
    ASSERT_TRUE(panel()->is_visible_in_tree());
    EXPECT_EQ(panel()->tab, "basic");
    // A fresh start has the cloth at level 1, so the single press of ▶ below gives 2.
    EXPECT_EQ(focused(), panel()->_rows[static_cast<size_t>(row("천 속도"))].btns[0]);
    // A press of ▶ on the cloth row acts at once and writes the file.
    Button* right = panel()->_rows[static_cast<size_t>(row("천 속도"))].btns[1];
    click(right->global_rect().center());
    EXPECT_EQ(game->cloth_level, 2);
    EXPECT_EQ(value("천 속도"), "느림");
    EXPECT_EQ(settings_file().get_int("game", "cloth_level", -1), 2);
    // The pointer does not reach the table while the panel is shown: a press on the table area leaves
    // the aim alone.
    const double aim = game->input.aim_deg;
    // A point 80 % across and 20 % down the table area, where a press would turn the aim if it got
    // through the panel.
    Rect2f a = game->hud->table_area;
    click({a.x + a.w * 0.8f, a.y + a.h * 0.2f});
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    // Keys do not reach the table either; Escape closes the panel through the back chain.
    const int state = game->state;
    key(Key::SPACE);
    key(Key::LEFT);
    key(Key::W);
    EXPECT_EQ(game->state, state);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    // The aim and the tip are checked as well as the state, since a key that leaks through could
    // move either without starting a shot.
    EXPECT_EQ(game->input.vert, 0.0);
    key(Key::ESCAPE);
    EXPECT_FALSE(panel()->visible());
    game->open_settings("basic");
    frame(2);
    // Closing only hides it.
    click({1920 - 16 - 120, 10 + 48});  // the close button "닫기"
    EXPECT_FALSE(panel()->visible());
}

TEST_F(SettingsPanelTest, TheOpenPanelHidesTheTableAndTheHudFromDrawing) {
    start({});
    frame();
    // This is the HUD's own text. Finding it before opening shows that its absence later is caused
    // by the panel.
    EXPECT_NE(platform->recording().find_text("치기"), nullptr);
    open();
    ASSERT_NE(tree->canvas_cover(), nullptr);
    // The cover is a control inside the panel. It has to be withdrawn on closing, or the table and
    // the HUD would stay hidden behind a panel that is gone.
    EXPECT_TRUE(panel()->is_ancestor_of(tree->canvas_cover()));
    EXPECT_EQ(platform->recording().find_text("치기"), nullptr);
    EXPECT_NE(platform->recording().find_text("설정"), nullptr);
    key(Key::ESCAPE);
    EXPECT_EQ(tree->canvas_cover(), nullptr);
    EXPECT_NE(platform->recording().find_text("치기"), nullptr);
}

TEST_F(SettingsPanelTest, TabsAndTheirFirstFocus) {
    start({});
    open("basic");
    struct Case {
        std::string asked, shown;
    };
    // Each case is asked for while the previous tab is still showing. A name that is not a tab,
    // such as "nope", falls back to "basic" instead of leaving the old tab in place.
    const std::vector<Case> cases{
        {"advanced", "advanced"}, {"info", "info"}, {"nope", "basic"}, {"sound", "sound"}, {"", "basic"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        panel()->show_tab(c.asked);
        frame(2);
        EXPECT_EQ(panel()->tab, c.shown);
        Control* f = focused();
        ASSERT_NE(f, nullptr);
        if (c.shown == "info") {
            EXPECT_EQ(f, panel()->tab_button("info"));  // no rows: the tab's own button
        } else if (c.shown == "sound") {
            // The sound tab has no entries in _rows; its controls belong to sound_page, so the
            // focus goes to the first button of that page's first row.
            EXPECT_EQ(f, panel()->sound_page->_btns[0][0]);
        } else {
            // The first row of the tab in row order.
            const std::string first = c.shown == "basic" ? "천 속도" : "힘 곡선";
            EXPECT_EQ(f, panel()->_rows[static_cast<size_t>(row(first))].btns[0]);
        }
    }
}

TEST_F(SettingsPanelTest, RowOrderPerTab) {
    start({});
    open();
    std::vector<std::string> basic, advanced;
    // Everything that is not "basic" is put under advanced, so a row given to some other tab would
    // turn up as an extra entry and fail the second comparison.
    for (const auto& r : panel()->_rows) (r.tab == "basic" ? basic : advanced).push_back(r.label);
    EXPECT_EQ(basic,
              (std::vector<std::string>{"천 속도", "시점", "겨냥선", "그림자볼", "보조선", "zu 말풍선"}));
    EXPECT_EQ(advanced,
              (std::vector<std::string>{"힘 곡선", "스트로크", "예비 스트로크", "쿠션 반발", "화면",
                                        "그리기 방식", "패드 무감 구역", "목적구 자동 고르기", "패드 안내"}));
}

TEST_F(SettingsPanelTest, StepsWithTheirLimitsAndWrapping) {
    struct Case {
        const char* name;
        std::string label;
        std::function<void(GameMain&)> before;
        std::vector<int> steps;
        std::string shown;
        std::function<bool(GameMain&)> check;
    };
    // The cases pin down two kinds of row. Value rows stop at their ends: the dead zone goes from
    // 0.15 to 0.60 in steps of 0.05 and the cushion from 0.80 to 0.98 in steps of 0.01. Choice
    // rows go round: with practice counts 0 to 3, one step down from 0 gives 3 and one step up
    // from 3 gives 0.
    const std::vector<Case> cases{
        {"dead zone up",
         "패드 무감 구역",
         [](GameMain& g) { g.pad->deadzone = 0.3; },
         {+1},
         "35%",
         [](GameMain& g) { return std::fabs(g.pad->deadzone - 0.35) < 1e-9; }},
        {"dead zone up and back",
         "패드 무감 구역",
         [](GameMain& g) { g.pad->deadzone = 0.3; },
         {+1, -1},
         "30%",
         [](GameMain& g) { return std::fabs(g.pad->deadzone - 0.30) < 1e-9; }},
        {"dead zone top",
         "패드 무감 구역",
         [](GameMain& g) { g.pad->deadzone = 0.6; },
         {+1},
         "60%",
         [](GameMain& g) { return std::fabs(g.pad->deadzone - 0.6) < 1e-9; }},
        {"dead zone bottom",
         "패드 무감 구역",
         [](GameMain& g) { g.pad->deadzone = 0.15; },
         {-1},
         "15%",
         [](GameMain& g) { return std::fabs(g.pad->deadzone - 0.15) < 1e-9; }},
        {"practice wraps down",
         "예비 스트로크",
         [](GameMain& g) { g.practice_count = 0; },
         {-1},
         "3번",
         [](GameMain& g) { return g.practice_count == 3; }},
        {"practice wraps up",
         "예비 스트로크",
         [](GameMain& g) { g.practice_count = 3; },
         {+1},
         "꺼짐",
         [](GameMain& g) { return g.practice_count == 0; }},
        {"cloth holds at slow",
         "천 속도",
         [](GameMain& g) { g.set_cloth_level(2); },
         {+1},
         "느림",
         [](GameMain& g) { return g.cloth_level == 2; }},
        {"cloth holds at fast",
         "천 속도",
         [](GameMain& g) { g.set_cloth_level(0); },
         {-1},
         "빠름",
         [](GameMain& g) { return g.cloth_level == 0; }},
        {"stroke wraps",
         "스트로크",
         [](GameMain& g) { g.input.set_stroke(0); },
         {-1},
         "부드럽게",
         [](GameMain& g) { return g.input.stroke == 3; }},
        {"view wraps",
         "시점",
         [](GameMain& g) { g.set_view_setting(GameMain::FIXED); },
         {+1},
         "자동",
         [](GameMain& g) { return g.view_setting == GameMain::AUTO; }},
        {"render wraps back",
         "그리기 방식",
         [](GameMain& g) { g.set_render_mode(0); },
         {-1},
         RenderCompat::label(RenderCompat::GL),
         [](GameMain& g) { return g.render_mode == RenderCompat::GL; }},
        {"render wraps forward",
         "그리기 방식",
         [](GameMain& g) { g.set_render_mode(2); },
         {+1},
         RenderCompat::label(RenderCompat::NORMAL),
         [](GameMain& g) { return g.render_mode == 0; }},
        {"cushion up",
         "쿠션 반발",
         [](GameMain& g) { g.set_cushion_e(0.9); },
         {+1},
         "0.91",
         [](GameMain& g) { return std::fabs(g.cushion_e - 0.91) < 1e-9; }},
        {"cushion top",
         "쿠션 반발",
         [](GameMain& g) { g.set_cushion_e(0.98); },
         {+1},
         "0.98",
         [](GameMain& g) { return std::fabs(g.cushion_e - 0.98) < 1e-9; }},
        {"cushion bottom",
         "쿠션 반발",
         [](GameMain& g) { g.set_cushion_e(0.8); },
         {-1, -1},
         "0.80",
         [](GameMain& g) { return std::fabs(g.cushion_e - 0.8) < 1e-9; }},
        {"auto pick flips",
         "목적구 자동 고르기",
         [](GameMain& g) { g.auto_target_on = false; },
         {-1},
         "켬",
         [](GameMain& g) { return g.auto_target_on; }},
        {"pad guide flips",
         "패드 안내",
         [](GameMain& g) { g.pad->guide_open = true; },
         {+1},
         "접음",
         [](GameMain& g) { return !g.pad->guide_open; }},
        {"aim line switch",
         "겨냥선",
         [](GameMain& g) { g.set_assist(AssistOptions{}); },
         {+1},
         "off",
         [](GameMain& g) { return !g.assist.aim_line && g.assist.ghost_ball && g.assist.assist_line; }},
        {"ghost ball switch",
         "그림자볼",
         [](GameMain& g) { g.set_assist(AssistOptions{}); },
         {+1, +1},
         "on",
         [](GameMain& g) { return g.assist.ghost_ball; }},
        {"screen row stays 2D", "화면", [](GameMain&) {}, {+1}, "2D", [](GameMain&) { return true; }},
    };
    // One screen serves all the cases, so values carry over from one to the next. Each case's
    // before() has to set whatever its result depends on.
    start({});
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(*game);
        // before() changes the game behind the panel's back, so the rows are brought up to date
        // before they are stepped.
        panel()->refresh();
        for (int d : c.steps) step(c.label, d);
        EXPECT_EQ(value(c.label), c.shown);
        EXPECT_TRUE(c.check(*game));
        // Compares all the saved keys and not just the one stepped, so a save that drops or spoils
        // another row's value is caught too.
        expect_file_current();
    }
}

TEST_F(SettingsPanelTest, PowerCurveKeepsTheCueSpeed) {
    start({});
    open();
    game->input.set_power(0.6);
    // The power is a position on the curve and the speed is what the cue really gets. Switching
    // the curve has to move the power so that the speed stays, which is why the power is expected
    // to differ from 0.6 afterwards.
    const double speed = game->input.speed();
    step("힘 곡선", +1);
    EXPECT_TRUE(ShotInput::linear.load());
    EXPECT_EQ(value("힘 곡선"), "고르게");
    EXPECT_NEAR(game->input.speed(), speed, 1e-6);
    EXPECT_NE(game->input.power, 0.6);
    // Stepping back also returns the shared curve flag to the value it had when the test began.
    step("힘 곡선", -1);
    EXPECT_EQ(value("힘 곡선"), "부드럽게");
    EXPECT_NEAR(game->input.speed(), speed, 1e-6);
    expect_file_current();
}

TEST_F(SettingsPanelTest, OneStepPerRowWithin90ms) {
    start({});
    open();
    game->practice_count = 0;
    game->set_view_setting(GameMain::FIXED);
    const int pr = row("예비 스트로크"), vw = row("시점");
    panel()->_step_guard.clear();
    // The guard is cleared once above and _step is called directly from here on; the step() helper
    // would clear it before each call and hide the effect.
    panel()->_step(pr, +1);
    panel()->_step(pr, +1);  // same frame: ignored
    panel()->_step(pr, -1);  // the other arrow shares the guard
    panel()->_step(vw, +1);  // another row is independent
    // Only the first of the three practice steps counted. Had the second one passed too, the count
    // would be 2, and had only the reverse step passed, it would be back at 0.
    EXPECT_EQ(game->practice_count, 1);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    frame(4);  // about 67 ms: still inside the guard
    panel()->_step(pr, +1);
    EXPECT_EQ(game->practice_count, 1);
    // 7 frames since the accepted step make about 117 ms. The refused press at 67 ms must not
    // start the guard anew, or just 50 ms would have passed and the next step would be refused as
    // well.
    frame(3);  // past 90 ms
    panel()->_step(pr, +1);
    EXPECT_EQ(game->practice_count, 2);
}

TEST_F(SettingsPanelTest, StrokeRowFollowsTheAimingState) {
    start({});
    open("advanced");
    const int i = row("스트로크");
    EXPECT_FALSE(panel()->_rows[static_cast<size_t>(i)].btns[0]->disabled());
    game->state = GameMain::ROLL;  // a shot under way: read at the next refresh
    // Setting the state does not change the buttons by itself; the row picks up the new state in
    // refresh().
    panel()->refresh();
    EXPECT_TRUE(panel()->_rows[static_cast<size_t>(i)].btns[0]->disabled());
    const int stroke = game->input.stroke;
    // This goes straight to _step without a button, so the row has to refuse the change itself; a
    // disabled button alone would not be enough.
    step("스트로크", +1);
    EXPECT_EQ(game->input.stroke, stroke);
    game->state = GameMain::AIM;
    panel()->refresh();
    EXPECT_FALSE(panel()->_rows[static_cast<size_t>(i)].btns[0]->disabled());
}

TEST_F(SettingsPanelTest, OnlineMatchDisablesClothCushionAndAssists) {
    // Builds the screen by hand instead of through start(), because the online driver has to be
    // handed to make_scene. The tree must exist and be attached to the platform before the scene
    // is put into it.
    platform = engine_testing::start_headless(false);
    ASSERT_TRUE(platform != nullptr);
    tree = std::make_unique<SceneTree>();
    platform->attach(*tree);
    auto scene = GameMain::make_scene(Args::from({"--vs=solo"}), std::make_unique<QuietDriver>());
    // The plain pointer is taken before the scene is moved into the tree, which owns it from then
    // on; afterwards the local unique_ptr is empty.
    game = scene.get();
    tree->set_current_scene(std::move(scene));
    ASSERT_TRUE(run_until([&] { return game->state == GameMain::AIM; }, 600));
    frame(3);
    open("basic");
    // The cushion row belongs to the advanced tab and is checked while "basic" is open: the rows
    // carry their disabled state whichever tab is showing.
    for (const std::string l : {"천 속도", "겨냥선", "그림자볼", "보조선", "쿠션 반발"}) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(panel()->_rows[static_cast<size_t>(row(l))].btns[0]->disabled());
    }
    EXPECT_FALSE(panel()->_rows[static_cast<size_t>(row("시점"))].btns[0]->disabled());
    EXPECT_EQ(value("쿠션 반발"), "서버 기본값");
    // The cloth row comes first but is disabled, so the focus skips it and goes to the first row
    // that can be used.
    EXPECT_EQ(focused(), panel()->_rows[static_cast<size_t>(row("시점"))].btns[0]);
    const int cloth = game->cloth_level;
    // As in a shot under way, the step bypasses the button, and neither the cloth nor the aim line
    // may change.
    step("천 속도", +1);
    EXPECT_EQ(game->cloth_level, cloth);
    step("겨냥선", +1);
    EXPECT_TRUE(game->assist.aim_line);
}

TEST_F(SettingsPanelTest, LessonDisablesOnlyTheAssistSwitches) {
    start({});
    // The lesson is set before the panel opens, so the rows are already right when they first
    // appear.
    game->set_lesson(true);
    ASSERT_TRUE(game->is_lesson());
    open("basic");
    for (const std::string l : {"겨냥선", "그림자볼", "보조선"}) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(panel()->_rows[static_cast<size_t>(row(l))].sw->disabled());
    }
    EXPECT_FALSE(panel()->_rows[static_cast<size_t>(row("천 속도"))].btns[0]->disabled());
}

TEST_F(SettingsPanelTest, BubbleChoiceGoesToTheOnlineFileKeepingItsOtherKeys) {
    // Placed before the start, with one key in the section the switch writes to and one in another
    // section. Both must still be there after the save.
    dir->write("online.cfg", "[owner]\noperator=false\n\n[daruv]\nnick=\"zu\"\n");
    start({});
    open("basic");
    EXPECT_EQ(value("zu 말풍선"), "보임");
    step("zu 말풍선", +1);
    EXPECT_EQ(value("zu 말풍선"), "숨김");
    ConfigFile f;
    ASSERT_TRUE(f.load(dir->file("online.cfg")));
    EXPECT_TRUE(f.get_bool("daruv", "hide_bubbles", false));
    EXPECT_EQ(f.get_string("daruv", "nick", ""), "zu");
    EXPECT_TRUE(f.has("owner", "operator"));
    step("zu 말풍선", -1);
    ASSERT_TRUE(f.load(dir->file("online.cfg")));
    // The fallback is true here, so the check passes only if false was really written and the key
    // was not just left out.
    EXPECT_FALSE(f.get_bool("daruv", "hide_bubbles", true));
    // The corner reads the stored choice when the next screen starts.
    step("zu 말풍선", +1);
    // Ending the screen and starting another leaves the file as the one place from which the
    // choice can come back.
    stop();
    start({});
    open("basic");
    EXPECT_EQ(value("zu 말풍선"), "숨김");
}

TEST_F(SettingsPanelTest, BubbleFallbackWithoutTheCorner) {
    // A damaged file reads as not hidden, and the save leaves it as it is (other parts own its other
    // sections); without a file the save starts one.
    dir->write("online.cfg", "[daruv\nhide_bubbles=maybe\n");
    EXPECT_FALSE(SettingsPanel::read_hide_bubbles());
    // The refusal is reported through the return value, and the comparison of the whole text below
    // shows that not a byte was rewritten.
    EXPECT_FALSE(SettingsPanel::write_hide_bubbles(true));
    EXPECT_EQ(dir->read("online.cfg"), "[daruv\nhide_bubbles=maybe\n");
    std::filesystem::remove(dir->file("online.cfg"));
    // Removing the damaged file turns the refusal into a normal save: a missing file counts as an
    // empty one, an unreadable one does not.
    ASSERT_TRUE(SettingsPanel::write_hide_bubbles(true));
    EXPECT_TRUE(SettingsPanel::read_hide_bubbles());
}

TEST_F(SettingsPanelTest, AWriteThatFailsIsSaidInThePanelAndOnStandardOutput) {
    // A folder in place of the file makes its save fail; the value holds for this run.
    struct Case {
        const char* name;
        const char* file;
        std::function<void()> act;
        const char* notice;
        const char* line;
        bool scripted = false;  // a self-check run, which keeps sound settings in a file of its own
    };
    // The lambdas capture the fixture and not the game, because every case builds a new game and
    // the action has to reach the current one.
    const std::vector<Case> cases{
        {"a row's step (the game settings)", GameMain::SETTINGS_FILE, [this] { step("예비 스트로크", +1); },
         "설정을 저장하지 못했어요", "[설정] 저장 실패"},
        {"the bubble switch of the corner", "online.cfg", [this] { step("zu 말풍선", +1); },
         "말풍선 설정을 저장하지 못했어요", "[설정] online.cfg 저장 실패"},
        {"the bubble switch without a corner", "online.cfg",
         [this] {
             // Without the corner the panel has to write online.cfg through its own functions, a
             // different path that must end in the same notice and the same line.
             game->_daruv_panel = nullptr;
             step("zu 말풍선", +1);
         },
         "말풍선 설정을 저장하지 못했어요", "[설정] online.cfg 저장 실패"},
        {"a volume step of the sound page", SoundBank::SETTINGS_FILE,
         [this] {
             // The sound page is brought up first. Its _step takes the name of a volume, unlike
             // the panel's, which takes a row index.
             panel()->show_tab("sound");
             panel()->sound_page->_step("master", -1);
         },
         "소리 설정을 저장하지 못했어요", "[소리] sound_settings.cfg 저장 실패"},
        {"the sound page's reset", SoundBank::SETTINGS_FILE, [this] { panel()->sound_page->_reset(); },
         "소리 설정을 저장하지 못했어요", "[소리] sound_settings.cfg 저장 실패"},
        {"a volume step in a self-check run", SoundBankNode::TEST_FILE,
         [this] {
             panel()->show_tab("sound");
             panel()->sound_page->_step("master", -1);
         },
         "소리 설정을 저장하지 못했어요", "[소리] sound_test_settings.cfg 저장 실패", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Creates a folder under the file's own name with another folder in it. Opening it for
        // writing fails, and as it is not empty, a plain remove cannot clear it out of the way
        // either.
        std::filesystem::create_directories(dir->file(c.file) + "/x");
        // Set before the start, so that the screen already picks the sound file of a self-check
        // run when it is built.
        ScreenHooks::self_check() = c.scripted;
        if (c.scripted) start({"--autoplay"});
        else start({});
        open("basic");
        EXPECT_EQ(panel()->notice(), "");
        // The capture covers just the action, so lines printed during the start cannot satisfy the
        // search for the message.
        testing::internal::CaptureStdout();
        c.act();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(panel()->notice(), c.notice);
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        // The notice goes after a few seconds.
        frame(static_cast<int>(SettingsPanel::NOTICE_SEC * 60) + 2);
        // The frames run above cover the notice's whole display time at 60 per second, plus two to
        // spare.
        EXPECT_EQ(panel()->notice(), "");
        // The flag outlives the screen, so it is put back here for the cases and tests that
        // follow.
        ScreenHooks::self_check() = false;
    }
}
