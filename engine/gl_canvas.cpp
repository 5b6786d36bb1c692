/*
 * Collects 2D drawing into one vertex list and one index list and sends them to OpenGL in a single
 * draw call when the texture or the clip changes or the frame ends. Shapes, strokes and text
 * become triangles in target pixels, and a mode number in the vertices picks the shader branch, so
 * different kinds of drawing can share a batch. Glyphs are rasterised on first use and packed into
 * atlas textures that the text quads sample. The working order is init with a current GL context,
 * then set_target, begin_frame, the drawing calls and end_frame. Colours are premultiplied before
 * they enter the list, and the blend function relies on that.
 */
#include "engine/gl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/font.h"
#include "engine/gl_glyph_atlas.h"
#include "engine/tessellate.h"

namespace {
// Positions arrive in target pixels: with a target 800 wide, x = 200 becomes 200 / 800 * 2 - 1 =
// -0.5. With u_flip at -1, y = 0 lands at +1, the top of the window. Adding 0.5 before the int
// conversion rounds the mode, so a float slightly below 3 still selects 3.
const char* VS = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
layout(location = 4) in vec4 a_p;
layout(location = 5) in vec4 a_q;
layout(location = 6) in vec4 a_bc;
uniform vec2 u_target;
uniform float u_flip;
out vec2 v_uv;
out vec4 v_color;
flat out int v_mode;
flat out vec4 v_p;
flat out vec4 v_q;
flat out vec4 v_bc;
void main() {
    vec2 n = a_pos / u_target * 2.0 - 1.0;
    n.y *= u_flip;
    gl_Position = vec4(n, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_mode = int(a_mode + 0.5);
    v_p = a_p;
    v_q = a_q;
    v_bc = a_bc;
}
)";

// Modes: 0 vertex colour, 1 straight-alpha texture, 2 coverage texture (glyphs), 3 rounded box,
// 4 premultiplied texture, 5 soft shadow of a rounded box (p.w 1: hollow, only outside the box).
const char* FS = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
flat in int v_mode;
flat in vec4 v_p;
flat in vec4 v_q;
flat in vec4 v_bc;
uniform sampler2D u_tex;
out vec4 o_color;
float sd_round_box(vec2 p, vec2 b, vec4 r) {
    float rad = (p.x < 0.0) ? ((p.y < 0.0) ? r.x : r.w) : ((p.y < 0.0) ? r.y : r.z);
    vec2 q = abs(p) - b + rad;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rad;
}
float cover(float d, float aa) {
    return aa > 0.0 ? clamp(0.5 - d / aa, 0.0, 1.0) : (d <= 0.0 ? 1.0 : 0.0);
}
void main() {
    if (v_mode == 0) {
        o_color = v_color;
    } else if (v_mode == 1) {
        vec4 t = texture(u_tex, v_uv);
        o_color = vec4(t.rgb * t.a, t.a) * v_color;
    } else if (v_mode == 2) {
        o_color = v_color * texture(u_tex, v_uv).a;
    } else if (v_mode == 4) {
        o_color = texture(u_tex, v_uv) * v_color;
    } else if (v_mode == 3) {
        float d = sd_round_box(v_uv, v_p.xy, v_q);
        vec4 c = v_color;
        if (v_p.z > 0.0) c = mix(v_bc, v_color, cover(d + v_p.z, v_p.w));
        o_color = c * cover(d, v_p.w);
    } else {
        float d = sd_round_box(v_uv, v_p.xy, v_q);
        float s = max(v_p.z, 0.001);
        float a = 1.0 - smoothstep(0.0, s, d);
        // A box without fill casts its shadow or glow outside its edge only.
        if (v_p.w > 0.5) a *= clamp(d + 0.5, 0.0, 1.0);
        o_color = v_color * a;
    }
}
)";

// Half-transparent white (1, 1, 1, 0.5) becomes (0.5, 0.5, 0.5, 0.5). Apply it once, after
// tinting; a second pass would darken the colour.
Color premul(Color c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// When the clip is this big there is no scissor.
bool unbounded(Rect2f r) { return r.w > 1e8f; }
}  // namespace

// ---- glyph atlas ----

void GlyphAtlas::clear() {
    // Map entries hold raw pointers to the page textures, so pages and map must be emptied
    // together.
    _pages.clear();
    _map.clear();
}

