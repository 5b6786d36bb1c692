#pragma once
// Platforms run a SceneTree: they own the window (or none), the canvas and the main loop, and translate
// system events into InputEvents that go through SceneTree::inject.
//
// SdlPlatform: an SDL window with an OpenGL 3.3 core context, content scale and letterbox from the window's
// content settings (written by a FitPolicy), vsync, every SDL event kind (mouse, wheel, touch with the
// touch-to-pointer emulation flagged, keys, text input and IME composition, game controllers with connect and
// disconnect, pinch) translated.
// HeadlessPlatform: no window; a RecordingCanvas, or offscreen GL (SDL's offscreen video driver, EGL on
// Mesa, else a hidden X11 window under Xvfb) drawing into a render target that can be read back.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/canvas.h"
#include "engine/core/args.h"
#include "engine/gl_canvas.h"
#include "engine/image.h"
#include "engine/scene_tree.h"
#include "engine/window.h"

struct PlatformOptions {
    std::string title = "carom";
    Vec2f window_size{1280, 576};  // pixels (SDL) / canvas pixels (headless)
    bool vsync = true;
    bool fixed_step = false;  // every frame exactly 1/60 s (Clock::main().set_fixed_step)
    bool resizable = true;
    bool gl = true;                             // headless: offscreen GL instead of the recording canvas
    int max_frames = -1;                        // stop after this many frames (exit code 0), -1 = until quit
    Color clear{0.0431f, 0.0627f, 0.0863f, 1};  // letterbox bars and canvas background
};

// The keys that platform_options_from_args reads, and the usage lines that tell them.
inline constexpr std::array<std::string_view, 6> PLATFORM_OPTION_KEYS = {
    "headless", "headless-gl", "size", "quit-after-frames", "fixed-step", "no-vsync"};
extern const char* const PLATFORM_OPTIONS_USAGE;

// Reads a program's own window arguments into opt: --size=WxH (16..16384), --quit-after-frames=N (N >= 0),
// --fixed-step, --no-vsync, and --headless-gl for the offscreen GL of the headless platform. A bad value
// prints one line starting with tag ("[실행] --size 값이 잘못됐어요: ...") and gives false.
bool platform_options_from_args(const Args& args, const char* tag, PlatformOptions& opt);

class Platform {
public:
    virtual ~Platform() = default;
    // Opens what the platform needs; false with one line printed when it cannot.
    virtual bool init(const PlatformOptions& opt) = 0;
    virtual void shutdown() {}
    // Runs frames until the tree quits, the window closes or max_frames is reached; returns the exit code.
    int run(SceneTree& tree);
    // One frame: events -> tree.step(dt) -> draw -> present. False once the run should end. While
    // unchanged frames are skipped, a frame whose picture would not change (SceneTree::frame_changed) is
    // neither drawn nor presented: its events, processing and pacing run as always.
    virtual bool frame(SceneTree& tree);
    // On for a window (SdlPlatform), off for the headless platform, which draws every frame unless a test
    // turns it on.
    void set_skip_unchanged_frames(bool on) { _skip_unchanged = on; }
    bool skip_unchanged_frames() const { return _skip_unchanged; }

    virtual Window& window() = 0;
    virtual Canvas& canvas() = 0;
    virtual bool has_gl() const = 0;
    virtual void set_vsync(bool on) { (void)on; }
    virtual bool vsync() const { return false; }
    // Called at start and after every window size change, before the nodes are told.
    void set_fit_policy(FitPolicy f) { _fit = std::move(f); }
    // Asks for a window of px pixels from the program; false where the platform cannot. The fit policy
    // runs and the nodes are told when the new size has arrived (on one of the next frames).
    virtual bool set_window_size(Vec2f px) {
        (void)px;
        return false;
    }
    // A pointer or touch event as the device gives it: pos and rel in window pixels. It takes the platform's
    // own input path, the one real events take (SDL: its event queue and the translation of real events,
    // window points and all; headless: the window's content mapping), and so reaches the tree in canvas
    // units on the next frame. Other kinds of event go to the tree unchanged.
    virtual void push_device_event(SceneTree& tree, const InputEvent& px_event);
    // While on, real pointer input passes through the window to whatever lies beneath it and never reaches
    // the tree; pushed events still do. False where the platform cannot let it through (it is then only
    // kept from the tree). The headless platform has no real pointer: nothing to do.
    virtual bool set_pointer_passthrough(bool on) {
        _passthrough = on;
        return true;
    }
    bool pointer_passthrough() const { return _passthrough; }
    // Reads the drawn frame back (GL platforms); empty without GL.
    virtual Image read_pixels() { return {}; }
    // Identity of the renderer running ("OpenGL 4.5 ... llvmpipe", or "recording").
    virtual std::string renderer_name() const = 0;
    const PlatformOptions& options() const { return _opt; }
    // Called after the tree has drawn a frame and before it is shown (read_pixels is valid here).
    std::function<void()> frame_drawn;
    int frames_run() const { return _frames; }
    int frames_drawn() const { return _frames_drawn; }

