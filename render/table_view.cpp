/*
 * Draws the table in two stages: a tree of shader quads goes into offscreen targets, one for the
 * main camera and one for the magnifier, and a post pass then composes both with the aim lines. On
 * each process call the core's records and cameras are copied into the quads and the post
 * parameters, and a redraw is requested when that snapshot differs from what was drawn and was not
 * asked for already. The table picture is baked once by a shader and read back, or filled with
 * flat colours when that cannot be done. draw composes onto a GL canvas, while render_gl composes
 * into a target of its own that read_picture returns. GL objects are made on first use, so that
 * code needs a current context.
 */
#include "render/table_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/canvas.h"
#include "engine/core/paths.h"
#include "engine/font.h"
#include "engine/gl_canvas.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "engine/window.h"
#include "render/shader_sources.h"
#include "render/world_renderer.h"
#ifdef CAROM_RENDER_WITH_UI
#include "ui/app_fonts.h"
#endif

namespace {

// The magnifier's caption: a dark translucent box with the centred text, taking no pointer input.
class MagLabel : public Control {
public:
    MagLabel() : Control("MagLabel") {
        set_mouse_filter(MouseFilter::IGNORE);
        set_size({120, 30});
    }
    void draw(Canvas& c) override {
        c.draw_box({0, 0, size().x, size().y},
                   BoxStyle::filled(Color{8 / 255.0f, 10 / 255.0f, 14 / 255.0f, 0.75f}, 6));
        // The font is looked up at the first draw, and again at each later draw for as long as
        // none is found.
        if (!_font) {
#ifdef CAROM_RENDER_WITH_UI
            _font = AppFonts::body();
#else
            _font = Font::default_font();
#endif
        }
        if (!_font) return;
        const float fs = 17;
        const float w = _font->measure(TableView::MAG_CAPTION, fs);
        const Color fg{232 / 255.0f, 232 / 255.0f, 234 / 255.0f, 1};
        // The measured width centres the text horizontally. Vertically it is placed 0.36 of the
        // font size below the middle: 15 + 6.12 = 21.12 in this box.
        c.draw_text(*_font, {(size().x - w) / 2, size().y / 2 + fs * 0.36f}, TableView::MAG_CAPTION, fs, fg);
    }

private:
    std::shared_ptr<Font> _font;
};

// Red sits in the top byte and alpha in the lowest, so 0x26703EFF becomes "(38, 112, 62, 255)".
std::string colour_text(const Image& img, int x, int y) {
    const std::uint32_t p = img.pixel_rgba(x, y);
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%u, %u, %u, %u)", (p >> 24) & 255u, (p >> 16) & 255u, (p >> 8) & 255u,
                  p & 255u);
    return buf;
}

// The rightmost factor acts first: the camera centre goes to the origin, is scaled and turned, and
// ends in the middle of the target. With half (960, 432), no rotation, scale 2 and centre (100,
// 50), the point (110, 50) lands on (980, 432).
Transform2D camera_xf(Vec2f target_half, float rot, float scale, Vec2f centre) {
    return Transform2D::translation(target_half) * Transform2D::rotation(-rot) *
           Transform2D::scaling({scale, scale}) * Transform2D::translation(-centre);
}

}  // namespace

TableView::TableView() : Control("TableView") {
    set_mouse_filter(MouseFilter::IGNORE);
    _build_world();
    auto label = std::make_unique<MagLabel>();
    mag_label = add(std::move(label));
    mag_label->hide();
    // A starting size only; _sync_post replaces it with the view's size at each update.
    post.set_rect({0, 0, 960, 432});
}

TableView::~TableView() {
    // GL objects need the context that made them; the owner keeps it current while the view lives.
    _gl.reset();
}

// The world is held by world_root and is not a child of the view, so only draw_world paints it.
// The order of the add calls is the layer order, and floor and table must stay the first two
// children: _draw_scene_cached caches exactly those and redraws everything from the third on.
void TableView::_build_world() {
    world_root = std::make_unique<CanvasItem>("World");
    world = world_root.get();
    floor = world->add(std::make_unique<QuadNode>("Floor", "floor"));
    floor->set_position({-3000, -3000});
    floor->set_rect({0, 0, 7000, 7000});
    floor->set_opaque(true);
    table_sprite = world->add(std::make_unique<QuadNode>("TableSprite", "table_draw"));
    table_sprite->set_position(RAIL_RECT.position());
    // The sprite's rect is in bake pixels, and this scale turns them back into table units: a
    // point 26 * BAKE_PX_PER_MP pixels from the left edge lies 26 units inside RAIL_RECT.
    table_sprite->set_scale({1.0f / BAKE_PX_PER_MP, 1.0f / BAKE_PX_PER_MP});
    table_sprite->set_rect({0, 0, static_cast<float>(BAKE_W), static_cast<float>(BAKE_H)});
    table_sprite->hide();  // no image until the bake ends
    cue_shadows = world->add(std::make_unique<CanvasItem>("CueShadows"));
    ball_shadows = world->add(std::make_unique<CanvasItem>("BallShadows"));
    balls_layer = world->add(std::make_unique<CanvasItem>("Balls"));
    cues_layer = world->add(std::make_unique<CanvasItem>("Cues"));
    // The main cue was made by the core; give it its quads.
    CueRecord* c = main_cue;
    c->shadow = cue_shadows->add(std::make_unique<QuadNode>("CueShadow", "cue_shadow"));
    c->node = cues_layer->add(std::make_unique<QuadNode>("Cue", "cue"));
    // Both quads have the cue's axis on y = 0 and leave room around the cue: 2 units at each end
    // for the cue itself, 8 for its shadow. add_cue uses the same numbers, so change them
    // together.
    c->shadow->set_rect({-8, -10, CUE_LEN + 16, 20});
    c->node->set_rect({-2, -5, CUE_LEN + 4, 10});
    // Copies over what the record already holds, since _cue_changed does nothing while a cue has
    // no quads.
    _cue_changed(*c);
}

