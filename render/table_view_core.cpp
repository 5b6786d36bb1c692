/*
 * Turns ball states, aim and input into the camera values, per-ball shader inputs, cue placements
 * and lens spot that the drawing half reads. Points go from metres to map pixels (mp, y down),
 * then through the camera to view pixels. The camera has two sources: the static fit, zoom and
 * centre, or the eased _z, _c and _rot used in the cue view and while a transition runs; the
 * getters choose between them, so other code should ask them instead of reading the fields. Each
 * frame, update_camera must run before update_blur and place_mag, since both measure with the
 * scale in force.
 */
#include "render/table_view_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

Vec2f rot(Vec2f v, float a) { return v.rotated(a); }

// Brings an angle into -pi..pi by whole turns, so that a difference of two angles becomes the
// shorter way round: 3.5 becomes about -2.78.
float wrap_pi(float a) {
    while (a > std::numbers::pi_v<float>) a -= 2 * std::numbers::pi_v<float>;
    while (a < -std::numbers::pi_v<float>) a += 2 * std::numbers::pi_v<float>;
    return a;
}

}  // namespace

// ---------------------------------------------------------------- matrices and colours

Mat3f Mat3f::from_quat(const Quat& qin) {
    // Normalising first keeps the result a pure rotation even when the quaternion has drifted from
    // unit length; the products are formed in double and narrowed only at the end.
    const Quat q = qin.normalized();
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    Mat3f r;
    r.m = {static_cast<float>(1 - 2 * (y * y + z * z)), static_cast<float>(2 * (x * y - z * w)),
           static_cast<float>(2 * (x * z + y * w)),     static_cast<float>(2 * (x * y + z * w)),
           static_cast<float>(1 - 2 * (x * x + z * z)), static_cast<float>(2 * (y * z - x * w)),
           static_cast<float>(2 * (x * z - y * w)),     static_cast<float>(2 * (y * z + x * w)),
           static_cast<float>(1 - 2 * (x * x + y * y))};
    return r;
}

// For a rotation matrix the transpose is also the inverse, which is how set_balls gets
// body-from-world out of from_quat.
Mat3f Mat3f::transposed() const {
    Mat3f t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[c * 3 + r] = m[r * 3 + c];
    return t;
}

Vec3f TableViewCore::ball_albedo(int id) {
    static constexpr Vec3f ALBEDO[3] = {{238, 236, 226}, {246, 186, 22}, {196, 22, 16}};
    return ALBEDO[std::clamp(id, 0, 2)];
}

Vec3f TableViewCore::ball_dot(int id) {
    // Only ids 0 and 1 are cue balls with red dots; the red ball (and anything clamped onto it) has white
    // ones.
    return id >= 2 ? Vec3f{240, 238, 230} : Vec3f{190, 30, 26};
}

TableViewCore::TableViewCore() {
    // _cues is a deque because growing it at the end leaves existing elements where they are, so
    // main_cue and the pointers from add_cue stay valid. The main cue starts hidden, against the
    // record's default, until set_cue shows it.
    _cues.emplace_back();
    main_cue = &_cues.back();
    main_cue->visible = false;
}

// ---------------------------------------------------------------- camera queries

int TableViewCore::target_w() const { return std::max(1, static_cast<int>(std::lround(_size.x * px_scale))); }
int TableViewCore::target_h() const { return std::max(1, static_cast<int>(std::lround(_size.y * px_scale))); }

// The smaller of the two ratios shows the whole frame: a 1920 x 1080 target with the 960 x 432
// frame gives min(2, 2.5) = 2, leaving spare height.
float TableViewCore::fit() const {
    const float fw = std::max(fit_frame.w, 1e-3f), fh = std::max(fit_frame.h, 1e-3f);
    return std::min(target_w() / fw, target_h() / fh);
}

// The static camera rules only once the cue view is off and its closing transition has run out.
// Until then the getters below return the eased values, so leaving the cue view doesn't jump.
static bool static_in_force(const TableViewCore& v) { return !v.cue_view && v._trans <= 0.0; }

float TableViewCore::_zoom_px() const { return static_in_force(*this) ? fit() * zoom_rel : _z; }
float TableViewCore::view_rotation() const { return static_in_force(*this) ? 0.0f : _rot; }
Vec2f TableViewCore::view_center() const { return static_in_force(*this) ? cam_center : _c; }

