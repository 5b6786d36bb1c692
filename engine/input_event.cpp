/*
 * Builds input events and describes them as text. Each builder starts from a default InputEvent,
 * sets the type and fills just the fields it has values for, so the rest keep the defaults from
 * the struct. Which fields mean something therefore depends on type, and code reading an event
 * should check that first, as is_pointer and describe do. No builder sets emulated, precise or
 * handled; code that needs them sets them on the returned event.
 */
#include "engine/input_event.h"

#include <cstdio>

InputEvent InputEvent::mouse_button(Vec2f pos, int button, bool pressed, int mods, bool double_click) {
    InputEvent e;
    e.type = InputType::MOUSE_BUTTON;
    e.pos = pos;
    e.button = button;
    e.pressed = pressed;
    e.mods = mods;
    e.double_click = double_click;
    // Holds just the button that was pressed, not others held at the time: LEFT (1) gives 1, RIGHT
    // (3) gives 1 << 2 = 4. A release carries 0.
    e.button_mask = pressed ? MouseButton::mask(button) : 0;
    return e;
}

// rel is taken as given, not worked out from earlier positions, so the caller must keep pos and
// rel consistent.
InputEvent InputEvent::mouse_motion(Vec2f pos, Vec2f rel, int button_mask) {
    InputEvent e;
    e.type = InputType::MOUSE_MOTION;
    e.pos = pos;
    e.rel = rel;
    e.button_mask = button_mask;
    return e;
}

// delta is shared with pan events, where it is a distance instead of wheel steps, so a reader must
// look at type before scaling it.
InputEvent InputEvent::mouse_wheel(Vec2f pos, Vec2f delta, int mods) {
    InputEvent e;
    e.type = InputType::MOUSE_WHEEL;
    e.pos = pos;
    e.delta = delta;
    e.mods = mods;
    return e;
}

// index tells fingers apart; the drags and the release of one finger should carry the index of its
// press.
InputEvent InputEvent::touch(int index, Vec2f pos, bool pressed) {
    InputEvent e;
    e.type = InputType::TOUCH;
    e.index = index;
    e.pos = pos;
    e.pressed = pressed;
    return e;
}

InputEvent InputEvent::touch_drag(int index, Vec2f pos, Vec2f rel) {
    InputEvent e;
    e.type = InputType::TOUCH_DRAG;
    e.index = index;
    e.pos = pos;
    e.rel = rel;
    return e;
}

// mods comes before physical, and both are plain ints, so the compiler won't notice if they are
// swapped.
InputEvent InputEvent::key_event(int key, bool pressed, int mods, int physical, bool echo) {
    InputEvent e;
    e.type = InputType::KEY;
    e.key = key;
    e.pressed = pressed;
    e.mods = mods;
    e.physical = physical;
    e.echo = echo;
    return e;
}

InputEvent InputEvent::text_input(std::string text) {
    InputEvent e;
    e.type = InputType::TEXT;
    // The parameter is taken by value and moved, so a caller passing a temporary avoids a copy of
    // the text.
    e.text = std::move(text);
    return e;
}

// start and length count code points, not bytes, so they can't be used directly as offsets into
// the UTF-8 string.
InputEvent InputEvent::text_edit(std::string text, int start, int length) {
    InputEvent e;
    e.type = InputType::TEXT_EDIT;
    e.text = std::move(text);
    e.edit_start = start;
    e.edit_length = length;
    return e;
}

InputEvent InputEvent::pad_button(int device, int button, bool pressed) {
    InputEvent e;
    e.type = InputType::PAD_BUTTON;
    e.device = device;
    e.button = button;
    e.pressed = pressed;
    // Mirrors the pressed state as 1 or 0, so code that reads axis_value can treat a button like a
    // fully pulled or released trigger.
    e.axis_value = pressed ? 1.0f : 0.0f;
    return e;
}

// The value is stored as given, with no clamping or dead zone; pressed stays false however far the
// axis moves.
InputEvent InputEvent::pad_axis(int device, int axis, float value) {
    InputEvent e;
    e.type = InputType::PAD_AXIS;
    e.device = device;
    e.axis = axis;
    e.axis_value = value;
    return e;
}

InputEvent InputEvent::pad_connection(int device, bool connected, std::string name) {
    InputEvent e;
    e.type = InputType::PAD_CONNECTION;
    e.device = device;
    e.connected = connected;
    // The pad's name travels in text, the same field typed text uses.
    e.text = std::move(name);
    return e;
}

