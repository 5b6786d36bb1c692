/*
 * Scrolls one content control by moving it up behind the clipped area. Wheel, drag, page keys and
 * focus changes end in _apply_scroll(), which clamps the offset, moves the content, repaints and
 * emits scrolled. layout() sizes the content and then corrects the offset, since the range depends
 * on the content's height. The bar is a child that takes no mouse input and reads its position
 * from the area as it draws.
 */
#include "engine/widgets/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/scene_tree.h"

// The bar drawn above the content (the last child of the area; not part of the layout).
class ScrollBarMark : public Widget {
public:
    explicit ScrollBarMark(ScrollArea* area) : Widget("_bar"), _area(area) {
        set_mouse_filter(MouseFilter::IGNORE);
        set_focus_ring_shown(false);
    }
    void draw_widget(Canvas& canvas) override {
        float max = _area->max_scroll();
        if (max <= 0) return;
        float h = _area->size().y;
        float total = h + max;
        // The bar takes the share of the height that is in view: with 200 in view and 600 to
        // scroll it is 200 * 200 / 800 = 50 long, and at scroll 300 it starts at 150 * 0.5 = 75.
        // The lower limit keeps it visible for very long content.
        float bar_h = std::max(24.0f, h * h / total);
        float y = (h - bar_h) * (_area->scroll() / max);
        canvas.draw_box({size().x - 8, y, 6, bar_h}, BoxStyle::filled(theme().scrollbar, 3));
    }

private:
    ScrollArea* _area;
};

ScrollArea::ScrollArea(std::string name) : Container(std::move(name)) {
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::PASS);
    auto bar = std::make_unique<ScrollBarMark>(this);
    _bar = add(std::move(bar));
}

Control* ScrollArea::content() const {
    for (Node* n : children()) {
        auto* c = dynamic_cast<Control*>(n);
        // A content control queued for deletion is passed over, so its replacement counts at once.
        if (c && c != _bar && !c->is_queued_for_deletion()) return c;
    }
    return nullptr;
}

Vec2f ScrollArea::minimum_size() const {
    Control* c = content();
    return {c ? c->combined_minimum_size().x : 0.0f, 0.0f};
}

float ScrollArea::max_scroll() const {
    Control* c = content();
    if (!c) return 0;
    return std::max(0.0f, c->size().y - size().y);
}

void ScrollArea::_apply_scroll(float y) {
    float v = std::clamp(y, 0.0f, max_scroll());
    // No move and no signal when the clamped value is unchanged, as when scrolling on at either
    // end.
    if (v == _scroll) return;
    _scroll = v;
    if (Control* c = content()) c->set_position({c->position().x, -std::round(_scroll)});
    queue_redraw();
    if (_bar) _bar->queue_redraw();
    scrolled.emit(_scroll);
}

void ScrollArea::set_scroll(float y) { _apply_scroll(y); }

void ScrollArea::scroll_to_end() {
    _to_end = true;
    layout();
}

void ScrollArea::ensure_visible(const Control* c) {
    Control* cont = content();
    if (!c || !cont || !cont->is_ancestor_of(c)) return;
    // The control's rectangle in the content's coordinates.
    Vec2f top = cont->to_local(c->to_global({0, 0}));
    float h = c->size().y;
    // With 100 in view at scroll 0, a control at 150 that is 30 high gives 180 - 100 = 80, the
    // smallest move that shows its bottom edge.
    if (top.y < _scroll) _apply_scroll(top.y);
    else if (top.y + h > _scroll + size().y) _apply_scroll(top.y + h - size().y);
}

