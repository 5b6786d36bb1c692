/*
 * Draws a tree of quads into the bound GL target, each with the shader program it names, and keeps
 * the programs, the shared unit square and a plain copy shader needed for that. init must come
 * first, then build for each program; a quad whose program is absent is passed over. Tree drawing
 * walks parents before children, multiplies their transforms and hands each quad on to be drawn,
 * whole or in scissored parts that save blending and hidden pixels. Drawing changes GL state
 * freely, so a guard object can save the surrounding state and put it back when its scope ends.
 */
#include "render/world_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

// Takes a corner of the unit square through the quad's rectangle, the model and the view to target
// pixels, then to clip space. In a target 960 wide, pixel x = 480 becomes 0. Pixel y = 0 becomes
// -1, the first stored row, unless u_flip turns it over.
const char* const WorldRenderer::VERTEX_SOURCE = R"glsl(#version 330 core
layout(location = 0) in vec2 a_corner;
uniform vec4 u_rect;
uniform mat3 u_model;
uniform mat3 u_view;
uniform vec2 u_target;
uniform float u_flip;  // 1 when the target is the window's framebuffer (bottom row first)
out vec2 v_world;
out vec2 v_local;
out vec2 v_uv;
void main() {
    vec2 local = u_rect.xy + a_corner * u_rect.zw;
    vec2 w = (u_model * vec3(local, 1.0)).xy;
    vec2 px = (u_view * vec3(w, 1.0)).xy;
    // Targets keep their top row first: pixel y = 0 is the first row.
    vec2 n = px / u_target * 2.0 - 1.0;
    if (u_flip > 0.5) n.y = -n.y;
    gl_Position = vec4(n, 0.0, 1.0);
    v_world = w;
    v_local = local;
    v_uv = a_corner;
}
)glsl";

// The programs are released here by hand, together with the buffers, so the GL context must still
// be current when the renderer is destroyed.
WorldRenderer::~WorldRenderer() {
    _progs.clear();
    _copy.destroy();
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

namespace {
// texelFetch reads the texel with the same integer position as the pixel being written, so nothing
// is filtered or scaled and source and target must share one pixel layout.
const char* const COPY_FRAGMENT = R"glsl(#version 330 core
uniform sampler2D u_src;
out vec4 o_color;
void main() {
    o_color = texelFetch(u_src, ivec2(gl_FragCoord.xy), 0);
}
)glsl";
}  // namespace

bool WorldRenderer::init() {
    // A second call does nothing, so init may be called before each use.
    if (_vao) return true;
    // Two triangles that share the diagonal from (0, 0) to (1, 1), six corners in all.
    const float corners[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The vertex array records the buffer bound at this moment, so later draws need to bind just
    // _vao.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    // A copy shader that fails does not make init fail; copy_rect checks it and then draws
    // nothing.
    _copy.build("copy", VERTEX_SOURCE, COPY_FRAGMENT);
    return _vao != 0 && _vbo != 0;
}

// Copies r to the same place in the bound target. Blending and the scissor test are left off
// afterwards.
void WorldRenderer::copy_rect(const GlTexture& src, Rect2f r, Vec2f target_px) {
    if (!_copy.valid() || r.w <= 0 || r.h <= 0) return;
    _copy.use();
    // With blending on, texels that are not opaque would mix with the target instead of replacing
    // it.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    _copy.set("u_rect", Color{r.x, r.y, r.w, r.h});
    _copy.set("u_model", Transform2D{});
    _copy.set("u_view", Transform2D{});
    _copy.set("u_target", target_px);
    _copy.set("u_flip", 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src.gl_id());
    _copy.set("u_src", 0);
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}

namespace {
// The source with "#define <define>" put right after its #version line.
std::string with_define(const std::string& src, const std::string& define) {
    if (define.empty()) return src;
    const std::size_t v = src.find("#version");
    const std::size_t eol = v == std::string::npos ? std::string::npos : src.find('\n', v);
    // Without a complete #version line the define simply goes in front.
    if (eol == std::string::npos) return "#define " + define + "\n" + src;
    // GLSL wants #version ahead of other code, so the define follows it: "#version 330 core" is
    // kept as the first line and "#define X" becomes the second.
    return src.substr(0, eol + 1) + "#define " + define + "\n" + src.substr(eol + 1);
}
}  // namespace

// Tries the file first and the built-in source second, with the same define in both. A file that
// cannot be opened is passed over like an empty path.
bool WorldRenderer::build(const std::string& name, const std::string& override_path,
                          const std::string& builtin, const std::string& define,
                          const std::string& program_name) {
    // Compiled in a new object, so when both sources fail, a program already stored under the name
    // stays in use.
    auto p = std::make_unique<ShaderProgram>();
    bool ok = false;
    if (!override_path.empty()) {
        std::ifstream in(override_path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            ok = p->build(name, VERTEX_SOURCE, with_define(ss.str(), define));
        }
    }
    // A file that fails has printed its line; the built-in source takes over.
    if (!ok && !builtin.empty()) ok = p->build(name, VERTEX_SOURCE, with_define(builtin, define));
    if (!ok) return false;
    // A separate program_name lets one shader be stored several times with different defines.
    // Storing under a name already taken destroys the old program, and pointers obtained from
    // program() for it become invalid.
    _progs[program_name.empty() ? name : program_name] = std::move(p);
    return true;
}

const ShaderProgram* WorldRenderer::program(const std::string& name) const {
    auto it = _progs.find(name);
    return it == _progs.end() ? nullptr : it->second.get();
}

bool WorldRenderer::has(const std::string& name) const { return program(name) != nullptr; }

// Draws the children from first_child up to, but not including, end_child; a negative end_child
// means up to the last. Calls with (0, 2) and (2, -1) together draw each visible child once.
void WorldRenderer::draw_world(const CanvasItem& root, const Transform2D& view, Vec2f target_px,
                               int first_child, int end_child) {
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Colour is mixed by source alpha, while alpha adds up as coverage: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. Using the colour factors for alpha would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!root.visible()) return;
    const Transform2D xf = root.local_transform();
    // The full range goes through the root itself, so a quad at the root is drawn here; a partial
    // range draws children only.
    if (first_child <= 0 && end_child < 0) {
        _draw_tree(root, xf, view, target_px);
        return;
    }
    const auto& kids = root.children();
    const int end =
        end_child < 0 ? static_cast<int>(kids.size()) : std::min(end_child, static_cast<int>(kids.size()));
    for (int i = std::max(first_child, 0); i < end; ++i) {
        const Node* c = kids[static_cast<std::size_t>(i)];
        if (!c->visible()) continue;
        // A node that is not a CanvasItem has no transform of its own and passes its parent's on.
        const auto* ci = dynamic_cast<const CanvasItem*>(c);
        _draw_tree(*c, ci ? xf * ci->local_transform() : xf, view, target_px);
    }
}

