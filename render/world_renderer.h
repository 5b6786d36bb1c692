#pragma once
// The GL back end of the table view: the table view's shader programs (a shared vertex stage that places a
// quad's rectangle through its node's transform and a camera, and one fragment stage per shader) and the
// drawing of a world of QuadNodes into a render target.
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gl_render_target.h"
#include "engine/gl_shader.h"
#include "engine/gl_texture.h"
#include "engine/transform2d.h"
#include "render/quad_node.h"

class WorldRenderer {
public:
    WorldRenderer() = default;
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // The shared vertex stage: rectangle u_rect of the local frame, u_model local -> world, u_view world ->
    // target pixels (y down), u_target the target's size. Fragment stages get v_world (world position),
    // v_local (local position) and v_uv (0..1 across the rectangle).
    static const char* const VERTEX_SOURCE;

    // Makes the quad buffer; false when GL refuses.
    bool init();
    // Builds a shader from the file at override_path when it exists (else, or when it fails, from
    // builtin). False when no program could be built; each failure printed one line. define, when given,
    // is defined right after the #version line, and the program is kept as program_name (a variant of the
    // same source), else as name.
    bool build(const std::string& name, const std::string& override_path, const std::string& builtin,
               const std::string& define = "", const std::string& program_name = "");
    const ShaderProgram* program(const std::string& name) const;
    bool has(const std::string& name) const;

    // Draws every visible QuadNode below root (in tree order) into the bound target of size target_px,
    // with view mapping world mp to its pixels; with a child range, only root's children [first, end)
    // and their subtrees (end -1: to the last).
    void draw_world(const CanvasItem& root, const Transform2D& view, Vec2f target_px, int first_child = 0,
                    int end_child = -1);
    // Draws one quad with its own shader and parameters; model places its rectangle in the world. flip: the
    // target is the window's framebuffer, whose first row is the bottom one.
    void draw_quad(const QuadNode& q, const Transform2D& model, const Transform2D& view, Vec2f target_px,
                   bool flip = false);
    // Copies rectangle r (target pixels) of src into the bound target of the same size, as a draw (no
    // pipeline stall, unlike a copy call on software renderers).
    void copy_rect(const GlTexture& src, Rect2f r, Vec2f target_px);
    int quads_drawn() const { return _quads; }
    void reset_stats() { _quads = 0; }
    // When on, the target-pixel bounds of every quad drawn are collected (clamped to the target).
    void record_bounds(bool on) {
        _record = on;
        _bounds.clear();
    }
    const std::vector<Rect2f>& drawn_bounds() const { return _bounds; }

private:
    void _draw_tree(const Node& n, const Transform2D& parent, const Transform2D& view, Vec2f target_px);
    void _apply_params(const ShaderProgram& p, const QuadNode& q);
    // Draws the bound quad inside rectangle r (local, mapped by to_px) or in the four strips around it;
    // false when r covers no pixel of the target (nothing drawn).
    bool _scissor_strips(const Transform2D& to_px, Rect2f r, Vec2f target_px, bool inside);
    std::map<std::string, std::unique_ptr<ShaderProgram>> _progs;
    ShaderProgram _copy;
    GLuint _vao = 0, _vbo = 0;
    int _quads = 0;
    bool _record = false;
    std::vector<Rect2f> _bounds;
};

// Saves the GL state the canvas relies on and puts it back when it goes out of scope.
class GlStateGuard {
public:
    GlStateGuard();
    ~GlStateGuard();
    // Binds the saved framebuffer again with its viewport and scissor.
    void restore_target() const;
    bool target_is_window() const { return _fbo == 0; }
    Vec2f target_size() const { return {static_cast<float>(_viewport[2]), static_cast<float>(_viewport[3])}; }

private:
    GLint _fbo = 0, _prog = 0, _vao = 0, _buf = 0, _tex = 0, _active = 0;
    GLint _viewport[4] = {0, 0, 0, 0};
    GLint _scissor_box[4] = {0, 0, 0, 0};
    GLboolean _blend = GL_FALSE, _scissor = GL_FALSE;
    GLint _bsrc_rgb = 0, _bdst_rgb = 0, _bsrc_a = 0, _bdst_a = 0;
};
