#pragma once
// Headless pictures of the table view: the headless platform with offscreen GL, a scene tree holding one
// TableView drawn through the GL canvas like in the game, and the layouts the diagnostics render (the break
// layout with cue, aim lines and lens; a simulated shot at a given time; the cue view). Used by
// carom-table-shot, the GL tests and the benchmark.
#include <memory>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "physics/ball_state.h"
#include "physics/shot_result.h"
#include "render/table_view.h"

class TableShot {
public:
    static constexpr float CUE_GAP = 0.03f;
    // The break shot the shot pictures play: the white ball toward the red one.
    static constexpr double SHOT_SPEED = 4.5;
    static constexpr double SHOT_SIDE = 0.3;
    static constexpr double SHOT_VERT = 0.2;

    TableShot();
    ~TableShot();

    // Makes the context, the tree and the view (simple: effects off). False with err set when no GL
    // context can be made.
    bool init(Vec2f size = {1920, 864}, bool simple = false, std::string* err = nullptr);
    // One frame of the platform: the tree's update and its drawing, finished on the GPU.
    void frame();
    // Frames until the view reports its table baked (at most max_frames).
    bool wait_baked(int max_frames = 30);
    // Break layout, the cue at CUE_GAP aiming at the red ball, aim lines and the lens.
    void setup_scene();
    // The simulated break shot at shot time t (blur on or off); false when the simulation failed.
    bool setup_shot(double t, bool blur);
    // The break layout seen in the cue view along (1, 0), settled.
    void setup_cue_view();
    // Break layout by ball id.
    static std::vector<BallState> break_balls();
    Image picture();
    TableView* view() const { return _view; }
    SceneTree& tree() { return _tree; }
    const ShotResult& shot() const { return _shot; }

private:
    HeadlessPlatform _platform;
    SceneTree _tree;
    TableView* _view = nullptr;
    ShotResult _shot;
    bool _shot_done = false;
};
