// The placement editor on the real game scene: balls dragged with injected pointer events, refused
// drops, the toolbar, saving and the layouts list with its dialogs, the back chain, and playing from a
// layout with one undo back to the table from before the editor.
#include <gmock/gmock.h>

#include "engine/widgets/line_edit.h"
#include "game/testing/game_fixture.h"
#include "lesson/ball_place.h"
#include "lesson/lesson_tools.h"

namespace {

std::string layouts_file(int n) {
    std::string s = "{\"v\":1,\"items\":[";
    for (int i = 0; i < n; ++i) {
        char buf[200];
        std::snprintf(
            buf, sizeof buf,
            "%s{\"name\":\"L%d\",\"date\":\"1/%d\",\"cue\":%d,\"pos\":[[%.2f,0.3],[-0.5,-0.3],[0.9,0.4]]}",
            i ? "," : "", i, i + 1, i % 2, -1.0 + 0.1 * i);
        s += buf;
    }
    return s + "]}";
}

}  // namespace

class PlaceScene : public GameScene {
protected:
    BallPlaceEditor* ed = nullptr;

    void SetUp() override {
        GameScene::SetUp();
        lesson_register();
    }
    void TearDown() override {
        GameScene::TearDown();
        ScreenHooks::make_place() = nullptr;
    }
    // Starts a lesson, optionally with a layouts file, and opens the editor from the HUD's place button.
    void open(const std::string& file_text = "", std::vector<std::string> args = {"--lesson"}) {
        if (!file_text.empty()) dir->write("lesson_layouts.json", file_text);
        start(args);
        click_button("place");
        ed = dynamic_cast<BallPlaceEditor*>(game->place_editor);
        ASSERT_NE(ed, nullptr);
        frame(2);
    }
    void click_ed(const std::string& id) {
        const Rect2f r = ed->button_rect(id);
        ASSERT_GT(r.w, 0.0f) << "no editor button " << id;
        click(r.center());
    }
    Vec2f ball_pt(int id) { return game->screen_of(game->ball_by_id(id)->pos); }
    // Presses on a ball, waits for the full lift, moves so that the ball's centre goes to m, and releases.
    void drag_to(int id, Vec2 m, bool release_it = true) {
        press(ball_pt(id));
        frame(8);
        const Vec2f p = game->screen_of(m) + Vec2f{0, BallPlaceEditor::LIFT};
        motion(p, {1, 1});
        if (release_it) release(p);
    }
    std::string band() const { return game->hud->band_text; }
};

TEST_F(PlaceScene, DraggedBallFollowsThePointerAboveTheFinger) {
    open();
    EXPECT_EQ(ed->game, game);
    EXPECT_EQ(ed->hud, game->hud);
    ASSERT_TRUE(ed->store);
    EXPECT_EQ(ed->store->path, game->layout_store_path);
    const Vec2 target{0.2, -0.3};
    drag_to(2, target, false);
    EXPECT_EQ(ed->drag_id, 2);
    EXPECT_DOUBLE_EQ(ed->lift, 1.0);
    EXPECT_NEAR(game->ball_by_id(2)->pos.x, target.x, 0.01);
    EXPECT_NEAR(game->ball_by_id(2)->pos.y, target.y, 0.01);
    EXPECT_EQ(ed->fault, "");
    release(game->screen_of(target) + Vec2f{0, 64});
    EXPECT_EQ(ed->drag_id, -1);
    EXPECT_EQ(ed->snap_id, 2);  // the ring after a good drop
    EXPECT_NEAR(game->ball_by_id(2)->pos.x, target.x, 0.01);
    EXPECT_EQ(game->state, GameMain::AIM);  // the press never reached the game screen's aiming
}

TEST_F(PlaceScene, APressWithoutMotionLeavesTheBallAndPulsesTheRing) {
    open();
    const Vec2 before = game->ball_by_id(1)->pos;
    click(ball_pt(1));
    EXPECT_EQ(game->ball_by_id(1)->pos.x, before.x);
    EXPECT_EQ(game->ball_by_id(1)->pos.y, before.y);
    EXPECT_EQ(ed->snap_id, 1);
    EXPECT_GT(ed->snap_t, 0.0);
    frame(12);
    EXPECT_EQ(ed->snap_id, -1);
}

