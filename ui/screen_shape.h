#pragma once
// The content-scale policy: the whole UI is laid out on a 1920 x 864 design canvas that the window scales
// uniformly. A window wider than tall widens (or heightens) the canvas to its own aspect, so the design
// area always shows whole; a window taller than wide keeps the design canvas and fills the rest with bars.
#include "engine/core/geom.h"
#include "engine/window.h"

struct ScreenShape {
    static constexpr Vec2f LAND_SIZE{1920.0f, 864.0f};
    // Portrait layouts are switched off; the HUD reads this too.
    static constexpr bool PORTRAIT_ON = false;

    // Writes the window's base size and aspect mode, each only when it differs from what is set.
    static void fit(Window& window);
    // Whether a portrait layout is wanted: never while PORTRAIT_ON is false.
    static bool portrait(const Window& window);
};
