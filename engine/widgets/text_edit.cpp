#include "engine/widgets/text_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/scene_tree.h"

TextEdit::TextEdit(std::string name) : Widget(std::move(name)), _core(true) {
    set_focusable(FocusMode::ALL);
    set_focus_ring_shown(false);  // the focused field look shows it
    focus_entered.connect(this, [this] { _update_hint(); });
    focus_exited.connect(this, [this] {
        _core.set_composition("", 0);
        _update_hint();
        queue_redraw();
    });
}

void TextEdit::_update_hint() {
    if (!is_inside_tree()) return;
    bool on = has_focus() && !_core.read_only() && !disabled();
    auto& hint = tree()->text_input_hint;
    if (hint && (on || _hint_on)) {
        Rect2f g = global_rect();
        float line = static_cast<float>(_core.line_of(_core.caret()) - _first_line);
        hint(on, {g.x, g.y + line * _line_h(), g.w, _line_h()});
    }
    _hint_on = on;
}

void TextEdit::set_text(std::string_view t) {
    _core.set_text(t);
    _follow_caret();
    queue_redraw();
}
void TextEdit::set_placeholder(std::string p) {
    _placeholder = std::move(p);
    queue_redraw();
}
void TextEdit::set_read_only(bool on) {
    _core.set_read_only(on);
    queue_redraw();
}

const BoxLook* TextEdit::_look() const {
    const WidgetTheme& t = theme();
    if (_core.read_only() && t.field_read_only) return t.field_read_only.get();
    if (has_focus() && t.field_focus) return t.field_focus.get();
    return t.field.get();
}

std::u32string TextEdit::_shown32() const {
    std::u32string s = _core.text32();
    if (_core.composing()) s.insert(static_cast<std::size_t>(_core.caret()), _core.composition());
    return s;
}

