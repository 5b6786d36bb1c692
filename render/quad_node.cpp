#include "render/quad_node.h"

QuadNode::QuadNode(std::string name, std::string shader) : CanvasItem(std::move(name)), _shader(std::move(shader)) {}

void QuadNode::set_rect(Rect2f r) {
    _rect = r;
    queue_redraw();
}

void QuadNode::set_param(const std::string& name, Param v) {
    _params[name] = std::move(v);
    queue_redraw();
}
