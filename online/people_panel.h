#pragma once
// The list of who is connected, beside the online screen's pages: the people first, then the server's AI
// players, each row with a dot for where they are. It shows what the last "people" message said and
// nothing else; a press on a row is reported through name_pressed (the player's own row cannot be
// pressed), under the panel's own press interval.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "ui/press_guard.h"

class Label;
class ScrollArea;

class PeoplePanel : public PanelContainer {
public:
    static constexpr float ROW_H = 80;     // least height of a person row
    static constexpr float AI_ROW_H = 64;  // least height of an AI row
    static constexpr int PRESS_GAP_MS = 400;
    static constexpr float MIN_W = 400;

    // Dot colour and word of a state: "lobby", "room", "match"; any other state is muted and has no word.
    static Color dot_color(const std::string& state);
    static std::string where_word(const std::string& state);

    // A filled circle of its colour, as wide as the smaller side of its box; ignores the pointer.
    class Dot : public Control {
    public:
        explicit Dot(Color c, float size = 16);
        Color col;
        void draw(Canvas& canvas) override;
    };

    // A small outlined pill with a text; ignores the pointer.
    struct Tag {
        static std::unique_ptr<PanelContainer> make(const std::string& text, Color col);
    };

    // One row: a flat button whose own text is the nickname drawn invisible, the row's content laid over
    // it. The content ignores the pointer, so every press lands on the button.
    class Row : public Button {
    public:
        Row(Json::Value record, bool own, float min_h);
        const Json::Value& record() const { return _record; }
        bool own() const { return _own; }
        // The content box laid over the button (its inner margin is 8).
        HBox* content() const { return _content; }
        Vec2f minimum_size() const override;
        void process(double dt) override;

    private:
        Json::Value _record;
        bool _own;
        HBox* _content = nullptr;
    };

    PeoplePanel();

    // Takes a "people" message: its "people" and "ai" lists (empty when missing) and "total" (the number
    // of person rows when missing). The list is rebuilt at once once the panel is in the tree.
    void set_people(const Json::Value& message);

    const std::vector<Json::Value>& people() const { return _people; }
    const std::vector<Json::Value>& ai_rows() const { return _ai_rows; }
    int total() const { return _total; }

    // A row was pressed: its record (an AI row's carries "ai": true) and its rectangle in screen
    // coordinates, for placing a menu beside it.
    Signal<const Json::Value&, Rect2f> name_pressed;

    // Parts, for the screen and for tests.
    Label* heading() const { return _heading; }
    HBox* legend() const { return _legend; }
    VBox* list() const { return _list; }
    std::vector<Row*> rows() const;

    void ready() override;

private:
    Label* _heading = nullptr;
    HBox* _legend = nullptr;
    ScrollArea* _scroll = nullptr;
    VBox* _list = nullptr;
    std::vector<Json::Value> _people;
    std::vector<Json::Value> _ai_rows;
    int _total = 0;
    PressGuard _press_guard{PRESS_GAP_MS};
    bool _built = false;

    void _build();
    void _fill();
    std::unique_ptr<Row> _person_row(const Json::Value& rec);
    std::unique_ptr<Row> _ai_row(const Json::Value& rec);
    void _pressed(Row* row);
};
