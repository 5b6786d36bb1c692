/*
 * Edits text over several lines: _core holds the text, caret, selection and composition, and this
 * class turns them into rows, a scroll position and drawing. Key and text input changes _core
 * first, then _follow_caret() scrolls to the caret and a repaint is queued; user edits go through
 * _changed(), which also emits text_changed. Row geometry comes from _layout_rows(), whose cache
 * checks its own inputs, so edits need no invalidation call. Positions are code point indices into
 * the committed text; composition text is added only for display.
 */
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
    // Calls while on repeat with a fresh rectangle, but off is reported just once, after an
    // earlier on.
    if (hint && (on || _hint_on)) {
        Rect2f g = global_rect();
        float line = static_cast<float>(caret_row() - _first_line);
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
void TextEdit::set_wrap(bool on) {
    _wrap = on;
    _follow_caret();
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

// Looks may differ in margins, so gaining focus can change the row width; _layout_rows() notices
// through _rows_w.
Rect2f TextEdit::_content() const {
    const BoxLook* l = _look();
    const Rect2f r{0, 0, size().x, size().y};
    return l ? l->content_rect(r) : r;
}

// Splits at line feeds, then fills each row up to the width. A row is a half-open range; after a
// line feed the next row starts at end + 1, after a wrap at end. With advances of 10 and width 35,
// "ab cd" gives {0, 3} and {3, 5}: c would reach 40, so the cut falls after the blank. Empty text
// and a trailing line feed each give an empty row, so there is at least one row, which the clamps
// in other methods rely on.
const std::vector<TextEdit::Row>& TextEdit::_layout_rows() const {
    const Font* f = font();
    const float fs = font_size();
    const float w = _content().w;
    const std::u32string& t = _core.text32();
    const bool same = _rows_font == f && _rows_size == fs && _rows_w == w && _rows_wrap == _wrap;
    if (same && _rows_text == t && !_rows.empty()) return _rows;
    _rows_font = f, _rows_size = fs, _rows_w = w, _rows_wrap = _wrap, _rows_text = t;
    _rows.clear();
    const int n = static_cast<int>(t.size());
    // Advances of single characters (kerning left out): enough to find where a row is full.
    std::vector<float> adv;
    if (_wrap && f && w > 0) {
        adv.resize(t.size());
        for (int i = 0; i < n; ++i) adv[i] = t[i] == U'\n' ? 0.0f : f->measure(Utf8::encode(t[i]), fs);
    }
    int ls = 0;
    while (true) {
        int le = ls;
        while (le < n && t[le] != U'\n') ++le;
        int a = ls;
        if (!adv.empty()) {
            while (a < le) {
                float x = 0;
                // The b > a in the test below lets a row take one character even if it is wider
                // than the row, so the loop always advances.
                int after_blank = -1, b = a;
                for (; b < le; ++b) {
                    const bool blank = t[b] == U' ' || t[b] == U'\t';
                    // Blanks may hang past the edge; anything else that does not fit starts the next row.
                    if (!blank && x + adv[b] > w && b > a) break;
                    x += adv[b];
                    if (blank) after_blank = b + 1;
                }
                if (b >= le) break;
                const int cut = after_blank > a ? after_blank : b;
                _rows.push_back({a, cut});
                a = cut;
            }
        }
        _rows.push_back({a, le});
        if (le >= n) break;
        ls = le + 1;
    }
    return _rows;
}

// The last row starting at or before pos wins, so at a wrap the position belongs to the next row:
// with {0, 3} and {3, 5}, 3 is in row 1.
int TextEdit::_row_of(int pos) const {
    const auto& rows = _layout_rows();
    int r = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].start <= pos) r = i;
    return r;
}

int TextEdit::caret_row() const { return _row_of(_core.caret()); }

