/*
 * Switches an SDL window between taking pointer input and letting it through by replacing the
 * window's X11 input shape. Each check that fails returns false before the shape is touched.
 */
#include "engine/x11_input_shape.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

bool x11_set_input_passthrough(SDL_Window* window, bool on) {
    if (!window) return false;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem != SDL_SYSWM_X11) return false;
    Display* dpy = info.info.x11.display;
    const ::Window win = info.info.x11.window;
    int event_base = 0, error_base = 0;
    if (!dpy || !win || !XShapeQueryExtension(dpy, &event_base, &error_base)) return false;
    // Zero rectangles make an empty region; a None mask drops the shape, which restores the
    // default full one.
    if (on) XShapeCombineRectangles(dpy, win, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else XShapeCombineMask(dpy, win, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(dpy);
    return true;
#else
    (void)on;
    return false;
#endif
}
