#pragma once
// One input event type for every device. Coordinates are floats in canvas units (the platform converts
// window pixels through the content scale); touch and gesture positions too.
#include <cstdint>
#include <string>

#include "engine/core/geom.h"

// Logical key codes (what the key types under the current layout). Values equal SDL keycodes, so the
// SDL platform passes them through; printable keys are their lower-case character.
namespace Key {
constexpr int SCAN_MASK = 1 << 30;
constexpr int NONE = 0;
constexpr int BACKSPACE = 8, TAB = 9, ENTER = 13, ESCAPE = 27, SPACE = ' ', DEL = 127;
constexpr int PLUS = '+', MINUS = '-', EQUALS = '=', COMMA = ',', PERIOD = '.', SLASH = '/';
constexpr int LEFTBRACKET = '[', RIGHTBRACKET = ']';
constexpr int N0 = '0', N1 = '1', N2 = '2', N3 = '3', N4 = '4', N5 = '5', N6 = '6', N7 = '7', N8 = '8',
              N9 = '9';
constexpr int A = 'a', B = 'b', C = 'c', D = 'd', E = 'e', F = 'f', G = 'g', H = 'h', I = 'i', J = 'j',
              K = 'k', L = 'l', M = 'm', N = 'n', O = 'o', P = 'p', Q = 'q', R = 'r', S = 's', T = 't',
              U = 'u', V = 'v', W = 'w', X = 'x', Y = 'y', Z = 'z';
constexpr int F1 = SCAN_MASK | 58, F2 = SCAN_MASK | 59, F3 = SCAN_MASK | 60, F4 = SCAN_MASK | 61,
              F5 = SCAN_MASK | 62, F6 = SCAN_MASK | 63, F7 = SCAN_MASK | 64, F8 = SCAN_MASK | 65,
              F9 = SCAN_MASK | 66, F10 = SCAN_MASK | 67, F11 = SCAN_MASK | 68, F12 = SCAN_MASK | 69;
constexpr int INSERT = SCAN_MASK | 73, HOME = SCAN_MASK | 74, PAGEUP = SCAN_MASK | 75, END = SCAN_MASK | 77,
              PAGEDOWN = SCAN_MASK | 78, RIGHT = SCAN_MASK | 79, LEFT = SCAN_MASK | 80, DOWN = SCAN_MASK | 81,
              UP = SCAN_MASK | 82;
constexpr int KP_MINUS = SCAN_MASK | 86, KP_PLUS = SCAN_MASK | 87, KP_ENTER = SCAN_MASK | 88;
constexpr int LCTRL = SCAN_MASK | 224, LSHIFT = SCAN_MASK | 225, LALT = SCAN_MASK | 226,
              LMETA = SCAN_MASK | 227, RCTRL = SCAN_MASK | 228, RSHIFT = SCAN_MASK | 229,
              RALT = SCAN_MASK | 230, RMETA = SCAN_MASK | 231;
constexpr int BACK = SCAN_MASK | 270;  // the device's back action (Android back, browser back key)
}  // namespace Key

// Physical key positions (US layout names), equal to USB HID / SDL scancodes.
namespace PhysKey {
constexpr int NONE = 0;
constexpr int A = 4, B = 5, C = 6, D = 7, E = 8, F = 9, G = 10, H = 11, I = 12, J = 13, K = 14, L = 15,
              M = 16, N = 17, O = 18, P = 19, Q = 20, R = 21, S = 22, T = 23, U = 24, V = 25, W = 26, X = 27,
              Y = 28, Z = 29;
constexpr int N1 = 30, N2 = 31, N3 = 32, N4 = 33, N5 = 34, N6 = 35, N7 = 36, N8 = 37, N9 = 38, N0 = 39;
constexpr int ENTER = 40, ESCAPE = 41, BACKSPACE = 42, TAB = 43, SPACE = 44, MINUS = 45, EQUALS = 46,
              LEFTBRACKET = 47, RIGHTBRACKET = 48, BACKSLASH = 49, SEMICOLON = 51, APOSTROPHE = 52,
              GRAVE = 53, COMMA = 54, PERIOD = 55, SLASH = 56;
constexpr int F1 = 58, F2 = 59, F3 = 60, F4 = 61, F5 = 62, F6 = 63, F7 = 64, F8 = 65, F9 = 66, F10 = 67,
              F11 = 68, F12 = 69;
constexpr int INSERT = 73, HOME = 74, PAGEUP = 75, DEL = 76, END = 77, PAGEDOWN = 78, RIGHT = 79, LEFT = 80,
              DOWN = 81, UP = 82;
constexpr int KP_MINUS = 86, KP_PLUS = 87, KP_ENTER = 88;
constexpr int LCTRL = 224, LSHIFT = 225, LALT = 226, LMETA = 227, RCTRL = 228, RSHIFT = 229, RALT = 230,
              RMETA = 231;
constexpr int BACK = 270;
}  // namespace PhysKey

// Modifier bits of key and pointer events.
namespace KeyMod {
constexpr int NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, META = 8;
}

// Mouse buttons; the button mask of a motion has bit (1 << (button - 1)) per held button.
namespace MouseButton {
constexpr int NONE = 0, LEFT = 1, MIDDLE = 2, RIGHT = 3, X1 = 4, X2 = 5;
constexpr int mask(int button) { return button > 0 ? 1 << (button - 1) : 0; }
constexpr int MASK_LEFT = 1, MASK_MIDDLE = 2, MASK_RIGHT = 4;
}  // namespace MouseButton

