// The game screen's arguments, keys, command ids, picking, the cue-view drag and the back chain, on
// the real scene.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "game/offline/ai_player.h"
#include "game/panels/settings_panel.h"
#include "game/testing/game_fixture.h"

namespace {

// One command line and the state expected after the scene has started with it. A row repeats the
// default for each setting its arguments don't touch, so an argument that disturbs another setting
// fails too.
struct ArgCase {
    std::vector<std::string> args;
    double speed;
    int practice;
    int view;
    int cloth;
    int target;
    bool undo;
};

// The settings panel's selected tab, whether the panel keeps it as a field or behind an accessor.
template <class P>
std::string tab_of(const P& p) {
    // The test depends on the template parameter, so the branch that doesn't fit the panel's type
    // is discarded without being compiled for it. Outside a template both branches would have to
    // be valid.
    if constexpr (requires { p.tab(); }) return p.tab();
    else return p.tab;
}

// A table with white at the left, yellow and red apart from each other and from the rails.
const std::array<Vec2, 3> OPEN_LAYOUT{{{-0.9, 0.0}, {0.25, 0.125}, {0.25, -0.125}}};
}  // namespace

// Starts a scene per row and reads the parsed settings back. Numbers out of range are clamped for
// practice (9 becomes 3, -1 becomes 0) and target (1 becomes 5, 99 becomes 30), while an unusable
// speed falls back to 1.0 and an unknown cloth to level 1.
TEST_F(GameScene, ArgumentDictionary) {
    const int F = GameMain::FIXED, A = GameMain::AUTO;
    const std::vector<ArgCase> cases{
        {{}, 1.0, 2, F, 1, 10, true},
        {{"--speed"}, 1.0, 2, F, 1, 10, true},                   // bare key: "1"
        {{"--speed=2", "--speed=0.5"}, 0.5, 2, F, 1, 10, true},  // the last one wins
        {{"--speed=0"}, 1.0, 2, F, 1, 10, true},
        {{"--speed=-3"}, 1.0, 2, F, 1, 10, true},
        {{"--speed=fast"}, 1.0, 2, F, 1, 10, true},
        {{"--speed=nan"}, 1.0, 2, F, 1, 10, true},
        {{"--speed=inf"}, 1.0, 2, F, 1, 10, true},
        {{"--practice=9"}, 1.0, 3, F, 1, 10, true},
        {{"--practice=-1"}, 1.0, 0, F, 1, 10, true},
        {{"--practice=1", "--practice=0"}, 1.0, 0, F, 1, 10, true},
        {{"--view=cue"}, 1.0, 2, A, 1, 10, true},
        {{"--view=auto"}, 1.0, 2, A, 1, 10, true},
        {{"--view=top"}, 1.0, 2, F, 1, 10, true},
        {{"--view=cue=1"}, 1.0, 2, F, 1, 10, true},  // split at the first "=": the value is "cue=1"
        {{"--cloth=fastest"}, 1.0, 2, F, 0, 10, true},
        {{"--cloth=fast"}, 1.0, 2, F, 0, 10, true},
        {{"--cloth=slow"}, 1.0, 2, F, 2, 10, true},
        {{"--cloth=silk"}, 1.0, 2, F, 1, 10, true},
        {{"--target=1"}, 1.0, 2, F, 1, 5, true},
        {{"--target=99"}, 1.0, 2, F, 1, 30, true},
        {{"--target=12"}, 1.0, 2, F, 1, 12, true},
        {{"--target=-4"}, 1.0, 2, F, 1, 5, true},
        {{"--target"}, 1.0, 2, F, 1, 5, true},  // bare: "1"
        {{"--no-undo"}, 1.0, 2, F, 1, 10, false},
        {{"--speed=3", "--target=20", "--view=cue"}, 3.0, 2, A, 1, 20, true},
    };
    for (const auto& c : cases) {
        // The joined arguments name the row in a failure message; the empty command line gives an
        // empty name.
        std::string name;
        for (auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        start(c.args);
        ASSERT_NE(game, nullptr);
        EXPECT_DOUBLE_EQ(game->playback_speed, c.speed);
        EXPECT_EQ(game->practice_count, c.practice);
        EXPECT_EQ(game->view_setting, c.view);
        EXPECT_EQ(game->cloth_level, c.cloth);
        EXPECT_EQ(game->match_state.target_points, c.target);
        EXPECT_EQ(game->undo_on, c.undo);
        fresh();
    }
}

// ShotInput::linear is a static that outlives the scene, so the second start has to switch it back
// to false after the first has set it. Starting without --timelimit must likewise leave the limit
// off.
TEST_F(GameScene, PowerAndTimeLimitArguments) {
    start({"--power=linear", "--timelimit"});
    EXPECT_TRUE(ShotInput::linear.load());
    EXPECT_TRUE(game->hud->power_linear);
    EXPECT_TRUE(game->time_limit_on);
    EXPECT_DOUBLE_EQ(game->hud->time_total, GameMain::SHOT_SECONDS);
    stop();
    start({"--power=cube"});
    EXPECT_FALSE(ShotInput::linear.load());
    EXPECT_FALSE(game->time_limit_on);
}

namespace {
// The d_ fields are changes from the values set before the key press, while stroke is the absolute
// kind expected afterwards.
struct KeyCase {
    const char* name;
    int key;
    int mods;
    double d_aim, d_side, d_vert, d_elev, d_power;
    int stroke;  // stroke kind afterwards
};
}  // namespace

// Sends each key twice, once with input open and once locked by the exit confirmation. Shift makes
// the aim step coarser, 0.1 to 1.0 degrees, but the power step finer, 0.05 to 0.01.
TEST_F(GameScene, KeyMap) {
    const int SH = KeyMod::SHIFT;
    const std::vector<KeyCase> cases{
        {"left", Key::LEFT, 0, 0.1, 0, 0, 0, 0, 0},
        {"shift left", Key::LEFT, SH, 1.0, 0, 0, 0, 0, 0},
        {"right", Key::RIGHT, 0, -0.1, 0, 0, 0, 0, 0},
        {"shift right", Key::RIGHT, SH, -1.0, 0, 0, 0, 0, 0},
        {"a", Key::A, 0, 0, -0.05, 0, 0, 0, 0},
        {"d", Key::D, 0, 0, 0.05, 0, 0, 0, 0},
        {"w", Key::W, 0, 0, 0, 0.05, 0, 0, 0},
        {"s", Key::S, 0, 0, 0, -0.05, 0, 0, 0},
        {"q", Key::Q, 0, 0, 0, 0, -1, 0, 0},
        {"e", Key::E, 0, 0, 0, 0, 1, 0, 0},
        {"up", Key::UP, 0, 0, 0, 0, 0, 0.05, 0},
        {"shift up", Key::UP, SH, 0, 0, 0, 0, 0.01, 0},
        {"down", Key::DOWN, 0, 0, 0, 0, 0, -0.05, 0},
        {"shift down", Key::DOWN, SH, 0, 0, 0, 0, -0.01, 0},
        {"t", Key::T, 0, 0, 0, 0, 0, 0, 1},
        {"f3", Key::F3, 0, 0, 0, 0, 0, 0, 2},
        {"f4", Key::F4, 0, 0, 0, 0, 0, 0, 3},
        {"ctrl z without history", Key::Z, KeyMod::CTRL, 0, 0, 0, 0, 0, 0},
    };
    start({});
    for (bool locked : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (locked ? " (locked)" : ""));
            ShotInput& in = game->input;
            // One scene serves all rows, so the whole input is reset before each key. The start
            // values leave room in both directions: from power 0.5, up must give 0.55 and down
            // 0.45, with no clamp hiding a wrong step.
            in.set_aim_deg(10.0);
            in.set_tip(0.0, 0.0);
            in.set_elevation(5.0);
            in.set_power(0.5);
            in.set_stroke(0);
            // The exit confirmation is a modal: input is locked while it is open.
            if (locked) game->hud->open_exit_confirm("?");
            key(c.key, c.mods);
            // With k at 0 the expected changes vanish, so a locked row demands the start values.
            // For shift left that is 10.0 degrees instead of 11.0.
            const double k = locked ? 0.0 : 1.0;
            EXPECT_NEAR(in.aim_deg, 10.0 + k * c.d_aim, 1e-9);
            EXPECT_NEAR(in.side, k * c.d_side, 1e-9);
            EXPECT_NEAR(in.vert, k * c.d_vert, 1e-9);
            EXPECT_NEAR(in.elevation_deg, 5.0 + k * c.d_elev, 1e-9);
            EXPECT_NEAR(in.power, 0.5 + k * c.d_power, 1e-9);
            EXPECT_EQ(in.stroke, locked ? 0 : c.stroke);
            EXPECT_EQ(game->state, GameMain::AIM);
            // Closing it here keeps the confirmation from staying open into the next row, which
            // opens its own when locked.
            game->hud->close_exit_confirm();
        }
    }
}

