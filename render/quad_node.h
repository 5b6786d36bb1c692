#pragma once
// A world element that fills one rectangle of its local map-pixel frame with plain white, so that the shader
// attached to it decides every pixel. Its position and rotation place the local frame in the world; the
// table view's world renderer draws it with its shader and parameters.
#include <map>
#include <string>
#include <variant>

#include "engine/canvas.h"
#include "engine/canvas_item.h"
#include "render/table_view_core.h"

class QuadNode : public CanvasItem {
public:
    using Param = std::variant<float, int, Vec2f, Vec3f, Mat3f, const Texture2D*>;

    explicit QuadNode(std::string name = "", std::string shader = "");

    Rect2f rect() const { return _rect; }
    void set_rect(Rect2f r);
    // Name of the shader that draws it (one of the table view's shaders).
    const std::string& shader() const { return _shader; }
    void set_shader(std::string s) { _shader = std::move(s); }

    // An opaque quad is drawn without blending (its shader covers every pixel of its rectangle).
    bool opaque() const { return _opaque; }
    void set_opaque(bool on) { _opaque = on; }
    // A rectangle of the local frame that quads drawn later cover completely; the renderer may leave it out
    // (an empty rectangle: none).
    Rect2f hidden_rect() const { return _hidden; }
    void set_hidden_rect(Rect2f r) { _hidden = r; }
    // A rectangle of the local frame where the shader's output is fully opaque, so it is drawn there without
    // blending (an empty rectangle: none).
    Rect2f opaque_rect() const { return _opaque_rect; }
    void set_opaque_rect(Rect2f r) { _opaque_rect = r; }

    void set_param(const std::string& name, Param v);
    const std::map<std::string, Param>& params() const { return _params; }
    // A parameter's value, or null when it was never set or holds another type.
    template <class T>
    const T* param(const std::string& name) const {
        auto it = _params.find(name);
        return it == _params.end() ? nullptr : std::get_if<T>(&it->second);
    }

private:
    Rect2f _rect{0, 0, 0, 0};
    std::string _shader;
    bool _opaque = false;
    Rect2f _hidden{0, 0, 0, 0};
    Rect2f _opaque_rect{0, 0, 0, 0};
    std::map<std::string, Param> _params;
};
