#version 330 core
// One ball as a lit sphere seen from above, its marking dots turning with the ball's orientation. With motion
// blur the sphere is sampled along its displacement over the exposure, and the dots along its turn, so a
// moving ball smears along its path and its markings streak the way it rolls.
in vec2 v_world;
uniform vec3 albedo_srgb;       // 0..255
uniform int pattern;            // 1: six dots
uniform vec3 dot_srgb;          // 0..255
uniform vec2 ball_mp;           // centre, world mp (y down)
uniform mat3 body_from_world;   // physics frame -> ball body frame
uniform vec2 blur_mp;           // displacement over the exposure, mp, y down
uniform vec3 spin_exp;          // rotation vector over the exposure, physics frame
uniform int color_samples;      // 1..8
out vec4 o_color;

const float R = 6.4965;
const float DOT_COS = 0.9780;   // angular radius 0.21 rad: a 13 mm dot on a 61.5 mm ball

vec3 to_lin(vec3 s) { return pow(s, vec3(2.2)); }
vec3 to_srgb(vec3 l) { return pow(max(l, 0.0), vec3(1.0 / 2.2)); }

vec3 turn(vec3 v, vec3 rv) {
    float a = length(rv);
    if (a < 1e-6) return v;
    vec3 k = rv / a;
    return v * cos(a) + cross(k, v) * sin(a) + k * dot(k, v) * (1.0 - cos(a));
}

// How much of a dot the body direction b sits in (six dots on the faces of a cube standing on a corner,
// so that none sits on top or bottom of a ball at rest in its start pose).
float dots(vec3 b, float aa) {
    const vec3 e1 = vec3(0.816497, 0.0, 0.577350);
    const vec3 e2 = vec3(-0.408248, 0.707107, 0.577350);
    const vec3 e3 = vec3(-0.408248, -0.707107, 0.577350);
    float m = max(max(abs(dot(b, e1)), abs(dot(b, e2))), abs(dot(b, e3)));
    return smoothstep(DOT_COS - aa, DOT_COS + aa, m);
}

void main() {
    float px = max(length(fwidth(v_world)), 1e-4) * 0.75;  // mp per physical pixel
    int n = clamp(color_samples, 1, 8);
    vec3 L = normalize(vec3(-0.45, 0.55, 1.0));
    vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
    vec3 base_a = albedo_srgb / 255.0;
    vec3 base_d = dot_srgb / 255.0;
    // Share of the exposure during which this point lies on the ball: the moving disc's centre runs over
    // ball_mp + blur_mp * t for t in [-0.5, 0.5]. Colour samples are spread over that share.
    vec2 d0 = v_world - ball_mp;
    float bb = dot(blur_mp, blur_mp);
    float t0 = 0.0, t1 = 0.0, cover = 0.0;
    if (bb < 1e-6) {
        cover = clamp((R - length(d0)) / px + 0.5, 0.0, 1.0);
    } else {
        float Re = R + 0.5 * px;
        float hb = dot(d0, blur_mp);
        float disc = hb * hb - bb * (dot(d0, d0) - Re * Re);
        if (disc <= 0.0) discard;
        float sq = sqrt(disc);
        t0 = max((hb - sq) / bb, -0.5);
        t1 = min((hb + sq) / bb, 0.5);
        cover = t1 - t0;
        // Thin slivers at the very edge are anti-aliased by the pixel's share of the disc.
        float rmin = length(d0 - blur_mp * clamp(hb / bb, -0.5, 0.5));
        cover *= clamp((R - rmin) / px + 0.5, 0.0, 1.0) * 0.5 + 0.5;
    }
    if (cover <= 0.0) discard;
    // The dots' edges soften by the turn between two samples, so a rolling ball's markings streak
    // smoothly instead of stamping separate copies.
    // A moving ball is shaded at twice its colour samples: its markings move twice as fast as its centre.
    int ns = n > 1 ? 2 * n : 1;
    float step_turn = length(spin_exp) * (t1 - t0) / float(ns);
    float dot_aa = px / R * 0.6 + 0.002 + 0.11 * step_turn;
    vec3 acc = vec3(0.0);
    for (int i = 0; i < 16; ++i) {
        if (i >= ns) break;
        float t = mix(t0, t1, (float(i) + 0.5) / float(ns));
        vec2 d = (d0 - blur_mp * t) / R;
        float r = length(d);
        vec2 dd = r > 0.999 ? d / r * 0.999 : d;
        float rr = min(r, 0.999);
        vec3 N = vec3(dd.x, -dd.y, sqrt(1.0 - rr * rr));
        vec3 b = body_from_world * turn(N, -spin_exp * t);
        float m = pattern == 1 ? dots(b, dot_aa) : 0.0;
        vec3 lin = to_lin(mix(base_a, base_d, m));
        float diff = max(dot(N, L), 0.0);
        float amb = 0.28 * (0.55 + 0.45 * N.z);
        float nh = max(dot(N, H), 0.0);
        float shine = pow(nh, 260.0) * 1.6 + pow(nh, 24.0) * 0.02;
        // The cloth's green bounce on the lower rim and a soft edge falloff.
        vec3 bounce = vec3(0.015, 0.05, 0.025) * (1.0 - N.z);
        float edge = mix(0.6, 1.0, pow(N.z, 0.3));
        vec3 lit = (lin * (amb + 0.85 * diff) + bounce) * edge + vec3(shine);
        acc += to_srgb(lit);
    }
    o_color = vec4(acc / float(ns), clamp(cover, 0.0, 1.0));
}