// The steps build on each other: the presets need the target chosen by the number keys, and the
// pointer aim then takes that target away. The number keys count the balls other than the cue
// ball, so their ids change with the player.
TEST_F(GameScene, TargetKeysAndThicknessPresets) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    // White is the cue ball: 1 targets yellow, 2 red.
    key(Key::N1);
    EXPECT_EQ(game->target_id, 1);
    key(Key::N2);
    EXPECT_EQ(game->target_id, 2);
    // Preset 0 is the full ball, a line through both centres. The aim is held to a hundredth of a
    // degree, so the exact angle is rounded the same way before comparing.
    const double full = game->thick_angle(2, 0);
    EXPECT_NEAR(game->input.aim_deg, std::round(full * 100) / 100, 1e-9);
    // [ on the full ball gives the last preset; ] from there wraps to the full ball.
    key(Key::LEFTBRACKET);
    // Stepping back from index 0 lands on 6, the last preset, and stepping forward from 6 returns
    // to 0.
    EXPECT_EQ(game->_thick_idx, 6);
    EXPECT_EQ(game->hud->message, "두께 1/4 오른쪽");
    // The vector from white at (-0.9, 0) to red at (0.25, -0.125), which is (1.15, -0.125).
    const Vec2 c{0.25 + 0.9, -0.125};
    // A quarter of thickness puts the cue ball's line three quarters of a ball diameter beside
    // red's centre. That sideways distance over the distance between the centres, about 1.157 m,
    // is the sine of the angle to turn.
    const double off = std::asin(2 * GameMain::R * 0.75 / std::hypot(c.x, c.y)) * 180 / std::numbers::pi;
    // Subtracting the offset turns the aim clockwise, to the right as the message says. The
    // tolerance of 0.006 covers rounding to a hundredth of a degree, which can be off by 0.005.
    EXPECT_NEAR(game->input.aim_deg, std::atan2(c.y, c.x) * 180 / std::numbers::pi - off, 0.006);
    key(Key::RIGHTBRACKET);
    EXPECT_EQ(game->_thick_idx, 0);
    EXPECT_EQ(game->hud->message, "두께 정면");
    // A pointer aim clears the target; then ] does nothing.
    click(game->screen_of({-0.2, 0.5}));
    EXPECT_EQ(game->target_id, -1);
    const double aim = game->input.aim_deg;
    key(Key::RIGHTBRACKET);
    EXPECT_EQ(game->input.aim_deg, aim);
    // Yellow as the cue ball: 1 targets white, 2 red.
    game->match_state.current = 1;
    frame();
    key(Key::N1);
    EXPECT_EQ(game->target_id, 0);
    key(Key::N2);
    EXPECT_EQ(game->target_id, 2);
    // The cue ball and unknown ids are never targets.
    game->select_target(1);
    // A refused id leaves the earlier target standing instead of clearing it, hence still 2 after
    // both the cue ball and the unknown 7.
    EXPECT_EQ(game->target_id, 2);
    game->select_target(7);
    EXPECT_EQ(game->target_id, 2);
}

