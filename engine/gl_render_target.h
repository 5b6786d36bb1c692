#pragma once
// Off-screen render target: a framebuffer with one colour texture (RGBA8 or RGBA16F for HDR) that can be
// drawn into, read back, mip-mapped and then drawn as a texture.
#include <vector>

#include "engine/gl_texture.h"

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // False with one line printed when the framebuffer is incomplete (e.g. no float targets); the caller
    // falls back (for instance to RGBA8).
    bool create(int w, int h, TexFormat fmt = TexFormat::RGBA8);
    void destroy();
    bool valid() const { return _fbo != 0; }
    int width() const { return _tex.width(); }
    int height() const { return _tex.height(); }
    TexFormat format() const { return _tex.format(); }

    // Makes it the draw target (viewport set to its size); unbind returns to the default framebuffer.
    void bind() const;
    static void unbind();
    void clear(Color c) const;

    GlTexture& texture() { return _tex; }
    const GlTexture& texture() const { return _tex; }
    void generate_mipmaps() { _tex.generate_mipmaps(); }

    // Read-back, rows top to bottom (premultiplied as drawn). RGBA8 values are clamped for float targets.
    Image read_pixels() const;
    // Float read-back (RGBA, rows top to bottom), any format.
    std::vector<float> read_pixels_float() const;

private:
    GLuint _fbo = 0;
    GlTexture _tex;
};
