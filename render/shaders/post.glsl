#version 330 core
// The final picture: the scene with a soft highlight shoulder and a faint vignette, the aim overlay, and the
// thickness lens showing the magnifier's target with the same lines drawn larger. The view draws it in up to
// three passes, each over its own region and each a build of this source with POST_PASS defined: 0 the
// whole view, 1 the aim lines' box (adds the lines), 2 the lens's square (adds the lens).
#ifndef POST_PASS
#define POST_PASS 2
#endif
in vec2 v_local;  // view pixels
uniform sampler2D scene_tex;
uniform sampler2D mag_tex;
uniform vec2 view_size;
uniform int aim_on;
uniform int aim_lines;
uniform int aim_line;
uniform int mag_on;
uniform vec2 aim_cb;
uniform vec2 aim_gh;
uniform vec2 aim_ob;
uniform vec2 aim_ob_end;
uniform vec2 aim_tg_end;
uniform float aim_gr;
uniform vec2 mag_center;
uniform float mag_radius;
uniform vec2 mag_focus;
uniform float mag_zoom;
out vec4 o_color;

// Highlights above 0.8 roll off toward 1 instead of clipping.
vec3 shoulder(vec3 c) {
    vec3 e = max(c - 0.8, 0.0);
    return min(c, 0.8) + e / (1.0 + e * 5.0);
}

float seg_dist(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float l2 = dot(ab, ab);
    float t = l2 < 1e-6 ? 0.0 : clamp(dot(p - a, ab) / l2, 0.0, 1.0);
    return length(p - a - ab * t);
}

// Along-line position for dashes.
float seg_t(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float l = length(ab);
    return l < 1e-3 ? 0.0 : dot(p - a, ab / l);
}

vec3 over(vec3 c, vec3 col, float a) { return mix(c, col, clamp(a, 0.0, 1.0)); }

// The aim lines at view point p; k scales widths (1 on the view, the lens's zoom inside it), px is one
// physical pixel in view pixels at that scale.
vec3 aim_overlay(vec3 c, vec2 p, float k, float px) {
    if (aim_on == 0) return c;
    float w = 1.0 / k;
    if (aim_line != 0) {
        vec2 dir = normalize(aim_gh - aim_cb + vec2(1e-6, 0.0));
        vec2 a = aim_cb + dir * aim_gr, b = aim_gh - dir * aim_gr;
        float d = seg_dist(p, a, b);
        float dash = step(0.35, fract(seg_t(p, a, b) / (10.0 * w)));
        c = over(c, vec3(1.0), 0.55 * dash * clamp((0.9 * w - d) / px + 0.5, 0.0, 1.0));
    }
    if (aim_lines != 0) {
        float ring = abs(length(p - aim_gh) - aim_gr);
        c = over(c, vec3(1.0), 0.12 * step(length(p - aim_gh), aim_gr));
        c = over(c, vec3(1.0), 0.85 * clamp((0.8 * w - ring) / px + 0.5, 0.0, 1.0));
        vec2 nob = normalize(aim_ob_end - aim_ob + vec2(1e-6, 0.0));
        float dob = seg_dist(p, aim_ob + nob * aim_gr, aim_ob_end);
        c = over(c, vec3(1.0, 0.78, 0.32), 0.9 * clamp((1.0 * w - dob) / px + 0.5, 0.0, 1.0));
        float dtg = seg_dist(p, aim_gh, aim_tg_end);
        float dash = step(0.4, fract(seg_t(p, aim_gh, aim_tg_end) / (7.0 * w)));
        c = over(c, vec3(0.55, 0.85, 1.0), 0.85 * dash * clamp((0.8 * w - dtg) / px + 0.5, 0.0, 1.0));
    }
    return c;
}

void main() {
    vec2 p = v_local;
    float px = max(fwidth(v_local.x), 1e-4);
    ivec2 ss = textureSize(scene_tex, 0);
    vec3 c = shoulder(texelFetch(scene_tex, clamp(ivec2(p / view_size * vec2(ss)), ivec2(0), ss - 1), 0).rgb);
    vec2 v = (p / view_size - 0.5) * 2.0;
    c *= 1.0 - 0.10 * dot(v, v) * 0.5;
#if POST_PASS >= 1
    c = aim_overlay(c, p, 1.0, px);
#endif
#if POST_PASS >= 2
    if (mag_on != 0) {
        vec2 lp = p - mag_center;
        float r = length(lp);
        float R = mag_radius;
        // Drop shadow around the lens.
        c *= 1.0 - 0.45 * (1.0 - smoothstep(R, R + 12.0, r)) * step(R, r);
        if (r < R + 1.0) {
            vec2 uv = lp / (2.0 * R) + 0.5;
            ivec2 ts = textureSize(mag_tex, 0);
            vec3 m = shoulder(texelFetch(mag_tex, clamp(ivec2(uv * vec2(ts)), ivec2(0), ts - 1), 0).rgb);
            m = aim_overlay(m, mag_focus + lp / mag_zoom, mag_zoom, px / mag_zoom);
            // A faint glass sheen toward the top-left.
            m += vec3(0.05) * smoothstep(0.2, 1.0, dot(normalize(lp + vec2(1e-4)), normalize(vec2(-1.0, -1.0)))) * (r / R);
            float inside = clamp((R - r) / px + 0.5, 0.0, 1.0);
            c = mix(c, m, inside);
            // Rim: a dark band with a bright inner edge.
            float band = 1.0 - smoothstep(2.0, 3.5, abs(r - (R - 2.0)));
            c = mix(c, vec3(0.08, 0.09, 0.10), band * 0.9);
            c = mix(c, vec3(0.85, 0.86, 0.88), (1.0 - smoothstep(0.0, 1.2, abs(r - (R - 4.8)))) * 0.6);
        }
    }
#endif
    o_color = vec4(c, 1.0);
}