// ---------------------------------------------------------------- records

void TableView::_ball_created(BallRecord& b) {
    b.shadow =
        ball_shadows->add(std::make_unique<QuadNode>("BallShadow" + std::to_string(b.id), "ball_shadow"));
    b.node = balls_layer->add(std::make_unique<QuadNode>("Ball" + std::to_string(b.id), "ball"));
    b.shadow->set_rect(b.shadow_rect);
    b.node->set_rect(b.ball_rect);
    // Colours and pattern are handed over once, here; what moves or blurs is refreshed by
    // _sync_quads in each update.
    b.node->set_param("albedo_srgb", b.albedo_srgb);
    b.node->set_param("pattern", b.pattern);
    b.node->set_param("dot_srgb", b.dot_srgb);
}

CueRecord* TableView::add_cue() {
    // The core makes the record first; the quads are then attached to it and filled from its
    // present state.
    CueRecord* c = TableViewCore::add_cue();
    c->shadow = cue_shadows->add(std::make_unique<QuadNode>("CueShadow", "cue_shadow"));
    c->node = cues_layer->add(std::make_unique<QuadNode>("Cue", "cue"));
    c->shadow->set_rect({-8, -10, CUE_LEN + 16, 20});
    c->node->set_rect({-2, -5, CUE_LEN + 4, 10});
    _cue_changed(*c);
    return c;
}

void TableView::_cue_changed(CueRecord& c) {
    // A cue record can exist before its quads do; whoever attaches them calls this again.
    if (!c.node || !c.shadow) return;
    c.node->set_position(c.tip_mp);
    c.node->set_rotation(c.angle);
    c.node->set_param("tip_mp", c.tip_mp);
    c.node->set_param("axis_dir", c.axis_dir);
    c.node->set_param("design", c.design);
    c.shadow->set_position(c.origin_mp);
    c.shadow->set_rotation(c.angle);
    c.shadow->set_param("origin_mp", c.origin_mp);
    c.shadow->set_param("axis_dir", c.axis_dir);
    c.node->set_visible(c.visible);
    c.shadow->set_visible(c.visible);
}

// Switches whole layers, so the visible flags of the single quads stay as they were.
void TableView::set_balls_visible(bool v) {
    balls_layer->set_visible(v);
    ball_shadows->set_visible(v);
}

void TableView::set_simple_render(bool on) {
    simple_render = on;
    // Only the wish is changed here. _ensure_targets notices that the format no longer fits and
    // makes new targets at the next drawing.
    scene_vp.hdr = !on;
    mag_vp.hdr = !on;
    // Overwrites any earlier choice, so a caller who wants another blur setting has to make it
    // after this call.
    motion_blur = !on;
}

// ---------------------------------------------------------------- per frame

void TableView::ready() { _fill_parent(); }

void TableView::_fill_parent() {
    // A parent that is a Control decides the size; otherwise the tree's canvas does. With neither,
    // the view keeps its own size.
    Vec2f sz = size();
    if (auto* pc = dynamic_cast<Control*>(parent())) sz = pc->size();
    else if (tree()) sz = tree()->canvas_size();
    if (sz != size()) {
        set_position({0, 0});
        set_size(sz);
    }
    float pxs = px_scale;
    if (tree() && tree()->window()) {
        const ContentMapping m = tree()->window()->mapping();
        // A zero, negative or non-finite scale is ignored and the last px_scale stays, because
        // sizes are multiplied and divided by it later.
        if (m.scale > 0 && std::isfinite(m.scale)) pxs = m.scale;
    }
    // resize runs only when the size or the pixel scale differs from the last call.
    if (size() != _last_size || pxs != _last_px_scale) {
        resize(size(), pxs);
        _last_size = size();
        _last_px_scale = pxs;
    }
}

