#version 330 core
// A cue seen from above: tip with chalk, ferrule, shaft, joint, forearm with its inlay, wrap and butt cap,
// shaded as a lacquered cylinder. Designs: 0 maple with green, 1 maple with blue, 2 maple with red,
// 3 maple with silver, 4 carbon with flames.
in vec2 v_world;
uniform vec2 tip_mp;
uniform vec2 axis_dir;   // unit, tip toward butt
uniform int design;      // 0..4
out vec4 o_color;

const float LEN = 300.42;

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
vec3 to_lin(vec3 s) { return pow(s, vec3(2.2)); }
vec3 to_srgb(vec3 l) { return pow(max(l, 0.0), vec3(1.0 / 2.2)); }

float radius_at(float s) {
    if (s < 150.0) return mix(1.28, 1.62, smoothstep(0.0, 150.0, s));
    return mix(1.62, 3.05, clamp((s - 150.0) / 150.0, 0.0, 1.0));
}

vec3 design_colour(int d) {
    if (d == 1) return vec3(0.10, 0.24, 0.58);
    if (d == 2) return vec3(0.58, 0.07, 0.09);
    if (d == 3) return vec3(0.70, 0.72, 0.76);
    return vec3(0.06, 0.36, 0.20);
}

void main() {
    vec2 d = v_world - tip_mp;
    float s = dot(d, axis_dir);
    vec2 perp = vec2(-axis_dir.y, axis_dir.x);
    float l = dot(d, perp);
    float px = max(length(fwidth(v_world)), 1e-4) * 0.75;
    float r = radius_at(clamp(s, 0.0, LEN));
    float cov = clamp((r - abs(l)) / px + 0.5, 0.0, 1.0);
    cov *= clamp(s / px + 0.5, 0.0, 1.0) * clamp((LEN - s) / px + 0.5, 0.0, 1.0);
    if (cov <= 0.0) discard;
    float sn = clamp(l / r, -1.0, 1.0);
    float th = asin(sn);                  // angle around the cylinder, 0 on top
    float u = th / 1.5708;                // -1..1 across
    vec3 N = vec3(perp * sn, sqrt(1.0 - sn * sn));
    vec3 col;
    float gloss = 0.35;
    bool carbon = design == 4;
    vec3 maple = vec3(0.88, 0.76, 0.55) * (0.95 + 0.05 * vnoise(vec2(s * 0.12, u * 9.0)));
    vec3 carbon_col = vec3(0.07, 0.07, 0.08) * (0.85 + 0.3 * step(0.5, fract((s + u * 6.0) * 0.9)) *
                                              step(0.5, fract((s - u * 6.0) * 0.9)));
    if (s < 0.7) {
        col = vec3(0.22, 0.42, 0.72);  // chalk on the tip
        gloss = 0.05;
    } else if (s < 2.6) {
        col = vec3(0.36, 0.22, 0.13);  // leather
        gloss = 0.08;
    } else if (s < 7.0) {
        col = vec3(0.94, 0.93, 0.88);  // ferrule
    } else if (s < 148.0) {
        col = carbon ? carbon_col : maple;
        gloss = carbon ? 0.55 : 0.3;
    } else if (s < 152.0) {
        col = design == 3 ? vec3(0.80, 0.64, 0.32) : vec3(0.74, 0.76, 0.78);  // joint ring
        gloss = 0.9;
    } else if (carbon) {
        // Carbon butt with flames licking toward the tip.
        float from_butt = 292.0 - s;  // the flames rise from the wrap toward the joint
        float lick = 40.0 + 55.0 * pow(abs(sin(u * 3.3 + 0.6)), 3.0) + 14.0 * vnoise(vec2(u * 6.0, 3.0));
        float flame = 1.0 - smoothstep(lick - 1.2, lick + 1.2, from_butt);
        vec3 fire = mix(vec3(0.80, 0.12, 0.03), vec3(1.0, 0.85, 0.25), clamp(from_butt / lick, 0.0, 1.0));
        col = mix(carbon_col, fire, flame);
        if (s > 292.0) col = vec3(0.03);
        gloss = 0.6;
    } else if (s < 230.0) {
        // Forearm: maple with four points of the design colour reaching toward the tip.
        float f = (s - 152.0) / 78.0;
        float tri = abs(fract(u * 1.0 + 0.5) * 2.0 - 1.0);
        float point = smoothstep(-0.02, 0.02, f - (1.0 - tri) * 0.95);
        col = mix(maple, design_colour(design), point);
        // A thin veneer line around each point.
        col *= 1.0 - 0.5 * (1.0 - smoothstep(0.0, 0.04, abs(f - (1.0 - tri) * 0.95 + 0.03)));
    } else if (s < 236.0) {
        col = design == 3 ? vec3(0.82, 0.84, 0.86) : vec3(0.93, 0.91, 0.84);  // ring
        gloss = design == 3 ? 0.9 : 0.4;
    } else if (s < 292.0) {
        // Linen wrap.
        float hatch = step(0.5, fract(s * 1.3 + u * 3.0)) * 0.5 + step(0.5, fract(s * 1.3 - u * 3.0)) * 0.5;
        col = (design == 3 ? vec3(0.05) : design_colour(design) * 0.35) * (0.8 + 0.3 * hatch);
        gloss = 0.05;
    } else {
        col = vec3(0.03);  // butt cap
        gloss = 0.4;
    }
    vec3 L = normalize(vec3(-0.45, -0.55, 1.0));  // picture frame: y down
    vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
    float diff = max(dot(N, L), 0.0);
    float shine = pow(max(dot(N, H), 0.0), 48.0) * gloss;
    vec3 lit = to_lin(col) * (0.30 + 0.85 * diff) + vec3(shine * 0.8);
    o_color = vec4(to_srgb(lit), cov);
}
