// carom-render-test: a toy motion over the 2D table view cycling through the five cue designs.
//   carom-render-test [platform keys] [--loop=N] [--shot=FILE.png [--t=S] [--gallery] [--center=X,Y]
//                     [--follow=0..2] [--zoom=Z]]
#include "tools/carom-render-test/render_scenes.h"
#include "tools/carom-render-test/scene_run.h"

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    return run_render_scene(args, "시험 장면", [&] { return std::make_unique<RenderTest>(args); });
}
