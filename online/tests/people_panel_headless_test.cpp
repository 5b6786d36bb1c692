// The people panel in a scene tree driven frame by frame: what the heading, the legend and the rows show
// for a "people" message, and which presses reach name_pressed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/core/clock.h"
#include "engine/scene_tree.h"
#include "engine/widgets/label.h"
#include "online/people_panel.h"
#include "ui/app_colors.h"
#include "ui/ui_theme.h"

namespace {

using V = Json::Value;

// Feeds "people" messages to a PeoplePanel and checks the texts, colours and drawing that result,
// and which presses come out of name_pressed. The two builders make the records, show() hands a
// message to the panel and runs frames, and the test then reads the rows. Clicks go through the
// tree as mouse events, and the presses that get through are collected in a list with their
// rectangles. Time moves by fixed clock steps, so the interval between presses can be counted in
// frames.
V person(const std::string& nick, const std::string& state = "lobby", const std::string& title = "",
         bool me = false, bool guest = false) {
    V p = {{"nick", nick}, {"state", state}, {"me", me}, {"guest", guest}};
    // An empty title leaves the key out, so cases without a title test a missing room_title and
    // not a blank one.
    if (!title.empty()) p["room_title"] = title;
    return p;
}

// The record has no "ai" field. The tests later read one from the row's record and from the
// reported press, so the panel has to add it for entries of the "ai" list.
V ai(const std::string& id, const std::string& nick, const std::string& state = "lobby", int games = 0) {
    return {{"id", id}, {"nick", nick}, {"state", state}, {"games", games}, {"can_invite", true}};
}

class PeoplePanelTest : public ::testing::Test {
protected:
    SceneTree tree;
    // Borrowed: the tree owns the panel through the root node.
    PeoplePanel* panel = nullptr;
    std::vector<std::pair<V, Rect2f>> pressed;

    void SetUp() override {
        UiTheme::install();
        // With a fixed step a tick adds the same time however long the test really takes, and the
        // reset keeps time from an earlier test out of this one.
        Clock::main().set_fixed_step(true);
        Clock::main().reset();
        auto root = std::make_unique<Control>("Root");
        root->set_size({1920, 864});
        root->set_mouse_filter(MouseFilter::PASS);
        Node* r = tree.set_current_scene(std::move(root));
        auto p = std::make_unique<PeoplePanel>();
        p->set_rect({1400, 20, 480, 820});
        // add() takes the ownership and returns the plain pointer that the tests use. The signal
        // is connected before the first frame runs.
        panel = r->add(std::move(p));
        panel->name_pressed.connect([this](const V& rec, Rect2f rect) { pressed.emplace_back(rec, rect); });
        frame(2);
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Clock::main().tick();
            tree.step(Clock::FIXED_DT);
        }
    }
    // The pointer is moved onto the control first, then pressed and released at the same point.
    // Exactly one frame follows; the press interval test counts on that number.
    void click(const Control* c) {
        const Vec2f p = c->global_rect().center();
        tree.inject(InputEvent::mouse_motion(p, {0, 0}));
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, true));
        tree.inject(InputEvent::mouse_button(p, MouseButton::LEFT, false));
        frame();
    }
    // Two frames let the new rows get built and placed before a test reads their texts or
    // rectangles.
    void show(const V& msg) {
        panel->set_people(msg);
        frame(2);
    }
    std::string more_text() const {
        // A missing label and an empty one both give "", since either way no rest line is to be
        // read.
        auto* l = panel->list()->find<Label>("More", false);
        return l ? l->text() : "";
    }
    static std::string text_of(const Node* n, const char* name) {
        auto* l = n->find<Label>(name);
        return l ? l->text() : "<none>";
    }
};

