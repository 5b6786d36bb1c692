// The companion corner on the real game scene: the face and the bubble in their HUD slots, hidden
// under a modal, the comment after a finished shot, the offline quick questions answered by the
// corner's own search, the band for an AI opponent, and the bubble switch stored in online.cfg.
#include <gtest/gtest.h>

#include <chrono>

#include "ai/ai_players.h"
#include "ai/daruv_lines.h"
#include "engine/core/config_file.h"
#include "engine/font.h"
#include "engine/testing/headless_platform.h"
#include "engine/widgets/button.h"
#include "game/offline/ai_player.h"
#include "game/panels/daruv_panel.h"
#include "game/panels/settings_panel.h"
#include "game/testing/game_fixture.h"
#include "net/online_client.h"
#include "ui/app_fonts.h"

namespace {

class NullClient : public OnlineClient {
public:
    bool send(const Json::Value&) override { return true; }
    void close() override {}
};

class SnapDriver : public OnlineDriver {
public:
    NullClient net;
    SnapDriver() { client = &net; }
    void attach(GameMain* game) override {
        game->undo_on = false;
        game->set_suggest_enabled(false);
    }
    void on_fire() override {}
    std::optional<ShotResult> take_result() override { return std::nullopt; }
    void sync_state() override {}
    std::string over_text() const override { return ""; }
    bool locks_input() const override { return false; }
    void resign() override {}
    void leave() override {}
};

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace

class DaruvScene : public GameScene {
protected:
    DaruvPanel* dp() const { return game->_daruv_panel; }
    // Runs frames until the corner's advice search has finished and been read.
    bool wait_answer() {
        return run_until([&] { return !dp()->worker_running(); }, 200000);
    }
};

TEST_F(DaruvScene, FaceAndBubbleSitInTheirHudSlotsAndHideUnderAModal) {
    start({"--practice=0", "--speed=4"});
    ASSERT_NE(dp(), nullptr);
    EXPECT_EQ(dp()->index(), game->hud->index() + 1);  // drawn right above the HUD
    EXPECT_TRUE(dp()->face_shown());
    const Rect2f slot = game->hud->daruv_rect;
    EXPECT_EQ(dp()->face_rect().x, slot.x);
    EXPECT_EQ(dp()->face_rect().y, slot.y);
    EXPECT_EQ(dp()->face_rect().w, slot.w);
    // A press on the face opens the popup; another closes it.
    click(slot.center());
    EXPECT_TRUE(dp()->popup_open());
    const Rect2f pr = dp()->popup_rect();
    EXPECT_FLOAT_EQ(pr.w, 1100);
    EXPECT_FLOAT_EQ(pr.h, 700);
    EXPECT_GE(pr.y, 16);
    EXPECT_NEAR(pr.center().x, game->hud->table_area.center().x, 0.5);
    // With a match chat's input strip at the top, the popup starts below the strip, and it still ends
    // above the bottom row although the table area (on which it is centred) starts lower.
    game->hud->chat_mode = true;
    frame();
    frame();
    const Rect2f strip = game->hud->chat_input_rect;
    ASSERT_GT(strip.h, 0);
    ASSERT_LT(pr.y, strip.y + strip.h) << "the strip would cover the popup's head";
    EXPECT_GE(dp()->popup_rect().y, strip.y + strip.h);
    EXPECT_LE(dp()->popup_rect().y + dp()->popup_rect().h, game->hud->row_rect.y - 16);
    EXPECT_GE(dp()->popup_rect().y + dp()->popup_rect().h, pr.y + pr.h);
    EXPECT_LT(pr.y + pr.h, game->hud->row_rect.y - 16) << "without the strip the bottom row is clear anyway";
    game->hud->chat_mode = false;
    frame();
    frame();
    EXPECT_FLOAT_EQ(dp()->popup_rect().y, pr.y);
    dp()->toggle();
    EXPECT_FALSE(dp()->popup_open());

    // Solo play: after a shot zu comments without addressing anyone, once the next aim starts.
    game->input.set_power(0.3);
    fire_and_wait();
    frame();
    ASSERT_TRUE(dp()->bubble_shown());
    EXPECT_TRUE(starts_with(dp()->bubble_full(), "zu(AI) · ")) << dp()->bubble_full();
    EXPECT_EQ(dp()->bubble_full().find(" 님, "), std::string::npos);
    EXPECT_EQ(dp()->pick(), 1);
    ASSERT_TRUE(dp()->last_shot().contains("verdict"));
    EXPECT_FALSE(Json::boolean(dp()->last_shot(), "mine", true));
    const Rect2f bs = game->hud->daruv_bubble_rect;
    EXPECT_FLOAT_EQ(dp()->bubble_rect().x, bs.x);
    EXPECT_GE(dp()->bubble_rect().w, 200);
    EXPECT_NEAR(dp()->bubble_rect().center().y, bs.center().y, 0.5);
    EXPECT_LE(dp()->bubble_rect().h, std::max(48.0f, std::min(bs.h, 104.0f)));

    // The HUD menu is a modal: face and bubble go.
    game->hud->open_menu();
    frame();
    EXPECT_FALSE(dp()->face_shown());
    EXPECT_FALSE(dp()->bubble_shown());
    game->hud->close_menu();
    frame();
    EXPECT_TRUE(dp()->face_shown());
}

TEST_F(DaruvScene, BubbleShowsThreeSecondsThenFades) {
    start({});
    dp()->companion_line("테스트 한 줄");
    EXPECT_EQ(dp()->bubble_full(), "zu(AI) · 테스트 한 줄");
    frame(180);  // 3.0 s at full strength
    EXPECT_TRUE(dp()->bubble_shown());
    EXPECT_FLOAT_EQ(dp()->bubble_alpha(), 1.0f);
    frame(18);
    EXPECT_TRUE(dp()->bubble_shown());
    EXPECT_LT(dp()->bubble_alpha(), 1.0f);
    frame(20);
    EXPECT_FALSE(dp()->bubble_shown());
}

TEST_F(DaruvScene, QuickQuestionsAreAnsweredOfflineByTheCornersOwnSearch) {
    start({});
    dp()->toggle();
    ASSERT_TRUE(dp()->popup_open());
    ChatBox* box = dp()->box;
    // No shot yet: the last-shot question has nothing to talk about.
    box->_ask_quick(DaruvLines::LAST_SHOT);
    EXPECT_EQ(box->rows().back().text, DaruvLines::NO_INFO);
    box->_ask_quick(DaruvLines::LAYOUT);
    EXPECT_TRUE(dp()->worker_running());
    EXPECT_TRUE(box->waiting());
    frame();
    EXPECT_TRUE(dp()->glowing());
    // A second question meanwhile starts no second search.
    box->_ask_quick(DaruvLines::POWER);
    // The notice goes in before the waiting row, which stays last.
    ASSERT_GE(box->rows().size(), 2u);
    EXPECT_EQ(box->rows().back().kind, "wait");
    EXPECT_EQ(box->rows()[box->rows().size() - 2].text, DaruvPanel::THINKING_LINE);
    EXPECT_EQ(box->rows()[box->rows().size() - 2].kind, "sys");
    ASSERT_TRUE(wait_answer());
    const std::string ans = box->rows().back().text;
    EXPECT_TRUE(starts_with(ans, "내가 보기엔") || starts_with(ans, "상대라도")) << ans;
    EXPECT_FALSE(box->waiting());
    // With the popup open the answer stays in the box: no bubble.
    EXPECT_FALSE(dp()->bubble_shown());
    frame();
    EXPECT_FALSE(dp()->glowing());
    int answers = 0;
    for (const auto& l : box->rows()) answers += l.kind == "daruv";
    EXPECT_EQ(answers, 2);  // the NO_INFO line and the layout answer; the power question went unanswered
}

TEST_F(DaruvScene, WithBubblesOffTheFaceStillGlowsButNoBubbleOrDotsShow) {
    dir->write("online.cfg", "[daruv]\nhide_bubbles = true\n");
    start({});
    ASSERT_TRUE(dp()->hide_bubbles);
    dp()->box->_ask_quick(DaruvLines::TIP);  // asked with the popup closed
    frame();
    EXPECT_TRUE(dp()->glowing());
    EXPECT_FALSE(dp()->dots_shown());
    ASSERT_TRUE(wait_answer());
    frame();
    EXPECT_FALSE(dp()->bubble_shown());
    EXPECT_TRUE(starts_with(dp()->box->rows().back().text, "내가 친다면"));
}

TEST_F(DaruvScene, BubbleSwitchIsStoredInTheOnlineFileKeepingOtherKeys) {
    dir->write("online.cfg", "[owner]\noperator = true\n[online]\nserver = \"wss://example.test\"\n");
    start({});
    ASSERT_FALSE(dp()->hide_bubbles);
    dp()->_toggle_hide();
    EXPECT_TRUE(dp()->hide_bubbles);
    ConfigFile f;
    ASSERT_TRUE(f.load(dir->file("online.cfg")));
    EXPECT_TRUE(f.get_bool("daruv", "hide_bubbles", false));
    EXPECT_TRUE(f.get_bool("owner", "operator", false));
    EXPECT_EQ(f.get_string("online", "server", ""), "wss://example.test");
    dp()->_toggle_hide();
    ASSERT_TRUE(f.load(dir->file("online.cfg")));
    EXPECT_FALSE(f.get_bool("daruv", "hide_bubbles", true));
    // Switched back on, lines show as bubbles again.
    dp()->companion_line("보여요");
    EXPECT_TRUE(dp()->bubble_shown());
}

TEST_F(DaruvScene, ABubbleSwitchThatCannotBeStoredSaysSoInThePopup) {
    std::filesystem::create_directories(dir->file("online.cfg") + "/x");
    start({});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dp()->_toggle_hide());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dp()->hide_bubbles) << "the choice holds for this run";
    ASSERT_FALSE(dp()->box->rows().empty());
    EXPECT_EQ(dp()->box->rows().back().text, DaruvPanel::SAVE_FAILED_TEXT);
    EXPECT_EQ(dp()->box->rows().back().kind, "sys");
    EXPECT_NE(out.find("online.cfg 저장 실패"), std::string::npos) << out;
}

