/*
 * Keeps the drawing state of a canvas and provides a canvas that records calls instead of painting
 * them. Transform, clip and tint each have a stack whose top entry is already combined with those
 * below it, so drawing reads the top alone and a pop restores the earlier state. The recording
 * canvas copies that state into a command with every draw call, and its queries search the
 * commands of the current frame. begin_frame() must come first: it opens the clip and empties the
 * list.
 */
#include "engine/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/font.h"

// Each stack gets a bottom entry that the pops leave in place, so back() and front() are valid at
// any time. The clip is empty until begin_frame() opens it.
Canvas::Canvas() {
    _xf.push_back({});
    _clip.push_back({0, 0, 0, 0});
    _mod.push_back({1, 1, 1, 1});
}

void Canvas::begin_frame(Vec2f canvas_size, Color) {
    _size = canvas_size;
    // The bottom transform outlives the frame, while entries left by unmatched pushes are dropped.
    Transform2D base = _xf.front();
    _xf.assign(1, base);
    // Spans -1e9 to 1e9 on both axes, which in practice clips nothing.
    _clip.assign(1, Rect2f{-1e9f, -1e9f, 2e9f, 2e9f});
    _mod.assign(1, Color{1, 1, 1, 1});
    _on_clip_changed();
}

// Replaces the bottom entry alone. Transforms already pushed were multiplied with the old base and
// keep it, so set it before any push.
void Canvas::_set_base_transform(const Transform2D& t) { _xf.front() = t; }

void Canvas::draw_rect(Rect2f r, Color color, bool filled, float width) {
    BoxStyle s;
    if (filled) s.fill = color;
    else s.set_border(color, width);
    // Plain rectangles are drawn with hard edges, through the same draw_box() that styled boxes
    // use.
    s.antialias = false;
    draw_box(r, s);
}

float Canvas::draw_text_cut(const Font& font, Vec2f pos, std::string_view text, float size, float max_width,
                            Color color) {
    std::string t = font.cut(text, size, max_width);
    // The returned value is that of the shortened text, not of the full one.
    return draw_text(font, pos, t, size, color);
}

// The product is stored, so undoing it is a plain pop with no inverse needed.
void Canvas::push_transform(const Transform2D& t) { _xf.push_back(_xf.back() * t); }

void Canvas::pop_transform() {
    // A pop without a matching push does nothing, which protects the base transform.
    if (_xf.size() > 1) _xf.pop_back();
}

void Canvas::push_clip(Rect2f r) {
    // Axis-aligned bounds of the rectangle under the current transform (rotated clips are not supported:
    // the bounds are used).
    const Transform2D& t = _xf.back();
    // All four corners are needed, since under a rotation any of them can be the outermost.
    Vec2f p[4] = {t.apply({r.x, r.y}), t.apply({r.x + r.w, r.y}), t.apply({r.x + r.w, r.y + r.h}),
                  t.apply({r.x, r.y + r.h})};
    float x0 = p[0].x, y0 = p[0].y, x1 = x0, y1 = y0;
    for (auto& q : p)
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    Rect2f c{x0, y0, x1 - x0, y1 - y0};
    // The hook runs before the change, so a back end can draw what it batched under the old clip.
    _on_clip_changed();
    // Intersecting with the current clip means that a nested clip can shrink the area but not
    // widen it. The result is in canvas coordinates, so later transforms do not move it.
    _clip.push_back(_clip.back().intersection(c));
}

void Canvas::pop_clip() {
    if (_clip.size() > 1) {
        // As in push_clip(), the hook must see the old clip, so it runs before the pop; with
        // nothing to pop it is not called.
        _on_clip_changed();
        _clip.pop_back();
    }
}

void Canvas::push_modulate(Color c) { _mod.push_back(_mod.back() * c); }

void Canvas::pop_modulate() {
    if (_mod.size() > 1) _mod.pop_back();
}

// For back ends that paint at once. The recorder stores the colour and the tint apart, and
// final_color() joins them later.
Color Canvas::tinted(Color c) const { return c * _mod.back(); }

