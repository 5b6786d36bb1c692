#pragma once
// The full-screen canvas between the table view and the HUD on which the game screen draws the
// aim preview, the target ring, suggestions and explanation lines. It lets every pointer event
// through and is redrawn every frame.
#include "engine/control.h"

class GameMain;

class Overlay : public Control {
public:
    Overlay();
    GameMain* game = nullptr;
    void process(double dt) override;
    void draw(Canvas& c) override;
    bool has_point(Vec2f) const override { return false; }
};
