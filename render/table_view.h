#pragma once
// The 2D picture of the billiard table. A control that fills its parent; it keeps an off-screen world
// (floor, baked table image, shadows, balls, cues) seen by a camera that zooms, pans and turns, a second
// target that sees the same world through the magnifier, and one post pass that composes the picture, the
// aim overlay and the lens. The plain camera and records live in TableViewCore; this class adds the quads,
// the shaders and the GL drawing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/control.h"
#include "engine/gl_render_target.h"
#include "engine/gl_shader.h"
#include "engine/gl_texture.h"
#include "engine/image.h"
#include "engine/signal.h"
#include "render/quad_node.h"
#include "render/table_view_core.h"
#include "render/table_view_interface.h"

class GlCanvas;
class WorldRenderer;

class TableView : public Control, public TableViewCore, public TableViewInterface {
public:
    static constexpr const char* SHADER_NAMES[8] = {"table_bake",  "table_draw", "floor",      "ball",
                                                    "ball_shadow", "cue",        "cue_shadow", "post"};
    static constexpr const char* MAG_CAPTION = "두께 ×4";

    TableView();
    ~TableView() override;

    // One off-screen render target of the view: its picture, whether it keeps float colour, whether it is
    // drawn at all (the 2D/3D switch stops both while the 3D view shows) and its camera transform.
    struct Viewport {
        std::unique_ptr<RenderTarget> rt;
        bool hdr = true;
        bool active = true;
        Transform2D cam;  // world mp -> the target's physical pixels
    };

    // ---- events and operations ----
    Signal<> baked;
    void set_simple_render(bool on) override;
    void set_balls(const std::vector<BallState>& states) override { TableViewCore::set_balls(states); }
    void set_balls_visible(bool v);
    CueRecord* add_cue() override;
    void set_aim(bool v, Vec2 ball_pos = {}, Vec2 ghost_pos = {}, Vec2 object_pos = {}) override {
        TableViewCore::set_aim(v, ball_pos, ghost_pos, object_pos);
    }
    void set_cue(bool v, Vec2 ball_pos = {0, 0}, Vec2 aim_dir = {1, 0}, double gap = 0.024,
                 int design = 0) override {
        TableViewCore::set_cue(v, ball_pos, aim_dir, gap, design);
    }

    // ---- the shared view interface ----
    TableViewCore& core() override { return *this; }
    Control& control() override { return *this; }
    bool baked_now() const override { return is_baked; }

    // ---- scene ----
    std::unique_ptr<CanvasItem> world_root;  // owns the world; `world` points at it
    CanvasItem* world = nullptr;
    QuadNode* floor = nullptr;
    QuadNode* table_sprite = nullptr;
    CanvasItem* cue_shadows = nullptr;
    CanvasItem* ball_shadows = nullptr;
    CanvasItem* balls_layer = nullptr;
    CanvasItem* cues_layer = nullptr;
    Viewport scene_vp, mag_vp;
    Transform2D cam, mag_cam;
    Control* mag_label = nullptr;
    // The post pass's parameters, as handed to the post shader.
    QuadNode post{"Post", "post"};

    // Prints the bake line ("bake fmt=... center=... rail=...") when set; the owner sets it from the
    // user argument "debug-bake".
    bool debug_bake = false;
    // Floor and table drawn once and copied while the camera stands still (off: drawn every frame).
    bool cache_static_layers = true;
    // Replaces the built-in source of a shader before the view first draws (diagnostics and tests).
    std::map<std::string, std::string> _builtin_replace;
    // Further shaders (name -> fragment source) for quads that others add to the world, built with the
    // view's own; set before the view first draws.
    std::map<std::string, std::string> extra_shaders;

