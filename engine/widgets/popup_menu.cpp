/*
 * Keeps a column of buttons as menu items, places it next to an anchor and reports the chosen id.
 * Items are added first, then the menu is shown, which measures, places, lays out and focuses in
 * that order. Choosing an item, pressing outside, Escape and the gamepad's B all end in the same
 * close, which emits closed only if the menu was visible.
 */
#include "engine/widgets/popup_menu.h"

#include <algorithm>

#include "engine/scene_tree.h"

PopupMenu::PopupMenu(std::string name) : PanelContainer(std::move(name)) {
    set_top_level(true);
    hide();
    _list = add(std::make_unique<VBox>("items"));
    _list->set_gap(2);
}

Button* PopupMenu::add_item(std::string text, int id, bool disabled) {
    auto b = std::make_unique<Button>(std::move(text), "item_" + std::to_string(id));
    Button* p = _list->add(std::move(b));
    p->set_align(-1);
    const WidgetTheme& t = theme();
    // Without a hover look in the theme the buttons keep their default looks.
    if (t.popup_item_hover) {
        auto none = std::make_shared<FlatLook>(BoxStyle{}, 0);
        none->pad = {20, 12, 20, 12};
        // Copied so that the new padding does not alter the theme's shared look. The cast is
        // unchecked, so the theme's look must be a FlatLook. Equal padding in both looks keeps the
        // text still on hover.
        auto hov = std::make_shared<FlatLook>(*static_cast<const FlatLook*>(t.popup_item_hover.get()));
        hov->pad = {20, 12, 20, 12};
        p->set_look(ButtonState::NORMAL, none);
        p->set_look(ButtonState::DISABLED, none);
        p->set_look(ButtonState::HOVER, hov);
        p->set_look(ButtonState::PRESSED, hov);
        p->set_look(ButtonState::HOVER_PRESSED, hov);
    }
    p->set_disabled(disabled);
    p->pressed.connect(this, [this, id] {
        // The menu closes before the id is emitted, and a handler of closed may delete it, hence
        // the check.
        auto life = life_token();
        close();
        if (life.expired()) return;
        id_pressed.emit(id);
    });
    _items.push_back({id, p});
    return p;
}

void PopupMenu::clear_items() {
    for (auto& [id, b] : _items) {
        (void)id;
        b->queue_free();
        // Freeing is deferred, so hiding takes the old items out of view at once.
        b->hide();
    }
    _items.clear();
}

// With duplicate ids the item added first is returned; an unknown id gives null.
Button* PopupMenu::item_button(int id) const {
    for (auto& [i, b] : _items)
        if (i == id) return b;
    return nullptr;
}

Vec2f PopupMenu::place_beside(Vec2f size, Rect2f anchor, Vec2f screen, float gap, float margin) {
    float right_room = screen.x - margin - (anchor.x + anchor.w + gap);
    float left_room = anchor.x - gap - margin;
    float x;
    // On a screen 1920 wide, a box 240 wide beside an anchor at x 1700 with width 100 has 96 free
    // on the right, so it goes left to 1700 - 8 - 240 = 1452.
    if (size.x <= right_room) x = anchor.x + anchor.w + gap;
    else if (size.x <= left_room) x = anchor.x - gap - size.x;
    else x = right_room >= left_room ? anchor.x + anchor.w + gap : anchor.x - gap - size.x;
    float y = anchor.y;
    // A box too large for the screen starts at the margin and overflows right or down; the inner
    // max also keeps the clamp's bounds in order.
    x = std::clamp(x, margin, std::max(margin, screen.x - margin - size.x));
    y = std::clamp(y, margin, std::max(margin, screen.y - margin - size.y));
    return {x, y};
}

void PopupMenu::popup_beside(Rect2f anchor, bool focus_first) {
    Vec2f screen = is_inside_tree() ? tree()->canvas_size() : Vec2f{1920, 864};
    Vec2f sz = combined_minimum_size();
    sz.x = std::max(sz.x, 240.0f);
    Vec2f p = place_beside(sz, anchor, screen);
    set_rect({p.x, p.y, sz.x, sz.y});
    if (parent()) parent()->move_child(this, -1);  // drawn and hit above its siblings
    show();
    layout_tree(this);
    for (auto& [id, b] : _items) {
        (void)id;
        if (!focus_first) break;
        if (!b->disabled()) {
            if (is_inside_tree()) b->grab_focus();
            break;
        }
    }
}

void PopupMenu::close() {
    if (!visible()) return;
    hide();
    closed.emit();
}

void PopupMenu::input(InputEvent& ev) {
    if (!visible()) return;
    bool press =
        (ev.type == InputType::MOUSE_BUTTON && ev.pressed) || (ev.type == InputType::TOUCH && ev.pressed);
    if (press && !global_rect().has_point(ev.pos)) {
        // Presses inside stay unhandled here, so they can still reach the item buttons.
        ev.handled = true;  // the outside press only closes the menu
        close();
        return;
    }
    if ((ev.is_key_press(Key::ESCAPE)) || ev.is_pad_press(PadButton::B)) {
        ev.handled = true;
        close();
    }
}
