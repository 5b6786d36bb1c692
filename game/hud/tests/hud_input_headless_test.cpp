// The HUD's pointer handling through injected events and the fixed-step clock: what it claims and lets
// through, debounce, auto-repeat, the exit guard, menu swallowing, the arrows' near-miss margin, the
// drags and what still works while the controls are disabled.
#include <cmath>
#include <functional>

#include "game/hud/tests/hud_test_fixture.h"

namespace {

using HudInput = HudScene;

TEST_F(HudInput, PressesOnTheTableGoBelowAndPanelPressesStayInTheHud) {
    click(Vec2f{700, 300});  // the table area
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 2);
    EXPECT_TRUE(emitted.empty());

    below->got.clear();
    click(Vec2f{1600, 612});  // the panel's padding between the power and target rows
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 0);
    EXPECT_TRUE(emitted.empty());

    // The wheel and other buttons pass on even over the panel.
    below->got.clear();
    tree.inject(InputEvent::mouse_wheel({1700, 400}, {0, 1}));
    tree.inject(InputEvent::mouse_button({1700, 400}, MouseButton::RIGHT, true));
    tree.inject(InputEvent::mouse_button({1700, 400}, MouseButton::RIGHT, false));
    frame();
    EXPECT_EQ(below->count(InputType::MOUSE_WHEEL), 1);
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 2);

    // Moves over the HUD without a drag reach the table's aiming.
    below->got.clear();
    tree.inject(InputEvent::mouse_motion({1700, 400}, {1, 0}));
    frame();
    EXPECT_EQ(below->count(InputType::MOUSE_MOTION), 1);

    // An aiming drag from the table that ends over the panel keeps its release.
    below->got.clear();
    press({700, 300});
    move({1700, 400});
    release({1700, 400});
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 2);
    EXPECT_EQ(below->count(InputType::MOUSE_MOTION), 1);
    EXPECT_TRUE(emitted.empty());
}

// Two presses of one id 99 ms apart: the second does nothing; 100 ms apart: both emit.
TEST_F(HudInput, DebounceOfOneIdIsOneHundredMilliseconds) {
    struct Case {
        int64_t gap_ms;
        int emits;
    };
    for (const Case& c : std::vector<Case>{{99, 1}, {100, 2}, {250, 2}}) {
        emitted.clear();
        int64_t now = 5000 + c.gap_ms * 100;
        hud->now_ms = [&now] { return now; };
        click("fire");
        now += c.gap_ms;
        click("fire");
        EXPECT_EQ(static_cast<int>(emitted.size()), c.emits) << c.gap_ms << " ms";
    }
    // Other ids are not held back by a press of "fire".
    emitted.clear();
    int64_t now = 90000;
    hud->now_ms = [&now] { return now; };
    click("fire");
    click("ar:pw+");
    EXPECT_EQ(emitted, (std::vector<std::string>{"fire", "ar:pw+"}));
}

TEST_F(HudInput, DebounceOnTheFrameClock) {
    // Frame n of the fixed-step clock reads floor(n * 1000 / 60) ms.
    const Vec2f fire = hud->button_center("fire");
    press(fire);  // frame 2: 33 ms
    release(fire);
    frame(3);
    press(fire);  // frame 7: 116 ms, 83 ms later
    EXPECT_EQ(emitted.size(), 1u);
    tree.inject(InputEvent::mouse_button(fire, MouseButton::LEFT, false));
    tree.inject(InputEvent::mouse_button(fire, MouseButton::LEFT, true));
    frame();  // frame 8: 133 ms, 100 ms after the accepted press
    EXPECT_EQ(emitted.size(), 2u);
    release(fire);
}

// A debounced press still holds the pointer on the button: a move that follows drags nothing.
TEST_F(HudInput, DebouncedPressStillKeepsMovesFromDragging) {
    const Vec2f arrow = hud->button_center("ar:ty-");
    click(arrow);
    press(arrow);  // debounced
    EXPECT_EQ(emitted.size(), 1u);
    below->got.clear();
    move(hud->tip_c + Vec2f{30, -30});
    EXPECT_EQ(input.side, 0.0);
    EXPECT_EQ(input.vert, 0.0);
    EXPECT_EQ(below->count(InputType::MOUSE_MOTION), 0);
    release(hud->tip_c);
}

