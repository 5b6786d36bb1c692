#pragma once
// OpenGL 3.3 core textures (through libepoxy). Needs a current GL context for every call but the accessors.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "engine/canvas.h"
#include "engine/image.h"

enum class TexFormat { RGBA8, RGBA16F, R8 };

class GlTexture : public Texture2D {
public:
    GlTexture() = default;
    ~GlTexture() override;
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    GlTexture(GlTexture&& o) noexcept;
    GlTexture& operator=(GlTexture&& o) noexcept;

    // Allocates w x h; data (RGBA8 / R8 bytes, or null) fills it. False when GL refuses.
    bool create(int w, int h, TexFormat fmt = TexFormat::RGBA8, const void* data = nullptr);
    bool create_from_image(const Image& img, bool mipmaps = false);
    // Replaces a sub-rectangle (bytes in the texture's format; RGBA8 or R8 only).
    void update(int x, int y, int w, int h, const void* data);
    void generate_mipmaps();
    void set_filter(bool linear, bool mipmaps = false);
    void set_wrap_repeat(bool repeat);
    void bind(int unit = 0) const;
    void destroy();

    int width() const override { return _w; }
    int height() const override { return _h; }
    unsigned gl_id() const override { return _id; }
    bool premultiplied() const override { return _premul; }
    void set_premultiplied(bool on) { _premul = on; }
    TexFormat format() const { return _fmt; }
    bool valid() const { return _id != 0; }
    bool has_mipmaps() const { return _mips; }

    // Reads the texture back as RGBA8 (needs GL; uses a temporary framebuffer).
    Image read_back() const;

private:
    GLuint _id = 0;
    int _w = 0, _h = 0;
    TexFormat _fmt = TexFormat::RGBA8;
    bool _premul = false;
    bool _mips = false;
};

// Prints one line for the first GL error seen since the last call, tagged with where; true if clean.
bool gl_check(const char* where);
// "OpenGL 4.5 (Core Profile) Mesa ... / llvmpipe" of the current context.
std::string gl_renderer_info();
