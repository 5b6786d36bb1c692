#pragma once
// A multi-line text field: Enter starts a new line, Ctrl+Enter submits; arrows move over lines, the view
// follows the caret; the same limit, read-only, clipboard and IME composition as the one-line field.
// With wrapping on, a line longer than the field's width continues on the next row (broken after a
// blank, or between characters for a word wider than the field) and the arrows move over rows.
#include <string>

#include "engine/widgets/text_edit_core.h"
#include "engine/widgets/widget.h"

class TextEdit : public Widget {
public:
    explicit TextEdit(std::string name = "");

    std::string text() const { return _core.text(); }
    void set_text(std::string_view t);
    void set_placeholder(std::string p);
    void set_max_length(int n) { _core.set_max_length(n); }
    void set_read_only(bool on);
    bool read_only() const { return _core.read_only(); }
    // Soft wrapping at the field's width (off by default).
    void set_wrap(bool on);
    bool wrap() const { return _wrap; }
    TextEditCore& core() { return _core; }
    const TextEditCore& core() const { return _core; }
    // The shown rows (text with the composition at the caret): the lines, or with wrapping the rows.
    std::vector<std::string> display_lines() const;
    // Visible rows at the current height.
    int visible_lines() const;
    int first_line() const { return _first_line; }
    // The row that holds the caret.
    int caret_row() const;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    Vec2f minimum_size() const override;
    void gui_input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    TextEditCore _core;
    std::string _placeholder;
    int _first_line = 0;
    bool _wrap = false;
    // One drawn row: positions [start, end) of the text; a line's row ends before its line feed.
    struct Row {
        int start = 0, end = 0;
    };
    mutable std::vector<Row> _rows;
    mutable std::u32string _rows_text;
    mutable float _rows_w = -1, _rows_size = -1;
    mutable const Font* _rows_font = nullptr;
    mutable bool _rows_wrap = false;
    const std::vector<Row>& _layout_rows() const;
    int _row_of(int pos) const;
    Rect2f _content() const;
    const BoxLook* _look() const;
    std::u32string _shown32() const;
    float _line_h() const;
    int _pos_at(Vec2f local) const;
    void _follow_caret();
    void _changed();
    void _update_hint();
    bool _hint_on = false;
};
