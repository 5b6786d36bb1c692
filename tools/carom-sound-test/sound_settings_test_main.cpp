// carom-sound-settings-test: the sound settings page on its own.
//   carom-sound-settings-test [platform keys] [--selftest] [--preset] [--shot=FILE.png]
// --selftest checks the settings file round trip and quits (the player's file is the same afterwards);
// --preset sets five volumes first; --shot writes a picture of the drawn page (relative to the working
// directory) and quits. Exit status 1 when a file could not be written.
#include <cstdio>

#include "tools/carom-sound-test/scene_main.h"
#include "tools/carom-sound-test/sound_scenes.h"

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (!args.has("selftest") && args.has("shot") && (args.get("shot").empty() || args.get("shot") == "1")) {
        std::printf("[소리] --shot=파일.png 로 쓸 곳을 주세요\n");
        return 2;
    }
    return run_scene(args, "소리 설정 시험", [&] { return std::make_unique<SoundSettingsTest>(args); });
}
