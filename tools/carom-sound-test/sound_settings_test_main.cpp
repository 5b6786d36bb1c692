// carom-sound-settings-test: the sound settings page on its own.
//   carom-sound-settings-test [platform keys] [--selftest] [--preset] [--shot=FILE.png]
// --selftest checks the settings file round trip and quits (the player's file is the same afterwards);
// --preset sets five volumes first; --shot writes a picture of the drawn page (relative to the working
// directory) and quits. Exit status 1 when a file could not be written.
#include <cstdio>

#include "engine/core/usage.h"
#include "engine/platform.h"
#include "tools/carom-sound-test/scene_main.h"
#include "tools/carom-sound-test/sound_scenes.h"

namespace {
const Usage USAGE(
    std::string("사용법: carom-sound-settings-test [플랫폼 옵션] [--selftest] [--preset] [--shot=파일.png]\n"
                "소리 설정 판만 띄워요. --selftest 는 설정 파일을 써 보고 되읽은 뒤 끝내요, --preset 은 소리 "
                "다섯 개를\n"
                "먼저 바꿔 두고, --shot 은 그린 판을 그림으로 쓰고 끝내요.\n") +
    PLATFORM_OPTIONS_USAGE);
}  // namespace

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (const int st = USAGE.screen(argc, argv, args, {"selftest", "preset", "shot"}, PLATFORM_OPTION_KEYS);
        st != Usage::GO_ON)
        return st;
    if (!args.has("selftest") && args.has("shot") && (args.get("shot").empty() || args.get("shot") == "1")) {
        std::printf("[소리] --shot=파일.png 로 쓸 곳을 주세요\n");
        return 2;
    }
    return run_scene(args, "소리 설정 시험", [&] { return std::make_unique<SoundSettingsTest>(args); });
}
