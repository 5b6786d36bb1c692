/*
 * Runs a scene tree frame by frame and provides the windowless way of doing so. The loop fits the
 * canvas once, then repeats frames that take events, step the tree, draw if needed and present,
 * until a stop signal, the tree or a frame limit ends it. A platform plugs into this through its
 * window, canvas, polling and presenting methods. The headless one uses a recording canvas, or a
 * render target in a hidden GL context that has to outlive every GL object made in it.
 */
#include "engine/platform.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/gl_driver_pin.h"

// ---- common loop ----

void Platform::attach(SceneTree& tree) {
    tree.set_platform(this);
    tree.set_window(&window());
}

void Platform::_refit(SceneTree& tree) {
    // New window pixels, whether or not the canvas changes with them.
    tree.request_redraw();
    // The fit policy runs before the size is compared, so nodes told of a change already read the
    // new canvas size. The comparison shares _last_canvas with frame(), which keeps one change
    // from being announced twice. It starts at 0 by 0, so the first fit announces any other size.
    if (_fit) _fit(window());
    Vec2f cs = window().canvas_size();
    if (!(cs == _last_canvas)) {
        _last_canvas = cs;
        tree.notify(Notify::WM_SIZE_CHANGED);
    }
}

namespace {

std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void on_stop_signal(int sig) {
    int none = 0;
    // Only the first signal finds 0 and is stored; the exchange fails for any later one, even of
    // the other kind. SIGINT followed by SIGTERM therefore ends the process by SIGTERM.
    if (g_stop_signal.compare_exchange_strong(none, sig)) return;
    // The run did not end on the first one (a frame that never finishes): this one ends the process.
    std::signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so the default action takes effect as the
    // handler returns.
    std::raise(sig);
}

}  // namespace