void TableView::process(double dt) {
    // Comes before the snapshot further down, which has to see this frame's camera, quads and post
    // parameters.
    update_frame(dt);
    if (!is_baked) {
        // The bake needs no frame of its own: on a platform with GL it runs here, so that it also ends
        // while a page covers the view and the view is not drawn.
        Platform* p = tree() ? tree()->platform() : nullptr;
        if (p && p->has_gl()) {
            // Counts process calls in a row without GL. Any call with GL, or any drawing of the
            // targets, starts it again from 0; the eleventh in a row ends the bake with the flat
            // picture.
            _frames_without_gl = 0;
            if (tree()->frame_count() >= 2) {  // see _bake_step
                GlStateGuard guard;
                if (_ensure_gl()) _bake_step();
                else _finish_bake(_flat_bake_image(), true, "flat");
            }
        } else if (++_frames_without_gl > 10) {
            // Without any GL drawing (a recording canvas, no context) the bake cannot run: finish it flat
            // so that nobody waits for it.
            std::printf("[테이블] 표 그림을 그릴 수 없어 단색으로 대신해요 (OpenGL 없음)\n");
            _finish_bake(_flat_bake_image(), true, "flat");
        }
    }
    // A change of the picture asks for one frame. While a page covers the view that frame does not draw
    // it, and nothing more is asked until the picture changes again.
    PictureState now = _picture_state();
    // _current compares with the last drawn state, _seen_state with the previous process call. If
    // A was drawn and the picture becomes B, B asks once, further calls with B stay quiet, and a
    // change to C asks again. The end of the bake counts as a change too, because showing the
    // table sprite alters the snapshot.
    if (!_current(now) && !(_seen_ok && now == _seen_state)) queue_redraw();
    _seen_state = std::move(now);
    _seen_ok = true;
}

// Flattens the tree depth first, parents before children, so a changed order of items changes the
// list as well.
void TableView::_collect_world(const CanvasItem& item, std::vector<WorldItem>& out) {
    WorldItem w;
    w.item = &item;
    w.visible = item.visible();
    w.xf = item.local_transform();
    if (auto* q = dynamic_cast<const QuadNode*>(&item)) {
        w.rect = q->rect();
        w.shader = q->shader();
        w.opaque = q->opaque();
        w.hidden = q->hidden_rect();
        w.opaque_rect = q->opaque_rect();
        w.params = q->params();
    }
    out.push_back(std::move(w));
    // A hidden item is recorded itself but its children are not: changes below it cannot be seen
    // and must not cause a redraw, while showing it again does.
    if (!item.visible()) return;
    for (Node* c : item.children())
        if (auto* ci = dynamic_cast<const CanvasItem*>(c)) _collect_world(*ci, out);
}

// Holds what the contents of the targets and the post pass depend on. A new input to the drawing
// has to be added here, or a change in it would leave the old picture standing.
TableView::PictureState TableView::_picture_state() const {
    PictureState s;
    s.world.reserve(32);
    if (world) _collect_world(*world, s.world);
    s.cam = cam;
    s.post = post.params();
    // The lens's camera matters only while the lens shows.
    const int* mag_on = post.param<int>("mag_on");
    if (mag_on && *mag_on) s.mag_cam = mag_cam;
    s.size = size();
    s.px_scale = px_scale;
    s.scene_active = scene_vp.active;
    s.mag_active = mag_vp.active;
    s.scene_hdr = scene_vp.hdr;
    s.mag_hdr = mag_vp.hdr;
    s.cache_static = cache_static_layers;
    return s;
}

bool TableView::_current(const PictureState& now) const {
    // Both targets must exist, as the post pass gets both textures even when the lens is off.
    return _drawn_ok && is_baked && scene_vp.rt && mag_vp.rt && now == _drawn_state;
}

bool TableView::targets_current() const { return _current(_picture_state()); }

// The order matters: _fill_parent settles size and pixel scale, the camera matrix is built from
// them, and update_blur has to finish before _sync_quads copies the blur values into the quads.
void TableView::update_frame(double dt) {
    _fill_parent();
    update_camera(dt);
    const float z = _zoom_px();
    // Half the target in pixels: a view of 1920 x 864 at a scale of 1.5 gives (1440, 648).
    const Vec2f half = view_size() * (px_scale * 0.5f);
    cam = camera_xf(half, view_rotation(), z, view_center());
    update_blur(dt);
    _sync_quads();
    _sync_post();
}

