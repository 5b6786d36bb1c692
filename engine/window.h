#pragma once
// The window as the scene sees it: its size in pixels and the content-scale settings that map the design
// canvas onto it. A fit policy (the UI kit's screen shape) writes the base size and aspect mode; the
// platform derives the canvas size, scale and letterbox from them.
#include <functional>

#include "engine/core/geom.h"

enum class ContentAspect {
    KEEP,    // the base size is the canvas; bars fill the rest of the window
    EXPAND,  // the base area stays fully visible; the canvas grows along the window's spare side
};

// How canvas units land in window pixels.
struct ContentMapping {
    Vec2f canvas_size{1920, 864};  // canvas units visible
    float scale = 1;               // pixels per canvas unit
    Vec2f offset{0, 0};            // pixel position of canvas (0, 0) (letterbox bars)
    Vec2f to_canvas(Vec2f px) const { return {(px.x - offset.x) / scale, (px.y - offset.y) / scale}; }
    Vec2f to_pixels(Vec2f c) const { return {c.x * scale + offset.x, c.y * scale + offset.y}; }
    // The mapping for a window of px pixels under a base size and aspect mode.
    static ContentMapping compute(Vec2f window_px, Vec2f base_size, ContentAspect aspect);
};

class Window {
public:
    virtual ~Window() = default;
    // Drawable size in pixels.
    virtual Vec2f size() const = 0;
    Vec2f content_base_size() const { return _base; }
    ContentAspect content_aspect() const { return _aspect; }
    void set_content_base_size(Vec2f s) {
        _base = s;
        _content_changed();
    }
    void set_content_aspect(ContentAspect a) {
        _aspect = a;
        _content_changed();
    }
    ContentMapping mapping() const { return ContentMapping::compute(size(), _base, _aspect); }
    Vec2f canvas_size() const { return mapping().canvas_size; }
    // How many times the base settings were written (a fit policy writes only on change).
    int content_writes() const { return _writes; }

protected:
    virtual void _on_content_changed() {}

private:
    void _content_changed() {
        ++_writes;
        _on_content_changed();
    }
    Vec2f _base{1920, 864};
    ContentAspect _aspect = ContentAspect::EXPAND;
    int _writes = 0;
};

// Called by the platform at start and after every window size change, before nodes are told.
using FitPolicy = std::function<void(Window&)>;

// A window of a fixed size without any display (headless runs and tests).
class FixedWindow : public Window {
public:
    explicit FixedWindow(Vec2f px = {1920, 864}) : _px(px) {}
    Vec2f size() const override { return _px; }
    void set_size(Vec2f px) { _px = px; }

private:
    Vec2f _px;
};
