// carom-player-test: the player figure behind the cue ball over the 2D table view.
//   carom-player-test [platform keys] [--colors=N] [--opacity=X] [--layout=N] [--nocue]
//                     [--shot=FILE.png [--t=S] [--guide] [--focus=table|head|ball] [--zoom=Z]]
#include "tools/carom-player-test/player_test.h"
#include "tools/carom-render-test/scene_run.h"

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    return run_render_scene(args, "치는 사람 시험", [&] { return std::make_unique<PlayerTest>(args); });
}
