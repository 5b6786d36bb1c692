/*
 * Stores the quad's rectangle and shader parameters, skipping the redraw request when the new
 * value equals the old.
 */
#include "render/quad_node.h"

QuadNode::QuadNode(std::string name, std::string shader)
    : CanvasItem(std::move(name)), _shader(std::move(shader)) {}

void QuadNode::set_rect(Rect2f r) {
    if (r == _rect) return;
    _rect = r;
    queue_redraw();
}

void QuadNode::set_param(const std::string& name, Param v) {
    auto it = _params.find(name);
    // Variants holding different types compare unequal, so int 1 replacing float 1 counts as a
    // change.
    if (it != _params.end() && it->second == v) return;
    _params[name] = std::move(v);
    queue_redraw();
}