// The V key flips the setting at once, but cue_view is read a frame later because the view follows
// the setting.
TEST_F(GameScene, ViewAndZoomKeys) {
    start({});
    ASSERT_EQ(game->view_setting, GameMain::FIXED);
    key(Key::V);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    EXPECT_EQ(game->hud->view_label, "자동");
    frame();
    EXPECT_TRUE(game->view->cue_view);
    key(Key::V);
    EXPECT_EQ(game->view_setting, GameMain::FIXED);
    frame();
    EXPECT_FALSE(game->view->cue_view);
    frame(60);  // the camera's way back from the cue view
    // Zoom is compared as a ratio to this settled value, so the test doesn't depend on the
    // absolute scale. One step in multiplies it by 1.25 and one step out divides by the same, back
    // to 1.0.
    const float z0 = game->view->_zoom_px();
    key(Key::EQUALS);
    frame(60);  // the camera eases to the new zoom
    EXPECT_NEAR(game->view->_zoom_px() / z0, 1.25, 0.01);
    key(Key::MINUS);
    frame(60);
    EXPECT_NEAR(game->view->_zoom_px() / z0, 1.0, 0.01);
}

namespace {
// A command id and the check to run on the game after it. The checks read different fields, so
// they are stored as functions rather than as expected values.
struct ButtonCase {
    const char* id;
    std::function<void(GameMain&)> check;
};
}  // namespace

