#pragma once
// Paces a window's frame loop. A display with working vertical sync paces itself in the buffer swap,
// but a swap may also return at once (no vsync, a virtual display, a software renderer), and then the
// loop would redraw without pause. The pacer never lets frames come faster than the display refreshes,
// and never faster than MAX_FPS when vsync is off.
class FramePacer {
public:
    static constexpr double MAX_FPS = 60.0;

    // Seconds between frames: the display's refresh period with vsync, else the longer of that period
    // and 1 / MAX_FPS. refresh_hz <= 0 (not known) counts as MAX_FPS.
    static double interval(bool vsync, double refresh_hz);

    // Called once a frame after it is shown, with a steady time in seconds: how long to wait before the
    // next frame starts. Frames keep a steady rhythm; a late frame starts a new one instead of being
    // followed by a burst that would catch up.
    double wait(double now, double interval);

    void reset() { _next = -1.0; }

private:
    double _next = -1.0;  // when the frame being drawn was due to start; < 0 before the first
};
