/*
 * Wraps a framebuffer object around one texture, so drawing can go off-screen and its result be
 * sampled later or read back. Creation, clearing and read-back save the current framebuffer
 * binding and restore it, so they can run in the middle of other drawing; bind and unbind change
 * it for good. All of it, the destructor included, needs a current GL context.
 */
#include "engine/gl_render_target.h"

#include <cstdio>

RenderTarget::~RenderTarget() { destroy(); }

// Zeroing the handle makes a repeated call harmless and turns valid() false.
void RenderTarget::destroy() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    _fbo = 0;
    _tex.destroy();
}

bool RenderTarget::create(int w, int h, TexFormat fmt) {
    // Releases the earlier framebuffer and texture first, so a second call can resize or change
    // format without leaking.
    destroy();
    if (!_tex.create(w, h, fmt)) return false;
    _tex.set_premultiplied(true);
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _tex.gl_id(), 0);
    GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    if (st != GL_FRAMEBUFFER_COMPLETE) {
        std::printf("[그래픽] 렌더 타깃을 만들 수 없어요 (%dx%d, %s, 0x%04x)\n", w, h,
                    fmt == TexFormat::RGBA16F ? "RGBA16F" : "RGBA8", st);
        destroy();
        return false;
    }
    return true;
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glViewport(0, 0, width(), height());
}

void RenderTarget::unbind() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void RenderTarget::clear(Color c) const {
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glDisable(GL_SCISSOR_TEST);
    // Multiplied by alpha to match the premultiplied texture: (1, 0.5, 0, 0.5) clears to (0.5,
    // 0.25, 0, 0.5). The scissor test stays off afterwards.
    glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
}

Image RenderTarget::read_pixels() const {
    if (!_fbo) return {};
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    Image img(width(), height());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, img.data().data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    return img;
}

std::vector<float> RenderTarget::read_pixels_float() const {
    std::vector<float> out;
    if (!_fbo) return out;
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    // Four floats per pixel, so 2 x 3 gives 24; the cast widens the product before it can overflow
    // int.
    out.resize(static_cast<size_t>(width()) * height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width(), height(), GL_RGBA, GL_FLOAT, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    return out;
}
