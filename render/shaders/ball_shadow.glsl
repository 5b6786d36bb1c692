#version 330 core
// A ball's soft shadow on the cloth, thrown toward the lower right by the lamp, with a darker contact
// core; with motion blur it is averaged along the ball's displacement.
in vec2 v_world;
uniform vec2 ball_mp;
uniform vec2 blur_mp;
uniform int samples;
out vec4 o_color;

const float R = 6.4965;

void main() {
    int n = clamp(samples, 1, 8);
    float a = 0.0;
    for (int i = 0; i < 8; ++i) {
        if (i >= n) break;
        float t = (float(i) + 0.5) / float(n) - 0.5;
        vec2 c = ball_mp + blur_mp * t;
        float soft = 1.0 - smoothstep(0.35 * R, 1.45 * R, length(v_world - c - vec2(2.4, 3.1)));
        float core = 1.0 - smoothstep(0.0, 0.85 * R, length(v_world - c - vec2(0.7, 0.9)));
        a += 0.46 * soft + 0.30 * core;
    }
    a = min(a / float(n), 0.85);
    if (a <= 0.002) discard;
    o_color = vec4(0.0, 0.015, 0.005, a);
}