TEST_F(PlaceScene, RefusedDropsReturnTheBallWithAWarning) {
    open();
    struct Case {
        const char* what;
        Vec2 target;
        Vec2 held;  // where the dragged ball sits before release
        std::string message;
    };
    const Vec2 yellow = game->ball_by_id(1)->pos;
    const std::vector<Case> cases = {
        {"past the long cushion", {2.5, 0.0}, {1.46, 0.0}, "쿠션 밖이에요 — 원래 자리로 돌아갔어요"},
        {"past the short cushion", {0.0, -1.5}, {0.0, -0.75}, "쿠션 밖이에요 — 원래 자리로 돌아갔어요"},
        {"onto the yellow ball",
         {yellow.x + 0.03, yellow.y},
         {yellow.x + 0.03, yellow.y},
         "공끼리 겹쳐요 — 원래 자리로 돌아갔어요"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 from = game->ball_by_id(2)->pos;
        drag_to(2, c.target, false);
        EXPECT_NEAR(game->ball_by_id(2)->pos.x, c.held.x, 0.01);
        EXPECT_NEAR(game->ball_by_id(2)->pos.y, c.held.y, 0.01);
        EXPECT_NE(ed->fault, "");
        release(game->screen_of(c.target) + Vec2f{0, 64});
        EXPECT_EQ(game->ball_by_id(2)->pos.x, from.x);
        EXPECT_EQ(game->ball_by_id(2)->pos.y, from.y);
        EXPECT_EQ(band(), c.message);
        EXPECT_EQ(game->hud->band_kind, "warn");
        EXPECT_EQ(ed->fault, "");
    }
}

TEST_F(PlaceScene, FaultRulesAtTheEdges) {
    open();
    // Put the other balls where they cannot disturb the cushion cases.
    game->place_apply({{{-1.0, 0.5}, {-1.0, -0.5}, {0.0, 0.0}}}, 0);
    struct Case {
        Vec2 m;
        const char* fault;
    };
    const std::vector<Case> cases = {
        {{1.38925, 0.2}, ""},      {{1.38935, 0.2}, "쿠션 밖"}, {{-1.38925, 0.2}, ""},
        {{0.5, 0.67925}, ""},      {{0.5, -0.6794}, "쿠션 밖"}, {{-1.0 + 0.0615, 0.5}, "겹침"},
        {{-1.0 + 0.063, 0.5}, ""}, {{-1.0, 0.5}, "겹침"},       {{1.45, 0.0}, "쿠션 밖"},
    };
    for (const Case& c : cases) EXPECT_EQ(ed->why_bad(2, c.m), c.fault) << c.m.x << ", " << c.m.y;
    // A ball is never in its own way.
    EXPECT_EQ(ed->why_bad(0, {-1.0, 0.5}), "");
}

TEST_F(PlaceScene, PickReachIsTheLargerOfTwoAndAHalfRadiiAnd48) {
    open();
    game->place_apply({{{-1.0, 0.5}, {-1.0, -0.5}, {0.5, 0.0}}}, 0);
    struct Case {
        float ball_r, dx;
        int picked;
    };
    const std::vector<Case> cases = {{12, 40, 2}, {12, 47.5f, 2}, {12, 50, -1}, {24, 59, 2}, {24, 61, -1}};
    for (const Case& c : cases) {
        game->hud->ball_r_px = c.ball_r;
        EXPECT_EQ(ed->pick_ball(ball_pt(2) + Vec2f{c.dx, 0}), c.picked) << c.ball_r << " " << c.dx;
    }
}

TEST_F(PlaceScene, ToolbarChoosesTheCueBallAndResets) {
    open();
    click_ed("cue:1");
    EXPECT_EQ(game->cue_id(), 1);
    click_ed("cue:0");
    EXPECT_EQ(game->cue_id(), 0);
    drag_to(0, {0.4, 0.4});
    click_ed("save");
    EXPECT_EQ(ed->cur_name, "내 배치 1");
    click_ed("reset");
    const auto rack = MatchState::break_positions(0, game->break_side);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game->ball_by_id(i)->pos.x, rack[i].x);
    EXPECT_EQ(ed->cur_name, "");
    EXPECT_EQ(band(), "처음 배치로 돌렸어요");
    // A press that slides off its button does nothing.
    const Rect2f r = ed->button_rect("cue:1");
    press(r.center());
    release({r.x - 40, r.center().y});
    EXPECT_EQ(game->cue_id(), 0);
}

