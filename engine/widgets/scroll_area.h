#pragma once
// A vertical scroll area: its first child control is the content, as wide as the area and as tall as it
// needs; the wheel, a mouse drag and a touch drag scroll it (a drag that starts on a button scrolls
// instead of pressing it once it has moved 12 units), a thin bar shows where the view is, a focused
// control inside is scrolled into view, and scroll_to_end keeps the end in view after rows are added.
#include "engine/widgets/containers.h"

class ScrollArea : public Container {
public:
    explicit ScrollArea(std::string name = "");

    Control* content() const;
    float scroll() const { return _scroll; }
    void set_scroll(float y);
    float max_scroll() const;
    // Scrolls to the end now and again after the next layout (rows added in this frame count).
    void scroll_to_end();
    void ensure_visible(const Control* c);
    // Wheel step in canvas units.
    void set_wheel_step(float s) { _wheel_step = s; }

    static constexpr float DRAG_START = 12;

    Signal<float> scrolled;

    Vec2f minimum_size() const override;
    void layout() override;
    void input(InputEvent& ev) override;
    void gui_input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    float _scroll = 0;
    float _wheel_step = 80;
    bool _to_end = false;
    const Control* _followed = nullptr;
    // Drag state.
    bool _pressing = false, _dragging = false;
    int _touch = -1;  // finger index, -1 for the mouse
    Vec2f _press_pos{0, 0};
    float _press_scroll = 0;
    bool _owns_point(Vec2f canvas_pos) const;
    void _apply_scroll(float y);
    Control* _bar = nullptr;
    friend class ScrollBarMark;
};
