/*
 * Turns a list of coloured runs into positioned pieces and draws them. Setters that change text or
 * wrapping mark the layout stale; _layout() then rebuilds the pieces and line widths on the next
 * query, measurement or draw, joining the runs, splitting the text into lines and cutting each
 * line again where the run changes. Alignment, line spacing and the theme colour are applied while
 * measuring or drawing, so they leave the cached pieces as they are.
 */
#include "engine/widgets/rich_label.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"

RichLabel::RichLabel(std::string name) : Widget(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

RichLabel::RichLabel(std::vector<TextRun> runs, std::string name) : RichLabel(std::move(name)) {
    _runs = std::move(runs);
}

void RichLabel::_invalidate() {
    _cache_ok = false;
    layout_changed();
}

void RichLabel::set_runs(std::vector<TextRun> runs) {
    _runs = std::move(runs);
    _invalidate();
}

void RichLabel::add_run(std::string text, std::optional<Color> color) {
    _runs.push_back({std::move(text), color});
    _invalidate();
}

std::string RichLabel::text() const {
    std::string s;
    for (const auto& r : _runs) s += r.text;
    return s;
}

void RichLabel::set_align(HAlign h, VAlign v) {
    _h = h, _v = v;
    queue_redraw();
}

void RichLabel::set_wrap(bool on) {
    _wrap = on;
    _invalidate();
}

void RichLabel::set_line_spacing(float s) {
    _spacing = s;
    layout_changed();
}

namespace {
bool is_break_space(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t'; }
}  // namespace

void RichLabel::_layout() const {
    const Font* f = font();
    const float fs = font_size();
    const float w = size().x;
    // Font, size and width are compared here because they can change without a setter of this
    // class being called.
    if (_cache_ok && _cache_font == f && _cache_size == fs && _cache_w == w) return;
    _pieces.clear();
    _line_w.clear();
    _cache_font = f, _cache_size = fs, _cache_w = w, _cache_ok = true;
    // The whole text as code points, each with the run it came from.
    std::u32string all;
    // Runs "ab" and "c" give {0, 0, 1}: one entry per code point, so an index into all finds its
    // run directly.
    std::vector<int> run_of;
    for (size_t i = 0; i < _runs.size(); ++i) {
        std::u32string cps = Utf8::decode(_runs[i].text);
        all += cps;
        run_of.insert(run_of.end(), cps.size(), static_cast<int>(i));
    }
    if (all.empty()) return;
    std::vector<std::string> lines;
    const std::string joined = Utf8::encode(all);
    // Without a font or a width there is nothing to wrap against, so the text is split at line
    // feeds alone; "a\n" then gives two lines, the second empty.
    if (f && _wrap && w > 0) {
        lines = f->wrap(joined, fs, w);
    } else {
        size_t start = 0;
        while (true) {
            size_t nl = joined.find('\n', start);
            lines.push_back(joined.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    // Walk the source alongside the lines: a break drops the spaces (or the line feed) at its place, so
    // skip those until the line's first character; inside a line every character is the source's.
    size_t p = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string line = Utf8::decode(lines[li]);
        // For "a\n b" split at the line feed, p is 1 after the first line; the line feed is
        // skipped and the walk halts at the space, because the second line starts with it. An
        // empty line leaves p alone; the next line with text skips its line feed as well.
        if (!line.empty())
            while (p < all.size() && all[p] != line[0] && is_break_space(all[p])) ++p;
        std::u32string piece;
        int piece_run = -1;
        float x = 0, piece_x = 0;
        auto flush = [&](int li_) {
            if (piece.empty()) return;
            const std::string t = Utf8::encode(piece);
            const std::optional<Color> c = _runs[static_cast<size_t>(piece_run)].color;
            _pieces.push_back({li_, piece_x, t, c, piece_run});
            piece.clear();
        };
        std::u32string done;  // the line so far, measured as a whole for the next piece's x
        for (char32_t c : line) {
            const int r = p < all.size() ? run_of[p] : (piece_run >= 0 ? piece_run : 0);
            if (r != piece_run) {
                flush(static_cast<int>(li));
                piece_run = r;
                // Measuring the whole line so far, not adding up piece widths, keeps kerning
                // across a run boundary in the position.
                piece_x = f ? f->measure(Utf8::encode(done), fs) : x;
            }
            piece.push_back(c);
            done.push_back(c);
            if (p < all.size()) ++p;
        }
        flush(static_cast<int>(li));
        _line_w.push_back(f ? f->measure(lines[li], fs) : 0.0f);
    }
}

const std::vector<RichLabel::Piece>& RichLabel::pieces() const {
    _layout();
    return _pieces;
}

int RichLabel::line_count() const {
    _layout();
    return static_cast<int>(_line_w.size());
}

std::vector<std::string> RichLabel::lines() const {
    _layout();
    std::vector<std::string> out(_line_w.size());
    for (const auto& pc : _pieces) out[static_cast<size_t>(pc.line)] += pc.text;
    return out;
}

Vec2f RichLabel::minimum_size() const {
    const Font* f = font();
    if (!f) return {0, 0};
    const float fs = font_size();
    const float lh = f->line_height(fs) + _spacing;
    if (_wrap) {
        // A wrapped label asks for no width and reports the height at its current one, so the
        // width has to be set before the height is meaningful; until then it counts one line.
        // Three lines of 20 with spacing 4 give 24 * 3 - 4 = 68, as no gap follows the last.
        const int n = size().x > 0 ? line_count() : 1;
        return {0, std::ceil(lh * static_cast<float>(std::max(1, n)) - _spacing)};
    }
    _layout();
    float w = 0;
    for (float lw : _line_w) w = std::max(w, lw);
    return {std::ceil(w), std::ceil(lh * static_cast<float>(std::max<size_t>(1, _line_w.size())) - _spacing)};
}

void RichLabel::draw_widget(Canvas& canvas) {
    const Font* f = font();
    if (!f) return;
    _layout();
    if (_line_w.empty()) return;
    const float fs = font_size();
    const FontMetrics m = f->metrics(fs);
    const float lh = m.line_height + _spacing;
    const float block = lh * static_cast<float>(_line_w.size()) - _spacing;
    float top = 0;
    if (_v == VAlign::CENTER) top = (size().y - block) / 2;
    else if (_v == VAlign::BOTTOM) top = size().y - block;
    // Centres ascent plus descent in the line height: for 20, 12 and 4 the baseline is at 14, with
    // 2 units free above and below.
    const float base_in_line = (m.line_height + m.ascent - m.descent) / 2;
    const Color text_col = theme().text;
    for (const auto& pc : _pieces) {
        const float lw = _line_w[static_cast<size_t>(pc.line)];
        float x0 = 0;
        if (_h == HAlign::CENTER) x0 = (size().x - lw) / 2;
        else if (_h == HAlign::RIGHT) x0 = size().x - lw;
        Color c = pc.color.value_or(text_col);
        if (disabled()) c = c.with_alpha(c.a * 0.6f);
        const float y = std::round(top + lh * static_cast<float>(pc.line) + base_in_line);
        canvas.draw_text(*f, {std::round(x0 + pc.x), y}, pc.text, fs, c);
    }
}
