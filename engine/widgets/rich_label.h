#pragma once
// A text label made of coloured runs that flow as one text: "name: message" with the name in its own
// colour, wrapped onto lines at the label's width like a Label (breaks at spaces, never at a U+2060
// joiner, a word wider than the line broken between characters), each piece drawn in its run's colour.
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/label.h"

struct TextRun {
    std::string text;
    std::optional<Color> color;  // none: the theme's text colour
};

class RichLabel : public Widget {
public:
    explicit RichLabel(std::string name = "");
    RichLabel(std::vector<TextRun> runs, std::string name = "");

    void set_runs(std::vector<TextRun> runs);
    void add_run(std::string text, std::optional<Color> color = std::nullopt);
    const std::vector<TextRun>& runs() const { return _runs; }
    // All runs joined.
    std::string text() const;
    void set_align(HAlign h, VAlign v = VAlign::CENTER);
    // Wrapped at the width (default); off: one line per '\n'-separated part, never cut.
    void set_wrap(bool on);
    bool wrap() const { return _wrap; }
    void set_line_spacing(float s);

    // One piece of one run on one line, as drawn: x from the line's start (before alignment).
    struct Piece {
        int line = 0;
        float x = 0;
        std::string text;
        std::optional<Color> color;
        int run = 0;
    };
    // The pieces at the current width, and the number of lines.
    const std::vector<Piece>& pieces() const;
    int line_count() const;
    // The plain text of each line.
    std::vector<std::string> lines() const;

    Vec2f minimum_size() const override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    std::vector<TextRun> _runs;
    HAlign _h = HAlign::LEFT;
    VAlign _v = VAlign::CENTER;
    bool _wrap = true;
    float _spacing = 0;
    mutable std::vector<Piece> _pieces;
    mutable std::vector<float> _line_w;
    mutable float _cache_w = -1, _cache_size = -1;
    mutable const Font* _cache_font = nullptr;
    mutable bool _cache_ok = false;
    void _invalidate();
    void _layout() const;
};
