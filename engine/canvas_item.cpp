/*
 * Keeps an item's placement and tints, and works out its canvas transform from the ancestor chain
 * on each request, so there is no cached matrix to invalidate. Setters drop writes that change
 * nothing; a real move, turn or rescale queues the redraw and then runs the subclass hook, while a
 * tint only queues the redraw.
 */
#include "engine/canvas_item.h"

#include "engine/scene_tree.h"

CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) {}

void CanvasItem::queue_redraw() {
    _redraw = true;
    if (tree()) tree()->request_redraw();
}

void CanvasItem::set_position(Vec2f p) {
    if (_position == p) return;
    _position = p;
    _transform_changed();
}

void CanvasItem::set_rotation(float rad) {
    if (_rotation == rad) return;
    _rotation = rad;
    _transform_changed();
}

void CanvasItem::set_scale(Vec2f s) {
    if (_scale == s) return;
    _scale = s;
    _transform_changed();
}

void CanvasItem::_transform_changed() {
    queue_redraw();
    _on_transform_changed();
}

Transform2D CanvasItem::local_transform() const {
    if (_rotation == 0.0f && _scale.x == 1.0f && _scale.y == 1.0f) return Transform2D::translation(_position);
    return Transform2D::make(_position, _rotation, _scale);
}

CanvasItem* CanvasItem::parent_item() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) return ci;
    return nullptr;
}

Transform2D CanvasItem::global_transform() const {
    Transform2D t = local_transform();
    if (_top_level) return t;
    for (CanvasItem* p = parent_item(); p; p = p->parent_item()) {
        // The parent goes on the left so that points pass through the item's own transform first.
        t = p->local_transform() * t;
        // A top-level ancestor still contributes its own transform, but nothing above it does.
        if (p->_top_level) break;
    }
    return t;
}

void CanvasItem::set_modulate(Color c) {
    if (_modulate == c) return;
    _modulate = c;
    queue_redraw();
}

void CanvasItem::set_self_modulate(Color c) {
    if (_self_modulate == c) return;
    _self_modulate = c;
    queue_redraw();
}