std::vector<std::string> TextEdit::display_lines() const {
    std::vector<std::string> out;
    const auto& rows = _layout_rows();
    const std::u32string& t = _core.text32();
    const int crow = caret_row();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        std::u32string row = t.substr(rows[i].start, rows[i].end - rows[i].start);
        // The composition is inserted after wrapping, so the row may grow past the width and is
        // then clipped in draw_widget().
        if (i == crow && _core.composing())
            row.insert(static_cast<std::size_t>(_core.caret() - rows[i].start), _core.composition());
        out.push_back(Utf8::encode(row));
    }
    return out;
}

// Shared by hit testing, scrolling and drawing, so the rows line up; the 1.3 factor serves when
// there is no font.
float TextEdit::_line_h() const {
    const Font* f = font();
    return f ? std::ceil(f->line_height(font_size())) : font_size() * 1.3f;
}

int TextEdit::visible_lines() const { return std::max(1, static_cast<int>(_content().h / _line_h())); }

Vec2f TextEdit::minimum_size() const {
    const BoxLook* l = _look();
    std::array<float, 4> m = l ? l->margins() : std::array<float, 4>{0, 0, 0, 0};
    return {m[0] + m[2] + font_size() * 4, m[1] + m[3] + _line_h() * 3};
}

// Moves by as little as possible: with 5 rows visible from row 0, a caret in row 7 makes row 3 the
// first. The last clamp covers text that has become shorter.
void TextEdit::_follow_caret() {
    int line = caret_row();
    int vis = visible_lines();
    if (line < _first_line) _first_line = line;
    if (line >= _first_line + vis) _first_line = line - vis + 1;
    _first_line = std::clamp(_first_line, 0, std::max(0, static_cast<int>(_layout_rows().size()) - 1));
}

int TextEdit::_pos_at(Vec2f local) const {
    const Rect2f c = _content();
    const auto& rows = _layout_rows();
    // floor() makes a point 5 units above the content row -1 instead of 0, so it counts upward
    // from the first visible row before the clamp.
    const int line = std::clamp(_first_line + static_cast<int>(std::floor((local.y - c.y) / _line_h())), 0,
                                static_cast<int>(rows.size()) - 1);
    const int start = rows[line].start, end = rows[line].end;
    const auto& t = _core.text32();
    const Font* f = font();
    if (!f) return start;
    int best = start;
    float best_d = 1e30f;
    for (int i = start; i <= end; ++i) {
        // Measures the prefix for each possible caret place, so kerning is included, and keeps the
        // nearest; on a tie the earlier one stays.
        float x = f->measure(Utf8::encode(t.substr(start, i - start)), font_size());
        float d = std::fabs(x - (local.x - c.x));
        if (d < best_d) best_d = d, best = i;
    }
    return best;
}

