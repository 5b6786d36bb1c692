// The aim preview, the overlay's drawing and shot suggestions on the real game scene.
#include <gmock/gmock.h>

#include <chrono>
#include <numbers>
#include <thread>

#include "engine/canvas.h"
#include "game/offline/ai_player.h"
#include "game/testing/game_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// White at the left, yellow and red in the open.
const std::array<Vec2, 3> OPEN_LAYOUT{{{-0.9, 0.0}, {0.25, 0.125}, {0.4, -0.35}}};

double deg_to(Vec2 a, Vec2 b) { return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / std::numbers::pi; }

int count(const RecordingCanvas& c, DrawOp op) { return static_cast<int>(c.of(op).size()); }
}  // namespace

class PreviewScene : public GameScene {
protected:
    RecordingCanvas canvas;
    void draw_overlay() {
        canvas.clear();
        canvas.begin_frame(tree->canvas_size());
        game->draw_overlay(canvas);
    }
    // Aims the current input from the cue ball at a point and refreshes the preview at once.
    void aim_at(Vec2 p, double bar) {
        const BallState* cb = game->ball_by_id(game->cue_id());
        game->input.set_aim_deg(deg_to(cb->pos, p));
        game->input.set_power(bar);
        game->_update_preview();
    }
};

TEST_F(PreviewScene, WallPoint) {
    const double lx = GameMain::HALF.x - GameMain::R, ly = GameMain::HALF.y - GameMain::R;
    struct Case {
        Vec2 p, d, want;
    };
    const std::vector<Case> cases{
        {{0, 0}, {1, 0}, {lx, 0}},
        {{0, 0}, {-1, 0}, {-lx, 0}},
        {{0, 0}, {0, -1}, {0, -ly}},
        {{0.5, 0.2}, {std::sqrt(0.5), std::sqrt(0.5)}, {0.5 + (ly - 0.2), ly}},
        {{0, 0}, {1, 1e-12}, {lx, 1e-12 * lx}},  // a tiny component never decides
        {{lx + 0.1, 0}, {1, 0}, {lx + 0.1, 0}},  // never before the start
    };
    for (const auto& c : cases) {
        Vec2 w = GameMain::wall_point(c.p, c.d);
        EXPECT_NEAR(w.x, c.want.x, 1e-12);
        EXPECT_NEAR(w.y, c.want.y, 1e-12);
    }
}

TEST_F(PreviewScene, PathAfterTheHitIsSampledWithinBounds) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    struct Case {
        double thin;  // sideways offset of the aim point from yellow's centre, m
        double bar;
    };
    const std::vector<Case> cases{{0.0, 0.6},   {0.02, 0.4}, {-0.03, 0.9},
                                  {0.045, 0.3}, {0.01, 1.0}, {0.0, 0.26}};
    int with_path = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thin);
        aim_at({OPEN_LAYOUT[1].x, OPEN_LAYOUT[1].y + c.thin}, c.bar);
        ASSERT_TRUE(game->_ghost_ok);
        if (game->_path.empty()) continue;
        ++with_path;
        // 2 to 200 steps: 3 to 201 points, evenly spaced in shot time.
        EXPECT_GE(game->_path.size(), 3u);
        EXPECT_LE(game->_path.size(), 201u);
        EXPECT_LE(game->_path_hits.size(), 2u);
        // The path starts where the cue ball meets the object ball: at the ghost ball.
        EXPECT_NEAR(game->_path.front().x, game->_aim_end.x, 0.01);
        EXPECT_NEAR(game->_path.front().y, game->_aim_end.y, 0.01);
        // Every point lies on the cloth (a ball presses a few tenths of a millimetre into a cushion).
        for (const Vec2& p : game->_path) {
            EXPECT_LE(std::fabs(p.x), GameMain::HALF.x - GameMain::R + 0.002);
            EXPECT_LE(std::fabs(p.y), GameMain::HALF.y - GameMain::R + 0.002);
        }
        // The view got the same path to keep the magnifier off it.
        EXPECT_EQ(game->view->mag_avoid_path.size(), game->_path.size());
    }
    EXPECT_GE(with_path, 4);
}

