// The gamepad layer on the real game scene, through injected gamepad events: the hold-to-fire,
// aim, tip and power controls with their dead zone, smoothing, ramps and repeats, the object-ball
// switch, the view, the dialogs (exit confirmation, HUD menu, settings panel, first screen) and the
// guide strip's setting.
#include <cmath>

#include "engine/core/config_file.h"
#include "game/lesson_parts.h"
#include "game/offline/ai_panel.h"
#include "game/offline/ai_player.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "game/panels/sound_settings_panel.h"
#include "game/testing/game_fixture.h"

// Drives PadInput through the scene tree: the press and axis helpers inject a raw gamepad event
// and then run a frame, so whatever a test reads next is state that the pad layer has already
// processed. Time is counted in frames of a 60 per second step, which makes the timings below
// exact and independent of the machine. Presses that follow each other too closely are swallowed
// by the debounce, hence the waits between taps.
class PadTest : public GameScene {
protected:
    PadInput* pad() { return game->pad; }
    void down(int b) {
        tree->inject(InputEvent::pad_button(0, b, true));
        frame();
    }
    void up(int b) {
        tree->inject(InputEvent::pad_button(0, b, false));
        frame();
    }
    void tap(int b) {
        down(b);
        up(b);
    }
    // Holds a button for about ms milliseconds of the fixed-step clock, then releases it.
    void hold(int b, int ms) {
        down(b);
        // The press has already run one frame, so it is taken off here: 120 ms is 7 frames, one in
        // down() and 6 here. The max keeps a very short hold from asking for a negative count.
        frame(std::max(ms * 60 / 1000 - 1, 0));
        up(b);
    }
    // Runs a frame for this one axis. Where two axes must change in the same frame, the tests
    // inject the first by hand and use this helper for the second.
    void axis(int a, float v) {
        tree->inject(InputEvent::pad_axis(0, a, v));
        frame();
    }
    // Integer division drops the fraction: 170 ms becomes 10 frames, and anything under 17 ms
    // waits for none.
    void wait_ms(int ms) { frame(ms * 60 / 1000); }
    void begin(const std::vector<std::string>& args = {}) {
        start(args);
        // The pad layer may not exist yet right after the start, so up to 10 frames are allowed
        // for it to appear before anything dereferences it.
        ASSERT_TRUE(run_until([&] { return game->pad != nullptr; }, 10));
        frame(8);  // past every debounce window
        // A known aim and a centred tip, set after the waiting frames, give the tests exact
        // starting values to compare with.
        game->input.set_aim_deg(10.0);
        game->input.set_tip(0, 0);
    }
};

TEST_F(PadTest, HoldToFire) {
    begin();
    EXPECT_FALSE(pad()->active);
    // 7 frames, about 117 ms, is well short of the 0.3 s hold. It still marks the pad as active,
    // and letting go sets the progress back to zero.
    hold(PadButton::A, 120);
    EXPECT_TRUE(pad()->active);
    EXPECT_EQ(game->state, GameMain::AIM) << "a short press fires nothing";
    EXPECT_EQ(pad()->fire_progress, 0.0);
    wait_ms(200);
    down(PadButton::A);
    wait_ms(150);
    // 10 frames have passed since the press, about 167 ms: the progress is visibly under way but
    // the shot has not started.
    EXPECT_GT(pad()->fire_progress, 0.2);
    EXPECT_EQ(game->state, GameMain::AIM);
    // 10 more frames bring the hold to 20, about 333 ms, just past the limit. The shot starts
    // while the button is still down, without waiting for the release.
    wait_ms(170);
    EXPECT_NE(game->state, GameMain::AIM) << "held past 0.3 s: the shot starts";
    EXPECT_EQ(pad()->fire_progress, 0.0);
    up(PadButton::A);
}