void TextEdit::_changed() {
    _follow_caret();
    queue_redraw();
    // A copy, so a handler that calls set_text() does not alter the string being emitted.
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
            // Scrolls without moving the caret, to the last full page at most: 20 rows with 5
            // visible stop at 15. The next _follow_caret() returns to the caret.
            _first_line = std::clamp(_first_line - static_cast<int>(ev.delta.y), 0,
                                     std::max(0, static_cast<int>(_layout_rows().size()) - visible_lines()));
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
        case InputType::KEY: break;
        default: return;
    }
    if (!ev.pressed || !has_focus()) return;
    // During composition keys belong to the input method; without this, backspace would also
    // delete committed text. Tab and Escape stay unhandled for others to use.
    if (_core.composing()) {
        if (ev.key != Key::TAB && ev.key != Key::ESCAPE) ev.handled = true;
        return;
    }
    bool shift = ev.mods & KeyMod::SHIFT, ctrl = ev.mods & (KeyMod::CTRL | KeyMod::META);
    bool changed = false;
    switch (ev.key) {
        case Key::LEFT: _core.move_left(shift); break;
        case Key::RIGHT: _core.move_right(shift); break;
        case Key::UP:
        case Key::DOWN: {
            const int d = ev.key == Key::UP ? -1 : 1;
            if (!_wrap) {
                _core.move_line(d, shift);
                break;
            }
            // Over the drawn rows, to the place nearest the caret's x.
            const auto& rows = _layout_rows();
            const int r = caret_row(), target = r + d;
            if (target < 0 || target >= static_cast<int>(rows.size())) {
                _core.set_caret(d < 0 ? 0 : _core.length(), shift);
                break;
            }
            const auto& t = _core.text32();
            const Font* f = font();
            const float fs = font_size();
            auto width = [&](int a, int b) {
                return f ? f->measure(Utf8::encode(t.substr(a, b - a)), fs) : 0.0f;
            };
            // Taken from the caret on each press; no column is remembered across rows.
            const float x = width(rows[r].start, _core.caret());
            const Row& to = rows[target];
            // A row that wraps shares its end with the next row's start: stay before it.
            const bool soft = target + 1 < static_cast<int>(rows.size()) && rows[target + 1].start == to.end;
            // With rows {0, 3} and {3, 5}, moving up must stop at 2, since position 3 counts as
            // row 1 and the caret would not leave its row.
            const int last = soft && to.end > to.start ? to.end - 1 : to.end;
            int best = to.start;
            float best_d = 1e30f;
            for (int i = to.start; i <= last; ++i) {
                const float dd = std::fabs(width(to.start, i) - x);
                if (dd < best_d) best_d = dd, best = i;
            }
            _core.set_caret(best, shift);
            break;
        }
        case Key::HOME: _core.move_home(shift); break;
        case Key::END: _core.move_end(shift); break;
        case Key::BACKSPACE: changed = _core.backspace(); break;
        case Key::DEL: changed = _core.delete_forward(); break;
        case Key::ENTER:
        case Key::KP_ENTER:
            // Submitting leaves the text as it is and skips the newline.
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
                if (_core.has_selection() && tree()->set_clipboard)
                    tree()->set_clipboard(_core.selected_text());
                if (ev.key == Key::X) changed = _core.delete_selection();
            } else if (ctrl && ev.key == Key::V) {
                if (tree()->get_clipboard) changed = _core.insert(tree()->get_clipboard());
            } else {
                // Left unhandled, so other shortcuts can be acted on elsewhere; typed characters
                // arrive as TEXT events.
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
    // Returns before push_clip(), which keeps the clip calls paired.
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
    const auto& rows = _layout_rows();
    // Caret and composition positions in shown coordinates.
    const auto& t = _core.text32();
    int caret = _core.caret();
    int caret_line = caret_row();
    int col = caret - rows[caret_line].start;
    int comp = static_cast<int>(_core.composition().size());
    // One row more than fits whole, for the part of a row at the bottom: at height 110 and row
    // height 20, five fit and the sixth is cut by the clip. lines and rows have the same length,
    // so i serves both.
    for (int i = _first_line; i < static_cast<int>(lines.size()) && i < _first_line + vis + 1; ++i) {
        float base =
            std::round(c.y + lh * static_cast<float>(i - _first_line) + (lh + m.ascent - m.descent) / 2);
        if (_core.has_selection()) {
            int ls = rows[i].start, le = rows[i].end;
            // Selection 1 to 4 over {0, 3} and {3, 5} paints 1 to 3 and 3 to 4; a row outside it
            // gives b >= e.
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
            // Measures in the row with the composition inserted. With col 2, 3 composing
            // characters and cursor 1, the underline runs from 2 to 5 and the caret stands at 3.
            auto x_at = [&](int k) {
                return f->measure(
                    Utf8::encode(shown_line.substr(0, std::min<std::size_t>(k, shown_line.size()))), fs);
            };
            if (comp > 0)
                canvas.draw_line({c.x + x_at(col), base + 3}, {c.x + x_at(col + comp), base + 3},
                                 th.composition, 2);
            if (has_focus() && !_core.read_only()) {
                float x = std::round(c.x + x_at(col + _core.composition_cursor()));
                canvas.draw_line({x, base - m.ascent}, {x, base + m.descent}, th.caret, 2);
            }
        }
    }
    canvas.pop_clip();
}