// ---- recording ----

void RecordingCanvas::begin_frame(Vec2f canvas_size, Color clear) {
    Canvas::begin_frame(canvas_size, clear);
    // Pointers handed out by of() and find_text() for the last frame end here.
    _cmds.clear();
    ++_frames;
}

// Copies the state at the time of the call, so later pushes and pops do not alter a recorded
// command. The reference holds until the next _push(), which may move the whole vector; each
// caller fills its command before drawing again.
DrawCommand& RecordingCanvas::_push(DrawOp op) {
    _cmds.emplace_back();
    DrawCommand& c = _cmds.back();
    c.op = op;
    c.xform = transform();
    c.clipped = has_clip();
    c.clip = clip_rect();
    c.modulate = modulate();
    return c;
}

void RecordingCanvas::draw_box(Rect2f r, const BoxStyle& style) {
    auto& c = _push(DrawOp::BOX);
    c.rect = r;
    c.box = style;
    // The fill is repeated as the command's colour, so final_color() works for boxes as for other
    // shapes.
    c.color = style.fill;
    c.antialias = style.antialias;
}

void RecordingCanvas::draw_circle(Vec2f ctr, float radius, Color color, bool filled, float width, bool aa) {
    auto& c = _push(DrawOp::CIRCLE);
    c.center = ctr;
    c.radius = radius;
    c.color = color;
    c.filled = filled;
    c.width = width;
    c.antialias = aa;
}

void RecordingCanvas::draw_arc(Vec2f ctr, float radius, float a0, float a1, Color color, float width,
                               bool aa) {
    auto& c = _push(DrawOp::ARC);
    c.center = ctr;
    c.radius = radius;
    c.a0 = a0;
    c.a1 = a1;
    c.color = color;
    c.width = width;
    c.antialias = aa;
    c.filled = false;
}

void RecordingCanvas::draw_line(Vec2f a, Vec2f b, Color color, float width, bool aa) {
    auto& c = _push(DrawOp::LINE);
    c.points = {a, b};
    c.color = color;
    c.width = width;
    c.antialias = aa;
}

void RecordingCanvas::draw_polyline(const std::vector<Vec2f>& pts, Color color, float width, bool aa,
                                    bool closed) {
    auto& c = _push(DrawOp::POLYLINE);
    c.points = pts;
    c.color = color;
    c.width = width;
    c.antialias = aa;
    c.closed = closed;
}

void RecordingCanvas::draw_dashed_polyline(const std::vector<Vec2f>& pts, Color color, float width,
                                           float dash, float gap, bool aa) {
    auto& c = _push(DrawOp::DASHED_POLYLINE);
    c.points = pts;
    c.color = color;
    c.width = width;
    c.dash = dash;
    // A negative gap means as long as the dash: dash 6 with gap -1 is recorded as gap 6.
    c.gap = gap < 0 ? dash : gap;
    c.antialias = aa;
}

void RecordingCanvas::draw_polygon(const std::vector<Vec2f>& pts, Color color, bool aa) {
    auto& c = _push(DrawOp::POLYGON);
    c.points = pts;
    c.color = color;
    c.antialias = aa;
}

void RecordingCanvas::draw_polygon_colors(const std::vector<Vec2f>& pts, const std::vector<Color>& colors) {
    auto& c = _push(DrawOp::POLYGON_COLORS);
    c.points = pts;
    c.colors = colors;
    // With a colour per vertex, the first one stands for the command in final_color(); an empty
    // list leaves the default.
    if (!colors.empty()) c.color = colors.front();
}

void RecordingCanvas::draw_triangles(const std::vector<Vec2f>& verts, const std::vector<Color>& colors,
                                     const std::vector<Vec2f>& uvs, const Texture2D* tex) {
    auto& c = _push(DrawOp::TRIANGLES);
    c.points = verts;
    c.colors = colors;
    c.uvs = uvs;
    // The pointer is stored, not the texture, so the texture must still exist when someone follows
    // it through the command.
    c.texture = tex;
    if (!colors.empty()) c.color = colors.front();
}

