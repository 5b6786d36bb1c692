/*
 * Turns pointer, touch, key and IME events into calls on an editing core, then draws the resulting
 * text, selection and caret on one scrolled line. The core holds the text, caret and composition;
 * the widget adds the mask, the looks, the horizontal scroll and the drag state. Drawing and hit
 * testing both measure prefixes of the same shown string, so a click lands where the glyphs
 * appear. The scroll offset is brought up to date only while drawing, and hit testing and the text
 * input hint use the value left by the last draw.
 */
#include "engine/widgets/line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/scene_tree.h"
#include "engine/widgets/code_points.h"

LineEdit::LineEdit(std::string name) : Widget(std::move(name)), _core(false) {
    set_focusable(FocusMode::ALL);
    set_focus_ring_shown(false);  // the focused field look shows it
    set_mouse_filter(MouseFilter::STOP);
    focus_entered.connect(this, [this] { _update_hint(); });
    focus_exited.connect(this, [this] {
        // A composition still open when the focus leaves is discarded, not inserted into the text.
        _core.set_composition("", 0);
        _core.deselect();
        _update_hint();
        queue_redraw();
    });
}

void LineEdit::set_text(std::string_view t) {
    _core.set_text(t);
    queue_redraw();
}
void LineEdit::set_placeholder(std::string p) {
    _placeholder = std::move(p);
    queue_redraw();
}
void LineEdit::set_masked(bool on) {
    _masked = on;
    queue_redraw();
}
void LineEdit::set_max_length(int n) {
    _core.set_max_length(n);
    queue_redraw();
}
void LineEdit::set_read_only(bool on) {
    _core.set_read_only(on);
    // The composition is dropped because a read-only field must not go on showing text that can no
    // longer be committed.
    if (on) _core.set_composition("", 0);
    queue_redraw();
}
void LineEdit::set_looks(std::shared_ptr<const BoxLook> normal, std::shared_ptr<const BoxLook> focused,
                         std::shared_ptr<const BoxLook> read_only) {
    _look = std::move(normal);
    _look_focus = std::move(focused);
    _look_ro = std::move(read_only);
    // Looks bring their own margins, which are part of the minimum size, so a redraw alone would
    // not do.
    layout_changed();
}

// Picks the look by state, the field's own looks before the theme's. A field given only a normal
// look keeps it when focused or read-only, as the theme's variants would not match it. A read-only
// field for which no look is found in the first block falls through to the focused and normal
// choices. The result may be null, and callers then use zero margins.
const BoxLook* LineEdit::_current_look() const {
    const WidgetTheme& t = theme();
    if (_core.read_only()) {
        if (_look_ro) return _look_ro.get();
        if (_look) return _look.get();
        if (t.field_read_only) return t.field_read_only.get();
    }
    if (has_focus()) {
        if (_look_focus) return _look_focus.get();
        if (!_look && t.field_focus) return t.field_focus.get();
    }
    return _look ? _look.get() : t.field.get();
}

// Builds the string that is measured and drawn. The mask has one dot per code point, so caret and
// selection indices mean the same in masked and plain mode. With text "abcd", caret 2 and
// composition "xy" the result is "abxycd", so indices after the caret are shifted by the
// composition's length.
std::u32string LineEdit::_shown32() const {
    std::u32string s = _masked ? std::u32string(_core.text32().size(), MASK) : _core.text32();
    if (_core.composing()) {
        std::u32string c = _masked ? std::u32string(_core.composition().size(), MASK) : _core.composition();
        s.insert(static_cast<std::size_t>(_core.caret()), c);
    }
    return s;
}

std::string LineEdit::display_text() const { return Utf8::encode(_shown32()); }

Vec2f LineEdit::minimum_size() const {
    const BoxLook* l = _current_look();
    std::array<float, 4> m = l ? l->margins() : std::array<float, 4>{0, 0, 0, 0};
    const Font* f = font();
    float h = f ? std::ceil(f->line_height(font_size())) : font_size();
    // The width leaves room for two font sizes and does not depend on the text, so typing never
    // resizes the field.
    return {m[0] + m[2] + font_size() * 2, h + m[1] + m[3]};
}

// Gives the distance from the text's start to an index of the shown string, before scrolling, by
// measuring the whole prefix. In masked mode this measures dots. An index outside the string is
// clamped, and without a font the result is 0.
float LineEdit::_x_of(int shown_index) const {
    const Font* f = font();
    if (!f) return 0;
    std::u32string s = _shown32();
    shown_index = std::clamp(shown_index, 0, static_cast<int>(s.size()));
    return f->measure(Utf8::encode(s.substr(0, shown_index)), font_size());
}