// Shelf packing: glyphs go left to right on a shelf, and a new shelf opens below the tallest glyph
// of the last one. After a 10x12 and an 8x15 glyph, x is 11 + 9 = 20, the shelf height is 15 and
// the next shelf starts at y = 16. The spare pixel between neighbours keeps filtered sampling from
// picking up the next glyph. On false, the output arguments are not set.
bool GlyphAtlas::_place(bool color, int w, int h, Page*& page, int& x, int& y) {
    // A glyph larger than a page would fit on no new page either, so it is refused before a
    // texture is created for it.
    if (w > PAGE || h > PAGE) return false;
    for (auto& p : _pages) {
        if (p.color != color) continue;
        // The current shelf is always the last one on its page, so it may grow taller.
        if (p.x + w <= PAGE && p.shelf_y + h <= PAGE) {
            page = &p, x = p.x, y = p.shelf_y;
            p.x += w + 1;
            p.shelf_h = std::max(p.shelf_h, h);
            return true;
        }
        // Opening a shelf gives up whatever width was left on the previous one, since only the
        // last shelf is tracked.
        int ny = p.shelf_y + p.shelf_h + 1;
        if (ny + h <= PAGE) {
            p.shelf_y = ny, p.shelf_h = h, p.x = w + 1;
            page = &p, x = 0, y = ny;
            return true;
        }
    }
    Page np;
    np.color = color;
    np.tex = std::make_unique<GlTexture>();
    // The page starts out zeroed so that the gaps between glyphs are transparent when filtering
    // touches them.
    std::vector<std::uint8_t> zero(static_cast<size_t>(PAGE) * PAGE * (color ? 4 : 1), 0);
    if (!np.tex->create(PAGE, PAGE, color ? TexFormat::RGBA8 : TexFormat::R8, zero.data())) return false;
    np.tex->set_premultiplied(true);
    np.shelf_y = 0, np.shelf_h = h, np.x = w + 1;
    // The page is added only once its texture exists. Growing the vector may move the Page
    // objects, so a Page pointer is good only until the next _place; the texture is held by
    // unique_ptr and keeps its address, which is why cached glyphs point to it and not to the
    // page.
    _pages.push_back(std::move(np));
    page = &_pages.back(), x = 0, y = 0;
    return true;
}

// Returns the cached glyph for this font, face and pixel size, rasterising it at first request. A
// glyph without pixels, such as a space, or one that fails to rasterise or to be placed is cached
// too, with no page, so it is not tried again on every draw.
const AtlasGlyph& GlyphAtlas::get(const Font& font, int face, std::uint32_t glyph, int px) {
    px = std::clamp(px, 1, MAX_PX);
    // Key layout from the low end: 27 bits of glyph index, 9 bits of pixel size, 8 bits of face,
    // then the font id from bit 44 up. Changing one mask means moving the shifts above it, or the
    // fields overlap and glyphs are mixed up.
    std::uint64_t key = (std::uint64_t(font.id()) << 44) ^ (std::uint64_t(face & 0xff) << 36) ^
                        (std::uint64_t(px & 0x1ff) << 27) ^ std::uint64_t(glyph & 0x7ffffff);
    auto it = _map.find(key);
    if (it != _map.end()) return it->second;
    AtlasGlyph g;
    GlyphBitmap bm;
    if (font.rasterize(face, glyph, static_cast<float>(px), bm) && bm.width > 0 && bm.height > 0) {
        int w = bm.width, h = bm.height;
        float left = static_cast<float>(bm.left), top = static_cast<float>(bm.top);
        std::vector<std::uint8_t> pixels;
        int ch = bm.color ? 4 : 1;
        if (bm.scale < 0.999f || bm.scale > 1.001f) {
            // Bitmap strikes (emoji) come at their own size: resample to the requested size by area average.
            int nw = std::max(1, static_cast<int>(std::lround(w * bm.scale)));
            // A 136x128 strike at scale 0.25 becomes 34x32, and each target pixel averages a 4x4
            // source block. The lower bound of 1 keeps very small sizes from vanishing.
            int nh = std::max(1, static_cast<int>(std::lround(h * bm.scale)));
            pixels.assign(static_cast<size_t>(nw) * nh * ch, 0);
            float sx = static_cast<float>(w) / nw, sy = static_cast<float>(h) / nh;
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x) {
                    // The source range for one target pixel. When enlarging, the step is below 1
                    // and the range could be empty, so at least one source pixel is taken: with a
                    // step of 0.5, x = 1 reads only source column 0.
                    int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
                    int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
                    // Rounding in the float steps must not carry the range past the bitmap's last
                    // row or column.
                    x1 = std::min(x1, w), y1 = std::min(y1, h);
                    for (int c = 0; c < ch; ++c) {
                        int sum = 0, n = 0;
                        for (int yy = y0; yy < y1; ++yy)
                            for (int xx = x0; xx < x1; ++xx)
                                sum += bm.pixels[(static_cast<size_t>(yy) * w + xx) * ch + c], ++n;
                        // Colour strikes are premultiplied, so averaging the channels separately
                        // is correct: transparent pixels add no colour at the edges.
                        pixels[(static_cast<size_t>(y) * nw + x) * ch + c] =
                            static_cast<std::uint8_t>(n ? sum / n : 0);
                    }
                }
            // The bearings are in strike pixels as well and must shrink with the bitmap, or the
            // emoji would sit away from the pen.
            left *= bm.scale, top *= bm.scale;
            w = nw, h = nh;
        } else {
            pixels = std::move(bm.pixels);
        }
        Page* page = nullptr;
        int x = 0, y = 0;
        if (_place(bm.color, w, h, page, x, y)) {
            // The upload touches only the area just reserved, so quads already batched from this
            // page still show the right glyphs when they are drawn later.
            page->tex->update(x, y, w, h, pixels.data());
            g.page = page->tex.get();
            g.color = bm.color;
            // Texture coordinates run from the outer edge of the first pixel to the outer edge of
            // the last one, so a quad of w by h pixels maps one texel to one pixel.
            g.u0 = static_cast<float>(x) / PAGE, g.v0 = static_cast<float>(y) / PAGE;
            g.u1 = static_cast<float>(x + w) / PAGE, g.v1 = static_cast<float>(y + h) / PAGE;
            g.w = static_cast<float>(w), g.h = static_cast<float>(h);
            g.left = left, g.top = top;
        }
    }
    return _map.emplace(key, g).first->second;
}

