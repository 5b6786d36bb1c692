#version 330 core
// The table drawn once into the bake target: walnut rails with mother-of-pearl diamonds, cloth-covered
// cushions and the green cloth with its fine weave. v_local is the texel position (4 texels per mp).
in vec2 v_local;
uniform vec2 tex_size;
out vec4 o_color;

const float PX_PER_MP = 4.0;
const float RAIL = 26.0;     // wood, mp
const float CUSHION = 36.0;  // cushion nose, mp from the outer edge
const float CORNER_R = 9.0;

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
float fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * vnoise(p);
        p = p * 2.03 + vec2(17.1, 9.7);
        a *= 0.5;
    }
    return s;
}
float box_sdf(vec2 p, vec2 half_size, float r) {
    vec2 q = abs(p) - half_size + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main() {
    vec2 size_mp = tex_size / PX_PER_MP;
    vec2 q = v_local / PX_PER_MP;          // mp inside the rail rectangle
    vec2 c = q - size_mp * 0.5;            // from the centre
    float px = 1.0 / PX_PER_MP;
    float outer = box_sdf(c, size_mp * 0.5, CORNER_R);
    float alpha = clamp(0.5 - outer / px, 0.0, 1.0);
    // Distance in from the outer edge, and which rail we are on.
    vec2 ed = size_mp * 0.5 - abs(c);
    float e = min(ed.x, ed.y);
    bool side_rail = ed.x < ed.y;
    float along = side_rail ? q.y : q.x;
    float across = e;

    vec3 col;
    if (e < RAIL) {
        // Walnut: long grain along the rail, darker pores, a rounded outer edge and a groove by the cushion.
        vec2 g = vec2(along * 0.045, across * 0.9 + (side_rail ? 31.0 : 0.0) + (c.x < 0.0 ? 7.0 : 0.0));
        float grain = fbm(g + vec2(fbm(g * 0.35) * 3.0, 0.0));
        float rings = 0.5 + 0.5 * sin((across + grain * 6.0) * 1.7);
        vec3 dark = vec3(0.20, 0.105, 0.055), light = vec3(0.45, 0.26, 0.13);
        col = mix(dark, light, 0.35 + 0.45 * grain + 0.12 * rings);
        col *= 0.92 + 0.08 * vnoise(vec2(along * 1.7, across * 3.1));
        // Rounded outer edge: lit where it faces the lamp (top-left), shaded elsewhere.
        float bevel = 1.0 - smoothstep(0.0, 5.0, e);
        vec2 outward = side_rail ? vec2(sign(c.x), 0.0) : vec2(0.0, sign(c.y));
        float facing = dot(outward, normalize(vec2(-1.0, -1.3)));
        col *= 1.0 + bevel * (0.35 * facing - 0.25);
        // Lacquer sheen across the flat top.
        col *= 1.0 + 0.10 * exp(-pow((e - 11.0) / 5.0, 2.0));
        // Groove where the wood meets the cushion.
        col *= 1.0 - 0.55 * exp(-pow((e - RAIL) / 0.9, 2.0));
        // Diamonds: every eighth of the long rails and every quarter of the short ones.
        float step_mp = 75.0;
        float k = (along - CUSHION) / step_mp;
        float nk = side_rail ? 4.0 : 8.0;
        float kr = clamp(floor(k + 0.5), 1.0, nk - 1.0);
        vec2 dp = vec2(along - (CUSHION + kr * step_mp), e - 13.0);
        float dm = abs(dp.x) / 3.0 + abs(dp.y) / 1.7;
        if (side_rail) dm = abs(dp.x) / 1.7 + abs(dp.y) / 3.0;
        float inlay = 1.0 - smoothstep(1.0 - px * 0.6, 1.0 + px * 0.6, dm);
        float rim = 1.0 - smoothstep(1.15, 1.35, dm);
        col = mix(col, col * 0.55, rim * (1.0 - inlay));
        vec3 pearl = vec3(0.93, 0.92, 0.86) + 0.06 * sin(vec3(0.0, 2.0, 4.0) + (dp.x + dp.y) * 2.5);
        col = mix(col, pearl, inlay);
    } else if (e < CUSHION) {
        // Cushion: cloth over rubber, its nose rounding down toward the playing area.
        float t = (e - RAIL) / (CUSHION - RAIL);
        vec3 cloth = vec3(0.10, 0.40, 0.21);
        vec2 inward = side_rail ? vec2(-sign(c.x), 0.0) : vec2(0.0, -sign(c.y));
        float facing = dot(inward, normalize(vec2(1.0, 1.3)));
        float shade = 0.85 + 0.18 * (1.0 - t) + 0.20 * t * facing - 0.25 * smoothstep(0.75, 1.0, t);
        col = cloth * shade;
        col *= 0.96 + 0.04 * sin(q.x * PX_PER_MP * 2.6) * sin(q.y * PX_PER_MP * 2.6);
    } else {
        // Cloth: fine weave, faint mottling, the lamp's pool of light and the cushions' shade.
        vec3 cloth = vec3(0.13, 0.47, 0.25);
        vec2 t = v_local * 1.35;
        float weave = sin(t.x * 3.14159) * sin(t.y * 3.14159);
        float diag = sin((v_local.x + v_local.y) * 0.9);
        col = cloth * (1.0 + 0.055 * weave + 0.02 * diag);
        col *= 0.965 + 0.07 * fbm(q * 0.18);
        vec2 play_half = size_mp * 0.5 - CUSHION;
        vec2 r = c / play_half;
        col *= 1.06 - 0.13 * dot(r, r) * 0.5;
        // Shade just inside the cushion noses, deeper on the sides away from the lamp.
        float inner = e - CUSHION;
        vec2 inward = side_rail ? vec2(-sign(c.x), 0.0) : vec2(0.0, -sign(c.y));
        float away = 0.5 + 0.5 * dot(inward, normalize(vec2(1.0, 1.3)));
        col *= 1.0 - (0.35 + 0.25 * away) * exp(-inner / 2.2);
        // Spots of the break layout: the red ball's and the cue balls'.
        vec2 m = vec2(c.x, -c.y) / 211.2676;  // metres, y up
        float spot = 0.0;
        spot = max(spot, 1.0 - smoothstep(0.0035, 0.0050, length(m - vec2(0.71, 0.0))));
        spot = max(spot, 1.0 - smoothstep(0.0035, 0.0050, length(m - vec2(-0.71, 0.0))));
        spot = max(spot, 1.0 - smoothstep(0.0035, 0.0050, length(m - vec2(-0.71, 0.1825))));
        spot = max(spot, 1.0 - smoothstep(0.0035, 0.0050, length(m - vec2(-0.71, -0.1825))));
        col = mix(col, vec3(0.06, 0.22, 0.11), spot * 0.8);
    }
    o_color = vec4(clamp(col, 0.0, 1.0), alpha);
}