// Finds the caret position nearest to a point by trying each boundary between code points. With
// boundaries at 0, 10 and 22 and x = 15 the distances are 15, 5 and 7, so the result is 1. On a
// tie the earlier position wins, because the comparison is strict.
int LineEdit::_pos_at(float x_local) const {
    const BoxLook* l = _current_look();
    Rect2f content = l ? l->content_rect({0, 0, size().x, size().y}) : Rect2f{0, 0, size().x, size().y};
    // Goes from field coordinates to text coordinates, the reverse of the x0 offset used in
    // drawing.
    float x = x_local - content.x + _scroll_x;
    int n = _core.length();
    int best = 0;
    float best_d = 1e30f;
    for (int i = 0; i <= n; ++i) {
        float d = std::fabs(_x_of(i) - x);
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

void LineEdit::_changed() {
    queue_redraw();
    auto life = life_token();
    // Handlers receive a reference to this copy, so one that sets the field's text does not change
    // the argument under other handlers.
    std::string t = _core.text();
    text_changed.emit(t);
    (void)life;
}

void LineEdit::_update_hint() {
    if (!is_inside_tree()) return;
    bool on = has_focus() && !_core.read_only() && !disabled();
    auto& hint = tree()->text_input_hint;
    if (!hint) return;
    // While input is on, each call reports the caret's place; after it goes off, a single call
    // with false is made and then no more until it is on again.
    if (on || _hint_on) {
        Rect2f g = global_rect();
        float cx = g.x + _x_of(_core.caret()) - _scroll_x;
        hint(on, {cx, g.y, 2, g.h});
    }
    _hint_on = on;
}

void LineEdit::process(double) {
    // A release that happens elsewhere may not reach this field, so the drag also ends once no
    // mouse button is down.
    if (_selecting && is_inside_tree() && tree()->mouse_button_mask() == 0) _selecting = false;
}

void LineEdit::gui_input(InputEvent& ev) {
    if (disabled()) return;
    switch (ev.type) {
        case InputType::MOUSE_BUTTON:
            if (ev.button != MouseButton::LEFT) return;
            ev.handled = true;
            if (ev.pressed) {
                grab_focus();
                if (ev.double_click) {
                    // No drag is started here, so a small movement during the double click does
                    // not undo the selection of the whole text.
                    _core.select_all();
                } else {
                    _core.set_caret(_pos_at(ev.pos.x), (ev.mods & KeyMod::SHIFT) != 0);
                    _selecting = true;
                }
            } else {
                _selecting = false;
            }
            queue_redraw();
            return;
        case InputType::TOUCH:
            if (ev.pressed) {
                grab_focus();
                _core.set_caret(_pos_at(ev.pos.x));
                queue_redraw();
            }
            ev.handled = true;
            return;
        case InputType::MOUSE_MOTION:
            if (_selecting && (ev.button_mask & MouseButton::MASK_LEFT)) {
                _core.set_caret(_pos_at(ev.pos.x), true);
                queue_redraw();
                ev.handled = true;
            }
            return;
        case InputType::TEXT:
            if (!has_focus()) return;
            ev.handled = true;
            // The preview has to go before the committed text is inserted, or both would be shown.
            _core.set_composition("", 0);
            if (_core.insert(ev.text)) _changed();
            else queue_redraw();
            _update_hint();
            return;
        case InputType::TEXT_EDIT:
            if (!has_focus()) return;
            ev.handled = true;
            _core.set_composition(ev.text, ev.edit_start);
            queue_redraw();
            _update_hint();
            return;
        case InputType::KEY: break;
        default: return;
    }
    if (!ev.pressed || !has_focus()) return;
    bool shift = ev.mods & KeyMod::SHIFT, ctrl = ev.mods & (KeyMod::CTRL | KeyMod::META);
    // While the IME composes, keys belong to it.
    if (_core.composing()) {
        // Tab and Escape are left unhandled for others, but neither they nor other keys edit the
        // text during a composition.
        if (ev.key != Key::TAB && ev.key != Key::ESCAPE) ev.handled = true;
        return;
    }
    bool changed = false;
    switch (ev.key) {
        case Key::LEFT: _core.move_left(shift); break;
        case Key::RIGHT: _core.move_right(shift); break;
        case Key::HOME: _core.move_home(shift); break;
        case Key::END: _core.move_end(shift); break;
        case Key::BACKSPACE: changed = _core.backspace(); break;
        case Key::DEL: changed = _core.delete_forward(); break;
        case Key::ENTER:
        case Key::KP_ENTER: {
            ev.handled = true;
            // A held Enter submits once; its repeats are consumed without effect.
            if (ev.echo) return;
            std::string t = _core.text();
            text_submitted.emit(t);
            return;
        }
        default:
            if (ctrl && ev.key == Key::A) {
                _core.select_all();
            } else if (ctrl && (ev.key == Key::C || ev.key == Key::X)) {
                // Masked text never leaves the field.
                if (!_masked && _core.has_selection() && tree()->set_clipboard)
                    tree()->set_clipboard(_core.selected_text());
                // Cutting from a masked field does nothing, since deleting text that was not
                // copied would lose it.
                if (ev.key == Key::X && !_masked) changed = _core.delete_selection();
            } else if (ctrl && ev.key == Key::V) {
                if (tree()->get_clipboard) changed = _core.insert(tree()->get_clipboard());
            } else {
                return;  // not ours: navigation and shortcuts go on
            }
    }
    ev.handled = true;
    if (changed) _changed();
    else queue_redraw();
    _update_hint();
}

void LineEdit::draw_widget(Canvas& canvas) {
    const WidgetTheme& th = theme();
    Rect2f r{0, 0, size().x, size().y};
    const BoxLook* l = _current_look();
    if (l) l->draw(canvas, r);
    Rect2f c = l ? l->content_rect(r) : r;
    const Font* f = font();
    if (!f) return;
    float fs = font_size();
    FontMetrics m = f->metrics(fs);
    // Centres ascent plus descent in the content box: with height 40, ascent 12 and descent 4 the
    // baseline is at 24, and the glyphs span 12 to 28.
    float base = std::round(c.y + c.h / 2 + (m.ascent - m.descent) / 2);
    float a = disabled() ? 0.5f : 1.0f;
    std::u32string shown = _shown32();
    int caret_shown = _core.caret() + (_core.composing() ? _core.composition_cursor() : 0);
    // Keep the caret inside the visible part.
    float cx = _x_of(caret_shown);
    // The 2 units kept free are the caret's width: with a content width of 100 and the caret at
    // 130 the scroll becomes 32, which puts the caret at 98.
    if (cx - _scroll_x > c.w - 2) _scroll_x = cx - c.w + 2;
    if (cx - _scroll_x < 0) _scroll_x = cx;
    // Never scrolled further than the end of the text needs: a field drawn narrow before its
    // container laid it out would otherwise keep its text out of sight once it is wide.
    const float full = _x_of(static_cast<int>(shown.size()));
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires when the
    // text is shorter than the field.
    _scroll_x = std::clamp(_scroll_x, 0.0f, std::max(0.0f, full - c.w + 2));
    if (shown.empty()) _scroll_x = 0;
    canvas.push_clip({c.x - 2, r.y, c.w + 4, r.h});
    float x0 = c.x - _scroll_x;
    if (shown.empty()) {
        if (!_placeholder.empty()) {
            Color pc = _placeholder_color.a > 0 ? _placeholder_color : th.placeholder;
            canvas.draw_text(*f, {c.x, base}, _placeholder, fs, pc.with_alpha(pc.a * a));
        }
    } else {
        // Selection indices refer to the text without the composition, so they would not line up
        // with the shown string while composing. The rectangle is drawn before the text to stay
        // behind it.
        if (_core.has_selection() && !_core.composing()) {
            float sx0 = _x_of(_core.sel_begin()), sx1 = _x_of(_core.sel_end());
            canvas.draw_rect({x0 + sx0, base - m.ascent, sx1 - sx0, m.ascent + m.descent}, th.selection);
        }
        Color tc = _text_color.a > 0 ? _text_color : th.text;
        canvas.draw_text(*f, {x0, base}, Utf8::encode(shown), fs, tc.with_alpha(tc.a * a));
        if (_core.composing()) {
            float u0 = _x_of(_core.caret()),
                  u1 = _x_of(_core.caret() + static_cast<int>(_core.composition().size()));
            canvas.draw_line({x0 + u0, base + 3}, {x0 + u1, base + 3}, th.composition, 2);
        }
    }
    if (has_focus() && !_core.read_only()) {
        float x = std::round(x0 + cx);
        canvas.draw_line({x, base - m.ascent}, {x, base + m.descent}, th.caret, 2);
    }
    canvas.pop_clip();
}
