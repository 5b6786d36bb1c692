/*
 * Shows a centred card over a backdrop and filters input so that the controls beneath do not
 * react, with a yes/no dialog built on top. Opening raises the overlay, fits the card and focuses
 * a control in it; while it is open the card is fitted again in each process call. Closing hides
 * it, emits closed and then optionally queues it for freeing. The dialog turns a close without an
 * answer into a cancellation, so each time it is opened it ends in one confirmed or cancelled
 * signal.
 */
#include "engine/widgets/modal.h"

#include <algorithm>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/scene_tree.h"

ModalOverlay::ModalOverlay(std::string name) : Widget(std::move(name)) {
    set_top_level(true);
    set_mouse_filter(MouseFilter::STOP);
    set_focus_ring_shown(false);
    set_process_always(true);
    hide();
    _card = add(std::make_unique<PanelContainer>("Card"));
    _body = _card->add(std::make_unique<VBox>("Body"));
    _body->set_gap(16);
}

void ModalOverlay::set_card_width(float w) {
    _card_w = w;
    _fit();
}

// Covers the area or the whole canvas and centres the card in it, at least 16 from the sides. On a
// 1920 by 864 canvas a card of width 720 and height 300 goes to 600, 282. The card's content does
// not widen it, and its height is capped at the screen's height less 32.
void ModalOverlay::_fit() {
    Vec2f screen = is_inside_tree() ? tree()->canvas_size() : Vec2f{1920, 864};
    Vec2f origin{0, 0};
    if (_area.w > 0 && _area.h > 0) origin = _area.position(), screen = _area.size();
    set_position(origin);
    set_size(screen);
    float w = std::min(_card_w, screen.x - 32);
    // The width must be set and laid out before the minimum size is read, because a wrapped
    // label's height depends on it.
    _card->set_size({w, _card->size().y});
    Container::layout_tree(_card);  // wrapped text reports its height for the card's width
    Vec2f m = _card->combined_minimum_size();
    float h = std::min(m.y, screen.y - 32);
    _card->set_rect({std::round((screen.x - w) / 2), std::round((screen.y - h) / 2), w, h});
}

void ModalOverlay::open() {
    if (parent()) parent()->move_child(this, -1);
    _open = true;
    show();
    _fit();
    Container::layout_tree(this);
    // Focus the first focusable control of the card.
    std::vector<Node*> stack{_card};
    // The search is breadth first, so a control nearer the card wins over a deeper one, even if
    // the deeper one comes earlier in its branch.
    while (!stack.empty()) {
        Node* n = stack.front();
        stack.erase(stack.begin());
        if (auto* c = dynamic_cast<Control*>(n);
            c && c != _card && c->is_focusable() && c->is_visible_in_tree()) {
            if (is_inside_tree()) c->grab_focus();
            break;
        }
        for (Node* k : n->children()) stack.push_back(k);
    }
}

void ModalOverlay::close() {
    if (!_open) return;
    // Cleared before the signal, so a handler that calls close again returns at once and closed is
    // not emitted twice.
    _open = false;
    hide();
    // A handler of closed may delete the overlay, so the token is checked before any member is
    // read again.
    auto life = life_token();
    closed.emit();
    if (life.expired()) return;
    if (_free_on_close) queue_free();
}

void ModalOverlay::process(double) {
    // Repeated fitting follows changes of the canvas size, the area and the card's content without
    // any signal.
    if (_open) _fit();
}

