#pragma once
// The online screen's overlay: a backdrop in the dialog colour over the whole screen that takes every
// pointer event and holds one card; a press going down on it outside the card closes the overlay. The
// card is placed once its size is known, after the frame in which it was built has laid it out: centred,
// or beside the pressed row of a menu.
#include <functional>

#include "engine/widgets/containers.h"
#include "online/online_screen.h"

class OnlineScreen::Backdrop : public Widget {
public:
    Backdrop();
    PanelContainer* card = nullptr;
    float width = 0;         // the card's set width
    bool beside = false;     // placed beside `row` (a menu), else centred
    Rect2f row{0, 0, 0, 0};  // the pressed row, screen coordinates
    bool placed = false;
    std::function<void()> on_outside;

    void process(double dt) override;
    void gui_input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    bool _asked = false;
    void _size_card();
    void _place();
};
