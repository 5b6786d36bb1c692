/*
 * Opens a windowed or headless platform as the command line asks, runs the one scene that make
 * builds, and returns a process exit code. The options are checked before a platform exists, so a
 * bad value returns 2 without opening a screen. A platform that fails to start returns 1;
 * otherwise the code comes from the run.
 */
#include "tools/carom-render-test/scene_run.h"

#include <cstdio>
#include <string>

#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/screen_shape.h"
#include "ui/ui_theme.h"

int run_render_scene(const Args& args, const char* title, const std::function<std::unique_ptr<Node>()>& make) {
    PlatformOptions opt;
    opt.title = title;
    opt.window_size = {1280, 576};
    opt.fixed_step = args.has("fixed-step");
    if (args.has("size")) {
        int w = 0, h = 0;
        // Both numbers must parse, so 10x gives one conversion and is refused, as is any side
        // outside 16 to 16384.
        if (std::sscanf(args.get("size").c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 16384 ||
            h > 16384) {
            std::printf("[렌더] --size 값이 잘못됐어요: %s (예: 1280x576)\n", args.get("size").c_str());
            return 2;
        }
        opt.window_size = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (args.has("quit-after-frames")) {
        const int n = args.get_int("quit-after-frames", -1);
        if (n < 0) {
            std::printf("[렌더] --quit-after-frames 값이 잘못됐어요: %s\n", args.get("quit-after-frames").c_str());
            return 2;
        }
        opt.max_frames = n;
    }
    if (args.has("shot") && (args.get("shot").empty() || args.get("shot") == "1")) {
        std::printf("[렌더] --shot=파일.png 로 쓸 곳을 주세요\n");
        return 2;
    }
    std::unique_ptr<Platform> platform;
    if (args.has("headless")) {
        opt.gl = args.has("headless-gl");
        platform = std::make_unique<HeadlessPlatform>();
    } else {
        platform = std::make_unique<SdlPlatform>();
    }
    if (!platform->init(opt)) {
        std::printf("[렌더] 화면을 열지 못했어요\n");
        return 1;
    }
    platform->set_fit_policy([](Window& w) { ScreenShape::fit(w); });
    if (opt.fixed_step) Clock::main().set_fixed_step(true);
    UiTheme::install();
    int code = 0;
    {
        // The tree lives in its own block so that the scene is destroyed before the platform shuts
        // down.
        SceneTree tree;
        tree.set_current_scene(make());
        code = platform->run(tree);
    }
    platform->shutdown();
    return code;
}
