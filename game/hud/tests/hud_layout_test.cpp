// Layout of the playing screen's controls for landscape canvases, the button registry and its rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/hud/hud_model.h"

namespace {

// Checks the four components one by one with non-fatal expectations, so a single failing rectangle
// reports each side that is off. A tolerance of 0 demands exact equality and suits rectangles with
// whole coordinates; the default 0.05 lets a value written to one decimal, such as 699.2 for
// 699.246, pass.
void expect_rect(const Rect2f& r, float x, float y, float w, float h, const char* what, float tol = 0.05f) {
    EXPECT_NEAR(r.x, x, tol) << what;
    EXPECT_NEAR(r.y, y, tol) << what;
    EXPECT_NEAR(r.w, w, tol) << what;
    EXPECT_NEAR(r.h, h, tol) << what;
}

// A model laid out once for a given canvas. The flags set by the callback have to be in place
// before layout() runs, because the rectangles are computed there; a flag changed on h afterwards
// leaves them as they were until layout() is called again.
struct Laid {
    HudModel h;
    explicit Laid(Vec2f size = {1920, 864}, std::function<void(HudModel&)> setup = {}) {
        // A constant clock keeps the results independent of real time.
        h.now_ms = [] { return int64_t{0}; };
        h.set_canvas_size(size);
        // The default callback is empty, and calling an empty std::function throws, hence the test
        // before the call.
        if (setup) setup(h);
        h.layout();
    }
};

// Pins the whole 1920 x 864 arrangement. Most numbers follow from margins of 16: the panel starts
// at 1920 - 16 - 376 = 1528, and the bottom row at 864 - 16 - 112 = 736 with its 96-high buttons
// centred at 744.
TEST(HudLayout, DesignCanvasMatchesTheWorkedExample) {
    Laid l;
    const HudModel& h = l.h;
    expect_rect(h.table_area, 16, 16, 1488, 699.2, "table area");
    // The table measures 672 x 372 units and the smaller ratio decides: 1488 / 672 = 2.214 against
    // 699.246 / 372 = 1.880, so here the height is the limit.
    EXPECT_NEAR(HudModel::table_scale_in(h.table_area), 1.880, 0.0005);
    // The band hangs 4 below the inner edge of the bottom rail, which is 22 table units thick:
    // 715.246 - 22 * 1.880 + 4 = 677.9.
    expect_rect(h.band_rect, 16, 677.9, 1488, 52, "band");
    expect_rect(h.panel_rect, 1528, 16, 376, 832, "panel", 0);
    EXPECT_EQ(h.tip_c, Vec2f(1716, 204));
    EXPECT_EQ(h.tip_r, 60);
    // The panel rows step by 96 + 16: 392, 504, 616, 728. The fire button then ends at 832, 16
    // above the panel's bottom edge at 848.
    expect_rect(h.elev_r, 1544, 392, 120, 96, "elevation bar", 0);
    expect_rect(h.pow_r, 1656, 504, 120, 96, "power bar", 0);
    // Two target buttons and the gap between them fill the inner width: 164 + 16 + 164 = 344, the
    // width of the fire button.
    expect_rect(h.button_rect("tgt:0"), 1544, 616, 164, 96, "tgt:0", 0);
    expect_rect(h.button_rect("tgt:1"), 1724, 616, 164, 96, "tgt:1", 0);
    expect_rect(h.button_rect("fire"), 1544, 728, 344, 104, "fire", 0);
    expect_rect(h.row_rect, 16, 736, 1488, 112, "bottom row", 0);
    expect_rect(h.button_rect("menu"), 16, 744, 96, 96, "menu button", 0);
    expect_rect(h.score_rect, 128, 736, 112, 112, "score", 0);
    expect_rect(h.bottom_rect, 264, 736, 600, 112, "aim plate", 0);
    const char* aims[] = {"aim+1.0", "aim+0.1", "aim-0.1", "aim-1.0"};
    // The buttons lie 8 inside the plate's ends, 264 and 864. Each pair is 16 apart, which leaves
    // 480 to 648 free in the middle.
    const float ax[] = {272, 384, 648, 760};
    for (int i = 0; i < 4; ++i) expect_rect(h.button_rect(aims[i]), ax[i], 744, 96, 96, aims[i], 0);
    expect_rect(h.slot_rect, 888, 736, 616, 112, "slot", 0);
    expect_rect(h.daruv_rect, 888, 744, 96, 96, "companion face", 0);
    expect_rect(h.daruv_bubble_rect, 1000, 744, 504, 96, "bubble", 0);
    // The menu's bottom edge stays at 720, 16 above the bottom row, and its height follows the
    // number of items. Two more items in a lesson add 2 * 112, so 480 becomes 704 and the top
    // moves from 240 up to 16.
    expect_rect(h.menu_rect, 16, 240, 420, 480, "menu", 0);
    // The dialog is centred on the table area, not on the canvas: 16 + 1488 / 2 = 760, less half
    // its width of 760, gives 380.
    expect_rect(h.exit_rect, 380, 216, 760, 300, "exit confirmation", 0);
    expect_rect(h.top_rect, 0, 0, 1920, 0, "top", 0);
    EXPECT_FALSE(h.portrait);
    // Without the chat line its rectangle is empty.
    EXPECT_TRUE(h.chat_input_rect.w == 0 && h.chat_input_rect.h == 0);

    Laid lesson({1920, 864}, [](HudModel& m) { m.lesson = true; });
    expect_rect(lesson.h.menu_rect, 16, 16, 420, 704, "lesson menu", 0);
}

// The four tip arrows stand 16 clear of the circle of radius 60 around (1716, 204). For example
// "ar:ty+" ends at 128 and the circle starts at 144; "ar:tx-" ends at 1640 and the circle starts
// at 1656.
TEST(HudLayout, RightPanelAroundTheTipControl) {
    Laid l;
    const HudModel& h = l.h;
    expect_rect(h.button_rect("ar:ty+"), 1668, 32, 96, 96, "ar:ty+", 0);
    expect_rect(h.button_rect("ar:tx-"), 1544, 156, 96, 96, "ar:tx-", 0);
    expect_rect(h.button_rect("ar:tx+"), 1792, 156, 96, 96, "ar:tx+", 0);
    expect_rect(h.button_rect("ar:ty-"), 1668, 280, 96, 96, "ar:ty-", 0);
    expect_rect(h.button_rect("ar:el-"), 1680, 392, 96, 96, "ar:el-", 0);
    expect_rect(h.button_rect("ar:el+"), 1792, 392, 96, 96, "ar:el+", 0);
    expect_rect(h.button_rect("ar:pw-"), 1544, 504, 96, 96, "ar:pw-", 0);
    expect_rect(h.button_rect("ar:pw+"), 1792, 504, 96, 96, "ar:pw+", 0);
    // Outside a lesson "place" is registered beyond the panel and stays invisible.
    EXPECT_TRUE(h.is_registered("place"));
    // The rectangle of the hidden button must stay clear of the panel's controls, since
    // registration alone gives it a place.
    EXPECT_GE(h.button_rect("place").x, h.panel_rect.right());
    EXPECT_FALSE(h._visible("place"));
}

// On canvases taller than the design the width limits the table: it is centred in a taller area, the
// panel starts at the table's top edge, and the row gaps and the fire button grow.
TEST(HudLayout, TallerCanvasesCentreTheTableAndStretchThePanel) {
    struct Case {
        float h;
        // Expected values per canvas height, from top to bottom of the panel. Compared with the
        // 832-high design panel, 1080 gives 1064 - 65 = 999, which is 167 more: the fire button
        // takes 19 and the four row gaps grow by 37 each, from 16 to 53. At 1440 the extra is 347:
        // again 19, and 82 for each gap.
        float area_h, panel_top, tip_y, elev_y, pow_y, tgt_y, fire_y, fire_h;
    };
    const std::vector<Case> cases = {
        // 1920 x 1080: the table's top edge lies at 64.5, which rounds up.
        {1080, 920.714f, 65, 253, 478, 627, 776, 925, 123},
        // 4:3 window: 1920 x 1440.
        {1440, 1280.714f, 245, 433, 703, 897, 1091, 1285, 123},
    };
    for (const Case& c : cases) {
        Laid l({1920, c.h});
        const HudModel& h = l.h;
        SCOPED_TRACE(c.h);
        const float s = HudModel::table_scale_in(h.table_area);
        EXPECT_NEAR(s, 1488.0f / 672.0f, 1e-5);  // the width limits
        expect_rect(h.table_area, 16, 16, 1488, c.area_h, "table area", 0.01f);
        // The bottom row keeps its margin of 16 and height of 112 on taller canvases, so only its
        // top edge moves.
        const float by = c.h - 16 - 112;
        // The band begins 4 units below the inner edge of the centred table's bottom rail.
        const float table_bottom = h.table_area.center().y + 186 * s;
        // 186 is half the table's height in table units, so table_bottom is the outer edge of the
        // rail. The expected value is recomputed from the scale instead of being listed per case.
        EXPECT_NEAR(h.band_rect.y, table_bottom - 22 * s + 4, 1e-3);
        // Compared exactly, because the panel and its rows land on whole units even where the
        // table's own edge does not.
        EXPECT_EQ(h.panel_rect.y, c.panel_top);
        EXPECT_EQ(h.panel_rect.bottom(), c.h - 16);
        EXPECT_EQ(h.tip_c.y, c.tip_y);
        EXPECT_EQ(h.elev_r.y, c.elev_y);
        EXPECT_EQ(h.pow_r.y, c.pow_y);
        EXPECT_EQ(h.button_rect("tgt:0").y, c.tgt_y);
        expect_rect(h.button_rect("fire"), 1544, c.fire_y, 344, c.fire_h, "fire", 0);
        EXPECT_EQ(h.button_rect("fire").bottom(), h.panel_rect.bottom() - 16);
        EXPECT_EQ(h.row_rect.y, by);
        EXPECT_EQ(h.button_rect("menu").y, by + 8);
    }
}

// The 128 extra units of width go to the table area and the slot, 1488 to 1616 and 616 to 744,
// while the panel keeps its width and moves right. The height still limits the table, so the
// area's height stays at 699.2.
TEST(HudLayout, WiderCanvasWidensTheTableAreaAndSlot) {
    Laid l({2048, 864});
    const HudModel& h = l.h;
    expect_rect(h.panel_rect, 1656, 16, 376, 832, "panel", 0);
    expect_rect(h.table_area, 16, 16, 1616, 699.2, "table area");
    expect_rect(h.slot_rect, 888, 736, 744, 112, "slot", 0);
    expect_rect(h.daruv_bubble_rect, 1000, 744, 632, 96, "bubble", 0);
}

// The clock sits 16 to the right of the score and pushes what follows by its width plus a gap, 128
// + 16 = 144. The slot's right edge holds at 1504, so the slot pays for the shift with its width.
TEST(HudLayout, ClockShiftsTheAimGroupAndSlotOutsideLessons) {
    Laid clock({1920, 864}, [](HudModel& m) { m.time_total = 40; });
    EXPECT_TRUE(clock.h.clock_shown());
    expect_rect(clock.h.timer_rect, 256, 736, 128, 112, "clock", 0);
    EXPECT_EQ(clock.h.bottom_rect.x, 264 + 144);
    EXPECT_EQ(clock.h.button_rect("aim+1.0").x, 272 + 144);
    EXPECT_EQ(clock.h.slot_rect.x, 888 + 144);
    EXPECT_EQ(clock.h.slot_rect.right(), 1504);

    // A lesson hides the clock even when a total time is set, and then no space is reserved for
    // it.
    Laid lesson({1920, 864}, [](HudModel& m) {
        m.time_total = 40;
        m.lesson = true;
    });
    EXPECT_FALSE(lesson.h.clock_shown());
    EXPECT_EQ(lesson.h.bottom_rect.x, 264);
    EXPECT_EQ(lesson.h.slot_rect.x, 888);
}

// Beside the companion's face the slot has 504 units, and each tool button takes 96 + 16 = 112 of
// them. Two buttons leave 280, which is enough for the bubble; three leave 168, which is not. The
// fallback place on the band line starts at the band's 677.9 rounded to 678 and ends 16 short of
// the slot's right edge.
TEST(HudLayout, CompanionBubbleStaysInTheRowOnlyWhenWideEnough) {
    struct Case {
        const char* name;
        std::function<void(HudModel&)> setup;
        Rect2f bubble;
    };
    const std::vector<Case> cases = {
        {"plain", [](HudModel&) {}, {1000, 744, 504, 96}},
        // Owner tools: undo, suggest and phys leave 168, so the bubble moves to the band line.
        {"owner tools", [](HudModel& m) { m.owner_tools = true; }, {1100, 678, 388, 52}},
        // Lesson without owner tools: undo and suggest leave 280.
        {"lesson", [](HudModel& m) { m.lesson = true; }, {1224, 744, 280, 96}},
        // A kept layout: "place:again" takes the rest of the slot.
        {"lesson, kept layout",
         [](HudModel& m) {
             m.lesson = true;
             m.place_active = true;
         },
         {1100, 678, 388, 52}},
        {"break side open", [](HudModel& m) { m.break_open = true; }, {1100, 678, 388, 52}},
    };
    for (const Case& c : cases) {
        Laid l({1920, 864}, c.setup);
        expect_rect(l.h.daruv_bubble_rect, c.bubble.x, c.bubble.y, c.bubble.w, c.bubble.h, c.name, 0);
    }
    // This button takes exactly the 280 units the bubble has in a plain lesson, which is why the
    // two cannot share the row.
    Laid kept({1920, 864}, [](HudModel& m) {
        m.lesson = true;
        m.place_active = true;
    });
    expect_rect(kept.h.button_rect("place:again"), 1224, 744, 280, 96, "place:again", 0);
}

TEST(HudLayout, BreakButtonsShareTheSlot) {
    // Two buttons split the 504 units beside the face: (504 - 16) / 2 = 244 each.
    Laid two({1920, 864}, [](HudModel& m) { m.break_open = true; });
    expect_rect(two.h.button_rect("break_l"), 1000, 744, 244, 96, "break_l", 0);
    expect_rect(two.h.button_rect("break_r"), 1260, 744, 244, 96, "break_r", 0);
    EXPECT_FALSE(two.h.is_registered("suggest"));

    Laid three({1920, 864}, [](HudModel& m) {
        m.break_open = true;
        m.lesson = true;
        m.owner_tools = true;
    });
    // (504 - 32) / 3 = 157.33 each, snapped at both ends.
    EXPECT_EQ(three.h.button_rect("break_l").x, 1000);
    EXPECT_EQ(three.h.button_rect("suggest").right(), 1504);
    // The tolerance of half a unit covers the snapping: the unrounded position is 1173.33.
    EXPECT_NEAR(three.h.button_rect("break_r").x, 1000 + 157.33f + 16, 0.5f);
    // Undo and phys are neither registered nor visible while the break side is open.
    for (const char* id : {"undo", "phys"}) {
        EXPECT_FALSE(three.h.is_registered(id)) << id;
        EXPECT_FALSE(three.h._visible(id)) << id;
        // Asking for the rectangle of an unregistered id is allowed. The result contains no point,
        // not even its own corner, so a hit test against it fails.
        const Rect2f r = three.h.button_rect(id);
        EXPECT_FALSE(r.has_point(r.position())) << id;
    }
}

TEST(HudLayout, MenuItemsAndTheExitDialog) {
    Laid l;
    const HudModel& h = l.h;
    const auto items = h._menu_items();
    ASSERT_EQ(items.size(), 4u);
    const char* ids[] = {"m:continue", "m:settings", "m:sound", "exit"};
    const char* labels[] = {"계속하기", "설정", "소리", "나가기"};
    // Items step by 96 + 16 = 112; the exit item has a step of 128, which sets it apart from the
    // others.
    const float ys[] = {256, 368, 480, 608};  // the last one a gap further down
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].first, ids[i]);
        EXPECT_EQ(items[i].second, labels[i]);
        expect_rect(h.button_rect(ids[i]), 32, ys[i], 388, 96, ids[i], 0);
    }
    EXPECT_EQ(h.button_rect("exit").bottom(), h.menu_rect.bottom() - 16);
    // Both dialog buttons keep 32 from the dialog's sides and bottom: 380 + 32 = 412 on the left,
    // 768 + 340 = 1140 - 32 on the right and 372 + 112 = 516 - 32 below.
    expect_rect(h.button_rect("exit:no"), 412, 372, 340, 112, "exit:no", 0);
    expect_rect(h.button_rect("exit:yes"), 768, 372, 340, 112, "exit:yes", 0);

    // A lesson swaps the sound item for three of its own. The labels depend on state: placing
    // turns the placement item into the one that stops it, and the system view item carries a
    // check mark while the view is on.
    Laid lesson({1920, 864}, [](HudModel& m) {
        m.lesson = true;
        m.placing = true;
        m.system_view_on = true;
    });
    const auto li = lesson.h._menu_items();
    const std::vector<std::pair<std::string, std::string>> want = {
        {"m:continue", "계속하기"}, {"place:menu", "공 놓기 그만"}, {"system", "시스템 보기 ✓"},
        {"pro", "프로 샷"},         {"m:settings", "설정"},         {"exit", "나가기"}};
    EXPECT_EQ(li, want);
    // The exit item lands at 608 just as outside a lesson, since the menu grows upwards from a
    // fixed bottom edge.
    expect_rect(lesson.h.button_rect("exit"), 32, 16 + 704 - 16 - 96, 388, 96, "lesson exit", 0);
    expect_rect(lesson.h.button_rect("m:settings"), 32, 16 + 16 + 4 * 112, 388, 96, "lesson settings", 0);
}

