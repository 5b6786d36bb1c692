// The game screen's side of an online match, against a driver that plays the server's part: the
// strike waits for the server's result, the verdict and match come from the driver, owner tools
// send their messages, the cloth stays the server's, and leaving resigns or leaves.
#include <gmock/gmock.h>

#include "engine/testing/headless_platform.h"
#include "game/testing/game_fixture.h"
#include "net/online_client.h"

using ::testing::HasSubstr;

namespace {

// Drives the real game scene through its online path with no network. FakeClient keeps the
// messages it is given, and FakeDriver hands the game results, scores and flags that a test sets
// by hand, and counts the calls it gets back. OnlineScene moves the driver into the scene and
// keeps a raw pointer, so a test can change the server's side between frames. A strike goes from
// on_fire to polling take_result, then to sync_state for the scores.
class FakeClient : public OnlineClient {
public:
    std::vector<Json::Value> sent;
    bool closed = false;
    bool send(const Json::Value& m) override {
        sent.push_back(m);
        return true;
    }
    void close() override { closed = true; }
    int count(const std::string& kind) const {
        int n = 0;
        // The comparison adds 0 or 1. A message without a "kind" reads as "", so it never counts
        // towards a named kind.
        for (auto& m : sent) n += Json::str(m, "kind", "") == kind;
        return n;
    }
};

class FakeDriver : public OnlineDriver {
public:
    GameMain* g = nullptr;
    FakeClient net;
    int attached = 0, fired = 0, synced = 0, resigns = 0, leaves = 0;
    std::optional<ShotResult> pending;
    std::array<int, 2> server_scores{0, 0};

    // The base's client pointer refers to this object's own member, so the driver must stay at one
    // address; it lives behind a unique_ptr.
    FakeDriver() { client = &net; }
    void attach(GameMain* game) override {
        g = game;
        ++attached;
        game->undo_on = false;
        game->set_suggest_enabled(false);
        game->time_limit_on = false;
    }
    void on_fire() override { ++fired; }
    std::optional<ShotResult> take_result() override {
        std::optional<ShotResult> r = std::move(pending);
        // Moving from an optional leaves it engaged with a moved-from value. Without the reset the
        // next poll would hand out a hollow result instead of "nothing yet".
        pending.reset();
        return r;
    }
    void sync_state() override {
        ++synced;
        // Needs g, so attach() must have run first.
        g->match_state.scores = server_scores;
    }
    std::string over_text() const override { return "경기 끝"; }
    bool locks_input() const override { return false; }
    void resign() override { ++resigns; }
    void leave() override { ++leaves; }
};

}  // namespace

class OnlineScene : public GameScene {
protected:
    // Not owned: the scene holds the driver, so this dangles once the scene is freed, until the
    // next start_online sets it again.
    FakeDriver* drv = nullptr;
    void start_online(const std::vector<std::string>& args, bool op = false) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto d = std::make_unique<FakeDriver>();
        d->is_operator = op;
        drv = d.get();
        std::vector<std::string> all{"--vs=solo"};
        all.insert(all.end(), args.begin(), args.end());
        auto scene = GameMain::make_scene(Args::from(all), std::move(d));
        game = scene.get();
        // Connected before the scene becomes current, so that state changes made while it starts
        // are recorded too.
        game->state_changed.connect([this](int s) { changes.emplace_back(s, frame_no); });
        tree->set_current_scene(std::move(scene));
        // A failed ASSERT here returns from this helper only; the test body would still go on.
        ASSERT_TRUE(run_to_state(GameMain::AIM, 600));
        frame(3);
    }
    // The server's result for the input as it stands.
    ShotResult server_result() const {
        const ShotInput& in = game->input;
        // Reads the balls, cue ball and input at the time of the call, so set the input first and
        // call this before the strike moves anything.
        return StrokeType::simulate(game->sim, game->balls, game->cue_id(), in.shot(), GameMain::FRAME_DT);
    }
};

TEST_F(OnlineScene, StrikeWaitsForTheServersResultAndTakesItsVerdict) {
    start_online({"--practice=0", "--speed=4"});
    EXPECT_EQ(drv->attached, 1);
    EXPECT_EQ(game->online, drv);
    EXPECT_FALSE(game->owner_tools);
    game->input.set_power(0.3);
    const ShotResult r = server_result();
    click_button("fire");
    EXPECT_EQ(drv->fired, 1);
    frame(60);
    EXPECT_EQ(game->state, GameMain::STRIKE);  // no result yet: the cue rests at the ball
    drv->pending = r;
    drv->last_verdict.reason = "서버 판정";
    // These scores reach the match only through sync_state, so the 3 checked below shows that the
    // call was made.
    drv->server_scores = {0, 3};
    testing::internal::CaptureStdout();
    frame();
    EXPECT_EQ(game->state, GameMain::ROLL);
    ASSERT_TRUE(run_to_state(GameMain::JUDGE));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(drv->synced, 1);
    EXPECT_EQ(game->last_verdict.reason, "서버 판정");
    EXPECT_THAT(out, HasSubstr("[판정] 서버 판정 · 점수 [0, 3]"));
    EXPECT_EQ(game->match_state.scores[1], 3);
    // The balls rest where the server's result ended.
    EXPECT_EQ(game->ball_by_id(0)->pos.x, r.frames.back().balls[0].pos.x);
}