// Gamepad buttons and axes in the standard layout (values equal SDL_GameController's).
namespace PadButton {
constexpr int INVALID = -1, A = 0, B = 1, X = 2, Y = 3, BACK = 4, GUIDE = 5, START = 6, L3 = 7, R3 = 8,
              L1 = 9, R1 = 10, DPAD_UP = 11, DPAD_DOWN = 12, DPAD_LEFT = 13, DPAD_RIGHT = 14, COUNT = 15;
}
// Stick axes run -1..1 with y downward; triggers run 0..1.
namespace PadAxis {
constexpr int INVALID = -1, LEFT_X = 0, LEFT_Y = 1, RIGHT_X = 2, RIGHT_Y = 3, TRIGGER_L = 4, TRIGGER_R = 5,
              COUNT = 6;
}

enum class InputType : std::uint8_t {
    NONE,
    MOUSE_BUTTON,  // button, pressed, double_click, pos, button_mask, emulated
    MOUSE_MOTION,  // pos, rel, button_mask, emulated
    MOUSE_WHEEL,   // pos, delta (x right, y up: +y scrolls up / zooms in), precise
    TOUCH,         // index, pressed, pos
    TOUCH_DRAG,    // index, pos, rel
    KEY,           // key, physical, mods, pressed, echo (auto-repeat)
    TEXT,          // text: committed text input (UTF-8)
    TEXT_EDIT,     // text: IME composition (pre-edit), edit_start / edit_length in code points; empty ends it
    PAD_BUTTON,    // device, button, pressed, axis_value (1 or 0)
    PAD_AXIS,      // device, axis, axis_value
    PAD_CONNECTION,  // device, connected, text = the pad's name
    PINCH,           // pos, factor (>1 zooms in)
    PAN,             // pos, delta (trackpad two-finger pan, canvas units)
};

struct InputEvent {
    InputType type = InputType::NONE;
    Vec2f pos{0, 0};      // canvas units
    Vec2f rel{0, 0};      // motion since the previous event (motion, drag)
    Vec2f delta{0, 0};    // wheel steps or pan distance
    int button = 0;       // mouse button or pad button
    int button_mask = 0;  // held mouse buttons
    bool pressed = false;
    bool double_click = false;
    bool echo = false;      // key auto-repeat
    bool emulated = false;  // pointer event synthesised from a touch
    bool precise = false;   // wheel from a trackpad (fractional steps)
    int index = 0;          // touch finger index (0 = first finger down)
    int key = 0;            // Key::
    int physical = 0;       // PhysKey::
    int mods = 0;           // KeyMod:: bits
    std::string text;       // TEXT, TEXT_EDIT, PAD_CONNECTION
    int edit_start = 0, edit_length = 0;
    int device = -1;  // gamepad instance id
    int axis = -1;
    float axis_value = 0;
    float factor = 1;  // PINCH
    bool connected = false;
    bool handled = false;  // set by whoever consumes the event; stops the dispatch

    // Builders for synthetic events (tests, scripted runs, the touch-to-pointer emulation).
    static InputEvent mouse_button(Vec2f pos, int button, bool pressed, int mods = 0,
                                   bool double_click = false);
    static InputEvent mouse_motion(Vec2f pos, Vec2f rel, int button_mask = 0);
    static InputEvent mouse_wheel(Vec2f pos, Vec2f delta, int mods = 0);
    static InputEvent touch(int index, Vec2f pos, bool pressed);
    static InputEvent touch_drag(int index, Vec2f pos, Vec2f rel);
    static InputEvent key_event(int key, bool pressed, int mods = 0, int physical = 0, bool echo = false);
    static InputEvent text_input(std::string text);
    static InputEvent text_edit(std::string text, int start, int length);
    static InputEvent pad_button(int device, int button, bool pressed);
    static InputEvent pad_axis(int device, int axis, float value);
    static InputEvent pad_connection(int device, bool connected, std::string name = "");
    static InputEvent pinch(Vec2f pos, float factor);
    static InputEvent pan(Vec2f pos, Vec2f delta);

    // Pointer-like events carry a canvas position and go to the control under it.
    bool is_pointer() const;
    bool is_mouse() const {
        return type == InputType::MOUSE_BUTTON || type == InputType::MOUSE_MOTION ||
               type == InputType::MOUSE_WHEEL;
    }
    bool is_touch() const { return type == InputType::TOUCH || type == InputType::TOUCH_DRAG; }
    bool is_key() const { return type == InputType::KEY; }
    bool is_pad() const { return type == InputType::PAD_BUTTON || type == InputType::PAD_AXIS; }
    bool is_key_press(int k) const { return type == InputType::KEY && pressed && key == k; }
    bool is_mouse_press(int b = MouseButton::LEFT) const {
        return type == InputType::MOUSE_BUTTON && pressed && button == b;
    }
    bool is_mouse_release(int b = MouseButton::LEFT) const {
        return type == InputType::MOUSE_BUTTON && !pressed && button == b;
    }
    bool is_pad_press(int b) const { return type == InputType::PAD_BUTTON && pressed && button == b; }
    // The same event with its position moved by a transform's inverse is made by the tree; here the raw copy.
    InputEvent with_pos(Vec2f p) const {
        InputEvent e = *this;
        e.pos = p;
        return e;
    }
    // One line for logs and test failures.
    std::string describe() const;
};
