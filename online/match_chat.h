#pragma once
// The chat between the two people of an online match, drawn over the game screen: an input strip at the
// top left (the HUD keeps it free while chat mode is on) and, under it, the last few lines, each fading
// out a few seconds after it arrived. Pressing the other player's line opens a small menu to block them.
// Everything is drawn here; the one control is the text field. The overlay does its own hit checks in
// the first input phase, so a press it takes never reaches the field, the HUD or the table.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/control.h"
#include "game/online_driver.h"

class GameMain;
class LineEdit;
class OnlineClient;
class OnlineMatchDriver;

class MatchChat : public Control {
public:
    static constexpr int LINES = 4;
    static constexpr double SHOW_SEC = 3.0;
    static constexpr double FADE_SEC = 0.5;
    static constexpr int KEEP = 30;
    static constexpr float LINE_H = 40;
    static constexpr float FS = 28;
    static constexpr float OUTLINE = 6;
    static constexpr float TEXT_W_MAX = 900;
    static constexpr float MENU_W = 480;
    static constexpr int MAX_LEN = 80;
    static constexpr float NAME_W_MAX = 360;
    static constexpr float FIELD_FS = 30;

    struct Line {
        std::string who;  // "" for system lines
        std::string text;
        bool me = false;
        bool sys = false;
        int64_t t = 0;  // arrival, milliseconds of the program's clock
    };

    MatchChat();
    ~MatchChat() override;

    // Set by the driver before the overlay enters the tree.
    GameMain* game = nullptr;
    OnlineMatchDriver* drv = nullptr;
    OnlineClient* client = nullptr;
    bool guest = false;
    std::string my_nick;

    // What the game screen reads every frame to keep its magnifier off the overlay.
    MatchChatRects rects;

    void ready() override;
    void exit_tree() override;
    void process(double dt) override;
    void input(InputEvent& ev) override;
    void draw(Canvas& c) override;

    void add_line(const std::string& who, const std::string& text, bool me = false, bool sys = false);
    // Sends a chat text; true when a message went out. The field is emptied unless the text could not
    // be sent, which a system line then says.
    bool send_text(const std::string& t);
    float line_alpha(int i) const;
    // Handles a press at p (canvas coordinates of the game screen).
    void press(Vec2f p);
    void block_selected();
    // Whether p hits the overlay while it is shown.
    bool hits(Vec2f p) const;

    const std::vector<Line>& lines() const { return _lines; }
    int sel() const { return _sel; }
    bool menu_open() const { return _menu_open; }
    Rect2f input_rect() const { return _input_rect; }
    Rect2f send_rect() const { return _send_rect; }
    Rect2f win_rect() const { return _win_rect; }
    Rect2f menu_rect() const { return _menu_rect; }
    Rect2f area(const std::string& id) const;
    LineEdit* field() const { return _field; }
    // Indexes of the lines shown now, oldest first.
    std::vector<int> shown_lines() const;

private:
    void _on_message(const Json::Value& m);
    void _layout();
    void _update_shown();
    void _close_menu();
    bool _field_has_text() const;
    float _name_w(const Line& l, float tw) const;
    std::string _name_of(const Line& l) const;
    void _outlined(Canvas& c, Vec2f pos, const std::string& text, Color col, float alpha);
    void _draw_strip(Canvas& c);
    void _draw_lines(Canvas& c);
    void _draw_menu(Canvas& c);

    std::vector<Line> _lines;
    int _sel = -1;
    bool _menu_open = false;
    bool _shown = false;
    Rect2f _input_rect, _send_rect, _win_rect, _menu_rect, _field_rect;
    std::vector<std::pair<std::string, Rect2f>> _areas;
    LineEdit* _field = nullptr;
    int _listen = 0;
};