// Moves the point relative to the camera centre, undoes the camera's turn, then scales. The scale
// is in physical pixels per mp, so dividing by px_scale gives view pixels. view_to_mp is the exact
// inverse and must change together with this.
Vec2f TableViewCore::mp_to_view(Vec2f p) const {
    const float s = std::max(_zoom_px(), 1e-6f);
    return _size * 0.5f + rot(p - view_center(), -view_rotation()) * (s / px_scale);
}

Vec2f TableViewCore::view_to_mp(Vec2f v) const {
    const float s = std::max(_zoom_px(), 1e-6f);
    return view_center() + rot((v - _size * 0.5f) * (px_scale / s), view_rotation());
}

float TableViewCore::cue_forward_px() const { return CUE_PIVOT_Y * (_size.y - cue_inset.x - cue_inset.y); }

// ---------------------------------------------------------------- camera operations

void TableViewCore::clamp_view() {
    // Uses the static zoom and not the scale in force, because cam_center belongs to the static
    // view even while the cue view shows.
    const float s = std::max(fit() * zoom_rel, 1e-6f);
    const Vec2f half{target_w() * 0.5f / s, target_h() * 0.5f / s};
    auto axis = [](float c, float start, float len, float h) {
        const float lo = start + h, hi = start + len - h;
        // The view is wider than the frame on this axis, so there is no valid range and the frame
        // is centred. Otherwise the view stays inside: with the default frame and size at zoom 2,
        // half.x is 240 and the centre may run from 240 to 720.
        if (lo > hi) return start + len * 0.5f;
        return std::clamp(c, lo, hi);
    };
    cam_center.x = axis(cam_center.x, fit_frame.x, fit_frame.w, half.x);
    cam_center.y = axis(cam_center.y, fit_frame.y, fit_frame.h, half.y);
}

void TableViewCore::set_fit_frame(Rect2f r) {
    fit_frame = r;
    zoom_rel = 1.0f;
    cam_center = r.center();
    clamp_view();
}

void TableViewCore::set_view(float zr, Vec2f center) {
    // 1 is the smallest zoom, the whole fit frame; a zoom that isn't finite falls back to it.
    zoom_rel = std::isfinite(zr) ? std::clamp(zr, 1.0f, ZOOM_MAX) : 1.0f;
    cam_center = center;
    clamp_view();
}

void TableViewCore::zoom_at(Vec2f v, float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    if (cue_view) {
        // In the cue view only the multiplier changes. The camera eases toward the new scale in
        // update_camera, and the static zoom is left for the return.
        cue_zoom_mul = std::clamp(cue_zoom_mul * factor, CUE_ZOOM_MIN, CUE_ZOOM_MAX);
        return;
    }
    // The map point under v must be read before the zoom changes; the centre is then solved so
    // that it stays under v. With the default camera and v.x = 720, doubling the zoom gives 720 -
    // 240 / 2 = 600. The final clamp may still shift it near the frame's edge.
    const Vec2f u = view_to_mp(v);
    zoom_rel = std::clamp(zoom_rel * factor, 1.0f, ZOOM_MAX);
    const float s = std::max(fit() * zoom_rel, 1e-6f);
    cam_center = u - (v - _size * 0.5f) * (px_scale / s);
    clamp_view();
}

void TableViewCore::pan_by(Vec2f dv) {
    if (cue_view) return;
    const float s = std::max(fit() * zoom_rel, 1e-6f);
    // Subtracted because the picture follows the drag: moving right brings the camera centre left.
    cam_center -= dv * (px_scale / s);
    clamp_view();
}

void TableViewCore::set_cue_view(bool on, Vec2f dir, bool live) {
    // A cue view with live off holds the camera still. Going live again counts as a change, so the
    // camera eases to the current aim instead of jumping.
    const bool frozen = cue_view && !_live;
    if (on != cue_view || (on && live && frozen)) {
        // All three getters depend on cue_view and _trans, so the camera in force is read in full
        // before any field is written. Starting from it also lets a transition be reversed midway
        // without a jump.
        const float z = _zoom_px();
        const Vec2f c = view_center();
        const float r = view_rotation();
        _z = z;
        _c = c;
        _rot = r;
        _trans = CUE_TRANS_SEC;
    }
    cue_view = on;
    _live = live;
    // A frozen view or a zero direction keeps the last direction.
    if (on && live && dir.length_squared() > 0.0f) {
        _dir = dir.normalized();
        _has_dir = true;
    }
}