// The heading shows the total as sent, even when it is below the number of rows, and counts the
// rows when there is no total. The rest line is the total minus the people shown: 5 with two rows
// gives 3, while 2 or 1 gives no line. AI rows are not part of that sum, so a total of 4 with two
// people and one AI player leaves 2, although three rows are listed.
TEST_F(PeoplePanelTest, HeadingLegendAndTheRestLineFollowTheMessage) {
    struct Case {
        const char* name;
        V msg;
        std::string heading;
        bool legend;
        std::string more;
        size_t rows;
    };
    const V two = V::array({person("가나"), person("다라")});
    const std::vector<Case> cases = {
        {"nothing yet", V::object(), "접속자 받는 중…", true, "", 0},
        {"empty list, no total", {{"people", V::array()}}, "접속자 받는 중…", true, "", 0},
        {"total above the rows", {{"people", two}, {"total", 5}}, "접속자 5명", true, "그 밖에 3명", 2},
        {"total equal", {{"people", two}, {"total", 2}}, "접속자 2명", true, "", 2},
        {"total below the rows", {{"people", two}, {"total", 1}}, "접속자 1명", true, "", 2},
        {"total missing counts the rows", {{"people", two}}, "접속자 2명", true, "", 2},
        {"no rows but a total", {{"people", V::array()}, {"total", 3}}, "접속자 3명", true, "그 밖에 3명", 0},
        {"with AI players",
         {{"people", two}, {"total", 4}, {"ai", V::array({ai("qman", "큐맨")})}},
         "사람 4명",
         false,
         "그 밖에 2명",
         3},
        {"a row that is not a record is skipped",
         {{"people", V::array({person("가나"), 7, "x"})}},
         "접속자 1명",
         true,
         "",
         1},
    };
    // One panel goes through all cases in order, so leftovers show up as well: the legend hidden
    // by the AI case must be back in the case after it.
    for (const auto& c : cases) {
        show(c.msg);
        EXPECT_EQ(panel->heading()->text(), c.heading) << c.name;
        EXPECT_EQ(panel->legend()->visible(), c.legend) << c.name;
        EXPECT_EQ(more_text(), c.more) << c.name;
        EXPECT_EQ(panel->rows().size(), c.rows) << c.name;
    }
}

TEST_F(PeoplePanelTest, AiSectionHasItsHeadAndOneRowPerPlayer) {
    show({{"people", V::array({person("가나")})},
          {"ai", V::array({ai("qman", "큐맨"), ai("dia", "다이아", "match", 3)})}});
    auto* head = panel->list()->find_child("AiHead", false);
    ASSERT_NE(head, nullptr);
    // The labels are looked up by their text at any depth under the head, so their nesting may
    // change without breaking this test.
    bool heading = false, tag = false;
    std::vector<Label*> labels;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* l = dynamic_cast<Label*>(n)) labels.push_back(l);
        for (Node* c : n->children()) walk(c);
    };
    walk(head);
    for (auto* l : labels) {
        heading |= l->text() == "AI 선수 2명";
        tag |= l->text() == "AI";
    }
    EXPECT_TRUE(heading);
    EXPECT_TRUE(tag);
    EXPECT_NE(panel->list()->find_child("Divider", false), nullptr);
    // People come first, then the AI players: one person and two AI players give three rows.
    const auto rows = panel->rows();
    ASSERT_EQ(rows.size(), 3u);
    // The divider and the AI head stand between the people and the AI rows.
    EXPECT_LT(rows[0]->index(), head->index());
    // index() is the position among siblings, so the comparison needs the rows and the head to
    // have the same parent.
    EXPECT_GT(rows[1]->index(), head->index());
}

