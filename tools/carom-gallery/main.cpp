// carom-gallery: shows the UI kit (or, with --widgets, the widget set) in a window, or with
// --shot FILE.png [--size WxH] draws one frame headless and writes it as a PNG at the window size.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/core/usage.h"
#include "engine/image.h"
#include "engine/platform.h"
#include "ui/gallery/gallery_scene.h"
#include "ui/screen_shape.h"
#include "ui/ui_theme.h"

namespace {
// Shows a gallery page in a window, or draws it headless for a few frames and saves the last one
// as a PNG. main first settles the arguments, then picks the platform, attaches the scene tree and
// hands it the page. In a shot, a callback after each drawn frame waits for the last one, reads
// the pixels and leaves any failure in a shared exit code. Primer brings the widgets page into its
// scripted states in the frames before that.
const Usage USAGE(
    "사용법: carom-gallery [--widgets] [--shot=파일.png [--size=WxH]]\n"
    "UI 모양(--widgets 면 위젯 모음)을 창에 보여요. --shot 은 화면 없이 한 장을 그려 PNG로 쓰고 끝내요\n"
    "(크기는 64..8192, 기본 1920x864).\n");

// The fourth field exists only to catch trailing text: "960x600" fills 3 fields, "960x600a" fills
// 4 and is refused. out is left untouched on failure.
bool parse_size(const std::string& s, Vec2f& out) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

// Drives the widgets page's scripted states over the first frames.
class Primer : public Node {
public:
    Primer(Widget* page) : Node("Primer"), _page(page) {}
    // Frame 1 passes between the two stages, so the tree handles the first before the second
    // builds on it.
    void process(double) override {
        if (_frame == 0) GalleryScene::prime_widgets(*tree(), *_page, 0);
        if (_frame == 2) GalleryScene::prime_widgets(*tree(), *_page, 1);
        ++_frame;
    }

private:
    Widget* _page;
    int _frame = 0;
};
}  // namespace

int main(int argc, char** argv) {
    // "--shot FILE.png" and "--size WxH" are also taken with a blank instead of "=".
    std::vector<std::string> items;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A following item that starts with "--" is not taken as the value, so "--shot --widgets"
        // stays two options and the bare --shot is refused below.
        if ((a == "--shot" || a == "--size") && i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
            a += "=" + std::string(argv[++i]);
        items.push_back(a);
    }
    Args args = Args::from(items);
    if (const int st = USAGE.screen(argc, argv, args, {"shot", "size", "widgets"}); st != Usage::GO_ON)
        return st;
    std::string shot = args.get("shot", "");
    bool shooting = args.has("shot");
    // "1" is refused like an empty name, so a picture cannot be called just "1".
    if (shooting && (shot.empty() || shot == "1")) {
        std::printf("[갤러리] --shot 에 PNG 파일 이름을 주세요 (--shot=FILE.png)\n");
        return 2;
    }
    Vec2f size{1920, 864};
    if (args.has("size") && !parse_size(args.get("size", ""), size)) {
        std::printf("[갤러리] 창 크기를 읽지 못했어요: %s (예: --size=1920x864)\n",
                    args.get("size", "").c_str());
        return 2;
    }
    bool widgets = args.has("widgets");

    Platform::end_on_stop_signals();
    UiTheme::install();
    SceneTree tree;
    std::unique_ptr<Platform> platform;
    PlatformOptions opt;
    opt.title = widgets ? "carom-gallery: 위젯" : "carom-gallery";
    // The two default sizes have the same 20:9 shape.
    opt.window_size = shooting ? size : (args.has("size") ? size : Vec2f{1280, 576});
    if (shooting) {
        platform = std::make_unique<HeadlessPlatform>();
        opt.gl = true;
        opt.fixed_step = true;
        // Six frames leave room for Primer's stages at frames 0 and 2 before the picture.
        opt.max_frames = 6;
        Clock::main().set_fixed_step(true);
    } else {
        platform = std::make_unique<SdlPlatform>();
    }
    if (!platform->init(opt)) {
        std::printf("[갤러리] 화면을 열지 못했어요\n");
        return 1;
    }
    platform->set_fit_policy([](Window& w) { ScreenShape::fit(w); });
    platform->attach(tree);
    auto page = widgets ? GalleryScene::widgets_page() : GalleryScene::kit_page();
    // The tree takes over the page in the next statement, so the raw pointer has to be taken
    // first.
    Widget* page_ptr = page.get();
    tree.set_current_scene(std::move(page));
    if (widgets && shooting) page_ptr->add(std::make_unique<Primer>(page_ptr));

    int code = 0;
    if (shooting) {
        platform->frame_drawn = [&] {
            // With max_frames 6, only the frame at count 5 is saved.
            if (platform->frames_run() != opt.max_frames - 1) return;
            Image img = platform->read_pixels();
            std::string err;
            if (img.empty()) {
                std::printf("[갤러리] 그린 화면을 읽지 못했어요\n");
                code = 1;
            } else if (!img.write_png(shot, &err)) {
                std::printf("[갤러리] PNG를 쓰지 못했어요: %s (%s)\n", shot.c_str(), err.c_str());
                code = 1;
            } else {
                std::printf("[갤러리] %s (%dx%d, %s)\n", shot.c_str(), img.width(), img.height(),
                            platform->renderer_name().c_str());
            }
        };
    }
    int run_code = platform->run(tree);
    platform->shutdown();
    // A failed picture wins over the platform's own result.
    return code != 0 ? code : run_code;
}