TEST_F(DaruvScene, LongLineWithoutSpacesIsCutToTwentyCharacters) {
    start({});
    auto f = AppFonts::body();
    ASSERT_TRUE(f);
    const std::string word(200, 'x');
    const std::string cut = DaruvPanel::fit_text(*f, word, 200, 1);
    EXPECT_EQ(cut, std::string(20, 'x') + "…");
    const std::string spaced =
        "가나다 라마바 사아자 차카타 파하 가나다 라마바 사아자 차카타 파하 가나다 라마바";
    const std::string fitted = DaruvPanel::fit_text(*f, AppFonts::keep_all(spaced), 300, 1);
    EXPECT_TRUE(fitted.size() > 4 && fitted.substr(fitted.size() - 4) == " …") << fitted;
    EXPECT_EQ(DaruvPanel::fit_text(*f, "짧아요", 300, 2), "짧아요");
}

class DaruvOnline : public GameScene {
protected:
    void start_with(const Json::Value& snap, const std::function<void(SnapDriver&)>& setup = {}) {
        platform = engine_testing::start_headless(false);
        ASSERT_TRUE(platform != nullptr);
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto d = std::make_unique<SnapDriver>();
        d->snap = snap;
        if (setup) setup(*d);
        auto scene = GameMain::make_scene(Args::from({"--vs=solo"}), std::move(d));
        game = scene.get();
        tree->set_current_scene(std::move(scene));
        ASSERT_TRUE(run_to_state(GameMain::AIM, 600));
        frame(2);
    }
};

