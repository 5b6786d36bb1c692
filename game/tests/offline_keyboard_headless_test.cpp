// The keyboard in the game screen's dialogs on the real game scene: a keyboard-only player starts every
// offline game from the first screen, quits from its menu, leaves a match through the exit confirmation,
// goes on from the result panel and steps the settings panel, while the table keys stay as they are.
#include <functional>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "game/hud/hud.h"
#include "game/panels/pad_input.h"
#include "game/panels/settings_panel.h"
#include "game/testing/offline_fixture.h"
#include "ui/app_colors.h"

namespace {
struct Press {
    int key;
    int mods;
};
constexpr int SHIFT = KeyMod::SHIFT;
}  // namespace

class KeyboardScene : public OfflineScene {
protected:
    PadInput* pad() const { return game->pad; }
    void keys(const std::vector<Press>& ks) {
        for (const Press& p : ks) {
            tree->inject(InputEvent::key_event(p.key, true, p.mods));
            tree->inject(InputEvent::key_event(p.key, false, p.mods));
            frame();
        }
    }
    std::string focused_row() const {
        const std::string c = pad()->key_ctx();
        const auto rows = pad()->_rows(c);
        if (rows.empty()) return "";
        return rows[static_cast<size_t>(std::clamp(pad()->focus, 0, static_cast<int>(rows.size()) - 1))];
    }
    void begin(const std::vector<std::string>& args) {
        start(args);
        ASSERT_TRUE(run_until([&] { return game->pad != nullptr; }, 10));
        frame(2);
    }
    // What the layer draws now.
    const RecordingCanvas& drawn() {
        _canvas.clear();
        _canvas.begin_frame(tree->canvas_size());
        pad()->draw(_canvas);
        return _canvas;
    }
    // The box of the dialog hint bar as drawn, empty when none is drawn.
    Rect2f hint_bar() {
        const RecordingCanvas& c = drawn();
        const DrawCommand* t = c.find_text("방향키 고르기 · Enter 선택 · Esc 뒤로");
        if (!t) return {};
        const Vec2f p = t->canvas_bounds().center();
        for (const DrawCommand* b : c.of(DrawOp::BOX))
            if (b->box.fill.a > 0 && b->rect.has_point(p)) return b->rect;
        return {};
    }
    // The focus frame as drawn: the light outline around the focused control, empty when none is drawn.
    Rect2f focus_frame(Color* colour = nullptr) {
        const RecordingCanvas& c = drawn();
        for (const DrawCommand* b : c.of(DrawOp::BOX))
            if (b->box.fill.a == 0 && b->box.border_width > 0 && b->box.border.r > 0.5f) {
                if (colour) *colour = b->box.border;
                return b->rect;
            }
        return {};
    }
    // Ends the match of the current mode at once, as the last shot of a match would.
    void finish_match() {
        game->match_state.scores = {5, 0};
        game->match_state.innings = {3, 3};
        game->match_state.over = true;
        game->state = GameMain::OVER;
        frame(2);
    }

private:
    RecordingCanvas _canvas;
};

TEST_F(KeyboardScene, EveryOfflineGameStartsFromTheFirstScreenByKeys) {
    struct Case {
        const char* name;
        std::vector<Press> keys;
        bool vs_ai, lesson, human_white;
    };
    const std::vector<Case> cases{
        {"down to solo, Enter", {{Key::DOWN, 0}, {Key::ENTER, 0}}, false, false, true},
        {"the yellow ball, Tab to solo, keypad Enter",
         {{Key::RIGHT, 0}, {Key::TAB, 0}, {Key::KP_ENTER, 0}},
         false,
         false,
         false},
        {"down to the lesson, Space",
         {{Key::DOWN, 0}, {Key::DOWN, 0}, {Key::DOWN, 0}, {Key::SPACE, 0}},
         false,
         true,
         true},
        // The set-up page of a match against zu keeps the focus index (its third row), one down is the start.
        {"zu's page, then its start",
         {{Key::DOWN, 0}, {Key::DOWN, 0}, {Key::ENTER, 0}, {Key::DOWN, 0}, {Key::ENTER, 0}},
         true,
         false,
         true},
        {"up at the top stays, right steps past the cards",
         {{Key::UP, 0}, {Key::LEFT, 0}, {Key::DOWN, 0}, {Key::RIGHT, 0}, {Key::LEFT, 0}, {Key::ENTER, 0}},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file(AiPlayer::SETTINGS_FILE));  // the last case's choice of ball
        begin({});
        ASSERT_TRUE(ai()->dialog_open);
        keys(c.keys);
        frame(3);
        EXPECT_FALSE(ai()->dialog_open);
        EXPECT_EQ(ai()->vs_ai, c.vs_ai);
        EXPECT_EQ(game->is_lesson(), c.lesson);
        EXPECT_EQ(ai()->human_white, c.human_white);
        stop();
    }
}

