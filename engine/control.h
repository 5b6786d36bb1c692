#pragma once
// A rectangular UI element: position and size in its parent's coordinates, a mouse filter that decides how
// pointer events pass it, keyboard/gamepad focus and gui_input (phase 2 of input dispatch).
#include <array>
#include <memory>

#include "engine/canvas_item.h"

enum class MouseFilter { STOP, PASS, IGNORE };
enum class FocusMode { NONE, CLICK, ALL };
enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

class Control : public CanvasItem {
public:
    explicit Control(std::string name = "");
    ~Control() override;

    // Rectangle in the parent's coordinates; position() is its top-left corner.
    Vec2f size() const { return _size; }
    void set_size(Vec2f s);
    Rect2f rect() const { return {position().x, position().y, _size.x, _size.y}; }
    void set_rect(Rect2f r);
    // Rectangle in canvas coordinates (axis-aligned bounds under the global transform).
    Rect2f global_rect() const;

    // Phase 2 of input: pointer events go to the topmost visible control under the pointer whose
    // has_point claims it, and bubble to parent controls while the filter is PASS and nobody handled it;
    // key, text and gamepad events go to the focused control. Positions in ev are local to this control.
    virtual void gui_input(InputEvent& ev) { (void)ev; }
    // Whether a point in local coordinates belongs to this control (default: inside the rectangle).
    virtual bool has_point(Vec2f local) const;
    MouseFilter mouse_filter() const { return _mouse_filter; }
    void set_mouse_filter(MouseFilter f) { _mouse_filter = f; }

    // Minimum size: the larger of the custom minimum and what the control itself needs.
    virtual Vec2f minimum_size() const { return {0, 0}; }
    Vec2f custom_minimum_size() const { return _custom_min; }
    void set_custom_minimum_size(Vec2f s);
    Vec2f combined_minimum_size() const;

    // Children outside the rectangle are clipped when on.
    bool clip_contents() const { return _clip; }
    void set_clip_contents(bool on) { _clip = on; }

    // Focus.
    FocusMode focus_mode() const { return _focus_mode; }
    void set_focus_mode(FocusMode m) { _focus_mode = m; }
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    // Explicit neighbour for directional navigation; null clears it (then the nearest control that way wins).
    void set_focus_neighbor(Side s, Control* c);
    Control* focus_neighbor(Side s) const;
    // The control that directional navigation from here reaches (explicit neighbour, else the nearest
    // focusable visible control in that direction), or null.
    Control* find_focus_neighbor(Side s) const;
    // Next/previous focusable control in tree order (Tab / Shift+Tab), wrapping.
    Control* find_next_focus(bool backward = false) const;
    bool is_focusable() const;

    bool hovered() const;

    Signal<> resized;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> minimum_size_changed;

protected:
    // Tells ancestors (containers) that this control's minimum size changed.
    void update_minimum_size();

private:
    Vec2f _size{0, 0};
    Vec2f _custom_min{0, 0};
    MouseFilter _mouse_filter = MouseFilter::STOP;
    FocusMode _focus_mode = FocusMode::NONE;
    bool _clip = false;
    struct Neighbor {
        Control* ptr = nullptr;
        std::weak_ptr<void> life;
    };
    std::array<Neighbor, 4> _neighbors;
};
