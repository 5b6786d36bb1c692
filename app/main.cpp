// The carom program: parses the process arguments, creates the platform and runs the scene tree.
//
//   carom [--headless] [--quit-after-frames=N] [--fixed-step] [--size=WxH] [--no-vsync] [-- user args]
//
// --headless runs without a window (recording canvas, or offscreen GL with --headless-gl); with
// --quit-after-frames the program ends with status 0 after N frames.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/canvas_item.h"
#include "engine/core/args.h"
#include "engine/font.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/screen_shape.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_info.h"

namespace {

// The empty design canvas: the 1920 x 864 design area on the background, with the version text.
class StartCanvas : public CanvasItem {
public:
    StartCanvas() : CanvasItem("StartCanvas") {}
    void ready() override {
        _font = AppFonts::body();
        if (!_font) _font = Font::default_font();
        _text = AppInfo::version_text();
    }
    void draw(Canvas& c) override {
        Vec2f cs = tree()->canvas_size();
        c.draw_rect({0, 0, cs.x, cs.y}, AppColors::BG);
        // The design area sits centred on a canvas widened to the window.
        Vec2f o{(cs.x - ScreenShape::LAND_SIZE.x) * 0.5f, (cs.y - ScreenShape::LAND_SIZE.y) * 0.5f};
        BoxStyle frame = BoxStyle::outline(AppColors::LINE, 2, 0);
        c.draw_box({o.x, o.y, ScreenShape::LAND_SIZE.x, ScreenShape::LAND_SIZE.y}, frame);
        if (_font) {
            float size = 28;
            float w = _font->measure(_text, size);
            c.draw_text(*_font, {o.x + ScreenShape::LAND_SIZE.x - w - 24, o.y + ScreenShape::LAND_SIZE.y - 24}, _text,
                        size, AppColors::MUTED);
        }
    }
    void notification(int what) override {
        if (what == Notify::WM_SIZE_CHANGED) queue_redraw();
    }

private:
    std::shared_ptr<Font> _font;
    std::string _text;
};

// "--key value" for the numeric keys is accepted as well as "--key=value".
std::vector<std::string> normalise(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--quit-after-frames" || a == "--size") && i + 1 < argc && argv[i + 1][0] != '-') {
            out.push_back(a + "=" + argv[++i]);
            continue;
        }
        out.push_back(a);
    }
    return out;
}

bool parse_size(const std::string& s, Vec2f& out) {
    int w = 0, h = 0;
    if (std::sscanf(s.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Args args = Args::from(normalise(argc, argv));
    PlatformOptions opt;
    opt.title = "carom";
    opt.window_size = {1280, 576};
    opt.fixed_step = args.has("fixed-step");
    opt.vsync = !args.has("no-vsync");
    if (args.has("size") && !parse_size(args.get("size"), opt.window_size)) {
        std::printf("[실행] --size 값이 잘못됐어요: %s (예: 1280x576)\n", args.get("size").c_str());
        return 2;
    }
    if (args.has("quit-after-frames")) {
        int n = args.get_int("quit-after-frames", -1);
        if (n < 0) {
            std::printf("[실행] --quit-after-frames 값이 잘못됐어요: %s\n", args.get("quit-after-frames").c_str());
            return 2;
        }
        opt.max_frames = n;
    }
    bool headless = args.has("headless");
    std::unique_ptr<Platform> platform;
    if (headless) {
        opt.gl = args.has("headless-gl");
        platform = std::make_unique<HeadlessPlatform>();
    } else {
        platform = std::make_unique<SdlPlatform>();
    }
    if (!platform->init(opt)) return 1;
    platform->set_fit_policy([](Window& w) { ScreenShape::fit(w); });
    SceneTree tree;
    tree.set_current_scene(std::make_unique<StartCanvas>());
    int code = platform->run(tree);
    platform->shutdown();
    return code;
}
