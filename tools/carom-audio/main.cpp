// carom-audio: measures of the sound effects from the command line.
//   carom-audio analyze [DIR]                    synthesized sounds: WAV files and a table of measures
//   carom-audio dereverb-eval                    recorded samples: reverb time and tail per reduction level
//   carom-audio master-rec [OUT.wav] [ambience] [LEVEL]   the reference shot recorded off the main output
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/usage.h"
#include "tools/carom-audio/audio_tools.h"

namespace {
const char* const USAGE =
    "[소리] 사용법: carom-audio analyze [폴더] | dereverb-eval | master-rec [파일.wav] [ambience] [단계]";
int usage(int status = 2) {
    std::printf("%s\n", USAGE);
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return usage(0);
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd.rfind("--", 0) == 0) {
        std::printf("[소리] 알 수 없는 인자: %s · %s\n", cmd.c_str(), USAGE + std::strlen("[소리] "));
        return 2;
    }
    const int extra = argc - 2;
    if (cmd == "analyze" && extra <= 1) {
        const std::string dir = extra == 1 ? argv[2] : Analyze::default_dir();
        if (dir.empty()) return usage();
        return Analyze::run(dir, stdout);
    }
    if (cmd == "dereverb-eval" && extra == 0) return DereverbEval::run(DereverbEval::default_dir(), stdout);
    if (cmd == "master-rec" && extra <= 3) {
        MasterRec::Options opt;
        if (extra >= 1) opt.path = argv[2];
        if (extra >= 1 && opt.path.empty()) return usage();
        if (extra >= 2) opt.ambience = std::string(argv[3]) == "ambience";
        if (extra >= 3) opt.level = MasterRec::parse_level(argv[4]);
        return MasterRec::run(opt, stdout);
    }
    return usage();
}
