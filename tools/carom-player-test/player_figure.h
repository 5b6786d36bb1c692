#pragma once
// A player figure standing behind the cue ball, drawn into the table view's world by two shaders: a
// body quad and its shadow quad, both in a frame of metres whose x axis points from the ball back along
// the cue. The figure places them from the cue ball, the aim and the cue's gap, and hands the shaders
// the clothing colours, the balls the body may cover and the body's opacity.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/geom.h"
#include "engine/node.h"
#include "physics/billiard_const.h"
#include "physics/vec.h"

class QuadNode;
class TableView;

class PlayerFigure : public Node {
public:
    static constexpr double BALL_R_M = BilliardConst::R;
    static constexpr double CUE_LEN_M = 1.422;
    static constexpr double GRIP_FROM_BUTT_M = 0.33;
    static constexpr Rect2f BODY_RECT{0.08f, -0.26f, 1.34f, 0.72f};
    static constexpr Rect2f SHADOW_RECT{-0.45f, -0.85f, 2.3f, 1.9f};
    static constexpr const char* BODY_SHADER = "player_body";
    static constexpr const char* SHADOW_SHADER = "player_shadow";
    static constexpr float FAR_MP = -100000.0f;

    using Rgb = std::array<int, 3>;

    PlayerFigure();
    ~PlayerFigure() override;

    double opacity() const { return _opacity; }
    void set_opacity(double v);
    double reveal_alpha = 0.35;
    QuadNode* body = nullptr;
    QuadNode* shadow = nullptr;

    void attach(TableView& view);
    static Vec2f m_to_mp(Vec2 p);
    static double grip_for(double gap) { return BALL_R_M + gap + CUE_LEN_M - GRIP_FROM_BUTT_M; }
    void set_pose(Vec2 ball_pos, Vec2 aim_dir, double gap);
    void set_reveal_balls(const std::vector<Vec2>& positions);
    void set_colors(std::optional<Rgb> vest, std::optional<Rgb> shirt, std::optional<Rgb> glove,
                    std::optional<Rgb> hair);

    void exit_tree() override;

private:
    void _free_quads();
    double _opacity = 1.0;
    // Liveness of the two quads: the view may be freed before the figure.
    std::weak_ptr<void> _body_life, _shadow_life;
};

// The two shaders' fragment sources.
const char* player_body_shader();
const char* player_shadow_shader();