TEST_F(PadTest, ShoulderButtonsStepAndDebounce) {
    begin();
    struct Case {
        int button;
        int presses;
        int gap_frames;
        double want;
    };
    // Presses start 2 + gap_frames apart, because down and up take a frame each. A gap of 3 puts
    // them 5 frames or 83 ms apart, inside the 120 ms window; a gap of 9 makes it 11 frames or 183
    // ms, outside it.
    const std::vector<Case> cases{
        {PadButton::L1, 1, 0, 0.1},   // one tap: exactly 0.1°
        {PadButton::R1, 2, 3, -0.1},  // two presses within 120 ms: one step
        {PadButton::R1, 2, 9, -0.2},  // 150 ms apart: two steps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // R1 is used in two cases in a row, so its debounce window from the previous case has to
        // run out first. The aim is reset after the wait for a fresh base.
        wait_ms(200);
        game->input.set_aim_deg(10.0);
        for (int i = 0; i < c.presses; ++i) {
            down(c.button);
            up(c.button);
            frame(c.gap_frames);
        }
        EXPECT_NEAR(game->input.aim_deg, 10.0 + c.want, 1e-9);
    }
}

TEST_F(PadTest, LeftStickDeadZoneAndSingleFrameSpikes) {
    begin();
    axis(PadAxis::LEFT_X, 0.2f);  // inside the default dead zone 0.3
    // 600 ms is long enough for a stick that counted as pushed to have turned the aim, so an
    // unchanged angle shows that 0.2 is ignored and not merely slow.
    wait_ms(600);
    axis(PadAxis::LEFT_X, 0.0f);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, 10.0);
    // Full deflection for a single frame, then back to rest. The extra frames afterwards give a
    // delayed reaction time to show up.
    tree->inject(InputEvent::pad_axis(0, PadAxis::LEFT_X, 1.0f));
    frame();
    tree->inject(InputEvent::pad_axis(0, PadAxis::LEFT_X, 0.0f));
    frame(3);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, 10.0) << "a value lasting one frame never acts";
}

TEST_F(PadTest, LeftStickAimRampsUp) {
    begin();
    game->input.set_aim_deg(0.0);
    axis(PadAxis::LEFT_X, -0.9f);
    wait_ms(500);
    // The turn made in the first half second. The same length of time is measured again about 3 s
    // into the push, so the two differ only by how far the speed has ramped up.
    const double first = game->input.aim_deg;
    EXPECT_GT(first, 0.0) << "pushing left turns the aim counter-clockwise";
    wait_ms(2500);
    const double before = game->input.aim_deg;
    wait_ms(500);
    const double later = game->input.aim_deg - before;
    EXPECT_GT(later, 2.0 * first);
    axis(PadAxis::LEFT_X, 0.0f);
    // The D-pad aims too.
    game->input.set_aim_deg(0.0);
    // The released stick gets 6 frames to settle before the D-pad is pressed, so that the turn
    // measured below comes from the D-pad.
    frame(6);
    down(PadButton::DPAD_LEFT);
    wait_ms(500);
    up(PadButton::DPAD_LEFT);
    EXPECT_GT(game->input.aim_deg, 0.3);
}

TEST_F(PadTest, RightStickMovesTheTipAndR3CentresIt) {
    begin();
    // Injected without a frame so that both axes arrive together as one diagonal push:
    // hypot(0.636, 0.636) is about 0.9. Negative Y is up on the stick, while a positive vert is up
    // on the ball.
    tree->inject(InputEvent::pad_axis(0, PadAxis::RIGHT_X, 0.636f));
    axis(PadAxis::RIGHT_Y, -0.636f);  // up and to the right, length 0.9
    wait_ms(2000);
    axis(PadAxis::RIGHT_X, 0.0f);
    axis(PadAxis::RIGHT_Y, 0.0f);
    EXPECT_GT(game->input.side, 0.0);
    EXPECT_GT(game->input.vert, 0.0);
    // Two seconds of pushing must not carry the tip past the allowed radius. The limit applies to
    // the length of the offset, not to each axis separately, and the small tolerance only covers
    // rounding.
    EXPECT_LE(std::hypot(game->input.side, game->input.vert), ShotInput::tip_limit() + 1e-9);
    tap(PadButton::R3);
    EXPECT_EQ(game->input.side, 0.0);
    EXPECT_EQ(game->input.vert, 0.0);
}

