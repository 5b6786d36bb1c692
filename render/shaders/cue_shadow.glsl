#version 330 core
// The cue's shadow on the cloth: sharp near the tip, wider and fainter toward the raised butt.
in vec2 v_world;
uniform vec2 origin_mp;
uniform vec2 axis_dir;
out vec4 o_color;

const float LEN = 300.42;

void main() {
    vec2 d = v_world - origin_mp;
    float s = dot(d, axis_dir);
    float l = dot(d, vec2(-axis_dir.y, axis_dir.x));
    float k = clamp(s / LEN, 0.0, 1.0);
    float r = mix(1.0, 2.6, k);
    float soft = 0.6 + 4.0 * k;
    float a = 1.0 - smoothstep(r - soft * 0.5, r + soft, abs(l));
    a *= smoothstep(-1.5, 1.5, s) * (1.0 - smoothstep(LEN - 2.0, LEN + 5.0, s));
    a *= mix(0.30, 0.12, k);
    if (a <= 0.002) discard;
    o_color = vec4(0.0, 0.015, 0.005, a);
}
