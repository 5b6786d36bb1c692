// Pictures of an online match drawn through the OpenGL canvas: a match in progress with the shot clock
// and two lines of match chat, and the result window at the end. Every text drawn has its glyphs, and
// the overlays are where their rectangles say. Set CAROM_TEST_PNG_DIR to keep the pictures.
#include <cstdlib>

#include "engine/font.h"
#include "engine/image.h"
#include "engine/testing/picture.h"
#include "game/hud/hud.h"
#include "online/match_chat.h"
#include "online/online_match_panel.h"
#include "online/tests/script_fixture.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"

using engine_testing::colour_dist;
using engine_testing::pixel_at;

using namespace online_testing;

namespace {

class MatchPicture : public MatchScene {
protected:
    void SetUp() override {
        MatchScene::SetUp();
        gl = true;
    }
    Image shot(const std::string& name) {
        frame(2);
        return engine_testing::keep_picture(*platform, name);
    }
};

}  // namespace

TEST_F(MatchPicture, AMatchInProgressWithTheShotClockAndTwoChatLines) {
    start(snapshot(40, 0, 3, names_state("앨리스", "밥돌이"), rack(), V{{"shot_time", 40}, {"chat", true}}),
          [](OnlineMatchDriver& d) { d.my_nick = "앨리스"; });
    frame(60);
    server->say(V{{"t", "chat"}, {"scope", "room"}, {"from", "밥돌이"}, {"text", "잘 부탁해요!"}});
    server->say(V{{"t", "chat"}, {"scope", "room"}, {"from", "앨리스"}, {"text", "저도요, 좋은 경기 해요"}});
    MatchChat* mc = drv->chat_overlay();
    ASSERT_TRUE(mc);
    ASSERT_TRUE(run_until([&] { return mc->lines().size() == 2; }, 600));
    frame(3);
    ASSERT_TRUE(game->hud->clock_shown());
    const Image img = shot("online_match_chat_clock");
    ASSERT_FALSE(img.empty());
    auto f = AppFonts::body();
    for (const auto& l : mc->lines()) EXPECT_TRUE(f->missing(l.text).empty()) << l.text;
    // The input strip and the lines lie over the table, and the strip is the chat's colour, not the cloth's.
    const Rect2f strip = mc->input_rect();
    ASSERT_GT(strip.w, 0.0f);
    EXPECT_LT(colour_dist(pixel_at(img, {strip.x + strip.w * 0.6f, strip.y + 6}), AppColors::SURFACE), 0.25f);
    EXPECT_EQ(mc->shown_lines().size(), 2u);
    EXPECT_TRUE(strip.intersects(mc->win_rect()));
}

TEST_F(MatchPicture, TheResultWindowAtTheEnd) {
    MatchState st = names_state("앨리스", "밥돌이");
    st.scores = {10, 7};
    st.innings = {12, 12};
    st.high_run = {4, 3};
    st.over = true;
    start(snapshot(41, 0, 30, st, rack(), V{{"shot_time", 40}}));
    say(V{{"t", "match_end"}, {"match", 41}, {"winner", 0}, {"state", V{{"over", true}}}},
        [&] { return game->state == GameMain::OVER; });
    frame(3);
    const Image img = shot("online_result_window");
    ASSERT_FALSE(img.empty());
    const auto& r = drv->panel()->rects();
    ASSERT_TRUE(r.count("win"));
    const Rect2f win = r.at("win");
    // Inside the window: its own colour; its gold border for a win.
    EXPECT_LT(colour_dist(pixel_at(img, {win.x + 40, win.center().y}), AppColors::SURFACE), 0.2f);
    EXPECT_LT(colour_dist(pixel_at(img, {win.center().x, win.y + 1}), AppColors::GOLD), 0.35f);
    EXPECT_EQ(drv->result_info().won, 1);
}
