/*
 * Places a body quad and a shadow quad in the table view's world and turns pose, ball and colour
 * data into their shader parameters. attach comes first: poses, reveal balls and colours given
 * before it are dropped, while the opacity is kept and passed on. The world owns the quads, so the
 * figure holds bare pointers paired with life tokens and takes the quads out itself when it
 * leaves.
 */
#include "tools/carom-player-test/player_figure.h"

#include <algorithm>
#include <cmath>

#include "render/quad_node.h"
#include "render/table_view.h"

PlayerFigure::PlayerFigure() : Node("PlayerFigure") {}

PlayerFigure::~PlayerFigure() { _free_quads(); }

void PlayerFigure::set_opacity(double v) {
    // A NaN would pass through clamp unchanged, so a non-finite value becomes 1 first; 1.7 ends as
    // 1 and -0.2 as 0.
    _opacity = std::clamp(std::isfinite(v) ? v : 1.0, 0.0, 1.0);
    if (body) body->set_param("opacity", static_cast<float>(_opacity));
}

Vec2f PlayerFigure::m_to_mp(Vec2 p) {
    return {TableViewCore::CLOTH_CENTER.x + static_cast<float>(p.x) * TableViewCore::M_TO_MP,
            TableViewCore::CLOTH_CENTER.y - static_cast<float>(p.y) * TableViewCore::M_TO_MP};
}

void PlayerFigure::attach(TableView& view) {
    _free_quads();
    view.extra_shaders[BODY_SHADER] = player_body_shader();
    view.extra_shaders[SHADOW_SHADER] = player_shadow_shader();
    const float k = TableViewCore::M_TO_MP;
    auto make = [&](const char* name, const char* sh, Rect2f r) {
        auto q = std::make_unique<QuadNode>(name, sh);
        q->set_rect(r);
        q->set_scale({k, k});
        q->set_param("m_to_mp", k);
        return view.world->add(std::move(q));
    };
    shadow = make("PlayerShadow", SHADOW_SHADER, SHADOW_RECT);
    body = make("PlayerBody", BODY_SHADER, BODY_RECT);
    _shadow_life = shadow->life_token();
    _body_life = body->life_token();
    // reveal_alpha is read only here, so changing the field later has no effect until the next
    // attach.
    body->set_param("opacity", static_cast<float>(_opacity));
    body->set_param("reveal_alpha", static_cast<float>(reveal_alpha));
    set_reveal_balls({});
}

void PlayerFigure::set_pose(Vec2 ball_pos, Vec2 aim_dir, double gap) {
    if (!body || !shadow || _body_life.expired() || _shadow_life.expired()) return;
    const Vec2f o = m_to_mp(ball_pos);
    // The reverse of the aim, with y turned over because map y grows downwards: aim (0, 1) gives
    // back (0, 1).
    Vec2f back{-static_cast<float>(aim_dir.x), static_cast<float>(aim_dir.y)};
    const float l = std::sqrt(back.x * back.x + back.y * back.y);
    // A zero aim has no direction; the fallback avoids dividing by zero.
    back = l > 0.0f ? Vec2f{back.x / l, back.y / l} : Vec2f{1.0f, 0.0f};
    const float angle = std::atan2(back.y, back.x);
    const float grip = static_cast<float>(grip_for(gap));
    for (QuadNode* q : {body, shadow}) {
        q->set_position(o);
        q->set_rotation(angle);
        q->set_param("axis", back);
        q->set_param("grip_s", grip);
    }
    shadow->set_param("origin_mp", o);
}

void PlayerFigure::set_reveal_balls(const std::vector<Vec2>& positions) {
    if (!body || _body_life.expired()) return;
    // Three map points, one per row of a 3 x 3 matrix (x, y, 0); unused rows far off the table.
    Mat3f m;
    const int n = std::min<int>(3, static_cast<int>(positions.size()));
    for (int i = 0; i < 3; ++i) {
        const Vec2f p = i < n ? m_to_mp(positions[static_cast<size_t>(i)]) : Vec2f{FAR_MP, FAR_MP};
        // Ball i fills row i, which the shader reads column first as reveal_mp[0][i] and
        // reveal_mp[1][i].
        m.m[static_cast<size_t>(i * 3)] = p.x;
        m.m[static_cast<size_t>(i * 3 + 1)] = p.y;
        m.m[static_cast<size_t>(i * 3 + 2)] = 0.0f;
    }
    body->set_param("reveal_mp", m);
    body->set_param("reveal_n", n);
}

void PlayerFigure::set_colors(std::optional<Rgb> vest, std::optional<Rgb> shirt, std::optional<Rgb> glove,
                              std::optional<Rgb> hair) {
    if (!body || _body_life.expired()) return;
    // An empty optional leaves the colour as it is. Values go over as 0 to 255; the shader scales
    // them.
    auto put = [&](const char* key, const std::optional<Rgb>& c) {
        if (c)
            body->set_param(key, Vec3f{static_cast<float>((*c)[0]), static_cast<float>((*c)[1]),
                                       static_cast<float>((*c)[2])});
    };
    put("vest_srgb", vest);
    put("shirt_srgb", shirt);
    put("glove_srgb", glove);
    put("hair_srgb", hair);
}

void PlayerFigure::exit_tree() { _free_quads(); }

void PlayerFigure::_free_quads() {
    // The quads live in the view's world, not under the figure.
    if (body && !_body_life.expired() && body->parent()) body->parent()->remove_child(body);
    if (shadow && !_shadow_life.expired() && shadow->parent()) shadow->parent()->remove_child(shadow);
    // Null pointers make a second call do nothing, as when the destructor follows exit_tree.
    body = nullptr;
    shadow = nullptr;
}
