// The pro shot replay viewer on the real game scene: opened from the lesson menu, driven by keys,
// gamepad and pointer, playing the simulated frames, closing with "내가 쳐 보기" into the game screen's
// set-up of the shot, and the AI try on its worker, cancelled and joined when the shot changes or the
// viewer closes. The recordings are test files whose fits and tracks come from the simulator.
#include <chrono>
#include <thread>

#include "game/testing/game_fixture.h"
#include "lesson/lesson_tools.h"
#include "lesson/pro_replay.h"
#include "lesson/tests/pro_test_data.h"

using pro_test::ShotFields;

namespace {

ShotFields fields_n(int i) {
    ShotFields s;
    s.id = 100 + i;
    s.aim = 4.0 * i;
    s.speed = 2.0 + 0.5 * i;
    s.dt = 0.3 + 0.1 * i;
    return s;
}

}  // namespace

class ProReplayScene : public GameScene {
protected:
    std::unique_ptr<pro_test::DataDir> data;

    void SetUp() override {
        GameScene::SetUp();
        data = std::make_unique<pro_test::DataDir>();
        lesson_register();
    }
    void TearDown() override {
        GameScene::TearDown();
        ScreenHooks::make_place() = nullptr;
        ScreenHooks::make_replay() = nullptr;
        data.reset();
    }
    // n recordings in the index, shot i from fields_n(i) unless given.
    void write_shots(const std::vector<ShotFields>& all_fields) {
        std::vector<std::string> names;
        for (size_t i = 0; i < all_fields.size(); ++i) {
            const std::string name = "shot_" + std::to_string(i + 1) + ".json";
            data->write(name, Json::dump(pro_test::make_shot(all_fields[i])));
            names.push_back(name);
        }
        data->write_index(names);
    }
    void write_n(int n) {
        std::vector<ShotFields> all_fields;
        for (int i = 0; i < n; ++i) all_fields.push_back(fields_n(i));
        write_shots(all_fields);
    }
    // The lesson menu's entry, pressed the way the player does.
    ProReplayViewer* open_from_menu() {
        click_button("menu");
        frame(8);
        click_button("pro");
        auto* v = dynamic_cast<ProReplayViewer*>(game->pro_replay);
        EXPECT_NE(v, nullptr) << "no viewer after the menu entry";
        frame();
        return v;
    }
    // Past the debounce of every command.
    void settle() { frame(16); }
    void pad(int button) {
        tree->inject(InputEvent::pad_button(0, button, true));
        tree->inject(InputEvent::pad_button(0, button, false));
        frame();
    }
    bool viewer_gone() const { return game->find_child("ProReplay") == nullptr; }
    // Frames with a little real time each, for a search running on its worker.
    bool wait_ai(ProReplayViewer* v, int max_ms = 30000) {
        for (int waited = 0; waited < max_ms; waited += 5) {
            if (!v->ai_busy()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame();
        }
        return !v->ai_busy();
    }
    Vec2f cue_tip_mp() const { return game->view->main_cue->tip_mp; }
};

TEST_F(ProReplayScene, WithoutRecordingsItSaysSoAndClosesCleanly) {
    start({"--lesson"});
    const auto before = positions();
    const double aim = game->input.aim_deg;
    testing::internal::CaptureStdout();
    ProReplayViewer* v = open_from_menu();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(v, nullptr);
    EXPECT_NE(out.find("[프로 샷]"), std::string::npos) << out;
    EXPECT_FALSE(v->has_shot());
    EXPECT_FALSE(game->hud->visible());
    frame();
    EXPECT_NE(platform->recording().find_text("프로 샷 자료가 없어요"), nullptr)
        << platform->recording().all_text();
    EXPECT_EQ(v->visible_buttons(), std::vector<std::string>{"close"});
    // Commands that need a shot do nothing; the keys never reach the table.
    for (int k : {Key::SPACE, Key::LEFT, Key::RIGHT, Key::I, Key::C, Key::S}) key(k);
    EXPECT_EQ(game->input.aim_deg, aim);
    EXPECT_EQ(positions(), before);
    ASSERT_NE(game->pro_replay, nullptr);
    click(v->button_rect("close").center());
    EXPECT_EQ(game->pro_replay, nullptr);
    frame();
    EXPECT_TRUE(viewer_gone());
    EXPECT_TRUE(game->hud->visible());
    EXPECT_EQ(positions(), before);
    EXPECT_EQ(game->state, GameMain::AIM);
}

TEST_F(ProReplayScene, DamagedShotShowsTheNoDataStateAndTheNeighboursStillLoad) {
    write_n(2);
    data->write("shot_2.json", "{broken");
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->has_shot());
    key(Key::RIGHT);
    EXPECT_EQ(v->idx, 1);
    EXPECT_FALSE(v->has_shot());
    settle();
    key(Key::RIGHT);
    EXPECT_EQ(v->idx, 0);
    EXPECT_TRUE(v->has_shot());
    settle();
    key(Key::RIGHT);
    settle();
    pad(PadButton::X);  // "내가 쳐 보기" with nothing loaded sets nothing up
    EXPECT_EQ(game->pro_replay, nullptr);
    EXPECT_EQ(game->shots_done, 0);
}

