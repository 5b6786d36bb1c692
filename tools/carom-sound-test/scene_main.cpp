/*
 * Runs one scene on a windowed or headless platform with an audio output opened on the main mixer,
 * and returns the exit code. A small node beside the scene pumps that output whenever the tree
 * processes. Bad options return 2 and a failed platform start returns 1.
 */
#include "tools/carom-sound-test/scene_main.h"

#include <cstdio>
#include <string>

#include "audio/music_player.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/mixer.h"
#include "engine/core/clock.h"
#include "engine/platform.h"
#include "engine/scene_tree.h"
#include "ui/screen_shape.h"
#include "ui/ui_theme.h"

namespace {
// Feeds the audio output on back ends without a device of their own.
class AudioPump : public Node {
public:
    // The node only borrows the output, which must outlive it; with null it does nothing.
    explicit AudioPump(AudioOutput* out) : Node("AudioPump"), _out(out) { set_process_always(true); }
    void process(double dt) override {
        if (_out) _out->pump(dt);
    }

private:
    AudioOutput* _out;
};
}  // namespace

int run_scene(const Args& args, const char* title, const std::function<std::unique_ptr<Node>()>& make) {
    PlatformOptions opt;
    opt.title = title;
    opt.window_size = {1280, 576};
    if (!platform_options_from_args(args, "[소리]", opt)) return 2;
    Platform::end_on_stop_signals();
    std::unique_ptr<Platform> platform;
    if (args.has("headless")) {
        opt.gl = args.has("headless-gl");
        platform = std::make_unique<HeadlessPlatform>();
    } else {
        platform = std::make_unique<SdlPlatform>();
    }
    if (!platform->init(opt)) {
        std::printf("[소리] 화면을 열지 못했어요\n");
        return 1;
    }
    platform->set_fit_policy([](Window& w) { ScreenShape::fit(w); });
    if (opt.fixed_step) Clock::main().set_fixed_step(true);
    UiTheme::install();
    std::unique_ptr<AudioOutput> audio = AudioOutput::open_for_game(Mixer::main());
    int code = 0;
    {
        SceneTree tree;
        tree.root()->add_child(std::make_unique<AudioPump>(audio.get()));
        tree.set_current_scene(make());
        code = platform->run(tree);
    }
    // The order matters: the tree and its pump are gone by now, so the player can be freed and the
    // output closed before the platform shuts down.
    MusicPlayer::free_player();
    audio.reset();
    platform->shutdown();
    return code;
}
