#pragma once
// The table view's plain half: the map-pixel frame and its conversions, the camera (fit, zoom, pan and the
// turning cue view), the ball, cue and aim records with the motion-blur inputs they hand the shaders, and
// the magnifier's placement. No GL and no scene tree here, so all of it runs in headless tests; TableView
// (render/table_view.h) adds the quads, render targets and shaders on top.
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/geom.h"
#include "physics/ball_state.h"
#include "physics/billiard_const.h"
#include "physics/vec.h"

class QuadNode;

// Single-precision 3-vector for shader inputs.
struct Vec3f {
    float x = 0, y = 0, z = 0;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    bool operator==(const Vec3f&) const = default;
};

// Row-major 3 x 3 matrix.
struct Mat3f {
    std::array<float, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    float at(int r, int c) const { return m[r * 3 + c]; }
    // The rotation matrix of a unit quaternion (table frame from body frame).
    static Mat3f from_quat(const Quat& q);
    Mat3f transposed() const;
    bool operator==(const Mat3f&) const = default;
};

// One ball as the view draws it. node and shadow are the quads the view made for it (null without a view).
struct BallRecord {
    QuadNode* node = nullptr;
    QuadNode* shadow = nullptr;
    int id = 0;
    Vec2f vel_mp{0, 0};  // mp per second, y down
    Vec3f spin{};        // rad/s, physics frame

    // What the view hands the ball and shadow shaders (updated by set_balls and each frame's blur pass).
    Vec2f pos_mp{0, 0};
    Mat3f body_from_world;
    Vec3f albedo_srgb{};
    Vec3f dot_srgb{};
    int pattern = 1;
    Rect2f ball_rect{};    // local rectangle of the ball quad
    Rect2f shadow_rect{};  // local rectangle of the shadow quad
    Vec2f blur_mp{0, 0};
    Vec3f spin_exp{};
    int color_samples = 1;
    int shadow_samples = 1;
};

// One cue: its quads and its last placement.
struct CueRecord {
    QuadNode* node = nullptr;
    QuadNode* shadow = nullptr;
    bool visible = true;
    Vec2f tip_mp{0, 0};     // the cue quad's position
    Vec2f axis_dir{1, 0};   // unit, tip toward butt
    float angle = 0;        // the quads' rotation, radians
    Vec2f origin_mp{7, 4};  // the shadow quad's position, tip + (7, 4)
    int design = 0;         // 0..4
};

// The aim overlay's points, map pixels.
struct AimRecord {
    Vec2f cb{0, 0}, gh{0, 0}, ob{0, 0}, ob_end{0, 0}, tg_end{0, 0};
};

class TableViewCore {
public:
    // Map-pixel frame.
    static constexpr float PXMM = 600.0f / 2840.0f;
    static constexpr float M_TO_MP = 1000.0f * PXMM;
    static constexpr Vec2f CLOTH_CENTER{480, 236};
    static constexpr Rect2f FRAME{0, 0, 960, 432};
    static constexpr Rect2f TABLE_RECT{144, 50, 672, 372};
    static constexpr Rect2f RAIL_RECT = TABLE_RECT;
    // Drawing constants.
    static constexpr float BALL_R = 30.75f * 600.0f / 2840.0f;
    static constexpr double BALL_R_M = BilliardConst::R;
    static constexpr float CUE_LEN = 1422.0f * 600.0f / 2840.0f;
    static constexpr int BAKE_PX_PER_MP = 4;
    static constexpr int BAKE_W = 672 * BAKE_PX_PER_MP, BAKE_H = 372 * BAKE_PX_PER_MP;
    static constexpr float OB_LINE = 36.5f;
    static constexpr float TG_LINE = 31.0f;
    static constexpr int CUE_DESIGNS = 5;
    // Camera.
    static constexpr float ZOOM_MAX = 5.0f;
    static constexpr float CUE_PIVOT_Y = 0.78f;
    static constexpr double CUE_TRANS_SEC = 0.45;
    static constexpr float CUE_ZOOM_MIN = 0.8f, CUE_ZOOM_MAX = 5.0f;
    // Magnifier.
    static constexpr float MAG_ZOOM = 4.0f;
    static constexpr float MAG_RADIUS = 108.0f;
    static constexpr Vec2f MAG_FROM_TOP_RIGHT{456, 284};

    static Vec3f ball_albedo(int id);  // sRGB 0..255, id clamped to 0..2
    static Vec3f ball_dot(int id);

    TableViewCore();
    virtual ~TableViewCore() = default;
    // main_cue points into the view's own cue list: a copy would share it.
    TableViewCore(const TableViewCore&) = delete;
    TableViewCore& operator=(const TableViewCore&) = delete;

    // ---- Conversions (map pixels, view pixels, metres) ----
    static Vec2f m_to_mp(Vec2 p) {
        return {CLOTH_CENTER.x + static_cast<float>(p.x) * M_TO_MP,
                CLOTH_CENTER.y - static_cast<float>(p.y) * M_TO_MP};
    }
    static Vec2 mp_to_m(Vec2f p) {
        return {(p.x - CLOTH_CENTER.x) / static_cast<double>(M_TO_MP),
                -(p.y - CLOTH_CENTER.y) / static_cast<double>(M_TO_MP)};
    }
    Vec2f mp_to_view(Vec2f p) const;
    Vec2f view_to_mp(Vec2f v) const;
    float _zoom_px() const;       // scale in force, physical pixels per mp
    float view_rotation() const;  // rotation in force, radians
    Vec2f view_center() const;    // centre in force, mp
    float cue_forward_px() const;
    float fit() const;  // fit scale, physical pixels per mp
    // The scene target's size in physical pixels (size x px_scale, rounded).
    int target_w() const;
    int target_h() const;

