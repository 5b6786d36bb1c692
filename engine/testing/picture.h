#pragma once
// What the tests that draw through the offscreen GL canvas do with the picture they read back: keep it as
// a PNG file when asked to and look at its colours. Set CAROM_TEST_PNG_DIR to a folder to keep them.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/image.h"
#include "engine/platform.h"

namespace engine_testing {

// How far apart two colours are: the sum of the channel differences.
inline float colour_dist(Color a, Color b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The colour at a canvas point (the window is the canvas in these tests).
inline Color pixel_at(const Image& img, Vec2f p) {
    return img.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

// Whether some pixel of the rectangle is within tol of the colour.
inline bool has_colour(const Image& img, Rect2f r, Color c, float tol) {
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
            if (x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
                colour_dist(img.pixel(x, y), c) < tol)
                return true;
    return false;
}

// The picture of the platform's last frame, also written to <name>.png in the folder that
// CAROM_TEST_PNG_DIR names when it is set.
inline Image keep_picture(Platform& platform, const std::string& name) {
    Image img = platform.read_pixels();
    if (const char* d = std::getenv("CAROM_TEST_PNG_DIR"))
        img.write_png(std::string(d) + "/" + name + ".png");
    return img;
}

}  // namespace engine_testing
