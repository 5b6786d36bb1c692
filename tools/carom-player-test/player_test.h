#pragma once
// The player figure scene: four cue-ball spots in turn, each with practice swings, the stroke and the
// follow-through of the cue and the figure behind it; keys 1-3 choose the clothing colours and O the
// opacity; "shot"=path writes one frame as PNG and quits. Keys: colors, opacity, layout, nocue, shot, t,
// guide, focus (table, head, ball), zoom.
#include <array>

#include "engine/core/args.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widget.h"
#include "render/scenes/render_scenes.h"
#include "tools/carom-player-test/player_figure.h"

class PlayerTest : public Widget {
public:
    struct Layout {
        Vec2 cue_ball;
        double aim_deg;  // negative: at ball 2
        const char* description;
    };
    static constexpr std::array<Layout, 4> LAYOUTS = {{
        {{0.75, -0.3}, -1, "가운데 오른쪽 (시안 자리) · 빨간 공 겨냥"},
        {{0.2, -0.62}, 118, "아래 긴 쿠션 가까이 · 왼쪽 위로"},
        {{1.3, 0.15}, 183, "오른쪽 짧은 쿠션 가까이 · 왼쪽으로"},
        {{0.0, 0.15}, 160, "가운데 · 왼쪽으로 (몸이 천 위로 들어옴)"},
    }};
    static constexpr Vec2 BALL1{-0.85, -0.21};
    static constexpr Vec2 BALL2{-0.28, 0.26};
    struct Colors {
        PlayerFigure::Rgb vest, shirt, glove, hair;
    };
    static constexpr std::array<Colors, 3> COLOR_SETS = {{
        {{18, 18, 20}, {150, 192, 232}, {22, 22, 24}, {14, 12, 11}},
        {{120, 22, 30}, {236, 236, 232}, {22, 22, 24}, {60, 40, 28}},
        {{28, 40, 70}, {205, 205, 210}, {230, 230, 230}, {20, 18, 16}},
    }};
    static constexpr double AIM_T = 2.4;
    static constexpr double HIT_T = 2.55;
    static constexpr double END_T = 3.6;

    explicit PlayerTest(Args args);
    Args args;
    PlayerFigure* pf = nullptr;
    int layout_i = 0;
    double t = 0.0;
    int color_i = 0;

    static double cue_gap(double t);
    // The aim of a layout: at ball 2 (with its small offset) for a negative aim, else the angle.
    static Vec2 aim_of(const Layout& l);
    void apply_colors(int i);
    void apply_pose();
    std::string info_text() const;
    TableView* view() const { return _view; }
    Label* info() const { return _info; }

    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& ev) override;

private:
    void _capture_step();
    TableView* _view = nullptr;
    Label* _info = nullptr;
    bool _capture = false;
    int _cap_state = 0;
    FrameGrab _grab;
};
