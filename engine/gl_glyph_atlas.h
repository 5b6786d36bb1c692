#pragma once
// Glyph atlas pages filled on demand: a glyph is rasterised the first time a font draws it at a pixel size
// and packed into a shelf of a 1024 x 1024 page (alpha pages for outlines, RGBA pages for colour emoji).
// Needs a current GL context.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/font.h"
#include "engine/gl_texture.h"

struct AtlasGlyph {
    const GlTexture* page = nullptr;  // null: the glyph has no pixels (space) or could not be rasterised
    bool color = false;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float w = 0, h = 0;       // pixels at the requested size
    float left = 0, top = 0;  // pen to the bitmap's top-left, pixels (top upwards)
};

class GlyphAtlas {
public:
    static constexpr int PAGE = 1024;
    // Largest pixel size rasterised; larger text is drawn scaled from this size.
    static constexpr int MAX_PX = 256;

    GlyphAtlas() = default;
    // The glyph at an integer pixel size, rasterising and packing it if new.
    const AtlasGlyph& get(const Font& font, int face, std::uint32_t glyph, int px);
    int page_count() const { return static_cast<int>(_pages.size()); }
    std::size_t glyph_count() const { return _map.size(); }
    void clear();

private:
    struct Page {
        std::unique_ptr<GlTexture> tex;
        bool color = false;
        int shelf_y = 0, shelf_h = 0, x = 0;
    };
    std::vector<Page> _pages;
    std::unordered_map<std::uint64_t, AtlasGlyph> _map;
    bool _place(bool color, int w, int h, Page*& page, int& x, int& y);
};