void RecordingCanvas::draw_texture_rect(const Texture2D* tex, Rect2f dst, Color tint, Rect2f src) {
    auto& c = _push(DrawOp::TEXTURE_RECT);
    c.texture = tex;
    c.rect = dst;
    c.color = tint;
    c.src = src;
}

void RecordingCanvas::draw_textured_polygon(const Texture2D* tex, const std::vector<Vec2f>& pts,
                                            const std::vector<Vec2f>& uvs, Color tint) {
    auto& c = _push(DrawOp::TEXTURED_POLYGON);
    c.texture = tex;
    c.points = pts;
    c.uvs = uvs;
    c.color = tint;
}

float RecordingCanvas::draw_text(const Font& font, Vec2f pos, std::string_view text, float size,
                                 Color color) {
    auto& c = _push(DrawOp::TEXT);
    // The font is held by address and must outlive any use of it through the command.
    c.font = &font;
    c.center = pos;
    // The text is copied because the view may point into a short-lived string, such as the local
    // one in draw_text_cut().
    c.text = std::string(text);
    c.font_size = size;
    c.color = color;
    // The measured width serves twice: the caller gets it back, and canvas_bounds() takes it as
    // the width of the text.
    c.advance = font.measure(text, size);
    return c.advance;
}

int RecordingCanvas::count(DrawOp op) const {
    int n = 0;
    for (auto& c : _cmds) n += c.op == op;
    return n;
}

// The pointers lead into the command list, in drawing order. They are good until the next draw
// call or begin_frame().
std::vector<const DrawCommand*> RecordingCanvas::of(DrawOp op) const {
    std::vector<const DrawCommand*> out;
    for (auto& c : _cmds)
        if (c.op == op) out.push_back(&c);
    return out;
}

// Returns the earliest match, or null when there is none. Without exact, a part of the text is
// enough, so an empty string matches the first text command.
const DrawCommand* RecordingCanvas::find_text(std::string_view s, bool exact) const {
    for (auto& c : _cmds) {
        if (c.op != DrawOp::TEXT) continue;
        if (exact ? c.text == s : c.text.find(s) != std::string::npos) return &c;
    }
    return nullptr;
}

std::string RecordingCanvas::all_text() const {
    std::string out;
    for (auto& c : _cmds) {
        if (c.op != DrawOp::TEXT) continue;
        // The newline goes in before each further text, so the result has none at its end.
        if (!out.empty()) out += '\n';
        out += c.text;
    }
    return out;
}

Color DrawCommand::final_color() const { return color * modulate; }

// Collects the shape's corner points in local coordinates, transforms them, and returns the box
// around the results. Neither the clip nor a line's width is counted.
Rect2f DrawCommand::canvas_bounds() const {
    std::vector<Vec2f> pts;
    switch (op) {
        case DrawOp::BOX:
        case DrawOp::TEXTURE_RECT:
            pts = {{rect.x, rect.y},
                   {rect.x + rect.w, rect.y},
                   {rect.x + rect.w, rect.y + rect.h},
                   {rect.x, rect.y + rect.h}};
            break;
        case DrawOp::CIRCLE:
        case DrawOp::ARC:
            // An arc is given the box of its full circle, whatever its angles: centre (10, 10)
            // with radius 4 spans 6 to 14 on both axes.
            pts = {{center.x - radius, center.y - radius}, {center.x + radius, center.y + radius}};
            break;
        case DrawOp::TEXT:
            // An estimate from the font size, with the position taken as the baseline: size 20 at
            // y = 100 spans 80 to 106.
            pts = {{center.x, center.y - font_size}, {center.x + advance, center.y + font_size * 0.3f}};
            break;
        default: pts = points; break;
    }
    // The first point seeds the minimum and maximum below, so an empty list has to leave here.
    if (pts.empty()) return {};
    Vec2f p0 = xform.apply(pts[0]);
    float x0 = p0.x, y0 = p0.y, x1 = x0, y1 = y0;
    for (auto& p : pts) {
        Vec2f q = xform.apply(p);
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
