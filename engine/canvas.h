#pragma once
// 2D drawing. Canvas is the abstract surface the scene tree draws on; coordinates are canvas units under
// the current transform. Two back ends: RecordingCanvas (keeps the commands, for headless tests) and
// GlCanvas (engine/gl_canvas.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geom.h"
#include "engine/transform2d.h"

class Font;

// Anything that can be drawn as an image. The GL back end draws GlTexture / render targets; the recording
// canvas only remembers which texture was used.
class Texture2D {
public:
    virtual ~Texture2D() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual unsigned gl_id() const { return 0; }  // 0 when not a GL texture
    // Texels are premultiplied by alpha (render targets drawn by the GL canvas are).
    virtual bool premultiplied() const { return false; }
};

enum Corner { CORNER_TL = 0, CORNER_TR = 1, CORNER_BR = 2, CORNER_BL = 3 };

// A flat box: optional fill, a border inside the rectangle, a radius per corner, and one soft shadow
// (a glow is a shadow with no offset). A colour with alpha 0 means "none". A box without fill casts its
// shadow only outside its edge (a ring with a glow stays clear inside).
struct BoxStyle {
    Color fill{0, 0, 0, 0};
    Color border{0, 0, 0, 0};
    float border_width = 0;
    float radius[4] = {0, 0, 0, 0};  // CORNER_TL, CORNER_TR, CORNER_BR, CORNER_BL
    bool antialias = true;
    Color shadow{0, 0, 0, 0};
    float shadow_size = 0;      // how far the soft edge spreads beyond the box
    Vec2f shadow_offset{0, 0};  // a glow has (0, 0)