TEST_F(PreviewScene, WeakBarsPreviewAtTheLeastPower) {
    start({});
    // Yellow close in front of white, so that even the weakest preview reaches it.
    game->set_layout({{{-0.3, 0.0}, {0.0, 0.02}, {0.6, -0.4}}});
    const Vec2 at{0.0, 0.035};
    aim_at(at, GameMain::MIN_PREVIEW_POWER);
    const std::vector<Vec2> least = game->_path;
    ASSERT_GE(least.size(), 3u);
    for (double bar : {0.0, 0.1, 0.2, 0.2499}) {
        SCOPED_TRACE(bar);
        aim_at(at, bar);
        ASSERT_EQ(game->_path.size(), least.size());
        for (size_t i = 0; i < least.size(); ++i) {
            EXPECT_EQ(game->_path[i].x, least[i].x);
            EXPECT_EQ(game->_path[i].y, least[i].y);
        }
    }
    aim_at(at, 0.5);
    EXPECT_NE(game->_path.back().x, least.back().x);
}

TEST_F(PreviewScene, PlayedShotOfEveryStrokeFollowsItsPreview) {
    for (int k = 0; k < StrokeType::COUNT; ++k) {
        SCOPED_TRACE(StrokeType::stroke_name(k));
        start({"--practice=0"});
        game->set_layout(OPEN_LAYOUT);
        game->input.set_stroke(k);
        aim_at({OPEN_LAYOUT[1].x, OPEN_LAYOUT[1].y + 0.02}, 0.6);
        const std::vector<Vec2> hits = game->_path_hits;
        ASSERT_EQ(hits.size(), 2u);
        game->fire(game->input.power);
        ASSERT_TRUE(run_to_state(GameMain::ROLL, 300));
        ASSERT_TRUE(game->res && !game->res->events.empty());
        // The strike speed is the bar's speed with the stroke's factor, once: what a shot message carries.
        const ShotEvent& strike = game->res->events.front();
        EXPECT_EQ(strike.type, ShotEvent::CUE_STRIKE);
        EXPECT_DOUBLE_EQ(strike.speed, game->input.speed());
        // The cue ball meets the cushions after the first hit where the preview showed.
        const int cue = game->cue_id();
        std::vector<Vec2> played;
        bool hit = false;
        for (const ShotEvent& e : game->res->events) {
            if (e.type == ShotEvent::BALL_BALL && (e.ball_a == cue || e.ball_b == cue)) hit = true;
            if (hit && e.type == ShotEvent::BALL_CUSHION && e.ball_a == cue && played.size() < 2)
                played.push_back(e.pos);
        }
        ASSERT_EQ(played.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(played[i].x, hits[i].x, 1e-9) << i;
            EXPECT_NEAR(played[i].y, hits[i].y, 1e-9) << i;
        }
        stop();
    }
}

TEST_F(PreviewScene, NoPathWithoutGhostBallOrWithTheLineAssistOff) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    // Past every ball: the aim end is on the limit of ball-centre positions.
    aim_at({-0.9, 1.0}, 0.6);
    EXPECT_FALSE(game->_ghost_ok);
    EXPECT_TRUE(game->_path.empty());
    EXPECT_NEAR(game->_aim_end.y, GameMain::HALF.y - GameMain::R, 1e-9);
    // The after-hit line assist off: a ghost ball but no path.
    AssistOptions a;
    a.assist_line = false;
    game->set_assist(a);
    aim_at(OPEN_LAYOUT[1], 0.6);
    EXPECT_TRUE(game->_ghost_ok);
    EXPECT_TRUE(game->_path.empty());
    EXPECT_EQ(game->view->aim_lines, true);
    // The preview refreshes itself from the dirty flag at most every 0.07 s.
    game->input.set_aim_deg(deg_to(OPEN_LAYOUT[0], {-0.9, 1.0}));
    EXPECT_TRUE(game->_preview_dirty);
    frame(6);
    EXPECT_FALSE(game->_preview_dirty);
    EXPECT_FALSE(game->_ghost_ok);
}

