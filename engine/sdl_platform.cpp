/*
 * Connects the engine to SDL: it opens the window and GL context, turns SDL events into engine
 * input and shows finished frames. _poll() drains SDL's queue, converts positions to canvas units
 * and injects the events into the tree, while window and app changes are notified at once.
 * push_device_event() goes the other way, putting synthetic events into SDL's queue under their
 * own device ids so that they return through _poll(). Three units meet here, window points,
 * drawable pixels and canvas units, and Impl holds the conversions. init() has to succeed before
 * the window can be used, and shutdown() undoes it in reverse.
 */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/frame_pacer.h"
#include "engine/gl_driver_pin.h"
#include "engine/platform.h"
#include "engine/x11_input_shape.h"

// SDL's key codes, scancodes, buttons and axes pass through unchanged: the engine's constants equal them.
static_assert(Key::ESCAPE == SDLK_ESCAPE && Key::LEFT == SDLK_LEFT && Key::F12 == SDLK_F12 &&
              Key::BACK == SDLK_AC_BACK);
static_assert(PhysKey::A == SDL_SCANCODE_A && PhysKey::UP == SDL_SCANCODE_UP &&
              PhysKey::BACK == SDL_SCANCODE_AC_BACK);
static_assert(PadButton::A == SDL_CONTROLLER_BUTTON_A &&
              PadButton::DPAD_RIGHT == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              PadButton::L1 == SDL_CONTROLLER_BUTTON_LEFTSHOULDER &&
              PadButton::R3 == SDL_CONTROLLER_BUTTON_RIGHTSTICK);
static_assert(PadAxis::TRIGGER_R == SDL_CONTROLLER_AXIS_TRIGGERRIGHT &&
              PadAxis::RIGHT_Y == SDL_CONTROLLER_AXIS_RIGHTY);
// The masks have to match too, since SDL's button state is stored in button_mask as it comes.
static_assert(MouseButton::LEFT == SDL_BUTTON_LEFT && MouseButton::RIGHT == SDL_BUTTON_RIGHT &&
              MouseButton::MASK_RIGHT == SDL_BUTTON_RMASK);

// Sizes are in drawable pixels, not in the points SDL uses for window sizes and mouse positions.
// Without a window the size is 0 x 0.
class SdlWindow : public Window {
public:
    SDL_Window* win = nullptr;
    Vec2f size() const override {
        if (!win) return {0, 0};
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(win, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Window points (mouse coordinates) to drawable pixels (HiDPI).
    Vec2f point_scale() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(win, &w, &h);
        Vec2f px = size();
        // A window 1280 points wide with a 2560 pixel drawable gives 2. A zero size falls back to
        // 1, so that callers can divide by the result.
        return {w > 0 ? px.x / w : 1.0f, h > 0 ? px.y / h : 1.0f};
    }
};

// SDL and GL handles plus the state kept between polls. The handles are released by hand in
// shutdown(), because the order matters.
struct SdlPlatform::Impl {
    SdlWindow window;
    SDL_GLContext ctx = nullptr;
    std::unique_ptr<GlCanvas> canvas;
    RecordingCanvas fallback;  // used when the GL canvas could not start
    std::string renderer;
    struct Pad {
        SDL_GameController* gc;
        int id;
    };
    std::vector<Pad> pads;
    std::vector<SDL_FingerID> fingers;  // slot = touch index; 0 marks a free slot
    // Runs parallel to fingers, with the same indexes. This flag decides whether a slot is taken;
    // the id left in a released slot has no meaning.
    std::vector<bool> finger_used;
    bool inited = false;
    FramePacer pacer;
    int pushed_mask = 0;  // mouse buttons held by pushed events

    // Pushed events carry these device ids, so that real pointer input can be told apart.
    static constexpr Uint32 PUSHED_MOUSE = 0x70757368;
    static constexpr SDL_TouchID PUSHED_TOUCH = 0x70757368;