TEST_F(PlaceScene, TheToolbarHidesTheHudRowButTheMenuButtonWorks) {
    open();
    // The HUD's row buttons lie under the editor's toolbar: a press there is the editor's.
    const Rect2f undo = game->hud->button_rect("suggest");
    ASSERT_GT(undo.w, 0.0f);
    press(undo.center());
    EXPECT_EQ(game->hud->pressed_id(), "");
    release(undo.center());
    EXPECT_NE(game->place_editor, nullptr);
    click_button("menu");
    EXPECT_TRUE(game->hud->menu_open);
    // While the HUD menu is open, presses are the HUD's: a press on a ball does not drag it.
    press(ball_pt(2));
    EXPECT_EQ(ed->drag_id, -1);
    release(ball_pt(2));
    EXPECT_FALSE(game->hud->menu_open);
    // The menu's entry closes the editor without keeping.
    frame(10);  // past the HUD's debounce of the menu button
    click_button("menu");
    ASSERT_TRUE(game->hud->menu_open);
    click_button("place:menu");
    EXPECT_EQ(game->place_editor, nullptr);
}

TEST_F(PlaceScene, SaveLoadAndTheHint) {
    open();
    EXPECT_EQ(ed->store->count(), 0);
    game->hud->band_t = 0;
    EXPECT_EQ(ed->hint_text(), "공을 끌어서 옮겨요 · 빨간 고리는 못 놓는 자리");
    drag_to(0, {0.4, 0.4});
    const Vec2 saved = game->ball_by_id(0)->pos;
    click_ed("cue:1");
    click_ed("save");
    EXPECT_EQ(band(), "'내 배치 1'(으)로 저장했어요 · 이름은 불러오기에서 바꿔요");
    EXPECT_EQ(game->hud->band_kind, "score");
    EXPECT_NE(dir->read("lesson_layouts.json").find("내 배치 1"), std::string::npos);
    EXPECT_EQ(ed->hint_text(), "");  // the band message shows
    game->hud->band_t = 0;
    EXPECT_EQ(ed->hint_text(), "내 배치 1 · 공을 끌어서 옮겨요");
    // Change the table, then load the saved layout back from the list.
    click_ed("reset");
    click_ed("cue:0");
    click_ed("load");
    ASSERT_TRUE(ed->list_open);
    click_ed("l:card:0");
    click_ed("l:load");
    EXPECT_FALSE(ed->list_open);
    EXPECT_NEAR(game->ball_by_id(0)->pos.x, saved.x, 0.0001);
    EXPECT_NEAR(game->ball_by_id(0)->pos.y, saved.y, 0.0001);
    EXPECT_EQ(game->cue_id(), 1);
    EXPECT_EQ(ed->cur_name, "내 배치 1");
    EXPECT_EQ(band(), "'내 배치 1' 불러왔어요");
    ed->load_item(5);  // not stored: nothing
    EXPECT_EQ(ed->cur_name, "내 배치 1");
}

TEST_F(PlaceScene, AFullStoreRefusesToSave) {
    open(layouts_file(20));
    const std::string before = dir->read("lesson_layouts.json");
    click_ed("save");
    EXPECT_EQ(band(), "20개까지 저장돼요 — 불러오기에서 하나를 지워 주세요");
    EXPECT_EQ(game->hud->band_kind, "warn");
    EXPECT_EQ(dir->read("lesson_layouts.json"), before);
    EXPECT_EQ(ed->cur_name, "");
}

TEST_F(PlaceScene, AHostileFileShowsOnlyLayoutsThatFit) {
    open(
        "{\"items\":[{\"name\":\"겹침\",\"pos\":[[0,0],[0.01,0],[0.5,0]]},"
        "{\"name\":\"밖\",\"pos\":[[3,0],[0.5,0],[-0.5,0]]},{\"name\":\"좋음\",\"pos\":[[0,0],[0.5,0],[-0.5,"
        "0]]}]}");
    click_ed("load");
    ASSERT_EQ(ed->store->count(), 1);
    EXPECT_EQ(ed->store->items[0].name, "좋음");
    EXPECT_GT(ed->button_rect("l:card:0").w, 0.0f);
    EXPECT_EQ(ed->button_rect("l:card:1").w, 0.0f);
}

