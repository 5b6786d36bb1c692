// The carom program: parses the process arguments, creates the platform and runs the scene tree.
//
//   carom [--headless] [--quit-after-frames=N] [--fixed-step] [--size=WxH] [--no-vsync] [-- user args]
//   carom --help | -h     prints the usage of these options and ends with status 0; before a lone "--"
//                         an option the program does not know is refused with the usage and status 2
//
// --headless runs without a window (recording canvas, or offscreen GL with --headless-gl); with
// --quit-after-frames the program ends with status 0 after N frames.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer.h"
#include "engine/core/args.h"
#include "engine/core/clock.h"
#include "engine/core/usage.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "game/game_main.h"
#include "game/owner_mode.h"
#include "lesson/lesson_tools.h"
#include "online/online_screen.h"
#include "render/render_compat.h"
#include "selfcheck/self_check.h"
#include "ui/screen_shape.h"
#include "ui/ui_theme.h"

namespace {

// Keeps the audio output fed on back ends without a device of their own (the offline one).
class AudioPump : public Node {
public:
    explicit AudioPump(AudioOutput* out) : Node("AudioPump"), _out(out) { set_process_always(true); }
    void process(double dt) override {
        if (_out) _out->pump(dt);
    }

private:
    AudioOutput* _out;
};

const Usage USAGE(std::string("사용법: carom [프로그램 옵션] [-- 게임 인자]\n") + PLATFORM_OPTIONS_USAGE +
                  "  -h, --help              이 도움말을 보이고 끝내기\n"
                  "창은 기본 1280x576. \"--\" 뒤의 인자는 게임 화면이 읽어요. \"--\"가 없으면 모든 인자가\n"
                  "게임 인자이기도 해서, 프로그램이 모르는 인자도 받아요.\n");

// "--key value" for the numeric keys is accepted as well as "--key=value".
std::vector<std::string> normalise(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--quit-after-frames" || a == "--size") && i + 1 < argc && argv[i + 1][0] != '-') {
            out.push_back(a + "=" + argv[++i]);
            continue;
        }
        out.push_back(a);
    }
    return out;
}

// With a lone "--", what stands before it is the program's own: an option it does not know is refused.
int check_program_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--")
            return USAGE.check(Args::from(normalise(i, argv)), {}, PLATFORM_OPTION_KEYS);
    return Usage::GO_ON;
}

}  // namespace

int main(int argc, char** argv) {
    if (Usage::wants_help(argc, argv)) return USAGE.help();
    if (const int bad = check_program_options(argc, argv); bad != Usage::GO_ON) return bad;
    // Ctrl-C and SIGTERM end a run, headless or in a window, as closing the window does.
    Platform::end_on_stop_signals();
    Args args = Args::from(normalise(argc, argv));
    PlatformOptions opt;
    opt.title = "carom";
    opt.window_size = {1280, 576};
    if (!platform_options_from_args(args, "[실행]", opt)) return 2;
    bool headless = args.has("headless");
    std::unique_ptr<Platform> platform;
    if (headless) {
        platform = std::make_unique<HeadlessPlatform>();
    } else {
        platform = std::make_unique<SdlPlatform>();
    }
    if (!platform->init(opt)) return 1;
    platform->set_fit_policy([](Window& w) { ScreenShape::fit(w); });
    if (opt.fixed_step) Clock::main().set_fixed_step(true);
    // The user arguments: what follows a lone "--", else every argument (the program's own keys are
    // simply not read by the game screen).
    Args user = Args::parse(argc, argv);
    std::vector<std::string> all(argv + 1, argv + argc), user_list;
    {
        bool after = false;
        for (const auto& a : all) {
            if (a == "--" && !after) {
                after = true;
                user_list.clear();
                continue;
            }
            user_list.push_back(a);
        }
    }
    OwnerMode::set_process_args(all, user_list);
    UiTheme::install();
    // Whether this run draws with the compatibility renderer (the override file of the last run).
    RenderCompat::startup(Platform::is_mobile());
    lesson_register();
    self_check_register(user);
    OnlineScreen::register_scene(user);
    std::unique_ptr<AudioOutput> audio = AudioOutput::open_for_game(Mixer::main());
    int code = 0;
    {
        SceneTree tree;
        tree.root()->add_child(std::make_unique<AudioPump>(audio.get()));
        // A scripted online run (automatic login or guest entry, or the pictures of the online pages)
        // starts on the online screen; everything else on the game screen.
        const bool online = user.has("online-auto") || user.has("online-guest") || user.has("online-shots");
        if (online) tree.set_current_scene(OnlineScreen::make_scene(user));
        else tree.set_current_scene(GameMain::make_scene(user));
        code = platform->run(tree);
        // A self-check run ends the program itself with its verdict: stopping at the frame limit before
        // that means the run never finished, which is a failure.
        if (user.has("autoplay") && !tree.quit_requested() && opt.max_frames >= 0 &&
            platform->frames_run() >= opt.max_frames) {
            std::printf("[자동 시험] 프레임 한도 %d에 닿도록 끝나지 않아 실패로 끝내요\n", opt.max_frames);
            std::fflush(stdout);
            code = 1;
        }
    }
    MusicPlayer::free_player();
    audio.reset();
    platform->shutdown();
    return code;
}