// Holding "aim+0.1" at 60 frames a second: one event at the press, the next after 0.45 s, then one every
// 0.1 s, and every 0.05 s once held for 1.5 s; release stops it.
TEST_F(HudInput, HeldArrowRepeatsOnItsSchedule) {
    std::vector<int> frames_of;
    hud->button.connect([&](const std::string& id) {
        if (id == "aim+0.1") frames_of.push_back(static_cast<int>(Clock::main().frames()));
    });
    tree.inject(InputEvent::mouse_button(hud->button_center("aim+0.1"), MouseButton::LEFT, true));
    frame();  // the press frame counts as the first frame held
    const int f0 = static_cast<int>(Clock::main().frames());
    frame(119);  // 2 s held in all
    std::vector<int> want = {0};
    for (int n = 27; n <= 87; n += 6) want.push_back(n - 1);   // every 0.1 s from 0.45 s
    for (int n = 90; n <= 120; n += 3) want.push_back(n - 1);  // every 0.05 s from 1.5 s
    std::vector<int> got;
    for (int f : frames_of) got.push_back(f - f0);
    EXPECT_EQ(got, want);
    release(hud->button_center("aim+0.1"));
    const std::size_t n = frames_of.size();
    frame(60);
    EXPECT_EQ(frames_of.size(), n);
}

TEST_F(HudInput, HeldFireAndTargetButtonsDoNotRepeat) {
    hud->target_balls = {1, 2};
    for (const char* id : {"fire", "tgt:1"}) {
        emitted.clear();
        press(hud->button_center(id));
        frame(120);
        release(hud->button_center(id));
        EXPECT_EQ(emitted, std::vector<std::string>{id});
        frame(10);
    }
}

// Sliding off a held button neither cancels its press nor stops its repeat.
TEST_F(HudInput, SlidingOffAHeldButtonKeepsRepeating) {
    press(hud->button_center("ar:pw+"));
    move({700, 300});
    frame(40);
    EXPECT_GE(emitted.size(), 3u);
    EXPECT_EQ(hud->pressed_id(), "ar:pw+");
    release({700, 300});
    EXPECT_EQ(hud->pressed_id(), "");
}

// Presses on the confirmation's buttons within 350 ms of its opening do nothing; after, they emit. A
// press outside the dialog emits "exit:no" only after the guard.
TEST_F(HudInput, ExitConfirmationGuard) {
    struct Case {
        std::function<Vec2f(const Hud&)> where;
        int64_t after_ms;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {[](const Hud& h) { return h.button_center("exit:yes"); }, 349, {}},
        {[](const Hud& h) { return h.button_center("exit:yes"); }, 350, {"exit:yes"}},
        {[](const Hud& h) { return h.button_center("exit:no"); }, 100, {}},
        {[](const Hud& h) { return h.button_center("exit:no"); }, 351, {"exit:no"}},
        {[](const Hud&) {
             return Vec2f{100, 100};
         },
         300,
         {}},
        {[](const Hud&) {
             return Vec2f{100, 100};
         },
         400,
         {"exit:no"}},
        // Inside the dialog but off its buttons: nothing, even late.
        {[](const Hud& h) {
             return h.exit_rect.position() + Vec2f{20, 20};
         },
         2000,
         {}},
        // The fire button lies under the dialog's dim and is not pressable.
        {[](const Hud& h) { return h.button_center("fire"); }, 200, {}},
    };
    for (const Case& c : cases) {
        emitted.clear();
        int64_t now = 10000;
        hud->now_ms = [&now] { return now; };
        hud->open_exit_confirm("경기를 끝내고 나갈까요?");
        now += c.after_ms;
        click(c.where(*hud));
        EXPECT_EQ(emitted, c.want) << "case " << (&c - cases.data());
        EXPECT_TRUE(hud->exit_confirm) << "the HUD never closes the dialog itself";
        hud->close_exit_confirm();
    }
}

