#pragma once
// The one device query the screens make.
struct Device {
    // True on a mobile device (phone or tablet build).
    static bool is_mobile();
    // Screens mention keys (such as Enter to send) only where there is a keyboard: not on mobile devices.
    static bool keyboard_hints() { return !is_mobile(); }
};