    // Attaches the tree: sets its window, its platform pointer, clipboard and IME hooks.
    virtual void attach(SceneTree& tree);

    // The operating system's name ("Linux", "Windows", "macOS", "Android", "iOS") and whether it is a
    // mobile device.
    static std::string os_name();
    static bool is_mobile();

    // From here on SIGINT and SIGTERM end the run as closing the window does: at the start of the next
    // frame the nodes are told (WM_CLOSE_REQUEST: they save and close what they hold) and run() returns
    // 128 + the signal's number. A second signal before the run has ended ends the process at once.
    // Called once by a program's main, before the platform starts SDL (SDL's own handlers stay off).
    static void end_on_stop_signals();
    // The signal that asked the run to end, 0 while none came.
    static int stop_signal();

protected:
    // Pumps system events into the tree; returns false when the window was closed and the tree accepts quit.
    virtual bool _poll(SceneTree& tree) = 0;
    // Ends the frame: shows it when it was drawn, and paces the loop.
    virtual void _present(bool drawn) { (void)drawn; }
    // Runs the fit policy and tells the tree when the canvas size changed.
    void _refit(SceneTree& tree);
    PlatformOptions _opt;
    FitPolicy _fit;
    int _frames = 0;
    int _frames_drawn = 0;
    bool _skip_unchanged = false;
    Vec2f _last_canvas{0, 0};
    bool _passthrough = false;
};

class SdlWindow;

class SdlPlatform : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;
    bool init(const PlatformOptions& opt) override;
    void shutdown() override;
    Window& window() override;
    Canvas& canvas() override;
    bool has_gl() const override { return true; }
    void set_vsync(bool on) override;
    bool vsync() const override { return _vsync; }
    Image read_pixels() override;
    std::string renderer_name() const override;
    void attach(SceneTree& tree) override;
    bool set_window_size(Vec2f px) override;
    void push_device_event(SceneTree& tree, const InputEvent& px_event) override;
    bool set_pointer_passthrough(bool on) override;

protected:
    bool _poll(SceneTree& tree) override;
    void _present(bool drawn) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
    bool _vsync = true;
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;
    // With opt.gl: offscreen GL; when no context can be made, one line is printed and init fails.
    bool init(const PlatformOptions& opt) override;
    void shutdown() override;
    Window& window() override { return _window; }
    Canvas& canvas() override;
    bool has_gl() const override { return _gl_ok; }
    Image read_pixels() override;
    std::string renderer_name() const override;
    // The recording canvas (valid without GL).
    RecordingCanvas& recording() { return _rec; }
    // Changes the pretend window size (tests of resize and fit).
    void resize(Vec2f px);
    bool set_window_size(Vec2f px) override {
        resize(px);
        return true;
    }

protected:
    bool _poll(SceneTree& tree) override;
    void _present(bool drawn) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
    FixedWindow _window;
    RecordingCanvas _rec;
    bool _gl_ok = false;
    bool _resized = false;
};

// Creates a GL 3.3 core context without a visible window (SDL offscreen driver / EGL, else hidden X11
// window). Used by HeadlessPlatform and by GL tests and tools. Prints one line and returns null on failure.
class OffscreenGl {
public:
    static std::unique_ptr<OffscreenGl> create();
    ~OffscreenGl();
    std::string driver() const { return _driver; }
    void make_current();

private:
    OffscreenGl() = default;
    void* _window = nullptr;
    void* _ctx = nullptr;
    std::string _driver;
};