    // For positions, in two steps: points to pixels by the HiDPI scale, then pixels to canvas by
    // the window's mapping. At scale 2, point (100, 50) is pixel (200, 100).
    Vec2f to_canvas(float x_points, float y_points) const {
        Vec2f s = window.point_scale();
        return window.mapping().to_canvas({x_points * s.x, y_points * s.y});
    }
    // For distances, which must not pick up the mapping's offset. With 2 pixels per point and 1.6
    // pixels per canvas unit, one point is 1.25 canvas units.
    float canvas_per_point() const {
        Vec2f s = window.point_scale();
        return s.x / window.mapping().scale;
    }
    // SDL gives finger positions as fractions of the window, so 0.5 on a 1920 pixel wide drawable
    // is pixel 960.
    Vec2f finger_to_canvas(float nx, float ny) const {
        Vec2f px = window.size();
        return window.mapping().to_canvas({nx * px.x, ny * px.y});
    }
    // Gives a finger a small index that stays the same until it lifts. With two fingers in slots 0
    // and 1, lifting the first and putting down a third gives the third slot 0, while the second
    // keeps 1. An unknown finger gives -1 unless create is set.
    int finger_index(SDL_FingerID id, bool create) {
        for (size_t i = 0; i < fingers.size(); ++i)
            if (finger_used[i] && fingers[i] == id) return static_cast<int>(i);
        if (!create) return -1;
        for (size_t i = 0; i < fingers.size(); ++i)
            if (!finger_used[i]) {
                fingers[i] = id, finger_used[i] = true;
                return static_cast<int>(i);
            }
        fingers.push_back(id);
        finger_used.push_back(true);
        return static_cast<int>(fingers.size() - 1);
    }
};

namespace {
// SDL's combined masks cover the left and right key of each pair, so the engine does not tell the
// sides apart.
int mods_of(Uint16 m) {
    int r = 0;
    if (m & KMOD_SHIFT) r |= KeyMod::SHIFT;
    if (m & KMOD_CTRL) r |= KeyMod::CTRL;
    if (m & KMOD_ALT) r |= KeyMod::ALT;
    if (m & KMOD_GUI) r |= KeyMod::META;
    return r;
}
float axis_value(int axis, Sint16 v) {
    // The raw range is lopsided: -32768 / 32767 lies just below -1, and the clamp brings it back.
    // Triggers are limited to 0 to 1, sticks to -1 to 1.
    float f = v / 32767.0f;
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        return std::clamp(f, 0.0f, 1.0f);
    return std::clamp(f, -1.0f, 1.0f);
}
}  // namespace

SdlPlatform::SdlPlatform() : _d(std::make_unique<Impl>()) { _skip_unchanged = true; }

// shutdown() does nothing when init() never got SDL running or when it was already called, so an
// earlier call by hand does no harm.
SdlPlatform::~SdlPlatform() { shutdown(); }

// On false the caller still has an object that can be shut down: once SDL has started, inited is
// set, so a window without a context is cleaned up by shutdown().
bool SdlPlatform::init(const PlatformOptions& opt) {
    _opt = opt;
    Clock::main().set_fixed_step(opt.fixed_step);
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // Touches also arrive as pointer events, flagged as emulated (SDL_TOUCH_MOUSEID).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Off in this direction, so that a mouse click does not also arrive as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Makes Android's back button arrive as an ordinary key, which _poll() turns into WM_GO_BACK.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::printf("[화면] 창을 열 수 없어요: %s\n", SDL_GetError());
        return false;
    }
    _d->inited = true;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (opt.resizable ? SDL_WINDOW_RESIZABLE : 0);
    _d->window.win =
        SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         static_cast<int>(opt.window_size.x), static_cast<int>(opt.window_size.y), flags);
    if (!_d->window.win) {
        std::printf("[화면] 창을 열 수 없어요: %s\n", SDL_GetError());
        return false;
    }
    _d->ctx = SDL_GL_CreateContext(_d->window.win);
    if (!_d->ctx) {
        std::printf("[화면] OpenGL 3.3 문맥을 만들 수 없어요: %s\n", SDL_GetError());
        return false;
    }
    // The swap interval and the canvas set-up below both work on the current context.
    SDL_GL_MakeCurrent(_d->window.win, _d->ctx);
    pin_gl_driver_for_leak_check();
    set_vsync(opt.vsync);
    // A canvas that cannot start does not fail init(): the window stays open, and canvas() hands
    // out the fallback recording instead.
    _d->canvas = std::make_unique<GlCanvas>();
    if (!_d->canvas->init()) _d->canvas.reset();  // one line printed; frames then draw nothing
    _d->renderer = gl_renderer_info();
    SDL_GameControllerEventState(SDL_ENABLE);
    // Text input (and the IME) is on only while a text field asks for it, so game keys are never swallowed
    // by an input method's composition.
    SDL_StopTextInput();
    return true;
}