// Starts a new scene for each id, so no command sees what an earlier one changed. The cloth level
// in an id is clamped, 9 giving 2, while text that is not a number gives 1. An unknown id must
// leave the aim at 10.
TEST_F(GameScene, CommandIds) {
    // The returned lambda is called long after aim_is has returned, so it must hold want by value.
    auto aim_is = [](double want) {
        return [want](GameMain& g) { EXPECT_NEAR(g.input.aim_deg, want, 1e-9); };
    };
    const std::vector<ButtonCase> cases{
        {"aim+1.0", aim_is(11.0)},
        {"aim+0.1", aim_is(10.1)},
        {"ar:aim+", aim_is(10.1)},
        {"aim-0.1", aim_is(9.9)},
        {"ar:aim-", aim_is(9.9)},
        {"aim-1.0", aim_is(9.0)},
        {"ar:tx-", [](GameMain& g) { EXPECT_NEAR(g.input.side, -0.05, 1e-9); }},
        {"ar:tx+", [](GameMain& g) { EXPECT_NEAR(g.input.side, 0.05, 1e-9); }},
        {"ar:ty+", [](GameMain& g) { EXPECT_NEAR(g.input.vert, 0.05, 1e-9); }},
        {"ar:ty-", [](GameMain& g) { EXPECT_NEAR(g.input.vert, -0.05, 1e-9); }},
        {"ar:pw+", [](GameMain& g) { EXPECT_NEAR(g.input.power, 0.51, 1e-12); }},  // from 0.503, snapped
        {"ar:pw-", [](GameMain& g) { EXPECT_NEAR(g.input.power, 0.49, 1e-12); }},
        {"ar:el+", [](GameMain& g) { EXPECT_NEAR(g.input.elevation_deg, 5.5, 1e-9); }},
        {"ar:el-", [](GameMain& g) { EXPECT_NEAR(g.input.elevation_deg, 4.5, 1e-9); }},
        {"stroke", [](GameMain& g) { EXPECT_EQ(g.input.stroke, 1); }},
        {"cloth:set:2", [](GameMain& g) { EXPECT_EQ(g.cloth_level, 2); }},
        {"cloth:set:9", [](GameMain& g) { EXPECT_EQ(g.cloth_level, 2); }},
        {"cloth:set:x", [](GameMain& g) { EXPECT_EQ(g.cloth_level, 1); }},
        {"cloth:pw:1", [](GameMain&) { EXPECT_TRUE(ShotInput::linear.load()); }},
        {"cloth:pw:0", [](GameMain&) { EXPECT_FALSE(ShotInput::linear.load()); }},
        {"menu",
         [](GameMain& g) {
             EXPECT_TRUE(g.settings_panel->visible());
             EXPECT_EQ(tab_of(*g.settings_panel), "basic");
         }},
        {"m:settings", [](GameMain& g) { EXPECT_EQ(tab_of(*g.settings_panel), "basic"); }},
        {"m:sound", [](GameMain& g) { EXPECT_EQ(tab_of(*g.settings_panel), "sound"); }},
        {"sound",
         [](GameMain& g) {
             EXPECT_TRUE(g.settings_panel->visible());
             EXPECT_EQ(tab_of(*g.settings_panel), "sound");
         }},
        {"m:continue", [](GameMain& g) { EXPECT_FALSE(g.settings_panel->visible()); }},
        {"exit", [](GameMain& g) { EXPECT_TRUE(g.hud->exit_confirm); }},
        {"practice", [](GameMain& g) { EXPECT_EQ(g.practice_count, 3); }},
        {"view", [](GameMain& g) { EXPECT_EQ(g.view_setting, GameMain::AUTO); }},
        {"system", [](GameMain& g) { EXPECT_TRUE(g.hud->system_view_on); }},
        {"tgt:0", [](GameMain& g) { EXPECT_EQ(g.target_id, 1); }},
        {"tgt:1", [](GameMain& g) { EXPECT_EQ(g.target_id, 2); }},
        {"break_r",
         [](GameMain& g) {
             // The break side is kept as a sign, and choosing it also moves the cue ball to its
             // spot at once, without waiting for a shot.
             EXPECT_EQ(g.break_side, -1.0);
             EXPECT_NEAR(g.ball_by_id(0)->pos.y, -0.1825, 1e-12);
         }},
        {"fire", [](GameMain& g) { EXPECT_EQ(g.state, GameMain::PRACTICE); }},
        {"suggest", [](GameMain& g) { EXPECT_FALSE(g.hud->suggest_open); }},  // no lesson, no owner tools
        {"phys", [](GameMain& g) { EXPECT_FALSE(g.hud->phys_on); }},
        {"undo", [](GameMain& g) { EXPECT_EQ(g.state, GameMain::AIM); }},
        {"no:such:id", aim_is(10.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        start({});
        ShotInput& in = game->input;
        in.set_aim_deg(10.0);
        in.set_tip(0.0, 0.0);
        in.set_elevation(5.0);
        // This start value lies between hundredths on purpose. A step up gives 0.513, which snaps
        // to 0.51, and a step down gives 0.493, which snaps to 0.49; from 0.50 the snapping would
        // not show.
        in.set_power(0.503);
        in.set_stroke(0);
        // Emitting the HUD's signal also covers its connection to the game, which a direct call to
        // _on_button would bypass.
        game->hud->button.emit(c.id);
        c.check(*game);
        fresh();
    }
}

// Fire leads from AIM to PRACTICE, where aim and target commands are ignored, and a second fire
// goes on to STRIKE without waiting for the three practice strokes to finish.
TEST_F(GameScene, AimCommandsWaitForAimAndExitAnswers) {
    start({"--practice=3"});
    game->input.set_aim_deg(10.0);
    game->_on_button("fire");
    ASSERT_EQ(game->state, GameMain::PRACTICE);
    game->_on_button("aim+1.0");
    game->_on_button("tgt:0");
    EXPECT_EQ(game->input.aim_deg, 10.0);
    EXPECT_EQ(game->target_id, -1);
    // The fire command during practice starts the strike.
    game->_on_button("fire");
    EXPECT_EQ(game->state, GameMain::STRIKE);
    stop();

    start({});
    game->_on_button("exit");
    ASSERT_TRUE(game->hud->exit_confirm);
    // Both answers close the question. The yes is tried on a second opening, since the no has
    // already closed the first.
    game->_on_button("exit:no");
    EXPECT_FALSE(game->hud->exit_confirm);
    game->_on_button("exit");
    game->_on_button("exit:yes");
    EXPECT_FALSE(game->hud->exit_confirm);
    EXPECT_EQ(game->state, GameMain::AIM);  // offline the match itself stays
}

// ---- picking -----------------------------------------------------------------------------------

TEST_F(GameScene, PickingTheNearestBallWithinReach) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    frame();
    const Vec2f y = game->screen_of(OPEN_LAYOUT[1]);
    const Vec2f r = game->screen_of(OPEN_LAYOUT[2]);
    // The larger of the scaled ball radius and a fixed minimum wins, so small balls on the screen
    // stay easy to hit.
    const double reach = std::max(game->ball_r_screen() * GameMain::PICK_R_MUL, GameMain::PICK_MIN_PX);
    // Were the two reaches to overlap, a point meant to miss red could pick yellow, and the rows
    // below would prove nothing.
    ASSERT_GT(std::hypot(y.x - r.x, y.y - r.y), 2 * reach) << "balls too close for these cases";
    struct PickCase {
        const char* name;
        Vec2f at;
        int want;
    };
    // One pixel inside the reach. The row that adds 2 more lands one pixel outside, so the pair
    // brackets the limit.
    const float e = static_cast<float>(reach) - 1.0f;
    const std::vector<PickCase> cases{
        {"on yellow", y, 1},
        {"near yellow", {y.x + 10, y.y - 5}, 1},
        {"just inside the reach of red", {r.x, r.y + e}, 2},
        {"just outside the reach of red", {r.x, r.y + e + 2.0f}, -1},
        {"on the cue ball", game->screen_of(OPEN_LAYOUT[0]), -1},
        {"empty cloth", game->screen_of({-0.2, 0.5}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game->pick_at(c.at), c.want);
    }
    // A pick by press makes the ball the target and aims straight at it.
    click(r);
    EXPECT_EQ(game->target_id, 2);
    EXPECT_DOUBLE_EQ(game->_target_hl > 1.0 ? 1.0 : 0.0, 1.0);
    // Red lies (1.15, -0.125) from white at (-0.9, 0), an aim of about -6.20 degrees.
    const double want = std::atan2(-0.125, 1.15) * 180 / std::numbers::pi;
    EXPECT_NEAR(game->input.aim_deg, want, 0.006);
    // A press on the cue ball clears the target and leaves the aim.
    const double aim = game->input.aim_deg;
    // The cue ball is no target, but a press on it isn't a press on empty cloth either: it must
    // not swing the aim towards the pointer.
    click(game->screen_of(OPEN_LAYOUT[0]));
    EXPECT_EQ(game->target_id, -1);
    EXPECT_EQ(game->input.aim_deg, aim);
}

// When two balls are equally near, the pick must not depend on chance: red, id 2, wins over
// yellow, id 1.
TEST_F(GameScene, PickingTieGoesToTheHigherId) {
    start({});
    // Yellow and red in one column, the same distance above and below the press point.
    const std::array<Vec2, 3> lay{{{-0.9, 0.3}, {0.5, 0.03125}, {0.5, -0.03125}}};
    game->set_layout(lay);
    frame();
    const Vec2f y = game->screen_of(lay[1]);
    const Vec2f r = game->screen_of(lay[2]);
    Vec2f p{y.x, (y.y + r.y) * 0.5f};
    auto dist = [&](Vec2f s) { return std::hypot(double(s.x - p.x), double(s.y - p.y)); };
    // Walk the press point by single float steps until the two distances are exactly equal.
    for (int i = 0; i < 64 && dist(y) != dist(r); ++i)
        p.y = std::nextafter(p.y, dist(y) < dist(r) ? y.y : r.y);
    // The tie rule applies only at exactly equal distances, so a nearly equal pair would test the
    // ordinary nearest pick instead.
    ASSERT_EQ(dist(y), dist(r)) << "no exact tie point";
    EXPECT_EQ(game->pick_at(p), 2);
    // A hair nearer to yellow picks yellow.
    EXPECT_EQ(game->pick_at({p.x, std::nextafter(std::nextafter(p.y, y.y), y.y)}), 1);
}

// Zooms out until the scaled radius falls below the fixed minimum, so that the minimum decides: 39
// pixels from the centre still picks and 41 does not.
TEST_F(GameScene, PickReachStaysFortyWhenZoomedOut) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    for (int i = 0; i < 4; ++i) key(Key::MINUS);
    frame(60);
    const double r = game->ball_r_screen();
    ASSERT_LT(r * GameMain::PICK_R_MUL, 38.0) << "not zoomed out far enough";
    // Read after the camera has settled; a screen position taken during the zoom would no longer
    // lie on the ball.
    const Vec2f y = game->screen_of(OPEN_LAYOUT[1]);
    EXPECT_EQ(game->pick_at({y.x + 39.0f, y.y}), 1);
    EXPECT_EQ(game->pick_at({y.x + 41.0f, y.y}), -1);
}

// ---- the cue-view drag ---------------------------------------------------------------------------

TEST_F(GameScene, CueViewDeadZone) {
    // In the cue view a horizontal drag turns the aim relative to where it was, instead of
    // pointing it at the cursor. Small moves are ignored until the drag leaves a dead zone of
    // three units.
    start({"--view=cue"});
    game->set_layout(OPEN_LAYOUT);
    frame(3);
    ASSERT_TRUE(game->view->cue_view);
    struct DragCase {
        const char* name;
        std::vector<float> steps;  // horizontal moves after the press
        double turned_px;          // the screen units that count for the turn
    };
    // Exactly three units still count as nothing. Past that the whole distance from the press
    // counts, not just the excess, so three then one turns by 4. The net distance decides, not the
    // path: 3, -3, 3 covers nine units but is never more than three away.
    const std::vector<DragCase> cases{
        {"three units", {3.0f}, 0.0},
        {"one by one to three", {1.0f, 1.0f, 1.0f}, 0.0},
        {"three then one", {3.0f, 1.0f}, 4.0},
        {"two then three", {2.0f, 3.0f}, 5.0},
        {"to the left", {-3.0f, -1.5f}, -4.5},
        {"past the zone then more", {4.0f, 2.0f}, 6.0},
        {"back and forth", {3.0f, -3.0f, 3.0f}, 0.0},
    };
    // A point on the cloth far from every ball.
    Vec2f p0 = game->screen_of({-0.2, 0.55});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game->input.set_aim_deg(20.0);
        frame(3);
        // A press on a ball would pick it and change the aim, so the press point must be clear of
        // balls before each drag.
        ASSERT_EQ(game->pick_at(p0), -1);
        press(p0);
        const double aim0 = game->input.aim_deg;
        EXPECT_EQ(aim0, 20.0) << "a press in the cue view does not aim";
        Vec2f p = p0;
        for (float dx : c.steps) {
            p.x += dx;
            motion(p, {dx, 0.0f});
        }
        // Drag distance over the forward distance gives an angle in radians, then converted to
        // degrees and scaled by the gain. The lower bound of 1 keeps the division from blowing up
        // when the forward distance is tiny.
        const double fwd = std::max(1.0, double(game->view->cue_forward_px()));
        const double want = c.turned_px / fwd * 180.0 / std::numbers::pi * GameMain::CUE_DRAG_GAIN;
        EXPECT_NEAR(game->input.aim_deg - aim0, want, 0.011);
        // Ends the drag, so the next row's press starts a new dead zone from its own point.
        release(p);
    }
}

