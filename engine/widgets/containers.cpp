/*
 * Measures and arranges child controls: minimum_size() reports what the children need, and
 * layout() gives them rectangles inside the container's current size. Both start from
 * layout_children(), so a child that is skipped takes no space in either. The setters call
 * layout_changed(), while process() repeats layout() each frame. Rectangles are written through
 * place(), which rounds them and leaves unchanged ones alone; a vertical box also sets child
 * widths beforehand.
 */
#include "engine/widgets/containers.h"

#include <algorithm>
#include <cmath>

Container::Container(std::string name) : Widget(std::move(name)) {
    set_mouse_filter(MouseFilter::PASS);
    // layout() is driven by process(), so a container that stopped being processed would leave its
    // children with stale rectangles.
    set_process_always(true);
    set_focus_ring_shown(false);
}

void Container::process(double) {
    // Nothing of a hidden container is drawn or pointed at: its layout waits until it shows again.
    if (is_visible_in_tree()) layout();
}

void Container::notification(int what) {
    if (what == Notify::VISIBILITY_CHANGED && is_visible_in_tree()) layout();
}

// Walks through nodes that are not containers too, so one nested under a plain node is still
// reached. Unlike process(), it lays out hidden containers as well. A null node is ignored.
void Container::layout_tree(Node* n) {
    if (!n) return;
    if (auto* c = dynamic_cast<Container*>(n)) c->layout();
    for (Node* ch : n->children()) layout_tree(ch);
}

std::vector<Control*> Container::layout_children() const {
    std::vector<Control*> out;
    for (Node* n : children()) {
        auto* c = dynamic_cast<Control*>(n);
        // A child queued for deletion gives up its place at once, before it is really gone.
        if (c && c->visible() && !c->top_level() && !c->is_queued_for_deletion()) out.push_back(c);
    }
    return out;
}

// Rounds the edges, not the size, so neighbours that share an edge still meet. From x 10.4 with
// width 20.3 the edges become 10 and 31, and a neighbour starting at 30.7 also lands on 31;
// rounding the width to 20 would leave a gap.
void Container::place(Control* c, Rect2f r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    float x1 = std::round(r.x + r.w), y1 = std::round(r.y + r.h);
    Rect2f s{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    if (!(c->rect() == s)) c->set_rect(s);
}

// ---- boxes

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), _vertical(vertical) {}

void BoxContainer::set_vertical(bool v) {
    _vertical = v;
    layout_changed();
}
void BoxContainer::set_gap(float g) {
    _gap = g;
    layout_changed();
}
void BoxContainer::set_alignment(BoxAlign a) {
    _align = a;
    layout_changed();
}

Vec2f BoxContainer::minimum_size() const {
    Vec2f m{0, 0};
    auto kids = layout_children();
    for (Control* c : kids) {
        Vec2f s = c->combined_minimum_size();
        if (_vertical) {
            m.y += s.y;
            m.x = std::max(m.x, s.x);
        } else {
            m.x += s.x;
            m.y = std::max(m.y, s.y);
        }
    }
    // Gaps lie only between children: three of length 20 with a gap of 16 need 60 + 32 = 92. The
    // test also keeps the unsigned size() - 1 from wrapping when there are none.
    if (kids.size() > 1) (_vertical ? m.y : m.x) += _gap * static_cast<float>(kids.size() - 1);
    return m;
}

