/*
 * Holds pixels as one tightly packed byte array, four bytes per pixel in R, G, B, A order, and
 * moves them to and from image files. Float colours are converted to bytes on the way in, and the
 * pixel accessors check their bounds. load and write_png report failure through their return value
 * and an optional message.
 */
#include "engine/image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace {
// Clamps first, then adds a half so the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and
// 1.5 becomes 255.
std::uint8_t q8(float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Image::Image(int w, int h, Color fill) : _w(std::max(w, 0)), _h(std::max(h, 0)) {
    // The cast makes the product size_t, so large images don't overflow int. Negative sizes were
    // raised to 0 and give an empty buffer.
    _px.resize(static_cast<size_t>(_w) * _h * 4);
    std::uint8_t c[4] = {q8(fill.r), q8(fill.g), q8(fill.b), q8(fill.a)};
    for (size_t i = 0; i < _px.size(); i += 4) std::copy(c, c + 4, _px.begin() + i);
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return {0, 0, 0, 0};
    // Byte offset of the pixel: in an image 10 wide, (3, 2) is at (2 * 10 + 3) * 4 = 92.
    const std::uint8_t* p = &_px[(static_cast<size_t>(y) * _w + x) * 4];
    return Color::rgba8(p[0], p[1], p[2], p[3]);
}

std::uint32_t Image::pixel_rgba(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return 0;
    const std::uint8_t* p = &_px[(static_cast<size_t>(y) * _w + x) * 4];
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void Image::set_pixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    std::uint8_t* p = &_px[(static_cast<size_t>(y) * _w + x) * 4];
    p[0] = q8(c.r), p[1] = q8(c.g), p[2] = q8(c.b), p[3] = q8(c.a);
}

void Image::flip_vertical() {
    size_t row = static_cast<size_t>(_w) * 4;
    // Stops at half the height, since going on would swap the rows back. With 5 rows, 0 and 4 then
    // 1 and 3 change places, and row 2 stays.
    for (int y = 0; y < _h / 2; ++y)
        std::swap_ranges(_px.begin() + y * row, _px.begin() + (y + 1) * row,
                         _px.begin() + (_h - 1 - y) * row);
}

// Copies the pixels, so the caller keeps its buffer, which must hold w * h * 4 bytes.
Image Image::from_rgba8(int w, int h, const std::uint8_t* rgba) {
    Image img;
    img._w = w, img._h = h;
    img._px.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
    return img;
}

bool Image::write_png(const std::string& path, std::string* err) const {
    if (empty()) {
        if (err) *err = "empty image";
        return false;
    }
    // Written to a temporary name beside the target and renamed, so a failed write leaves no partial file.
    std::string tmp = path + ".tmp";
    int ok = stbi_write_png(tmp.c_str(), _w, _h, 4, _px.data(), _w * 4);
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        if (err) *err = "cannot write " + path;
        return false;
    }
    std::error_code ec;
    // The error_code overload reports failure in ec instead of throwing.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        if (err) *err = "cannot write " + path;
        return false;
    }
    return true;
}

Image Image::load(const std::string& path, std::string* err) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, which the w * h * 4 copy below
    // relies on; n receives the file's own count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (err) *err = std::string("cannot read ") + path + ": " + stbi_failure_reason();
        return {};
    }
    Image img = from_rgba8(w, h, data);
    stbi_image_free(data);
    return img;
}
