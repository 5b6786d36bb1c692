#pragma once
// The gem button look in eight kinds: "normal", "action", "warn", "daruv", "gold", "brass", "felt",
// "felt_gold" (any other kind looks like "normal").
#include <memory>
#include <string_view>

#include "ui/gem_style.h"

class Button;
class Canvas;

struct AppButtons {
    static constexpr std::string_view KINDS[8] = {"normal", "action", "warn", "daruv",
                                                  "gold",   "brass",  "felt", "felt_gold"};

    // A new look of a kind: glow when selected, the pressed look when pressed, dimmed when not enabled.
    // Callers may change base, border and border_w of the result.
    static std::shared_ptr<GemStyle> style(std::string_view kind = "normal", bool selected = false,
                                           bool pressed = false, bool enabled = true);
    static void draw(Canvas& canvas, Rect2f r, std::string_view kind = "normal", bool selected = false,
                     bool pressed = false, bool enabled = true);
    // Gives a button its state looks: normal and hover = style(kind, selected); pressed and hover-pressed
    // = the same pressed; disabled = dimmed and never selected; focus = focus_ring(). The text colour
    // follows the kind (dark on the bright action and brass bases).
    static void apply(Button& button, std::string_view kind = "normal", bool selected = false);
    // The ring-only look around a focused control.
    static std::shared_ptr<GemStyle> focus_ring();
    // The text colour that reads on a kind's base.
    static Color text_color(std::string_view kind);
};