    // ---- Camera operations ----
    void set_fit_frame(Rect2f r);
    void set_view(float zr, Vec2f center);
    void zoom_at(Vec2f v, float factor);
    void pan_by(Vec2f dv);
    void set_cue_view(bool on, Vec2f dir = {0, -1}, bool live = true);
    // Size change (view pixels) with the window's physical pixels per canvas unit; empty sizes are ignored.
    void resize(Vec2f size, float px_scale);
    // One frame of the camera (before drawing).
    void update_camera(double dt);
    // Clamp of the static view's centre.
    void clamp_view();
    Vec2f view_size() const { return _size; }

    // ---- Balls, cues, aim ----
    void set_balls(const std::vector<BallState>& states);
    // Motion blur of every ball for this frame; call after update_camera.
    void update_blur(double dt);
    static std::optional<Vec2> ghost_for(Vec2 ball_pos, Vec2 aim_dir, Vec2 object_pos);
    void set_aim(bool v, Vec2 ball_pos = {}, Vec2 ghost_pos = {}, Vec2 object_pos = {});
    bool aim_on() const { return _aim_on; }
    const AimRecord& aim() const { return _aim; }
    // Places cue record c: tip in mp, axis from tip toward butt (any length), design 0..4.
    virtual void place_cue_mp(CueRecord* c, Vec2f tip_mp, Vec2f axis, int design);
    virtual void show_cue(CueRecord* c, bool v);
    void set_cue(bool v, Vec2 ball_pos = {0, 0}, Vec2 aim_dir = {1, 0}, double gap = 0.024, int design = 0);
    virtual CueRecord* add_cue();

    // ---- Magnifier ----
    // rel = the lens's magnification over what the view shows now; the lens shows above 1.05.
    float mag_rel() const { return MAG_ZOOM * fit() / std::max(_zoom_px(), 1e-6f); }
    bool mag_shows() const { return _aim_on && mag_rel() > 1.05f; }
    // Chooses the lens's spot for this frame (sticky), returns its centre in view pixels.
    Vec2f place_mag();
    int mag_spot() const { return _mag_spot; }

    // ---- Fields other parts read and write ----
    std::map<int, BallRecord> balls;
    CueRecord* main_cue = nullptr;
    bool aim_lines = true;
    bool aim_line = true;
    bool motion_blur = true;
    double blur_shutter = 1.0;
    double blur_frame_dt = -1.0;
    bool simple_render = false;
    bool is_baked = false;

    Rect2f fit_frame = FRAME;
    float zoom_rel = 1.0f;
    Vec2f cam_center{480, 216};
    bool cue_view = false;
    Vec2f cue_inset{0, 0};     // top, bottom (view pixels)
    Vec2f cue_inset_lr{0, 0};  // left, right
    float cue_zoom_mul = 1.0f;
    float px_scale = 1.0f;
    float _z = 1.0f;
    Vec2f _c{480, 216};
    float _rot = 0.0f;
    double _trans = 0.0;
    bool one_finger_pan = true;
    std::vector<int> mouse_pan_buttons{1, 3, 2};  // MouseButton LEFT, RIGHT, MIDDLE

    std::vector<Rect2f> mag_block_rects;  // view pixels
    std::vector<Vec2f> mag_avoid_path;    // mp

    bool cue_live() const { return _live; }
    bool has_cue_dir() const { return _has_dir; }
    Vec2f cue_dir() const { return _dir; }
    double smoothed_dt() const { return _smooth_dt; }

protected:
    // Hooks for the drawing half: a ball record was just made; a cue record was just placed or shown.
    virtual void _ball_created(BallRecord& b) { (void)b; }
    virtual void _cue_changed(CueRecord& c) { (void)c; }
    virtual void _camera_resized() {}

    std::deque<CueRecord> _cues;
    AimRecord _aim;
    bool _aim_on = false;

private:
    void _cue_targets(float& tz, Vec2f& tc, float& tr) const;
    Vec2f _size{960, 432};
    bool _live = true;
    bool _has_dir = false;
    Vec2f _dir{0, -1};
    double _smooth_dt = 1.0 / 60.0;
    int _mag_spot = -1;
};

// Placement of the thickness magnifier: static geometry in view pixels.
struct MagPlace {
    struct Seg {
        Vec2f a, b;
    };
    static std::vector<Vec2f> candidates(Vec2f view_size, Vec2f from_top_right, float radius = 108.0f,
                                         float top_inset = 0.0f, float bottom_inset = 0.0f);
    static std::vector<Seg> rect_segs(Rect2f r);
    static float seg_dist(Vec2f p, Vec2f a, Vec2f b);
    static float clearance(Vec2f c, float radius, const std::vector<Vec2f>& points,
                           const std::vector<Seg>& segs, float keep);
    static int pick(const std::vector<Vec2f>& cands, float radius, const std::vector<Vec2f>& points,
                    const std::vector<Seg>& segs, float keep, int last = -1);
    static int pick_two(const std::vector<Vec2f>& cands, float radius, const std::vector<Vec2f>& points,
                        const std::vector<Seg>& segs, const std::vector<Seg>& soft_segs, float keep,
                        int last = -1);
};