// ---- canvas ----

GlCanvas::GlCanvas() : _atlas(std::make_unique<GlyphAtlas>()) {}

// Has to run while the GL context is still current. Names that are 0 were never generated and are
// skipped.
GlCanvas::~GlCanvas() {
    for (auto& b : _ring) {
        if (b.vbo) glDeleteBuffers(1, &b.vbo);
        if (b.ebo) glDeleteBuffers(1, &b.ebo);
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
    }
}

// Builds the shader, the ring of vertex buffers and the white texture. When this fails, _ok stays
// false and the drawing calls return before touching GL, so callers may go on using the canvas.
bool GlCanvas::init() {
    if (!_prog.build("canvas", VS, FS)) {
        // build() printed the one line; the platform goes on without drawing.
        _ok = false;
        return false;
    }
    const GLsizei stride = sizeof(Vertex);
    for (auto& b : _ring) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ebo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        // The index buffer binding is stored in the bound vertex array, so flush gets it back just
        // by binding the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ebo);
        // Location and component count must match the layout lines of the vertex shader. The
        // offset is a byte position within the bound vertex buffer, passed as a pointer because
        // that is the form GL takes.
        auto attr = [&](GLuint loc, int n, size_t off) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off));
        };
        attr(0, 2, offsetof(Vertex, x));
        attr(1, 2, offsetof(Vertex, u));
        attr(2, 4, offsetof(Vertex, r));
        attr(3, 1, offsetof(Vertex, mode));
        attr(4, 4, offsetof(Vertex, p0));
        attr(5, 4, offsetof(Vertex, q0));
        attr(6, 4, offsetof(Vertex, br));
        glBindVertexArray(0);
    }
    std::uint8_t white[4] = {255, 255, 255, 255};
    // One white pixel that stands in as the bound texture whenever nothing textured is being
    // drawn.
    _white.create(1, 1, TexFormat::RGBA8, white);
    _ok = gl_check("canvas init");
    return _ok;
}

// Draws to the window. Only the choice is recorded here; begin_frame and flush do the binding, so
// the target should be chosen before begin_frame, which clears it.
void GlCanvas::set_target(Vec2f target_px, const ContentMapping& m) {
    _rt = nullptr;
    _target_px = target_px;
    _mapping = m;
    _px_scale = m.scale;
    Transform2D base{m.scale, 0, 0, m.scale, m.offset.x, m.offset.y};
    _set_base_transform(base);
}

// Draws into a render target, which must outlive its use here because only its address is kept.
// Without a mapping, one canvas unit is taken as one pixel of the target.
void GlCanvas::set_target(RenderTarget& rt, const ContentMapping* m) {
    _rt = &rt;
    _target_px = {static_cast<float>(rt.width()), static_cast<float>(rt.height())};
    _mapping = ContentMapping{};
    _mapping.canvas_size = _target_px;
    if (m) _mapping = *m;
    _px_scale = _mapping.scale;
    _set_base_transform(
        Transform2D{_mapping.scale, 0, 0, _mapping.scale, _mapping.offset.x, _mapping.offset.y});
}

// Starts a frame on the chosen target. Vertices left over from before are dropped, not drawn, and
// the statistics restart at zero.
void GlCanvas::begin_frame(Vec2f canvas_size, Color clear) {
    Canvas::begin_frame(canvas_size, clear);
    _verts.clear();
    _idx.clear();
    _stat_calls = _stat_verts = _stat_missing = 0;
    if (!_ok) return;
    if (_rt) _rt->bind();
    else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(_target_px.x), static_cast<GLsizei>(_target_px.y));
    }
    // glClear obeys the scissor, so a clip left enabled would leave part of the target uncleared.
    glDisable(GL_SCISSOR_TEST);
    // The target holds premultiplied colour, so the clear colour has to be premultiplied as well.
    Color c = premul(clear);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    _bound_tex = _white.gl_id();
}

void GlCanvas::end_frame() {
    flush();
    glDisable(GL_SCISSOR_TEST);
}

