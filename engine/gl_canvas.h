#pragma once
// The OpenGL 3.3 canvas: every primitive becomes triangles in one vertex batch, drawn by one shader that
// evaluates a rounded-box signed distance per fragment (boxes, circles, shadows and glows are exact and
// anti-aliased), samples a texture (images, glyph atlas pages) or uses the plain vertex colour (lines with
// feathered edges, polygons). The batch is flushed when the texture or clip changes and at end_frame.
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/canvas.h"
#include "engine/gl_render_target.h"
#include "engine/gl_shader.h"
#include "engine/window.h"

class GlyphAtlas;

class GlCanvas : public Canvas {
public:
    GlCanvas();
    ~GlCanvas() override;

    // Builds the shader and buffers; needs a current GL 3.3 context. False (one line printed) on failure.
    bool init();
    bool valid() const { return _ok; }

    // Draws into the current framebuffer of size target_px, with canvas units mapped by m.
    void set_target(Vec2f target_px, const ContentMapping& m);
    // Draws into a render target: canvas units are its pixels, or mapped by m when given.
    void set_target(RenderTarget& rt, const ContentMapping* m = nullptr);
    void begin_frame(Vec2f canvas_size, Color clear = {0, 0, 0, 1}) override;
    void end_frame() override;
    // Submits what is batched so far (before raw GL drawing by someone else). The next flush binds the
    // canvas's target and state again, so raw drawing in between may leave GL state as it likes.
    void flush();

    void draw_box(Rect2f r, const BoxStyle& style) override;
    void draw_circle(Vec2f c, float radius, Color color, bool filled = true, float width = 1,
                     bool antialias = true) override;
    void draw_arc(Vec2f c, float radius, float a0, float a1, Color color, float width = 1,
                  bool antialias = true) override;
    void draw_line(Vec2f a, Vec2f b, Color color, float width = 1, bool antialias = true) override;
    void draw_polyline(const std::vector<Vec2f>& pts, Color color, float width = 1, bool antialias = true,
                       bool closed = false) override;
    void draw_dashed_polyline(const std::vector<Vec2f>& pts, Color color, float width = 1, float dash = 8,
                              float gap = -1, bool antialias = true) override;
    void draw_polygon(const std::vector<Vec2f>& pts, Color color, bool antialias = true) override;
    void draw_polygon_colors(const std::vector<Vec2f>& pts, const std::vector<Color>& colors) override;
    void draw_triangles(const std::vector<Vec2f>& verts, const std::vector<Color>& colors,
                        const std::vector<Vec2f>& uvs = {}, const Texture2D* tex = nullptr) override;
    void draw_texture_rect(const Texture2D* tex, Rect2f dst, Color tint = {1, 1, 1, 1},
                           Rect2f src = {0, 0, 1, 1}) override;
    void draw_textured_polygon(const Texture2D* tex, const std::vector<Vec2f>& pts,
                               const std::vector<Vec2f>& uvs, Color tint = {1, 1, 1, 1}) override;
    float draw_text(const Font& font, Vec2f pos, std::string_view text, float size, Color color) override;

    // Statistics of the last frame.
    int draw_calls() const { return _stat_calls; }
    int vertices() const { return _stat_verts; }
    // Glyphs drawn with no face in the chain (should stay 0).
    int missing_glyphs() const { return _stat_missing; }
    GlyphAtlas& atlas() { return *_atlas; }

    struct Vertex {
        float x, y;            // target pixels
        float u, v;            // texture coordinates or box-local coordinates
        float r, g, b, a;      // premultiplied colour
        float mode;            // 0 colour, 1 texture, 2 alpha texture (glyphs), 3 rounded box
        float p0, p1, p2, p3;  // box: half size x, y; border width; feather
        float q0, q1, q2, q3;  // box: corner radii tl, tr, br, bl
        float br, bg, bb, ba;  // box: border colour (premultiplied)
    };

protected:
    void _on_clip_changed() override;

private:
    bool _ok = false;
    ShaderProgram _prog;
    // A small ring of vertex/index buffers: each flush uses the next, so the driver never waits for a
    // buffer that a previous draw still reads, and storage is kept between frames (it only grows).
    static constexpr int RING = 4;
    struct Buffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizeiptr vbytes = 0, ibytes = 0;
    };
    Buffers _ring[RING];
    int _ring_at = 0;
    std::vector<Vertex> _verts;
    std::vector<std::uint32_t> _idx;
    GLuint _bound_tex = 0;
    GlTexture _white;
    std::unique_ptr<GlyphAtlas> _atlas;
    Vec2f _target_px{0, 0};
    ContentMapping _mapping;
    RenderTarget* _rt = nullptr;
    float _px_scale = 1;  // target pixels per canvas unit at the base transform
    int _stat_calls = 0, _stat_verts = 0, _stat_missing = 0;

    void _use_texture(GLuint tex);
    // Four corners in order around the quad: two triangles sharing them.
    void _quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    void _apply_clip();
    void _box_quad(Rect2f r, const BoxStyle& s, float expand, Color fill, Color border, float border_w,
                   float feather, Vec2f offset);
    void _stroke(const std::vector<Vec2f>& pts, Color color, float width, bool aa, bool closed);
    void _fill_triangles(const std::vector<Vec2f>& tris_canvas, Color color);
};