TEST_F(PreviewScene, OverlayDashedLineAndPath) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    struct Case {
        const char* name;
        bool aim_line, ghost_ball, assist_line;
        bool at_ball;
        bool dashed;
        bool path;
    };
    const std::vector<Case> cases{
        {"ghost ball shown", true, true, true, true, false, true},
        {"ghost assist off", true, false, true, true, true, true},
        {"no ghost ball found", true, true, true, false, true, false},
        {"aim line off", false, false, true, true, false, true},
        {"after-hit line off", true, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssistOptions a;
        a.aim_line = c.aim_line;
        a.ghost_ball = c.ghost_ball;
        a.assist_line = c.assist_line;
        game->set_assist(a);
        aim_at(c.at_ball ? Vec2{OPEN_LAYOUT[1].x, OPEN_LAYOUT[1].y + 0.02} : Vec2{-0.9, 1.0}, 0.6);
        draw_overlay();
        auto dashed = canvas.of(DrawOp::DASHED_POLYLINE);
        EXPECT_EQ(!dashed.empty(), c.dashed);
        if (!dashed.empty()) {
            const DrawCommand& d = *dashed[0];
            EXPECT_EQ(d.dash, 14.0f);
            EXPECT_EQ(d.dash + d.gap, 24.0f);
            EXPECT_NEAR(d.color.a, 0.42f, 1e-6);
            ASSERT_EQ(d.points.size(), 2u);
            const Vec2f e = game->screen_of(game->_aim_end);
            EXPECT_NEAR(d.points[1].x, e.x, 0.01);
            EXPECT_NEAR(d.points[1].y, e.y, 0.01);
        }
        EXPECT_EQ(count(canvas, DrawOp::POLYLINE) > 0, c.path);
    }
    // The open suggestion panel hides the after-hit path; outside AIM nothing is drawn.
    game->set_assist(AssistOptions{});
    aim_at({OPEN_LAYOUT[1].x, OPEN_LAYOUT[1].y + 0.02}, 0.6);
    game->hud->suggest_open = true;
    draw_overlay();
    EXPECT_EQ(count(canvas, DrawOp::POLYLINE), 0);
    game->hud->suggest_open = false;
    game->state = GameMain::ROLL;
    draw_overlay();
    EXPECT_TRUE(canvas.commands().empty());
    game->state = GameMain::AIM;
    // The target ring: gold, 1.7 ball radii.
    game->select_target(1);
    draw_overlay();
    auto arcs = canvas.of(DrawOp::ARC);
    ASSERT_GE(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0]->radius, 1.7 * game->ball_r_screen(), 1e-3);
}

// ---- suggestions -------------------------------------------------------------------------------