TEST_F(PadTest, TriggersChangeThePower) {
    begin();
    game->input.set_power(0.5);
    axis(PadAxis::TRIGGER_R, 1.0f);
    wait_ms(80);
    axis(PadAxis::TRIGGER_R, 0.0f);
    // The trigger was down for 5 frames, about 83 ms, which is worth a single step of 0.01.
    EXPECT_NEAR(game->input.power, 0.51, 1e-12);
    axis(PadAxis::TRIGGER_L, 1.0f);
    wait_ms(1200);
    axis(PadAxis::TRIGGER_L, 0.0f);
    // From 0.51 the power falls by more than 0.09 in 1.2 s, so a trigger kept down repeats its
    // step instead of giving just one.
    EXPECT_LT(game->input.power, 0.42);
}

TEST_F(PadTest, XSwitchesTheObjectBallAndYTheView) {
    begin();
    ASSERT_EQ(game->target_id, -1);
    const auto ids = game->object_ids();
    ASSERT_EQ(ids.size(), 2u);
    // -1 means no ball is chosen. The first X takes the first entry of object_ids(), the next one
    // moves on to the second.
    tap(PadButton::X);
    EXPECT_EQ(game->target_id, ids[0]);
    wait_ms(200);
    tap(PadButton::X);
    EXPECT_EQ(game->target_id, ids[1]);
    const int v = game->view_setting;
    tap(PadButton::Y);
    // There are two view settings, so the index wraps modulo 2 and a second press returns to the
    // starting one.
    EXPECT_EQ(game->view_setting, (v + 1) % 2);
    wait_ms(200);
    tap(PadButton::Y);
    EXPECT_EQ(game->view_setting, v);
}

TEST_F(PadTest, BackOpensTheExitConfirmationAndTheDpadMovesItsFocus) {
    begin();
    tap(PadButton::BACK);
    ASSERT_TRUE(game->hud->exit_confirm);
    EXPECT_EQ(pad()->ctx(), "exit");
    // The focus of this dialog is kept in the HUD and not in the pad's own focus index. It starts
    // at 0 and stops at 1 without wrapping.
    EXPECT_EQ(game->hud->exit_focus, 0);
    tap(PadButton::DPAD_RIGHT);
    EXPECT_EQ(game->hud->exit_focus, 1);
    wait_ms(100);
    tap(PadButton::DPAD_RIGHT);
    EXPECT_EQ(game->hud->exit_focus, 1) << "clamped";
    wait_ms(100);
    tap(PadButton::DPAD_LEFT);
    EXPECT_EQ(game->hud->exit_focus, 0);
    tap(PadButton::B);
    EXPECT_FALSE(game->hud->exit_confirm);
    EXPECT_EQ(game->state, GameMain::AIM);
}

TEST_F(PadTest, MenuToSettingsThenAStepsTheFocusedRowAndBCloses) {
    begin();
    tap(PadButton::START);
    ASSERT_TRUE(game->hud->menu_open);
    // The position in this list is the focus index, so one step down from 0 lands on "m:settings",
    // which A then presses.
    EXPECT_EQ(pad()->_rows("menu"),
              (std::vector<std::string>{"m:continue", "m:settings", "m:sound", "exit"}));
    tap(PadButton::DPAD_DOWN);
    EXPECT_EQ(pad()->focus, 1);
    tap(PadButton::A);
    frame(2);
    EXPECT_FALSE(game->hud->menu_open);
    ASSERT_TRUE(game->settings_panel->is_visible_in_tree());
    // The settings panel and the stand-alone sound page share the context name "vol".
    EXPECT_EQ(pad()->ctx(), "vol");
    // The stick does not aim behind the panel.
    const double aim = game->input.aim_deg;
    axis(PadAxis::LEFT_X, 1.0f);
    wait_ms(500);
    axis(PadAxis::LEFT_X, 0.0f);
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim);
    // A presses the focused ◀ of the cloth row once.
    const int cloth = game->cloth_level;
    wait_ms(200);
    tap(PadButton::A);
    // A level of 0 would stay at 0, hence the max. The step back at the end of this sequence
    // returns to the same level only because the starting one is above 0.
    EXPECT_EQ(game->cloth_level, std::max(cloth - 1, 0));
    // The D-pad moves the focus to its ▶; A steps once the other way.
    wait_ms(200);
    tap(PadButton::DPAD_RIGHT);
    wait_ms(200);
    tap(PadButton::A);
    EXPECT_EQ(game->cloth_level, cloth);
    wait_ms(200);
    tap(PadButton::B);
    EXPECT_FALSE(game->settings_panel->visible());
    EXPECT_EQ(pad()->ctx(), "play");
}

