// carom-player-test: the player figure behind the cue ball over the 2D table view.
//   carom-player-test [platform keys] [--colors=N] [--opacity=X] [--layout=N] [--nocue]
//                     [--shot=FILE.png [--t=S] [--guide] [--focus=table|head|ball] [--zoom=Z]]
#include "engine/core/usage.h"
#include "engine/platform.h"
#include "render/scenes/scene_run.h"
#include "tools/carom-player-test/player_test.h"

namespace {
const Usage USAGE(
    std::string(
        "사용법: carom-player-test [플랫폼 옵션] [--colors=N] [--opacity=X] [--layout=N] [--nocue]\n"
        "                         [--shot=파일.png [--t=초] [--guide] [--focus=table|head|ball] [--zoom=Z]]\n"
        "치는 사람 모습을 2D 당구대 위 수구 뒤에 그려요. --shot 은 한 장을 그려 쓰고 끝내요.\n") +
    PLATFORM_OPTIONS_USAGE);
}  // namespace

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (const int st = USAGE.screen(
            argc, argv, args, {"colors", "opacity", "layout", "nocue", "shot", "t", "guide", "focus", "zoom"},
            PLATFORM_OPTION_KEYS);
        st != Usage::GO_ON)
        return st;
    return run_render_scene(args, "치는 사람 시험", [&] { return std::make_unique<PlayerTest>(args); });
}