void TableViewCore::resize(Vec2f size, float pxs) {
    // Written as negated comparisons so that NaN sizes are rejected too.
    if (!(size.x >= 1.0f) || !(size.y >= 1.0f)) return;
    _size = size;
    if (std::isfinite(pxs) && pxs > 0.0f) px_scale = pxs;
    clamp_view();
    _camera_resized();
}

// Computes where the camera should settle: scale, centre and rotation. Outside the cue view that
// is the static camera, so a closing transition ends exactly where the getters switch over.
void TableViewCore::_cue_targets(float& tz, Vec2f& tc, float& tr) const {
    if (!cue_view) {
        tz = fit() * zoom_rel;
        tc = cam_center;
        tr = 0.0f;
        return;
    }
    const Vec2f d = _has_dir ? _dir : Vec2f{0, -1};
    // Turns the view so that the aim points up the screen: d = (0, -1) has angle -pi/2 and gives
    // rotation 0.
    tr = d.angle() + std::numbers::pi_v<float> / 2;
    // Width and height of the turned table's bounding box. At a quarter turn they swap, to 372 by
    // 672.
    const float fw = std::fabs(TABLE_RECT.w * std::cos(tr)) + std::fabs(TABLE_RECT.h * std::sin(tr));
    const float fh = std::fabs(TABLE_RECT.w * std::sin(tr)) + std::fabs(TABLE_RECT.h * std::cos(tr));
    const float top = cue_inset.x, bottom = cue_inset.y, left = cue_inset_lr.x, right = cue_inset_lr.y;
    const float A = std::max(_size.y - top - bottom, 1.0f);
    const float B = std::max(_size.x - left - right, 1.0f);
    // Fits that box into the area left free by the insets, with a 4% margin, before the user's cue
    // zoom.
    tz = std::min(B * px_scale / fw, A * px_scale / fh) * 0.96f * cue_zoom_mul;
    const Vec2f r{-d.y, d.x};
    // Shifts the camera so that the table's centre lands in the middle of the free area. With a
    // top inset of 100 in a height of 432, that middle lies 100 + 166 - 216 = 50 view pixels
    // lower, so the camera moves forward along d by as much, converted to mp.
    tc = TABLE_RECT.center() + d * ((top + A / 2 - _size.y / 2) * px_scale / tz) -
         r * ((left + B / 2 - _size.x / 2) * px_scale / tz);
}

void TableViewCore::update_camera(double dt) {
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    if (static_in_force(*this)) return;
    // A frozen view keeps its camera, but its transition time still runs down.
    if (cue_view && !_live) {
        _trans = std::max(_trans - dt, 0.0);
        return;
    }
    float tz, tr;
    Vec2f tc;
    _cue_targets(tz, tc, tr);
    if (_trans > 0.0) {
        // Exponential easing makes the motion independent of the frame rate: at 60 frames per
        // second each frame covers about 18% of the remaining way. After 0.45 s about 0.5% is
        // left, which the snap below removes.
        const float k = static_cast<float>(1.0 - std::exp(-12.0 * dt));
        _z += (tz - _z) * k;
        _c = _c + (tc - _c) * k;
        // Wrapping the difference turns the short way: from 3 to -3 radians is a step of about
        // +0.28, not -6.
        _rot = wrap_pi(_rot + wrap_pi(tr - _rot) * k);
        _trans -= dt;
        if (_trans <= 0.0) {
            _trans = 0.0;
            _z = tz;
            _c = tc;
            _rot = tr;
        }
        return;
    }
    // Steady cue view: the table turns with the aim at once while the scale eases.
    const float k = static_cast<float>(1.0 - std::exp(-10.0 * dt));
    _z += (tz - _z) * k;
    _c = tc;
    _rot = tr;
}

// ---------------------------------------------------------------- balls