// The panel is centred over the table area at x 760 and keeps 20 from the area's top or bottom
// edge.
TEST(HudLayout, SuggestionPanelAtTheTopOrBottomOfTheTable) {
    for (bool bottom : {false, true}) {
        for (int rows : {0, 1, 3}) {
            Laid l({1920, 864}, [&](HudModel& m) {
                m.suggest_open = true;
                m.suggest_bottom = bottom;
                m.suggest_rows.assign(rows, HudSuggestRow{{"행"}, {1, 0, 0, 1}});
            });
            const HudModel& h = l.h;
            SCOPED_TRACE(testing::Message() << "bottom " << bottom << " rows " << rows);
            // An empty list is given the height of one row: 70 + 104 + 6 = 180, the same as for
            // one suggestion; three rows give 388.
            const float ph = 70 + std::max(rows, 1) * 104 + 6;
            // The area's height is written as 699.246 here, because 699.2 would miss the tolerance
            // of 0.01.
            const float top = bottom ? 16 + 699.246f - 20 - ph : 36;
            expect_rect(h.suggest_rect, 310, top, 900, ph, "panel", 0.01f);
            expect_rect(h.button_rect("sg:close"), 1060, top + 8, 138, 54, "sg:close", 0.01f);
            // All three rows are registered whatever the number of suggestions; the visibility
            // rules decide which of them show. They are 96 high with 8 between them.
            for (int i = 0; i < 3; ++i)
                expect_rect(h.button_rect("sg:" + std::to_string(i)), 322, top + 70 + i * 104, 876, 96, "row",
                            0.01f);
            // The panel's entries come first in the registry.
            ASSERT_GE(h.buttons().size(), 5u);
            // Positions 1 and 2 hold the other rows, so checking both ends of the group and the
            // entry after it fixes its size.
            EXPECT_EQ(h.buttons()[0].first, "sg:close");
            EXPECT_EQ(h.buttons()[3].first, "sg:2");
            EXPECT_EQ(h.buttons()[4].first, "menu");
        }
    }
    // With the panel closed its buttons are not registered at all, unlike the menu and dialog
    // buttons, which are registered while hidden.
    Laid closed;
    EXPECT_FALSE(closed.h.is_registered("sg:close"));
    EXPECT_EQ(closed.h.suggest_rect.w, 0);
}