std::vector<std::string> TextEdit::display_lines() const {
    std::vector<std::string> out;
    std::u32string s = _shown32(), cur;
    for (char32_t c : s) {
        if (c == U'\n') {
            out.push_back(Utf8::encode(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    out.push_back(Utf8::encode(cur));
    return out;
}

float TextEdit::_line_h() const {
    const Font* f = font();
    return f ? std::ceil(f->line_height(font_size())) : font_size() * 1.3f;
}

int TextEdit::visible_lines() const {
    const BoxLook* l = _look();
    Rect2f c = l ? l->content_rect({0, 0, size().x, size().y}) : Rect2f{0, 0, size().x, size().y};
    return std::max(1, static_cast<int>(c.h / _line_h()));
}

Vec2f TextEdit::minimum_size() const {
    const BoxLook* l = _look();
    std::array<float, 4> m = l ? l->margins() : std::array<float, 4>{0, 0, 0, 0};
    return {m[0] + m[2] + font_size() * 4, m[1] + m[3] + _line_h() * 3};
}

void TextEdit::_follow_caret() {
    int line = _core.line_of(_core.caret());
    int vis = visible_lines();
    if (line < _first_line) _first_line = line;
    if (line >= _first_line + vis) _first_line = line - vis + 1;
    _first_line = std::clamp(_first_line, 0, std::max(0, _core.line_count() - 1));
}

int TextEdit::_pos_at(Vec2f local) const {
    const BoxLook* l = _look();
    Rect2f c = l ? l->content_rect({0, 0, size().x, size().y}) : Rect2f{0, 0, size().x, size().y};
    int line = std::clamp(_first_line + static_cast<int>(std::floor((local.y - c.y) / _line_h())), 0,
                          _core.line_count() - 1);
    int start = _core.line_start(line);
    int end = start;
    const auto& t = _core.text32();
    while (end < _core.length() && t[end] != U'\n') ++end;
    const Font* f = font();
    if (!f) return start;
    int best = start;
    float best_d = 1e30f;
    for (int i = start; i <= end; ++i) {
        float x = f->measure(Utf8::encode(t.substr(start, i - start)), font_size());
        float d = std::fabs(x - (local.x - c.x));
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

void TextEdit::_changed() {
    _follow_caret();
    queue_redraw();
    std::string t = _core.text();
    text_changed.emit(t);
}

void TextEdit::gui_input(InputEvent& ev) {
    if (disabled()) return;
    switch (ev.type) {
        case InputType::MOUSE_BUTTON:
        case InputType::TOUCH:
            if ((ev.type == InputType::MOUSE_BUTTON && ev.button != MouseButton::LEFT) || !ev.pressed) return;
            grab_focus();
            _core.set_caret(_pos_at(ev.pos), (ev.mods & KeyMod::SHIFT) != 0);
            queue_redraw();
            ev.handled = true;
            return;
        case InputType::MOUSE_WHEEL:
            _first_line = std::clamp(_first_line - static_cast<int>(ev.delta.y), 0,
                                     std::max(0, _core.line_count() - visible_lines()));
            ev.handled = true;
            queue_redraw();
            return;
        case InputType::TEXT:
            if (!has_focus()) return;
            ev.handled = true;
            _core.set_composition("", 0);
            if (_core.insert(ev.text)) _changed();
            return;
        case InputType::TEXT_EDIT:
            if (!has_focus()) return;
            ev.handled = true;
            _core.set_composition(ev.text, ev.edit_start);
            queue_redraw();
            return;
        case InputType::KEY:
            break;
        default:
            return;
    }
    if (!ev.pressed || !has_focus()) return;
    if (_core.composing()) {
        if (ev.key != Key::TAB && ev.key != Key::ESCAPE) ev.handled = true;
        return;
    }
    bool shift = ev.mods & KeyMod::SHIFT, ctrl = ev.mods & (KeyMod::CTRL | KeyMod::META);
    bool changed = false;
    switch (ev.key) {
        case Key::LEFT: _core.move_left(shift); break;
        case Key::RIGHT: _core.move_right(shift); break;
        case Key::UP: _core.move_line(-1, shift); break;
        case Key::DOWN: _core.move_line(1, shift); break;
        case Key::HOME: _core.move_home(shift); break;
        case Key::END: _core.move_end(shift); break;
        case Key::BACKSPACE: changed = _core.backspace(); break;
        case Key::DEL: changed = _core.delete_forward(); break;
        case Key::ENTER:
        case Key::KP_ENTER:
            if (ctrl) {
                ev.handled = true;
                std::string t = _core.text();
                text_submitted.emit(t);
                return;
            }
            changed = _core.insert("\n");
            break;
        default:
            if (ctrl && ev.key == Key::A) {
                _core.select_all();
            } else if (ctrl && (ev.key == Key::C || ev.key == Key::X)) {
                if (_core.has_selection() && tree()->set_clipboard) tree()->set_clipboard(_core.selected_text());
                if (ev.key == Key::X) changed = _core.delete_selection();
            } else if (ctrl && ev.key == Key::V) {
                if (tree()->get_clipboard) changed = _core.insert(tree()->get_clipboard());
            } else {
                return;
            }
    }
    ev.handled = true;
    if (changed) _changed();
    else {
        _follow_caret();
        queue_redraw();
    }
}

void TextEdit::draw_widget(Canvas& canvas) {
    const WidgetTheme& th = theme();
    Rect2f r{0, 0, size().x, size().y};
    const BoxLook* l = _look();
    if (l) l->draw(canvas, r);
    Rect2f c = l ? l->content_rect(r) : r;
    const Font* f = font();
    if (!f) return;
    float fs = font_size();
    FontMetrics m = f->metrics(fs);
    float lh = _line_h();
    float a = disabled() ? 0.5f : 1.0f;
    canvas.push_clip(c);
    auto lines = display_lines();
    if (_core.length() == 0 && !_core.composing() && !_placeholder.empty()) {
        canvas.draw_text(*f, {c.x, std::round(c.y + (lh + m.ascent - m.descent) / 2)}, _placeholder, fs,
                         th.placeholder.with_alpha(th.placeholder.a * a));
    }
    int vis = visible_lines();
    // Caret and composition positions in shown coordinates.
    const auto& t = _core.text32();
    int caret = _core.caret();
    int caret_line = _core.line_of(caret);
    int col = caret - _core.line_start(caret_line);
    int comp = static_cast<int>(_core.composition().size());
    for (int i = _first_line; i < static_cast<int>(lines.size()) && i < _first_line + vis + 1; ++i) {
        float base = std::round(c.y + lh * static_cast<float>(i - _first_line) + (lh + m.ascent - m.descent) / 2);
        if (_core.has_selection()) {
            int ls = _core.line_start(i), le = ls;
            while (le < _core.length() && t[le] != U'\n') ++le;
            int b = std::max(ls, _core.sel_begin()), e = std::min(le, _core.sel_end());
            if (b < e) {
                float x0 = f->measure(Utf8::encode(t.substr(ls, b - ls)), fs);
                float x1 = f->measure(Utf8::encode(t.substr(ls, e - ls)), fs);
                canvas.draw_rect({c.x + x0, base - m.ascent, x1 - x0, m.ascent + m.descent}, th.selection);
            }
        }
        canvas.draw_text(*f, {c.x, base}, lines[i], fs, th.text.with_alpha(th.text.a * a));
        if (i == caret_line) {
            std::u32string shown_line = Utf8::decode(lines[i]);
            auto x_at = [&](int k) {
                return f->measure(Utf8::encode(shown_line.substr(0, std::min<std::size_t>(k, shown_line.size()))), fs);
            };
            if (comp > 0)
                canvas.draw_line({c.x + x_at(col), base + 3}, {c.x + x_at(col + comp), base + 3}, th.composition, 2);
            if (has_focus() && !_core.read_only()) {
                float x = std::round(c.x + x_at(col + _core.composition_cursor()));
                canvas.draw_line({x, base - m.ascent}, {x, base + m.descent}, th.caret, 2);
            }
        }
    }
    canvas.pop_clip();
}