TEST_F(HudInput, ExitGuardOnTheFrameClock) {
    hud->menu_open = true;
    hud->open_exit_confirm("기권하고 나갈까요?", "기권하면 이번 판은 지는 것으로 끝나요");
    EXPECT_FALSE(hud->menu_open);
    EXPECT_EQ(hud->exit_focus, 0);
    EXPECT_EQ(hud->exit_text, "기권하고 나갈까요?");
    frame(19);
    press(hud->button_center("exit:yes"));  // 20 frames: 333 ms
    EXPECT_TRUE(emitted.empty());
    release(hud->button_center("exit:yes"));
    press(hud->button_center("exit:yes"));  // 22 frames: 366 ms
    EXPECT_EQ(emitted, std::vector<std::string>{"exit:yes"});
}

// With the menu open a press on the table closes it, and dragging on until release neither aims nor
// moves anything.
TEST_F(HudInput, MenuSwallowsThePressThatClosesItUntilRelease) {
    click("menu");
    EXPECT_TRUE(hud->menu_open);
    EXPECT_TRUE(emitted.empty()) << "the menu button emits nothing";
    below->got.clear();
    press({700, 300});
    EXPECT_FALSE(hud->menu_open);
    EXPECT_TRUE(hud->swallowing());
    move({1716, 204});  // over the tip control: no drag starts
    move({900, 350});
    EXPECT_EQ(input.side, 0.0);
    EXPECT_EQ(below->count(InputType::MOUSE_MOTION), 0);
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 0);
    release({900, 350});
    EXPECT_FALSE(hud->swallowing());
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 0);
    // Afterwards the table gets the pointer again.
    click(Vec2f{700, 300});
    EXPECT_EQ(below->count(InputType::MOUSE_BUTTON), 2);
    EXPECT_TRUE(emitted.empty());
}

TEST_F(HudInput, MenuItemsEmitAndTheMenuButtonCloses) {
    click("menu");
    click("m:settings");
    EXPECT_EQ(emitted, std::vector<std::string>{"m:settings"});
    EXPECT_FALSE(hud->menu_open);

    frame(10);
    click("menu");
    ASSERT_TRUE(hud->menu_open);
    frame(10);
    click("menu");  // a press on the menu button while open closes it
    EXPECT_FALSE(hud->menu_open);
    // A press inside the menu off its items keeps it open.
    frame(10);
    click("menu");
    click(hud->menu_rect.position() + Vec2f{6, 6});
    EXPECT_TRUE(hud->menu_open);
    EXPECT_EQ(emitted, std::vector<std::string>{"m:settings"});
}

// A press just outside an arrow button (within 8 units, away from the tip and the bars) presses it.
TEST_F(HudInput, ArrowsTakeNearMissesWithinEightUnits) {
    struct Case {
        Vec2f p;
        const char* want;  // "" for nothing
    };
    const Rect2f tx = hud->button_rect("ar:tx-");  // x 1544..1640, y 156..252
    const Rect2f pw = hud->button_rect("ar:pw+");  // x 1792..1888, y 504..600
    const Rect2f el = hud->button_rect("ar:el-");  // x 1680..1776, y 392..488
    const std::vector<Case> cases = {
        {{tx.x - 7, tx.center().y}, "ar:tx-"},
        {{tx.x - 9, tx.center().y}, ""},
        {{pw.right() + 7, pw.y + 10}, "ar:pw+"},
        {{el.center().x, el.bottom() + 7}, "ar:el-"},
    };
    for (const Case& c : cases) {
        emitted.clear();
        frame(10);
        click(c.p);
        const std::vector<std::string> want =
            *c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{};
        EXPECT_EQ(emitted, want) << c.p.x << "," << c.p.y;
    }
    // Disabled arrows take no near misses either.
    hud->enabled = false;
    emitted.clear();
    click(Vec2f{tx.x - 7, tx.center().y});
    EXPECT_TRUE(emitted.empty());
}

