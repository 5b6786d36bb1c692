#pragma once
// The pill-shaped gem look of buttons: a box style that draws itself into any rectangle.
#include "engine/widgets/widget_theme.h"
#include "ui/app_colors.h"

class GemStyle : public BoxLook {
public:
    static constexpr float PRESS_DY = 3;  // a pressed button (and its label) sits this much lower
    static constexpr float MARGIN_X = 20, MARGIN_Y = 8;
    static constexpr int GLOW_STEPS = 5;  // outlines that make the focus ring's glow

    Color base = AppColors::SURFACE_2;
    Color border = AppColors::LINE;
    int border_w = 2;
    bool glow = false;
    bool pressed = false;
    bool dim = false;
    bool ring_only = false;
    float radius = -1;  // < 0: half the shorter side of the box

    void draw(Canvas& canvas, Rect2f r) const override;
    std::array<float, 4> margins() const override { return {MARGIN_X, MARGIN_Y, MARGIN_X, MARGIN_Y}; }
    Vec2f content_offset() const override { return {0, pressed && !ring_only ? PRESS_DY : 0.0f}; }
    std::shared_ptr<GemStyle> copy() const { return std::make_shared<GemStyle>(*this); }
};
