#pragma once
// A multi-line text field: Enter starts a new line, Ctrl+Enter submits; arrows move over lines, the view
// follows the caret; the same limit, read-only, clipboard and IME composition as the one-line field.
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
    TextEditCore& core() { return _core; }
    const TextEditCore& core() const { return _core; }
    // The shown lines (text with the composition at the caret).
    std::vector<std::string> display_lines() const;
    // Visible lines at the current height.
    int visible_lines() const;
    int first_line() const { return _first_line; }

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
    const BoxLook* _look() const;
    std::u32string _shown32() const;
    float _line_h() const;
    int _pos_at(Vec2f local) const;
    void _follow_caret();
    void _changed();
    void _update_hint();
    bool _hint_on = false;
};