// The second line is the word for the state, then " · " and the title if there is one; in the
// lobby the title is left out. An unknown state has no word, so just " · 방1" remains, with a muted
// dot. For an AI player the number of games appears in a match from more than one game on: 1 gives
// "경기 중", 3 gives "경기 중 · 3판", and 3 in the lobby gives "로비".
TEST_F(PeoplePanelTest, RowsShowNameTagsAndWhereTheyAre) {
    struct Case {
        const char* name;
        V row;
        bool is_ai;
        std::string nick;
        std::string where;
        std::vector<std::string> tags;
        Color dot;
    };
    const std::vector<Case> cases = {
        {"in the lobby a room title is not shown",
         person("가나", "lobby", "제목"),
         false,
         "가나",
         "로비",
         {},
         AppColors::ME},
        {"a room with a title",
         person("가나", "room", "즐거운 한 판"),
         false,
         "가나",
         "방 · 즐거운 한 판",
         {},
         AppColors::GOLD},
        {"a room without a title", person("가나", "room"), false, "가나", "방", {}, AppColors::GOLD},
        {"in a match", person("가나", "match", "방1"), false, "가나", "경기 중 · 방1", {}, AppColors::ACTION},
        {"an unknown state", person("가나", "away", "방1"), false, "가나", " · 방1", {}, AppColors::MUTED},
        {"missing state counts as the lobby", V{{"nick", "가나"}}, false, "가나", "로비", {}, AppColors::ME},
        {"own row", person("나야", "lobby", "", true), false, "나야", "로비", {"나"}, AppColors::ME},
        {"a guest",
         person("손님12", "lobby", "", false, true),
         false,
         "손님12",
         "로비",
         {"손님"},
         AppColors::ME},
        {"control characters and direction marks dropped",
         person("a\x01\u202e"
                "b\nc",
                "room", "t\u2066i\x7f"),
         false,
         "abc",
         "방 · ti",
         {},
         AppColors::GOLD},
        {"AI in the lobby", ai("qman", "큐맨"), true, "큐맨(AI)", "로비", {}, AppColors::ME},
        {"AI in one match",
         ai("dia", "다이아", "match", 1),
         true,
         "다이아(AI)",
         "경기 중",
         {},
         AppColors::ACTION},
        {"AI in three matches",
         ai("dia", "다이아", "match", 3),
         true,
         "다이아(AI)",
         "경기 중 · 3판",
         {},
         AppColors::ACTION},
        {"AI with games but not in a match",
         ai("chalk", "초크", "lobby", 3),
         true,
         "초크(AI)",
         "로비",
         {},
         AppColors::ME},
    };
    for (const auto& c : cases) {
        // The record goes into one list and the other stays empty, so exactly one row is expected.
        V msg = {{"people", c.is_ai ? V::array() : V::array({c.row})},
                 {"ai", c.is_ai ? V::array({c.row}) : V::array()}};
        show(msg);
        const auto rows = panel->rows();
        ASSERT_EQ(rows.size(), 1u) << c.name;
        const auto* r = rows[0];
        EXPECT_EQ(text_of(r, "Nick"), c.nick) << c.name;
        EXPECT_EQ(text_of(r, "Where"), c.where) << c.name;
        std::vector<std::string> tags;
        std::function<void(const Node*)> walk = [&](const Node* n) {
            // A tag is a box whose first child is the label. Tags are collected in tree order, so
            // the comparison below also checks their order and number.
            if (n->name() == "Tag")
                if (auto* l = dynamic_cast<const Label*>(n->child(0))) tags.push_back(l->text());
            for (const Node* k : n->children()) walk(k);
        };
        walk(r);
        EXPECT_EQ(tags, c.tags) << c.name;
        auto* dot = r->find<PeoplePanel::Dot>("Dot");
        ASSERT_NE(dot, nullptr) << c.name;
        // The colour follows the state and not the kind of player: an AI player in a match has the
        // same dot as a person in one.
        EXPECT_EQ(dot->col, c.dot) << c.name;
        // Checked for people too, whose records must not be marked as AI.
        EXPECT_EQ(Json::boolean(r->record(), "ai", false), c.is_ai) << c.name;
    }
}

