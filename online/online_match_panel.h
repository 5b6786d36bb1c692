#pragma once
// The online match's own layer on the game screen: a status band that says why input is locked, the
// driver's notices passed on to the HUD's message band, and, once the match has ended and its last shot
// has been shown, the result window with its two ways back ("로비로", "방으로"). It covers the game
// screen but takes pointer input only inside the result window; everywhere else the pointer reaches the
// game screen.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/control.h"
#include "ui/press_guard.h"

class OnlineMatchDriver;

class OnlineMatchPanel : public Control {
public:
    static constexpr float WIN_W = 880;
    static constexpr float WIN_H = 480;
    static constexpr float MARGIN = 28;
    static constexpr float BTN_H = 112;

    OnlineMatchPanel();

    OnlineMatchDriver* drv = nullptr;

    void process(double dt) override;
    void input(InputEvent& ev) override;
    void draw(Canvas& c) override;

    // The status band's text now ("" when it is not drawn: also while the companion's popup covers it).
    std::string status_text() const;
    // Where the status band is drawn.
    Rect2f status_rect() const;
    // "win", "lobby" and "room" while the result window shows; empty before.
    const std::map<std::string, Rect2f>& rects() const { return _rects; }
    const std::string& last_pushed() const { return _pushed; }

private:
    void _layout();
    void _push_notice();
    void _draw_status(Canvas& c);
    void _draw_result(Canvas& c);

    std::map<std::string, Rect2f> _rects;
    PressGuard _press_guard;  // OnlineMatchDriver::PRESS_GAP_MS (set in the constructor)
    std::optional<Vec2f> _held;
    std::string _pushed;
    double _seen_t = 0.0;
};