TEST_F(PlaceScene, PagingSelectionAndDeletingTheLastCard) {
    open(layouts_file(9));
    click_ed("load");
    EXPECT_EQ(ed->pages(), 2);
    EXPECT_GT(ed->button_rect("l:card:7").w, 0.0f);
    EXPECT_EQ(ed->button_rect("l:card:8").w, 0.0f);
    // A card selected on page 1 stays selected on page 2, and loading loads it.
    click_ed("l:card:3");
    click_ed("l:next");
    EXPECT_EQ(ed->list_page, 1);
    EXPECT_GT(ed->button_rect("l:card:8").w, 0.0f);
    EXPECT_EQ(ed->button_rect("l:card:0").w, 0.0f);
    click_ed("l:next");
    EXPECT_EQ(ed->list_page, 1);
    EXPECT_EQ(ed->list_sel, 3);
    click_ed("l:load");
    EXPECT_EQ(ed->cur_name, "L3");
    EXPECT_NEAR(game->ball_by_id(0)->pos.x, -0.7, 1e-9);
    // The one card of page 2, deleted: the list goes back to page 1 and selects the new last layout.
    click_ed("load");
    click_ed("l:next");
    click_ed("l:card:8");
    click_ed("l:delete");
    ASSERT_TRUE(ed->confirm_delete);
    // Only the confirmation's buttons can be pressed now.
    click(ed->button_rect("l:close").center());
    EXPECT_TRUE(ed->list_open);
    click_ed("c:yes");
    EXPECT_FALSE(ed->confirm_delete);
    EXPECT_EQ(ed->store->count(), 8);
    EXPECT_EQ(ed->list_page, 0);
    EXPECT_EQ(ed->list_sel, 7);
    EXPECT_EQ(ed->button_rect("l:next").w, 0.0f);
    EXPECT_EQ(LayoutStore(game->layout_store_path).count(), 8);
    // Deleting never changes the current name.
    click_ed("l:card:3");
    click_ed("l:delete");
    click_ed("c:yes");
    EXPECT_EQ(ed->cur_name, "L3");
    click_ed("l:delete");
    click_ed("c:no");
    EXPECT_EQ(ed->store->count(), 7);
}

