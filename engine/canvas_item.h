#pragma once
// A node that draws. Child order is draw order (later children on top); a hidden item hides its subtree.
// Each item has a local transform (position, rotation, scale) relative to the nearest CanvasItem above it,
// and a modulate colour that tints itself and its subtree.
#include "engine/core/geom.h"
#include "engine/node.h"
#include "engine/transform2d.h"

class Canvas;

class CanvasItem : public Node {
public:
    explicit CanvasItem(std::string name = "");

    // Draws this item in its local coordinates. Called every frame the tree is drawn, before the children.
    virtual void draw(Canvas& canvas) { (void)canvas; }
    // Marks the item as changed and asks the tree for the next frame to be drawn (a platform that leaves
    // unchanged frames undrawn draws it). The tree also finds changes of what draw() gives by itself
    // (SceneTree::frame_changed); an item whose picture changes outside the canvas's commands, such as
    // GL drawing of its own, asks with this.
    void queue_redraw();
    bool redraw_queued() const { return _redraw; }
    void _clear_redraw() { _redraw = false; }

    Vec2f position() const { return _position; }
    void set_position(Vec2f p);
    float rotation() const { return _rotation; }
    void set_rotation(float rad);
    Vec2f scale() const { return _scale; }
    void set_scale(Vec2f s);
    virtual Transform2D local_transform() const;
    // From this item's local coordinates to canvas coordinates.
    Transform2D global_transform() const;
    Vec2f to_local(Vec2f canvas_point) const { return global_transform().inverse().apply(canvas_point); }
    Vec2f to_global(Vec2f local_point) const { return global_transform().apply(local_point); }

    // Tint of this item and its subtree (multiplied down the tree), and of this item alone.
    Color modulate() const { return _modulate; }
    void set_modulate(Color c);
    Color self_modulate() const { return _self_modulate; }
    void set_self_modulate(Color c);

    // Drawn with the parent's transform only when false (default); when true the item draws in canvas
    // coordinates regardless of its parents' transforms (overlays, popups).
    bool top_level() const { return _top_level; }
    void set_top_level(bool on) { _top_level = on; }

    // The nearest CanvasItem ancestor (plain Nodes in between are skipped), or null.
    CanvasItem* parent_item() const;

    // Whether this item, as it would draw now, paints every pixel of the canvas opaquely (a page over
    // everything). The tree then draws nothing that comes before it in draw order.
    virtual bool covers_canvas() const { return false; }

protected:
    void _transform_changed();
    virtual void _on_transform_changed() {}

private:
    Vec2f _position{0, 0};
    float _rotation = 0;
    Vec2f _scale{1, 1};
    Color _modulate{1, 1, 1, 1};
    Color _self_modulate{1, 1, 1, 1};
    bool _redraw = true;
    bool _top_level = false;
};