TEST_F(PeoplePanelTest, OwnRowIsGoldAndHighlighted) {
    show({{"people", V::array({person("나야", "lobby", "", true), person("남")})}});
    const auto rows = panel->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->find<Label>("Nick")->color(), AppColors::GOLD);
    EXPECT_EQ(rows[1]->find<Label>("Nick")->color(), AppColors::FG);
    // The own row has its background in every state; another row only while hovered or pressed.
    RecordingCanvas canvas;
    canvas.begin_frame(tree.canvas_size());
    tree.draw(canvas);
    // A row counts as filled when some recorded box has exactly its rectangle and the SURFACE_2
    // colour. A background drawn with a margin would not be found.
    auto filled_in = [&](const Control* c) {
        const Rect2f g = c->global_rect();
        for (const auto* cmd : canvas.of(DrawOp::BOX))
            if (cmd->canvas_bounds() == g && cmd->final_color() == AppColors::SURFACE_2) return true;
        return false;
    };
    EXPECT_TRUE(filled_in(rows[0]));
    EXPECT_FALSE(filled_in(rows[1]));
    // Motion without a press, so the background that appears comes from hovering alone. The frame
    // lets the tree handle it before drawing.
    tree.inject(InputEvent::mouse_motion(rows[1]->global_rect().center(), {0, 0}));
    frame();
    canvas.begin_frame(tree.canvas_size());
    // Drops the commands of the first drawing, so that a match must come from the second.
    canvas.clear();
    tree.draw(canvas);
    EXPECT_TRUE(filled_in(rows[1]));
}

// A taken press starts an interval of 400 ms in which further presses are dropped, and a press at
// exactly 400 ms counts again. Neither a press on the own row nor a dropped one starts the
// interval.
TEST_F(PeoplePanelTest, PressesReportTheRowUnderTheirOwnGuard) {
    show({{"people", V::array({person("나야", "lobby", "", true), person("가나", "room", "방1")})},
          {"ai", V::array({ai("qman", "큐맨")})}});
    // These pointers are used for all the clicks below, which works because no new message
    // replaces the rows in between.
    auto rows = panel->rows();
    ASSERT_EQ(rows.size(), 3u);

    click(rows[0]);
    EXPECT_TRUE(pressed.empty()) << "the own row cannot be pressed";

    // Comes one frame after the click on the own row. If that one had started the interval, this
    // press would be dropped.
    click(rows[1]);
    ASSERT_EQ(pressed.size(), 1u) << "a press on the own row did not use up the interval";
    EXPECT_EQ(Json::str(pressed[0].first, "nick", ""), "가나");
    EXPECT_EQ(Json::str(pressed[0].first, "room_title", ""), "방1");
    // The rectangle is reported in global coordinates, not relative to the list.
    EXPECT_EQ(pressed[0].second, rows[1]->global_rect());

    Clock::main().advance_frames(22);  // with the click's own frame: 23 frames, 383 ms
    click(rows[2]);
    EXPECT_EQ(pressed.size(), 1u) << "a second press within 400 ms is dropped";

    // Had the dropped press restarted the interval, this one would come a single frame later and
    // be dropped too.
    click(rows[2]);  // 24 frames: exactly 400 ms after the taken press; the dropped one moved nothing
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(Json::str(pressed[1].first, "id", ""), "qman");
    EXPECT_TRUE(Json::boolean(pressed[1].first, "ai", false));
}

// set_people may be called before the panel is in a tree. It has to keep the message until its
// widgets exist, or the heading and rows would stay empty until the next message.
TEST_F(PeoplePanelTest, AMessageBeforeThePanelIsBuiltFillsItWhenItEnters) {
    auto p = std::make_unique<PeoplePanel>();
    p->set_people({{"people", V::array({person("가나"), person("다라")})}, {"total", 9}});
    p->set_rect({0, 0, 480, 800});
    // A second panel beside the fixture's own, under the same root. The tree owns it from here on.
    PeoplePanel* late = tree.current_scene()->add(std::move(p));
    frame(2);
    EXPECT_EQ(late->heading()->text(), "접속자 9명");
    EXPECT_EQ(late->rows().size(), 2u);
}

}  // namespace
