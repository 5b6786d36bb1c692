#include "render/world_renderer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

const char* const WorldRenderer::VERTEX_SOURCE = R"glsl(#version 330 core
layout(location = 0) in vec2 a_corner;
uniform vec4 u_rect;
uniform mat3 u_model;
uniform mat3 u_view;
uniform vec2 u_target;
out vec2 v_world;
out vec2 v_local;
out vec2 v_uv;
void main() {
    vec2 local = u_rect.xy + a_corner * u_rect.zw;
    vec2 w = (u_model * vec3(local, 1.0)).xy;
    vec2 px = (u_view * vec3(w, 1.0)).xy;
    // Targets keep their top row first: pixel y = 0 is the first row.
    gl_Position = vec4(px / u_target * 2.0 - 1.0, 0.0, 1.0);
    v_world = w;
    v_local = local;
    v_uv = a_corner;
}
)glsl";

WorldRenderer::~WorldRenderer() {
    _progs.clear();
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

bool WorldRenderer::init() {
    if (_vao) return true;
    const float corners[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    return _vao != 0 && _vbo != 0;
}

bool WorldRenderer::build(const std::string& name, const std::string& override_path, const std::string& builtin) {
    auto p = std::make_unique<ShaderProgram>();
    bool ok = false;
    if (!override_path.empty()) {
        std::ifstream in(override_path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            ok = p->build(name, VERTEX_SOURCE, ss.str());
        }
    }
    // A file that fails has printed its line; the built-in source takes over.
    if (!ok && !builtin.empty()) ok = p->build(name, VERTEX_SOURCE, builtin);
    if (!ok) return false;
    _progs[name] = std::move(p);
    return true;
}

const ShaderProgram* WorldRenderer::program(const std::string& name) const {
    auto it = _progs.find(name);
    return it == _progs.end() ? nullptr : it->second.get();
}

bool WorldRenderer::has(const std::string& name) const { return program(name) != nullptr; }

void WorldRenderer::draw_world(const CanvasItem& root, const Transform2D& view, Vec2f target_px) {
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!root.visible()) return;
    _draw_tree(root, root.local_transform(), view, target_px);
}

void WorldRenderer::_draw_tree(const Node& n, const Transform2D& xf, const Transform2D& view, Vec2f target_px) {
    if (auto* q = dynamic_cast<const QuadNode*>(&n)) draw_quad(*q, xf, view, target_px);
    for (const Node* c : n.children()) {
        if (!c->visible()) continue;
        const auto* ci = dynamic_cast<const CanvasItem*>(c);
        _draw_tree(*c, ci ? xf * ci->local_transform() : xf, view, target_px);
    }
}

void WorldRenderer::draw_quad(const QuadNode& q, const Transform2D& model, const Transform2D& view, Vec2f target_px) {
    const ShaderProgram* p = program(q.shader());
    const Rect2f r = q.rect();
    if (!p || !p->valid() || r.w <= 0 || r.h <= 0) return;
    p->use();
    p->set("u_rect", Color{r.x, r.y, r.w, r.h});
    p->set("u_model", model);
    p->set("u_view", view);
    p->set("u_target", target_px);
    _apply_params(*p, q);
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    ++_quads;
}

void WorldRenderer::_apply_params(const ShaderProgram& p, const QuadNode& q) {
    int unit = 0;
    for (const auto& [name, v] : q.params()) {
        const GLint loc = p.location(name);
        if (loc < 0) continue;
        if (auto* f = std::get_if<float>(&v)) glUniform1f(loc, *f);
        else if (auto* i = std::get_if<int>(&v)) glUniform1i(loc, *i);
        else if (auto* v2 = std::get_if<Vec2f>(&v)) glUniform2f(loc, v2->x, v2->y);
        else if (auto* v3 = std::get_if<Vec3f>(&v)) glUniform3f(loc, v3->x, v3->y, v3->z);
        else if (auto* m = std::get_if<Mat3f>(&v)) glUniformMatrix3fv(loc, 1, GL_TRUE, m->m.data());
        else if (auto* t = std::get_if<const Texture2D*>(&v)) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, *t ? (*t)->gl_id() : 0);
            glUniform1i(loc, unit);
            ++unit;
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

GlStateGuard::GlStateGuard() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_fbo);
    glGetIntegerv(GL_CURRENT_PROGRAM, &_prog);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_buf);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &_active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &_tex);
    glGetIntegerv(GL_VIEWPORT, _viewport);
    _blend = glIsEnabled(GL_BLEND);
    _scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_BLEND_SRC_RGB, &_bsrc_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &_bdst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &_bsrc_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &_bdst_a);
}

GlStateGuard::~GlStateGuard() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_fbo));
    glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
    glUseProgram(static_cast<GLuint>(_prog));
    glBindVertexArray(static_cast<GLuint>(_vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_buf));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_tex));
    glActiveTexture(static_cast<GLenum>(_active));
    if (_blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    if (_scissor) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
    glBlendFuncSeparate(static_cast<GLenum>(_bsrc_rgb), static_cast<GLenum>(_bdst_rgb), static_cast<GLenum>(_bsrc_a),
                        static_cast<GLenum>(_bdst_a));
}