// Fixes the full sequence with nearly every optional group present. The menu, the dialog and the
// target buttons appear although none of them is showing, so code that walks the registry must
// still ask _visible(). Any reordering here also changes visible_ids().
TEST(HudLayout, RegistryOrder) {
    Laid l({1920, 864}, [](HudModel& m) {
        m.owner_tools = true;
        m.lesson = true;
        m.place_active = true;
        m.suggest_open = true;
    });
    std::vector<std::string> ids;
    for (auto& b : l.h.buttons()) ids.push_back(b.first);
    const std::vector<std::string> want = {
        "sg:close", "sg:0",       "sg:1",   "sg:2",    "menu",       "aim+1.0",     "aim+0.1",
        "aim-0.1",  "aim-1.0",    "undo",   "suggest", "phys",       "place:again", "ar:ty+",
        "ar:tx-",   "ar:tx+",     "ar:ty-", "ar:el-",  "ar:el+",     "ar:pw-",      "ar:pw+",
        "tgt:0",    "tgt:1",      "place",  "fire",    "m:continue", "place:menu",  "system",
        "pro",      "m:settings", "exit",   "exit:no", "exit:yes"};
    EXPECT_EQ(ids, want);
}

TEST(HudLayout, ChatLineAndDegenerateCanvas) {
    Laid chat({1920, 864}, [](HudModel& m) { m.chat_mode = true; });
    // The strip reaches from 8 to 104, and the table starts 8 below it at 112.
    expect_rect(chat.h.chat_input_rect, 8, 8, 1528 - 24 - 8, 96, "chat input", 0);
    // The table starts below the strip, filling an area that holds it exactly; the band stays put.
    expect_rect(chat.h.table_area, 16, 112, 1488, 597.2, "table area with the chat", 0.1f);
    // The table shrinks to a scale of 597.2 / 372 = 1.605, which puts its bottom edge at 709.2.
    // The band then comes out at 709.2 - 22 * 1.605 + 4 = 677.9, as without the chat.
    expect_rect(chat.h.band_rect, 16, 677.9, 1488, 52, "band with the chat");
    for (Vec2f size :
         std::vector<Vec2f>{{1920, 864}, {1920, 1080}, {1920, 1440}, {2560, 864}, {1600, 1200}}) {
        // The same canvas without the chat line serves as the reference for the band's position.
        Laid off(size);
        Laid on(size, [](HudModel& m) { m.chat_mode = true; });
        const HudModel& h = on.h;
        const double s = HudModel::table_scale_in(h.table_area);
        // The table is centred in its area, so its real top edge is half its scaled height above
        // the centre; on tall canvases that is well below the area's top.
        const double table_top = h.table_area.y + h.table_area.h / 2 - 186 * s;
        EXPECT_GE(table_top, h.chat_input_rect.bottom() + 1) << size.x << "x" << size.y;
        EXPECT_LE(h.band_rect.bottom(), h.row_rect.y) << size.x << "x" << size.y;
        // The chat line may push the band up but not down towards the bottom row; the 0.01 absorbs
        // float rounding.
        EXPECT_LE(h.band_rect.y, off.h.band_rect.y + 0.01f) << size.x << "x" << size.y;
    }

    // A canvas of no size still gets a complete registry. The top strip is as wide as the canvas,
    // so its width of 1 shows that the width is raised to at least 1.
    Laid zero({0, 0});
    EXPECT_FALSE(zero.h.portrait);
    EXPECT_TRUE(zero.h.is_registered("fire"));
    EXPECT_EQ(zero.h.top_rect.w, 1);
}