TEST_F(ProReplayScene, OpensOnTheFirstShotAndReopensWhereItClosed) {
    write_n(3);
    start({"--lesson"});
    const Rect2f fit = game->view->fit_frame;
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    EXPECT_NE(game->view->fit_frame, fit);  // the table framed between the viewer's columns
    EXPECT_EQ(v->idx, 0);
    EXPECT_EQ(v->title_text(), "프로 샷 1 / 3");
    EXPECT_EQ(v->grade_text(), "두께 확실");
    EXPECT_TRUE(v->playing);
    EXPECT_TRUE(game->input_locked());
    EXPECT_FALSE(game->view->aim_on());
    // Lead-in: the start layout, and the cue closing from 0.15 m towards 0.03 m.
    const Vec2f ball = TableViewCore::m_to_mp(v->shot->start[0]);
    const float gap = ((ball - cue_tip_mp()).length() - TableViewCore::BALL_R) / TableViewCore::M_TO_MP;
    EXPECT_NEAR(gap, 0.03 + 0.12 * (-v->t), 0.002);
    EXPECT_GT(gap, 0.14f);
    EXPECT_TRUE(game->view->main_cue->visible);
    key(Key::RIGHT);
    settle();
    key(Key::RIGHT);
    EXPECT_EQ(v->title_text(), "프로 샷 3 / 3");
    key(Key::ESCAPE);
    EXPECT_EQ(game->pro_replay, nullptr);
    EXPECT_EQ(game->view->fit_frame, fit);
    frame();
    EXPECT_TRUE(viewer_gone());
    v = open_from_menu();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->idx, 2);
    // Round the ends: "▶" on the last shows the first, "◀" on the first the last.
    key(Key::RIGHT);
    EXPECT_EQ(v->idx, 0);
    settle();
    key(Key::LEFT);
    EXPECT_EQ(v->idx, 2);
}