    // ---- per frame ----
    // The per-frame update: size, camera, blur, quads and post parameters. process() calls it.
    void update_frame(double dt);
    // Draws the render targets and the post pass into picture() (needs the current GL context). False when
    // nothing could be drawn; the bake still finishes (flat) so nobody waits for it.
    bool render_gl();
    const RenderTarget* picture() const { return _post_rt.get(); }
    Image read_picture() const;
    // The bake's diagnostic line, once the bake has ended.
    const std::string& bake_line() const { return _bake_line; }
    bool bake_fell_back() const { return _bake_flat; }
    const GlTexture* baked_texture() const { return _baked_tex.get(); }
    const Image& baked_image() const { return _baked_img; }

    // Whether the render targets hold the picture of the view as it stands now (the cameras, the post
    // pass's parameters and every item of the world are as when they were last drawn), so that a frame
    // drawn for another reason composes them again without drawing them.
    bool targets_current() const;
    // How many times draw() has drawn the targets (for tests and measurements).
    int targets_drawn() const { return _targets_drawn; }

    // ---- node callbacks ----
    void ready() override;
    void process(double dt) override;
    void draw(Canvas& canvas) override;
    void unhandled_input(InputEvent& ev) override;

protected:
    void _ball_created(BallRecord& b) override;
    void _cue_changed(CueRecord& c) override;

private:
    // What the render targets are drawn from.
    struct WorldItem {
        const CanvasItem* item = nullptr;
        bool visible = true;
        Transform2D xf;
        Rect2f rect{0, 0, 0, 0};
        std::string shader;
        bool opaque = false;
        Rect2f hidden{0, 0, 0, 0}, opaque_rect{0, 0, 0, 0};
        std::map<std::string, QuadNode::Param> params;
        bool operator==(const WorldItem&) const = default;
    };
    struct PictureState {
        std::vector<WorldItem> world;
        Transform2D cam, mag_cam;
        std::map<std::string, QuadNode::Param> post;
        Vec2f size{0, 0};
        float px_scale = 0;
        bool scene_active = true, mag_active = true, scene_hdr = true, mag_hdr = true, cache_static = true;
        bool operator==(const PictureState&) const = default;
    };
    PictureState _picture_state() const;
    static void _collect_world(const CanvasItem& item, std::vector<WorldItem>& out);
    bool _current(const PictureState& now) const;
    // The picture last drawn into the targets, and the one seen at the last frame's update.
    PictureState _drawn_state, _seen_state;
    bool _drawn_ok = false, _seen_ok = false;
    int _targets_drawn = 0;

    void _build_world();
    void _fill_parent();
    void _sync_quads();
    void _sync_post();
    bool _ensure_gl();
    bool _ensure_targets();
    // Bake step, scene and magnifier targets; false when GL cannot draw.
    bool _render_targets();
    // The scene from the cached floor and table while the camera stands still; false when not cached.
    bool _draw_scene_cached(Vec2f target_px);
    // The post pass into the bound target: view pixels map to its pixels by to_px.
    void _draw_post(const Transform2D& to_px, Vec2f target_px, bool flip);
    void _bake_step();
    void _finish_bake(Image img, bool flat, const std::string& fmt);
    void _make_baked_texture();
    static Image _flat_bake_image();

    std::unique_ptr<WorldRenderer> _gl;
    bool _gl_failed = false;
    std::unique_ptr<RenderTarget> _post_rt;
    std::unique_ptr<RenderTarget> _bake_rt;
    std::unique_ptr<GlTexture> _baked_tex;
    Image _baked_img;
    int _bake_state = 0;  // 0 not started, 1 drawn and waiting, 2 done
    int _bake_frames = 0;
    int _frames_without_gl = 0;
    bool _bake_flat = false;
    std::string _bake_line;
    bool _dragging = false;
    struct Touch {
        int index;
        Vec2f pos;
    };
    std::vector<Touch> _touches;
    Vec2f _last_size{0, 0};
    std::unique_ptr<RenderTarget> _static_rt;
    Transform2D _last_cam, _static_cam;
    int _still_frames = 0;
    bool _static_ok = false;
    const void* _static_tex = nullptr;
    bool _static_sprite = false;
    const RenderTarget* _static_scene = nullptr;
    std::vector<Rect2f> _dirty;  // scene target pixels the layers above the table covered last frame
    float _last_px_scale = 0;
};