TEST_F(PlaceScene, RenameThroughTheField) {
    open(layouts_file(3));
    click_ed("load");
    click_ed("l:card:1");
    click_ed("l:load");
    ASSERT_EQ(ed->cur_name, "L1");
    struct Case {
        const char* typed;
        bool by_enter;
        std::string stored, cur;
    };
    const std::vector<Case> cases = {
        {"   ", false, "L1", "L1"},                         // blanks only: refused, the dialog closes
        {"  코너 연습  ", true, "코너 연습", "코너 연습"},  // Enter is the same as the button
        {"가나다라마바사아자차카타파하가나다라마바사아자", false, "가나다라마바사아자차카타파하가나다라마바",
         "가나다라마바사아자차카타파하가나다라마바"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        click_ed("load");
        click_ed("l:card:1");
        click_ed("l:rename");
        ASSERT_TRUE(ed->renaming);
        ASSERT_TRUE(ed->name_field->visible());
        EXPECT_TRUE(ed->name_field->has_focus());
        EXPECT_TRUE(ed->name_field->core().has_selection());
        // Typing replaces the selected old name.
        tree->inject(InputEvent::text_input(c.typed));
        frame();
        if (c.by_enter) key(Key::ENTER);
        else click_ed("r:ok");
        EXPECT_FALSE(ed->renaming);
        EXPECT_FALSE(ed->name_field->visible());
        EXPECT_EQ(ed->store->items[1].name, c.stored);
        EXPECT_EQ(LayoutStore(game->layout_store_path).items[1].name, c.stored);
        EXPECT_EQ(ed->cur_name, c.cur);
        click_ed("l:close");
    }
    // Renaming a layout that does not bear the current name leaves the name alone.
    click_ed("load");
    click_ed("l:card:0");
    click_ed("l:rename");
    tree->inject(InputEvent::text_input("다른"));
    click_ed("r:ok");
    EXPECT_EQ(ed->store->items[0].name, "다른");
    EXPECT_EQ(ed->cur_name, "가나다라마바사아자차카타파하가나다라마바");
}

TEST_F(PlaceScene, BackChainClosesOneLayerAtATime) {
    open(layouts_file(2));
    const auto before = positions();
    drag_to(2, {0.2, 0.3});
    click_ed("load");
    click_ed("l:rename");
    ASSERT_TRUE(ed->renaming);
    game->on_back();
    EXPECT_FALSE(ed->renaming);
    EXPECT_TRUE(ed->list_open);
    click_ed("l:delete");
    key(Key::ESCAPE);  // the desktop back key
    EXPECT_FALSE(ed->confirm_delete);
    EXPECT_TRUE(ed->list_open);
    game->on_back();
    EXPECT_FALSE(ed->list_open);
    ASSERT_NE(game->place_editor, nullptr);
    game->on_back();
    EXPECT_EQ(game->place_editor, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(positions()[i].x, before[i].x);
        EXPECT_EQ(positions()[i].y, before[i].y);
    }
    EXPECT_FALSE(game->placed.has_value());
}

TEST_F(PlaceScene, PlayKeepsTheLayoutAndOneUndoGoesBackToBeforeTheEditor) {
    open({}, {"--lesson", "--view=cue"});
    const auto before = positions();
    EXPECT_EQ(game->view_setting, GameMain::FIXED);
    drag_to(2, {0.2, 0.3});
    drag_to(0, {-0.3, -0.2});
    click_ed("cue:1");
    click_ed("save");
    const auto edited = positions();
    click_ed("play");
    frame(2);
    EXPECT_EQ(game->place_editor, nullptr);
    EXPECT_EQ(game->view_setting, GameMain::AUTO);
    ASSERT_TRUE(game->placed.has_value());
    EXPECT_EQ(game->placed->name, "내 배치 1");
    EXPECT_EQ(game->placed->cue, 1);
    EXPECT_EQ(game->cue_id(), 1);
    EXPECT_EQ(positions()[2].x, edited[2].x);
    EXPECT_FALSE(game->is_break_shot());
    EXPECT_FALSE(game->input_locked());
    ASSERT_TRUE(game->can_undo());
    game->undo_shot();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(positions()[i].x, before[i].x);
        EXPECT_EQ(positions()[i].y, before[i].y);
    }
    EXPECT_EQ(game->cue_id(), 0);
    // The next opening starts with the placed layout's name.
    click_button("place");
    auto* again = dynamic_cast<BallPlaceEditor*>(game->place_editor);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cur_name, "내 배치 1");
}

TEST_F(PlaceScene, ListButtonsNeverOverlap) {
    open(layouts_file(9));
    click_ed("load");
    std::vector<std::pair<std::string, Rect2f>> list;
    for (const auto& b : ed->buttons())
        if (b.first.rfind("l:", 0) == 0) list.push_back(b);
    ASSERT_GE(list.size(), 12u);  // cross, 8 cards, two arrows, three actions
    for (size_t a = 0; a < list.size(); ++a) {
        EXPECT_TRUE(ed->list_box().encloses(list[a].second)) << list[a].first;
        for (size_t b = a + 1; b < list.size(); ++b)
            EXPECT_FALSE(list[a].second.intersects(list[b].second))
                << list[a].first << " / " << list[b].first;
    }
}

TEST_F(PlaceScene, AFailedWriteIsNotShownAsSaved) {
    // The layouts file's folder is a plain file, so nothing can be written there.
    dir->write("blocker", "x");
    start({"--lesson"});
    game->layout_store_path = dir->file("blocker") + "/lesson_layouts.json";
    click_button("place");
    ed = dynamic_cast<BallPlaceEditor*>(game->place_editor);
    ASSERT_NE(ed, nullptr);
    frame(2);
    EXPECT_FALSE(ed->save_current());
    EXPECT_EQ(game->hud->band_kind, "warn");
    EXPECT_EQ(band().find("저장했어요"), std::string::npos);
    // The layout stays in the list for this opening, and the table keeps its name.
    EXPECT_EQ(ed->store->count(), 1);
    EXPECT_EQ(ed->cur_name, "내 배치 1");
}