void TableViewCore::set_balls(const std::vector<BallState>& states) {
    for (const BallState& s : states) {
        auto it = balls.find(s.id);
        if (it == balls.end()) {
            BallRecord b;
            b.id = s.id;
            b.albedo_srgb = ball_albedo(s.id);
            b.dot_srgb = ball_dot(s.id);
            b.pattern = 1;
            const float r = BALL_R + 2;
            b.ball_rect = {-r, -r, 2 * r, 2 * r};
            b.shadow_rect = {-20, -20, 40, 40};
            it = balls.emplace(s.id, b).first;
            // Called with the record inside the map, not the local b: map elements don't move, so
            // the hook may keep its address.
            _ball_created(it->second);
        }
        BallRecord& b = it->second;
        const Vec2f p = m_to_mp(s.pos);
        b.pos_mp = p;
        b.body_from_world = Mat3f::from_quat(s.orientation).transposed();
        const bool finite_v = std::isfinite(s.vel.x) && std::isfinite(s.vel.y);
        // Velocity flips y like the position does, as mp run downward. Values that aren't finite
        // count as no motion, which keeps them out of the blur rectangles and sample counts.
        b.vel_mp =
            finite_v ? Vec2f{static_cast<float>(s.vel.x), static_cast<float>(-s.vel.y)} * M_TO_MP : Vec2f{};
        const bool finite_w =
            std::isfinite(s.ang_vel.x) && std::isfinite(s.ang_vel.y) && std::isfinite(s.ang_vel.z);
        b.spin = finite_w ? Vec3f{static_cast<float>(s.ang_vel.x), static_cast<float>(s.ang_vel.y),
                                  static_cast<float>(s.ang_vel.z)}
                          : Vec3f{};
    }
}

void TableViewCore::update_blur(double dt) {
    if (!std::isfinite(dt)) dt = 1.0 / 60.0;
    // A running average with weight 0.1, fed with frame times held to 1/240..1/20 s, so a single
    // hitch doesn't stretch every blur streak. A positive blur_frame_dt replaces it for the
    // exposure.
    _smooth_dt += 0.1 * (std::clamp(dt, 1.0 / 240.0, 1.0 / 20.0) - _smooth_dt);
    const double e = (blur_frame_dt > 0.0 ? blur_frame_dt : _smooth_dt) * blur_shutter;
    const float z = _zoom_px();
    const float r = BALL_R + 2;
    for (auto& [id, b] : balls) {
        Vec2f bl{0, 0};
        Vec3f w{};
        if (motion_blur) {
            bl = b.vel_mp * static_cast<float>(e);
            w = {b.spin.x * static_cast<float>(e), b.spin.y * static_cast<float>(e),
                 b.spin.z * static_cast<float>(e)};
        }
        // Streak length in physical pixels. Below half a pixel the ball is drawn sharp, and its
        // spin blur is dropped as well.
        const float L = bl.length() * z;
        if (L < 0.5f) {
            bl = {0, 0};
            w = {};
        }
        // The quads stay centred on the ball, so each side grows by half the streak.
        const Vec2f h{std::fabs(bl.x) / 2, std::fabs(bl.y) / 2};
        b.ball_rect = {-r - h.x, -r - h.y, 2 * (r + h.x), 2 * (r + h.y)};
        b.shadow_rect = {-20 - h.x, -20 - h.y, 40 + 2 * h.x, 40 + 2 * h.y};
        b.blur_mp = bl;
        b.spin_exp = w;
        const float rp = std::max(BALL_R * z, 1.0f);
        // One sample per 0.35 ball radii of travel, up to 8. At 1 m/s, 1/60 s exposure and scale
        // 2, the streak is about 7 px against a step of 4.5 px, giving 2.
        int cs = L < 0.5f ? 1 : std::clamp(static_cast<int>(std::ceil(L / (0.35f * rp))), 1, 8);
        // Ball 0 also gets a sample per 0.4 rad of spin, so its turning pattern smears evenly: 1
        // rad gives 1 + 3 = 4.
        if (id == 0) cs = std::max(cs, std::clamp(1 + static_cast<int>(std::ceil(w.length() / 0.4f)), 1, 8));
        b.color_samples = cs;
        b.shadow_samples =
            std::clamp(static_cast<int>(std::ceil(L / std::max(BALL_R * z * 0.5f, 1.0f))), 1, 8);
    }
}

// ---------------------------------------------------------------- aim

std::optional<Vec2> TableViewCore::ghost_for(Vec2 ball_pos, Vec2 aim_dir, Vec2 object_pos) {
    const double l = aim_dir.length();
    if (!(l > 0.0) || !std::isfinite(l)) return std::nullopt;
    const Vec2 d = aim_dir * (1.0 / l);
    const Vec2 f = ball_pos - object_pos;
    const double b = f.dot(d);
    const double c = f.dot(f) - 4.0 * BALL_R_M * BALL_R_M;
    const double disc = b * b - c;
    if (disc < 0.0) return std::nullopt;
    // The nearer root is the first touch: an object ball 1 m straight ahead gives t = 1 - 2R. A
    // negative t means that the ball lies behind or the two already overlap.
    const double t = -b - std::sqrt(disc);
    if (t < 0.0) return std::nullopt;
    return ball_pos + d * t;
}

