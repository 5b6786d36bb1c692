// Labels and text fields with real font metrics: wrapping and cutting, the code-point limit, IME
// composition, masked fields, selection and clipboard.
#include <gtest/gtest.h>

#include "engine/font.h"
#include "engine/testing/widgets_fixture.h"
#include "engine/widgets/code_points.h"
#include "engine/widgets/label.h"
#include "engine/widgets/line_edit.h"
#include "engine/widgets/text_edit.h"

namespace {
const std::string WJ = "\xE2\x81\xA0";

class TextWidgets : public WidgetScene {};

TEST_F(TextWidgets, WrappedLabelKeepsJoinedWordsWholeAndFitsItsWidth) {
    // "당구장에서" joined syllable by syllable, as the UI kit's keep-all rule does.
    std::string joined;
    for (const char* w : {"당구장에서", "친구와", "세", "쿠션", "연습을", "했어요"}) {
        auto cps = CodePoints::decode(w);
        for (std::size_t i = 0; i < cps.size(); ++i) {
            if (i) joined += WJ;
            CodePoints::append(joined, cps[i]);
        }
        joined += " ";
    }
    joined.pop_back();
    auto* l = add(std::make_unique<Label>(joined, "L"));
    l->set_wrap(true);
    l->set_font_size(32);
    l->set_size({230, 0});
    Font* f = l->font();
    ASSERT_TRUE(f);
    auto lines = l->lines();
    ASSERT_GE(lines.size(), 3u);
    std::string rejoined;
    for (const auto& line : lines) {
        EXPECT_LE(f->measure(line, 32), 230.5f) << line;
        // Every line starts and ends on a word boundary: no line begins with a joiner.
        EXPECT_NE(line.rfind(WJ, 0), 0u) << line;
        rejoined += (rejoined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(rejoined, joined);
    // The minimum height follows the number of lines.
    EXPECT_NEAR(l->minimum_size().y, std::ceil(f->line_height(32) * lines.size()), 1.0f);
}

TEST_F(TextWidgets, CutLabelEndsWithEllipsisAndNeverExceedsItsWidth) {
    struct Case {
        std::string text;
        float width;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"아주 긴 제목은 잘려서 말줄임표로 끝나야 해요", 300, true},
        {"짧은 제목", 600, false},
        {"Three cushion carom lesson number seventeen", 250, true},
    };
    for (const auto& c : cases) {
        auto* l = add(std::make_unique<Label>(c.text));
        l->set_cut(true);
        l->set_size({c.width, 50});
        auto lines = l->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_LE(l->font()->measure(lines[0], l->font_size()), c.width + 0.5f);
        bool ends = lines[0].size() >= 3 && lines[0].compare(lines[0].size() - 3, 3, "…") == 0;
        EXPECT_EQ(ends, c.cut) << lines[0];
        EXPECT_EQ(lines[0] == c.text, !c.cut);
        l->queue_free();
    }
    frame();
    // Drawn: the cut text, not the whole one.
    auto* t = add(std::make_unique<Label>(cases[0].text, "T"));
    t->set_cut(true);
    t->set_size({300, 50});
    draw();
    EXPECT_EQ(canvas.find_text(cases[0].text), nullptr);
    EXPECT_NE(canvas.find_text("…", false), nullptr);
}

class Field : public WidgetScene {
protected:
    LineEdit* edit = nullptr;
    std::vector<std::string> changes, submits;
    void SetUp() override {
        WidgetScene::SetUp();
        edit = add(std::make_unique<LineEdit>("Name"));
        edit->set_rect({100, 100, 600, 96});
        edit->text_changed.connect([this](const std::string& s) { changes.push_back(s); });
        edit->text_submitted.connect([this](const std::string& s) { submits.push_back(s); });
        frame();
        edit->grab_focus();
    }
    void type(const std::string& s) {
        tree.inject(InputEvent::text_input(s));
        frame();
    }
    void compose(const std::string& s) {
        tree.inject(InputEvent::text_edit(s, CodePoints::count(s), 0));
        frame();
    }
};

TEST_F(Field, LimitCountsCodePointsAndRefusesThe81st) {
    edit->set_max_length(80);
    std::string hangul;
    for (int i = 0; i < 79; ++i) hangul += "가";
    type(hangul);
    EXPECT_EQ(CodePoints::count(edit->text()), 79);
    type("각");  // the 80th: a syllable counts one, though it is three bytes
    EXPECT_EQ(CodePoints::count(edit->text()), 80);
    type("x");  // the 81st is refused
    EXPECT_EQ(CodePoints::count(edit->text()), 80);
    EXPECT_EQ(edit->text().substr(edit->text().size() - 3), "각");
    // A paste of several is cut to what is left after freeing room.
    key(Key::BACKSPACE);
    key(Key::BACKSPACE);
    type("abc");
    EXPECT_EQ(CodePoints::count(edit->text()), 80);
    EXPECT_EQ(edit->text().substr(edit->text().size() - 2), "ab");
    // At the limit, a composition is not shown either (it could never be committed).
    compose("ㅎ");
    EXPECT_TRUE(edit->composition().empty());
}

TEST_F(Field, CompositionShowsAtTheCaretThenCommits) {
    type("안녕");
    key(Key::LEFT);  // caret between 안 and 녕
    compose("ㅎ");
    compose("하");
    EXPECT_EQ(edit->text(), "안녕");  // nothing committed yet
    EXPECT_EQ(edit->display_text(), "안하녕");
    draw();
    EXPECT_NE(canvas.find_text("안하녕"), nullptr) << canvas.all_text();
    EXPECT_EQ(canvas.count(DrawOp::LINE), 2);  // the composition's underline and the caret
    // Keys typed into the IME do not edit the text under it.
    key(Key::BACKSPACE);
    EXPECT_EQ(edit->text(), "안녕");
    tree.inject(InputEvent::text_edit("", 0, 0));
    tree.inject(InputEvent::text_input("한"));
    frame();
    EXPECT_EQ(edit->text(), "안한녕");
    EXPECT_TRUE(edit->composition().empty());
    EXPECT_EQ(edit->caret(), 2);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "안한녕");
    key(Key::ENTER);
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0], "안한녕");
}

