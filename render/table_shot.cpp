/*
 * Renders still pictures of the table view offscreen: init builds the tree and its one view, a
 * setup method puts a layout into that view and runs frames, and picture reads the pixels back.
 * init has to succeed first, because the setups and wait_baked work through the view pointer it
 * sets. The setups do not wait for the table's bake; wait_baked runs frames until it ends.
 */
#include "render/table_shot.h"

#include <algorithm>
#include <cmath>

#include "engine/control.h"
#include "physics/billiard_sim.h"
#include "rules/match_state.h"

TableShot::TableShot() = default;

TableShot::~TableShot() {
    // The view's GL objects go while the context still lives.
    _tree.set_current_scene(std::make_unique<Node>("empty"));
}

bool TableShot::init(Vec2f size, bool simple, std::string* err) {
    PlatformOptions opt;
    opt.window_size = size;
    opt.fixed_step = true;
    opt.gl = true;
    if (!_platform.init(opt) || !_platform.has_gl()) {
        if (err) *err = "OpenGL 3.3 문맥을 만들 수 없어요";
        return false;
    }
    _platform.attach(_tree);
    // The design canvas takes the window's size, one canvas unit per pixel.
    _platform.window().set_content_base_size(size);
    auto root = std::make_unique<Control>("Root");
    // The root takes the canvas size as it is now, so the window's base size has to be set before
    // this.
    root->set_size(_tree.canvas_size());
    root->set_mouse_filter(MouseFilter::IGNORE);
    Control* r = static_cast<Control*>(_tree.set_current_scene(std::move(root)));
    _view = r->add(std::make_unique<TableView>());
    // Chosen before the first frame, so the render targets are made in the matching colour format
    // at once.
    _view->set_simple_render(simple);
    _view->set_fit_frame(TableViewCore::FRAME);
    return true;
}

void TableShot::frame() { _platform.frame(_tree); }

bool TableShot::wait_baked(int max_frames) {
    for (int i = 0; i < max_frames && !_view->is_baked; ++i) frame();
    return _view->is_baked;
}

std::vector<BallState> TableShot::break_balls() {
    const auto pos = MatchState::break_positions(0);
    std::vector<BallState> out;
    for (int id = 0; id < 3; ++id) {
        BallState b;
        b.id = id;
        b.pos = pos[id];
        out.push_back(b);
    }
    return out;
}

void TableShot::setup_scene() {
    const auto balls = break_balls();
    _view->set_balls(balls);
    const Vec2 white = balls[0].pos, red = balls[2].pos;
    const Vec2 aim = (red - white).normalized();
    _view->set_cue(true, white, aim, CUE_GAP, 0);
    const auto ghost = TableViewCore::ghost_for(white, aim, red);
    if (ghost) _view->set_aim(true, white, *ghost, red);
    for (int i = 0; i < 3; ++i) frame();
}

bool TableShot::setup_shot(double t, bool blur) {
    const auto balls = break_balls();
    if (!_shot_done) {
        BilliardSim sim;
        const Vec2 aim = (balls[2].pos - balls[0].pos).normalized();
        _shot = sim.simulate_shot(balls, 0, aim, SHOT_SPEED, SHOT_SIDE, SHOT_VERT, 0.0, 1.0 / 60.0);
        // Set whatever the simulation returned: an empty result is kept as well, and later calls
        // then return false without simulating again.
        _shot_done = true;
    }
    if (_shot.frames.empty()) return false;
    const double st = std::clamp(t, 0.0, _shot.duration);
    std::vector<BallState> now = _shot.state_at(st);
    if (now.empty()) return false;
    // Orientation from the animation frame nearest the time.
    const int fi =
        std::clamp(static_cast<int>(std::lround(st * 60.0)), 0, static_cast<int>(_shot.frames.size()) - 1);
    // The shot is simulated with a frame step of 1/60 s, so st = 0.51 gives 30.6 and picks frame
    // 31. An empty frame list has returned above, which keeps the clamp's upper bound at 0 or
    // more.
    const auto& fb = _shot.frames[static_cast<std::size_t>(fi)].balls;
    for (auto& b : now)
        for (const auto& f : fb)
            if (f.id == b.id) b.orientation = f.orientation;
    _view->motion_blur = blur && !_view->simple_render;
    _view->blur_frame_dt = 1.0 / 60.0;
    _view->set_cue(false);
    _view->set_aim(false);
    _view->set_balls(now);
    for (int i = 0; i < 3; ++i) frame();
    return true;
}

void TableShot::setup_cue_view() {
    const auto balls = break_balls();
    _view->set_aim(false);
    _view->set_balls(balls);
    _view->set_cue(true, balls[0].pos, {1, 0}, CUE_GAP, 0);
    _view->set_cue_view(true, {1, 0}, true);
    // The camera is updated once per frame, so it reaches the cue view only by running frames.
    for (int i = 0; i < 90; ++i) frame();
}

Image TableShot::picture() { return _platform.read_pixels(); }
