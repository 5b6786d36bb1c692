/*
 * Look settings resolve on demand: a widget's own font or size wins, and otherwise the value comes
 * from the theme found by climbing the parents. Setters that can affect layout go through
 * layout_changed, which refreshes the minimum size and queues a redraw. Containers can query the
 * layout flags of any control through the static helpers.
 */
#include "engine/widgets/widget.h"

#include <algorithm>

#include "engine/font.h"
#include "engine/widgets/tooltip.h"

Widget::Widget(std::string name) : Control(std::move(name)) {}

void Widget::set_theme(std::shared_ptr<WidgetTheme> t) {
    _theme = std::move(t);
    layout_changed();
}

// Nodes that are not widgets, and widgets without their own theme, are passed over rather than
// ending the climb.
const WidgetTheme& Widget::theme() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* w = dynamic_cast<const Widget*>(n); w && w->_theme) return *w->_theme;
    }
    // The global theme object stays owned by the global slot while it is installed.
    return *WidgetTheme::global();
}

void Widget::set_type_variation(std::string v) {
    _variation = std::move(v);
    layout_changed();
}

void Widget::set_font(std::shared_ptr<Font> f) {
    _font = std::move(f);
    layout_changed();
}

Font* Widget::font() const {
    if (_font) return _font.get();
    return theme().font_for(_variation);
}

void Widget::set_font_size(float s) {
    _font_size = s;
    layout_changed();
}

// Zero or a negative size means no override.
float Widget::font_size() const { return _font_size > 0 ? _font_size : theme().font_size; }

void Widget::set_h_expand(bool on) {
    _h_expand = on;
    layout_changed();
}
void Widget::set_v_expand(bool on) {
    _v_expand = on;
    layout_changed();
}
void Widget::set_stretch(float s) {
    _stretch = std::max(s, 0.0f);
    layout_changed();
}

// Calls Control::set_focus_mode directly so that _focus_wanted survives. A mode given to
// set_focusable while disabled is stored there and takes effect on enabling.
void Widget::set_disabled(bool on) {
    if (_disabled == on) return;
    _disabled = on;
    if (on) {
        if (has_focus()) release_focus();
        Control::set_focus_mode(FocusMode::NONE);
    } else {
        Control::set_focus_mode(_focus_wanted);
    }
    queue_redraw();
}

void Widget::set_tooltip(std::string text) {
    // Only a change from empty to non-empty asks for the layer; later text changes are picked up
    // by Tooltip::process, which compares the text.
    const bool first = _tooltip.empty() && !text.empty();
    _tooltip = std::move(text);
    // The tree's tooltip layer is made when the first widget with a tooltip is inside a tree (a deferred
    // call outside a tree waits until the widget enters one).
    if (first) call_deferred([this] { Tooltip::ensure(tree()); });
}

void Widget::set_focusable(FocusMode m) {
    _focus_wanted = m;
    if (!_disabled) Control::set_focus_mode(m);
}

void Widget::draw(Canvas& canvas) {
    draw_widget(canvas);
    if (_ring && has_focus() && !_disabled) {
        if (const BoxLook* ring = theme().focus_ring.get()) ring->draw(canvas, {0, 0, size().x, size().y});
    }
}

void Widget::layout_changed() {
    update_minimum_size();
    queue_redraw();
}

bool Widget::expands_h(const Control* c) {
    auto* w = dynamic_cast<const Widget*>(c);
    return w && w->h_expand();
}
bool Widget::expands_v(const Control* c) {
    auto* w = dynamic_cast<const Widget*>(c);
    return w && w->v_expand();
}
// A plain control, or null, fails the cast and gets the neutral weight 1.
float Widget::stretch_of(const Control* c) {
    auto* w = dynamic_cast<const Widget*>(c);
    return w ? w->stretch() : 1.0f;
}
