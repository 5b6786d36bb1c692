/*
 * Each process call finds the widget owning the tooltip under the pointer, restarts the rest time
 * when that owner changes, and shows the box once the time reaches DELAY. Placement wraps and
 * measures the text and stores the lines that drawing uses later. A press hides the box and blocks
 * it until the owner changes.
 */
#include "engine/widgets/tooltip.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/scene_tree.h"

// The node name matters: of() finds the layer under the root by it. hide() is called directly
// because _hide() returns early while _shown is false.
Tooltip::Tooltip() : Widget("Tooltip") {
    set_top_level(true);
    set_mouse_filter(MouseFilter::IGNORE);
    set_focus_ring_shown(false);
    set_process_always(true);
    hide();
}

Tooltip* Tooltip::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    return tree->root()->find<Tooltip>("Tooltip", false);
}

Tooltip* Tooltip::ensure(SceneTree* tree) {
    if (!tree) return nullptr;
    if (Tooltip* t = of(tree)) return t;
    return tree->root()->add(std::make_unique<Tooltip>());
}

// The raw pointer is handed out only while the widget's life token is alive, so a freed target
// reads as null. With no target the token is empty, which also counts as expired.
Widget* Tooltip::target() const { return _target_life.expired() ? nullptr : _target; }

// The climb ends at the first ancestor that is not a Control, so a tooltip above such a node is
// not found.
Widget* Tooltip::owner_of(Control* c) {
    for (Node* n = c; n; n = n->parent()) {
        if (auto* w = dynamic_cast<Widget*>(n); w && !w->tooltip().empty()) return w;
        if (!dynamic_cast<Control*>(n)) break;
    }
    return nullptr;
}

void Tooltip::_set_target(Widget* w) {
    _target = w;
    _target_life = w ? w->life_token() : std::weak_ptr<void>{};
    _rest = 0;
    _suppressed = false;
    _hide();
}

void Tooltip::_hide() {
    if (!_shown) return;
    _shown = false;
    hide();
}

void Tooltip::process(double dt) {
    SceneTree* t = tree();
    if (!t) return;
    // Drawn above everything: stay the root's last child (a new scene is added after us).
    if (parent() && parent()->child(parent()->child_count() - 1) != this) parent()->move_child(this, -1);
    Control* hovered = t->hovered_control();
    Widget* owner = hovered ? owner_of(hovered) : nullptr;
    // Compared through target(), not _target, so a new widget at a freed one's address still
    // counts as a change.
    if (owner != target()) _set_target(owner);
    Widget* w = target();
    if (!w || !w->is_visible_in_tree() || w->tooltip().empty()) {
        _hide();
        return;
    }
    if (_suppressed) return;
    _rest += dt;
    // The small term absorbs rounding in the summed steps: ten steps of 0.05 add up to slightly
    // less than 0.5.
    if (_rest + 1e-9 < DELAY) return;
    // Placement runs when the box appears or its text changes, so the box stays put while the
    // pointer moves within the same owner.
    if (!_shown || _text != w->tooltip()) {
        _text = w->tooltip();
        _shown = true;
        show();
        _place();
    }
}

void Tooltip::input(InputEvent& ev) {
    const bool press = (ev.type == InputType::MOUSE_BUTTON || ev.type == InputType::TOUCH ||
                        ev.type == InputType::KEY || ev.type == InputType::PAD_BUTTON) &&
                       ev.pressed;
    if (press) {
        _suppressed = true;
        _hide();
    }
}

void Tooltip::_place() {
    const Font* f = font();
    SceneTree* t = tree();
    if (!f || !t) return;
    _lines = f->wrap(_text, FONT_SIZE, MAX_W);
    float w = 0;
    for (const auto& l : _lines) w = std::max(w, f->measure(l, FONT_SIZE));
    const float lh = f->line_height(FONT_SIZE);
    Vec2f box{std::ceil(w + 2 * PAD),
              std::ceil(lh * static_cast<float>(std::max<size_t>(1, _lines.size())) + 2 * PAD)};
    const Vec2f canvas = t->canvas_size();
    const Vec2f m = t->mouse_position();
    // On a canvas 864 high with the pointer at y 820, a box 50 high would end at 898, past 856, so
    // it flips to 820 - 8 - 50 = 762.
    Vec2f p{m.x + OFFSET.x, m.y + OFFSET.y};
    // Above the pointer when there is no room below; then kept inside the canvas.
    if (p.y + box.y > canvas.y - EDGE) p.y = m.y - 8 - box.y;
    // The inner max keeps the upper bound from falling below EDGE, which std::clamp requires. A
    // 640 wide box on a 600 wide canvas gives -48, raised to 8, and so starts at the left edge.
    p.x = std::clamp(p.x, EDGE, std::max(EDGE, canvas.x - EDGE - box.x));
    p.y = std::clamp(p.y, EDGE, std::max(EDGE, canvas.y - EDGE - box.y));
    set_position({std::round(p.x), std::round(p.y)});
    set_size(box);
    queue_redraw();
}

void Tooltip::draw_widget(Canvas& canvas) {
    if (!_shown) return;
    const Font* f = font();
    if (!f) return;
    const WidgetTheme& th = theme();
    if (const BoxLook* look = th.popup.get()) {
        look->draw(canvas, {0, 0, size().x, size().y});
    } else {
        canvas.draw_box(
            {0, 0, size().x, size().y},
            BoxStyle::filled({0.09f, 0.11f, 0.15f, 0.96f}, 10).set_border(th.muted.with_alpha(0.6f), 2));
    }
    const FontMetrics fm = f->metrics(FONT_SIZE);
    // Centres the glyph height in the line: line height 30, ascent 20 and descent 6 put the
    // baseline at 22, leaving 2 above and 2 below.
    const float base_in_line = (fm.line_height + fm.ascent - fm.descent) / 2;
    for (size_t i = 0; i < _lines.size(); ++i) {
        const float y = std::round(PAD + fm.line_height * static_cast<float>(i) + base_in_line);
        canvas.draw_text(*f, {PAD, y}, _lines[i], FONT_SIZE, th.text);
    }
}