TEST_F(DaruvOnline, AnAiOpponentIsAnnouncedOnTheBandAndWornOnTheFace) {
    struct Case {
        Json::Value snap;
        std::string opponent;
        std::string band;
    };
    const std::vector<Case> cases{
        {{{"vs_ai", true}, {"ai_id", "dia"}}, "dia", "다이아(AI)와 경기 · 실력 쉬움"},
        {{{"vs_ai", true}, {"ai_id", "qman"}}, "qman", "큐맨(AI)과 경기 · 실력 어려움"},
        {{{"vs_ai", false}, {"ai_id", "dia"}}, "", ""},
        {{{"vs_ai", true}, {"ai_id", "nobody"}}, "nobody", ""},
    };
    for (const Case& c : cases) {
        start_with(c.snap);
        DaruvPanel* p = game->_daruv_panel;
        EXPECT_EQ(p->opponent_ai(), c.opponent);
        if (c.band.empty()) {
            EXPECT_NE(game->hud->band_kind, "daruv") << game->hud->band_text;
        } else {
            EXPECT_EQ(game->hud->band_text, c.band);
            EXPECT_EQ(game->hud->band_kind, "daruv");
            EXPECT_GT(game->hud->band_t, 2.5);
            EXPECT_EQ(p->face_hover, AiPlayers::name_of(c.opponent));
            auto* face = p->find<Widget>("DaruvFace", false);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->tooltip(), p->face_hover);
        }
        stop();
    }
}

TEST_F(DaruvScene, AgainstZuItsOwnShotIsFirstPersonAndThePlayerIsNotCalledByTheirOwnName) {
    start({"--vs=ai", "--practice=0", "--speed=4"});
    ASSERT_TRUE(game->ai->vs_ai);
    ASSERT_FALSE(game->ai->is_ai_turn());
    const std::string me = game->match_state.player_names[static_cast<size_t>(game->match_state.current)];
    game->input.set_power(0.02);  // too soft to reach anything: a miss, and zu's turn
    fire_and_wait();
    frame();
    ASSERT_TRUE(dp()->bubble_shown());
    EXPECT_FALSE(Json::boolean(dp()->last_shot(), "mine", true));
    // The player's name in the match is "나": zu speaks to them without a name or an honorific.
    EXPECT_EQ(me, "나");
    EXPECT_TRUE(starts_with(dp()->bubble_full(), "zu(AI) · ")) << dp()->bubble_full();
    EXPECT_EQ(dp()->bubble_full().find("님"), std::string::npos) << dp()->bubble_full();
    EXPECT_EQ(dp()->bubble_full().find(", "), std::string::npos) << dp()->bubble_full();
    // zu plays its turn through the same shot road; its comment speaks of its own shot.
    ASSERT_TRUE(game->ai->is_ai_turn());
    const int pick_before = dp()->pick();
    ASSERT_TRUE(run_until([&] { return dp()->pick() > pick_before; }, 200000));
    frame();
    EXPECT_TRUE(Json::boolean(dp()->last_shot(), "mine", false));
    EXPECT_EQ(dp()->bubble_full().find(", "), std::string::npos) << dp()->bubble_full();
}

