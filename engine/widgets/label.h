#pragma once
// A text label: one line cut with "…" at its width, or wrapped onto lines (breaks at spaces, never at a
// U+2060 joiner), aligned left, centre or right and top, centre or bottom.
#include <string>
#include <vector>

#include "engine/widgets/widget.h"

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

class Label : public Widget {
public:
    explicit Label(std::string text = "", std::string name = "");

    const std::string& text() const { return _text; }
    void set_text(std::string t);
    // Text colour; alpha 0 means the theme's text colour.
    void set_color(Color c);
    Color color() const;
    void set_align(HAlign h, VAlign v = VAlign::CENTER);
    HAlign h_align() const { return _h; }
    VAlign v_align() const { return _v; }
    // Wrap onto lines at the label's width (the minimum width is then 0 and the height follows the width).
    void set_wrap(bool on);
    bool wrap() const { return _wrap; }
    // One line cut with "…" at the width (the minimum width is then 0).
    void set_cut(bool on);
    bool cut() const { return _cut; }
    // Space between lines, added to the font's line height.
    void set_line_spacing(float s);

    // The lines as drawn at the current width (cut or wrapped).
    std::vector<std::string> lines() const;
    Vec2f minimum_size() const override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    std::string _text;
    Color _color{0, 0, 0, 0};
    HAlign _h = HAlign::LEFT;
    VAlign _v = VAlign::CENTER;
    bool _wrap = false, _cut = false;
    float _spacing = 0;
    // Cache of the lines for one width / font / size.
    mutable std::vector<std::string> _cache;
    mutable float _cache_w = -1, _cache_size = -1;
    mutable const Font* _cache_font = nullptr;
    mutable bool _cache_ok = false;
};