TEST_F(ProReplayScene, KeysRunTheirCommandsAndNeverReachTheGame) {
    write_n(2);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    const double aim = game->input.aim_deg;
    const double power = game->input.power;
    struct Case {
        int key;
        std::function<void()> before;
        std::function<void()> check;
    };
    double t0 = 0;
    const std::vector<Case> cases = {
        {Key::SPACE, [&] { v->playing = true; }, [&] { EXPECT_FALSE(v->playing); }},
        {Key::SPACE,
         [&] {
             v->playing = false;
             v->t = 0.5;
         },
         [&] { EXPECT_TRUE(v->playing); }},
        {Key::BACKSPACE,
         [&] {
             v->playing = false;
             v->t = 2.0;
         },
         [&] { EXPECT_NEAR(v->t, 1.0, 1e-9); }},
        {Key::BACKSPACE, [&] { v->t = -0.5; }, [&] { EXPECT_EQ(v->t, -1.0); }},
        {Key::HOME,
         [&] {
             v->playing = false;
             v->t = 2.0;
         },
         [&] {
             EXPECT_LT(v->t, -0.9);
             EXPECT_TRUE(v->playing);
         }},
        {Key::S, [&] { v->speed_i = 0; }, [&] { EXPECT_EQ(v->speed_i, 1); }},
        {Key::S, [&] { v->speed_i = 2; }, [&] { EXPECT_EQ(v->speed_i, 0); }},
        {Key::C,
         [&] {
             v->playing = false;
             v->t = 0.7;
             t0 = v->t;
         },
         [&] {
             EXPECT_EQ(v->key, "0.22");
             EXPECT_EQ(v->t, t0);
             EXPECT_FALSE(v->playing);
         }},
        {Key::C, [&] {}, [&] { EXPECT_EQ(v->key, "0.14"); }},
        {Key::P,
         [&] {
             v->mode = "ai";
             v->t = 1.0;
         },
         [&] {
             EXPECT_EQ(v->mode, "pro");
             EXPECT_LT(v->t, -0.9);
         }},
        // Keys of the game screen do nothing here.
        {Key::UP, [&] {}, [&] {}},
        {Key::A, [&] {}, [&] {}},
        {Key::ENTER, [&] {}, [&] {}},
        {Key::G, [&] {}, [&] {}},
    };
    for (const Case& c : cases) {
        settle();
        c.before();
        tree->inject(InputEvent::key_event(c.key, true));
        tree->inject(InputEvent::key_event(c.key, false));
        frame();  // one frame moves t by 1/60 s at most while playing
        c.check();
        v->playing = false;
    }
    EXPECT_EQ(game->input.aim_deg, aim);
    EXPECT_EQ(game->input.power, power);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->shots_done, 0);
    EXPECT_FALSE(game->hud->suggest_open);
    // A held key's repeats run nothing.
    settle();
    v->speed_i = 0;
    tree->inject(InputEvent::key_event(Key::S, true));
    settle();
    tree->inject(InputEvent::key_event(Key::S, true, 0, 0, true));
    tree->inject(InputEvent::key_event(Key::S, true, 0, 0, true));
    frame();
    EXPECT_EQ(v->speed_i, 1);
}

TEST_F(ProReplayScene, GamepadButtonsMapToTheirCommands) {
    write_n(3);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    struct Case {
        int button;
        const char* cmd;
    };
    const std::vector<Case> cases = {{PadButton::A, "play"},          {PadButton::Y, "start"},
                                     {PadButton::DPAD_UP, "slow"},    {PadButton::DPAD_DOWN, "slow"},
                                     {PadButton::DPAD_RIGHT, "next"}, {PadButton::DPAD_LEFT, "prev"},
                                     {PadButton::L1, "mode_pro"},     {PadButton::START, nullptr},
                                     {PadButton::BACK, nullptr},      {PadButton::R3, nullptr}};
    for (const Case& c : cases) {
        settle();
        const size_t n = v->log.size();
        pad(c.button);
        if (c.cmd) {
            ASSERT_EQ(v->log.size(), n + 1) << c.button;
            EXPECT_EQ(v->log.back(), c.cmd);
        } else {
            EXPECT_EQ(v->log.size(), n) << c.button;
        }
    }
    // Sticks and triggers are taken too: the aim and the power stay.
    const double aim = game->input.aim_deg, power = game->input.power;
    for (int i = 0; i < 30; ++i) {
        tree->inject(InputEvent::pad_axis(0, PadAxis::LEFT_X, -1.0f));
        tree->inject(InputEvent::pad_axis(0, PadAxis::TRIGGER_R, 1.0f));
        frame();
    }
    EXPECT_EQ(game->input.aim_deg, aim);
    EXPECT_EQ(game->input.power, power);
    EXPECT_FALSE(game->hud->menu_open);
    // A press repeated within 250 ms counts once; B closes.
    settle();
    const size_t n = v->log.size();
    pad(PadButton::A);
    pad(PadButton::A);
    EXPECT_EQ(v->log.size(), n + 1);
    pad(PadButton::B);
    EXPECT_EQ(game->pro_replay, nullptr);
}