    BoxStyle& set_radius(float r) {
        radius[0] = radius[1] = radius[2] = radius[3] = r;
        return *this;
    }
    BoxStyle& set_radii(float tl, float tr, float br, float bl) {
        radius[0] = tl, radius[1] = tr, radius[2] = br, radius[3] = bl;
        return *this;
    }
    BoxStyle& set_shadow(Color c, float size, Vec2f offset = {0, 0}) {
        shadow = c, shadow_size = size, shadow_offset = offset;
        return *this;
    }
    BoxStyle& set_border(Color c, float width) {
        border = c, border_width = width;
        return *this;
    }
    static BoxStyle filled(Color c, float r = 0) {
        BoxStyle s;
        s.fill = c;
        s.set_radius(r);
        return s;
    }
    static BoxStyle outline(Color c, float width, float r = 0) {
        BoxStyle s;
        s.border = c;
        s.border_width = width;
        s.set_radius(r);
        return s;
    }
    bool has_fill() const { return fill.a > 0; }
    bool has_border() const { return border.a > 0 && border_width > 0; }
    bool has_shadow() const { return shadow.a > 0 && shadow_size > 0; }
    bool operator==(const BoxStyle&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Frame: the platform calls begin before the tree draws and end after. canvas_size in canvas units.
    virtual void begin_frame(Vec2f canvas_size, Color clear = {0, 0, 0, 1});
    virtual void end_frame() {}
    Vec2f canvas_size() const { return _size; }

    // Primitives (local coordinates; the transform, clip and modulate stacks apply).
    virtual void draw_box(Rect2f r, const BoxStyle& style) = 0;
    virtual void draw_circle(Vec2f c, float radius, Color color, bool filled = true, float width = 1,
                             bool antialias = true) = 0;
    // Arc from angle a0 to a1 (radians, clockwise on screen since y points down), stroked.
    virtual void draw_arc(Vec2f c, float radius, float a0, float a1, Color color, float width = 1,
                          bool antialias = true) = 0;
    virtual void draw_line(Vec2f a, Vec2f b, Color color, float width = 1, bool antialias = true) = 0;
    virtual void draw_polyline(const std::vector<Vec2f>& pts, Color color, float width = 1,
                               bool antialias = true, bool closed = false) = 0;
    // Dashes of length dash with gaps of length gap (gap < 0: same as dash), the pattern running on
    // across the corners of a polyline.
    virtual void draw_dashed_polyline(const std::vector<Vec2f>& pts, Color color, float width = 1,
                                      float dash = 8, float gap = -1, bool antialias = true) = 0;
    // Filled simple polygon, convex or concave (either winding).
    virtual void draw_polygon(const std::vector<Vec2f>& pts, Color color, bool antialias = true) = 0;
    // Filled polygon with a colour per vertex (same count as pts).
    virtual void draw_polygon_colors(const std::vector<Vec2f>& pts, const std::vector<Color>& colors) = 0;
    // Raw triangles (three vertices each); colors may hold one colour or one per vertex; uvs empty unless
    // textured.
    virtual void draw_triangles(const std::vector<Vec2f>& verts, const std::vector<Color>& colors,
                                const std::vector<Vec2f>& uvs = {}, const Texture2D* tex = nullptr) = 0;
    // Image into dst; src is a sub-rectangle in texture coordinates 0..1.
    virtual void draw_texture_rect(const Texture2D* tex, Rect2f dst, Color tint = {1, 1, 1, 1},
                                   Rect2f src = {0, 0, 1, 1}) = 0;
    virtual void draw_textured_polygon(const Texture2D* tex, const std::vector<Vec2f>& pts,
                                       const std::vector<Vec2f>& uvs, Color tint = {1, 1, 1, 1}) = 0;
    // One line of UTF-8 text, its baseline starting at pos; size in canvas units (the em size). U+2060 is
    // never drawn. Returns the advance width.
    virtual float draw_text(const Font& font, Vec2f pos, std::string_view text, float size, Color color) = 0;

    // Convenience forms.
    void draw_rect(Rect2f r, Color color, bool filled = true, float width = 1);
    void draw_dashed_line(Vec2f a, Vec2f b, Color color, float width = 1, float dash = 8, float gap = -1,
                          bool antialias = true) {
        draw_dashed_polyline({a, b}, color, width, dash, gap, antialias);
    }
    // Text cut with "…" to fit max_width.
    float draw_text_cut(const Font& font, Vec2f pos, std::string_view text, float size, float max_width,
                        Color color);

    // State stacks. push_transform multiplies onto the current transform; push_clip intersects the current
    // clip with the axis-aligned canvas bounds of a local rectangle; push_modulate multiplies the tint.
    void push_transform(const Transform2D& t);
    void pop_transform();
    void push_clip(Rect2f local_rect);
    void pop_clip();
    void push_modulate(Color c);
    void pop_modulate();
    const Transform2D& transform() const { return _xf.back(); }
    // The transform from canvas units to the surface (bottom of the stack).
    const Transform2D& base_transform() const { return _xf.front(); }
    // The current clip in canvas coordinates; has_clip() false means the whole canvas.
    bool has_clip() const { return _clip.size() > 1; }
    Rect2f clip_rect() const { return _clip.back(); }
    Color modulate() const { return _mod.back(); }
    // Multiplies a colour by the current modulate.
    Color tinted(Color c) const;

protected:
    Canvas();
    // Runs just before the clip stack changes (and after a new frame reset it).
    virtual void _on_clip_changed() {}
    // Sets the transform every later push multiplies onto (the platform's canvas-to-pixel mapping).
    void _set_base_transform(const Transform2D& t);

private:
    Vec2f _size{0, 0};
    std::vector<Transform2D> _xf;
    std::vector<Rect2f> _clip;
    std::vector<Color> _mod;
};

// What RecordingCanvas keeps for each call.
enum class DrawOp : std::uint8_t {
    BOX,
    CIRCLE,
    ARC,
    LINE,
    POLYLINE,
    DASHED_POLYLINE,
    POLYGON,
    POLYGON_COLORS,
    TRIANGLES,
    TEXTURE_RECT,
    TEXTURED_POLYGON,
    TEXT,
};

struct DrawCommand {
    DrawOp op = DrawOp::BOX;
    // State at the time of the call.
    Transform2D xform;
    bool clipped = false;
    Rect2f clip{0, 0, 0, 0};
    Color modulate{1, 1, 1, 1};
    // Arguments (only those of op are set).
    Rect2f rect{0, 0, 0, 0};  // BOX, TEXTURE_RECT dst
    BoxStyle box;
    Vec2f center{0, 0};  // CIRCLE, ARC; TEXT position
    float radius = 0, a0 = 0, a1 = 0;
    std::vector<Vec2f> points;  // LINE (2), POLYLINE, POLYGON, TRIANGLES, TEXTURED_POLYGON
    std::vector<Color> colors;
    std::vector<Vec2f> uvs;
    Color color{1, 1, 1, 1};
    float width = 1;
    bool filled = true;
    bool antialias = true;
    bool closed = false;
    float dash = 0, gap = 0;
    const Texture2D* texture = nullptr;
    Rect2f src{0, 0, 1, 1};
    const Font* font = nullptr;
    std::string text;
    float font_size = 0;
    float advance = 0;  // TEXT: the measured width

    bool operator==(const DrawCommand&) const = default;

    // The command's colour after the modulate in effect (fill for boxes).
    Color final_color() const;
    // Bounds in canvas coordinates (rect / circle / points / text box), before clipping.
    Rect2f canvas_bounds() const;
};

class RecordingCanvas : public Canvas {
public:
    RecordingCanvas() = default;
    void begin_frame(Vec2f canvas_size, Color clear = {0, 0, 0, 1}) override;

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

    const std::vector<DrawCommand>& commands() const { return _cmds; }
    void clear() { _cmds.clear(); }
    int count(DrawOp op) const;
    // Commands of one kind, in call order.
    std::vector<const DrawCommand*> of(DrawOp op) const;
    // First TEXT command whose text equals (or, when !exact, contains) s; null if none.
    const DrawCommand* find_text(std::string_view s, bool exact = true) const;
    // Every text drawn, joined by '\n' (handy in failure messages).
    std::string all_text() const;
    // Number of begin_frame calls.
    int frames() const { return _frames; }
    // Whether both hold the same frame: the same canvas size and the same commands in the same order.
    bool same_frame(const RecordingCanvas& o) const {
        return canvas_size() == o.canvas_size() && _cmds == o._cmds;
    }

private:
    DrawCommand& _push(DrawOp op);
    std::vector<DrawCommand> _cmds;
    int _frames = 0;
};