void BoxContainer::layout() {
    auto kids = layout_children();
    if (kids.empty()) return;
    Vec2f sz = size();
    // Across the box every child fills; set that first so height-for-width children (wrapped labels)
    // report their minimum for the width they get.
    if (_vertical)
        for (Control* c : kids)
            if (c->size().x != sz.x) c->set_size({sz.x, c->size().y});
    // Minimums are read only now, after the widths above are set, because a wrapped child's height
    // depends on its width.
    std::vector<float> mins(kids.size());
    float total = 0, stretch = 0;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        Vec2f s = kids[i]->combined_minimum_size();
        mins[i] = _vertical ? s.y : s.x;
        total += mins[i];
        bool ex = _vertical ? expands_v(kids[i]) : expands_h(kids[i]);
        if (ex) stretch += stretch_of(kids[i]);
    }
    total += _gap * static_cast<float>(kids.size() - 1);
    float length = _vertical ? sz.y : sz.x;
    // When the box is too short nothing shrinks: children keep their minimum and run past the end.
    float spare = std::max(0.0f, length - total);
    float pos = 0;
    // Alignment matters only when no child stretches, as stretching uses up the spare length.
    if (stretch <= 0) {
        if (_align == BoxAlign::CENTER) pos = spare / 2;
        else if (_align == BoxAlign::END) pos = spare;
    }
    for (std::size_t i = 0; i < kids.size(); ++i) {
        float len = mins[i];
        bool ex = _vertical ? expands_v(kids[i]) : expands_h(kids[i]);
        // With length 200, minimums 40 and 60 and a gap of 16, the spare is 84. Stretches of 1 and
        // 3 add 21 and 63, giving 61 + 16 + 123 = 200.
        if (ex && stretch > 0) len += spare * stretch_of(kids[i]) / stretch;
        if (_vertical) place(kids[i], {0, pos, sz.x, len});
        else place(kids[i], {pos, 0, len, sz.y});
        // pos stays unrounded, so rounding in place() does not add up along the box.
        pos += len + _gap;
    }
}

// ---- grid

GridContainer::GridContainer(int columns, std::string name)
    : Container(std::move(name)), _columns(std::max(1, columns)) {}

void GridContainer::set_columns(int n) {
    // At least one column, since _measure() divides by this.
    _columns = std::max(1, n);
    layout_changed();
}
void GridContainer::set_gaps(float h, float v) {
    _hgap = h, _vgap = v;
    layout_changed();
}

// Shared by minimum_size() and layout(), so both see the same tracks. One expanding cell makes its
// whole column or row expand.
void GridContainer::_measure(std::vector<float>& cols, std::vector<float>& rows,
                             std::vector<bool>& col_expand, std::vector<bool>& row_expand) const {
    auto kids = layout_children();
    // Rounds up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    int nrows = static_cast<int>((kids.size() + _columns - 1) / _columns);
    cols.assign(_columns, 0);
    rows.assign(nrows, 0);
    col_expand.assign(_columns, false);
    row_expand.assign(nrows, false);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        // Cells follow the order of the children taking part, so hiding one moves the later ones
        // back. In 3 columns index 5 falls in column 2, row 1.
        int c = static_cast<int>(i) % _columns, r = static_cast<int>(i) / _columns;
        Vec2f s = kids[i]->combined_minimum_size();
        cols[c] = std::max(cols[c], s.x);
        rows[r] = std::max(rows[r], s.y);
        if (expands_h(kids[i])) col_expand[c] = true;
        if (expands_v(kids[i])) row_expand[r] = true;
    }
}

Vec2f GridContainer::minimum_size() const {
    std::vector<float> cols, rows;
    std::vector<bool> ce, re;
    _measure(cols, rows, ce, re);
    Vec2f m{0, 0};
    for (float c : cols) m.x += c;
    for (float r : rows) m.y += r;
    // Counts every column, even empty ones: two children in four columns still pay for three gaps.
    if (cols.size() > 1) m.x += _hgap * static_cast<float>(cols.size() - 1);
    if (rows.size() > 1) m.y += _vgap * static_cast<float>(rows.size() - 1);
    return m;
}

