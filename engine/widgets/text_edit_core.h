#pragma once
// The editing model shared by the one-line and the multi-line text field: text as code points, a caret
// and a selection anchor, an IME composition (pre-edit) waiting at the caret, a limit counted in code
// points and a read-only switch. No drawing, no events.
#include <string>
#include <string_view>

class TextEditCore {
public:
    explicit TextEditCore(bool multiline = false) : _multiline(multiline) {}

    std::string text() const;
    const std::u32string& text32() const { return _text; }
    // Replaces the text (cut to the limit), caret at the end, selection and composition cleared.
    void set_text(std::string_view t);
    int length() const { return static_cast<int>(_text.size()); }

    // 0 = no limit.
    void set_max_length(int n);
    int max_length() const { return _max; }
    void set_read_only(bool on) { _read_only = on; }
    bool read_only() const { return _read_only; }
    bool multiline() const { return _multiline; }

    int caret() const { return _caret; }
    void set_caret(int pos, bool extend = false);
    bool has_selection() const { return _anchor != _caret; }
    int sel_begin() const { return _anchor < _caret ? _anchor : _caret; }
    int sel_end() const { return _anchor < _caret ? _caret : _anchor; }
    std::string selected_text() const;
    void select_all();
    void deselect() { _anchor = _caret; }

    // Editing; each returns whether the text changed. Inserted text loses control characters (and line
    // feeds in one-line mode) and is cut to what the limit still allows.
    bool insert(std::string_view utf8);
    bool backspace();
    bool delete_forward();
    bool delete_selection();

    // Caret moves (extend keeps the anchor: selection).
    void move_left(bool extend);
    void move_right(bool extend);
    void move_home(bool extend);             // start of the line
    void move_end(bool extend);              // end of the line
    void move_line(int delta, bool extend);  // multi-line: same column on the line above / below

    // IME composition shown at the caret until committed (as text input) or cancelled (empty).
    void set_composition(std::string_view utf8, int cursor);
    const std::u32string& composition() const { return _comp; }
    bool composing() const { return !_comp.empty(); }
    int composition_cursor() const { return _comp_cursor; }
    // Room for more code points under the limit (a large number without one).
    int room() const;

    // Line of a position and the position at the start of a line (multi-line).
    int line_of(int pos) const;
    int line_start(int line) const;
    int line_count() const;

private:
    std::u32string _text, _comp;
    int _caret = 0, _anchor = 0, _comp_cursor = 0;
    int _max = 0;
    bool _read_only = false;
    bool _multiline;
    std::u32string _clean(std::string_view utf8) const;
};