TEST_F(DaruvScene, LinesDuringAShotWaitForTheNextAim) {
    start({"--practice=0", "--speed=4"});
    game->input.set_power(0.3);
    click_button("fire");
    ASSERT_TRUE(run_to_state(GameMain::ROLL));
    dp()->companion_line("하나");
    dp()->companion_line("둘");
    EXPECT_EQ(dp()->pending().size(), 2u);
    EXPECT_FALSE(dp()->bubble_shown());
    ASSERT_TRUE(run_to_state(GameMain::AIM));
    frame();
    EXPECT_TRUE(dp()->pending().empty());
    EXPECT_TRUE(dp()->bubble_shown());
}

TEST_F(DaruvScene, SettingsAndTheFirstScreenBlockTheCorner) {
    start({});
    dp()->toggle();
    game->open_settings();
    frame();
    EXPECT_FALSE(dp()->face_shown());
    EXPECT_FALSE(dp()->popup_open());
    game->settings_panel->hide();
    frame();
    EXPECT_TRUE(dp()->face_shown());
    game->ai->dialog_open = true;
    frame();
    EXPECT_FALSE(dp()->face_shown());
}

TEST_F(DaruvScene, LeavingWhileTheAdviceSearchRunsStopsAndJoinsIt) {
    start({});
    dp()->box->_ask_quick(DaruvLines::LAYOUT);
    ASSERT_TRUE(dp()->worker_running());
    const auto t0 = std::chrono::steady_clock::now();
    stop();  // frees the scene with the search still running
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 5.0);
}

TEST_F(DaruvOnline, ThePopupsChatBoxTakesTheMatchFromTheDriver) {
    struct Case {
        Json::Value snap;
        std::string nick;
        bool guest, op;
        std::string voice, login;
        bool chat_on;
    };
    const std::vector<Case> cases{
        {{{"vs_ai", false}, {"settings", {{"chat", false}}}}, "철수", false, true, "", "철수", false},
        {{{"vs_ai", true}, {"ai_id", "chalk"}}, "", true, false, "chalk", "chul01", true},
        {{{"vs_ai", false}, {"ai_id", "dia"}}, "영희", false, false, "", "영희", true},
    };
    for (const Case& c : cases) {
        start_with(c.snap, [&](SnapDriver& d) {
            d.my_nick = c.nick;
            d.guest = c.guest;
            d.is_operator = c.op;
            d.net.login = "chul01";
        });
        ChatBox* box = game->_daruv_panel->box;
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->compact);
        EXPECT_EQ(box->scope, "match");
        EXPECT_EQ(box->voice_id, c.voice);
        EXPECT_EQ(box->my_login, c.login);
        EXPECT_EQ(box->guest, c.guest);
        EXPECT_EQ(box->is_operator, c.op);
        EXPECT_EQ(box->chat_enabled, c.chat_on);
        EXPECT_FALSE(box->local_ask);
        EXPECT_EQ(game->_daruv_panel->chat_vs_ai(), Json::boolean(c.snap, "vs_ai", false));
        // The connection is down: a quick question gets the line for no information, no search runs.
        box->_ask_quick(DaruvLines::LAYOUT);
        EXPECT_FALSE(game->_daruv_panel->worker_running());
        ASSERT_FALSE(box->rows().empty());
        EXPECT_EQ(box->rows().back().text, DaruvLines::NO_INFO);
        stop();
    }
}

TEST_F(DaruvScene, OfflineThePopupsChatBoxAnswersLocallyAndKnowsAnAiMatch) {
    start({"--vs=ai"});
    ChatBox* box = dp()->box;
    EXPECT_TRUE(box->local_ask);
    EXPECT_EQ(box->scope, "");
    EXPECT_TRUE(dp()->chat_vs_ai());
    EXPECT_EQ(box->head_subtitle(), "AI 선수 · 이번 판 상대 · 실력 맞춤");
    // The box's close button closes the popup.
    dp()->toggle();
    ASSERT_TRUE(dp()->popup_open());
    frame(30);
    click(box->close_button()->global_rect().center());
    EXPECT_FALSE(dp()->popup_open());
}