TEST_F(KeyboardScene, TheFirstScreenMenuQuitsByKeysAndShowsTheFocus) {
    begin({});
    RecordingCanvas canvas;
    auto drawn = [&] {
        canvas.clear();
        canvas.begin_frame(tree->canvas_size());
        pad()->draw(canvas);
        return !canvas.commands().empty();
    };
    EXPECT_FALSE(drawn()) << "no frame before a key stepped through the dialog";
    // Shift+Tab from the ball pair goes round to ☰; Enter opens the menu, its first entry focused.
    keys({{Key::TAB, SHIFT}});
    EXPECT_EQ(focused_row(), "menu");
    EXPECT_TRUE(drawn());
    keys({{Key::ENTER, 0}});
    ASSERT_TRUE(panel()->menu_open());
    frame(2);
    EXPECT_EQ(focused_row(), "m_settings");
    keys({{Key::UP, 0}, {Key::DOWN, 0}, {Key::DOWN, 0}});
    EXPECT_EQ(focused_row(), "m_quit");
    keys({{Key::SPACE, 0}});
    ASSERT_TRUE(panel()->quit_confirm);
    frame(2);
    EXPECT_EQ(focused_row(), "qno");
    // The confirmation ignores presses in its first 350 ms; "아니오" closes it.
    keys({{Key::RIGHT, 0}, {Key::ENTER, 0}});
    EXPECT_TRUE(panel()->quit_confirm);
    EXPECT_FALSE(tree->quit_requested());
    frame(25);
    keys({{Key::LEFT, 0}, {Key::ENTER, 0}});
    EXPECT_FALSE(panel()->quit_confirm);
    EXPECT_FALSE(tree->quit_requested());
    // Back on the title page with the focus on its first row; the same way again, and "예, 끄기" quits.
    frame(2);
    EXPECT_EQ(focused_row(), "pair");
    keys({{Key::TAB, SHIFT}, {Key::ENTER, 0}});
    frame(2);
    keys({{Key::DOWN, 0}, {Key::DOWN, 0}, {Key::ENTER, 0}});
    ASSERT_TRUE(panel()->quit_confirm);
    frame(25);
    keys({{Key::RIGHT, 0}, {Key::ENTER, 0}});
    EXPECT_TRUE(tree->quit_requested());
}

TEST_F(KeyboardScene, AMatchIsLeftThroughTheExitConfirmationByKeys) {
    begin({"--vs=solo"});
    ASSERT_FALSE(ai()->dialog_open);
    // Escape opens the confirmation with "아니오" focused: Enter keeps playing.
    keys({{Key::ESCAPE, 0}});
    ASSERT_TRUE(game->hud->exit_confirm);
    EXPECT_EQ(game->hud->exit_focus, 0);
    keys({{Key::ENTER, 0}});
    EXPECT_FALSE(game->hud->exit_confirm);
    EXPECT_FALSE(ai()->dialog_open);
    // The table keys are the table's again.
    const double aim = game->input.aim_deg, power = game->input.power;
    keys({{Key::LEFT, 0}, {Key::UP, 0}});
    EXPECT_NE(game->input.aim_deg, aim);
    EXPECT_GT(game->input.power, power);
    // Tab and the arrows move between the two buttons; "예, 나가기" leaves for the first screen.
    keys({{Key::ESCAPE, 0}, {Key::TAB, 0}});
    EXPECT_EQ(game->hud->exit_focus, 1);
    keys({{Key::LEFT, 0}, {Key::RIGHT, 0}});
    EXPECT_EQ(game->hud->exit_focus, 1);
    keys({{Key::SPACE, 0}});
    EXPECT_FALSE(game->hud->exit_confirm);
    EXPECT_TRUE(ai()->dialog_open);
}

TEST_F(KeyboardScene, TheResultPanelGoesOnByKeys) {
    begin({"--vs=solo", "--target=5"});
    finish_match();
    ASSERT_TRUE(panel()->result_shows());
    EXPECT_EQ(pad()->key_ctx(), "result");
    // "다시 하기" first: Enter starts the next match.
    keys({{Key::ENTER, 0}});
    frame(2);
    EXPECT_FALSE(game->match_state.over);
    EXPECT_EQ(game->state, GameMain::AIM);
    EXPECT_FALSE(ai()->dialog_open);
    finish_match();
    keys({{Key::TAB, 0}});
    EXPECT_EQ(focused_row(), "r_home");
    keys({{Key::SPACE, 0}});
    EXPECT_TRUE(ai()->dialog_open);
    EXPECT_EQ(panel()->page, "title");
}

