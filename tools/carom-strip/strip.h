#pragma once
// Joins image files into one PNG: side by side, or stacked with an output path prefixed "v:", each image
// first cut to the same rectangle unless "full" is given, 8 pixels apart on a dark grey ground. Pixels
// are copied as they are (alpha too), never blended.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/geom.h"
#include "engine/image.h"

class Strip {
public:
    static constexpr int GAP = 8;
    static constexpr Color GROUND{0.1f, 0.1f, 0.1f, 1.0f};

    struct Cut {
        int x = 0, y = 0, w = 0, h = 0;
    };
    // "l,t,w,h" of four whole numbers, the width and height positive; false for anything else.
    static bool parse_cut(const std::string& s, Cut& out);
    // The sub-image, or false when the rectangle reaches outside the image.
    static bool cut(const Image& img, const Cut& c, Image& out);
    static Image join(const std::vector<Image>& images, bool vertical);
    // The whole tool: args are the user arguments (output, "full" or a cut, images...). Prints one line
    // and answers the exit status: 0 written (or the usage printed for "--help" or "-h"), 1 an image could
    // not be read, cut or written, 2 bad arguments (an option ("--" and a name), which the tool has none of,
    // with the usage).
    static int run(const std::vector<std::string>& args, std::FILE* out);
};