TEST_F(HudInput, DragMappingsAndRounding) {
    struct Case {
        const char* what;
        std::function<Vec2f(const Hud&)> at;
        double side, vert, elev, power;
    };
    const double keep = -99;
    const std::vector<Case> cases = {
        {"tip right and up",
         [](const Hud& h) {
             return h.tip_c + Vec2f{13, -7};
         },
         0.22, 0.12, keep, keep},
        {"tip left and down",
         [](const Hud& h) {
             return h.tip_c + Vec2f{-20.75f, 9.75f};
         },
         -0.35, -0.16, keep, keep},
        // 1.1 tip radii from the centre: the tip lands on the limit circle.
        {"tip beyond the limit",
         [](const Hud& h) {
             return h.tip_c + Vec2f{66, 0};
         },
         ShotInput::tip_limit(), 0, keep, keep},
        {"elevation 7.3 -> 7.5",
         [](const Hud& h) {
             return Vec2f{h.elev_r.x + 8 + (h.elev_r.w - 16) * 7.3f / 30, h.elev_r.center().y};
         },
         keep, keep, 7.5, keep},
        {"elevation 7.2 -> 7.0",
         [](const Hud& h) {
             return Vec2f{h.elev_r.x + 8 + (h.elev_r.w - 16) * 7.2f / 30, h.elev_r.center().y};
         },
         keep, keep, 7.0, keep},
        {"elevation at the left end",
         [](const Hud& h) {
             return Vec2f{h.elev_r.x + 2, h.elev_r.center().y};
         },
         keep, keep, 0.0, keep},
        {"power not rounded",
         [](const Hud& h) {
             return Vec2f{h.pow_r.x + 6 + (h.pow_r.w - 12) * 0.373f, h.pow_r.center().y};
         },
         keep, keep, keep, 0.373},
        {"power at the right end",
         [](const Hud& h) {
             return Vec2f{h.pow_r.right() - 1, h.pow_r.center().y};
         },
         keep, keep, keep, 1.0},
    };
    for (const Case& c : cases) {
        input.set_tip(0, 0);
        input.set_elevation(3);
        input.set_power(0.5);
        emitted.clear();
        click(c.at(*hud));
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(emitted.empty()) << "a drag emits nothing";
        if (c.side != keep) {
            EXPECT_NEAR(input.side, c.side, 1e-9);
        }
        if (c.vert != keep) {
            EXPECT_NEAR(input.vert, c.vert, 1e-9);
        }
        if (c.elev != keep) {
            EXPECT_NEAR(input.elevation_deg, c.elev, 1e-9);
        }
        if (c.power != keep) {
            EXPECT_NEAR(input.power, c.power, 1e-5);
        }
    }
}

TEST_F(HudInput, DragsFollowTheMoveUntilRelease) {
    press({hud->pow_r.x + 20, hud->pow_r.center().y});
    move({hud->pow_r.right() + 300, 100});  // far outside: clamped, still dragging
    EXPECT_NEAR(input.power, 1.0, 1e-9);
    move({hud->pow_r.x - 50, 700});
    EXPECT_NEAR(input.power, 0.0, 1e-9);
    release({hud->pow_r.x - 50, 700});
    move({hud->pow_r.center().x, hud->pow_r.center().y});
    EXPECT_NEAR(input.power, 0.0, 1e-9) << "no drag after release";
    EXPECT_TRUE(emitted.empty()) << "releasing the power bar does not fire";

    press(hud->tip_c);
    move(hud->tip_c + Vec2f{0, -30});
    EXPECT_NEAR(input.vert, 0.5, 1e-9);
    EXPECT_NEAR(input.side, 0.0, 1e-9);
    release(hud->tip_c);
}

