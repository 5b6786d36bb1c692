// carom-audio: measures of the sound effects from the command line.
//   carom-audio analyze [DIR]                    synthesized sounds: WAV files and a table of measures
//   carom-audio dereverb-eval                    recorded samples: reverb time and tail per reduction level
//   carom-audio master-rec [OUT.wav] [ambience] [LEVEL]   the reference shot recorded off the main output
#include <cstdio>
#include <string>

#include "engine/core/usage.h"
#include "tools/carom-audio/audio_tools.h"

namespace {
const Usage USAGE(
    "[소리] 사용법: carom-audio analyze [폴더] | dereverb-eval | master-rec [파일.wav] [ambience] [단계]\n"
    "  analyze [폴더]       합성한 소리를 WAV 파일로 쓰고 잰 값을 표로 보여요\n"
    "  dereverb-eval        녹음한 소리의 울림 시간과 꼬리를 줄임 단계마다 보여요\n"
    "  master-rec [파일.wav] [ambience] [단계]   기준 샷을 주 출력에서 녹음해요\n");
int usage() { return USAGE.refuse("[소리] 명령이나 인자 수가 맞지 않아요"); }
}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return USAGE.help();
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
    if (cmd.rfind("--", 0) == 0) return USAGE.refuse("[소리] 알 수 없는 인자: " + cmd);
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