void TableView::_sync_quads() {
    for (auto& [id, b] : balls) {
        if (!b.node || !b.shadow) continue;
        b.node->set_position(b.pos_mp);
        b.node->set_rect(b.ball_rect);
        // The position goes in twice: the node's transform places the quad, and the parameter
        // tells the shader where the ball is.
        b.node->set_param("ball_mp", b.pos_mp);
        b.node->set_param("body_from_world", b.body_from_world);
        b.node->set_param("blur_mp", b.blur_mp);
        b.node->set_param("spin_exp", b.spin_exp);
        b.node->set_param("color_samples", b.color_samples);
        b.shadow->set_position(b.pos_mp);
        b.shadow->set_rect(b.shadow_rect);
        b.shadow->set_param("ball_mp", b.pos_mp);
        b.shadow->set_param("blur_mp", b.blur_mp);
        b.shadow->set_param("samples", b.shadow_samples);
    }
}

void TableView::_sync_post() {
    const Vec2f vs = view_size();
    post.set_rect({0, 0, vs.x, vs.y});
    post.set_param("view_size", vs);
    post.set_param("aim_on", _aim_on ? 1 : 0);
    post.set_param("aim_lines", aim_lines ? 1 : 0);
    post.set_param("aim_line", aim_line ? 1 : 0);
    const float rel = mag_rel();
    // The lens shows only while it magnifies noticeably beyond the main view: at rel 1.04 it is
    // off, at 1.2 it is on.
    const bool lens = _aim_on && rel > 1.05f;
    post.set_param("mag_on", lens ? 1 : 0);
    mag_label->set_visible(lens);
    // mag_on and the caption are set before this return, so ending the aim also removes the lens.
    // The aim points keep their last values, unused while aim_on is 0.
    if (!_aim_on) return;
    post.set_param("aim_cb", mp_to_view(_aim.cb));
    post.set_param("aim_gh", mp_to_view(_aim.gh));
    post.set_param("aim_ob", mp_to_view(_aim.ob));
    post.set_param("aim_ob_end", mp_to_view(_aim.ob_end));
    post.set_param("aim_tg_end", mp_to_view(_aim.tg_end));
    // Zoom over px_scale gives view units per table unit: 3 pixels per unit at a scale of 1.5
    // makes the radius 2 * BALL_R.
    post.set_param("aim_gr", BALL_R * _zoom_px() / px_scale);
    const Vec2f focus = (_aim.gh + _aim.ob) * 0.5f;
    const Vec2f c = place_mag();
    post.set_param("mag_center", c);
    post.set_param("mag_radius", MAG_RADIUS);
    post.set_param("mag_focus", mp_to_view(focus));
    post.set_param("mag_zoom", rel);
    // Has to round to the same size as the lens target in _ensure_targets, or the focus would miss
    // its middle. A radius of 80 at scale 1.25 would give 200 pixels with the focus at 100.
    const float m = std::round(2 * MAG_RADIUS * px_scale);
    mag_cam = camera_xf({m * 0.5f, m * 0.5f}, view_rotation(), MAG_ZOOM * fit(), focus);
    // Half the label's width of 120 is taken off to centre it on the lens: a lens at x = 500 puts
    // the label's left edge at 440.
    mag_label->set_position(c + Vec2f{-60, 96});
}

// ---------------------------------------------------------------- GL

bool TableView::_ensure_gl() {
    if (_gl) return true;
    // One failure is final. Otherwise each frame would try again and print the message again.
    if (_gl_failed) return false;
    auto r = std::make_unique<WorldRenderer>();
    if (!r->init()) {
        _gl_failed = true;
        std::printf("[테이블] 그리기 버퍼를 만들 수 없어요\n");
        return false;
    }
    for (const char* name : SHADER_NAMES) {
        auto rep = _builtin_replace.find(name);
        const bool replaced = rep != _builtin_replace.end();
        const std::string file =
            replaced ? "" : Paths::app_file(std::string("render/shaders/") + name + ".glsl");
        const std::string src = replaced ? rep->second : embedded_shader(name);
        if (std::string(name) != "post") {
            r->build(name, file, src);
            continue;
        }
        // The post pass in three variants of the one source: the whole view, the aim lines' box and the
        // lens's square. Software renderers run every branch of a shader, so each region gets only the
        // work it needs.
        r->build(name, file, src, "POST_PASS 0", "post");
        // The names with # are the keys that _draw_post looks up with has and selects with
        // set_shader.
        r->build(name, file, src, "POST_PASS 1", "post#lines");
        r->build(name, file, src, "POST_PASS 2", "post#lens");
    }
    for (const auto& [name, src] : extra_shaders) r->build(name, "", src);
    // Assigned after all the build calls, so a non-null _gl means that every shader has had its
    // attempt. Whether a given one can be used is asked with has.
    _gl = std::move(r);
    return true;
}

