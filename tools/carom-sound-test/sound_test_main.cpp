// carom-sound-test: the audition bench for the sound effects.
//   carom-sound-test [platform keys] [--auto] [--export=DIR]
// --export writes the twelve synthesized sounds into DIR (created when missing; relative to the working
// directory) without a screen; --auto prints the reference shot's events and sample picks, plays it and
// quits. Exit status 1 when a file could not be written.
#include <cstdio>
#include <vector>

#include "audio/offline/sound_tool.h"
#include "engine/core/usage.h"
#include "engine/platform.h"
#include "tools/carom-sound-test/scene_main.h"
#include "tools/carom-sound-test/sound_scenes.h"

namespace {
const Usage USAGE(
    std::string(
        "사용법: carom-sound-test [플랫폼 옵션] [--auto] [--export=폴더]\n"
        "소리를 골라 들어 보는 화면. --export 는 합성한 소리 열두 개를 폴더에 쓰고 끝내요 (화면 없이),\n"
        "--auto 는 기준 샷의 사건과 고른 소리를 보이고 들려준 뒤 끝내요.\n") +
    PLATFORM_OPTIONS_USAGE);
}  // namespace

int main(int argc, char** argv) {
    const Args args = Args::parse(argc, argv);
    if (const int st = USAGE.screen(argc, argv, args, {"auto", "export"}, PLATFORM_OPTION_KEYS);
        st != Usage::GO_ON)
        return st;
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
