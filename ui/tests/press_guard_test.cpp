// The press guard every screen uses: a press at exactly the gap is taken, one inside it is refused and does
// not restart the gap, and a guard started at a time counts its first gap from there.
#include "ui/press_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PressGuard, GapsFromTheLastPressTaken) {
    struct Press {
        int64_t at;
        bool taken;
    };
    struct Case {
        const char* name;
        PressGuard guard;
        std::vector<Press> presses;
    };
    const std::vector<Case> cases{
        {"no press yet", PressGuard(400), {{0, true}, {399, false}, {400, true}, {500, false}, {800, true}}},
        {"a refused press leaves the gap", PressGuard(100), {{1000, true}, {1099, false}, {1100, true}}},
        {"from the clock's start", PressGuard(150, 0), {{0, false}, {149, false}, {150, true}, {200, false}}},
    };
    for (Case c : cases) {
        for (const Press& p : c.presses) EXPECT_EQ(c.guard.take(p.at), p.taken) << c.name << " at " << p.at;
    }
}

TEST(PressGuard, StartOpenAndKeys) {
    // A dialog's guard: started when it opens, asked without taking.
    PressGuard dialog(350);
    dialog.start(2000);
    EXPECT_FALSE(dialog.open(2349));
    EXPECT_TRUE(dialog.open(2350));
    EXPECT_EQ(dialog.last_ms(), 2000);
    // Keys are guarded apart; clear forgets them all.
    PressGuards<std::string> rows(90);
    EXPECT_TRUE(rows.take("a", 10));
    EXPECT_TRUE(rows.take("b", 20));
    EXPECT_FALSE(rows.take("a", 99));
    EXPECT_TRUE(rows.take("a", 100));
    rows.clear();
    EXPECT_TRUE(rows.take("b", 21));
}
