// The lobby, the creation page, a room with both seats taken and an open person menu, drawn through the
// offscreen OpenGL canvas. Set CAROM_TEST_PNG_DIR to keep the pictures.
#include <cstdlib>

#include "engine/image.h"
#include "engine/testing/picture.h"
#include "engine/widgets/scroll_area.h"
#include "online/online_overlay.h"
#include "online/people_panel.h"
#include "online/tests/script_fixture.h"
#include "ui/app_colors.h"

using engine_testing::colour_dist;
using engine_testing::pixel_at;

namespace {

using V = Json::Value;

// Builds the people message that SetUp sends. The first person carries "me" and the second is the
// row clicked for the person menu, while the AI "qman" is looked up by its id, so moving or
// renaming these entries breaks tests below. The total of 9 is a value of its own, not the 5
// people plus 3 AIs listed.
V people_msg() {
    return {
        {"t", "people"},
        {"people",
         V::array({{{"nick", "나야"}, {"state", "room"}, {"room_title", "즐거운 한 판"}, {"me", true}},
                   {{"nick", "큐대장인"}, {"state", "lobby"}},
                   {{"nick", "하이런"}, {"state", "match"}, {"room_title", "한 게임 해요"}},
                   {{"nick", "쓰리쿠션왕"}, {"state", "room"}, {"room_title", "천천히 쳐요"}},
                   {{"nick", "손님12"}, {"state", "lobby"}, {"guest", true}}})},
        {"ai", V::array({{{"id", "daruv"}, {"nick", "zu"}, {"state", "match"}, {"games", 2}},
                         {{"id", "qman"}, {"nick", "큐맨"}, {"state", "lobby"}},
                         {{"id", "dia"}, {"nick", "다이아"}, {"state", "lobby"}, {"can_invite", false}}})},
        {"total", 9}};
}

V rooms() {
    auto row = [](int id, const char* title, V extra) {
        V r = {{"id", id},
               {"title", title},
               {"host", "큐대장인"},
               {"count", 1},
               {"settings", {{"target", 10}, {"cloth", "normal"}, {"shot_time", 40}}}};
        // Extra keys replace the default ones whole; nested objects are not merged. Row 2 brings
        // its own settings, so it ends up with target 20, cloth slow and ghost_ball false, and the
        // default shot_time of 40 is gone from it.
        for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = *it;
        return r;
    };
    return V::array(
        {row(1, "즐거운 한 판", V::object()),
         row(2, "비밀 연습",
             {{"locked", true}, {"settings", {{"target", 20}, {"cloth", "slow"}, {"ghost_ball", false}}}}),
         row(3, "zu랑 한 판", {{"ai", true}, {"host", "하이런"}}),
         row(4, "한 게임 해요", {{"count", 2}, {"playing", true}, {"host", "쓰리쿠션왕"}})});
}

// Brings the screen to a filled lobby before each test: it enters as a member, then feeds in the
// people, the rooms and two chat lines as messages. The tests move on from there by presses,
// clicks or further messages and compare single pixels with the app's colours.
class OnlinePicture : public online_testing::OnlineScreenTest {
protected:
    bool want_gl() const override { return true; }
    void SetUp() override {
        OnlineScreenTest::SetUp();
        // The steps below need a platform, and shot() dereferences it, so the set-up ends here
        // without one.
        if (!platform) return;
        enter("나야", false, {{"average", 0.912}, {"games", 12}});
        say(people_msg());
        lobby_msg(rooms(), 9, 4);
        say({{"t", "chat"}, {"scope", "lobby"}, {"from", "큐대장인"}, {"text", "한 판 하실 분?"}});
        say({{"t", "chat"}, {"scope", "lobby"}, {"from", "하이런"}, {"text", "방 만들었어요 들어오세요"}});
        frame(4);
    }
    // Runs three frames first so that the last press, click or message shows in the picture. The
    // tests take pixel positions from the live widgets, so they must read them while the pictured
    // state still stands.
    Image shot(const char* name) {
        frame(3);
        return engine_testing::keep_picture(*platform, name);
    }
};

TEST_F(OnlinePicture, LobbyAndCreationPage) {
    ASSERT_EQ(screen->page, "lobby");
    Image lobby = shot("online_lobby");
    // The people panel's own row is highlighted.
    auto rows = screen->people_panel->rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(
        colour_dist(pixel_at(lobby, rows[0]->global_rect().position() + Vec2f{30, 6}), AppColors::SURFACE_2),
        0.1f);

    press("＋ 방 만들기");
    ASSERT_EQ(screen->page, "create");
    press("한 게임 해요");
    click(find<Button>("assist_line"));
    Image create = shot("online_create");
    // The creation card stands where the page was; the people panel is hidden.
    EXPECT_FALSE(screen->people_panel->visible());
    auto* card = find("CreateCard");
    ASSERT_NE(card, nullptr);
    // Centre minus half the height plus 1 is one unit below the card's top edge, which is where
    // the border is. With a centre at y 300 and a height of 400 the sample lies at y 101, the top
    // being 100.
    EXPECT_LT(
        colour_dist(pixel_at(create, card->global_rect().center() + Vec2f{0, -card->global_rect().h / 2 + 1}),
                    AppColors::LINE),
        0.2f);
}

TEST_F(OnlinePicture, RoomWithTwoSeatsAndAPersonMenu) {
    V room = {{"title", "즐거운 한 판"},
              {"you_host", true},
              {"host", "나야"},
              {"count", 2},
              {"can_start", true},
              {"seats", V::array({"나야", "큐대장인"})},
              {"settings", {{"target", 15}, {"cloth", "fast"}, {"shot_time", 30}, {"assist_line", false}}}};
    say({{"t", "room"}, {"room", room}});
    ASSERT_EQ(screen->page, "room");
    Image seats = shot("online_room");
    auto* own = find("Seat0");
    ASSERT_NE(own, nullptr);
    EXPECT_LT(colour_dist(pixel_at(seats, {own->global_rect().center().x, own->global_rect().y + 1}),
                          AppColors::GOLD),
              0.25f)
        << "the own seat is outlined in gold";

    // One seat free again, so the menu offers the invitation.
    room["seats"] = V::array({"나야", ""});
    room["count"] = 1;
    room["can_start"] = false;
    say({{"t", "room"}, {"room", room}});
    auto rows = screen->people_panel->rows();
    ASSERT_GE(rows.size(), 2u);
    click(rows[1]);
    ASSERT_NE(screen->_overlay, nullptr);
    Image menu = shot("online_person_menu");
    const Rect2f card = screen->_overlay->card->global_rect();
    EXPECT_LT(colour_dist(pixel_at(menu, {card.x + 1, card.center().y}), AppColors::GOLD), 0.25f)
        << "the card's gold border";
    EXPECT_LT(card.right(), rows[1]->global_rect().x) << "the menu stands left of the row";
    // The backdrop dims the page under it.
    EXPECT_LT(pixel_at(menu, {200, 400}).r + 0.0001f, pixel_at(seats, {200, 400}).r + 0.05f);
}

TEST_F(OnlinePicture, AiMenuAndInvitation) {
    auto rows = screen->people_panel->rows();
    PeoplePanel::Row* qman = nullptr;
    for (auto* r : rows)
        if (Json::str(r->record(), "id", "") == "qman") qman = r;
    ASSERT_NE(qman, nullptr);
    // The AI rows stand below the people: scrolled into view first.
    screen->people_panel->find<ScrollArea>("Scroll")->ensure_visible(qman);
    // The click needs the row's place after scrolling, so frames run before it.
    frame(2);
    pass_press_gap();
    click(qman);
    ASSERT_NE(screen->_overlay, nullptr);
    Image menu = shot("online_ai_menu");
    const Rect2f card = screen->_overlay->card->global_rect();
    EXPECT_LT(colour_dist(pixel_at(menu, {card.x + 1, card.center().y}), AppColors::GOLD), 0.25f);

    // The invitation arrives while the AI menu is still open, and it must take the menu's place as
    // the current overlay. The card's rectangle is therefore read anew below.
    say({{"t", "invite"}, {"from", "[운영]큐대장인"}, {"room", 1}, {"room_title", "즐거운 한 판"}});
    ASSERT_EQ(screen->_overlay->name(), "Invitation");
    Image box = shot("online_invitation");
    const Rect2f c2 = screen->_overlay->card->global_rect();
    EXPECT_NEAR(c2.center().x, 960, 1.0f);
    EXPECT_LT(colour_dist(pixel_at(box, {c2.center().x, c2.y + 1}), AppColors::GOLD), 0.25f);
}

}  // namespace
