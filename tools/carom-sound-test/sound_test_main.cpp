// carom-sound-test: the audition bench for the sound effects.
//   carom-sound-test [platform keys] [--auto] [--export=DIR]
// --export writes the twelve synthesized sounds into DIR (created when missing; relative to the working
// directory) without a screen; --auto prints the reference shot's events and sample picks, plays it and
// quits. Exit status 1 when a file could not be written.
#include <cstdio>
#include <vector>

#include "tools/carom-sound-test/scene_main.h"
#include "tools/carom-sound-test/sound_scenes.h"
#include "tools/carom-sound/sound_tool.h"

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (args.has("export")) {
        const std::string dir = args.get("export");
        if (dir.empty() || dir == "1") {
            std::printf("[소리] --export=폴더 로 쓸 곳을 주세요\n");
            return 2;
        }
        std::vector<sound_tool::ExportedSound> done;
        return sound_tool::export_sounds(dir, done, stdout) ? 0 : 1;
    }
    return run_scene(args, "소리 시험", [&] { return std::make_unique<SoundTest>(args); });
}