InputEvent InputEvent::pinch(Vec2f pos, float factor) {
    InputEvent e;
    e.type = InputType::PINCH;
    e.pos = pos;
    // The factor is a multiplier, so 1 means no change; 1.1 enlarges by a tenth.
    e.factor = factor;
    return e;
}

InputEvent InputEvent::pan(Vec2f pos, Vec2f delta) {
    InputEvent e;
    e.type = InputType::PAN;
    e.pos = pos;
    e.delta = delta;
    return e;
}

// Key, text and gamepad events carry no position and give false. A new InputType also falls to the
// default, so one with a position has to be listed here.
bool InputEvent::is_pointer() const {
    switch (type) {
        case InputType::MOUSE_BUTTON:
        case InputType::MOUSE_MOTION:
        case InputType::MOUSE_WHEEL:
        case InputType::TOUCH:
        case InputType::TOUCH_DRAG:
        case InputType::PINCH:
        case InputType::PAN: return true;
        default: return false;
    }
}

std::string InputEvent::describe() const {
    // snprintf never writes past the buffer and always terminates it, so a long text is cut to fit
    // instead of overflowing.
    char buf[256];
    switch (type) {
        case InputType::MOUSE_BUTTON:
            // A left double click at (10, 20) reads "mouse_button b=1 down (10.0,20.0) double".
            std::snprintf(buf, sizeof buf, "mouse_button b=%d %s (%.1f,%.1f)%s%s", button,
                          pressed ? "down" : "up", pos.x, pos.y, double_click ? " double" : "",
                          emulated ? " emulated" : "");
            break;
        case InputType::MOUSE_MOTION:
            std::snprintf(buf, sizeof buf, "mouse_motion (%.1f,%.1f) rel (%.1f,%.1f) mask=%d%s", pos.x, pos.y,
                          rel.x, rel.y, button_mask, emulated ? " emulated" : "");
            break;
        case InputType::MOUSE_WHEEL:
            std::snprintf(buf, sizeof buf, "wheel (%.1f,%.1f) delta (%.2f,%.2f)", pos.x, pos.y, delta.x,
                          delta.y);
            break;
        case InputType::TOUCH:
            std::snprintf(buf, sizeof buf, "touch #%d %s (%.1f,%.1f)", index, pressed ? "down" : "up", pos.x,
                          pos.y);
            break;
        case InputType::TOUCH_DRAG:
            std::snprintf(buf, sizeof buf, "touch_drag #%d (%.1f,%.1f)", index, pos.x, pos.y);
            break;
        case InputType::KEY:
            // Codes and modifiers are printed as numbers: pressing A with Shift reads "key 97 phys
            // 4 down mods=1".
            std::snprintf(buf, sizeof buf, "key %d phys %d %s mods=%d%s", key, physical,
                          pressed ? "down" : "up", mods, echo ? " echo" : "");
            break;
        case InputType::TEXT: std::snprintf(buf, sizeof buf, "text \"%s\"", text.c_str()); break;
        case InputType::TEXT_EDIT:
            std::snprintf(buf, sizeof buf, "text_edit \"%s\" %d+%d", text.c_str(), edit_start, edit_length);
            break;
        case InputType::PAD_BUTTON:
            std::snprintf(buf, sizeof buf, "pad %d button %d %s", device, button, pressed ? "down" : "up");
            break;
        case InputType::PAD_AXIS:
            std::snprintf(buf, sizeof buf, "pad %d axis %d = %.3f", device, axis, axis_value);
            break;
        case InputType::PAD_CONNECTION:
            // The pad's name is left out, so look at text when it matters.
            std::snprintf(buf, sizeof buf, "pad %d %s", device, connected ? "connected" : "disconnected");
            break;
        case InputType::PINCH:
            std::snprintf(buf, sizeof buf, "pinch (%.1f,%.1f) x%.3f", pos.x, pos.y, factor);
            break;
        case InputType::PAN:
            std::snprintf(buf, sizeof buf, "pan (%.1f,%.1f) delta (%.2f,%.2f)", pos.x, pos.y, delta.x,
                          delta.y);
            break;
        default: std::snprintf(buf, sizeof buf, "none"); break;
    }
    // The return type is std::string, so the characters are copied out before the local buffer
    // goes away.
    return buf;
}