void SdlPlatform::shutdown() {
    if (!_d || !_d->inited) return;
    for (auto& p : _d->pads) SDL_GameControllerClose(p.gc);
    _d->pads.clear();
    // Released before the context, since GL objects can only be deleted while their context
    // exists. The window goes after the context, and SDL itself last.
    _d->canvas.reset();
    if (_d->ctx) SDL_GL_DeleteContext(_d->ctx);
    _d->ctx = nullptr;
    if (_d->window.win) SDL_DestroyWindow(_d->window.win);
    _d->window.win = nullptr;
    SDL_Quit();
    _d->inited = false;
}

Window& SdlPlatform::window() { return _d->window; }

Canvas& SdlPlatform::canvas() {
    if (!_d->canvas) return _d->fallback;
    // Set on each call, so that a resize or a changed mapping takes effect with the next frame
    // without further notice.
    _d->canvas->set_target(_d->window.size(), _d->window.mapping());
    return *_d->canvas;
}

void SdlPlatform::set_vsync(bool on) {
    _vsync = on;
    if (!_d->ctx) return;
    // _vsync ends up as what the driver accepted, not what was asked for. _present() bases its
    // pacing on it, so a refused vsync must not count as on.
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) _vsync = false;
}

// Returns an empty image when the GL canvas did not start. Call it after drawing and before the
// swap, because the back buffer's content is undefined once it has been swapped.
Image SdlPlatform::read_pixels() {
    if (!_d->canvas) return {};
    // Drawing the canvas still holds back has to reach GL first, or it would be missing from the
    // image.
    _d->canvas->flush();
    Vec2f s = _d->window.size();
    Image img(static_cast<int>(s.x), static_cast<int>(s.y));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width(), img.height(), GL_RGBA, GL_UNSIGNED_BYTE, img.data().data());
    // GL delivers the bottom row first.
    img.flip_vertical();
    return img;
}

std::string SdlPlatform::renderer_name() const { return _d->renderer; }

void SdlPlatform::attach(SceneTree& tree) {
    Platform::attach(tree);
    tree.get_clipboard = [] {
        // SDL allocates this text, and it has to be released with SDL_free, so it is copied into a
        // string first.
        char* t = SDL_GetClipboardText();
        std::string s = t ? t : "";
        SDL_free(t);
        return s;
    };
    tree.set_clipboard = [](const std::string& s) { SDL_SetClipboardText(s.c_str()); };
    // The hint keeps a bare pointer to Impl, so the tree must not call text_input_hint after this
    // platform is destroyed.
    Impl* d = _d.get();
    tree.text_input_hint = [d](bool on, Rect2f caret) {
        if (!on) {
            SDL_StopTextInput();
            return;
        }
        // Canvas units to window points for the IME candidate window.
        ContentMapping m = d->window.mapping();
        Vec2f s = d->window.point_scale();
        Vec2f p = m.to_pixels({caret.x, caret.y});
        // At a mapping scale of 1.5 and 2 pixels per point, a caret 40 canvas units high is 60
        // pixels, so 30 points.
        SDL_Rect r{static_cast<int>(p.x / s.x), static_cast<int>(p.y / s.y),
                   static_cast<int>(caret.w * m.scale / s.x), static_cast<int>(caret.h * m.scale / s.y)};
        SDL_SetTextInputRect(&r);
        // When input is already on, a repeated call only moves the rectangle, so this can be
        // called as the caret travels.
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    };
    // Controllers already plugged in are reported by SDL as added events on the first poll.
}

// Takes pixels and asks SDL for points: 2560 pixels at scale 2 become 1280. True means the request
// was made. The tree learns of the new size from the resize event in _poll().
bool SdlPlatform::set_window_size(Vec2f px) {
    if (!_d->window.win || px.x < 1 || px.y < 1) return false;
    const Vec2f s = _d->window.point_scale();
    SDL_SetWindowSize(_d->window.win, static_cast<int>(std::lround(px.x / s.x)),
                      static_cast<int>(std::lround(px.y / s.y)));
    return true;
}

