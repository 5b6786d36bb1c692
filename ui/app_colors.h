#pragma once
// The palette shared by every screen, with the small colour operations the screens use.
#include <string_view>

#include "engine/core/geom.h"

struct AppColors {
    static constexpr Color BG = Color::hex(0x0b1016);
    static constexpr Color SURFACE = Color::hex(0x161d27);
    static constexpr Color SURFACE_2 = Color::hex(0x1f2833);
    static constexpr Color LINE = Color::hex(0x2e3a48);
    static constexpr Color FG = Color::hex(0xeef1f5);
    static constexpr Color MUTED = Color::hex(0xa3adba);
    static constexpr Color CLOTH = Color::hex(0x2b5cb8);
    static constexpr Color CLOTH_HI = Color::hex(0x3a6dc6);
    static constexpr Color CLOTH_LO = Color::hex(0x1d4489);
    static constexpr Color WOOD = Color::hex(0x2a1f17);
    static constexpr Color GOLD = Color::hex(0xf2c94c);
    static constexpr Color ACTION = Color::hex(0xf08a24);
    static constexpr Color ACTION_FG = Color::hex(0x1a1206);
    static constexpr Color WARN = Color::hex(0xe0645a);
    static constexpr Color DARUV = Color::hex(0xf7a8d0);
    static constexpr Color DARUV_BG = Color::hex(0x24151f);
    static constexpr Color ME = Color::hex(0x9fd3a8);
    static constexpr Color AI_QRI = Color::hex(0xf7a8d0);
    static constexpr Color AI_QMAN = Color::hex(0xffab70);
    static constexpr Color AI_CHALK = Color::hex(0x7cc4f2);
    static constexpr Color AI_DIA = Color::hex(0xb9a2ff);
    static constexpr Color WOOD_HI = Color::hex(0x7a5536);
    static constexpr Color WOOD_MID = Color::hex(0x5a3c25);
    static constexpr Color WOOD_DK = Color::hex(0x3e2919);
    static constexpr Color BRASS = Color::hex(0xc9a45c);
    static constexpr Color BRASS_HI = Color::hex(0xf3dc9a);
    static constexpr Color BRASS_LO = Color::hex(0x8a6a2c);
    static constexpr Color BRASS_INK = Color::hex(0x3a2a12);
    static constexpr Color CREAM = Color::hex(0xf3e6c8);
    static constexpr Color FELT = CLOTH_LO;
    static constexpr Color FELT_DK = Color::hex(0x0f2a57);
    // The translucent backdrop behind dialogs: BG at alpha 0.7.
    static constexpr Color DIM{0.0431f, 0.0627f, 0.0863f, 0.7f};

    // c with its alpha replaced.
    static constexpr Color a(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }
    // Each of r, g, b moved towards white (lighten) or black (darken) by f; alpha unchanged.
    static constexpr Color lighten(Color c, float f) {
        return {c.r + (1.0f - c.r) * f, c.g + (1.0f - c.g) * f, c.b + (1.0f - c.b) * f, c.a};
    }
    static constexpr Color darken(Color c, float f) {
        return {c.r * (1.0f - f), c.g * (1.0f - f), c.b * (1.0f - f), c.a};
    }
    // The colour of an AI persona id; an unknown or empty id gets the companion's colour.
    static constexpr Color ai(std::string_view id) {
        if (id == "qman") return AI_QMAN;
        if (id == "chalk") return AI_CHALK;
        if (id == "dia") return AI_DIA;
        return AI_QRI;
    }
};