// A second touch ends the aiming drag begun by the first, so a gesture with two fingers can't
// swing the cue.
TEST_F(GameScene, SecondFingerStopsTheAim) {
    start({});
    const Vec2f a = game->screen_of({-0.2, 0.5});
    tree->inject(InputEvent::touch(0, a, true));
    press(a);
    // Taken after the press, because in the fixed view the press itself already aims.
    const double aim = game->input.aim_deg;
    tree->inject(InputEvent::touch(1, {a.x + 200, a.y}, true));
    frame();
    motion({a.x + 100, a.y + 80}, {100, 80});
    EXPECT_EQ(game->input.aim_deg, aim);
    // The drag is dropped and not merely paused, which is why later motion of the pointer has no
    // effect.
    EXPECT_FALSE(game->_aiming);
}

// ---- back chain ----------------------------------------------------------------------------------

TEST_F(GameScene, BackOnTheBareFirstScreenQuitsOnlyWithinTwoSeconds) {
    // The number of frames between the two back presses, and whether the second one quits. The
    // rows at 119 and 120 frames pin the limit as exclusive.
    struct BackCase {
        int gap_frames;
        bool quits;
    };
    // 2000 ms are 120 frames; the second back must come before that.
    const std::vector<BackCase> cases{{30, true}, {119, true}, {120, false}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap_frames);
        start({});
        game->ai->dialog_open = true;  // stands for the first screen
        frame(130);                    // the first back must not count as a second one
        key(Key::ESCAPE);
        EXPECT_EQ(game->hud->message, "한 번 더 누르면 꺼져요");
        EXPECT_FALSE(tree->quit_requested());
        frame(c.gap_frames - 1);  // key() ran one frame already
        // Clearing the text shows what the second press does by itself: a quitting press writes
        // nothing, while one that comes too late shows the prompt again.
        game->hud->message = "";
        key(Key::ESCAPE);
        EXPECT_EQ(tree->quit_requested(), c.quits);
        EXPECT_EQ(game->hud->message, c.quits ? "" : "한 번 더 누르면 꺼져요");
        // Quitting saves the settings.
        EXPECT_EQ(std::filesystem::exists(dir->file(GameMain::SETTINGS_FILE)), c.quits);
        // The settings file is removed after each row; otherwise one left by a quitting row would
        // make the next row's check see a save that it didn't cause.
        stop();
        std::filesystem::remove(dir->file(GameMain::SETTINGS_FILE));
    }
}

