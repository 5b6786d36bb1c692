/*
 * Chooses between expanding and letterboxing the design canvas by a strict height-over-width test,
 * so a square window such as 1000 x 1000 expands.
 */
#include "ui/screen_shape.h"

void ScreenShape::fit(Window& window) {
    Vec2f px = window.size();
    ContentAspect want = px.y > px.x ? ContentAspect::KEEP : ContentAspect::EXPAND;
    if (!(window.content_base_size() == LAND_SIZE)) window.set_content_base_size(LAND_SIZE);
    if (window.content_aspect() != want) window.set_content_aspect(want);
}

bool ScreenShape::portrait(const Window& window) {
    if (!PORTRAIT_ON) return false;
    Vec2f px = window.size();
    return px.y > px.x;
}
