#pragma once
// Two scenes for looking at the 2D table view's drawing and capturing it as PNG images. Each is a
// full-window control holding the table view ("TableView") and a one-line label ("Info"):
//   BlurTest    five real shots played in turn with the motion blur switchable (B key); "shot"=path
//               captures "frames" frames of one shot from "t" s after the strike and quits.
//   RenderTest  a toy motion cycling through the five cue designs; "shot"=path captures the scene at
//               "t" s (or, with "gallery", the five cue designs) and quits.
// Both read their keys from the argument dictionary; a relative path is taken under the working
// directory. The exit status is 1 when a picture could not be written.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/args.h"
#include "engine/image.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widget.h"
#include "physics/billiard_sim.h"
#include "physics/shot_result.h"
#include "render/scenes/fake_sim.h"

class TableView;

// Waits for n drawn frames and reads the window's picture back after the last of them. The platform's
// frame callback holds only a weak reference to the grab's state, so a scene freed before the platform
// leaves a callback that just passes on to the one before it.
class FrameGrab {
public:
    void hook(Node& owner);
    void request(int frames);
    bool ready() const { return _state->ready; }
    bool waiting() const { return _state->left > 0; }
    // Once a frame from the owner's process: a platform that never reports a drawn frame (no GL) ends
    // the wait after 30 frames with no picture.
    void tick();
    Image take();

private:
    struct State {
        int left = 0;
        bool ready = false;
        Image img;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
    bool _hooked = false;
    int _stall = 0;
};

// "x,y" of two numbers; false for anything else.
bool parse_center(const std::string& s, Vec2f& out);

class BlurTest : public Widget {
public:
    static constexpr double AIM_T = 1.6;
    static constexpr double AFTER_T = 1.5;
    static constexpr std::array<Vec2, 3> START = {Vec2{0.75, -0.3}, Vec2{-0.85, -0.21}, Vec2{-0.28, 0.26}};
    struct Shot {
        const char* label;
        double thickness;
        int pass_side;
        double speed, side, vert, elevation;
    };
    static constexpr std::array<Shot, 5> SHOTS = {{
        {"가운데 치기 · ½ 두께 · 보통 힘", 0.5, +1, 3.5, 0.0, 0.0, 5},
        {"밀어치기 (윗당점) · ½ 두께", 0.5, +1, 3.5, 0.0, 0.45, 5},
        {"끌어치기 (아랫당점) · 정면", 1.0, +1, 3.0, 0.0, -0.5, 5},
        {"왼회전 강하게 · ¾ 두께 · 센 힘", 0.75, -1, 6.0, -0.5, 0.1, 5},
        {"오른회전 · ¼ 두께 · 아주 센 힘", 0.25, +1, 9.0, 0.45, 0.2, 5},
    }};

    explicit BlurTest(Args args);
    Args args;
    int shot_index() const { return _index; }
    double time() const { return _t; }
    const ShotResult& result() const { return _result; }
    Vec2 aim() const { return _aim; }
    TableView* view() const { return _view; }
    Label* info() const { return _info; }
    bool capturing() const { return _capture; }
    // The info line of the current shot.
    std::string info_text() const;
    // The balls at shot time st (cut to the result's duration), orientations from the nearest frame.
    std::vector<BallState> state_at(double st) const;
    void prepare(int i);
    // Where capture frame k is written: the path itself for one frame, else "<stem>_<k>.png".
    static std::string frame_path(const std::string& path, int frames, int k);

    void ready() override;
    void process(double dt) override;
    void input(InputEvent& ev) override;

private:
    void _play(double dt);
    void _capture_step();
    BilliardSim _sim;
    int _index = 0;
    double _t = 0.0;
    ShotResult _result;
    std::vector<BallState> _start;
    Vec2 _aim;
    TableView* _view = nullptr;
    Label* _info = nullptr;
    bool _capture = false;
    int _cap_k = -1;  // -1: waiting for the bake
    int _frames = 1;
    double _t0 = 0.1;
    FrameGrab _grab;
    bool _failed = false;
};

class RenderTest : public Widget {
public:
    static constexpr double AIM_END = 2.4;
    static constexpr double HIT_T = 2.55;
    static constexpr double CUE_HIDE_T = 3.1;
    static constexpr double SHOT_SPEED = 2.0;
    static constexpr double SIDE_SPIN = 25.0;
    static constexpr double STILL_T = 1.2;
    static constexpr std::array<double, 5> AIM_OFFSETS_DEG = {0.0, 1.6, -2.2, 2.5, -1.0};
    static constexpr std::array<const char*, 5> DESIGN_NAMES = {
        "메이플 · 초록", "메이플 · 파랑", "메이플 · 빨강", "메이플 · 은색", "카본 · 불꽃"};

    explicit RenderTest(Args args);
    Args args;
    FakeSim sim;
    int loop() const { return _loop; }
    double time() const { return _t; }
    bool struck() const { return _struck; }
    Vec2 aim() const { return _aim; }
    TableView* view() const { return _view; }
    Label* info() const { return _info; }
    // Cue gap in map pixels at scene time t.
    static double cue_gap_mp(double t);
    void start_loop(int i);
    void advance(double dt);
    void apply();

    void ready() override;
    void process(double dt) override;

private:
    void _capture_step();
    void _gallery();
    int _loop = 0;
    double _t = 0.0;
    bool _struck = false;
    double _still = 0.0;
    Vec2 _aim;
    TableView* _view = nullptr;
    Label* _info = nullptr;
    bool _capture = false;
    int _cap_state = 0;  // 0 waiting for the bake, 1 waiting for the picture, 2 done
    FrameGrab _grab;
};