// Opens several layers at once and checks that each back closes the topmost and leaves the ones
// below. The lesson argument matters here, since without it the suggest command leaves its panel
// closed.
TEST_F(GameScene, BackChainClosesOneThingAtATime) {
    start({"--lesson"});
    // Nothing open: the exit confirmation; back again closes it.
    game->on_back();
    EXPECT_TRUE(game->hud->exit_confirm);
    game->on_back();
    EXPECT_FALSE(game->hud->exit_confirm);
    // The HUD menu, then the settings panel, then the suggestion panel, one per back.
    game->start_suggest();
    ASSERT_TRUE(game->hud->suggest_open);
    game->open_settings();
    game->hud->menu_open = true;
    game->on_back();
    // Checking the layer below as well catches a back that closes two things in one press.
    EXPECT_FALSE(game->hud->menu_open);
    EXPECT_TRUE(game->settings_panel->visible());
    game->on_back();
    EXPECT_FALSE(game->settings_panel->visible());
    EXPECT_TRUE(game->hud->suggest_open);
    game->on_back();
    EXPECT_FALSE(game->hud->suggest_open);
    game->on_back();
    EXPECT_TRUE(game->hud->exit_confirm);
    EXPECT_FALSE(tree->quit_requested());
    // A request to close the window saves the settings.
    ASSERT_FALSE(std::filesystem::exists(dir->file(GameMain::SETTINGS_FILE)));
    // The file was absent just before, so its presence afterwards comes from this request and not
    // from the backs above.
    game->notification(Notify::WM_CLOSE_REQUEST);
    EXPECT_TRUE(std::filesystem::exists(dir->file(GameMain::SETTINGS_FILE)));
}