TEST_F(PadTest, L3FoldsTheGuideAndSavesEachTime) {
    begin();
    ASSERT_TRUE(pad()->guide_open);
    tap(PadButton::L3);
    EXPECT_FALSE(pad()->guide_open);
    ConfigFile f;
    ASSERT_TRUE(f.load(game->settings_path));
    // The fallback is the opposite of the expected value, so a key missing from the file fails the
    // check. The second read below does the same the other way round.
    EXPECT_FALSE(f.get_bool("game", "pad_guide", true));
    wait_ms(200);
    tap(PadButton::L3);
    EXPECT_TRUE(pad()->guide_open);
    ASSERT_TRUE(f.load(game->settings_path));
    EXPECT_TRUE(f.get_bool("game", "pad_guide", false));
}

TEST_F(PadTest, SavedDeadZoneAndGuideAreTakenAtStart) {
    // Written before the start because the screen reads its settings then. The stored 0.9 lies
    // above the range and is brought down to its top, 0.6.
    dir->write("u4_settings.cfg", "[game]\nsettings_v=3\npad_deadzone=0.9\npad_guide=false\n");
    begin();
    EXPECT_DOUBLE_EQ(pad()->deadzone, 0.6);
    EXPECT_FALSE(pad()->guide_open);
}

TEST_F(PadTest, HoldInTheOverStateRestartsOffline) {
    begin();
    // The state is set directly instead of playing a match to its end; the leftover shot count
    // shows whether a real restart took place. The hold lasts 20 frames, about 333 ms, enough for
    // the same 0.3 s as a shot.
    game->state = GameMain::OVER;
    game->shots_done = 4;
    down(PadButton::A);
    wait_ms(320);
    up(PadButton::A);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(PadTest, FirstScreenPairAndCards) {
    begin();
    ASSERT_NE(game->ai, nullptr);
    game->ai->open_dialog(true);
    frame(3);
    ASSERT_TRUE(game->ai->dialog_open);
    ASSERT_NE(game->ai->panel, nullptr);
    EXPECT_EQ(pad()->ctx(), "ai");
    EXPECT_EQ(pad()->focus, 0);
    tap(PadButton::DPAD_RIGHT);
    EXPECT_FALSE(game->ai->panel->sel_white);
    for (int i = 0; i < 3; ++i) {
        wait_ms(100);
        tap(PadButton::DPAD_DOWN);
    }
    // The focus index is turned into a row name, so the check says which row was reached. Three
    // steps down from the pair at the top arrive at the lesson card.
    EXPECT_EQ(pad()->_rows("ai")[static_cast<size_t>(pad()->focus)], "lesson");
    wait_ms(200);
    tap(PadButton::A);
    frame(3);
    EXPECT_FALSE(game->ai->dialog_open);
    EXPECT_TRUE(game->is_lesson());
}

TEST_F(PadTest, FirstScreenMenuAndItsQuitConfirmation) {
    begin();
    game->ai->open_dialog(true);
    frame(3);
    ASSERT_EQ(pad()->ctx(), "ai");
    // ☰ is the title page's last row; its menu and the quit confirmation are stepped through in turn.
    for (int i = 0; i < 5; ++i) {
        wait_ms(100);
        tap(PadButton::DPAD_DOWN);
    }
    ASSERT_EQ(pad()->_rows("ai")[static_cast<size_t>(pad()->focus)], "menu");
    wait_ms(200);
    tap(PadButton::A);
    frame(2);
    ASSERT_TRUE(game->ai->panel->menu_open());
    EXPECT_EQ(pad()->focus, 0);
    // The open menu replaces the rows of the same "ai" context and the focus starts again at 0.
    // The quit confirmation further down replaces them once more.
    EXPECT_EQ(pad()->_rows("ai"), (std::vector<std::string>{"m_settings", "m_records", "m_quit"}));
    for (int i = 0; i < 2; ++i) {
        wait_ms(100);
        tap(PadButton::DPAD_DOWN);
    }
    wait_ms(200);
    tap(PadButton::A);
    frame(2);
    ASSERT_TRUE(game->ai->panel->quit_confirm_open());
    EXPECT_EQ(pad()->_rows("ai"), (std::vector<std::string>{"qno", "qyes"}));
    wait_ms(400);
    tap(PadButton::DPAD_RIGHT);
    wait_ms(200);
    tap(PadButton::A);
    EXPECT_TRUE(tree->quit_requested());
}

TEST_F(PadTest, ProReplayTakesTheGamepad) {
    begin();
    ProReplay replay;
    game->pro_replay = &replay;
    tap(PadButton::X);
    EXPECT_EQ(game->target_id, -1);
    // The replay is a local that is destroyed before the fixture's game, so the pointer must be
    // cleared here or the game would be left with a dangling one.
    game->pro_replay = nullptr;
}

TEST_F(PadTest, ReleasesAndStickReturnsPassWhileTheProReplayHasThePad) {
    begin();
    ProReplay replay;
    // A held when the viewer opens and let go while it is open: not held afterwards, and the next hold of
    // A fires once it has lasted its 0.3 s.
    down(PadButton::A);
    game->pro_replay = &replay;
    up(PadButton::A);
    // The stick pushed when the viewer opens and let go while it is open: no aim after it closes.
    game->pro_replay = nullptr;
    axis(PadAxis::LEFT_X, 0.9f);
    game->pro_replay = &replay;
    axis(PadAxis::LEFT_Y, 0.8f);  // a new push is the viewer's
    axis(PadAxis::LEFT_X, 0.0f);
    axis(PadAxis::LEFT_Y, 0.0f);
    game->pro_replay = nullptr;
    const double aim = game->input.aim_deg;
    // 600 ms is twice the firing hold, so an A still believed to be down would have fired by now,
    // and a stick still believed to be pushed would have turned the aim.
    wait_ms(600);
    EXPECT_EQ(game->state, GameMain::AIM) << "a let-go A fires nothing";
    EXPECT_DOUBLE_EQ(game->input.aim_deg, aim) << "a let-go stick aims no more";
    down(PadButton::A);
    wait_ms(400);
    EXPECT_NE(game->state, GameMain::AIM) << "one hold fires";
    up(PadButton::A);
}

TEST_F(PadTest, StickNavigatesTheDialogsWithItsOwnRepeat) {
    begin();
    tap(PadButton::START);
    ASSERT_EQ(pad()->ctx(), "menu");
    // The last valid index; the expectations below are capped with it because the focus cannot go
    // past the final row.
    const int last = static_cast<int>(pad()->_rows("menu").size()) - 1;
    axis(PadAxis::LEFT_Y, 0.9f);  // down: one step at once
    EXPECT_EQ(pad()->focus, 1);
    wait_ms(400);
    EXPECT_EQ(pad()->focus, 1) << "the second step comes 500 ms after the first";
    wait_ms(150);
    // 33 frames after the push, about 550 ms, the first repeat has come. The next one follows
    // sooner, within the 15 frames waited below.
    EXPECT_EQ(pad()->focus, 2);
    wait_ms(260);
    EXPECT_EQ(pad()->focus, std::min(3, last));
    axis(PadAxis::LEFT_Y, 0.5f);  // back inside 0.6: the navigation resets
    // Because the navigation was reset, the opposite push moves the focus at once instead of
    // waiting for a repeat.
    axis(PadAxis::LEFT_Y, -0.9f);
    EXPECT_EQ(pad()->focus, std::min(3, last) - 1);
    axis(PadAxis::LEFT_Y, 0.0f);
    tap(PadButton::B);
    EXPECT_FALSE(game->hud->menu_open);
    // Horizontal in the exit confirmation: equal magnitudes count as horizontal.
    wait_ms(200);
    tap(PadButton::BACK);
    ASSERT_EQ(pad()->ctx(), "exit");
    // Both axes reach the same frame with 0.7 each, so neither is seen alone first and the tie
    // itself is what gets decided.
    tree->inject(InputEvent::pad_axis(0, PadAxis::LEFT_X, 0.7f));
    axis(PadAxis::LEFT_Y, 0.7f);
    EXPECT_EQ(game->hud->exit_focus, 1);
    EXPECT_EQ(pad()->focus, 0);
}

TEST_F(PadTest, DrawsNothingUntilAPadIsSeenThenTheGuideAndTheRing) {
    begin();
    RecordingCanvas cv;
    // Clears the canvas before drawing only the pad layer, so an empty command list means that
    // this layer drew nothing, whatever the HUD shows.
    auto draw = [&] {
        cv.clear();
        cv.begin_frame(tree->canvas_size());
        pad()->draw(cv);
    };
    draw();
    EXPECT_TRUE(cv.commands().empty());
    // Connecting is enough to make the layer active; no button has to be pressed.
    tree->inject(InputEvent::pad_connection(0, true, "pad"));
    frame();
    EXPECT_TRUE(pad()->active);
    draw();
    // The wide table area has room for the whole long line, uncut.
    ASSERT_GT(game->hud->table_area.w - 16, 800.0f);
    EXPECT_NE(cv.find_text("스틱 조준/당점 · L2 R2 힘 · A 길게 치기 · X 목적구 · Y 시점 · B 되돌리기 · Back "
                           "나가기 · Start 메뉴"),
              nullptr)
        << cv.all_text();
    wait_ms(200);
    tap(PadButton::L3);
    draw();
    EXPECT_NE(cv.find_text("패드 안내 ▾"), nullptr) << cv.all_text();
    down(PadButton::A);
    // About 117 ms into the hold the ring is on show, and the release below comes before the shot
    // would start.
    wait_ms(100);
    draw();
    EXPECT_NE(cv.find_text("치기"), nullptr) << cv.all_text();
    up(PadButton::A);
    // A dialog: only the hint and the focus frame.
    wait_ms(200);
    tap(PadButton::BACK);
    draw();
    EXPECT_NE(cv.find_text("십자키 고르기 · A 선택 · B 닫기"), nullptr);
    EXPECT_EQ(cv.find_text("패드 안내 ▾"), nullptr);
    // The settings panel: nothing.
    tap(PadButton::B);
    game->open_settings();
    frame(2);
    draw();
    EXPECT_TRUE(cv.commands().empty());
}

TEST_F(PadTest, StandaloneSoundPageClosesOnStart) {
    begin();
    ASSERT_NE(game->vol_panel, nullptr);
    EXPECT_FALSE(game->vol_panel->visible());
    // Compares addresses: the page has to change the very bank that the game plays from, not a
    // copy of it.
    EXPECT_EQ(game->vol_panel->bank, &game->sound->bank()) << "set up with the screen's sound bank";
    EXPECT_EQ(game->vol_panel->_btns.size(), SoundSettingsPanel::ROWS.size());
    game->vol_panel->show();
    frame();
    EXPECT_EQ(pad()->ctx(), "vol");
    tap(PadButton::START);
    EXPECT_FALSE(game->vol_panel->visible());
    EXPECT_EQ(pad()->ctx(), "play");
}