void ModalOverlay::input(InputEvent& ev) {
    if (!_open) return;
    if (ev.is_key_press(Key::ESCAPE) || ev.is_pad_press(PadButton::B)) {
        ev.handled = true;
        close();
        return;
    }
    bool keyish = ev.type == InputType::KEY || ev.type == InputType::PAD_BUTTON ||
                  ev.type == InputType::PAD_AXIS || ev.type == InputType::TEXT ||
                  ev.type == InputType::TEXT_EDIT;
    // An overlay over part of the canvas is modal for the pointer there only.
    if (!keyish || !is_inside_tree() || (_area.w > 0 && _area.h > 0)) return;
    Control* f = tree()->focus_owner();
    if (!f || !is_ancestor_of(f)) {
        // Keys never reach the controls under the overlay.
        ev.handled = true;
        return;
    }
    // Releases count only for the check above; navigation is judged on presses.
    if (!ev.pressed) return;
    Control* to = nullptr;
    bool nav = true;
    if (ev.type == InputType::KEY) {
        if (ev.key == Key::TAB) to = f->find_next_focus((ev.mods & KeyMod::SHIFT) != 0);
        else if (ev.key == Key::LEFT) to = f->find_focus_neighbor(Side::LEFT);
        else if (ev.key == Key::RIGHT) to = f->find_focus_neighbor(Side::RIGHT);
        else if (ev.key == Key::UP) to = f->find_focus_neighbor(Side::TOP);
        else if (ev.key == Key::DOWN) to = f->find_focus_neighbor(Side::BOTTOM);
        else nav = false;
    } else if (ev.type == InputType::PAD_BUTTON) {
        if (ev.button == PadButton::DPAD_LEFT) to = f->find_focus_neighbor(Side::LEFT);
        else if (ev.button == PadButton::DPAD_RIGHT) to = f->find_focus_neighbor(Side::RIGHT);
        else if (ev.button == PadButton::DPAD_UP) to = f->find_focus_neighbor(Side::TOP);
        else if (ev.button == PadButton::DPAD_DOWN) to = f->find_focus_neighbor(Side::BOTTOM);
        else nav = false;
    } else {
        nav = false;
    }
    // Navigation that would leave the card stays where it is (the focused control may still use the key).
    if (nav && to && !is_ancestor_of(to)) {
        // Left and Right are left out because a focused control such as a text field uses them
        // itself.
        if (ev.type == InputType::PAD_BUTTON || ev.key == Key::TAB || ev.key == Key::UP ||
            ev.key == Key::DOWN)
            ev.handled = true;
    }
}

void ModalOverlay::gui_input(InputEvent& ev) {
    ev.handled = true;
    // Emulated mouse presses are skipped, so a touch that also arrives as a mouse press is not
    // counted twice.
    bool press = (ev.type == InputType::MOUSE_BUTTON && ev.pressed && !ev.emulated) ||
                 (ev.type == InputType::TOUCH && ev.pressed);
    if (press && _close_outside && !_card->rect().has_point(ev.pos)) close();
}

void ModalOverlay::draw_widget(Canvas& canvas) {
    canvas.draw_rect({0, 0, size().x, size().y}, theme().backdrop);
}

// ---- confirmation

ConfirmDialog::ConfirmDialog(std::string message, std::string yes_text, std::string no_text, std::string name)
    : ModalOverlay(std::move(name)) {
    _msg = _body->add(std::make_unique<Label>(std::move(message), "Message"));
    _msg->set_wrap(true);
    _msg->set_align(HAlign::CENTER, VAlign::CENTER);
    auto* row = _body->add(std::make_unique<HBox>("Buttons"));
    row->set_gap(16);
    // No is added before Yes, so the focus search on opening reaches it first of the two.
    _no = row->add(std::make_unique<Button>(std::move(no_text), "No"));
    _yes = row->add(std::make_unique<Button>(std::move(yes_text), "Yes"));
    _no->set_h_expand(true);
    _yes->set_h_expand(true);
    _yes->pressed.connect(this, [this] { _answer(true); });
    _no->pressed.connect(this, [this] { _answer(false); });
    // Escape, B and an outside press close the dialog without an answer, and this reports them as
    // a cancellation.
    closed.connect(this, [this] {
        if (!_answered) {
            _answered = true;
            cancelled.emit();
        }
    });
}

void ConfirmDialog::open() {
    _opened_ms = Clock::main().msec();
    // Reset on each opening, so a dialog kept after closing can be answered again.
    _answered = false;
    ModalOverlay::open();
}

void ConfirmDialog::_answer(bool yes) {
    if (_answered) return;
    // Set before emitting, so neither a second press nor the closed handler can report another
    // result.
    _answered = true;
    auto life = life_token();
    if (yes) confirmed.emit();
    else cancelled.emit();
    // A handler may have deleted the dialog, and close would then run on a dead object.
    if (life.expired()) return;
    close();
}

void ConfirmDialog::input(InputEvent& ev) {
    if (!is_open()) return;
    bool pointer = ev.type == InputType::MOUSE_BUTTON || ev.type == InputType::TOUCH;
    bool pressish =
        (pointer && global_rect().has_point(ev.pos)) ||
        (!pointer && !(_area.w > 0 && _area.h > 0) &&
         ((ev.type == InputType::KEY && ev.pressed) || (ev.type == InputType::PAD_BUTTON && ev.pressed)));
    // Opened at 1000, a press at 1200 is swallowed, while one at 1350 passes because 350 is no
    // longer below the limit. Pointer releases inside the overlay are swallowed as well.
    if (pressish && Clock::main().msec() - _opened_ms < IGNORE_MS) {
        ev.handled = true;
        return;
    }
    ModalOverlay::input(ev);
}