void Platform::end_on_stop_signals() {
    // SDL would take both signals for its quit event, which only a window's event loop ever reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal are restarted where the system allows it, instead of
    // failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int Platform::stop_signal() { return g_stop_signal.load(); }

bool Platform::frame(SceneTree& tree) {
    if (const int sig = stop_signal(); sig != 0) {
        // As a window close, with the status of a run that a signal ended.
        tree.quit(128 + sig);
        tree.notify(Notify::WM_CLOSE_REQUEST);
        return false;
    }
    if (!_poll(tree)) return false;
    // A fit policy called by a node (not only by the platform) may have changed the canvas.
    Vec2f cs = window().canvas_size();
    if (!(cs == _last_canvas)) {
        _last_canvas = cs;
        tree.notify(Notify::WM_SIZE_CHANGED);
    }
    double dt = Clock::main().tick();
    // The answer is kept until the end, so the frame in which the tree quits is still drawn,
    // presented and counted.
    bool go = tree.step(dt);
    // A minimised window has no pixels: the frame runs but nothing is drawn.
    Vec2f px = window().size();
    // frame_changed() is asked only when the window has pixels and skipping is on.
    bool drawn = px.x >= 1 && px.y >= 1 && (!_skip_unchanged || tree.frame_changed());
    if (drawn) {
        Canvas& c = canvas();
        c.begin_frame(window().canvas_size(), _opt.clear);
        tree.draw(c);
        c.end_frame();
        ++_frames_drawn;
        if (frame_drawn) frame_drawn();
    }
    // Called for undrawn frames too, since a platform may pace its loop here.
    _present(drawn);
    ++_frames;
    // _frames counts undrawn frames as well; with a limit of 3 the third frame still completes
    // before the run ends. A negative limit means none.
    if (_opt.max_frames >= 0 && _frames >= _opt.max_frames) return false;
    return go;
}

const char* const PLATFORM_OPTIONS_USAGE =
    "  --headless              창 없이 실행 (기록 캔버스)\n"
    "  --headless-gl           창 없이 화면 밖 OpenGL로 그리기 (--headless와 함께)\n"
    "  --size=WxH              창 크기 (16..16384)\n"
    "  --quit-after-frames=N   N 프레임을 돌고 상태 0으로 끝내기\n"
    "  --fixed-step            모든 프레임을 정확히 1/60초로 (스크립트 실행)\n"
    "  --no-vsync              수직 동기 끄기 (그래도 초당 60프레임까지)\n";

bool platform_options_from_args(const Args& args, const char* tag, PlatformOptions& opt) {
    opt.fixed_step = args.has("fixed-step");
    opt.vsync = !args.has("no-vsync");
    // Without --headless, opt.gl keeps the caller's value; with it, GL is on only if --headless-gl
    // is given too.
    if (args.has("headless")) opt.gl = args.has("headless-gl");
    if (args.has("size")) {
        int w = 0, h = 0;
        char rest = 0;
        const std::string s = args.get("size");
        // The extra %c catches trailing text: "1280x576" converts 2 fields, "1280x576px" converts
        // 3 and "1280" only 1, so just the first passes.
        if (std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 16 || h < 16 || w > 16384 ||
            h > 16384) {
            std::printf("%s --size 값이 잘못됐어요: %s (예: 1280x576)\n", tag, s.c_str());
            return false;
        }
        opt.window_size = {static_cast<float>(w), static_cast<float>(h)};
    }
    if (args.has("quit-after-frames")) {
        // The fallback -1 is itself out of range, so the check below rejects it as well.
        const int n = args.get_int("quit-after-frames", -1);
        if (n < 0) {
            std::printf("%s --quit-after-frames 값이 잘못됐어요: %s\n", tag,
                        args.get("quit-after-frames").c_str());
            return false;
        }
        opt.max_frames = n;
    }
    return true;
}

void Platform::push_device_event(SceneTree& tree, const InputEvent& px_event) {
    InputEvent ev = px_event;
    const ContentMapping m = window().mapping();
    if (ev.is_pointer()) {
        ev.pos = m.to_canvas(ev.pos);
        // Movements are differences, so they are only divided by the scale, while a position goes
        // through the whole mapping. At scale 2, a rel of (10, 4) becomes (5, 2).
        ev.rel = {ev.rel.x / m.scale, ev.rel.y / m.scale};
        if (ev.type == InputType::PAN) ev.delta = {ev.delta.x / m.scale, ev.delta.y / m.scale};
    }
    tree.inject(ev);
}

int Platform::run(SceneTree& tree) {
    attach(tree);
    // Needs the attached tree, and comes before the first frame so that nodes know the canvas size
    // before they are stepped.
    _refit(tree);
    while (frame(tree)) {
    }
    return tree.exit_code();
}

std::string Platform::os_name() {
    const char* p = SDL_GetPlatform();
    std::string s = p ? p : "Unknown";
    if (s == "Mac OS X") return "macOS";
    return s;
}

bool Platform::is_mobile() {
    std::string s = os_name();
    return s == "Android" || s == "iOS";
}

// ---- offscreen GL ----

std::unique_ptr<OffscreenGl> OffscreenGl::create() {
    // An explicit SDL_VIDEODRIVER is respected; otherwise SDL's offscreen driver (EGL, no display needed)
    // is tried first and the default driver (X11 under Xvfb) with a hidden window second.
    const char* env = std::getenv("SDL_VIDEODRIVER");
    std::vector<const char*> drivers;
    // A null entry stands for SDL's default driver. A driver named in the environment is the only
    // one tried.
    if (env && *env) drivers.push_back(env);
    else drivers = {"offscreen", nullptr};
    std::string last_err;
    for (const char* drv : drivers) {
        // SDL picks its video driver when the subsystem starts, so video is stopped before the
        // hint changes.
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (drv) SDL_SetHint(SDL_HINT_VIDEODRIVER, drv);
        else SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            last_err = SDL_GetError();
            continue;
        }
        // GL attributes are global to SDL and are read at window and context creation, so
        // leftovers are cleared and the version is set before either exists.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* w =
            SDL_CreateWindow("carom-offscreen", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w) {
            last_err = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(w);
        if (!ctx) {
            // The message is copied before the cleanup, whose own SDL calls could replace it. Only
            // the last attempt's error is printed.
            last_err = SDL_GetError();
            SDL_DestroyWindow(w);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            continue;
        }
        SDL_GL_MakeCurrent(w, ctx);
        pin_gl_driver_for_leak_check();
        std::unique_ptr<OffscreenGl> o(new OffscreenGl());
        o->_window = w;
        o->_ctx = ctx;
        const char* cur = SDL_GetCurrentVideoDriver();
        o->_driver = cur ? cur : "?";
        return o;
    }
    std::printf("[그래픽] 화면 없이 쓸 OpenGL 3.3 문맥을 만들 수 없어요: %s\n", last_err.c_str());
    return nullptr;
}

OffscreenGl::~OffscreenGl() {
    // Undoes create() in reverse: context, window, then the video subsystem.
    if (_ctx) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_ctx));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenGl::make_current() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), static_cast<SDL_GLContext>(_ctx));
}

