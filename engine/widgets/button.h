#pragma once
// Push buttons and toggles. A pointer press counts on release over the same button; Enter, Space and the
// gamepad's A activate a focused button. States: normal, hover, pressed, hover-pressed, disabled, each
// drawn with its own look (the theme's, or looks given to this button), plus a focus look.
#include <optional>
#include <string>

#include "engine/widgets/widget.h"

class Button : public Widget {
public:
    explicit Button(std::string text = "", std::string name = "");

    const std::string& text() const { return _text; }
    void set_text(std::string t);
    void set_align(int h) { _h_align = h; }  // -1 left, 0 centre, 1 right

    // Looks of this button; unset states use the theme's.
    void set_look(ButtonState s, std::shared_ptr<const BoxLook> look);
    void set_focus_look(std::shared_ptr<const BoxLook> look);
    void set_text_color(ButtonState s, Color c);
    void set_text_color_all(Color c);
    const BoxLook* look(ButtonState s) const;
    const BoxLook* focus_look() const;
    Color text_color(ButtonState s) const;

    ButtonState state() const;
    // The pointer is held down on it.
    bool is_down() const { return _down; }

    // Runs the press as if it had been clicked (no effect while disabled).
    void activate();

    Signal<> pressed;

    Vec2f minimum_size() const override;
    void gui_input(InputEvent& ev) override;
    void input(InputEvent& ev) override;
    void process(double dt) override;
    void set_disabled(bool on) override;

protected:
    void draw_widget(Canvas& canvas) override;
    // What a press does (emits pressed); toggles override to flip first.
    virtual void on_activated();
    // Draws the text into r (content area of the current look).
    void draw_text_in(Canvas& canvas, Rect2f r, Color c, int h_align);

    std::string _text;
    int _h_align = 0;
    bool _down = false;
    int _touch = -1;
    std::array<std::shared_ptr<const BoxLook>, BUTTON_STATE_COUNT> _looks;
    std::shared_ptr<const BoxLook> _focus_look;
    std::array<std::optional<Color>, BUTTON_STATE_COUNT> _text_colors;
};

// A button with an on/off state that flips on every press and reports it through toggled.
class ToggleButton : public Button {
public:
    explicit ToggleButton(std::string text = "", std::string name = "")
        : Button(std::move(text), std::move(name)) {}
    bool checked() const { return _checked; }
    // Sets the state; toggled fires only when it changes and emit is true.
    void set_checked(bool on, bool emit = true);
    Signal<bool> toggled;

protected:
    void on_activated() override;
    bool _checked = false;
};

// A small square with a check mark, the text beside it.
class CheckBox : public ToggleButton {
public:
    explicit CheckBox(std::string text = "", std::string name = "");
    Vec2f minimum_size() const override;

protected:
    void draw_widget(Canvas& canvas) override;
};

// The text, then a pill track with a knob at its right end that slides to the right when on.
class Switch : public ToggleButton {
public:
    explicit Switch(std::string text = "", std::string name = "");
    Vec2f minimum_size() const override;

protected:
    void draw_widget(Canvas& canvas) override;
};