TEST_F(ProReplayScene, PointerAndKeysAreDebouncedApart) {
    write_n(1);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    settle();
    const Vec2f play = v->button_rect("play").center();
    const bool p0 = v->playing;
    click(play);
    click(play);  // within 250 ms of the first: ignored
    EXPECT_NE(v->playing, p0);
    key(Key::SPACE);  // the keys have their own clock
    EXPECT_EQ(v->playing, p0);
    settle();
    click(play);
    EXPECT_NE(v->playing, p0);
}

TEST_F(ProReplayScene, ReplayShowsTheSimulatedFramesAndHoldsAtTheEnd) {
    write_n(1);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(run_until([&] { return v->t >= 0.5; }, 200));
    frame();
    const ShotResult& r = *v->res;
    // Each ball where the frames put it, interpolated between the two frames around t.
    const double tm = v->t;
    const int i = static_cast<int>(std::floor(tm * 60.0));
    const double k = tm * 60.0 - i;
    for (int id = 0; id < 3; ++id) {
        const Vec2 a = r.frames[i].balls[id].pos, b = r.frames[i + 1].balls[id].pos;
        const Vec2f want = TableViewCore::m_to_mp(a + (b - a) * k);
        const Vec2f got = game->view->balls.at(id).pos_mp;
        EXPECT_NEAR(got.x, want.x, 0.05) << id;
        EXPECT_NEAR(got.y, want.y, 0.05) << id;
    }
    EXPECT_FALSE(game->view->main_cue->visible);
    // Playback stops at the end after one second of hold, the balls on the last frame.
    const double end = v->end_time();
    ASSERT_TRUE(run_until([&] { return v->t >= end; }, 2000));
    int hold = 0;
    while (v->playing && hold < 400) {
        frame();
        ++hold;
    }
    EXPECT_NEAR(hold, 60, 2);
    EXPECT_EQ(v->t, end);
    EXPECT_NEAR(game->view->balls.at(0).pos_mp.x, TableViewCore::m_to_mp(r.frames.back().balls[0].pos).x,
                0.05);
    // At a quarter of the speed the hold lasts four seconds; "▶ 재생" at the end starts at −1 s.
    v->speed_i = 2;
    v->playing = true;
    hold = 0;
    while (v->playing && hold < 1000) {
        frame();
        ++hold;
    }
    EXPECT_NEAR(hold, 240, 2);
    settle();
    key(Key::SPACE);
    EXPECT_TRUE(v->playing);
    EXPECT_LT(v->t, -0.98);
    const Vec2f ball = TableViewCore::m_to_mp(v->shot->start[0]);
    const float gap = ((ball - cue_tip_mp()).length() - TableViewCore::BALL_R) / TableViewCore::M_TO_MP;
    EXPECT_NEAR(gap, 0.15, 0.003);
}

TEST_F(ProReplayScene, TimelineScrubAndRewindHold) {
    write_n(1);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    const Rect2f bar = v->timeline_rect();
    const double end = v->end_time();
    press({bar.x - 12, bar.y + bar.h / 2});  // within 16 px of the bar
    EXPECT_FALSE(v->playing);
    EXPECT_EQ(v->t, -1.0);
    motion({bar.x + bar.w + 40, bar.y}, {10, 0});
    EXPECT_NEAR(v->t, end, 1e-9);
    motion({bar.x + bar.w / 2, bar.y}, {-10, 0});
    EXPECT_NEAR(v->t, -1.0 + 0.5 * (end + 1.0), 1e-6);
    release({bar.x + bar.w / 2, bar.y});
    frame(5);
    EXPECT_FALSE(v->playing);
    EXPECT_NEAR(v->t, -1.0 + 0.5 * (end + 1.0), 1e-6);

    // Rewind: two taps within 250 ms rewind once.
    settle();
    v->t = 5.0;
    const Vec2f rw = v->button_rect("rewind").center();
    click(rw);
    click(rw);
    EXPECT_NEAR(v->t, 4.0, 1e-9);
    // Held: 1 s at the press, nothing for 0.35 s, then 0.24 s per 0.12 s.
    settle();
    v->t = 5.0;
    press(rw);
    EXPECT_NEAR(v->t, 4.0, 1e-9);
    frame(19);  // 20 frames held in all: 0.33 s
    EXPECT_NEAR(v->t, 4.0, 1e-9);
    frame(10);  // 0.5 s held: 0.15 s past the delay, one step
    EXPECT_NEAR(v->t, 3.76, 1e-9);
    frame(7);
    EXPECT_NEAR(v->t, 3.52, 1e-9);
    release(rw);
    frame(30);
    EXPECT_NEAR(v->t, 3.52, 1e-9);
}