// Expects positions in window pixels, not canvas units. The event is dispatched only after _poll()
// has picked it up and the tree runs its next step.
void SdlPlatform::push_device_event(SceneTree& tree, const InputEvent& ev) {
    SDL_Window* win = _d->window.win;
    if (!win) return;
    // Window pixels to what SDL reports: mouse positions in window points, touches normalised to the
    // drawable.
    const Vec2f s = _d->window.point_scale();
    const Vec2f px = _d->window.size();
    auto pt = [](float v, float k) { return static_cast<Sint32>(std::lround(v / k)); };
    SDL_Event e{};
    const Uint32 wid = SDL_GetWindowID(win);
    switch (ev.type) {
        case InputType::MOUSE_BUTTON:
            e.type = ev.pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = wid;
            e.button.which = Impl::PUSHED_MOUSE;
            e.button.button = static_cast<Uint8>(ev.button);
            e.button.state = ev.pressed ? SDL_PRESSED : SDL_RELEASED;
            // _poll() reads two or more clicks on a press as a double click, so the flag survives
            // the trip.
            e.button.clicks = ev.double_click ? 2 : 1;
            e.button.x = pt(ev.pos.x, s.x);
            e.button.y = pt(ev.pos.y, s.y);
            break;
        case InputType::MOUSE_MOTION:
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = wid;
            e.motion.which = Impl::PUSHED_MOUSE;
            e.motion.state = static_cast<Uint32>(ev.button_mask);
            e.motion.x = pt(ev.pos.x, s.x);
            e.motion.y = pt(ev.pos.y, s.y);
            // As a device reports it: the step between two whole-point positions, so that a path of
            // motions adds up to the distance between its ends.
            e.motion.xrel = e.motion.x - pt(ev.pos.x - ev.rel.x, s.x);
            // Going from 10.2 to 10.6 to 11.0 gives steps of 1 and 0, together 1, just as the
            // rounded ends 10 and 11 differ by 1. Rounding each 0.4 step by itself would give 0.
            e.motion.yrel = e.motion.y - pt(ev.pos.y - ev.rel.y, s.y);
            break;
        case InputType::TOUCH:
        case InputType::TOUCH_DRAG:
            // Touch positions are divided by the drawable's size below, so an empty drawable sends
            // nothing.
            if (px.x < 1 || px.y < 1) return;
            e.type = ev.type == InputType::TOUCH_DRAG ? SDL_FINGERMOTION
                                                      : (ev.pressed ? SDL_FINGERDOWN : SDL_FINGERUP);
            e.tfinger.touchId = Impl::PUSHED_TOUCH;
            // Ids start at 1 here. _poll() assigns its own slot to each id, so the index that
            // arrives may differ from ev.index.
            e.tfinger.fingerId = ev.index + 1;
            e.tfinger.x = ev.pos.x / px.x;
            e.tfinger.y = ev.pos.y / px.y;
            e.tfinger.dx = ev.rel.x / px.x;
            e.tfinger.dy = ev.rel.y / px.y;
            e.tfinger.pressure = 1.0f;
            e.tfinger.windowID = wid;
            break;
        default:
            // No device path of its own here (wheel, gestures, keys): the common mapping.
            Platform::push_device_event(tree, ev);
            return;
    }
    e.common.timestamp = SDL_GetTicks();
    // Only a negative result is an error; 0 means that an event filter dropped the event, and that
    // is not reported.
    if (SDL_PushEvent(&e) < 0) {
        std::printf("[화면] 이벤트를 넣지 못했어요: %s\n", SDL_GetError());
        std::fflush(stdout);
    }
}

bool SdlPlatform::set_pointer_passthrough(bool on) {
    // Stored even when there is no window or the X11 call fails: _poll() goes by this flag alone,
    // and the result only tells about the window's input region.
    _passthrough = on;
    if (!_d->window.win) return false;
    // Real pointer events are dropped from here on either way; on X11 the window's input region is also
    // emptied, so clicks reach the windows beneath it.
    return x11_set_input_passthrough(_d->window.win, on);
}

