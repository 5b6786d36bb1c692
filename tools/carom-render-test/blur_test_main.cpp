// carom-blur-test: five real shots over the 2D table view with the motion blur switchable (B key).
//   carom-blur-test [platform keys] [--blur=0] [--shot_i=N]
//                   [--shot=FILE.png [--t=S] [--frames=N] [--center=X,Y] [--follow=ID] [--zoom=Z]]
#include "tools/carom-render-test/render_scenes.h"
#include "tools/carom-render-test/scene_run.h"

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    return run_render_scene(args, "흐림 시험", [&] { return std::make_unique<BlurTest>(args); });
}
