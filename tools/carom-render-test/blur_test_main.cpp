// carom-blur-test: five real shots over the 2D table view with the motion blur switchable (B key).
//   carom-blur-test [platform keys] [--blur=0] [--shot_i=N]
//                   [--shot=FILE.png [--t=S] [--frames=N] [--center=X,Y] [--follow=ID] [--zoom=Z]]
#include "engine/core/usage.h"
#include "engine/platform.h"
#include "render/scenes/render_scenes.h"
#include "render/scenes/scene_run.h"

namespace {
const Usage USAGE(
    std::string(
        "사용법: carom-blur-test [플랫폼 옵션] [--blur=0] [--shot_i=N]\n"
        "                       [--shot=파일.png [--t=초] [--frames=N] [--center=X,Y] [--follow=ID] "
        "[--zoom=Z]]\n"
        "실제 샷 다섯 개를 움직임 흐림과 함께 보여요 (B 키로 켜고 끄기). --shot 은 그려 쓰고 끝내요.\n") +
    PLATFORM_OPTIONS_USAGE);
}  // namespace

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (const int st = USAGE.screen(argc, argv, args,
                                    {"blur", "shot_i", "shot", "t", "frames", "center", "follow", "zoom"},
                                    PLATFORM_OPTION_KEYS);
        st != Usage::GO_ON)
        return st;
    return run_render_scene(args, "흐림 시험", [&] { return std::make_unique<BlurTest>(args); });
}