// Empties SDL's queue in one go. Injected input waits for the tree's next step, while
// notifications take effect during the poll, so a notification can overtake input that arrived
// before it. Returns false once the tree wants to quit.
bool SdlPlatform::_poll(SceneTree& tree) {
    Impl& d = *_d;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: tree.notify(Notify::WM_CLOSE_REQUEST); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: tree.notify(Notify::WM_CLOSE_REQUEST); break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED: _refit(tree); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: tree.notify(Notify::WM_FOCUS_IN); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: tree.notify(Notify::WM_FOCUS_OUT); break;
                    case SDL_WINDOWEVENT_LEAVE: tree.pointer_left_window(); break;
                    // The window's pixels were lost or it shows again: draw it anew.
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: tree.request_redraw(); break;
                    default: break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: tree.notify(Notify::APP_PAUSED); break;
            case SDL_APP_DIDENTERFOREGROUND: tree.notify(Notify::APP_RESUMED); break;
            case SDL_MOUSEMOTION: {
                // Pushed events carry their own id, so they still get through while the real
                // pointer is ignored.
                if (_passthrough && e.motion.which != Impl::PUSHED_MOUSE) break;
                // The movement is a distance and is only scaled: at 1.25 canvas units per point, 8
                // points become 10 units.
                float k = d.canvas_per_point();
                InputEvent ev = InputEvent::mouse_motion(
                    d.to_canvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                    {e.motion.xrel * k, e.motion.yrel * k}, static_cast<int>(e.motion.state));
                // SDL marks mouse events it made from a touch with this id. The touch also arrives
                // by itself, and the flag lets a receiver avoid acting on both.
                ev.emulated = e.motion.which == SDL_TOUCH_MOUSEID;
                ev.mods = mods_of(SDL_GetModState());
                tree.inject(ev);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool pushed = e.button.which == Impl::PUSHED_MOUSE;
                if (_passthrough && !pushed) break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                InputEvent ev = InputEvent::mouse_button(
                    d.to_canvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                    e.button.button, down, mods_of(SDL_GetModState()), down && e.button.clicks >= 2);
                if (pushed) {
                    // SDL keeps no button state for pushed events: the platform holds their own.
                    const int bit = MouseButton::mask(e.button.button);
                    // With left and right held by pushed events, releasing left clears its bit and
                    // leaves the right one set.
                    d.pushed_mask = down ? (d.pushed_mask | bit) : (d.pushed_mask & ~bit);
                    ev.button_mask = d.pushed_mask;
                } else {
                    ev.button_mask = static_cast<int>(SDL_GetMouseState(nullptr, nullptr));
                }
                ev.emulated = e.button.which == SDL_TOUCH_MOUSEID;
                tree.inject(ev);
                break;
            }
            case SDL_MOUSEWHEEL: {
                // A wheel event made from a touch is dropped, not passed on with a flag as buttons
                // and motion are.
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                if (_passthrough && e.wheel.which != Impl::PUSHED_MOUSE) break;
                float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
                // SDL reports the reversed direction when the system scrolls the natural way;
                // turning the signs gives one meaning for both settings.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
                int mx = 0, my = 0;
                // The position is the pointer's current one as SDL knows it, since pushed motions
                // do not move SDL's own pointer state.
                SDL_GetMouseState(&mx, &my);
                InputEvent ev =
                    InputEvent::mouse_wheel(d.to_canvas(static_cast<float>(mx), static_cast<float>(my)),
                                            {dx, dy}, mods_of(SDL_GetModState()));
                // A notched wheel sends whole steps such as 1 or -1; a fraction such as 0.25 marks
                // a device with fine scrolling.
                ev.precise = dx != std::round(dx) || dy != std::round(dy);
                tree.inject(ev);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP: {
                if (_passthrough && e.tfinger.touchId != Impl::PUSHED_TOUCH) break;
                bool down = e.type == SDL_FINGERDOWN;
                int idx = d.finger_index(e.tfinger.fingerId, down);
                // A release does not create a slot, so one for a finger that was never registered
                // ends here.
                if (idx < 0) break;
                tree.inject(InputEvent::touch(idx, d.finger_to_canvas(e.tfinger.x, e.tfinger.y), down));
                // Freed after the event is built, so the release carries the finger's index and
                // the next finger down can reuse it.
                if (!down) d.finger_used[idx] = false;
                break;
            }
            case SDL_FINGERMOTION: {
                if (_passthrough && e.tfinger.touchId != Impl::PUSHED_TOUCH) break;
                // A motion may come from a finger whose press was not seen; it gets a slot here,
                // so idx is never negative.
                int idx = d.finger_index(e.tfinger.fingerId, true);
                Vec2f px = d.window.size();
                float s = d.window.mapping().scale;
                // The step is a fraction of the drawable as well: 0.1 of 1920 pixels at a mapping
                // scale of 1.5 is 128 canvas units.
                tree.inject(InputEvent::touch_drag(idx, d.finger_to_canvas(e.tfinger.x, e.tfinger.y),
                                                   {e.tfinger.dx * px.x / s, e.tfinger.dy * px.y / s}));
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool down = e.type == SDL_KEYDOWN;
                InputEvent ev = InputEvent::key_event(e.key.keysym.sym, down, mods_of(e.key.keysym.mod),
                                                      e.key.keysym.scancode, e.key.repeat != 0);
                tree.inject(ev);
                // The notification goes out at once, while the key event waits for the next step,
                // so nodes hear of the back action first. Repeats are left out, so holding the
                // button counts once.
                if (down && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                    tree.notify(Notify::WM_GO_BACK);
                break;
            }
            case SDL_TEXTINPUT: tree.inject(InputEvent::text_input(e.text.text)); break;
            case SDL_TEXTEDITING:
                tree.inject(InputEvent::text_edit(e.edit.text, e.edit.start, e.edit.length));
                break;
            case SDL_TEXTEDITING_EXT:
                // For this event SDL hands over ownership of the text, so it is freed here once
                // the tree's event has been built from it.
                if (e.editExt.text) {
                    tree.inject(InputEvent::text_edit(e.editExt.text, e.editExt.start, e.editExt.length));
                    SDL_free(e.editExt.text);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                // In an added event, which is a device index; the removed event below carries the
                // instance id. The id is the one that stays with the pad, so pads are known by it.
                SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
                if (!gc) break;
                int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
                bool known = false;
                for (auto& p : d.pads) known |= p.id == id;
                // SDL counts how often a controller is opened. Closing here undoes just this
                // second open, and the handle already in the list stays usable.
                if (known) {
                    SDL_GameControllerClose(gc);
                    break;
                }
                d.pads.push_back({gc, id});
                const char* name = SDL_GameControllerName(gc);
                tree.inject(InputEvent::pad_connection(id, true, name ? name : ""));
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED: {
                int id = e.cdevice.which;
                for (auto it = d.pads.begin(); it != d.pads.end(); ++it)
                    if (it->id == id) {
                        SDL_GameControllerClose(it->gc);
                        // Erasing invalidates the iterator, so the loop must end right here.
                        d.pads.erase(it);
                        break;
                    }
                // Sent even when the pad was not in the list, so the tree can drop whatever it
                // stored for this id.
                tree.inject(InputEvent::pad_connection(id, false));
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                tree.inject(InputEvent::pad_button(e.cbutton.which, e.cbutton.button,
                                                   e.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            case SDL_CONTROLLERAXISMOTION:
                tree.inject(InputEvent::pad_axis(e.caxis.which, e.caxis.axis,
                                                 axis_value(e.caxis.axis, e.caxis.value)));
                break;
            default: break;
        }
    }
    return !tree.quit_requested();
}

void SdlPlatform::_present(bool drawn) {
    if (!_d->window.win) return;
    // Swapping a minimised window returns at once; without a pause the loop would spin a core. A frame
    // that was not drawn leaves the picture on screen as it is.
    if (SDL_GetWindowFlags(_d->window.win) & SDL_WINDOW_MINIMIZED) SDL_Delay(16);
    else if (drawn) SDL_GL_SwapWindow(_d->window.win);
    // Fixed-step runs go as fast as they can; a real one never outruns the display, even where the
    // swap does not wait for it.
    if (Clock::main().fixed_step()) return;
    SDL_DisplayMode mode{};
    // A display that does not tell its refresh rate gives 0, and the choice of an interval is left
    // to FramePacer.
    const double hz = SDL_GetWindowDisplayMode(_d->window.win, &mode) == 0 ? mode.refresh_rate : 0.0;
    const double now = static_cast<double>(Clock::main().usec()) * 1e-6;
    // The pacer is given the current time in seconds and returns how long is left to wait. Nothing
    // is slept when the frame is already late.
    const double w = _d->pacer.wait(now, FramePacer::interval(_vsync, hz));
    if (w > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(w));
}