TEST_F(KeyboardScene, TheHudMenuAndTheSettingsPanelByKeys) {
    begin({"--vs=solo"});
    game->hud->open_menu();
    frame(2);
    ASSERT_EQ(pad()->key_ctx(), "menu");
    keys({{Key::DOWN, 0}});
    EXPECT_EQ(focused_row(), "m:settings");
    keys({{Key::ENTER, 0}});
    frame(2);
    SettingsPanel* sp = game->settings_panel;
    ASSERT_TRUE(sp->is_visible_in_tree());
    EXPECT_FALSE(game->hud->menu_open);
    // The panel's own focus: the cloth row's ◀ first; ▶ beside it, Enter presses it.
    auto row = [&](const std::string& label) -> SettingsPanel::Row& {
        for (auto& r : sp->_rows)
            if (r.label == label) return r;
        ADD_FAILURE() << label;
        return sp->_rows.front();
    };
    EXPECT_EQ(tree->focus_owner(), row("천 속도").btns[0]);
    keys({{Key::RIGHT, 0}});
    EXPECT_EQ(tree->focus_owner(), row("천 속도").btns[1]);
    const int cloth = game->cloth_level;
    keys({{Key::ENTER, 0}});
    EXPECT_EQ(game->cloth_level, std::min(cloth + 1, 2));
    // With the focus gone from the panel (its rows rebuilt, or a press elsewhere), a key brings it back to
    // the tab's first control instead of doing nothing.
    tree->set_focus(nullptr);
    keys({{Key::DOWN, 0}});
    EXPECT_EQ(tree->focus_owner(), row("천 속도").btns[0]);
    tree->set_focus(nullptr);
    keys({{Key::TAB, 0}});
    EXPECT_EQ(tree->focus_owner(), row("천 속도").btns[0]);
    // The table behind the panel gets none of these keys; Escape closes the panel.
    EXPECT_EQ(game->state, GameMain::AIM);
    keys({{Key::ESCAPE, 0}});
    EXPECT_FALSE(sp->visible());
}

TEST_F(KeyboardScene, TheHintBarLeavesEveryControlFree) {
    // Each dialog that the keys step through, with the controls that still take presses around it.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> open;
    };
    const std::vector<Case> cases{
        {"the HUD menu", {"--vs=solo"}, [&] { game->hud->open_menu(); }},
        {"the exit confirmation",
         {"--vs=solo"},
         [&] {
             keys({{Key::ESCAPE, 0}});
         }},
        {"the result panel", {"--vs=solo", "--target=5"}, [&] { finish_match(); }},
        {"the suggestion panel", {"--lesson"}, [&] { game->start_suggest(); }},
        {"the first screen", {}, [] {}},
        {"zu's set-up page",
         {},
         [&] {
             keys({{Key::DOWN, 0}, {Key::DOWN, 0}, {Key::ENTER, 0}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.args);
        c.open();
        frame(3);
        keys({{Key::TAB, 0}, {Key::TAB, SHIFT}});  // the focus shows, where it was
        const Rect2f bar = hint_bar();
        ASSERT_GT(bar.w, 0) << "no hint drawn";
        std::vector<std::pair<std::string, Rect2f>> live;
        if (ai()->dialog_open) {
            for (const auto& [id, r] : panel()->_rects) live.push_back({id, r});
        } else {
            for (const std::string& id : game->hud->visible_ids())
                live.push_back({id, game->hud->button_rect(id)});
            live.push_back({"the bottom row", game->hud->row_rect});
            live.push_back({"the companion's face", game->hud->daruv_rect});
            if (panel()->result_shows()) live.push_back({"the result panel", panel()->_rects.at("res")});
            if (game->hud->suggest_open) live.push_back({"the suggestion panel", game->hud->suggest_rect});
        }
        for (const auto& [id, r] : live)
            EXPECT_FALSE(r.w > 0 && r.h > 0 && bar.intersects(r)) << "over " << id;
        EXPECT_TRUE(Rect2f({0, 0}, tree->canvas_size()).encloses(bar));
        stop();
    }
}

TEST_F(KeyboardScene, BackOnTheFirstScreenTheFocusHasALookOfItsOwn) {
    begin({"--vs=solo", "--target=5"});
    finish_match();
    keys({{Key::TAB, 0}, {Key::ENTER, 0}});
    frame(3);
    ASSERT_TRUE(ai()->dialog_open);
    ASSERT_EQ(focused_row(), "pair");
    // The first arrow shows the focus: on the chosen ball's button, whose selection is a gold ring with
    // a gold glow, the focus frame is a light line clear of that ring, not another gold one.
    keys({{Key::UP, 0}});
    Color colour;
    const Rect2f white = panel()->_rects.at("white");
    const Rect2f f = focus_frame(&colour);
    ASSERT_GT(f.w, 0) << "no focus frame";
    EXPECT_TRUE(f.encloses(white));
    EXPECT_GE(white.x - f.x, 6.0f) << "on the selection's gold ring";
    EXPECT_FALSE(colour.r == AppColors::GOLD.r && colour.g == AppColors::GOLD.g &&
                 colour.b == AppColors::GOLD.b);
    EXPECT_GT(colour.b, 0.8f) << "a light line reads on the gold glow and on the orange action button";
    // Down moves it to the solo card's button.
    keys({{Key::DOWN, 0}});
    EXPECT_TRUE(focus_frame().encloses(panel()->_rects.at("solo")));
}
