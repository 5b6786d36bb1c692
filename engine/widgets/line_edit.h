#pragma once
// A one-line text field: placeholder, masked (password) mode, a limit counted in code points, read-only,
// Enter to submit, caret and selection with keys and pointer, clipboard, and the IME composition shown
// underlined at the caret (as mask dots in masked mode, so it never shows what is typed).
#include <string>

#include "engine/widgets/text_edit_core.h"
#include "engine/widgets/widget.h"

class LineEdit : public Widget {
public:
    explicit LineEdit(std::string name = "");

    std::string text() const { return _core.text(); }
    // Sets the text without emitting text_changed.
    void set_text(std::string_view t);
    void set_placeholder(std::string p);
    const std::string& placeholder() const { return _placeholder; }
    void set_masked(bool on);
    bool masked() const { return _masked; }
    // 0 = no limit; counted in code points (a Hangul syllable is one).
    void set_max_length(int n);
    int max_length() const { return _core.max_length(); }
    void set_read_only(bool on);
    bool read_only() const { return _core.read_only(); }
    // The field's own look (unset: the theme's field looks).
    void set_looks(std::shared_ptr<const BoxLook> normal, std::shared_ptr<const BoxLook> focused,
                   std::shared_ptr<const BoxLook> read_only = nullptr);
    void set_text_color(Color c) { _text_color = c; }
    void set_placeholder_color(Color c) { _placeholder_color = c; }

    TextEditCore& core() { return _core; }
    const TextEditCore& core() const { return _core; }
    int caret() const { return _core.caret(); }
    const std::u32string& composition() const { return _core.composition(); }
    // What the field shows: the text (or mask dots) with the composition inserted at the caret; the
    // placeholder is not part of it.
    std::string display_text() const;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

    Vec2f minimum_size() const override;
    void gui_input(InputEvent& ev) override;
    void process(double dt) override;

    static constexpr char32_t MASK = 0x2022;  // •

protected:
    void draw_widget(Canvas& canvas) override;

private:
    TextEditCore _core;
    std::string _placeholder;
    bool _masked = false;
    float _scroll_x = 0;
    bool _selecting = false;
    bool _hint_on = false;
    Color _text_color{0, 0, 0, 0}, _placeholder_color{0, 0, 0, 0};
    std::shared_ptr<const BoxLook> _look, _look_focus, _look_ro;

    const BoxLook* _current_look() const;
    std::u32string _shown32() const;  // text or mask, with composition
    int _pos_at(float x_local) const;
    float _x_of(int shown_index) const;
    void _changed();
    void _update_hint();
};
