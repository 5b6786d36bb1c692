// carom-sound: the sound effects and music from the command line.
//   carom-sound export DIR     the twelve synthesized sounds as 16-bit mono WAV files
//   carom-sound shot OUT.wav   the reference shot through a sound bank, mixed offline to stereo
//   carom-sound music OUT.wav  a title -> match crossfade and a win jingle, mixed offline
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio/offline/sound_tool.h"
#include "engine/core/usage.h"

namespace {
// The tag at the front is part of the string, so a message that appends the usage after other text
// has to step over it.
const char* const USAGE = "[소리] 사용법: carom-sound export 폴더 | shot 출력.wav | music 출력.wav";
// Prints the usage and hands back the exit status: 2 for bad arguments by default, while the help
// request passes 0.
int usage(int status = 2) {
    std::printf("%s\n", USAGE);
    return status;
}

int fail(const std::string& what) {
    std::printf("[소리] 실패: %s\n", what.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return usage(0);
    // Options are refused before the argument count is checked, so a stray one is named in the
    // message even when the count is wrong too. An output name that starts with "--" is refused as
    // well.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--", 0) == 0) {
            // strlen counts bytes, not letters: the tag with its space is 9 bytes in UTF-8, so the
            // text printed here starts right at the word for usage.
            std::printf("[소리] 알 수 없는 인자: %s · %s\n", argv[i], USAGE + std::strlen("[소리] "));
            return 2;
        }
    if (argc != 3) return usage();
    const std::string cmd = argv[1], path = argv[2];
    if (path.empty()) return usage();
    if (cmd == "export") {
        std::vector<sound_tool::ExportedSound> done;
        if (!sound_tool::export_sounds(path, done, stdout)) return fail("파일을 모두 쓰지 못했어요: " + path);
        return 0;
    }
    if (cmd == "shot") {
        const ShotResult shot = sound_tool::reference_shot(4.0);
        if (shot.events.empty()) return fail("샷에 사건이 없어요");
        const sound_tool::ShotMix mix = sound_tool::mix_shot(shot);
        std::printf("events=%zu duration=%.3f miscue=%d\n", shot.events.size(), shot.duration,
                    shot.miscue ? 1 : 0);
        for (const auto& e : mix.events)
            std::printf("%8.4f s  %-9s v=%.3f  x=%+.3f  pan=%+.3f  gain=%.3f\n", e.time, e.kind.c_str(),
                        e.speed, e.x, e.pan, e.gain);
        double peak = 0.0;
        // The peak is the largest absolute sample over both channels, so a deep negative swing
        // counts as much as a positive one.
        for (float v : mix.stereo) peak = std::max(peak, static_cast<double>(v < 0 ? -v : v));
        std::string err;
        if (!sound_tool::write_stereo_wav(path, mix.stereo, mix.rate, &err)) return fail(err);
        // The samples of both channels share one vector, hence the division by 2: 96000 floats at
        // a rate of 48000 make 1.000 s.
        std::printf("sounds played=%d  length=%.3f s  peak=%.3f  -> %s\n", mix.played,
                    mix.stereo.size() / 2.0 / mix.rate, peak, path.c_str());
        return 0;
    }
    if (cmd == "music") {
        // The process id in the name keeps two runs at the same time out of each other's work
        // directory.
        const std::filesystem::path work =
            std::filesystem::temp_directory_path() / ("carom-sound-music-" + std::to_string(::getpid()));
        sound_tool::MusicMix mix;
        std::string err;
        const bool ok = sound_tool::mix_music(work.string(), mix, &err);
        std::error_code ec;
        // Removed before ok is looked at, so a failed mix leaves no directory behind either. With
        // the error_code overload a failed removal does not throw, and its result is ignored.
        std::filesystem::remove_all(work, ec);
        if (!ok) return fail(err);
        for (const auto& l : mix.lines) std::printf("%s\n", l.c_str());
        if (!sound_tool::write_stereo_wav(path, mix.stereo, mix.rate, &err)) return fail(err);
        std::printf("length=%.3f s  -> %s\n", mix.stereo.size() / 2.0 / mix.rate, path.c_str());
        return 0;
    }
    return usage();
}