bool TableView::_ensure_targets() {
    const int w = target_w(), h = target_h();
    auto make = [](std::unique_ptr<RenderTarget>& rt, int tw, int th, bool hdr) {
        const TexFormat want = hdr ? TexFormat::RGBA16F : TexFormat::RGBA8;
        if (rt && rt->valid() && rt->width() == tw && rt->height() == th && rt->format() == want) return true;
        rt = std::make_unique<RenderTarget>();
        if (rt->create(tw, th, want)) return true;
        // No float targets here: keep drawing with 8-bit colour.
        if (hdr && rt->create(tw, th, TexFormat::RGBA8)) return true;
        // A null pointer marks the failure; no half-made target stays behind for _current to
        // accept.
        rt.reset();
        return false;
    };
    bool ok = make(scene_vp.rt, w, h, scene_vp.hdr);
    const int m = std::max(1, static_cast<int>(std::lround(2 * MAG_RADIUS * px_scale)));
    // make stands on the left of &&, so the lens target is still attempted after the scene target
    // has failed.
    ok = make(mag_vp.rt, m, m, mag_vp.hdr) && ok;
    return ok;
}

Image TableView::_flat_bake_image() {
    // Flat colours in the shapes of the table: rails, cushions and cloth.
    Image img(BAKE_W, BAKE_H, Color{0, 0, 0, 0});
    auto& px = img.data();
    const int cushion = 26 * BAKE_PX_PER_MP, play = 36 * BAKE_PX_PER_MP;
    for (int y = 0; y < BAKE_H; ++y) {
        for (int x = 0; x < BAKE_W; ++x) {
            // Distance in pixels to the nearest edge. Below 26 table units the pixel is wood, from
            // 26 up to 36 cushion, and from 36 on cloth; at 30 units from the nearest edge it is
            // cushion.
            const int e = std::min(std::min(x, BAKE_W - 1 - x), std::min(y, BAKE_H - 1 - y));
            std::uint8_t r = 92, g = 54, b = 30;  // wood
            if (e >= play) r = 38, g = 112, b = 62;
            else if (e >= cushion) r = 30, g = 92, b = 50;
            // Four bytes per pixel, row by row: x = 3, y = 2 starts at byte (2 * BAKE_W + 3) * 4.
            const std::size_t i = (static_cast<std::size_t>(y) * BAKE_W + x) * 4;
            px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
        }
    }
    return img;
}

void TableView::_finish_bake(Image img, bool flat, const std::string& fmt) {
    // The first result wins; a later call changes nothing and does not emit again.
    if (is_baked) return;
    _bake_flat = flat;
    _bake_line =
        "bake fmt=" + fmt + " center=" + colour_text(img, 1344, 744) + " rail=" + colour_text(img, 1344, 40);
    if (debug_bake) std::printf("%s\n", _bake_line.c_str());
    _baked_img = std::move(img);
    // Does nothing while there is no renderer yet. The image is kept, and _render_targets calls
    // this again once GL is there.
    _make_baked_texture();
    _bake_rt.reset();
    _bake_state = 2;
    is_baked = true;
    // Emitted last, so that listeners find the image, the state and is_baked already final.
    baked.emit();
}

