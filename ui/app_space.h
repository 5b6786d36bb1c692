#pragma once
// The spacing scale in design-canvas units, and two small layout helpers.
#include "engine/core/geom.h"

class Font;

struct AppSpace {
    static constexpr float EDGE = 16;                // margin to the canvas edge
    static constexpr float GAP = 16;                 // between neighbouring controls
    static constexpr float GROUP = 24;               // between groups
    static constexpr float PAD = 16;                 // inner padding
    static constexpr float PAD_ROW = 8;              // vertical padding of a row
    static constexpr float BTN = 96;                 // button height
    static constexpr float ROW = BTN + 2 * PAD_ROW;  // row height (112)
    static constexpr float FIRE_MAX = 120;           // largest height of the fire button
    static constexpr float DIALOG_PAD = 32;          // padding inside dialogs
    static constexpr float TIGHT = 8;                // tight spacing
    static constexpr float LINE = 4;                 // thin spacing between lines

    // Position and end rounded to whole units; the size is what lies between them.
    static Rect2f snap(Rect2f r);
    // The whole-unit baseline that centres one line of font at size on the height cy.
    static float baseline(const Font& font, float size, float cy);
};