TEST_F(Field, MaskedFieldNeverShowsTheTextOrTheComposition) {
    edit->set_masked(true);
    type("pw12");
    compose("비");
    std::string shown = edit->display_text();
    EXPECT_EQ(CodePoints::count(shown), 5);
    for (char32_t c : CodePoints::decode(shown)) EXPECT_EQ(c, LineEdit::MASK);
    draw();
    std::string all = canvas.all_text();
    EXPECT_EQ(all.find("비"), std::string::npos) << all;
    EXPECT_EQ(all.find("pw"), std::string::npos) << all;
    // Copying masked text gives nothing to the clipboard.
    tree.inject(InputEvent::text_edit("", 0, 0));
    frame();
    std::string clip = "before";
    tree.set_clipboard = [&](const std::string& s) { clip = s; };
    key(Key::A, KeyMod::CTRL);
    key(Key::C, KeyMod::CTRL);
    EXPECT_EQ(clip, "before");
    EXPECT_EQ(edit->text(), "pw12");
}

TEST_F(Field, SelectionClipboardAndReadOnly) {
    std::string clip;
    tree.set_clipboard = [&](const std::string& s) { clip = s; };
    tree.get_clipboard = [&] { return clip; };
    type("당구 게임");
    key(Key::HOME);
    key(Key::RIGHT, KeyMod::SHIFT);
    key(Key::RIGHT, KeyMod::SHIFT);
    key(Key::X, KeyMod::CTRL);
    EXPECT_EQ(clip, "당구");
    EXPECT_EQ(edit->text(), " 게임");
    key(Key::END);
    key(Key::V, KeyMod::CTRL);
    EXPECT_EQ(edit->text(), " 게임당구");
    edit->set_read_only(true);
    type("x");
    key(Key::BACKSPACE);
    compose("ㄱ");
    EXPECT_EQ(edit->text(), " 게임당구");
    EXPECT_TRUE(edit->composition().empty());
    key(Key::A, KeyMod::CTRL);
    key(Key::C, KeyMod::CTRL);  // copying still works
    EXPECT_EQ(clip, " 게임당구");
    // Control characters and line feeds never enter a one-line field.
    edit->set_read_only(false);
    edit->set_text("");
    type("a\nb\tc\x01");
    EXPECT_EQ(edit->text(), "ab\tc");
}

TEST_F(Field, AsksForTextInputOnlyWhileFocusedAndEditable) {
    std::vector<bool> asks;
    tree.text_input_hint = [&](bool on, Rect2f) { asks.push_back(on); };
    edit->release_focus();
    frame();
    edit->grab_focus();
    frame();
    auto* other = add(std::make_unique<LineEdit>("Other"));
    other->set_rect({100, 300, 600, 96});
    other->set_read_only(true);
    frame();
    other->grab_focus();  // a read-only field takes no text input
    frame();
    ASSERT_GE(asks.size(), 2u);
    EXPECT_TRUE(asks[asks.size() - 2]);
    EXPECT_FALSE(asks.back());
}

