#pragma once
// The gallery's two pages, built as scene trees so the program, its benchmark and its tests draw exactly
// the same thing.
//
// Kit page: the eight gem button kinds in every state (normal, pressed, selected, disabled, focused) with
// Korean labels, the notice lines wrapped in a narrow column, a long title cut with "…", panels with a
// shadow and a glow, circles, arcs, a dashed polyline and a concave polygon.
// Widgets page: a form of labels, text fields (one masked, one with Korean text and an injected IME
// composition), buttons in every state, toggles, a scroll list of 40 rows, an open popup menu and a
// modal dialog.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/widgets/widget.h"

// One gem button drawn in a fixed state (named "gem_<kind>_<state>").
class GemSample : public Widget {
public:
    GemSample(std::string kind, int state, std::string text);
    // States shown in the kit page's columns.
    enum { NORMAL = 0, PRESSED = 1, SELECTED = 2, DISABLED = 3, FOCUSED = 4, STATE_COUNT = 5 };
    static const char* state_id(int s);
    static const char* state_label(int s);
    const std::string& kind() const { return _kind; }
    int state() const { return _state; }
    const std::string& text() const { return _text; }
    // Where the label is drawn (local coordinates): the look's content area, moved down when pressed.
    Rect2f label_rect() const;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    std::string _kind;
    int _state;
    std::string _text;
};

struct GalleryScene {
    // The Korean name shown on a kind's buttons.
    static const char* kind_label(std::string_view kind);
    // A root that fills the canvas and holds the kit page.
    static std::unique_ptr<Widget> kit_page();
    // The widgets page. prime_widgets(stage 0) opens the dialog and injects the pointer and IME events;
    // stage 1, a frame later, opens the popup menu (an earlier press would close it again).
    static std::unique_ptr<Widget> widgets_page();
    static void prime_widgets(SceneTree& tree, Widget& page, int stage);
};
