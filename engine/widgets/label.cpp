/*
 * Splits a text into lines, by wrapping at the width or at line feeds, and draws them as one
 * aligned block. Measuring and drawing take their lines from the same cached split, so the
 * reported height matches what is drawn. Setters that change the split drop the cache and ask for
 * layout, while colour and alignment only ask for a redraw.
 */
#include "engine/widgets/label.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"

Label::Label(std::string text, std::string name) : Widget(std::move(name)), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void Label::set_text(std::string t) {
    if (t == _text) return;
    _text = std::move(t);
    _cache_ok = false;
    layout_changed();
}
void Label::set_color(Color c) {
    _color = c;
    queue_redraw();
}
Color Label::color() const { return _color.a > 0 ? _color : theme().text; }
void Label::set_align(HAlign h, VAlign v) {
    _h = h, _v = v;
    queue_redraw();
}
void Label::set_wrap(bool on) {
    _wrap = on;
    _cache_ok = false;
    layout_changed();
}
void Label::set_cut(bool on) {
    _cut = on;
    _cache_ok = false;
    layout_changed();
}
void Label::set_line_spacing(float s) {
    _spacing = s;
    // The cached lines stay valid, since spacing changes the height but not where lines break.
    layout_changed();
}

std::vector<std::string> Label::lines() const {
    const Font* f = font();
    float fs = font_size();
    float w = size().x;
    // Font, size and width are compared here, so only the text, wrap and cut setters have to reset
    // the flag.
    if (_cache_ok && _cache_font == f && _cache_size == fs && _cache_w == w) return _cache;
    std::vector<std::string> out;
    if (!f) {
        out.push_back(_text);
    } else if (_wrap && w > 0) {
        out = f->wrap(_text, fs, w);
        if (_cut)
            for (auto& l : out) l = f->cut(l, fs, w);
    } else {
        // Explicit line feeds still break the text.
        std::size_t start = 0;
        // The part after the last line feed is a line too: "a\n" gives "a" and an empty line, and
        // an empty text gives one empty line.
        while (true) {
            std::size_t nl = _text.find('\n', start);
            std::string line = _text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            out.push_back(_cut && w > 0 ? f->cut(line, fs, w) : line);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    _cache = out;
    _cache_font = f, _cache_size = fs, _cache_w = w, _cache_ok = true;
    return out;
}

Vec2f Label::minimum_size() const {
    const Font* f = font();
    if (!f) return {0, 0};
    float fs = font_size();
    float lh = f->line_height(fs) + _spacing;
    if (_wrap) {
        // Before layout has given a width there is nothing to wrap at, so one line is assumed.
        int n = size().x > 0 ? static_cast<int>(lines().size()) : 1;
        // Spacing counts only between lines: with line height 20, spacing 4 and 3 lines, 24 * 3 -
        // 4 = 68.
        return {0, std::ceil(lh * static_cast<float>(std::max(1, n)) - _spacing)};
    }
    auto ls = lines();
    float w = 0;
    if (!_cut)
        for (auto& l : ls) w = std::max(w, f->measure(l, fs));
    return {std::ceil(w), std::ceil(lh * static_cast<float>(ls.size()) - _spacing)};
}

void Label::draw_widget(Canvas& canvas) {
    const Font* f = font();
    if (!f || _text.empty()) return;
    float fs = font_size();
    FontMetrics m = f->metrics(fs);
    float lh = m.line_height + _spacing;
    auto ls = lines();
    float block = lh * static_cast<float>(ls.size()) - _spacing;
    float top = 0;
    // A block taller than the label gets a negative top here and starts above the label's edge.
    if (_v == VAlign::CENTER) top = (size().y - block) / 2;
    else if (_v == VAlign::BOTTOM) top = size().y - block;
    // Each line's baseline centres the font's ascent and descent in its line box.
    float base_in_line = (m.line_height + m.ascent - m.descent) / 2;
    Color c = color();
    if (disabled()) c = c.with_alpha(c.a * 0.6f);
    for (std::size_t i = 0; i < ls.size(); ++i) {
        float w = f->measure(ls[i], fs);
        float x = 0;
        if (_h == HAlign::CENTER) x = (size().x - w) / 2;
        else if (_h == HAlign::RIGHT) x = size().x - w;
        float y = std::round(top + lh * static_cast<float>(i) + base_in_line);
        canvas.draw_text(*f, {std::round(x), y}, ls[i], fs, c);
    }
}