// ---- headless ----

struct HeadlessPlatform::Impl {
    std::unique_ptr<OffscreenGl> gl;
    std::unique_ptr<GlCanvas> canvas;
    std::unique_ptr<RenderTarget> rt;
    std::string renderer;
};

HeadlessPlatform::HeadlessPlatform() : _d(std::make_unique<Impl>()) {}

HeadlessPlatform::~HeadlessPlatform() { shutdown(); }

bool HeadlessPlatform::init(const PlatformOptions& opt) {
    _opt = opt;
    Clock::main().set_fixed_step(opt.fixed_step);
    _window.set_size(opt.window_size);
    if (!opt.gl) return true;
    _d->gl = OffscreenGl::create();
    if (!_d->gl) return false;
    _d->canvas = std::make_unique<GlCanvas>();
    if (!_d->canvas->init()) {
        // The canvas goes before the context it was made in.
        _d->canvas.reset();
        _d->gl.reset();
        return false;
    }
    _d->renderer = gl_renderer_info() + " (" + _d->gl->driver() + ")";
    // Set only once context and canvas both work; canvas(), read_pixels() and renderer_name() rely
    // on it to choose between GL and recording.
    _gl_ok = true;
    return true;
}

void HeadlessPlatform::shutdown() {
    if (!_d) return;
    // Target and canvas are released while the context still exists. Repeated calls are harmless
    // because the pointers are then already null, and the destructor depends on that after an
    // explicit shutdown.
    _d->rt.reset();
    _d->canvas.reset();
    _d->gl.reset();
    _gl_ok = false;
}

Canvas& HeadlessPlatform::canvas() {
    if (_gl_ok) {
        // The target follows the pretend window's size.
        int w = static_cast<int>(_window.size().x), h = static_cast<int>(_window.size().y);
        // The target is made on first use and replaced when the size differs, so going from
        // 1280x576 to 800x600 drops the old picture. If creation fails, this call falls back to
        // the recording canvas and the next one tries again.
        if (!_d->rt || _d->rt->width() != w || _d->rt->height() != h) {
            _d->rt = std::make_unique<RenderTarget>();
            if (!_d->rt->create(w, h, TexFormat::RGBA8)) {
                _d->rt.reset();
                return _rec;
            }
        }
        ContentMapping m = _window.mapping();
        _d->canvas->set_target(*_d->rt, &m);
        return *_d->canvas;
    }
    return _rec;
}

Image HeadlessPlatform::read_pixels() {
    // The target exists only after canvas() has been called, so reading before the first drawn
    // frame gives an empty image.
    if (!_gl_ok || !_d->rt) return {};
    _d->canvas->flush();
    return _d->rt->read_pixels();
}

std::string HeadlessPlatform::renderer_name() const { return _gl_ok ? _d->renderer : "recording"; }

void HeadlessPlatform::resize(Vec2f px) {
    _window.set_size(px);
    // The size changes at once, but the refit waits for the next _poll(); several resizes before
    // it lead to one refit with the last size.
    _resized = true;
}

bool HeadlessPlatform::_poll(SceneTree& tree) {
    if (_resized) {
        // Cleared before the refit, so a resize made by a node while it is being told stays
        // pending for the next frame.
        _resized = false;
        _refit(tree);
    }
    return true;
}

void HeadlessPlatform::_present(bool drawn) {
    // Waits until the GL commands of the drawn frame have completed; otherwise this returns at
    // once and does not pace the loop.
    if (_gl_ok && drawn) glFinish();
}
