/*
 * Turns a list of arguments into one PNG in stages: check the arguments, read the cut rectangle,
 * load and cut each image, join them, write the result. run() drives the stages and is the one
 * place that prints and picks the exit status; the other methods only report through their
 * results. Nothing is written until every image has been loaded and cut, so a bad input leaves an
 * existing output file as it was.
 */
#include "tools/carom-strip/strip.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/paths.h"

// Writes out only on success. A negative left or top parses here, as in "-1,0,20,20", and is
// refused later by cut(), which knows the image size.
bool Strip::parse_cut(const std::string& s, Cut& out) {
    int v[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must end at a comma, the fourth runs to the end of the string.
        // So in "0,0,5,5," the last part is "5,", which fails the digit check below.
        const size_t end = i < 3 ? s.find(',', pos) : s.size();
        if (end == std::string::npos) return false;
        const std::string part = s.substr(pos, end - pos);
        // At most 9 characters keeps the value at 999999999 or less, which fits an int, so stoi
        // below cannot throw for range.
        if (part.empty() || part.size() > 9) return false;
        for (size_t k = 0; k < part.size(); ++k)
            if (!(std::isdigit(static_cast<unsigned char>(part[k])) ||
                  (k == 0 && part[k] == '-' && part.size() > 1)))
                return false;
        v[i] = std::stoi(part);
        pos = end + 1;
    }
    if (v[2] <= 0 || v[3] <= 0) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool Strip::cut(const Image& img, const Cut& c, Image& out) {
    // Compares by subtraction because c.x + c.w could overflow for large values. With an image 100
    // wide, x = 90 and w = 20 give 90 > 80 and are refused; x = 80 still fits.
    if (c.x < 0 || c.y < 0 || c.w <= 0 || c.h <= 0 || c.x > img.width() - c.w || c.y > img.height() - c.h)
        return false;
    std::vector<std::uint8_t> px(static_cast<size_t>(c.w) * c.h * 4);
    for (int y = 0; y < c.h; ++y)
        std::memcpy(&px[static_cast<size_t>(y) * c.w * 4],
                    &img.data()[(static_cast<size_t>(c.y + y) * img.width() + c.x) * 4],
                    static_cast<size_t>(c.w) * 4);
    out = Image::from_rgba8(c.w, c.h, px.data());
    return true;
}

// "along" is the length in the joining direction, "across" the largest size in the other. Images
// of 100x50 and 80x70 side by side give 100 + 80 + 8 = 188 by 70; stacked they give 100 by 128.
Image Strip::join(const std::vector<Image>& images, bool vertical) {
    int along = 0, across = 0;
    for (const Image& im : images) {
        along += vertical ? im.height() : im.width();
        across = std::max(across, vertical ? im.width() : im.height());
    }
    // Without the test an empty list would give a length of -8.
    if (!images.empty()) along += GAP * (static_cast<int>(images.size()) - 1);
    const int w = vertical ? across : along, h = vertical ? along : across;
    Image out(w, h, GROUND);
    int at = 0;
    for (const Image& im : images) {
        const int ox = vertical ? 0 : at, oy = vertical ? at : 0;
        // Copied row by row because the strip's rows are wider than the image's. Whatever no image
        // covers keeps the ground colour from the constructor.
        for (int y = 0; y < im.height(); ++y)
            std::memcpy(&out.data()[(static_cast<size_t>(oy + y) * w + ox) * 4],
                        &im.data()[static_cast<size_t>(y) * im.width() * 4],
                        static_cast<size_t>(im.width()) * 4);
        at += (vertical ? im.height() : im.width()) + GAP;
    }
    return out;
}

int Strip::run(const std::vector<std::string>& args, std::FILE* out) {
    const char* usage = "사용법: carom-strip [v:]출력.png full|왼,위,너비,높이 그림1 [그림2 ...]";
    // Looks at all arguments before the count is checked, so "--help" works alone or after others.
    // The first match from the left decides: an unknown option ahead of "--help" gives status 2.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fprintf(out, "[이미지 띠] %s\n", usage);
            return 0;
        }
        if (a.rfind("--", 0) == 0) {
            std::fprintf(out, "[이미지 띠] 알 수 없는 인자: %s · %s\n", a.c_str(), usage);
            return 2;
        }
    }
    if (args.size() < 3) {
        std::fprintf(out, "[이미지 띠] %s\n", usage);
        return 2;
    }
    std::string path = args[0];
    const bool vertical = path.rfind("v:", 0) == 0;
    if (vertical) path = path.substr(2);
    if (path.empty()) {
        std::fprintf(out, "[이미지 띠] 출력 파일 이름이 비었어요\n");
        return 2;
    }
    const bool full = args[1] == "full";
    Cut c;
    if (!full && !parse_cut(args[1], c)) {
        std::fprintf(out, "[이미지 띠] 자를 영역은 full 또는 왼,위,너비,높이 (정수 넷)로 주세요: %s\n",
                     args[1].c_str());
        return 2;
    }
    std::vector<Image> images;
    for (size_t i = 2; i < args.size(); ++i) {
        std::string err;
        Image img = Image::load(args[i], &err);
        if (img.empty()) {
            std::fprintf(out, "[이미지 띠] 그림을 읽을 수 없어요: %s (%s)\n", args[i].c_str(), err.c_str());
            return 1;
        }
        if (!full) {
            Image part;
            if (!cut(img, c, part)) {
                std::fprintf(out, "[이미지 띠] 자를 영역이 그림(%dx%d) 밖으로 나가요: %s\n", img.width(),
                             img.height(), args[i].c_str());
                return 1;
            }
            img = std::move(part);
        }
        images.push_back(std::move(img));
    }
    const Image strip = join(images, vertical);
    const std::filesystem::path p(path);
    // A bare file name has no parent to create. The result is not looked at here; a directory that
    // could not be made shows up as a failed write below.
    if (p.has_parent_path()) Paths::make_dirs(p.parent_path().string());
    std::string err;
    if (!strip.write_png(path, &err)) {
        std::fprintf(out, "[이미지 띠] PNG를 쓰지 못했어요: %s (%s)\n", path.c_str(), err.c_str());
        return 1;
    }
    std::fprintf(out, "saved %s\n", path.c_str());
    return 0;
}
