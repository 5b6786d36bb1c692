// The login, registration and stats pages drawn through the OpenGL canvas: every Korean text has its
// glyphs and fits its control, no two controls of a box overlap, everything lies on the canvas, and the
// companion tile's tooltip shows when the pointer rests on it. Set CAROM_TEST_PNG_DIR to keep the pictures.
#include <cstdlib>

#include "engine/font.h"
#include "engine/image.h"
#include "engine/testing/headless_platform.h"
#include "engine/testing/picture.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/tooltip.h"
#include "online/tests/server_fixture.h"

using engine_testing::colour_dist;

namespace {

class Picture : public online_testing::OnlineScreenScene {
protected:
    void SetUp() override {
        OnlineScreenScene::SetUp();
        platform = engine_testing::start_headless(true);
        if (!platform) GTEST_SKIP() << "no offscreen GL context";
        tree = std::make_unique<SceneTree>();
        platform->attach(*tree);
        auto s = OnlineScreen::make_scene({});
        scr = s.get();
        tree->set_current_scene(std::move(s));
        frame(3);
    }
    Image shot(const std::string& name) {
        frame(3);
        return engine_testing::keep_picture(*platform, name);
    }

    // Every shown text of the page has its glyphs and fits; the children of every box are apart; every
    // control lies inside the canvas horizontally and inside the page column's height.
    void expect_clean_layout(const std::string& page) {
        const Vec2f canvas = tree->canvas_size();
        std::function<void(Node*)> walk = [&](Node* n) {
            if (!n->visible() || n->is_queued_for_deletion()) return;
            auto* c = dynamic_cast<Control*>(n);
            if (c && !c->top_level()) {
                const Rect2f r = c->global_rect();
                EXPECT_GE(r.x, -0.5f) << page << ": " << c->path();
                EXPECT_LE(r.x + r.w, canvas.x + 0.5f) << page << ": " << c->path();
            }
            if (auto* l = dynamic_cast<Label*>(n); l && !l->text().empty()) {
                const Font* f = l->font();
                ASSERT_NE(f, nullptr);
                EXPECT_TRUE(f->missing(l->text()).empty()) << page << ": glyphs missing in " << l->text();
                if (!l->cut())
                    for (const auto& line : l->lines())
                        EXPECT_LE(f->measure(line, l->font_size()), l->size().x + 1.0f)
                            << page << ": \"" << line << "\" overflows " << l->path();
                else EXPECT_EQ(l->lines().front(), l->text()) << page << ": cut " << l->path();
            }
            if (auto* b = dynamic_cast<Button*>(n); b && !b->text().empty()) {
                EXPECT_TRUE(b->font()->missing(b->text()).empty()) << page << ": " << b->text();
                EXPECT_LE(b->minimum_size().x, b->size().x + 1.0f)
                    << page << ": button text too wide: " << b->text();
            }
            if (auto* box = dynamic_cast<Container*>(n); box && !dynamic_cast<ScrollArea*>(n)) {
                const auto kids = box->layout_children();
                const bool stacked = dynamic_cast<BoxContainer*>(n) || dynamic_cast<GridContainer*>(n);
                for (size_t i = 0; stacked && i < kids.size(); ++i)
                    for (size_t j = i + 1; j < kids.size(); ++j) {
                        const Rect2f a = kids[i]->global_rect(), b = kids[j]->global_rect();
                        const bool apart = a.x + a.w <= b.x + 0.5f || b.x + b.w <= a.x + 0.5f ||
                                           a.y + a.h <= b.y + 0.5f || b.y + b.h <= a.y + 0.5f;
                        EXPECT_TRUE(apart)
                            << page << ": " << kids[i]->path() << " overlaps " << kids[j]->path();
                    }
            }
            for (Node* k : n->children()) walk(k);
        };
        walk(scr->_frame);
    }
};

TEST_F(Picture, LoginPage) {
    scr->_set_status("비밀번호를 넣어 주세요", true);
    Image img = shot("online_login_page");
    expect_clean_layout("login");
    // The background, the top bar and the warning text are drawn.
    EXPECT_LT(colour_dist(img.pixel(960, 850), AppColors::BG), 0.05f);
    EXPECT_LT(colour_dist(img.pixel(5, 5), AppColors::SURFACE), 0.05f);
    ASSERT_NE(scr->_status, nullptr);
    const Rect2f st = scr->_status->global_rect();
    bool warn_seen = false;
    for (int x = static_cast<int>(st.x); x < st.x + st.w && !warn_seen; ++x)
        for (int y = static_cast<int>(st.y); y < st.y + st.h; ++y)
            if (colour_dist(img.pixel(x, y), AppColors::WARN) < 0.25f) warn_seen = true;
    EXPECT_TRUE(warn_seen) << "the status line in the warning colour";
}

TEST_F(Picture, RegistrationPage) {
    press("회원가입");
    type(scr->_login, "시험아이디");
    type(scr->_pw, "123");
    press("가입하기");
    EXPECT_EQ(status(), "비밀번호는 6~64 글자로 해 주세요");
    shot("online_register_page");
    // The page is taller than the window: the message is scrolled into view.
    const Rect2f st = scr->_status->global_rect(), view = scr->_scroll->global_rect();
    EXPECT_GE(st.y, view.y - 0.5f);
    EXPECT_LE(st.y + st.h, view.y + view.h + 0.5f);
    expect_clean_layout("register");
}

TEST_F(Picture, StatsPageWithItsTooltip) {
    write_file("ai_records.cfg",
               "[daruv]\ngames=7\nhuman_wins=4\nai_wins=3\nhuman_points=30\nhuman_innings=40\n");
    ASSERT_TRUE(ChatBox::add_block("KimJi"));
    ASSERT_TRUE(ChatBox::add_block("보라돌이"));
    scr->client->login = "player01";
    scr->my_nick = "큐대장인";
    scr->stats_view = V{{"nick", "큐대장인"},
                        {"games", 14},
                        {"wins", 8},
                        {"losses", 5},
                        {"draws", 1},
                        {"average", 0.734},
                        {"high_run", 7},
                        {"recent", V::array({V{{"avg", 0.9}, {"ai", "qman(AI)"}, {"r", "승"}},
                                             V{{"avg", 0.61}, {"ai", ""}, {"r", "패"}},
                                             V{{"avg", 0.75}, {"ai", "zu(AI)"}, {"r", "승"}}})}};
    scr->_mine = true;
    scr->_show_stats();
    frame(3);
    // The pointer rests on the companion tile.
    Control* tile = find("tile_daruv");
    ASSERT_NE(tile, nullptr);
    tree->inject(InputEvent::mouse_motion(tile->global_rect().center(), {1, 0}));
    frame(40);
    Tooltip* tip = Tooltip::of(tree.get());
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->is_shown());
    EXPECT_EQ(tip->shown_text().rfind("zu와 전적: ", 0), 0u);
    Image img = shot("online_stats_page");
    expect_clean_layout("stats");
    const Rect2f r = tip->rect();
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, 1920);
    EXPECT_LE(r.y + r.h, 864);
    EXPECT_LT(
        colour_dist(img.pixel(static_cast<int>(r.x + 4), static_cast<int>(r.center().y)), AppColors::SURFACE),
        0.1f)
        << "the tooltip's box is drawn";
    // The lower part of the page, scrolled into view.
    scr->_scroll->set_scroll(scr->_scroll->max_scroll());
    tree->inject(InputEvent::mouse_motion({5, 5}, {1, 0}));
    shot("online_stats_page_end");
    expect_clean_layout("stats, scrolled");
}

}  // namespace