void GridContainer::layout() {
    auto kids = layout_children();
    if (kids.empty()) return;
    std::vector<float> cols, rows;
    std::vector<bool> ce, re;
    _measure(cols, rows, ce, re);
    // Splits the spare evenly among expanding tracks, without regard to stretch. Widths 50 and 30
    // with a gap of 16 use 96 of 146; if both expand, each gains 25. With no spare, tracks keep
    // their minimum.
    auto share = [](std::vector<float>& v, const std::vector<bool>& ex, float avail, float gap) {
        float used = gap * static_cast<float>(v.size() > 0 ? v.size() - 1 : 0);
        int n = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            used += v[i];
            if (ex[i]) ++n;
        }
        float spare = avail - used;
        if (spare > 0 && n > 0)
            for (std::size_t i = 0; i < v.size(); ++i)
                if (ex[i]) v[i] += spare / static_cast<float>(n);
    };
    share(cols, ce, size().x, _hgap);
    share(rows, re, size().y, _vgap);
    float y = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        float x = 0;
        for (int c = 0; c < _columns; ++c) {
            std::size_t i = r * _columns + c;
            // The last row may be short.
            if (i >= kids.size()) break;
            place(kids[i], {x, y, cols[c], rows[r]});
            x += cols[c] + _hgap;
        }
        y += rows[r] + _vgap;
    }
}

// ---- margin

MarginContainer::MarginContainer(float all, std::string name)
    : Container(std::move(name)), _m{all, all, all, all} {}

void MarginContainer::set_margins(float left, float top, float right, float bottom) {
    _m = {left, top, right, bottom};
    layout_changed();
}

Vec2f MarginContainer::minimum_size() const {
    Vec2f m{0, 0};
    // Children share one rectangle and overlap, so the largest counts in each direction, not the
    // sum.
    for (Control* c : layout_children()) {
        Vec2f s = c->combined_minimum_size();
        m.x = std::max(m.x, s.x);
        m.y = std::max(m.y, s.y);
    }
    return {m.x + _m[0] + _m[2], m.y + _m[1] + _m[3]};
}

void MarginContainer::layout() {
    // Margins wider than the container leave an empty rectangle, never a negative size.
    Rect2f inner{_m[0], _m[1], std::max(0.0f, size().x - _m[0] - _m[2]),
                 std::max(0.0f, size().y - _m[1] - _m[3])};
    for (Control* c : layout_children()) place(c, inner);
}

// ---- panel

PanelContainer::PanelContainer(std::string name) : Container(std::move(name)) {
    // Replaces the PASS filter set by the Container constructor.
    set_mouse_filter(MouseFilter::STOP);
}

void PanelContainer::set_look(std::shared_ptr<const BoxLook> look) {
    _look = std::move(look);
    layout_changed();
}

// Null when neither the panel nor the theme has a look; the panel then draws nothing and its
// children fill it whole.
const BoxLook* PanelContainer::look() const { return _look ? _look.get() : theme().panel.get(); }

Vec2f PanelContainer::minimum_size() const {
    std::array<float, 4> m{0, 0, 0, 0};
    if (const BoxLook* l = look()) m = l->margins();
    Vec2f in{0, 0};
    for (Control* c : layout_children()) {
        Vec2f s = c->combined_minimum_size();
        in.x = std::max(in.x, s.x);
        in.y = std::max(in.y, s.y);
    }
    // Adds the look's margins around the largest child, to make room for the content area that
    // layout() hands out.
    return {in.x + m[0] + m[2], in.y + m[1] + m[3]};
}

void PanelContainer::layout() {
    Rect2f r{0, 0, size().x, size().y};
    Rect2f inner = look() ? look()->content_rect(r) : r;
    for (Control* c : layout_children()) place(c, inner);
}

void PanelContainer::draw_widget(Canvas& canvas) {
    if (const BoxLook* l = look()) l->draw(canvas, {0, 0, size().x, size().y});
}

// ---- center

Vec2f CenterContainer::minimum_size() const {
    Vec2f m{0, 0};
    for (Control* c : layout_children()) {
        Vec2f s = c->combined_minimum_size();
        m.x = std::max(m.x, s.x);
        m.y = std::max(m.y, s.y);
    }
    return m;
}

void CenterContainer::layout() {
    for (Control* c : layout_children()) {
        Vec2f s = c->combined_minimum_size();
        // A child larger than the container sticks out equally on both sides: width 140 in 100
        // starts at -20. Expand flags are not consulted.
        place(c, {(size().x - s.x) / 2, (size().y - s.y) / 2, s.x, s.y});
    }
}
