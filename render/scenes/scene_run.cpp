/*
 * Turns the arguments into a platform, runs one scene on it and returns an exit status: 2 for
 * unusable arguments, 1 when the platform cannot start, otherwise what the run returned.
 */
#include "render/scenes/scene_run.h"

#include <cstdio>
#include <string>

#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "ui/screen_shape.h"
#include "ui/ui_theme.h"

int run_render_scene(const Args& args, const char* title,
                     const std::function<std::unique_ptr<Node>()>& make) {
    PlatformOptions opt;
    opt.title = title;
    opt.window_size = {1280, 576};
    if (!platform_options_from_args(args, "[렌더]", opt)) return 2;
    // Checked before any window opens; an empty value or "1" names no file to write.
    if (args.has("shot") && (args.get("shot").empty() || args.get("shot") == "1")) {
        std::printf("[렌더] --shot=파일.png 로 쓸 곳을 주세요\n");
        return 2;
    }
    Platform::end_on_stop_signals();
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
        // The inner scope destroys the tree and its scene before shutdown(), while the platform
        // they use is still up.
        SceneTree tree;
        tree.set_current_scene(make());
        code = platform->run(tree);
    }
    platform->shutdown();
    return code;
}