void TableViewCore::set_aim(bool v, Vec2 ball_pos, Vec2 ghost_pos, Vec2 object_pos) {
    _aim_on = v;
    if (!v) return;
    _aim.cb = m_to_mp(ball_pos);
    _aim.gh = m_to_mp(ghost_pos);
    _aim.ob = m_to_mp(object_pos);
    const Vec2f n = (_aim.ob - _aim.gh).normalized();
    const Vec2f d = (_aim.gh - _aim.cb).normalized();
    // What is left of the incoming direction after removing the part along the line of centres,
    // which is the tangent for the cue ball's line. Below 0.05, within about 3 degrees of head-on,
    // its direction is too unsteady, so a fixed perpendicular is used.
    Vec2f t = d - n * d.dot(n);
    if (t.length() < 0.05f) t = {n.y, -n.x};
    _aim.ob_end = _aim.ob + n * OB_LINE;
    _aim.tg_end = _aim.gh + t.normalized() * TG_LINE;
}

// ---------------------------------------------------------------- cues

CueRecord* TableViewCore::add_cue() {
    _cues.emplace_back();
    return &_cues.back();
}

void TableViewCore::place_cue_mp(CueRecord* c, Vec2f tip_mp, Vec2f axis, int design) {
    if (!c) return;
    const Vec2f a = axis.length_squared() > 0.0f ? axis.normalized() : Vec2f{1, 0};
    c->tip_mp = tip_mp;
    c->axis_dir = a;
    c->angle = a.angle();
    c->design = std::clamp(design, 0, CUE_DESIGNS - 1);
    c->origin_mp = tip_mp + Vec2f{7, 4};
    // The hook comes last so that it sees the complete placement.
    _cue_changed(*c);
}

void TableViewCore::show_cue(CueRecord* c, bool v) {
    if (!c) return;
    c->visible = v;
    _cue_changed(*c);
}

void TableViewCore::set_cue(bool v, Vec2 ball_pos, Vec2 aim_dir, double gap, int design) {
    if (!v) {
        show_cue(main_cue, false);
        return;
    }
    Vec2f d{static_cast<float>(aim_dir.x), static_cast<float>(-aim_dir.y)};
    d = d.length_squared() > 0.0f ? d.normalized() : Vec2f{1, 0};
    const Vec2f p = m_to_mp(ball_pos);
    const float g = std::isfinite(gap) ? static_cast<float>(gap) : 0.024f;
    // The tip stops short of the ball's surface by the gap: 0.024 m is about 5.1 mp, so the tip
    // lies about 11.6 mp from the ball's centre. The axis passed below is -d because it runs from
    // tip to butt, away from the ball.
    const Vec2f tip = p - d * (BALL_R + g * M_TO_MP);
    // Set directly instead of through show_cue, so _cue_changed runs once, with visibility and
    // placement both current.
    main_cue->visible = true;
    place_cue_mp(main_cue, tip, -d, design);
}

// ---------------------------------------------------------------- magnifier

Vec2f TableViewCore::place_mag() {
    const auto cands = MagPlace::candidates({_size.x - cue_inset_lr.y, _size.y}, MAG_FROM_TOP_RIGHT,
                                            MAG_RADIUS, cue_inset.x, cue_inset.y);
    std::vector<Vec2f> points;
    // The midpoint of ghost and object ball is their contact point, the spot the lens must not
    // cover.
    const Vec2f focus = (_aim.gh + _aim.ob) * 0.5f;
    points.push_back(mp_to_view(focus));
    for (const auto& [id, b] : balls) points.push_back(mp_to_view(b.pos_mp));
    // Aim lines and blocked rectangles must stay uncovered; mag_avoid_path below is only a
    // preference that pick_two may give up.
    std::vector<MagPlace::Seg> hard{{mp_to_view(_aim.cb), mp_to_view(_aim.gh)},
                                    {mp_to_view(_aim.ob), mp_to_view(_aim.ob_end)},
                                    {mp_to_view(_aim.gh), mp_to_view(_aim.tg_end)}};
    for (const Rect2f& r : mag_block_rects)
        for (const auto& s : MagPlace::rect_segs(r)) hard.push_back(s);
    std::vector<MagPlace::Seg> soft;
    for (std::size_t i = 1; i < mag_avoid_path.size(); ++i)
        soft.push_back({mp_to_view(mag_avoid_path[i - 1]), mp_to_view(mag_avoid_path[i])});
    // A ball's radius in view pixels plus 12 of air, because the points are ball centres: about
    // 18.5 at scale 1.
    const float keep = BALL_R * _zoom_px() / px_scale + 12.0f;
    _mag_spot = MagPlace::pick_two(cands, MAG_RADIUS, points, hard, soft, keep, _mag_spot);
    return cands[static_cast<std::size_t>(std::clamp(_mag_spot, 0, static_cast<int>(cands.size()) - 1))];
}

