#pragma once
// Containers place their child controls: boxes in a row or a column, a grid, a margin, a panel.
// Layout runs every frame before drawing while the container is visible in the tree (pre-order, so a
// container sizes its children before they lay out their own), at once when it becomes visible, and on
// demand through layout_tree(). A hidden container keeps its last layout.
#include <array>

#include "engine/widgets/widget.h"

class Container : public Widget {
public:
    explicit Container(std::string name = "");
    void process(double dt) override;
    void notification(int what) override;
    // Places the children inside the current rectangle.
    virtual void layout() {}
    // Lays out every container of a subtree, parents first.
    static void layout_tree(Node* n);
    // Child controls that take part in layout: visible Controls that are not top-level.
    std::vector<Control*> layout_children() const;

protected:
    // Sets a child's rectangle in this container's coordinates (whole units).
    static void place(Control* c, Rect2f r);
};

enum class BoxAlign { BEGIN, CENTER, END };

// Children in a row (horizontal) or a column, separated by gap. Children with the expand flag along the
// box share the spare length by stretch; across the box every child fills the box.
class BoxContainer : public Container {
public:
    BoxContainer(bool vertical, std::string name = "");
    bool vertical() const { return _vertical; }
    void set_vertical(bool v);
    float gap() const { return _gap; }
    void set_gap(float g);
    // Where the children sit along the box when none expands.
    void set_alignment(BoxAlign a);
    BoxAlign alignment() const { return _align; }
    Vec2f minimum_size() const override;
    void layout() override;

private:
    bool _vertical;
    float _gap = 16;
    BoxAlign _align = BoxAlign::BEGIN;
};

class HBox : public BoxContainer {
public:
    explicit HBox(std::string name = "") : BoxContainer(false, std::move(name)) {}
};
class VBox : public BoxContainer {
public:
    explicit VBox(std::string name = "") : BoxContainer(true, std::move(name)) {}
};

// Children in rows of `columns` cells; a column is as wide as its widest cell (expanding columns share the
// spare width), a row as tall as its tallest cell.
class GridContainer : public Container {
public:
    explicit GridContainer(int columns = 2, std::string name = "");
    int columns() const { return _columns; }
    void set_columns(int n);
    void set_gaps(float h, float v);
    Vec2f minimum_size() const override;
    void layout() override;

private:
    int _columns;
    float _hgap = 16, _vgap = 16;
    void _measure(std::vector<float>& cols, std::vector<float>& rows, std::vector<bool>& col_expand,
                  std::vector<bool>& row_expand) const;
};

// Every child fills the rectangle less the margins.
class MarginContainer : public Container {
public:
    explicit MarginContainer(float all = 16, std::string name = "");
    void set_margins(float left, float top, float right, float bottom);
    void set_margin_all(float m) { set_margins(m, m, m, m); }
    std::array<float, 4> margins() const { return _m; }
    Vec2f minimum_size() const override;
    void layout() override;

protected:
    std::array<float, 4> _m;
};

// A box drawn in the theme's panel look (or its own), its children filling the look's content area.
class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "");
    void set_look(std::shared_ptr<const BoxLook> look);
    const BoxLook* look() const;
    Vec2f minimum_size() const override;
    void layout() override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    std::shared_ptr<const BoxLook> _look;
};

// Children centred at their minimum size.
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "") : Container(std::move(name)) {}
    Vec2f minimum_size() const override;
    void layout() override;
};
