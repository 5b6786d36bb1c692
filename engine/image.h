#pragma once
// A CPU image (RGBA8 or RGBA float) with PNG writing and reading; no GL needed.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/geom.h"

class Image {
public:
    Image() = default;
    Image(int w, int h, Color fill = {0, 0, 0, 0});
    int width() const { return _w; }
    int height() const { return _h; }
    bool empty() const { return _w <= 0 || _h <= 0; }
    // RGBA8, rows top to bottom.
    std::vector<std::uint8_t>& data() { return _px; }
    const std::vector<std::uint8_t>& data() const { return _px; }
    Color pixel(int x, int y) const;  // out of range: transparent black
    void set_pixel(int x, int y, Color c);
    std::uint32_t pixel_rgba(int x, int y) const;  // 0xRRGGBBAA
    void flip_vertical();
    // PNG through stb_image_write. False and a reason in err (no partial file left) when it cannot be
    // written.
    bool write_png(const std::string& path, std::string* err = nullptr) const;
    static Image from_rgba8(int w, int h, const std::uint8_t* rgba);
    // Reads PNG/JPEG through stb_image; empty image and err on failure.
    static Image load(const std::string& path, std::string* err = nullptr);

private:
    int _w = 0, _h = 0;
    std::vector<std::uint8_t> _px;
};