std::vector<Vec2f> MagPlace::candidates(Vec2f view_size, Vec2f from_top_right, float radius, float top_inset,
                                        float bottom_inset) {
    const float W = view_size.x, H = view_size.y;
    constexpr float PAD = 40.0f;
    float x_r = W - from_top_right.x, x_l = from_top_right.x;
    // Left and right lenses would overlap, so both move to 24 pixels from the edges. With the
    // default offsets this happens below a width of 1128; a width of 1000 gives x = 132 and 868.
    if (x_l > x_r - 2 * radius) {
        x_l = radius + 24;
        x_r = W - radius - 24;
    }
    const float lo = top_inset + radius + PAD, hi = H - bottom_inset - radius - PAD;
    const float y_t = std::max(from_top_right.y, lo);
    float y_b = std::min(H - from_top_right.y, hi);
    // In a low view the rows collapse onto the top one instead of crossing.
    if (y_b < y_t) y_b = y_t;
    const float y_m = (y_t + y_b) / 2;
    // The order is the preference, as pick returns the first clear entry: top right first, middle
    // rows last.
    return {{x_r, y_t}, {x_l, y_t}, {x_r, y_b}, {x_l, y_b}, {x_r, y_m}, {x_l, y_m}};
}

std::vector<MagPlace::Seg> MagPlace::rect_segs(Rect2f r) {
    const Vec2f tl{r.x, r.y}, tr{r.x + r.w, r.y}, br{r.x + r.w, r.y + r.h}, bl{r.x, r.y + r.h};
    return {{tl, tr}, {tr, br}, {br, bl}, {bl, tl}};
}

float MagPlace::seg_dist(Vec2f p, Vec2f a, Vec2f b) {
    const Vec2f ab = b - a;
    const float l2 = ab.length_squared();
    // A segment of almost no length is treated as a point, avoiding a division by zero.
    if (l2 < 0.000001f) return (p - a).length();
    const float t = std::clamp((p - a).dot(ab) / l2, 0.0f, 1.0f);
    return (p - (a + ab * t)).length();
}

// Smallest gap between the lens's rim and any obstacle, less keep. Zero or more means clear; with
// no obstacles it is infinite.
float MagPlace::clearance(Vec2f c, float radius, const std::vector<Vec2f>& points,
                          const std::vector<Seg>& segs, float keep) {
    float best = std::numeric_limits<float>::infinity();
    for (const Vec2f& p : points) best = std::min(best, (c - p).length() - radius - keep);
    for (const Seg& s : segs) best = std::min(best, seg_dist(c, s.a, s.b) - radius - keep);
    return best;
}

int MagPlace::pick(const std::vector<Vec2f>& cands, float radius, const std::vector<Vec2f>& points,
                   const std::vector<Seg>& segs, float keep, int last) {
    if (cands.empty()) return -1;
    const int n = static_cast<int>(cands.size());
    // Staying at the last spot while it is clear stops the lens from hopping between frames, even
    // when a preferred spot frees up.
    if (last >= 0 && last < n && clearance(cands[last], radius, points, segs, keep) >= 0.0f) return last;
    int best = 0;
    float best_c = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
        const float c = clearance(cands[i], radius, points, segs, keep);
        if (c >= 0.0f) return i;
        if (c > best_c) {
            best_c = c;
            best = i;
        }
    }
    // Nothing is clear, so the least covered candidate wins.
    return best;
}

int MagPlace::pick_two(const std::vector<Vec2f>& cands, float radius, const std::vector<Vec2f>& points,
                       const std::vector<Seg>& segs, const std::vector<Seg>& soft_segs, float keep,
                       int last) {
    std::vector<Seg> all = segs;
    all.insert(all.end(), soft_segs.begin(), soft_segs.end());
    const int i = pick(cands, radius, points, all, keep, last);
    // Checked again because pick also returns an index when every spot is blocked. Only then are
    // the soft segments dropped and the hard ones tried alone.
    if (i >= 0 && clearance(cands[i], radius, points, all, keep) >= 0.0f) return i;
    return pick(cands, radius, points, segs, keep, last);
}