// Checks the text and the length of the pointer log, which is trimmed in blocks rather than line
// by line.
TEST_F(GameScene, PointerLogKeepsItsLastLines) {
    start({});
    game->evlog.clear();
    const Vec2f p = game->screen_of({-0.2, 0.5});
    click(p);
    ASSERT_EQ(game->evlog.size(), 2u);
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means the
    // line begins with this text.
    EXPECT_EQ(game->evlog[0].rfind("ev press pos=(", 0), 0u);
    EXPECT_NE(game->evlog[0].find(" dev=0 mask="), std::string::npos);
    EXPECT_NE(game->evlog[0].find(" f="), std::string::npos);
    EXPECT_EQ(game->evlog[1].rfind("ev release", 0), 0u);
    // Past 400 lines the oldest 200 go.
    for (int i = 0; i < 399; ++i) tree->inject(InputEvent::mouse_motion({p.x + i % 3, p.y}, {1, 0}));
    frame();
    // The click's 2 lines and 399 motions make 401, one past the limit; dropping the oldest 200
    // leaves 201. The last line is still a motion, which shows that the cut is made at the front.
    EXPECT_EQ(game->evlog.size(), 201u);
    EXPECT_EQ(game->evlog.back().rfind("ev motion", 0), 0u);
}

// Changes as much state as it can before the restart, so a field that isn't reset shows up. No
// practice strokes and eightfold speed keep the shot short.
TEST_F(GameScene, RestartStartsAFreshMatch) {
    start({"--lesson", "--practice=0", "--speed=8"});
    game->input.set_power(0.3);
    game->input.set_elevation(6.0);
    fire_and_wait();
    game->tools_used = true;
    game->input.set_tip(0.2, 0.1);
    game->restart();
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->shots_done, 0);
    EXPECT_TRUE(game->_history.empty());
    EXPECT_FALSE(game->tools_used);
    // A match made from scratch supplies the expected innings, so the test doesn't spell out how
    // they are stored.
    const MatchState fresh_match = MatchState::create(10, {"흰 공", "노란 공"}, {0, 1});
    EXPECT_EQ(game->match_state.innings, fresh_match.innings);
    EXPECT_EQ(game->match_state.current, 0);
    EXPECT_EQ(game->input.side, 0.0);
    // Power goes back from 0.3 to the turn's default, whereas the elevation of 6.0 is a choice
    // that outlasts the match.
    EXPECT_DOUBLE_EQ(game->input.power, GameMain::TURN_POWER);
    EXPECT_DOUBLE_EQ(game->input.elevation_deg, 6.0);  // kept
    EXPECT_NEAR(game->ball_by_id(0)->pos.x, -0.71, 1e-12);
    EXPECT_DOUBLE_EQ(game->time_left, GameMain::SHOT_SECONDS);
}

TEST_F(GameScene, ExitConfirmationTexts) {
    start({});
    game->on_back();
    ASSERT_TRUE(game->hud->exit_confirm);
    EXPECT_EQ(game->hud->exit_text, "경기를 끝내고 나갈까요?");
    EXPECT_EQ(game->hud->exit_sub, "");
    // Asking again while it is open changes nothing.
    game->request_exit();
    // A repeated request must not act as a toggle, unlike back, which closes the open
    // confirmation.
    EXPECT_TRUE(game->hud->exit_confirm);
}