TEST_F(ProReplayScene, CushionToggleKeepsTimeAndReusesTheCachedResult) {
    ShotFields s = fields_n(0);
    s.aim = 30.0;
    s.speed = 3.5;
    write_shots({s});
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(run_until([&] { return v->t >= 1.5; }, 300));
    const double t = v->t;
    const ShotResult r14 = *v->res;
    key(Key::C);
    EXPECT_EQ(v->key, "0.22");
    EXPECT_NEAR(v->t, t, 1.0 / 60 + 1e-9);
    EXPECT_TRUE(v->playing);
    EXPECT_NE(v->res->frames.back().balls[0].pos, r14.frames.back().balls[0].pos);
    EXPECT_EQ(v->info_lines()[0].find("프로: 당점 옆 +0.00 · 위아래 +0.10"), 0u) << v->info_lines()[0];
    settle();
    key(Key::C);
    EXPECT_EQ(v->res->frames.back().balls[0].pos, r14.frames.back().balls[0].pos);
}

TEST_F(ProReplayScene, RetrySetsUpTheProShotWithTheCueBallsSwapped) {
    ShotFields s = fields_n(1);
    s.cue = 1;  // recorded with yellow while white is to play
    s.start = {{-0.5, -0.2}, {-0.9, 0.35}, {0.4, 0.1}};
    s.aim = 12.5;
    s.speed = 3.2;
    s.side = -0.2;
    s.elev = 5.0;
    write_shots({s});
    start({"--lesson"});
    ASSERT_EQ(game->cue_id(), 0);
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    click(v->button_rect("retry").center());
    EXPECT_EQ(game->pro_replay, nullptr);
    frame();
    EXPECT_TRUE(viewer_gone());
    const auto p = positions();
    EXPECT_EQ(p[0], s.start[1]);
    EXPECT_EQ(p[1], s.start[0]);
    EXPECT_EQ(p[2], s.start[2]);
    EXPECT_NEAR(game->input.aim_deg, 12.5, 1e-9);
    EXPECT_NEAR(game->input.side, -0.2, 1e-9);
    EXPECT_NEAR(game->input.elevation_deg, 5.0, 1e-9);
    EXPECT_NEAR(ShotInput::bar_speed(game->input.power), 3.2, 1e-6);
    EXPECT_EQ(game->hud->message, "프로 샷 101 · 같은 값으로 맞춤 (천 '빠름' 아님)");
    EXPECT_GE(game->shots_done, 1);
    EXPECT_TRUE(game->hud->visible());
    EXPECT_FALSE(game->input_locked());
    // The shot can be played at once.
    fire_and_wait();
    EXPECT_EQ(game->state, GameMain::AIM);
}

