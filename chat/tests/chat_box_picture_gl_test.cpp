// The chat box drawn through the offscreen OpenGL canvas: the lobby box with a few rows (names in their
// colours, a notice, the companion's line and its waiting dots) and the compact box with zu's head and the
// quick questions. Set CAROM_TEST_PNG_DIR to keep the pictures.
#include <cstdlib>

#include "chat/tests/chat_fixture.h"
#include "engine/image.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/picture.h"
#include "engine/widgets/scroll_area.h"
#include "ui/app_colors.h"

using engine_testing::colour_dist;
using engine_testing::has_colour;

class ChatPicture : public ChatScene {
protected:
    void start_gl(const std::function<void(ChatBox&)>& setup, Rect2f rect) {
        gl = true;
        start(setup, rect);
        if (box) frame();
    }
    Image shot(const char* name) {
        frame(2);
        return engine_testing::keep_picture(*platform, name);
    }
};

TEST_F(ChatPicture, LobbyBoxWithAFewRows) {
    connect();
    start_gl(
        [](ChatBox& b) {
            b.my_login = "철수";
            b.scope = "lobby";
        },
        {1220, 120, 680, 720});
    if (!box) return;
    box->add_line("영희", "다들 안녕하세요! 오늘 3쿠션 연습하실 분 계세요?");
    box->add_line("[GM]민수", "[공지] 방 제목에 목표 점수를 써 주세요");
    box->add_line("철수", "저요, 10점 방 하나 만들게요", "me");
    box->add_line("", "zu는 지금 쉬는 중이에요", "sys");
    box->add_line("zu(AI)",
                  "빨간 공을 1/2 두께로 맞혀 쿠션 세 번 도는 길이 좋아요. 당점 상단 오른쪽, 힘 45%.",
                  "daruv");
    box->add_line("영희", "zu 말이 맞아요 ㅎㅎ");
    Image img = shot("chat_lobby");
    const Rect2f r = box->global_rect();
    // The panel: its border line and surface; names in gold and green, zu's name in pink.
    EXPECT_LT(
        colour_dist(img.pixel(static_cast<int>(r.x + 1), static_cast<int>(r.center().y)), AppColors::LINE),
        0.2f);
    EXPECT_LT(colour_dist(img.pixel(static_cast<int>(r.x + 40), static_cast<int>(r.y + r.h - 30)),
                          AppColors::SURFACE_2),
              0.25f)
        << "the input field";
    const Rect2f log = box->log_area()->global_rect();
    EXPECT_TRUE(has_colour(img, log, AppColors::GOLD, 0.15f)) << "a sender's name";
    EXPECT_TRUE(has_colour(img, log, AppColors::ME, 0.15f)) << "the own name";
    EXPECT_TRUE(has_colour(img, log, AppColors::DARUV, 0.15f)) << "zu's name";
}

TEST_F(ChatPicture, CompactBoxWithAQuestionAndItsAnswer) {
    start_gl(
        [](ChatBox& b) {
            b.compact = true;
            b.local_ask = [](int) {};
        },
        {410, 82, 1100, 700});
    if (!box) return;
    click(box->quick_button(0));
    box->say_daruv(
        "내가 보기엔 빨간 공을 1/2 두께로 맞혀 쿠션 3번 도는 길이 좋아요. 당점 상단 오른쪽, 힘 45%.");
    frame(6);
    settle();
    click(box->quick_button(3));
    Image img = shot("chat_compact");
    const Rect2f r = box->global_rect();
    EXPECT_LT(
        colour_dist(img.pixel(static_cast<int>(r.x + 1), static_cast<int>(r.center().y)), AppColors::DARUV),
        0.2f)
        << "the compact box's pink border";
    const Rect2f log = box->log_area()->global_rect();
    EXPECT_TRUE(has_colour(img, log, AppColors::DARUV_BG, 0.05f)) << "zu's bubble";
    EXPECT_TRUE(has_colour(img, log, AppColors::SURFACE_2, 0.05f)) << "the own bubble";
}