// xf already includes n's own transform. The node is drawn before its children, so children and
// later siblings come out on top.
void WorldRenderer::_draw_tree(const Node& n, const Transform2D& xf, const Transform2D& view,
                               Vec2f target_px) {
    if (auto* q = dynamic_cast<const QuadNode*>(&n)) draw_quad(*q, xf, view, target_px);
    for (const Node* c : n.children()) {
        // Skipping a hidden node skips everything below it too.
        if (!c->visible()) continue;
        const auto* ci = dynamic_cast<const CanvasItem*>(c);
        _draw_tree(*c, ci ? xf * ci->local_transform() : xf, view, target_px);
    }
}

void WorldRenderer::draw_quad(const QuadNode& q, const Transform2D& model, const Transform2D& view,
                              Vec2f target_px, bool flip) {
    const ShaderProgram* p = program(q.shader());
    const Rect2f r = q.rect();
    if (!p || !p->valid() || r.w <= 0 || r.h <= 0) return;
    p->use();
    if (q.opaque()) glDisable(GL_BLEND);
    else glEnable(GL_BLEND);
    p->set("u_rect", Color{r.x, r.y, r.w, r.h});
    p->set("u_model", model);
    p->set("u_view", view);
    p->set("u_target", target_px);
    p->set("u_flip", flip ? 1.0f : 0.0f);
    _apply_params(*p, q);
    glBindVertexArray(_vao);
    // The model is applied first, then the view.
    const Transform2D to_px = view * model;
    if (_record) {
        Vec2f lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
        // All four corners are needed, because under rotation any of them can be the outermost.
        for (Vec2f c : {r.position(), Vec2f{r.x + r.w, r.y}, r.end(), Vec2f{r.x, r.y + r.h}}) {
            const Vec2f q = to_px.apply(c);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
        }
        // Rounds outwards with one more pixel of margin, then clips to the target. Corners from
        // 10.3 to 20.6 give 9 to 22; a quad wholly outside leaves no area and is not recorded.
        const float x0 = std::max(std::floor(lo.x) - 1, 0.0f), y0 = std::max(std::floor(lo.y) - 1, 0.0f);
        const float x1 = std::min(std::ceil(hi.x) + 1, target_px.x),
                    y1 = std::min(std::ceil(hi.y) + 1, target_px.y);
        if (x1 > x0 && y1 > y0) _bounds.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    // Scissor boxes are upright, and the strips need the first corner to stay at the upper left,
    // so turned or mirrored quads are drawn whole.
    const bool aligned = to_px.is_axis_aligned() && to_px.a > 0 && to_px.d > 0;
    const Rect2f hid = q.hidden_rect(), opq = q.opaque_rect();
    if (aligned && hid.w > 0 && hid.h > 0) {
        // Only around the covered rectangle.
        if (_scissor_strips(to_px, hid, target_px, false)) {
            glBindVertexArray(0);
            // Counts quads and not draw calls, so a quad drawn in strips adds one.
            ++_quads;
            return;
        }
    } else if (aligned && !q.opaque() && opq.w > 0 && opq.h > 0) {
        // Blended around the opaque rectangle, plain inside it.
        if (_scissor_strips(to_px, opq, target_px, false)) {
            // Inside the opaque rectangle blending would give the source colour anyway, so it is
            // turned off to save reading the target.
            glDisable(GL_BLEND);
            _scissor_strips(to_px, opq, target_px, true);
            glEnable(GL_BLEND);
            glBindVertexArray(0);
            ++_quads;
            return;
        }
    }
    // Also reached when _scissor_strips returned false, having drawn nothing.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    ++_quads;
}

// Draws the quad already set up, limited to r or to everything around it. Returns false without
// drawing when r covers no whole pixel of the target.
bool WorldRenderer::_scissor_strips(const Transform2D& to_px, Rect2f r, Vec2f target_px, bool inside) {
    const Vec2f a = to_px.apply(r.position()), b = to_px.apply(r.end());
    const int W = static_cast<int>(target_px.x), H = static_cast<int>(target_px.y);
    // Rounds inwards, so that just pixels wholly within r count as inside: 10.2 to 20.8 gives 11
    // to 20.
    const int x0 = std::clamp(static_cast<int>(std::ceil(a.x)), 0, W),
              y0 = std::clamp(static_cast<int>(std::ceil(a.y)), 0, H);
    const int x1 = std::clamp(static_cast<int>(std::floor(b.x)), 0, W),
              y1 = std::clamp(static_cast<int>(std::floor(b.y)), 0, H);
    if (x1 <= x0 || y1 <= y0) return false;
    glEnable(GL_SCISSOR_TEST);
    // Rows are stored top first, so target pixel y is the scissor's y.
    if (inside) {
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    } else {
        // Full-width strips above and below, then the left and right parts between them. For
        // 20..60 by 10..30 in a 100 x 50 target the areas are 1000, 2000, 400 and 800, which with
        // the inner 800 make 5000. The strips do not overlap, as a pixel covered twice would be
        // blended twice.
        const int strips[4][4] = {
            {0, 0, W, y0}, {0, y1, W, H - y1}, {0, y0, x0, y1 - y0}, {x1, y0, W - x1, y1 - y0}};
        for (const auto& st : strips) {
            // A rectangle that touches the target's edge leaves empty strips; if it fills the
            // target, nothing is drawn and the result is still true.
            if (st[2] <= 0 || st[3] <= 0) continue;
            glScissor(st[0], st[1], st[2], st[3]);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

// The program must already be in use, since glUniform calls write to the current one.
void WorldRenderer::_apply_params(const ShaderProgram& p, const QuadNode& q) {
    int unit = 0;
    for (const auto& [name, v] : q.params()) {
        const GLint loc = p.location(name);
        // A parameter the shader does not use is skipped before it can take up a texture unit.
        if (loc < 0) continue;
        if (auto* f = std::get_if<float>(&v)) glUniform1f(loc, *f);
        else if (auto* i = std::get_if<int>(&v)) glUniform1i(loc, *i);
        else if (auto* v2 = std::get_if<Vec2f>(&v)) glUniform2f(loc, v2->x, v2->y);
        else if (auto* v3 = std::get_if<Vec3f>(&v)) glUniform3f(loc, v3->x, v3->y, v3->z);
        else if (auto* m = std::get_if<Mat3f>(&v)) glUniformMatrix3fv(loc, 1, GL_TRUE, m->m.data());
        else if (auto* t = std::get_if<const Texture2D*>(&v)) {
            glActiveTexture(GL_TEXTURE0 + unit);
            // A null texture binds 0, so the unit does not keep a texture from an earlier quad.
            glBindTexture(GL_TEXTURE_2D, *t ? (*t)->gl_id() : 0);
            glUniform1i(loc, unit);
            ++unit;
        }
    }
    // Other code here binds textures on the assumption that unit 0 is active.
    glActiveTexture(GL_TEXTURE0);
}

GlStateGuard::GlStateGuard() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_fbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &_prog);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_buf);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &_active);
    // The active unit is saved first, because the texture binding can be read only for the unit
    // that is active. Only unit 0's texture is kept.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_tex);
    glGetIntegerv(GL_VIEWPORT, _viewport);
    glGetIntegerv(GL_SCISSOR_BOX, _scissor_box);
    _blend = glIsEnabled(GL_BLEND);
    _scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_BLEND_SRC_RGB, &_bsrc_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &_bdst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &_bsrc_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &_bdst_a);
}

// Puts back the framebuffer, viewport and scissor alone, so the outer target can be drawn to while
// the guard is still alive.
void GlStateGuard::restore_target() const {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_fbo));
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    glScissor(_scissor_box[0], _scissor_box[1], _scissor_box[2], _scissor_box[3]);
    if (_scissor) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
}

GlStateGuard::~GlStateGuard() {
    restore_target();
    glUseProgram(static_cast<GLuint>(_prog));
    glBindVertexArray(static_cast<GLuint>(_vao));
    // The array buffer binding is not part of the vertex array, so it needs restoring separately.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_buf));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_tex));
    // Comes after the texture is bound again, since that has to happen on unit 0.
    glActiveTexture(static_cast<GLenum>(_active));
    if (_blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFuncSeparate(static_cast<GLenum>(_bsrc_rgb), static_cast<GLenum>(_bdst_rgb),
                        static_cast<GLenum>(_bsrc_a), static_cast<GLenum>(_bdst_a));
}