// While the controls are disabled the menu, its items, "phys", "sg:close" and, with something to undo,
// "undo" still work; the shot controls, targets, placement, suggestions, fire and the drags do not.
TEST_F(HudInput, WhatStillWorksWhileDisabled) {
    hud->owner_tools = true;
    hud->lesson = true;
    hud->place_active = true;
    hud->undo_count = 2;
    hud->target_balls = {1, 2};
    hud->suggest_open = true;
    hud->suggest_rows = {HudSuggestRow{{"첫째"}, {1, 0.8f, 0.25f, 1}}};
    hud->layout();
    hud->enabled = false;
    struct Case {
        const char* id;
        bool emits;
    };
    const std::vector<Case> cases = {
        {"phys", true},    {"sg:close", true},     {"undo", true},     {"aim+1.0", false}, {"aim-0.1", false},
        {"ar:tx+", false}, {"ar:el+", false},      {"ar:pw-", false},  {"tgt:0", false},   {"tgt:1", false},
        {"place", false},  {"place:again", false}, {"suggest", false}, {"sg:0", false},    {"fire", false},
    };
    for (const Case& c : cases) {
        emitted.clear();
        frame(10);
        ASSERT_TRUE(hud->_visible(c.id)) << c.id;
        click(c.id);
        EXPECT_EQ(!emitted.empty(), c.emits) << c.id;
        if (c.emits) {
            EXPECT_EQ(emitted, std::vector<std::string>{c.id});
        }
    }
    // The menu opens and its items emit.
    emitted.clear();
    click("menu");
    ASSERT_TRUE(hud->menu_open);
    click("pro");
    EXPECT_EQ(emitted, std::vector<std::string>{"pro"});
    // The three drags do nothing.
    const double side = input.side, elev = input.elevation_deg, power = input.power;
    click(hud->tip_c + Vec2f{20, 20});
    click(hud->elev_r.position() + Vec2f{100, 40});
    click(hud->pow_r.position() + Vec2f{100, 40});
    EXPECT_EQ(input.side, side);
    EXPECT_EQ(input.elevation_deg, elev);
    EXPECT_EQ(input.power, power);
}

TEST_F(HudInput, LaysOutAgainOnResizeAndLayoutKeyChanges) {
    EXPECT_EQ(hud->panel_rect.x, 1528);
    window.set_size({2048, 864});
    frame();
    EXPECT_EQ(hud->size(), Vec2f(2048, 864));
    EXPECT_EQ(hud->panel_rect.x, 1656);

    EXPECT_FALSE(hud->is_registered("undo"));
    hud->lesson = true;  // part of the layout key
    frame();
    EXPECT_TRUE(hud->is_registered("undo"));

    hud->owner_tools = true;  // not in the key: its writer lays out
    frame();
    EXPECT_FALSE(hud->is_registered("phys"));
    hud->layout();
    EXPECT_TRUE(hud->is_registered("phys"));
}

TEST_F(HudInput, MessagesAndBandsCountDown) {
    struct Case {
        const char* text;
        const char* kind;
    };
    for (const Case& c : std::vector<Case>{{"미스큐 — 차례 넘김", "warn"},
                                           {"시간 초과", "warn"},
                                           {"샷을 되돌렸어요", "info"},
                                           {"공 미스큐", "info"}}) {
        hud->show_message(c.text);
        EXPECT_EQ(hud->band_kind, c.kind) << c.text;
        EXPECT_EQ(hud->band_text, c.text);
    }
    hud->show_message("샷을 되돌렸어요", 0.5);
    frame(29);
    EXPECT_EQ(hud->message, "샷을 되돌렸어요");
    frame(2);
    EXPECT_EQ(hud->message, "");
    EXPECT_EQ(hud->band_t, 0.0);

    // A new band replaces the running one at once.
    hud->show_band("첫째", 1.5, "score");
    frame(30);
    hud->show_band("둘째");
    EXPECT_EQ(hud->band_text, "둘째");
    EXPECT_EQ(hud->band_kind, "info");
    EXPECT_DOUBLE_EQ(hud->band_t, HudModel::BAND_SEC);
}

}  // namespace
