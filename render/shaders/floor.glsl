#version 330 core
// The room around the table: a dark floor in the lamp's falloff, with the table's soft shadow on it.
in vec2 v_world;
out vec4 o_color;

float hash(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float vnoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float box_sdf(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 centre = vec2(480.0, 236.0);
    vec2 d = (v_world - centre) / vec2(520.0, 330.0);
    float lamp = exp(-dot(d, d) * 0.9);
    vec3 col = mix(vec3(0.030, 0.034, 0.040), vec3(0.105, 0.110, 0.118), lamp);
    col *= 0.93 + 0.07 * vnoise(v_world * 0.06) + 0.03 * vnoise(v_world * 0.5);
    float sd = box_sdf(v_world - centre - vec2(5.0, 8.0), vec2(336.0, 186.0), 12.0);
    float shadow = 1.0 - smoothstep(-6.0, 26.0, sd);
    col *= 1.0 - 0.75 * shadow;
    o_color = vec4(col, 1.0);
}