TEST_F(OnlineScene, OwnerUndoOnlySendsTheRequest) {
    dir->write("online.cfg", "[owner]\noperator=true\n");
    start_online({"--practice=0", "--speed=8"}, true);
    ASSERT_TRUE(game->owner_tools);
    EXPECT_TRUE(game->undo_on);
    EXPECT_FALSE(game->can_undo());  // no shot yet
    game->input.set_power(0.3);
    // Handed over before the shot is fired; with nothing pending the game would stay in STRIKE and
    // fire_and_wait could not finish.
    drv->pending = server_result();
    fire_and_wait();
    ASSERT_EQ(game->state, GameMain::AIM);
    const auto p = positions();
    const int shots = game->shots_done;
    ASSERT_TRUE(game->can_undo());
    frame();
    EXPECT_EQ(game->hud->undo_count, 1);
    key(Key::R);
    ASSERT_EQ(drv->net.count("undo"), 1);
    EXPECT_EQ(Json::str(drv->net.sent.back(), "t", ""), "owner_tool");
    // The local table is not rolled back: the shot count and the balls stay as they were after the
    // key.
    EXPECT_EQ(game->shots_done, shots);
    EXPECT_EQ(positions()[0].x, p[0].x);
}

TEST_F(OnlineScene, OperatorFlagAloneOrDeviceAloneGivesNoOwnerTools) {
    start_online({}, true);  // the driver says operator, the device does not
    EXPECT_FALSE(game->owner_tools);
    stop();
    dir->write("online.cfg", "[owner]\noperator=true\n");
    start_online({}, false);
    EXPECT_FALSE(game->owner_tools);
}

TEST_F(OnlineScene, ClothIsTheServersAndLeavingResignsOrLeaves) {
    start_online({});
    EXPECT_DOUBLE_EQ(PhysicsParams::override_e_cushion.load(), -1.0);
    // Both values differ from those in force (2 against 1, 0.85 against 0.9), so a setter that
    // took effect would show.
    game->set_cloth_level(2);
    game->set_cushion_e(0.85);
    EXPECT_EQ(game->cloth_level, 1);
    EXPECT_DOUBLE_EQ(game->cushion_e, 0.9);
    // No shot is played between the two checks, so the answer can only come from the driver's
    // flag.
    drv->break_pending = false;
    EXPECT_FALSE(game->is_break_shot());
    drv->break_pending = true;
    EXPECT_TRUE(game->is_break_shot());
    game->request_exit();
    EXPECT_TRUE(game->hud->exit_confirm);
    game->_on_button("exit:yes");
    EXPECT_EQ(drv->resigns, 2);
    EXPECT_EQ(drv->leaves, 0);
    // With the match over, do_exit takes the leave() path, which had not been called until now.
    drv->ended = true;
    game->do_exit();
    EXPECT_EQ(drv->leaves, 1);
    game->quit_app();
    EXPECT_TRUE(drv->net.closed);
}

TEST_F(OnlineScene, PhysicsViewSendsAtMostEveryThreeTenths) {
    dir->write("online.cfg", "[owner]\noperator=true\n");
    start_online({}, true);
    ASSERT_TRUE(game->owner_tools);
    game->_on_button("phys");
    ASSERT_TRUE(game->hud->phys_on);
    EXPECT_TRUE(game->tools_used);
    frame();
    // The first message goes out on the first frame, without any wait.
    ASSERT_EQ(drv->net.count("view"), 1);
    ASSERT_FALSE(game->phys_lines.empty());
    EXPECT_EQ(game->phys_lines[0].kind, "cue");
    EXPECT_LE(game->phys_lines[0].nums.size(), 6u);
    // The input changes every frame: still one message per 0.3 s (18 frames).
    for (int i = 0; i < 36; ++i) {
        game->input.nudge_aim_deg(0.1);
        frame();
    }
    // One message was sent before the loop, and 36 frames hold two waits of 18, so the total is at
    // most 1 + 2 = 3. The lower bound of 2 leaves room for a send that falls just past the last
    // frame.
    EXPECT_GE(drv->net.count("view"), 2);
    EXPECT_LE(drv->net.count("view"), 3);
    EXPECT_EQ(Json::get(drv->net.sent.back(), "lines").size(), game->phys_lines.size());
    // The last change goes out once the wait is over; after that nothing changes and nothing is sent.
    frame(20);
    // The 20 frames outlast one wait of 18, so the count is settled here; the next 40 span two
    // more waits.
    const int n = drv->net.count("view");
    frame(40);
    EXPECT_EQ(drv->net.count("view"), n);
    game->_on_button("phys");
    EXPECT_FALSE(game->hud->phys_on);
    EXPECT_TRUE(game->phys_lines.empty());
    // Switching the view off empties the local lines and sends a single "clear".
    EXPECT_EQ(drv->net.count("clear"), 1);
}