TEST_F(ProReplayScene, AiTryPlaysItsOwnShotWithTheGameFriction) {
    ShotFields first = fields_n(0);
    first.aim = 7.5;
    write_shots({first, fields_n(1)});
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    key(Key::C);  // the real track at the measured value; the AI still plays 0.14
    settle();
    key(Key::I);
    EXPECT_TRUE(v->ai_busy());
    EXPECT_EQ(v->mode, "ai");
    EXPECT_EQ(v->button_lines("mode_ai")[0], "AI 생각 중…");
    EXPECT_FALSE(v->playing);
    frame(3);
    EXPECT_EQ(v->t, -1.0);  // the time stands still while the AI thinks
    EXPECT_FALSE(game->view->main_cue->visible);
    EXPECT_EQ(v->info_lines()[1].find("AI 이 배치를 보고 샷을 고르는 중…"), 0u) << v->info_lines()[1];
    settle();
    key(Key::I);  // ignored while searching
    ASSERT_TRUE(wait_ai(v));
    ASSERT_TRUE(v->ai.res.has_value());
    EXPECT_EQ(v->mode, "ai");
    EXPECT_TRUE(v->playing);
    EXPECT_EQ(v->cur_res(), &*v->ai.res);
    EXPECT_EQ(v->info_lines()[1].find("AI: 당점 옆"), 0u) << v->info_lines()[1];
    EXPECT_NE(v->info_lines()[1].find("   → "), std::string::npos);
    EXPECT_NE(v->info_lines().back().find("AI 가 같은 배치에서 스스로 고른 샷"), std::string::npos);
    // The AI's shot is the simulation of its plan on the fast cloth with friction 0.14.
    const ShotPlan& pl = *v->ai.plan;
    const double a = pl.aim_deg * M_PI / 180.0;
    PhysicsParams pp = PhysicsParams::with_cloth(ClothParams::fast());
    EXPECT_EQ(pp.mu_cushion, 0.14);
    ShotResult want = BilliardSim(pp).simulate_shot(
        v->shot->start_balls(), v->shot->cue, {std::cos(a), std::sin(a)},
        ShotInput::speed_for_power(pl.power), pl.side, pl.vert, pl.elevation_deg);
    EXPECT_EQ(want.frames.back().balls[0].pos, v->ai.res->frames.back().balls[0].pos);
    EXPECT_EQ(v->key, "0.22");
    EXPECT_NEAR(v->real_t() - std::max(v->t, -0.05), Json::num(v->shot->fit("0.22"), "dt", 0), 1e-12);
    // "프로 길 보기" goes back to the recorded shot.
    settle();
    key(Key::P);
    EXPECT_EQ(v->mode, "pro");
    EXPECT_EQ(v->cur_res(), &*v->res);
    // "내가 쳐 보기" after the AI's try still sets up the pro's values.
    settle();
    key(Key::I);
    ASSERT_TRUE(wait_ai(v));
    pad(PadButton::X);
    EXPECT_EQ(game->pro_replay, nullptr);
    EXPECT_NEAR(game->input.aim_deg, first.aim, 1e-9);
    EXPECT_NEAR(ShotInput::bar_speed(game->input.power), first.speed, 1e-6);
}

TEST_F(ProReplayScene, AiSearchIsCancelledAndJoinedWhenTheShotChangesOrTheViewerCloses) {
    write_n(2);
    start({"--lesson"});
    ProReplayViewer* v = open_from_menu();
    ASSERT_NE(v, nullptr);
    key(Key::I);
    ASSERT_TRUE(v->ai.running());
    const auto t0 = std::chrono::steady_clock::now();
    key(Key::RIGHT);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(v->ai.running());
    EXPECT_FALSE(v->ai_busy());
    EXPECT_EQ(v->mode, "pro");
    EXPECT_EQ(v->idx, 1);
    EXPECT_TRUE(v->playing);
    EXPECT_LT(ms, 3000.0);  // the stop waits for the step in progress only
    // Closing during a search stops it before the viewer goes.
    settle();
    key(Key::I);
    ASSERT_TRUE(v->ai.running());
    bool running_at_close = true;
    v->closed.connect([&](std::optional<ProShot>) { running_at_close = v->ai.running(); });
    key(Key::ESCAPE);
    EXPECT_FALSE(running_at_close);
    EXPECT_EQ(game->pro_replay, nullptr);
    frame();
    EXPECT_TRUE(viewer_gone());
    // Leaving the tree with a search running (the scene freed) joins it too.
    v = open_from_menu();
    ASSERT_NE(v, nullptr);
    settle();
    key(Key::I);
    ASSERT_TRUE(v->ai.running());
    stop();
}