void ScrollArea::layout() {
    Control* c = content();
    if (_bar) {
        if (_bar->index() != child_count() - 1) move_child(_bar, -1);
        place(_bar, {0, 0, size().x, size().y});
    }
    if (!c) return;
    // Width first, so wrapped text reports its height for that width.
    if (c->size().x != size().x) c->set_size({size().x, c->size().y});
    // At least the area's height, so short content fills the view and max_scroll() is 0.
    float h = std::max(c->combined_minimum_size().y, size().y);
    place(c, {0, -std::round(_scroll), size().x, h});
    // Comes after place(), because max_scroll() needs the content's new height.
    if (_to_end) {
        _to_end = false;
        _apply_scroll(max_scroll());
    } else if (_scroll > max_scroll()) {
        _apply_scroll(max_scroll());
    }
    if (c->position().y != -std::round(_scroll)) c->set_position({0, -std::round(_scroll)});
    // Follow keyboard / gamepad focus inside the area.
    if (is_inside_tree()) {
        Control* f = tree()->focus_owner();
        // Reacts once per focus change; without _followed each layout would pull the view back to
        // the focused control after the user had scrolled away.
        if (f && f != _followed && c->is_ancestor_of(f)) ensure_visible(f);
        _followed = f;
    }
}

bool ScrollArea::_owns_point(Vec2f canvas_pos) const {
    if (!is_inside_tree() || !is_visible_in_tree()) return false;
    // Asks the tree for the control at the point, so a control of another branch lying on top
    // keeps the input.
    Control* at = tree()->control_at(canvas_pos);
    return at && (at == this || is_ancestor_of(at));
}

void ScrollArea::input(InputEvent& ev) {
    switch (ev.type) {
        case InputType::MOUSE_WHEEL:
            if (ev.delta.y != 0 && max_scroll() > 0 && _owns_point(ev.pos)) {
                _apply_scroll(_scroll - ev.delta.y * _wheel_step);
                ev.handled = true;
            }
            return;
        case InputType::MOUSE_BUTTON:
            if (ev.button != MouseButton::LEFT || ev.emulated) {
                if (ev.emulated && _dragging) ev.handled = true;
                return;
            }
            if (ev.pressed) {
                // The press is not marked handled, so the control under it can still react to it;
                // the release is taken only if a drag came of it.
                if (_owns_point(ev.pos)) {
                    _pressing = true, _dragging = false, _touch = -1;
                    _press_pos = ev.pos, _press_scroll = _scroll;
                }
            } else if (_pressing && _touch < 0) {
                bool was = _dragging;
                _pressing = _dragging = false;
                if (was) ev.handled = true;  // the drag was a scroll, not a click
            }
            return;
        case InputType::MOUSE_MOTION:
            if (ev.emulated) {
                if (_dragging) ev.handled = true;
                return;
            }
            if (!_pressing || _touch >= 0) return;
            // Ends a press whose release did not arrive here.
            if (!(ev.button_mask & MouseButton::MASK_LEFT)) {
                _pressing = _dragging = false;
                return;
            }
            break;
        case InputType::TOUCH:
            if (ev.pressed) {
                if (!_pressing && _owns_point(ev.pos)) {
                    _pressing = true, _dragging = false, _touch = ev.index;
                    _press_pos = ev.pos, _press_scroll = _scroll;
                }
            } else if (_pressing && ev.index == _touch) {
                bool was = _dragging;
                _pressing = _dragging = false;
                _touch = -1;
                if (was) ev.handled = true;
            }
            return;
        case InputType::TOUCH_DRAG:
            if (!_pressing || ev.index != _touch) return;
            break;
        default: return;
    }
    // A motion of the held pointer.
    float dy = ev.pos.y - _press_pos.y;
    if (!_dragging && std::fabs(dy) >= DRAG_START && max_scroll() > 0) _dragging = true;
    if (_dragging) {
        // Positions are canvas units; the area may be scaled.
        float s = global_transform().scale_y();
        // Measured from the press, not from the last event, so rounding and clamping don't build
        // up. Pressed at scroll 100 and moved 20 canvas units up at scale 2, the result is 100 +
        // 20 / 2 = 110.
        _apply_scroll(_press_scroll - dy / (s > 0 ? s : 1));
        ev.handled = true;
    }
}

void ScrollArea::gui_input(InputEvent& ev) {
    if (ev.type == InputType::KEY && ev.pressed) {
        if (ev.key == Key::PAGEDOWN) _apply_scroll(_scroll + size().y * 0.9f), ev.handled = true;
        else if (ev.key == Key::PAGEUP) _apply_scroll(_scroll - size().y * 0.9f), ev.handled = true;
    }
}

void ScrollArea::draw_widget(Canvas&) {}
