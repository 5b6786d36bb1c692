#pragma once
// A popup menu of text items, placed beside a rectangle (right of it, else left of it) and kept on the
// screen. A press outside closes it; Escape too; choosing an item emits id_pressed and closes it.
#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"

class PopupMenu : public PanelContainer {
public:
    explicit PopupMenu(std::string name = "");

    // Adds an item; its button is named "item_<id>".
    Button* add_item(std::string text, int id, bool disabled = false);
    void clear_items();
    int item_count() const { return static_cast<int>(_items.size()); }
    Button* item_button(int id) const;

    // Shows the menu beside anchor (canvas coordinates) on a screen of the canvas size; the first enabled
    // item takes the focus unless focus_first is false.
    void popup_beside(Rect2f anchor, bool focus_first = true);
    void close();
    bool is_open() const { return visible(); }

    // Where a box of this size goes beside anchor: to the right with gap, else to the left, else the side
    // with more room; top aligned with the anchor; then moved inside [margin, screen - margin].
    static Vec2f place_beside(Vec2f size, Rect2f anchor, Vec2f screen, float gap = 8, float margin = 16);

    Signal<int> id_pressed;
    Signal<> closed;

    void input(InputEvent& ev) override;

private:
    VBox* _list = nullptr;
    std::vector<std::pair<int, Button*>> _items;
};