void GlCanvas::_apply_clip() {
    Rect2f c = clip_rect();
    if (!has_clip() || unbounded(c)) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Rounds outwards so that partly covered pixels stay visible: x = 10.3 with width 5.2 gives 10
    // to 16, a scissor 6 pixels wide. An empty clip ends up with size 0, which draws nothing.
    int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
    int x1 = static_cast<int>(std::ceil(c.x + c.w)), y1 = static_cast<int>(std::ceil(c.y + c.h));
    int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
    // Render targets store the top row first; the window's framebuffer has its origin at the bottom.
    int gy = _rt ? y0 : static_cast<int>(_target_px.y) - y1;
    // In a window 600 high, a clip whose lower edge is at y = 200 starts at 600 - 200 = 400
    // counted from the bottom.
    glScissor(x0, gy, w, h);
}

void GlCanvas::_on_clip_changed() {
    // Called before the clip changes: what was batched under the current clip is drawn with it.
    if (!_verts.empty()) flush();
}

// Draws everything batched and empties the lists. An empty batch returns early, so calling this
// often costs little.
void GlCanvas::flush() {
    if (!_ok || _verts.empty()) return;
    // Others may draw with GL between two flushes (render passes into their own targets): the canvas's own
    // target and state are set again every time.
    if (_rt) _rt->bind();
    else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(_target_px.x), static_cast<GLsizei>(_target_px.y));
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    _prog.use();
    _prog.set("u_target", _target_px);
    // Must agree with the choice in _apply_clip: a render target has canvas y = 0 in its first
    // row, the window has it at the top.
    _prog.set("u_flip", _rt ? 1.0f : -1.0f);
    _prog.set("u_tex", 0);
    _apply_clip();
    glEnable(GL_BLEND);
    // Blending for premultiplied colour: the source is added as it is and the destination is
    // weakened by the source alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _bound_tex ? _bound_tex : _white.gl_id());
    // Taking the next buffer set each time lowers the chance of writing to a buffer the GPU is
    // still reading, which could stall the draw.
    Buffers& b = _ring[_ring_at];
    _ring_at = (_ring_at + 1) % RING;
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    GLsizeiptr vbytes = static_cast<GLsizeiptr>(_verts.size() * sizeof(Vertex));
    GLsizeiptr ibytes = static_cast<GLsizeiptr>(_idx.size() * sizeof(std::uint32_t));
    if (vbytes > b.vbytes) {
        // Storage grows to at least double, so it settles after a few frames: 1200 bytes needed
        // with 1000 present allocates 2000, while 5000 needed allocates 5000. The buffer name
        // stays the same, so the attribute setup from init remains valid.
        b.vbytes = std::max<GLsizeiptr>(vbytes, 2 * b.vbytes);
        glBufferData(GL_ARRAY_BUFFER, b.vbytes, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, _verts.data());
    if (ibytes > b.ibytes) {
        b.ibytes = std::max<GLsizeiptr>(ibytes, 2 * b.ibytes);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, b.ibytes, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, _idx.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_idx.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++_stat_calls;
    _stat_verts += static_cast<int>(_verts.size());
    _verts.clear();
    _idx.clear();
}

// Takes the corners in order around the outline and splits them into triangles a-b-c and a-c-d.
// Indices count from the start of the batch, so _use_texture, which may flush, has to be called
// before this and not between its vertices.
void GlCanvas::_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    auto i = static_cast<std::uint32_t>(_verts.size());
    _verts.push_back(a), _verts.push_back(b), _verts.push_back(c), _verts.push_back(d);
    _idx.insert(_idx.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

// A batch has one texture, so a change draws what is pending first. Passing 0 selects the white
// texture.
void GlCanvas::_use_texture(GLuint tex) {
    if (tex == 0) tex = _white.gl_id();
    if (tex == _bound_tex) return;
    flush();
    _bound_tex = tex;
}

namespace {
// The colour must already be premultiplied. Fields not set here, those for boxes and borders, stay
// zero.
GlCanvas::Vertex vtx(Vec2f p, Vec2f uv, Color c, float mode) {
    GlCanvas::Vertex v{};
    v.x = p.x, v.y = p.y, v.u = uv.x, v.v = uv.y;
    v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
    v.mode = mode;
    return v;
}
}  // namespace

// A box or shadow quad: the SDF is evaluated in box-local pixels around the box centre.
void GlCanvas::_box_quad(Rect2f r, const BoxStyle& s, float expand, Color fill, Color border, float border_w,
                         float feather, Vec2f offset) {
    const Transform2D& t = transform();
    float sc = t.uniform_scale();
    if (sc <= 0) return;
    Rect2f b{r.x + offset.x, r.y + offset.y, r.w, r.h};
    // The margin is one pixel on screen at any zoom: at scale 2 it is 0.5 canvas units.
    float e = expand + 1.0f / sc;  // room for the anti-aliased edge
    Vec2f c = b.center();
    Vec2f lc[4] = {{b.x - e, b.y - e},
                   {b.x + b.w + e, b.y - e},
                   {b.x + b.w + e, b.y + b.h + e},
                   {b.x - e, b.y + b.h + e}};
    // Radii stop at half the shorter side: a 40x20 box asked for radius 15 gets 10. Larger values
    // would break the distance formula in the shader.
    float maxr = std::min(b.w, b.h) * 0.5f;
    float rad[4];
    for (int i = 0; i < 4; ++i) rad[i] = std::clamp(s.radius[i], 0.0f, maxr) * sc;
    Vertex q[4];
    for (int i = 0; i < 4; ++i) {
        // The texture coordinate carries the pixel offset from the box centre. It is measured
        // before rotation, so the distance stays right for a rotated box, and one unit of distance
        // is one pixel of edge softness.
        q[i] = vtx(t.apply(lc[i]), (lc[i] - c) * sc, fill, expand > 0 && border_w < 0 ? 5.0f : 3.0f);
        q[i].p0 = b.w * 0.5f * sc, q[i].p1 = b.h * 0.5f * sc;
        // The meaning depends on the mode: the shadow's soft width for a shadow, the border width
        // for a box. The next field likewise holds the hollow flag for a shadow and the edge
        // softness for a box.
        q[i].p2 = border_w < 0 ? expand * sc : border_w * sc;
        q[i].p3 = feather;
        q[i].q0 = rad[0], q[i].q1 = rad[1], q[i].q2 = rad[2], q[i].q3 = rad[3];
        q[i].br = border.r, q[i].bg = border.g, q[i].bb = border.b, q[i].ba = border.a;
        if (border_w < 0) q[i].mode = 5.0f;
    }
    // No texture is selected here because modes 3 and 5 do not sample one, so boxes join whatever
    // batch is open.
    _quad(q[0], q[1], q[2], q[3]);
}

void GlCanvas::draw_box(Rect2f r, const BoxStyle& s) {
    if (!_ok || r.w <= 0 || r.h <= 0) return;
    if (s.has_shadow()) {
        // Shadow or glow: a soft rounded box behind the body (border_w < 0 marks the shadow mode).
        Color sh = premul(tinted(s.shadow));
        // The last number before the offset is the hollow flag: 1 for a box without fill, so that
        // the shadow does not show through its middle.
        _box_quad(r, s, s.shadow_size, sh, {0, 0, 0, 0}, -1, s.has_fill() ? 0.0f : 1.0f, s.shadow_offset);
    }
    if (!s.has_fill() && !s.has_border()) return;
    Color fill = s.has_fill() ? premul(tinted(s.fill)) : Color{0, 0, 0, 0};
    // Without a border the width is 0 and the shader ignores this colour. With a border but no
    // fill, the inside is transparent and the border fades into it.
    Color border = s.has_border() ? premul(tinted(s.border)) : fill;
    _box_quad(r, s, 0, fill, border, s.has_border() ? s.border_width : 0, s.antialias ? 1.0f : 0.0f, {0, 0});
}

// A circle is a square box whose radius is half its side. An outline grows inwards from the
// radius, so its width is capped at the radius.
void GlCanvas::draw_circle(Vec2f c, float radius, Color color, bool filled, float width, bool aa) {
    if (radius <= 0) return;
    BoxStyle s;
    s.set_radius(radius);
    s.antialias = aa;
    if (filled) s.fill = color;
    else s.set_border(color, std::min(width, radius));
    draw_box({c.x - radius, c.y - radius, radius * 2, radius * 2}, s);
}

void GlCanvas::draw_arc(Vec2f c, float radius, float a0, float a1, Color color, float width, bool aa) {
    auto pts = Tess::arc_points(c, radius, a0, a1, transform().uniform_scale());
    // A sweep of a whole turn is drawn as a closed stroke. Its last point repeats the first and is
    // removed, so the seam gets a proper join instead of two ends.
    bool full = std::fabs(a1 - a0) >= 6.2831853f - 1e-4f;
    if (full) pts.pop_back();
    _stroke(pts, color, width, aa, full);
}

void GlCanvas::draw_line(Vec2f a, Vec2f b, Color color, float width, bool aa) {
    _stroke({a, b}, color, width, aa, false);
}

void GlCanvas::draw_polyline(const std::vector<Vec2f>& pts, Color color, float width, bool aa, bool closed) {
    _stroke(pts, color, width, aa, closed);
}

void GlCanvas::draw_dashed_polyline(const std::vector<Vec2f>& pts, Color color, float width, float dash,
                                    float gap, bool aa) {
    for (auto& d : Tess::dashes(pts, dash, gap)) _stroke(d, color, width, aa, false);
}

// A stroke as a triangle strip in pixels with mitred joins: a solid core and, when anti-aliased, a one-pixel
// feather on each side whose outer edge is transparent.
void GlCanvas::_stroke(const std::vector<Vec2f>& pts_local, Color color, float width, bool aa, bool closed) {
    if (!_ok || pts_local.size() < 2) return;
    const Transform2D& t = transform();
    std::vector<Vec2f> p;
    p.reserve(pts_local.size());
    for (auto& q : pts_local) p.push_back(t.apply(q));
    // Points that coincide would give a segment with no direction, and so no usable normal.
    p = Tess::dedupe(p, 1e-3f);
    if (closed && p.size() > 2 && (p.front() - p.back()).length_squared() < 1e-6f) p.pop_back();
    if (p.size() < 2) return;
    _use_texture(0);
    float wpx = width * t.uniform_scale();
    Color c = premul(tinted(color));
    float core, fea;
    if (aa) {
        // Thin lines keep a one-pixel footprint and fade by their width instead.
        if (wpx < 1.0f) {
            // At 0.4 pixels wide, the colour is scaled by 0.4 and only the two feather strips are
            // drawn, which add up to the same coverage as a true 0.4 pixel line.
            c = Color{c.r * wpx, c.g * wpx, c.b * wpx, c.a * wpx};
            core = 0.0f;
        } else {
            // The feather straddles the real edge: for a 3 pixel line the core reaches 1.0 and the
            // feather ends at 2.0, so half strength falls at 1.5, half the width.
            core = wpx * 0.5f - 0.5f;
        }
        fea = 1.0f;
    } else {
        core = std::max(wpx, 1.0f) * 0.5f;
        fea = 0.0f;
    }
    size_t n = p.size();
    size_t segs = closed ? n : n - 1;
    std::vector<Vec2f> nrm(segs);
    for (size_t i = 0; i < segs; ++i) {
        Vec2f d = (p[(i + 1) % n] - p[i]).normalized();
        nrm[i] = {-d.y, d.x};
    }
    // Miter vector per point (scaled so its projection on each neighbour normal is 1), limited to 4.
    std::vector<Vec2f> mit(n);
    // A closed line wraps round, so its first point joins the last segment; an open line uses the
    // single neighbouring normal at each end.
    for (size_t i = 0; i < n; ++i) {
        Vec2f a, b;
        if (closed) a = nrm[(i + segs - 1) % segs], b = nrm[i % segs];
        else if (i == 0) a = b = nrm[0];
        else if (i == n - 1) a = b = nrm[segs - 1];
        else a = nrm[i - 1], b = nrm[i];
        Vec2f m = (a + b).normalized();
        float dd = m.dot(b);
        // For a right angle dd is 0.707 and the join reaches 1.414 times the half width. At sharp
        // turns, below 0.25, the join would become a long spike, so the plain normal of the
        // following segment is used.
        if (m.length_squared() < 1e-6f || dd < 0.25f) m = b, dd = 1;
        mit[i] = m * (1.0f / dd);
    }
    Color clear{0, 0, 0, 0};
    auto quad = [&](Vec2f a0, Vec2f a1, Vec2f b0, Vec2f b1, Color ca0, Color ca1, Color cb0, Color cb1) {
        _quad(vtx(a0, {0, 0}, ca0, 0), vtx(b0, {0, 0}, cb0, 0), vtx(b1, {0, 0}, cb1, 0),
              vtx(a1, {0, 0}, ca1, 0));
    };
    for (size_t s = 0; s < segs; ++s) {
        size_t i = s, j = (s + 1) % n;
        Vec2f pi = p[i], pj = p[j];
        Vec2f mi = mit[i], mj = mit[j];
        // Open ends get a half-pixel extension along the segment so caps are not cut short by the feather.
        if (!closed && aa) {
            Vec2f d = (pj - pi).normalized();
            if (i == 0) pi = pi - d * 0.5f;
            if (j == n - 1) pj = pj + d * 0.5f;
        }
        // Neighbouring segments use the same join vector at their shared point, so their quads
        // meet without a gap or an overlap, apart from the end extensions. With core 0 the two
        // feather strips touch along the centre line.
        if (core > 0) quad(pi + mi * core, pi - mi * core, pj + mj * core, pj - mj * core, c, c, c, c);
        if (fea > 0) {
            float o = core + fea;
            quad(pi + mi * o, pi + mi * core, pj + mj * o, pj + mj * core, clear, c, clear, c);
            quad(pi - mi * core, pi - mi * o, pj - mj * core, pj - mj * o, c, clear, c, clear);
        }
    }
}

// Expects points already in target pixels and a premultiplied colour, three points per triangle.
void GlCanvas::_fill_triangles(const std::vector<Vec2f>& tris, Color c) {
    _use_texture(0);
    for (auto& p : tris) {
        _idx.push_back(static_cast<std::uint32_t>(_verts.size()));
        _verts.push_back(vtx(p, {0, 0}, c, 0));
    }
}

void GlCanvas::draw_polygon(const std::vector<Vec2f>& pts, Color color, bool aa) {
    if (!_ok || pts.size() < 3) return;
    const Transform2D& t = transform();
    std::vector<Vec2f> p;
    p.reserve(pts.size());
    for (auto& q : pts) p.push_back(t.apply(q));
    p = Tess::dedupe(p, 1e-3f);
    if (p.size() > 3 && (p.front() - p.back()).length_squared() < 1e-6f) p.pop_back();
    auto idx = Tess::triangulate(p);
    if (idx.empty()) return;
    Color c = premul(tinted(color));
    // Must come before base is read, because a flush here empties the vertex list and restarts the
    // indices.
    _use_texture(0);
    // The outline's points are shared by the fill triangles and the feather strip.
    auto base = static_cast<std::uint32_t>(_verts.size());
    for (auto& q : p) _verts.push_back(vtx(q, {0, 0}, c, 0));
    for (int i : idx) _idx.push_back(base + static_cast<std::uint32_t>(i));
    if (!aa) return;
    // Feather: a one-pixel strip outside the outline fading to transparent.
    size_t n = p.size();
    float area = Tess::signed_area(p);
    // For an edge running along (1, 0), the normal is (0, 1), which is the inner side when the
    // area is positive, so it is turned to (0, -1). The wrong sign would lay the feather over the
    // fill.
    float out_sign = area > 0 ? -1.0f : 1.0f;  // the outward side of the edge normal (-d.y, d.x)
    std::vector<Vec2f> nrm(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2f d = (p[(i + 1) % n] - p[i]).normalized();
        nrm[i] = Vec2f{-d.y, d.x} * out_sign;
    }
    Color clear{0, 0, 0, 0};
    auto miter = [&](size_t k) {
        Vec2f a = nrm[(k + n - 1) % n], b = nrm[k];
        Vec2f m = (a + b).normalized();
        float dd = m.dot(b);
        if (m.length_squared() < 1e-6f || dd < 0.25f) return b;
        return m * (1.0f / dd);
    };
    for (size_t i = 0; i < n; ++i) _verts.push_back(vtx(p[i] + miter(i), {0, 0}, clear, 0));
    // Outer ring vertex k sits at base + n + k.
    for (size_t i = 0; i < n; ++i) {
        // With base 10 and four points, the outline is 10 to 13 and the outer ring 14 to 17. The
        // last edge uses a = 13, b = 10, oa = 17 and ob = 14, which closes the strip.
        auto a = base + static_cast<std::uint32_t>(i), b = base + static_cast<std::uint32_t>((i + 1) % n);
        auto oa = a + static_cast<std::uint32_t>(n), ob = b + static_cast<std::uint32_t>(n);
        _idx.insert(_idx.end(), {a, b, ob, a, ob, oa});
    }
}

void GlCanvas::draw_polygon_colors(const std::vector<Vec2f>& pts, const std::vector<Color>& colors) {
    if (!_ok || pts.size() < 3) return;
    const Transform2D& t = transform();
    // Duplicate points are kept here, since removing one would shift every later point to the
    // wrong colour.
    std::vector<Vec2f> p;
    for (auto& q : pts) p.push_back(t.apply(q));
    auto idx = Tess::triangulate(p);
    _use_texture(0);
    auto base = static_cast<std::uint32_t>(_verts.size());
    for (size_t i = 0; i < p.size(); ++i) {
        // When there are fewer colours than points, the last colour covers the rest.
        Color c = colors.empty() ? Color{1, 1, 1, 1} : colors[std::min(i, colors.size() - 1)];
        _verts.push_back(vtx(p[i], {0, 0}, premul(tinted(c)), 0));
    }
    for (int i : idx) _idx.push_back(base + static_cast<std::uint32_t>(i));
}

void GlCanvas::draw_triangles(const std::vector<Vec2f>& verts, const std::vector<Color>& colors,
                              const std::vector<Vec2f>& uvs, const Texture2D* tex) {
    if (!_ok || verts.size() < 3) return;
    const Transform2D& t = transform();
    // Too few texture coordinates turn the draw into plain coloured triangles instead of reading
    // beyond the list.
    bool textured = tex && tex->gl_id() && uvs.size() >= verts.size();
    _use_texture(textured ? tex->gl_id() : 0);
    float mode = textured ? (tex->premultiplied() ? 4.0f : 1.0f) : 0.0f;
    // Leftover vertices that do not fill a triangle are ignored: 7 vertices draw 2 triangles.
    size_t n = verts.size() / 3 * 3;
    for (size_t i = 0; i < n; ++i) {
        Color c = colors.empty() ? Color{1, 1, 1, 1}
                                 : colors[colors.size() == 1 ? 0 : std::min(i, colors.size() - 1)];
        c = tinted(c);
        // Texture modes multiply a premultiplied tint too.
        _idx.push_back(static_cast<std::uint32_t>(_verts.size()));
        _verts.push_back(vtx(t.apply(verts[i]), textured ? uvs[i] : Vec2f{0, 0}, premul(c), mode));
    }
}

// The source rectangle goes to the shader unchanged, so it is in fractions of the texture, with 0
// to 1 covering all of it.
void GlCanvas::draw_texture_rect(const Texture2D* tex, Rect2f dst, Color tint, Rect2f src) {
    if (!tex) return;
    std::vector<Vec2f> v = {{dst.x, dst.y}, {dst.x + dst.w, dst.y},         {dst.x + dst.w, dst.y + dst.h},
                            {dst.x, dst.y}, {dst.x + dst.w, dst.y + dst.h}, {dst.x, dst.y + dst.h}};
    std::vector<Vec2f> uv = {{src.x, src.y}, {src.x + src.w, src.y},         {src.x + src.w, src.y + src.h},
                             {src.x, src.y}, {src.x + src.w, src.y + src.h}, {src.x, src.y + src.h}};
    draw_triangles(v, {tint}, uv, tex);
}

void GlCanvas::draw_textured_polygon(const Texture2D* tex, const std::vector<Vec2f>& pts,
                                     const std::vector<Vec2f>& uvs, Color tint) {
    if (!tex || pts.size() < 3 || uvs.size() < pts.size()) return;
    // Triangulated in canvas units, since draw_triangles applies the transform and the tint
    // itself. The indices pick a point together with its texture coordinate, so the two lists must
    // match in order.
    auto idx = Tess::triangulate(pts);
    std::vector<Vec2f> v, uv;
    for (int i : idx) v.push_back(pts[i]), uv.push_back(uvs[i]);
    draw_triangles(v, {tint}, uv, tex);
}

float GlCanvas::draw_text(const Font& font, Vec2f pos, std::string_view text, float size, Color color) {
    auto glyphs = font.layout(text, size);
    // The width comes from the layout alone, in canvas units, so callers get it even when drawing
    // is off.
    float width = glyphs.empty() ? 0 : glyphs.back().x + glyphs.back().advance;
    if (!_ok || size <= 0) return width;
    const Transform2D& t = transform();
    float sc = t.uniform_scale();
    float want_px = size * sc;
    int px = std::clamp(static_cast<int>(std::lround(want_px)), 1, GlyphAtlas::MAX_PX);
    // At size 14.3 and scale 1, the glyph is rasterised at 14 and k is 14.3 / 14 = 1.021, which is
    // over the 0.02 tolerance and takes the scaled path. At 14.2, k is 1.014 and the glyph is
    // drawn pixel for pixel.
    float k = want_px / px;  // extra scale when the size is beyond the atlas limit or fractional
    bool axis = t.is_axis_aligned();
    Color c = premul(tinted(color));
    // Colour glyphs keep their own colours: from the text colour they take only its alpha, along
    // with the canvas tint.
    Color ctint = premul(tinted(Color{1, 1, 1, color.a}));
    for (auto& g : glyphs) {
        if (g.face < 0) {
            if (!(g.cp == ' ' || g.cp == '\t')) ++_stat_missing;
            continue;
        }
        const AtlasGlyph& ag = _atlas->get(font, g.face, g.glyph, px);
        // Spaces and glyphs that could not be cached have no page; the pen positions come from the
        // layout, so skipping them moves nothing.
        if (!ag.page) continue;
        Vertex q[4];
        Vec2f pen = t.apply({pos.x + g.x, pos.y});
        if (axis && std::fabs(k - 1.0f) < 0.02f) {
            // Whole-pixel placement keeps small text crisp.
            pen = {std::round(pen.x), std::round(pen.y)};
            Vec2f o{pen.x + ag.left, pen.y - ag.top};
            Vec2f pc[4] = {o, {o.x + ag.w, o.y}, {o.x + ag.w, o.y + ag.h}, {o.x, o.y + ag.h}};
            for (int i = 0; i < 4; ++i)
                q[i] = vtx(pc[i], {0, 0}, ag.color ? ctint : c, ag.color ? 4.0f : 2.0f);
        } else {
            // Local glyph box (canvas units) under the full transform.
            float inv = 1.0f / (sc > 0 ? sc : 1) * k;
            Vec2f o{pos.x + g.x + ag.left * inv, pos.y - ag.top * inv};
            Vec2f lc[4] = {
                o, {o.x + ag.w * inv, o.y}, {o.x + ag.w * inv, o.y + ag.h * inv}, {o.x, o.y + ag.h * inv}};
            for (int i = 0; i < 4; ++i)
                q[i] = vtx(t.apply(lc[i]), {0, 0}, ag.color ? ctint : c, ag.color ? 4.0f : 2.0f);
        }
        q[0].u = ag.u0, q[0].v = ag.v0;
        q[1].u = ag.u1, q[1].v = ag.v0;
        q[2].u = ag.u1, q[2].v = ag.v1;
        q[3].u = ag.u0, q[3].v = ag.v1;
        // Runs of glyphs from one page stay in one batch; changing between text and emoji pages
        // starts a new one.
        _use_texture(ag.page->gl_id());
        _quad(q[0], q[1], q[2], q[3]);
    }
    return width;
}
