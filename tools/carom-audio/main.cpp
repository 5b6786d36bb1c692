// carom-audio: measures of the sound effects from the command line.
//   carom-audio analyze [DIR]                    synthesized sounds: WAV files and a table of measures
//   carom-audio dereverb-eval                    recorded samples: reverb time and tail per reduction level
//   carom-audio master-rec [OUT.wav] [ambience] [LEVEL]   the reference shot recorded off the main output
#include <cstdio>
#include <string>

#include "tools/carom-audio/audio_tools.h"

namespace {
int usage() {
    std::printf("[소리] 사용법: carom-audio analyze [폴더] | dereverb-eval | master-rec [파일.wav] [ambience] [단계]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string cmd = argv[1];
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
