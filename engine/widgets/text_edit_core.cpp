/*
 * Editing works on a string of code points, with the caret and anchor as indices into it; UTF-8 is
 * converted on the way in and out. Incoming text passes through _clean, so the limit counts what
 * is kept. The selection is the span between anchor and caret, and edits collapse it onto the
 * caret. The composition is held apart from the text and enters it only through insert.
 */
#include "engine/widgets/text_edit_core.h"

#include <algorithm>
#include <climits>

#include "engine/widgets/code_points.h"

std::string TextEditCore::text() const { return CodePoints::encode(_text.data(), _text.size()); }

// Dropping the carriage return turns a CR LF pair into one line feed. In one-line mode the feed
// goes too, so "a\r\nb" becomes "ab". Tabs stay in both modes.
std::u32string TextEditCore::_clean(std::string_view utf8) const {
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = CodePoints::next(utf8, i);
        if (c == U'\r') continue;
        if (c == U'\n' && !_multiline) continue;
        if ((c < 0x20 && c != U'\n' && c != U'\t') || c == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

// The read-only switch does not stop this call; it guards the editing methods and the composition.
void TextEditCore::set_text(std::string_view t) {
    _text = _clean(t);
    if (_max > 0 && static_cast<int>(_text.size()) > _max) _text.resize(_max);
    _caret = _anchor = length();
    _comp.clear();
    _comp_cursor = 0;
}

void TextEditCore::set_max_length(int n) {
    _max = std::max(0, n);
    if (_max > 0 && length() > _max) {
        _text.resize(_max);
        _caret = std::min(_caret, _max);
        _anchor = std::min(_anchor, _max);
    }
}

void TextEditCore::set_caret(int pos, bool extend) {
    _caret = std::clamp(pos, 0, length());
    if (!extend) _anchor = _caret;
}

std::string TextEditCore::selected_text() const {
    return CodePoints::encode(_text.data() + sel_begin(), static_cast<std::size_t>(sel_end() - sel_begin()));
}

void TextEditCore::select_all() {
    _anchor = 0;
    _caret = length();
}

// Selected text counts as free, because insert replaces it: with a limit of 10, 10 code points and
// 3 of them selected, the room is 3.
int TextEditCore::room() const {
    if (_max <= 0) return INT_MAX / 2;
    return std::max(0, _max - (length() - (sel_end() - sel_begin())));
}

bool TextEditCore::delete_selection() {
    if (_read_only || !has_selection()) return false;
    int b = sel_begin(), e = sel_end();
    _text.erase(b, e - b);
    _caret = _anchor = b;
    return true;
}

bool TextEditCore::insert(std::string_view utf8) {
    if (_read_only) return false;
    std::u32string add = _clean(utf8);
    if (add.empty()) return false;
    int r = room();
    if (r <= 0) return false;  // at the limit: refused whole, the selection stays
    // Cut while the selection still exists, since r already includes its length. Deleting it then
    // leaves the caret at its start, where the new text goes.
    if (static_cast<int>(add.size()) > r) add.resize(r);
    delete_selection();
    _text.insert(static_cast<std::size_t>(_caret), add);
    _caret += static_cast<int>(add.size());
    _anchor = _caret;
    return true;
}

bool TextEditCore::backspace() {
    if (_read_only) return false;
    if (has_selection()) return delete_selection();
    if (_caret == 0) return false;
    _text.erase(_caret - 1, 1);
    _anchor = --_caret;
    return true;
}

bool TextEditCore::delete_forward() {
    if (_read_only) return false;
    if (has_selection()) return delete_selection();
    if (_caret >= length()) return false;
    _text.erase(_caret, 1);
    return true;
}

void TextEditCore::move_left(bool extend) {
    if (!extend && has_selection()) set_caret(sel_begin());
    else set_caret(_caret - 1, extend);
}

void TextEditCore::move_right(bool extend) {
    if (!extend && has_selection()) set_caret(sel_end());
    else set_caret(_caret + 1, extend);
}

int TextEditCore::line_of(int pos) const {
    int line = 0;
    for (int i = 0; i < pos && i < length(); ++i)
        if (_text[i] == U'\n') ++line;
    return line;
}

int TextEditCore::line_start(int line) const {
    if (line <= 0) return 0;
    int seen = 0;
    for (int i = 0; i < length(); ++i)
        if (_text[i] == U'\n' && ++seen == line) return i + 1;
    return length();
}

int TextEditCore::line_count() const {
    return 1 + static_cast<int>(std::count(_text.begin(), _text.end(), U'\n'));
}

void TextEditCore::move_home(bool extend) { set_caret(line_start(line_of(_caret)), extend); }

void TextEditCore::move_end(bool extend) {
    int p = _caret;
    while (p < length() && _text[p] != U'\n') ++p;
    set_caret(p, extend);
}

// The column is taken afresh from the caret at each move, so a short line shortens it: from column
// 5 onto "xy" the caret lands at 2, and the next move aims for 2. Moving up from the first line
// goes to the start of the text, down from the last to its end.
void TextEditCore::move_line(int delta, bool extend) {
    int line = line_of(_caret);
    int col = _caret - line_start(line);
    int target = std::clamp(line + delta, 0, line_count() - 1);
    if (target == line) {
        set_caret(delta < 0 ? 0 : length(), extend);
        return;
    }
    int start = line_start(target);
    int p = start;
    while (p < length() && _text[p] != U'\n' && p - start < col) ++p;
    set_caret(p, extend);
}

void TextEditCore::set_composition(std::string_view utf8, int cursor) {
    if (_read_only) {
        _comp.clear();
        return;
    }
    _comp = _clean(utf8);
    // A composition is shown only where it could be committed.
    if (room() <= 0) _comp.clear();
    // Clamped last, against what is left after cleaning and the room check; a cleared composition
    // puts the cursor at 0.
    _comp_cursor = std::clamp(cursor, 0, static_cast<int>(_comp.size()));
}
