#version 330 core
// The room around the table: a dark board floor in the lamp's falloff, with the table's soft shadow on it.
// Drawn over the whole view, so it stays cheap.
in vec2 v_world;
out vec4 o_color;

float box_sdf(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 centre = vec2(480.0, 236.0);
    vec2 d = (v_world - centre) / vec2(520.0, 330.0);
    float lamp = exp(-dot(d, d) * 0.9);
    vec3 col = mix(vec3(0.030, 0.034, 0.040), vec3(0.105, 0.110, 0.118), lamp);
    // A faint board pattern keeps the floor from looking like a flat fill.
    float board = step(0.5, fract(v_world.y / 46.0 + step(0.5, fract(v_world.x / 230.0)) * 0.5));
    col *= 0.96 + 0.04 * board;
    float sd = box_sdf(v_world - centre - vec2(5.0, 8.0), vec2(336.0, 186.0), 12.0);
    float shadow = 1.0 - smoothstep(-6.0, 26.0, sd);
    col *= 1.0 - 0.75 * shadow;
    o_color = vec4(col, 1.0);
}
