/*
 * Owns one GL 2D texture per object and handles its creation, partial updates, sampling settings
 * and copying back to an Image. create replaces whatever the object held; update, the filter and
 * wrap setters, generate_mipmaps and read_back do nothing useful until it has succeeded, because
 * they return early on a zero id. The methods that change the texture bind it on the currently
 * active unit and leave it bound, so calling code must bind again before drawing. Moving an object
 * transfers the id, which keeps a single owner to delete it.
 */
#include "engine/gl_texture.h"

#include <cstdio>
#include <utility>

namespace {
// Gives the storage format plus the client layout and type that go with it, so create and update
// agree on how bytes are read.
void formats(TexFormat f, GLint& internal, GLenum& fmt, GLenum& type) {
    switch (f) {
        case TexFormat::RGBA16F: internal = GL_RGBA16F, fmt = GL_RGBA, type = GL_FLOAT; break;
        case TexFormat::R8: internal = GL_R8, fmt = GL_RED, type = GL_UNSIGNED_BYTE; break;
        default: internal = GL_RGBA8, fmt = GL_RGBA, type = GL_UNSIGNED_BYTE; break;
    }
}
}  // namespace

bool gl_check(const char* where) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return true;
    std::printf("[그래픽] GL 오류 0x%04x: %s\n", e, where);
    // GL can hold several error flags at once; draining them keeps the next check from reporting
    // old ones.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
}

std::string gl_renderer_info() {
    // glGetString returns null on error, and appending a null pointer to a std::string is
    // undefined, hence the "?" fallbacks.
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("OpenGL ") + (v ? v : "?") + " / " + (r ? r : "?");
}

GlTexture::~GlTexture() { destroy(); }

GlTexture::GlTexture(GlTexture&& o) noexcept { *this = std::move(o); }

GlTexture& GlTexture::operator=(GlTexture&& o) noexcept {
    if (this != &o) {
        destroy();
        // destroy has just set _id to 0, so the swap leaves the source with 0 and its destructor
        // deletes nothing.
        std::swap(_id, o._id);
        _w = o._w, _h = o._h, _fmt = o._fmt, _premul = o._premul, _mips = o._mips;
    }
    return *this;
}

// The format and the premultiplied flag are left alone, so a flag set earlier survives a new
// create.
void GlTexture::destroy() {
    if (_id) glDeleteTextures(1, &_id);
    _id = 0;
    _w = _h = 0;
    _mips = false;
}

bool GlTexture::create(int w, int h, TexFormat f, const void* data) {
    destroy();
    if (w <= 0 || h <= 0) return false;
    // Discards errors from earlier calls, so the check after the upload concerns this texture
    // only.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &_id);
    glBindTexture(GL_TEXTURE_2D, _id);
    GLint internal;
    GLenum fmt, type;
    formats(f, internal, fmt, type);
    // Rows are tightly packed. With GL's default alignment of 4, an R8 row 5 pixels wide would be
    // read as 8 bytes, skewing the picture and running past the data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Float textures take byte data too (GL converts); null data leaves them undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, fmt,
                 data && f == TexFormat::RGBA16F ? GL_UNSIGNED_BYTE : type, data);
    // GL's default minifying filter expects mipmaps; with only level 0 present the texture would
    // be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (f == TexFormat::R8) {
        // Sampled as (1, 1, 1, coverage) so one shader path serves glyph masks.
        GLint sw[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, sw);
    }
    _w = w, _h = h, _fmt = f;
    if (glGetError() != GL_NO_ERROR) {
        std::printf("[그래픽] 텍스처를 만들 수 없어요 (%dx%d)\n", w, h);
        // Also resets the size stored just above, so a failed create reports 0 x 0.
        destroy();
        return false;
    }
    return true;
}

bool GlTexture::create_from_image(const Image& img, bool mipmaps) {
    if (!create(img.width(), img.height(), TexFormat::RGBA8, img.data().data())) return false;
    if (mipmaps) generate_mipmaps();
    return true;
}

// Writes level 0 only, so a mipmapped texture needs generate_mipmaps again before its smaller
// levels show the change. The rectangle must lie inside the texture, or GL raises an error and
// uploads nothing.
void GlTexture::update(int x, int y, int w, int h, const void* data) {
    if (!_id || w <= 0 || h <= 0) return;
    glBindTexture(GL_TEXTURE_2D, _id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint internal;
    GLenum fmt, type;
    formats(_fmt, internal, fmt, type);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, fmt, _fmt == TexFormat::RGBA16F ? GL_UNSIGNED_BYTE : type,
                    data);
}

void GlTexture::generate_mipmaps() {
    if (!_id) return;
    glBindTexture(GL_TEXTURE_2D, _id);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    _mips = true;
}

void GlTexture::set_filter(bool linear, bool mipmaps) {
    if (!_id) return;
    glBindTexture(GL_TEXTURE_2D, _id);
    // Mipmap filters are chosen only if generate_mipmaps has run; asking for them earlier falls
    // back to the plain filter.
    GLint min = linear ? (mipmaps && _mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR)
                       : (mipmaps && _mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
}

void GlTexture::set_wrap_repeat(bool repeat) {
    if (!_id) return;
    glBindTexture(GL_TEXTURE_2D, _id);
    GLint m = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, m);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, m);
}

void GlTexture::bind(int unit) const {
    // The chosen unit stays active, so later binds in this class land on it: unit 2 selects
    // GL_TEXTURE0 + 2.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, _id);
}

// Row 0 of the result is the first row that was uploaded, so an image from create_from_image comes
// back without a flip. If the framebuffer is incomplete, the image keeps its size but stays
// transparent black.
Image GlTexture::read_back() const {
    if (!_id) return {};
    GLint prev = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prev);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _id, 0);
    Image img(_w, _h);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _w, _h, GL_RGBA, GL_UNSIGNED_BYTE, img.data().data());
    }
    // Puts the caller's framebuffer back before the temporary one is deleted, so later drawing
    // goes where it did before.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prev));
    glDeleteFramebuffers(1, &fbo);
    return img;
}