TEST_F(Field, PlaceholderShowsOnlyWhileEmpty) {
    edit->set_placeholder("별명을 입력하세요");
    draw();
    EXPECT_NE(canvas.find_text("별명을 입력하세요"), nullptr);
    type("zu");
    draw();
    EXPECT_EQ(canvas.find_text("별명을 입력하세요"), nullptr);
    EXPECT_NE(canvas.find_text("zu"), nullptr);
}

TEST_F(Field, TextSetBeforeTheFieldGrewStartsAtItsLeftEdge) {
    // A page sets a field's text before its container lays it out; once wide enough, the text
    // starts at the left edge instead of staying scrolled out of sight.
    const std::string url = "wss://localhost:47800";
    edit->release_focus();
    edit->set_text(url);
    draw();
    const DrawCommand* wide = canvas.find_text(url);
    ASSERT_NE(wide, nullptr);
    const float left = wide->center.x;
    edit->set_rect({100, 100, 40, 96});
    draw();
    edit->set_rect({100, 100, 600, 96});
    draw();
    const DrawCommand* grown = canvas.find_text(url);
    ASSERT_NE(grown, nullptr);
    EXPECT_FLOAT_EQ(grown->center.x, left);
}

TEST_F(TextWidgets, MultiLineEditorTakesLinesAndComposition) {
    auto* te = add(std::make_unique<TextEdit>("Notes"));
    te->set_rect({0, 0, 800, 300});
    frame();
    te->grab_focus();
    tree.inject(InputEvent::text_input("첫 줄"));
    frame();
    key(Key::ENTER);
    tree.inject(InputEvent::text_input("둘"));
    tree.inject(InputEvent::text_edit("째", 1, 0));
    frame();
    auto lines = te->display_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "둘째");
    EXPECT_EQ(te->text(), "첫 줄\n둘");
    tree.inject(InputEvent::text_edit("", 0, 0));
    tree.inject(InputEvent::text_input("째"));
    frame();
    key(Key::UP);
    EXPECT_EQ(te->core().line_of(te->core().caret()), 0);
    std::vector<std::string> sent;
    te->text_submitted.connect([&](const std::string& s) { sent.push_back(s); });
    key(Key::ENTER, KeyMod::CTRL);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "첫 줄\n둘째");
    // Many lines: the view follows the caret down.
    for (int i = 0; i < 20; ++i) key(Key::ENTER);
    EXPECT_GT(te->first_line(), 0);
}

TEST_F(TextWidgets, WrappingEditorBreaksLongLinesIntoRowsAndMovesOverThem) {
    auto* te = add(std::make_unique<TextEdit>("Persona"));
    te->set_wrap(true);
    te->set_font_size(26);
    te->set_rect({0, 0, 420, 200});
    frame();
    const std::string para =
        "zu는 주인님과 이야기할 때 늘 존댓말을 쓰고 짧게 대답해요. 샷 이야기는 두께와 힘부터 말해요.";
    te->set_text(para + "\n둘째 줄");
    frame();
    Font* f = te->font();
    ASSERT_TRUE(f);
    const auto rows = te->display_lines();
    ASSERT_GE(rows.size(), 4u);
    std::string joined;
    for (size_t i = 0; i + 1 < rows.size(); ++i) joined += rows[i];
    EXPECT_EQ(joined, para);
    EXPECT_EQ(rows.back(), "둘째 줄");
    const float inner = 420 - 36;  // the field look's margins
    for (const auto& r : rows) {
        std::string trimmed = r;
        while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        EXPECT_LE(f->measure(trimmed, 26), inner + 0.5f) << r;
    }
    // A row breaks after a blank, so no row but the first of a line starts with one.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i].rfind(" ", 0), 0u) << rows[i];
    // Arrows move over rows; without wrapping they move over lines.
    te->grab_focus();
    te->core().set_caret(0);
    key(Key::DOWN);
    EXPECT_EQ(te->caret_row(), 1);
    EXPECT_EQ(te->core().line_of(te->core().caret()), 0);
    key(Key::UP);
    EXPECT_EQ(te->core().caret(), 0);
    te->set_wrap(false);
    frame();
    EXPECT_EQ(te->display_lines().size(), 2u);
    key(Key::DOWN);
    EXPECT_EQ(te->core().line_of(te->core().caret()), 1);
}
}  // namespace
