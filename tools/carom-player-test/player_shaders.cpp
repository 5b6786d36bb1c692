// The player figure's shaders. Both quads are drawn in the figure's own frame in metres (v_local): x from
// the cue ball back along the cue, y a quarter turn clockwise from it on the screen.
#include "tools/carom-player-test/player_figure.h"

// Builds the body from distance shapes mixed back to front, with alpha as the largest coverage so
// far. Only the right forearm and hand follow grip_s; the other points are fixed in metres, and
// whatever passes the edge of BODY_RECT is cut off. Balls are compared in map pixels through
// v_world, so the quad's rotation does not matter there. Taking the minimum for keep stops
// overlapping balls from thinning the body twice: at opacity 0.6 and reveal_alpha 0.35, alpha over
// a ball is 0.21. The ball radius 0.03075 is written into the text and must follow
// BilliardConst::R by hand.
const char* player_body_shader() {
    return R"glsl(#version 330 core
in vec2 v_world;
in vec2 v_local;
uniform float m_to_mp;
uniform vec2 axis;
uniform float grip_s;
uniform float opacity;
uniform float reveal_alpha;
uniform mat3 reveal_mp;
uniform int reveal_n;
uniform vec3 vest_srgb;
uniform vec3 shirt_srgb;
uniform vec3 glove_srgb;
uniform vec3 hair_srgb;
out vec4 o_color;

vec3 lin(vec3 srgb) { return pow(clamp(srgb / 255.0, 0.0, 1.0), vec3(2.2)); }

// Distance from p to the segment a-b.
float seg(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float h = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-6), 0.0, 1.0);
    return length(p - a - ab * h);
}

// Coverage of a shape given its signed distance (metres), about 1 map pixel of soft edge.
float cover(float d) { return 1.0 - smoothstep(-0.5 / m_to_mp, 0.5 / m_to_mp, d); }

void main() {
    vec2 p = v_local;
    vec2 bridge = vec2(0.24, -0.02);
    vec2 grip = vec2(grip_s, 0.04);
    vec2 shoulder_l = vec2(0.62, -0.09);
    vec2 shoulder_r = vec2(0.72, 0.27);
    vec2 head = vec2(0.5, 0.06);
    // Torso: an ellipse leaning back from the head.
    vec2 tq = (p - vec2(0.82, 0.12)) / vec2(0.34, 0.21);
    float torso = cover((length(tq) - 1.0) * 0.2);
    float arm_l = cover(seg(p, shoulder_l, bridge) - 0.045);
    float arm_r = cover(min(seg(p, shoulder_r, vec2(0.98, 0.22)), seg(p, vec2(0.98, 0.22), grip)) - 0.045);
    float hand_l = cover(length((p - bridge) / vec2(0.07, 0.05)) * 0.05 - 0.05);
    float hand_r = cover(length(p - grip) - 0.045);
    float hair = cover(length((p - head) / vec2(0.11, 0.095)) * 0.095 - 0.095);
    float legs = cover(length((p - vec2(1.18, 0.12)) / vec2(0.16, 0.2)) * 0.16 - 0.16);

    vec3 c = vec3(0.0);
    float a = 0.0;
    // Back to front: legs, torso, arms, hands, head.
    if (legs > 0.0) { c = mix(c, lin(vest_srgb) * 0.6, legs); a = max(a, legs); }
    if (torso > 0.0) {
        // A lighter shirt band along the spine under the vest.
        vec3 t = mix(lin(vest_srgb), lin(shirt_srgb), smoothstep(0.05, 0.0, abs(tq.y + 0.55)) * 0.6);
        c = mix(c, t, torso);
        a = max(a, torso);
    }
    float arms = max(arm_l, arm_r);
    if (arms > 0.0) { c = mix(c, lin(shirt_srgb) * 0.9, arms); a = max(a, arms); }
    float hands = max(hand_l, hand_r);
    if (hands > 0.0) { c = mix(c, lin(glove_srgb), hands); a = max(a, hands); }
    if (hair > 0.0) { c = mix(c, lin(hair_srgb), hair); a = max(a, hair); }
    if (a <= 0.002) discard;

    // Balls under the body stay visible through it.
    float keep = 1.0;
    float r_mp = 0.03075 * m_to_mp * 1.15;
    for (int i = 0; i < 3; ++i) {
        if (i >= reveal_n) break;
        vec2 b = vec2(reveal_mp[0][i], reveal_mp[1][i]);
        float inside = 1.0 - smoothstep(r_mp - 1.0, r_mp + 1.0, length(v_world - b));
        keep = min(keep, mix(1.0, reveal_alpha, inside));
    }
    o_color = vec4(c, a * clamp(opacity, 0.0, 1.0) * keep);
}
)glsl";
}

// Draws an ellipse whose near end stays 0.1 m in front of the ball while its far end lies 0.4 m
// beyond the grip. With grip_s 1.14675 the centre is x = 0.723 and the half length 0.823, so it
// runs from -0.1 to 1.547. Alpha holds 0.28 out to 55% of the radius and fades to nothing at the
// rim. The distance to the ball is brought back to metres, so the shadow is absent at the ball's
// centre, half strength at 0.06 m and full from 0.12 m.
const char* player_shadow_shader() {
    return R"glsl(#version 330 core
in vec2 v_world;
in vec2 v_local;
uniform float m_to_mp;
uniform vec2 axis;
uniform float grip_s;
uniform vec2 origin_mp;
out vec4 o_color;

void main() {
    // A soft blot under the body, offset a little away from the light, reaching to the grip hand.
    vec2 c = vec2(0.5 * (0.2 + grip_s) + 0.05, 0.16);
    vec2 r = vec2(0.5 * (grip_s - 0.1) + 0.3, 0.42);
    float d = length((v_local - c) / r);
    float a = (1.0 - smoothstep(0.55, 1.0, d)) * 0.28;
    // Fainter right at the ball, so the cue ball's own shadow reads.
    float near_ball = length(v_world - origin_mp) / max(m_to_mp, 1.0);
    a *= smoothstep(0.0, 0.12, near_ball);
    if (a <= 0.002) discard;
    o_color = vec4(0.0, 0.01, 0.005, a);
}
)glsl";
}
