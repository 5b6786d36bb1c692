// Buttons, toggles, focus navigation, containers, scroll area, popup menu and modal overlays, driven by
// injected events through the scene tree.
#include <gtest/gtest.h>

#include "engine/testing/widgets_fixture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/modal.h"
#include "engine/widgets/popup_menu.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/tabs.h"

namespace {
class Controls : public WidgetScene {};

TEST_F(Controls, PressCountsOnReleaseOverTheSameButton) {
    auto* b = add(std::make_unique<Button>("확인", "Ok"));
    b->set_rect({100, 100, 300, 96});
    int n = 0;
    b->pressed.connect([&] { ++n; });
    frame();
    struct Case {
        const char* name;
        Vec2f down, up;
        int want;
    };
    const std::vector<Case> cases = {
        {"inside to inside", {150, 150}, {380, 180}, 1},
        {"inside to outside", {150, 150}, {600, 150}, 0},
        {"outside to inside", {600, 150}, {150, 150}, 0},
    };
    for (const auto& c : cases) {
        n = 0;
        tree.inject(InputEvent::mouse_motion(c.down, {0, 0}));
        tree.inject(InputEvent::mouse_button(c.down, MouseButton::LEFT, true));
        frame();
        tree.inject(InputEvent::mouse_motion(c.up, c.up - c.down, MouseButton::MASK_LEFT));
        tree.inject(InputEvent::mouse_button(c.up, MouseButton::LEFT, false));
        frame();
        EXPECT_EQ(n, c.want) << c.name;
        EXPECT_FALSE(b->is_down()) << c.name;
    }
    // Touch: press and lift on it.
    n = 0;
    tree.inject(InputEvent::touch(0, {200, 150}, true));
    tree.inject(InputEvent::touch(0, {210, 160}, false));
    frame();
    EXPECT_EQ(n, 1);
    // A finger lifted elsewhere: no press, and the button is not left held down.
    n = 0;
    tree.inject(InputEvent::touch(1, {200, 150}, true));
    frame();
    EXPECT_TRUE(b->is_down());
    tree.inject(InputEvent::touch(1, {900, 600}, false));
    frame();
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(b->is_down());
    // Disabled: nothing.
    b->set_disabled(true);
    n = 0;
    click({200, 150});
    EXPECT_EQ(n, 0);
    EXPECT_EQ(b->state(), ButtonState::DISABLED);
}

TEST_F(Controls, StatesFollowThePointer) {
    auto* b = add(std::make_unique<Button>("상태", "B"));
    b->set_rect({100, 100, 300, 96});
    frame();
    EXPECT_EQ(b->state(), ButtonState::NORMAL);
    tree.inject(InputEvent::mouse_motion({200, 150}, {0, 0}));
    frame();
    EXPECT_EQ(b->state(), ButtonState::HOVER);
    tree.inject(InputEvent::mouse_button({200, 150}, MouseButton::LEFT, true));
    frame();
    EXPECT_EQ(b->state(), ButtonState::HOVER_PRESSED);
    tree.inject(InputEvent::mouse_button({200, 150}, MouseButton::LEFT, false));
    tree.inject(InputEvent::mouse_motion({900, 500}, {0, 0}));
    frame();
    EXPECT_EQ(b->state(), ButtonState::NORMAL);
}

// A button whose handler frees it at once: nothing of it may be touched afterwards (run under ASan).
TEST_F(Controls, ButtonFreedFromItsOwnPressedHandler) {
    auto* b = add(std::make_unique<Button>("닫기", "Close"));
    b->set_rect({100, 100, 300, 96});
    int after = 0;
    b->pressed.connect([&, b] { root->remove_child(b); });  // destroyed here, inside the emit
    b->pressed.connect([&] { ++after; });
    frame();
    click({200, 150});
    EXPECT_EQ(root->find_child("Close"), nullptr);
    // The same through the keyboard and through queue_free.
    auto* c = add(std::make_unique<Button>("또", "Again"));
    c->set_rect({100, 300, 300, 96});
    c->pressed.connect([c] { c->queue_free(); });
    frame();
    c->grab_focus();
    key(Key::ENTER);
    frame();
    EXPECT_EQ(root->find_child("Again"), nullptr);
    (void)after;
}

TEST_F(Controls, EnterSpaceAndPadAActivateTheFocusedButton) {
    auto* b = add(std::make_unique<Button>("쏘기", "Fire"));
    b->set_rect({100, 100, 300, 96});
    int n = 0;
    b->pressed.connect([&] { ++n; });
    frame();
    b->grab_focus();
    key(Key::ENTER);
    key(Key::SPACE);
    pad(PadButton::A);
    key(Key::A);  // not an activation key
    EXPECT_EQ(n, 3);
    draw();  // the focus ring is drawn around it
    EXPECT_GE(canvas.count(DrawOp::BOX), 2);
}

TEST_F(Controls, TogglesFlipAndReport) {
    auto* cb = add(std::make_unique<CheckBox>("조준선", "Aim"));
    auto* sw = add(std::make_unique<Switch>("음악", "Music"));
    cb->set_rect({100, 100, 400, 60});
    sw->set_rect({100, 200, 400, 60});
    std::vector<bool> seen;
    cb->toggled.connect([&](bool on) { seen.push_back(on); });
    frame();
    click(center(cb));
    click(center(cb));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    sw->set_checked(true, false);
    EXPECT_TRUE(sw->checked());
    sw->grab_focus();
    pad(PadButton::A);
    EXPECT_FALSE(sw->checked());
}

// A 3 x 3 grid of buttons: arrows and the D-pad move focus to the neighbour, skipping hidden and disabled.
TEST_F(Controls, FocusMovesInAGridSkippingHiddenAndDisabled) {
    auto* grid = add(std::make_unique<GridContainer>(3, "Grid"));
    grid->set_rect({100, 100, 960, 400});
    std::vector<Button*> b;
    for (int i = 0; i < 9; ++i) {
        b.push_back(
            grid->add(std::make_unique<Button>("칸 " + std::to_string(i), "cell" + std::to_string(i))));
        b.back()->set_custom_minimum_size({300, 96});
    }
    frame(2);
    b[0]->grab_focus();
    key(Key::RIGHT);
    EXPECT_EQ(tree.focus_owner(), b[1]);
    key(Key::DOWN);
    EXPECT_EQ(tree.focus_owner(), b[4]);
    pad(PadButton::DPAD_RIGHT);
    EXPECT_EQ(tree.focus_owner(), b[5]);
    pad(PadButton::DPAD_LEFT);
    EXPECT_EQ(tree.focus_owner(), b[4]);
    // Disable the one below and hide the one left: focus jumps past them.
    b[7]->set_disabled(true);
    b[3]->hide();
    b[3]->set_position({0, 0});
    key(Key::DOWN);
    EXPECT_NE(tree.focus_owner(), b[7]);
    EXPECT_NE(tree.focus_owner(), b[4]) << "nothing below but the disabled cell";
    b[4]->grab_focus();
    key(Key::LEFT);
    EXPECT_NE(tree.focus_owner(), b[3]);
    // A disabled control gives up focus.
    b[4]->grab_focus();
    b[4]->set_disabled(true);
    EXPECT_NE(tree.focus_owner(), b[4]);
}

TEST_F(Controls, ExplicitFocusNeighbourWins) {
    auto* a = add(std::make_unique<Button>("가", "A"));
    auto* far = add(std::make_unique<Button>("나", "Far"));
    auto* near = add(std::make_unique<Button>("다", "Near"));
    a->set_rect({100, 100, 200, 96});
    near->set_rect({400, 100, 200, 96});
    far->set_rect({1400, 600, 200, 96});
    frame();
    a->set_focus_neighbor(Side::RIGHT, far);
    a->grab_focus();
    key(Key::RIGHT);
    EXPECT_EQ(tree.focus_owner(), far);
}

TEST_F(Controls, BoxesShareSpareSpaceAndWidgetsAreFoundByName) {
    auto* row = add(std::make_unique<HBox>("Row"));
    row->set_rect({0, 0, 1000, 100});
    row->set_gap(20);
    auto* a = row->add(std::make_unique<Button>("가", "A"));
    auto* s = row->add(std::make_unique<Widget>("Spacer"));
    auto* c = row->add(std::make_unique<Button>("나", "C"));
    s->set_h_expand(true);
    a->set_custom_minimum_size({200, 50});
    c->set_custom_minimum_size({100, 50});
    frame();
    EXPECT_EQ(a->rect(), (Rect2f{0, 0, 200, 100}));
    EXPECT_EQ(c->rect(), (Rect2f{900, 0, 100, 100}));
    EXPECT_EQ(s->rect().w, 660);
    auto* m = add(std::make_unique<MarginContainer>(10, "Margin"));
    m->set_rect({0, 200, 500, 300});
    auto* v = m->add(std::make_unique<VBox>("Col"));
    auto* inner = v->add(std::make_unique<Label>("안쪽", "Inner"));
    frame();
    EXPECT_EQ(v->rect(), (Rect2f{10, 10, 480, 280}));
    EXPECT_EQ(inner->rect().w, 480);
    EXPECT_EQ(root->find<Label>("Inner"), inner);
    EXPECT_EQ(tree.root()->find<Button>("C"), c);
    EXPECT_EQ(root->get<VBox>("Margin/Col"), v);
    EXPECT_EQ(root->find<Button>("Inner"), nullptr);  // found, but not a button
}

TEST_F(Controls, AHiddenBoxKeepsItsLayoutAndIsLaidOutAtOnceWhenShown) {
    // The box lies inside a plain control that is hidden and shown: the box's own visibility never changes.
    auto* panel = add(std::make_unique<Widget>("Panel"));
    panel->set_rect({0, 0, 1000, 500});
    auto* col = panel->add(std::make_unique<VBox>("Col"));
    col->set_rect({0, 0, 1000, 500});
    col->set_gap(0);
    auto* a = col->add(std::make_unique<Button>("가", "A"));
    auto* b = col->add(std::make_unique<Button>("나", "B"));
    a->set_custom_minimum_size({100, 150});
    frame();
    ASSERT_EQ(b->rect().y, 150);
    panel->hide();
    a->set_custom_minimum_size({100, 200});
    frame(3);
    EXPECT_EQ(b->rect().y, 150) << "no layout while hidden";
    // Shown by a deferred call, after this frame's layout: the frame drawn next is laid out all the same.
    tree.call_deferred([&] { panel->show(); });
    frame();
    EXPECT_EQ(b->rect().y, 200);
}

class Scroll : public WidgetScene {
protected:
    ScrollArea* area = nullptr;
    VBox* list = nullptr;
    void SetUp() override {
        WidgetScene::SetUp();
        area = add(std::make_unique<ScrollArea>("Scroll"));
        area->set_rect({100, 100, 600, 500});
        list = area->add(std::make_unique<VBox>("List"));
        list->set_gap(0);
    }
    Button* row(int i) {
        auto* b = list->add(std::make_unique<Button>("줄 " + std::to_string(i), "row" + std::to_string(i)));
        b->set_custom_minimum_size({0, 100});
        return b;
    }
};

TEST_F(Scroll, ScrollToEndAfterAddingRows) {
    for (int i = 0; i < 10; ++i) row(i);
    frame();
    EXPECT_FLOAT_EQ(area->max_scroll(), 500);
    // Rows added in the same frame as the request still count.
    for (int i = 10; i < 20; ++i) row(i);
    area->scroll_to_end();
    frame();
    EXPECT_FLOAT_EQ(area->max_scroll(), 1500);
    EXPECT_FLOAT_EQ(area->scroll(), 1500);
    Button* last = list->find<Button>("row19");
    Rect2f g = last->global_rect();
    EXPECT_FLOAT_EQ(g.bottom(), 600);  // the last row ends at the bottom of the area
    // Removing rows pulls the scroll back into range.
    for (int i = 5; i < 20; ++i) list->find_child("row" + std::to_string(i))->queue_free();
    frame(2);
    EXPECT_FLOAT_EQ(area->scroll(), 0);
}

TEST_F(Scroll, WheelAndDragScrollAndADragNeverPresses) {
    std::vector<Button*> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(row(i));
    int pressed = 0;
    for (auto* r : rows) r->pressed.connect([&] { ++pressed; });
    frame();
    tree.inject(InputEvent::mouse_wheel({300, 300}, {0, -2}));
    frame();
    EXPECT_FLOAT_EQ(area->scroll(), 160);
    tree.inject(InputEvent::mouse_wheel({300, 300}, {0, 5}));
    frame();
    EXPECT_FLOAT_EQ(area->scroll(), 0);
    // Outside the area the wheel does nothing.
    tree.inject(InputEvent::mouse_wheel({1500, 300}, {0, -2}));
    frame();
    EXPECT_FLOAT_EQ(area->scroll(), 0);
    // Mouse drag upwards by 300 on a row: scrolls by 300, and the row is not pressed.
    tree.inject(InputEvent::mouse_motion({300, 500}, {0, 0}));
    tree.inject(InputEvent::mouse_button({300, 500}, MouseButton::LEFT, true));
    for (int y = 480; y >= 200; y -= 20)
        tree.inject(InputEvent::mouse_motion({300, float(y)}, {0, -20}, MouseButton::MASK_LEFT));
    tree.inject(InputEvent::mouse_button({300, 200}, MouseButton::LEFT, false));
    frame();
    EXPECT_FLOAT_EQ(area->scroll(), 300);
    EXPECT_EQ(pressed, 0);
    // Touch drag downwards by 100.
    tree.inject(InputEvent::touch(0, {300, 300}, true));
    for (int y = 320; y <= 400; y += 20) tree.inject(InputEvent::touch_drag(0, {300, float(y)}, {0, 20}));
    tree.inject(InputEvent::touch(0, {300, 400}, false));
    frame();
    EXPECT_FLOAT_EQ(area->scroll(), 200);
    EXPECT_EQ(pressed, 0);
    // A small wobble is still a press.
    tree.inject(InputEvent::touch(0, {300, 300}, true));
    tree.inject(InputEvent::touch_drag(0, {300, 305}, {0, 5}));
    tree.inject(InputEvent::touch(0, {300, 305}, false));
    frame();
    EXPECT_EQ(pressed, 1);
}

TEST_F(Scroll, FocusMovingDownTheListScrollsItIntoView) {
    std::vector<Button*> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(row(i));
    frame();
    rows[0]->grab_focus();
    for (int i = 0; i < 8; ++i) key(Key::DOWN);
    EXPECT_EQ(tree.focus_owner(), rows[8]);
    frame();
    Rect2f g = rows[8]->global_rect();
    EXPECT_GE(g.y, 100);
    EXPECT_LE(g.bottom(), 600);
}

TEST(PopupPlacement, BesideTheAnchorAndOnScreen) {
    const Vec2f screen{1920, 864}, size{300, 400};
    struct Case {
        const char* name;
        Rect2f anchor;
        Vec2f want;
    };
    const std::vector<Case> cases = {
        {"room on the right", {100, 100, 200, 96}, {308, 100}},
        {"right edge: goes left", {1700, 100, 200, 96}, {1392, 100}},
        {"bottom edge: moved up", {100, 800, 200, 60}, {308, 448}},
        {"top edge: moved down", {100, -50, 200, 60}, {308, 16}},
        {"no room either side: the wider side, kept inside", {800, 100, 400, 96}, {1208, 100}},
    };
    for (const auto& c : cases) {
        Vec2f p = PopupMenu::place_beside(size, c.anchor, screen);
        EXPECT_EQ(p, c.want) << c.name;
        EXPECT_GE(p.x, 16) << c.name;
        EXPECT_LE(p.x + size.x, screen.x - 16 + 0.01f) << c.name;
        EXPECT_LE(p.y + size.y, screen.y - 16 + 0.01f) << c.name;
    }
    // A menu larger than the screen starts at the margin.
    EXPECT_EQ(PopupMenu::place_beside({3000, 2000}, {100, 100, 10, 10}, screen), (Vec2f{16, 16}));
}

TEST_F(Controls, PopupMenuChoosesAnItemAndClosesOnAnOutsidePress) {
    auto* anchor = add(std::make_unique<Button>("메뉴", "MenuBtn"));
    anchor->set_rect({1700, 700, 200, 96});
    int under = 0;
    anchor->pressed.connect([&] { ++under; });
    auto* menu = add(std::make_unique<PopupMenu>("Menu"));
    menu->add_item("귓속말", 1);
    menu->add_item("차단", 2);
    menu->add_item("신고", 3, true);
    std::vector<int> chosen;
    menu->id_pressed.connect([&](int id) { chosen.push_back(id); });
    frame();
    menu->popup_beside(anchor->global_rect());
    frame();
    Rect2f r = menu->global_rect();
    EXPECT_LE(r.right(), 1920 - 16 + 0.5f);
    EXPECT_LE(r.bottom(), 864 - 16 + 0.5f);
    EXPECT_LT(r.right(), 1700);  // placed left of the anchor at the right edge
    EXPECT_EQ(tree.focus_owner(), menu->item_button(1));
    key(Key::DOWN);
    key(Key::ENTER);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_FALSE(menu->is_open());
    // Outside press: closes, and the control under it does not get the press.
    menu->popup_beside(anchor->global_rect());
    frame();
    click(center(anchor));
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(under, 0);
    // A disabled item does nothing.
    menu->popup_beside(anchor->global_rect());
    frame();
    click(center(menu->item_button(3)));
    EXPECT_TRUE(menu->is_open());
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(Controls, ModalOverlayDimsAndClosesOnAPressOutsideItsCard) {
    auto* under = add(std::make_unique<Button>("밑", "Under"));
    under->set_rect({0, 0, 300, 96});
    int under_n = 0;
    under->pressed.connect([&] { ++under_n; });
    auto* m = add(std::make_unique<ModalOverlay>("Modal"));
    m->set_free_on_close(false);
    auto* inside = m->body()->add(std::make_unique<Button>("안", "Inside"));
    int closed = 0;
    m->closed.connect([&] { ++closed; });
    frame();
    m->open();
    frame();
    draw();
    ASSERT_FALSE(canvas.commands().empty());
    // The backdrop covers the canvas in the dim colour.
    const DrawCommand* backdrop = nullptr;
    for (auto& c : canvas.commands())
        if (c.op == DrawOp::BOX && c.rect.w >= 1920 && c.box.fill.a > 0.6f && c.box.fill.a < 0.8f)
            backdrop = &c;
    EXPECT_NE(backdrop, nullptr);
    EXPECT_EQ(tree.focus_owner(), inside);
    // Keys never reach controls under it.
    key(Key::TAB);
    EXPECT_EQ(tree.focus_owner(), inside);
    // A press inside the card keeps it open.
    click(m->card()->global_rect().position() + Vec2f{5, 5});
    EXPECT_TRUE(m->is_open());
    // A press on the control under the backdrop: closes, the control does not get it.
    click(center(under));
    EXPECT_FALSE(m->is_open());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(under_n, 0);
}

TEST_F(Controls, ConfirmDialogIgnoresPressesInItsFirst350ms) {
    auto* d = add(std::make_unique<ConfirmDialog>("정말 나갈까요?", "나가기", "취소"));
    int yes = 0, no = 0;
    d->confirmed.connect([&] { ++yes; });
    d->cancelled.connect([&] { ++no; });
    frame();
    d->open();
    frame();
    Vec2f y = center(d->yes_button());
    click(y);  // ~33 ms after opening
    EXPECT_EQ(yes, 0);
    EXPECT_TRUE(d->is_open());
    key(Key::ESCAPE);
    EXPECT_TRUE(d->is_open());
    frame(20);  // past 350 ms
    click(y);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    frame();
    EXPECT_EQ(root->find_child("Confirm"), nullptr);  // freed once answered
}

TEST_F(Controls, TabsShowOnePageAtATime) {
    auto* tabs = add(std::make_unique<TabContainer>("Tabs"));
    tabs->set_rect({0, 0, 1200, 700});
    auto* p0 = tabs->add_page("일반", std::make_unique<Label>("일반 설정"));
    auto* p1 = tabs->add_page("소리", std::make_unique<Label>("소리 설정"));
    int changed = -1;
    tabs->bar()->tab_changed.connect([&](int i) { changed = i; });
    frame();
    EXPECT_TRUE(p0->visible());
    EXPECT_FALSE(p1->visible());
    click(center(tabs->bar()->tab_button(1)));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(p0->visible());
    EXPECT_TRUE(p1->visible());
    tabs->set_current(7);  // clamped
    EXPECT_EQ(tabs->current(), 1);
}
}  // namespace