// Visibility and activity, first matching rule wins.
TEST(HudRules, VisibilityAndActivity) {
    struct Case {
        const char* id;
        std::function<void(HudModel&)> setup;
        bool visible, active;
    };
    auto none = [](HudModel&) {};
    const std::vector<Case> cases = {
        {"fire", none, true, true},
        {"fire", [](HudModel& m) { m.enabled = false; }, true, false},
        {"menu", [](HudModel& m) { m.enabled = false; }, true, true},
        {"fire", [](HudModel& m) { m.exit_confirm = true; }, false, true},
        {"exit:yes", [](HudModel& m) { m.exit_confirm = true; }, true, true},
        {"exit:no", none, false, true},
        {"m:settings", none, false, true},
        {"m:settings",
         [](HudModel& m) {
             m.menu_open = true;
             m.enabled = false;
         },
         true, true},
        {"exit", [](HudModel& m) { m.menu_open = true; }, true, true},
        {"system", [](HudModel& m) { m.menu_open = true; }, false, false},
        {"system",
         [](HudModel& m) {
             // Outside a lesson this item is both hidden and inactive; the lesson flag turns both
             // around.
             m.menu_open = true;
             m.lesson = true;
         },
         true, true},
        {"pro",
         [](HudModel& m) {
             m.menu_open = true;
             m.lesson = true;
             m.enabled = false;
         },
         true, true},
        {"place:menu", [](HudModel& m) { m.lesson = true; }, false, true},
        {"tgt:0", none, false, true},
        {"tgt:1",
         [](HudModel& m) {
             // The target buttons show only when there are balls to choose from; the case before
             // has none and hides them.
             m.target_balls = {1, 2};
         },
         true, true},
        {"tgt:1",
         [](HudModel& m) {
             m.target_balls = {1, 2};
             m.enabled = false;
         },
         true, false},
        {"place", [](HudModel& m) { m.lesson = true; }, true, true},
        {"place:again",
         [](HudModel& m) {
             m.lesson = true;
             m.place_active = true;
         },
         true, true},
        {"place:again",
         [](HudModel& m) {
             // Owner tools bring the tool buttons but not this one: a kept layout shows it only in
             // a lesson.
             m.owner_tools = true;
             m.place_active = true;
         },
         false, true},
        {"place:again",
         [](HudModel& m) {
             // An open break choice takes the slot, so it wins over the kept layout.
             m.lesson = true;
             m.place_active = true;
             m.break_open = true;
         },
         false, true},
        {"break_l",
         [](HudModel& m) {
             // The side for the break can be chosen while the shot controls are disabled.
             m.break_open = true;
             m.enabled = false;
         },
         true, true},
        {"break_r", none, false, false},
        {"undo", [](HudModel& m) { m.lesson = true; }, true, false},
        {"undo",
         [](HudModel& m) {
             // Undo depends on there being something to undo and ignores the disabled controls.
             // With a count of 0, as in the case before, it stays visible but inactive.
             m.lesson = true;
             m.undo_count = 2;
             m.enabled = false;
         },
         true, true},
        {"undo",
         [](HudModel& m) {
             // Switching undo off hides the button, while its activity still follows the count.
             m.owner_tools = true;
             m.undo_on = false;
             m.undo_count = 1;
         },
         false, true},
        {"undo",
         [](HudModel& m) {
             m.lesson = true;
             m.break_open = true;
         },
         false, false},
        {"suggest", none, false, true},
        {"suggest",
         [](HudModel& m) {
             // A running search leaves the button in place and only makes it inactive, so the row
             // does not change its layout.
             m.owner_tools = true;
             m.suggest_busy = true;
         },
         true, false},
        {"suggest",
         [](HudModel& m) {
             m.lesson = true;
             m.suggest_enabled = false;
         },
         false, true},
        {"suggest",
         [](HudModel& m) {
             // Suggestions remain available during the break choice, where undo and phys give way.
             m.lesson = true;
             m.break_open = true;
         },
         true, true},
        {"phys",
         [](HudModel& m) {
             m.owner_tools = true;
             m.enabled = false;
         },
         true, true},
        {"phys",
         [](HudModel& m) {
             m.owner_tools = true;
             m.break_open = true;
         },
         false, true},
        {"sg:close",
         [](HudModel& m) {
             // The panel can be closed in every state tried here, even while a search runs and the
             // controls are disabled.
             m.suggest_open = true;
             m.suggest_busy = true;
             m.enabled = false;
         },
         true, true},
        {"sg:0",
         [](HudModel& m) {
             // Rows left from an earlier result are hidden while a search runs, so the two entries
             // do not show.
             m.suggest_open = true;
             m.suggest_busy = true;
             m.suggest_rows.resize(2);
         },
         false, true},
        {"sg:1",
         [](HudModel& m) {
             m.suggest_open = true;
             m.suggest_rows.resize(2);
         },
         true, true},
        {"sg:2",
         [](HudModel& m) {
             // Indices count from 0, so two suggestions fill "sg:0" and "sg:1" and leave this one
             // hidden.
             m.suggest_open = true;
             m.suggest_rows.resize(2);
         },
         false, true},
        {"sg:0",
         [](HudModel& m) {
             m.suggest_open = true;
             m.suggest_rows.resize(1);
             m.enabled = false;
         },
         true, false},
        {"aim+0.1", [](HudModel& m) { m.enabled = false; }, true, false},
        {"ar:pw+", none, true, true},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, without a layout: both rules are answered from the flags
        // alone and need no rectangles.
        HudModel m;
        c.setup(m);
        EXPECT_EQ(m._visible(c.id), c.visible) << c.id << " case " << (&c - cases.data());
        EXPECT_EQ(m._button_active(c.id), c.active) << c.id << " case " << (&c - cases.data());
    }
}