void TableView::_make_baked_texture() {
    // These checks let the function be called at every drawing: it works once, when a renderer and
    // an image are there, and after a failed upload it tries again next time.
    if (!_gl || _baked_tex || _baked_img.empty()) return;
    auto tex = std::make_unique<GlTexture>();
    if (!tex->create_from_image(_baked_img, true)) return;
    // Linear within the nearest mip level: the sprite is drawn near one of the levels' scales, and
    // blending two levels doubles the cost of the largest layer on software renderers.
    tex->set_filter(true, true);
    // glTexParameteri acts on the bound texture, so the bind comes first, and the call comes after
    // set_filter so that its filter is the one that remains.
    tex->bind(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    _baked_tex = std::move(tex);
    table_sprite->set_param("baked", static_cast<const Texture2D*>(_baked_tex.get()));
    // Shown only now that the image parameter is set; the sprite is never drawn without its
    // picture.
    table_sprite->show();
    // The opaque part of the table (inside its rounded corners) hides the floor...
    const Rect2f inner = RAIL_RECT.grow(-10.0f);
    // Each rectangle is in its own node's coordinates. The floor starts at -3000, so a left edge
    // at 10 becomes 3010 here, while the sprite's rectangle counts bake pixels from the corner of
    // RAIL_RECT.
    floor->set_hidden_rect({inner.x - floor->position().x, inner.y - floor->position().y, inner.w, inner.h});
    // ...and needs no blending there.
    table_sprite->set_opaque_rect({(inner.x - RAIL_RECT.x) * BAKE_PX_PER_MP,
                                   (inner.y - RAIL_RECT.y) * BAKE_PX_PER_MP, inner.w * BAKE_PX_PER_MP,
                                   inner.h * BAKE_PX_PER_MP});
}

void TableView::_bake_step() {
    // The bake moves through three states: 0 not started, 1 drawn and waiting to be read, 2
    // finished. process and _render_targets both call this function, so each call has to go on
    // from wherever the last one stopped.
    if (_bake_state == 2) return;
    // The bake keeps the GPU busy for a while: it starts once the first frame is on screen.
    if (_bake_state == 0 && tree() && tree()->frame_count() < 2) return;
    if (_bake_state == 0) {
        bool ok = _gl && _gl->has("table_bake");
        if (ok) {
            _bake_rt = std::make_unique<RenderTarget>();
            ok = _bake_rt->create(BAKE_W, BAKE_H, TexFormat::RGBA8);
        }
        if (!ok) {
            // The failing shader or target has printed its line; a flat table keeps the game going.
            _finish_bake(_flat_bake_image(), true, "flat");
            return;
        }
        _bake_rt->bind();
        _bake_rt->clear({0, 0, 0, 0});
        QuadNode q("Bake", "table_bake");
        q.set_opaque(true);
        q.set_rect({0, 0, static_cast<float>(BAKE_W), static_cast<float>(BAKE_H)});
        q.set_param("tex_size", Vec2f{static_cast<float>(BAKE_W), static_cast<float>(BAKE_H)});
        // Two identity transforms make the quad's units the target's pixels, so it fills the
        // target exactly.
        _gl->draw_quad(q, Transform2D{}, Transform2D{},
                       {static_cast<float>(BAKE_W), static_cast<float>(BAKE_H)});
        _bake_state = 1;
        // Reading at once could make the CPU wait for the GPU. The counter grows with each later
        // call of this function, and the second such call reads the picture.
        _bake_frames = 0;
        return;
    }
    // Read back once two more frames have been drawn.
    if (++_bake_frames < 2) return;
    Image img = _bake_rt->read_pixels();
    if (img.empty()) {
        std::printf("[테이블] 표 그림을 읽지 못해 단색으로 대신해요\n");
        _finish_bake(_flat_bake_image(), true, "flat");
        return;
    }
    _finish_bake(std::move(img), false, "RGBA8");
}

bool TableView::_render_targets() {
    _frames_without_gl = 0;
    if (!_ensure_gl()) {
        // Ends the bake even without a renderer, so that code waiting for is_baked or the signal
        // goes on.
        if (!is_baked) _finish_bake(_flat_bake_image(), true, "flat");
        return false;
    }
    _bake_step();
    _make_baked_texture();  // a table baked flat before GL was there gets its texture now
    // False means that there is nothing to compose; draw and render_gl then stop before the post
    // pass.
    if (!_ensure_targets()) return false;
    _gl->reset_stats();
    const Vec2f tpx{static_cast<float>(scene_vp.rt->width()), static_cast<float>(scene_vp.rt->height())};
    if (scene_vp.active) {
        scene_vp.cam = cam;
        // False from the cached path means that it has not touched the scene target, and the whole
        // world is drawn here instead.
        if (!_draw_scene_cached(tpx)) {
            scene_vp.rt->bind();
            // The opaque floor covers every view the camera can take; without it the target is cleared.
            if (!floor->visible()) {
                glClearColor(0, 0, 0, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            _gl->draw_world(*world, cam, tpx);
        }
    }
    const int* mag_on = post.param<int>("mag_on");
    // The lens is redrawn in full, without a cache, and only while the post pass is going to show
    // it.
    if (mag_vp.active && mag_on && *mag_on) {
        mag_vp.cam = mag_cam;
        mag_vp.rt->bind();
        if (!floor->visible()) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        const float m = static_cast<float>(mag_vp.rt->width());
        _gl->draw_world(*world, mag_cam, {m, m});
    }
    // Set at each drawing, because _ensure_targets may have replaced a target and the old texture
    // pointer would then dangle.
    post.set_param("scene_tex", static_cast<const Texture2D*>(&scene_vp.rt->texture()));
    post.set_param("mag_tex", static_cast<const Texture2D*>(&mag_vp.rt->texture()));
    return true;
}

namespace {
// Exact comparison on purpose: even the smallest camera movement makes the cached pixels wrong.
bool same_xf(const Transform2D& a, const Transform2D& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}
}  // namespace

// Returns true when the scene target is completely up to date, and false when the caller has to
// draw everything.
bool TableView::_draw_scene_cached(Vec2f tpx) {
    // While the camera stands still the floor and the table look the same every frame: they are drawn
    // once into a cache, and each frame only the places where the layers above them were drawn last time
    // are restored from it before those layers are drawn again.
    const bool still = same_xf(cam, _last_cam);
    _last_cam = cam;
    // Caching starts at the second drawing in a row with an unchanged camera, so a moving camera
    // does not pay for a cache it would discard at once.
    _still_frames = still ? _still_frames + 1 : 0;
    const int w = scene_vp.rt->width(), h = scene_vp.rt->height();
    const TexFormat fmt = scene_vp.rt->format();
    if (!cache_static_layers || _still_frames < 2 || !floor->visible() || world->child_count() < 2) {
        // The scene target is about to be drawn without the cache, so _dirty no longer describes
        // it. Dropping the cache forces a full restore when caching starts again.
        _static_ok = false;
        return false;
    }
    const void* key_tex = _baked_tex.get();
    // The scene target's address is compared too: a new target holds none of the earlier picture,
    // so restoring just the dirty places would leave gaps.
    const bool target_changed = !_static_rt || _static_rt->width() != w || _static_rt->height() != h ||
                                _static_rt->format() != fmt || _static_scene != scene_vp.rt.get();
    if (!_static_ok || target_changed || !same_xf(_static_cam, cam) || _static_tex != key_tex ||
        _static_sprite != table_sprite->visible()) {
        if (!_static_rt || _static_rt->width() != w || _static_rt->height() != h ||
            _static_rt->format() != fmt) {
            _static_rt = std::make_unique<RenderTarget>();
            if (!_static_rt->create(w, h, fmt)) {
                _static_rt.reset();
                return false;
            }
        }
        _static_rt->bind();
        // Draws children 0 and 1, floor and table. No clear is needed, since a hidden floor has
        // already returned above.
        _gl->draw_world(*world, cam, tpx, 0, 2);
        _static_ok = true;
        _static_cam = cam;
        _static_tex = key_tex;
        _static_sprite = table_sprite->visible();
        _static_scene = scene_vp.rt.get();
        // After a rebuild the whole target counts as dirty, so the copy below replaces every pixel
        // once.
        _dirty.assign(1, Rect2f{0, 0, static_cast<float>(w), static_cast<float>(h)});
    }
    scene_vp.rt->bind();
    // Wipes last time's balls, cues and shadows. If a ball covered x 100 to 120 and now covers 130
    // to 150, the first strip is restored here, and the second is recorded below for the next
    // drawing.
    for (const Rect2f& r : _dirty) _gl->copy_rect(_static_rt->texture(), r, tpx);
    _gl->record_bounds(true);
    _gl->draw_world(*world, cam, tpx, 2);
    _dirty = _gl->drawn_bounds();
    _gl->record_bounds(false);
    return true;
}

void TableView::_draw_post(const Transform2D& to_px, Vec2f target_px, bool flip) {
    post.set_opaque(true);
    // post is a member shared with _sync_post and the snapshot. Its rect and shader are changed
    // for the smaller passes and put back at the end.
    const Rect2f full = post.rect();
    post.set_shader("post");
    _gl->draw_quad(post, Transform2D{}, to_px, target_px, flip);
    if (_aim_on && (aim_line || aim_lines) && _gl->has("post#lines")) {
        // The aim lines over their bounding box.
        Vec2f lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const Vec2f& m : {_aim.cb, _aim.gh, _aim.ob, _aim.ob_end, _aim.tg_end}) {
            const Vec2f q = mp_to_view(m);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        // The margin holds the ghost ball's radius and 6 units more. Points from x = 200 to 500
        // with a radius of 12 give e = 18, so the box starts at 182 and is 336 wide.
        const float e = BALL_R * _zoom_px() / px_scale + 6.0f;
        post.set_rect(
            Rect2f{lo.x - e, lo.y - e, hi.x - lo.x + 2 * e, hi.y - lo.y + 2 * e}.intersection(full));
        post.set_shader("post#lines");
        // The box is cut to the view, so aim lines wholly outside leave nothing to draw.
        if (post.rect().w > 0 && post.rect().h > 0)
            _gl->draw_quad(post, Transform2D{}, to_px, target_px, flip);
    }
    const int* mag_on = post.param<int>("mag_on");
    if (mag_on && *mag_on && _gl->has("post#lens")) {
        // The lens and its drop shadow over their own square.
        const Vec2f c = *post.param<Vec2f>("mag_center");
        // mag_center may be dereferenced because _sync_post turns mag_on on only while aiming, and
        // then sets the centre in the same call. The extra 14 units make room for the shadow.
        const float e = MAG_RADIUS + 14.0f;
        post.set_rect(Rect2f{c.x - e, c.y - e, 2 * e, 2 * e}.intersection(full));
        post.set_shader("post#lens");
        if (post.rect().w > 0 && post.rect().h > 0)
            _gl->draw_quad(post, Transform2D{}, to_px, target_px, flip);
    }
    post.set_rect(full);
    post.set_shader("post");
}

bool TableView::render_gl() {
    GlStateGuard guard;
    // Comes before _post_rt is bound, because it binds targets of its own. It draws at each call,
    // without asking targets_current.
    if (!_render_targets()) return false;
    const int w = target_w(), h = target_h();
    if (!_post_rt || _post_rt->width() != w || _post_rt->height() != h) {
        _post_rt = std::make_unique<RenderTarget>();
        if (!_post_rt->create(w, h, TexFormat::RGBA8)) {
            _post_rt.reset();
            return false;
        }
    }
    _post_rt->bind();
    // The post quad is in view units, and px_scale turns them into the target's pixels.
    _draw_post(Transform2D::scaling({px_scale, px_scale}), {static_cast<float>(w), static_cast<float>(h)},
               false);
    return gl_check("table view");
}

// Gives an empty image until render_gl has made its target.
Image TableView::read_picture() const { return _post_rt ? _post_rt->read_pixels() : Image{}; }

void TableView::draw(Canvas& canvas) {
    auto* gl = dynamic_cast<GlCanvas*>(&canvas);
    // A canvas without GL draws no table; process then finishes the bake on its own if the
    // platform has no GL.
    if (!gl) return;
    // What the canvas has queued must reach the target first, or it would end up on top of the
    // table instead of beneath it.
    gl->flush();
    GlStateGuard guard;
    // A frame drawn for another reason (the HUD, a caret) composes the targets as they are.
    if (!targets_current()) {
        // Cleared before the attempt, so a failure halfway leaves the targets marked as out of
        // date.
        _drawn_ok = false;
        if (!_render_targets()) return;
        // Taken after the rendering, which itself changes the snapshot: it sets the texture
        // parameters and may show the table sprite. An earlier snapshot would not match the next
        // one, and the targets would be drawn again for nothing.
        _drawn_state = _picture_state();
        _drawn_ok = true;
        ++_targets_drawn;
    }
    // The post pass goes straight onto the canvas's target, placed by the canvas's transform.
    guard.restore_target();
    // The canvas's own target is bound again by now, since _render_targets leaves an offscreen one
    // bound. The flip is used only when that target is the window.
    _draw_post(canvas.transform(), guard.target_size(), guard.target_is_window());
    gl_check("table view");
}

// ---------------------------------------------------------------- input

void TableView::unhandled_input(InputEvent& ev) {
    const Vec2f p = to_local(ev.pos);
    switch (ev.type) {
        case InputType::MOUSE_BUTTON: {
            if (ev.emulated) return;  // touches arrive as touches
            const bool pans = std::find(mouse_pan_buttons.begin(), mouse_pan_buttons.end(), ev.button) !=
                              mouse_pan_buttons.end();
            // Follows both press and release of a pan button; other buttons leave a running drag
            // alone.
            if (pans) _dragging = ev.pressed;
            break;
        }
        case InputType::MOUSE_WHEEL:
            if (ev.emulated) return;
            // The two factors are inverses, so one step up and one step down at the same point
            // restore the zoom, as long as no limit steps in.
            if (ev.delta.y > 0) zoom_at(p, 1.15f);
            else if (ev.delta.y < 0) zoom_at(p, 1.0f / 1.15f);
            break;
        case InputType::MOUSE_MOTION:
            if (ev.emulated) return;
            if (_dragging) pan_by(ev.rel);
            break;
        case InputType::TOUCH:
            if (ev.pressed) {
                auto it = std::find_if(_touches.begin(), _touches.end(),
                                       [&](const Touch& t) { return t.index == ev.index; });
                // A second press with a known index moves the entry instead of adding another, so
                // one finger never counts as two.
                if (it == _touches.end()) _touches.push_back({ev.index, p});
                else it->pos = p;
            } else {
                _touches.erase(std::remove_if(_touches.begin(), _touches.end(),
                                              [&](const Touch& t) { return t.index == ev.index; }),
                               _touches.end());
            }
            break;
        case InputType::TOUCH_DRAG: {
            auto it = std::find_if(_touches.begin(), _touches.end(),
                                   [&](const Touch& t) { return t.index == ev.index; });
            if (it == _touches.end()) {
                // A drag may come from a finger whose press never reached this handler. Its
                // earlier position is rebuilt from the movement, so this first step already
                // counts.
                _touches.push_back({ev.index, p - ev.rel});
                it = _touches.end() - 1;
            }
            if (_touches.size() >= 2) {
                // The old positions are read before it->pos changes and the new ones after. With
                // fingers at x = 100 and 200 and the second moving to 220, the midpoint goes from
                // 150 to 160, which pans by 10, and the distance from 100 to 120, which zooms by
                // 1.2 around 160. A third finger changes neither.
                const Vec2f a0 = _touches[0].pos, b0 = _touches[1].pos;
                it->pos = p;
                const Vec2f a1 = _touches[0].pos, b1 = _touches[1].pos;
                const Vec2f m1 = (a1 + b1) * 0.5f;
                pan_by(m1 - (a0 + b0) * 0.5f);
                const float d0 = (b0 - a0).length();
                // Fingers that started at most one unit apart only pan; dividing by such a small
                // distance would make the zoom jump.
                if (d0 > 1.0f) zoom_at(m1, (b1 - a1).length() / d0);
            } else {
                it->pos = p;
                if (one_finger_pan) pan_by(ev.rel);
            }
            break;
        }
        case InputType::PINCH: zoom_at(p, ev.factor); break;
        case InputType::PAN: pan_by(ev.delta * -8.0f); break;
        default: break;
    }
}