class SuggestScene : public PreviewScene {
protected:
    // Runs frames until the search's worker has been joined. The bound is the wall clock: fixed-step frames
    // come as fast as the machine allows, so a count of frames is no time limit for a worker thread that a
    // loaded machine (or a sanitizer) slows down. Each frame gives the worker a moment of the CPU.
    bool wait_search(double max_s = 120.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_s);
        while (game->_suggest_worker) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

TEST_F(SuggestScene, OnlyInLessonsOrWithOwnerTools) {
    start({});
    key(Key::G);
    game->_on_button("suggest");
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_EQ(game->_suggest_worker, nullptr);
    stop();
    start({"--lesson", "--nosuggest"});
    key(Key::G);
    EXPECT_FALSE(game->hud->suggest_open);
    stop();
    start({"--lesson"});
    game->ai->dialog_open = true;  // input locked
    key(Key::G);
    EXPECT_FALSE(game->hud->suggest_open);
}

TEST_F(SuggestScene, LifecycleWithAnEvaluationCap) {
    start({"--lesson"});
    game->set_layout(OPEN_LAYOUT);
    game->suggest_eval_cap = 60;
    capture_stdout();
    key(Key::G);
    ASSERT_TRUE(game->hud->suggest_open);
    ASSERT_NE(game->_suggest_worker, nullptr);
    std::shared_ptr<ShotSearch> first = game->suggest_search;
    EXPECT_EQ(first->max_evals, 60);
    EXPECT_TRUE(game->hud->suggest_busy);
    EXPECT_EQ(game->hud->suggest_title, "권장 샷 찾는 중…");
    // A second request while it runs is ignored.
    game->_on_button("suggest");
    EXPECT_EQ(game->suggest_search, first);
    ASSERT_TRUE(wait_search());
    const std::string out = captured();
    EXPECT_FALSE(game->hud->suggest_busy);
    EXPECT_TRUE(game->hud->suggest_open);
    EXPECT_LE(first->evals.load(), 60 + 40);  // the cap, plus the safety variants of the last plan
    EXPECT_THAT(out, HasSubstr("[권장] "));
    EXPECT_THAT(out, HasSubstr(" · 빠른 물리 "));
    if (!game->suggest_plans.empty()) {
        EXPECT_THAT(game->hud->suggest_title, HasSubstr("권장 샷 "));
        EXPECT_EQ(game->hud->suggest_rows.size(), game->suggest_plans.size());
    } else {
        EXPECT_EQ(game->hud->suggest_title, "이 조준으로는 득점 길을 못 찾음");
    }
    EXPECT_FALSE(game->tools_used);  // lessons do not count suggestions as tools
    // A new one can start now.
    game->close_suggest();
    key(Key::G);
    EXPECT_NE(game->suggest_search, first);
    EXPECT_TRUE(wait_search());
}

TEST_F(SuggestScene, TheKeysChooseARowAndEnterAppliesItWithoutFiring) {
    start({"--lesson"});
    ASSERT_TRUE(game->pad);
    game->set_layout(OPEN_LAYOUT);
    game->suggest_eval_cap = 200;
    const int shots = game->shots_done;
    // During the search the panel's one row is its stop button: Space stops the search, no shot starts.
    key(Key::G);
    ASSERT_TRUE(game->hud->suggest_busy);
    key(Key::SPACE);
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_EQ(game->state, GameMain::AIM);
    ASSERT_TRUE(wait_search());
    key(Key::G);
    ASSERT_TRUE(wait_search());
    ASSERT_GE(game->suggest_plans.size(), 2u) << game->hud->suggest_title;
    // The arrows choose a row, as the panel's hint says, and leave the shot's power and aim alone.
    const double power = game->input.power, aim = game->input.aim_deg;
    key(Key::DOWN);
    key(Key::RIGHT);
    key(Key::UP);
    EXPECT_EQ(game->input.power, power);
    EXPECT_EQ(game->input.aim_deg, aim);
    EXPECT_TRUE(game->hud->suggest_open);
    // Enter applies the chosen row (the second) and closes the panel; nothing is fired.
    const ShotPlan second = game->suggest_plans[1];
    key(Key::ENTER);
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_TRUE(game->_input_is(second));
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_EQ(game->shots_done, shots);
    EXPECT_EQ(game->hud->message, "권장 2 넣음 — 치기 단추로 치세요");
    // With the panel closed the table has its keys again.
    key(Key::LEFT);
    EXPECT_NE(game->input.aim_deg, second.aim_deg);
}

TEST_F(SuggestScene, CloseDuringTheRunCancelsAndTheResultIsDropped) {
    start({"--lesson"});
    game->set_layout(OPEN_LAYOUT);
    capture_stdout();
    key(Key::G);
    ASSERT_TRUE(game->hud->suggest_busy);
    std::shared_ptr<ShotSearch> s = game->suggest_search;
    game->_on_button("sg:close");
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_TRUE(s->cancel.load());
    // While the old thread runs no new search starts.
    key(Key::G);
    EXPECT_EQ(game->suggest_search, s);
    ASSERT_TRUE(wait_search());
    const std::string out = captured();
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_FALSE(game->hud->suggest_busy);
    EXPECT_TRUE(game->suggest_plans.empty());
    EXPECT_THAT(out, Not(HasSubstr("[권장]")));
    // Applying does nothing now.
    const double aim = game->input.aim_deg;
    game->_on_button("sg:0");
    EXPECT_EQ(game->input.aim_deg, aim);
}

TEST_F(SuggestScene, NothingScoresThenSg0AppliesTheNearestMiss) {
    start({"--lesson"});
    // White frozen on the bottom rail, both object balls tucked into the far corners: nothing scores
    // within a handful of evaluations.
    game->set_layout({{{-1.38, -0.67}, {1.37, 0.66}, {1.37, -0.66}}});
    game->input.set_aim_deg(179.0);
    game->input.set_power(0.3);
    game->suggest_eval_cap = 4;
    key(Key::G);
    ASSERT_TRUE(wait_search());
    ASSERT_TRUE(game->suggest_plans.empty()) << "a plan scored on this table";
    EXPECT_EQ(game->hud->suggest_title, "이 조준으로는 득점 길을 못 찾음");
    ASSERT_TRUE(game->suggest_nearest.has_value());
    ASSERT_EQ(game->hud->suggest_rows.size(), 1u);
    ASSERT_FALSE(game->hud->suggest_rows[0].lines.empty());
    EXPECT_EQ(game->hud->suggest_rows[0].lines[0].rfind("가장 가까웠던 것: ", 0), 0u);
    // sg:1 does nothing.
    const double aim = game->input.aim_deg;
    game->_on_button("sg:1");
    EXPECT_EQ(game->input.aim_deg, aim);
    EXPECT_TRUE(game->hud->suggest_open);
    EXPECT_FALSE(game->suggest_applied.has_value());
    // sg:0 puts the nearest miss into the input and closes the panel; nothing is fired.
    game->_on_button("sg:0");
    EXPECT_TRUE(game->_input_is(*game->suggest_nearest));
    EXPECT_TRUE(game->suggest_applied.has_value());
    EXPECT_FALSE(game->hud->suggest_open);
    EXPECT_EQ(game->hud->message, "가장 가까웠던 값 넣음");
    EXPECT_EQ(game->state, GameMain::AIM);
    // "sg:1" after that still does nothing.
    game->_on_button("sg:1");
    EXPECT_TRUE(game->_input_is(*game->suggest_nearest));
}

TEST_F(SuggestScene, ThreadIsJoinedWhenTheScreenIsFreed) {
    start({"--lesson"});
    game->set_layout(OPEN_LAYOUT);
    key(Key::G);
    ASSERT_NE(game->_suggest_worker, nullptr);
    std::shared_ptr<ShotSearch> s = game->suggest_search;
    ASSERT_FALSE(s->done.load());
    stop();  // frees the scene while the search runs
    // The screen cancelled the search and waited for its thread before it went away.
    EXPECT_TRUE(s->cancel.load());
    EXPECT_TRUE(s->done.load());
    EXPECT_EQ(s.use_count(), 1);
}

// The self-check layout: the break in lesson mode, aim -74.6 degrees, bar 0.5.
TEST_F(SuggestScene, SelfCheckLayoutFindsAndScores) {
    start({"--lesson", "--practice=0", "--speed=4"});
    ASSERT_TRUE(game->is_lesson());
    EXPECT_NEAR(game->ball_by_id(0)->pos.y, 0.1825, 1e-12);
    game->input.set_aim_deg(-74.6);
    game->input.set_power(0.5);
    key(Key::G);
    ASSERT_TRUE(wait_search());
    ASSERT_GE(game->suggest_plans.size(), 1u);
    EXPECT_LE(game->suggest_plans.size(), 3u);
    EXPECT_EQ(game->hud->suggest_rows.size(), game->suggest_plans.size());
    draw_overlay();
    // The panel draws every candidate's path.
    EXPECT_GE(count(canvas, DrawOp::POLYLINE), static_cast<int>(game->suggest_plans.size()));
    game->_on_button("sg:0");
    EXPECT_EQ(game->hud->message, "권장 1 넣음 — 치기 단추로 치세요");
    ASSERT_TRUE(game->suggest_applied.has_value());
    EXPECT_TRUE(game->_input_is(*game->suggest_applied));
    // The applied path stays while the input equals it.
    draw_overlay();
    EXPECT_GE(count(canvas, DrawOp::POLYLINE), 1);
    capture_stdout();
    fire_and_wait();
    const std::string out = captured();
    EXPECT_EQ(game->match_state.scores[0], 1);
    EXPECT_THAT(out, HasSubstr("[판정] +1 득점  1/10"));
    EXPECT_FALSE(game->suggest_applied.has_value());
}

TEST_F(SuggestScene, AppliedPathGoesWhenTheInputMoves) {
    start({"--lesson"});
    game->input.set_aim_deg(-74.6);
    game->input.set_power(0.5);
    key(Key::G);
    ASSERT_TRUE(wait_search());
    if (game->suggest_plans.empty()) GTEST_SKIP() << "no plan within the cap";
    game->_on_button("sg:0");
    ASSERT_TRUE(game->_input_is(*game->suggest_applied));
    // Within the tolerance it still counts; just outside it does not.
    game->input.set_tip(game->input.side + 0.004, game->input.vert, false);
    EXPECT_TRUE(game->_input_is(*game->suggest_applied));
    key(Key::LEFT);  // 0.1 degrees
    EXPECT_FALSE(game->_input_is(*game->suggest_applied));
}

TEST_F(PreviewScene, OverlayDrawsInTheScenesFrame) {
    start({});
    game->set_layout(OPEN_LAYOUT);
    // Aim past every ball: the dashed line to the cushion limit appears in the drawn frame.
    game->input.set_aim_deg(deg_to(OPEN_LAYOUT[0], {-0.9, 1.0}));
    frame(8);
    ASSERT_FALSE(game->_ghost_ok);
    EXPECT_EQ(count(platform->recording(), DrawOp::DASHED_POLYLINE), 1);
    // At a ball with the ghost ball shown: none.
    game->input.set_aim_deg(deg_to(OPEN_LAYOUT[0], OPEN_LAYOUT[1]));
    frame(8);
    ASSERT_TRUE(game->_ghost_ok);
    EXPECT_EQ(count(platform->recording(), DrawOp::DASHED_POLYLINE), 0);
}

TEST_F(SuggestScene, OwnerToolsAllowSuggestionsOutsideLessonsAsTools) {
    dir->write("online.cfg", "[owner]\noperator=true\n");
    start({"--nosuggest"});
    ASSERT_TRUE(game->owner_tools);
    game->suggest_eval_cap = 30;
    game->_on_button("suggest");
    EXPECT_TRUE(game->hud->suggest_open);
    EXPECT_TRUE(game->tools_used);
    ASSERT_TRUE(wait_search());
    // Switching suggestions off closes the panel.
    game->set_suggest_enabled(false);
    EXPECT_FALSE(game->hud->suggest_open);
    key(Key::G);
    EXPECT_FALSE(game->hud->suggest_open);
}

TEST_F(PreviewScene, InputIsAPlanWithinItsTolerances) {
    start({});
    ShotPlan p;
    p.aim_deg = 179.998;
    p.power = ShotInput::bar_to_plan(0.6);
    p.side = 0.1;
    p.vert = -0.2;
    p.elevation_deg = 5.0;
    p.stroke = 1;
    struct Case {
        const char* name;
        double aim, bar, side, vert, elev;
        int stroke;
        bool same;
    };
    const std::vector<Case> cases{
        {"equal", 179.998, 0.6, 0.1, -0.2, 5.0, 1, true},
        {"aim across the wrap", -179.999, 0.6, 0.1, -0.2, 5.0, 1, true},
        {"aim off", 179.99, 0.6, 0.1, -0.2, 5.0, 1, false},
        {"bar within", 179.998, 0.604, 0.1, -0.2, 5.0, 1, true},
        {"bar off", 179.998, 0.606, 0.1, -0.2, 5.0, 1, false},
        {"side off", 179.998, 0.6, 0.106, -0.2, 5.0, 1, false},
        {"vert within", 179.998, 0.6, 0.1, -0.196, 5.0, 1, true},
        {"elevation within", 179.998, 0.6, 0.1, -0.2, 5.24, 1, true},
        {"elevation off", 179.998, 0.6, 0.1, -0.2, 5.3, 1, false},
        {"other stroke", 179.998, 0.6, 0.1, -0.2, 5.0, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShotInput& in = game->input;
        in.aim_deg = c.aim;  // set directly: the setters snap the aim
        in.power = c.bar;
        in.side = c.side;
        in.vert = c.vert;
        in.elevation_deg = c.elev;
        in.stroke = c.stroke;
        EXPECT_EQ(game->_input_is(p), c.same);
    }
}