// Visible ids are the registry filtered by the flags, which is why "place" and the dialog's
// buttons are missing from the first list.
TEST(HudRules, VisibleIdsFollowRegistryOrder) {
    Laid l({1920, 864}, [](HudModel& m) {
        m.target_balls = {1, 2};
        m.menu_open = true;
    });
    const std::vector<std::string> want = {"menu",   "aim+1.0",    "aim+0.1",    "aim-0.1", "aim-1.0",
                                           "ar:ty+", "ar:tx-",     "ar:tx+",     "ar:ty-",  "ar:el-",
                                           "ar:el+", "ar:pw-",     "ar:pw+",     "tgt:0",   "tgt:1",
                                           "fire",   "m:continue", "m:settings", "m:sound", "exit"};
    EXPECT_EQ(l.h.visible_ids(), want);
    // No new layout is needed: opening the dialog hides everything but its two buttons, and these
    // were registered beforehand.
    l.h.open_exit_confirm("나갈까요?");
    EXPECT_EQ(l.h.visible_ids(), (std::vector<std::string>{"exit:no", "exit:yes"}));
}

// Every combination of the flags that change what is shown: each visible button other than the
// suggestion rows lies inside the canvas, is at least 68 on its short side (the suggestion panel's
// close button excepted) and overlaps no other.
TEST(HudLayout, EveryFlagCombinationKeepsButtonsInsideApartAndLargeEnough) {
    const std::vector<Vec2f> sizes = {{1920, 864}, {1920, 1080}, {1920, 1440}, {2048, 864}, {2560, 864}};
    // One bit for each flag gives 2^14 = 16384 combinations per size, 81920 layouts in all. A new
    // flag needs its own on() line below and a larger count here, which doubles the running time.
    constexpr int FLAGS = 14;
    int layouts = 0;
    for (Vec2f size : sizes) {
        for (int bits = 0; bits < (1 << FLAGS); ++bits) {
            // The shift binds tighter than the &, so this reads bit i of the combination.
            auto on = [&](int i) { return (bits >> i & 1) != 0; };
            HudModel m;
            m.now_ms = [] { return int64_t{0}; };
            m.set_canvas_size(size);
            m.lesson = on(0);
            m.owner_tools = on(1);
            m.break_open = on(2);
            m.place_active = on(3);
            m.undo_on = on(4);
            m.suggest_enabled = on(5);
            m.suggest_open = on(6);
            m.suggest_busy = on(7);
            m.suggest_bottom = on(8);
            m.menu_open = on(9);
            m.exit_confirm = on(10);
            m.time_total = on(11) ? 40 : 0;
            m.chat_mode = on(12);
            if (on(13)) m.target_balls = {1, 2};
            // Three rows make the panel tallest, 388 units, and are used when it is open at the
            // bottom, where its top edge, and with it the close button, moves with the height.
            m.suggest_rows.resize(on(6) && on(8) ? 3 : 1);
            m.layout();
            ++layouts;
            std::vector<std::pair<std::string, Rect2f>> shown;
            for (auto& b : m.buttons()) {
                // Hidden buttons have to be left out: "place" is parked beyond the panel outside
                // lessons, and the menu's and the dialog's buttons share space with others.
                if (!m._visible(b.first)) continue;
                // The rows can reach under an open menu. On the design canvas a row starts at x
                // 322 and a menu item ends at 420, and in a lesson the first row at the top (y 106
                // to 202) crosses the first item (y 32 to 128).
                if (b.first.rfind("sg:", 0) == 0 && b.first != "sg:close") continue;
                shown.push_back(b);
            }
            const Rect2f canvas{0, 0, size.x, size.y};
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const auto& [id, r] = shown[i];
                // The fatal ASSERT forms end the test at the first bad combination, which keeps
                // one mistake from printing thousands of failures.
                ASSERT_TRUE(canvas.encloses(r))
                    << id << " bits " << bits << " size " << size.x << "x" << size.y;
                // The panel's close button is 54 high by its geometry: it sits between the panel's top
                // edge and the first row 70 below it.
                if (id != "sg:close") {
                    ASSERT_GE(std::min(r.w, r.h), 68)
                        << id << " bits " << bits << " size " << size.x << "x" << size.y;
                }
                // Starting at i + 1 compares each pair once and no button with itself.
                for (std::size_t j = i + 1; j < shown.size(); ++j)
                    ASSERT_FALSE(r.intersects(shown[j].second))
                        << id << " and " << shown[j].first << " bits " << bits << " size " << size.x;
            }
        }
    }
    // Guards the loops themselves: a size dropped from the list or a combination skipped would
    // otherwise go unnoticed.
    EXPECT_EQ(layouts, 5 * (1 << FLAGS));
}

// A ball counts as hidden as soon as its circle, not only its centre, touches a covering area or
// crosses the canvas edge.
TEST(HudLayout, BallHiddenUnderPanelRowMenuOrOffCanvas) {
    Laid l;
    HudModel& h = l.h;
    // Set after the layout, since the radius is used when ball_hidden() is asked and not for the
    // rectangles.
    h.ball_r_px = 12;
    struct Case {
        Vec2f p;
        bool hidden;
    };
    // With a radius of 12 and the panel at 1528, a centre at 1520 reaches 1532 and is hidden,
    // while 1510 reaches 1522 and is not. Likewise 730 + 12 = 742 passes the row's top at 736, and
    // 5 - 12 = -7 leaves the canvas.
    const std::vector<Case> cases = {
        {{700, 300}, false},   // on the table
        {{1520, 300}, true},   // within a ball radius of the panel
        {{1510, 300}, false},  // just clear of it
        {{700, 730}, true},    // above the bottom row by less than a radius
        {{5, 300}, true},      // at the canvas edge
        {{700, -40}, true},    // off the canvas
        {{1950, 300}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(h.ball_hidden(c.p), c.hidden) << c.p.x << "," << c.p.y;
}

}  // namespace
