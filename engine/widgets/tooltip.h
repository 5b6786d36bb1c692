#pragma once
// The tooltip of a scene tree: one top-level widget under the tree's root that watches the control under
// the pointer. When the pointer has rested DELAY seconds on a widget with a tooltip (or on a control
// inside one that has none of its own), the text shows in a small box beside the pointer, wrapped at
// MAX_W and kept on the canvas. It hides when the pointer moves to another control, on any press or key,
// and when the widget is hidden, freed or its tooltip emptied. It never takes pointer input.
#include <string>
#include <vector>

#include "engine/widgets/widget.h"

class SceneTree;

class Tooltip : public Widget {
public:
    static constexpr double DELAY = 0.5;  // seconds of rest before the tooltip shows
    static constexpr float MAX_W = 640;   // wrapping width of the text
    static constexpr float FONT_SIZE = 24;
    static constexpr float PAD = 12;        // inner margin of the box
    static constexpr Vec2f OFFSET{16, 28};  // from the pointer to the box's top-left corner
    static constexpr float EDGE = 8;        // least distance to the canvas edge

    Tooltip();
    // The tree's tooltip layer, made on first use (null tree: null).
    static Tooltip* ensure(SceneTree* tree);
    static Tooltip* of(const SceneTree* tree);

    bool is_shown() const { return _shown; }
    const std::string& shown_text() const { return _text; }
    // The widget whose tooltip is shown or waited for, or null.
    Widget* target() const;
    // The lines as drawn.
    const std::vector<std::string>& lines() const { return _lines; }

    // The widget that owns the tooltip for a control under the pointer: the control itself or its
    // nearest ancestor with a non-empty tooltip; null when none has one.
    static Widget* owner_of(Control* c);

    void process(double dt) override;
    void input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    Widget* _target = nullptr;
    std::weak_ptr<void> _target_life;
    double _rest = 0;
    bool _shown = false;
    bool _suppressed = false;  // a press or key hid it: nothing until the pointer reaches another control
    std::string _text;
    std::vector<std::string> _lines;
    void _set_target(Widget* w);
    void _hide();
    void _place();
};
