#pragma once
// A modal overlay: covers the whole canvas with a dim backdrop, holds a card in its centre, takes every
// pointer press (a press outside the card closes it), keeps keyboard and gamepad focus inside the card,
// and closes on Escape or the gamepad's B.
#include <string>

#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"

class ModalOverlay : public Widget {
public:
    explicit ModalOverlay(std::string name = "");

    // The card's column: put the dialog's controls here.
    VBox* body() const { return _body; }
    PanelContainer* card() const { return _card; }
    void set_card_width(float w);
    void set_close_on_outside(bool on) { _close_outside = on; }
    // Covers only this canvas rectangle instead of the whole canvas (w <= 0: the whole canvas).
    void set_area(Rect2f r) { _area = r; }
    // Free the overlay when it closes (default) or only hide it.
    void set_free_on_close(bool on) { _free_on_close = on; }

    // Shows the overlay over the canvas, above its siblings (add it to a node of the scene first).
    void open();
    void close();
    bool is_open() const { return visible() && _open; }

    Signal<> closed;

    void process(double dt) override;
    void input(InputEvent& ev) override;
    void gui_input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;
    void _fit();

    PanelContainer* _card = nullptr;
    VBox* _body = nullptr;
    float _card_w = 720;
    Rect2f _area{0, 0, 0, 0};
    bool _close_outside = true, _free_on_close = true, _open = false;
};

// A confirmation dialog: a message and two buttons. Presses in its first 350 ms are ignored, so a
// double press that opened it cannot also answer it.
class ConfirmDialog : public ModalOverlay {
public:
    ConfirmDialog(std::string message, std::string yes_text, std::string no_text,
                  std::string name = "Confirm");
    static constexpr int IGNORE_MS = 350;

    Label* message() const { return _msg; }
    Button* yes_button() const { return _yes; }
    Button* no_button() const { return _no; }
    void open();

    Signal<> confirmed;
    Signal<> cancelled;

    void input(InputEvent& ev) override;

private:
    Label* _msg = nullptr;
    Button* _yes = nullptr;
    Button* _no = nullptr;
    int64_t _opened_ms = 0;
    bool _answered = false;
    void _answer(bool yes);
};
