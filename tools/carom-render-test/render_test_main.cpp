// carom-render-test: a toy motion over the 2D table view cycling through the five cue designs.
//   carom-render-test [platform keys] [--loop=N] [--shot=FILE.png [--t=S] [--gallery] [--center=X,Y]
//                     [--follow=0..2] [--zoom=Z]]
#include "engine/core/usage.h"
#include "engine/platform.h"
#include "render/scenes/render_scenes.h"
#include "render/scenes/scene_run.h"

namespace {
const Usage USAGE(
    std::string(
        "사용법: carom-render-test [플랫폼 옵션] [--loop=N]\n"
        "                         [--shot=파일.png [--t=초] [--gallery] [--center=X,Y] [--follow=0..2] "
        "[--zoom=Z]]\n"
        "2D 당구대 위에서 큐 다섯 가지를 돌려 가며 움직여 봐요. --shot 은 한 장을 그려 쓰고 끝내요.\n") +
    PLATFORM_OPTIONS_USAGE);
}  // namespace

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (const int st =
            USAGE.screen(argc, argv, args, {"loop", "shot", "t", "gallery", "center", "follow", "zoom"},
                         PLATFORM_OPTION_KEYS);
        st != Usage::GO_ON)
        return st;
    return run_render_scene(args, "시험 장면", [&] { return std::make_unique<RenderTest>(args); });
}
