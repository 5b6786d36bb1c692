#pragma once
// The result panel at the end of an offline match (solo, lesson or against zu): its texts, its place on
// the canvas and its drawing, plus the small drawing pieces it shares with the first screen (pill
// buttons with centred labels, number tiles, zu's face).
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geom.h"
#include "rules/match_state.h"

class AiRecords;
class Canvas;
class Font;

// Drawing pieces shared by the first screen and the result panel.
struct PanelDraw {
    // One line of text centred in r (cut with "…" when it does not fit), moved down by dy.
    static void text_centered(Canvas& c, const Font& f, std::string_view text, float size, Rect2f r,
                              Color col, float dy = 0);
    // A pill button of a kind with its label; pressed moves the label down by the press offset.
    static void button(Canvas& c, Rect2f r, std::string_view label, std::string_view kind, bool selected,
                       bool pressed, float size = 34);
    // The value size of a tile: 60, made 4 smaller while wider than the tile less 24 and above 30.
    static float tile_value_size(const Font& f, std::string_view value, float tile_w);
    // A tile: the label at the top in the secondary colour, the value below in the number font.
    static void tile(Canvas& c, Rect2f r, std::string_view label, std::string_view value);
    // zu's face: a disc in zu's colour with a soft light spot and "큐" in zu's dark colour.
    static void face(Canvas& c, Vec2f center, float radius);
    // A small ball disc of a ball id (0 white, 1 yellow, 2 red).
    static void ball(Canvas& c, Vec2f center, float radius, int id);
};

struct ResultPanel {
    static constexpr float MAX_W = 870;
    static constexpr float H_SOLO = 470;
    static constexpr float H_DARUV = 610;
    static constexpr float MARGIN = 8;
    // zu's closing lines: the player won, zu won, a draw.
    static constexpr std::array<const char*, 3> END_LINES{"졌어요! 다음엔 조금 더 세게 갈게요.",
                                                          "내가 이겼어요. 한 판 더 하면 또 받아 줄게요!",
                                                          "비겼네요. 다음 판에서 가려 봐요!"};

    struct Texts {
        std::string title;
        bool title_gold = true;
        std::string line;
        std::vector<std::pair<std::string, std::string>> tiles;  // label, value
        std::string end_line;  // zu's line; empty outside a match against zu
    };
    // What the panel says about a finished match. human_index < 0: solo or lesson.
    static Texts texts(const MatchState& m, int human_index, const AiRecords* records);
    // The panel's rectangle: centred on the table area (the canvas centre when that is empty), as wide as
    // the smaller of MAX_W and the canvas less 40, kept MARGIN inside the canvas.
    static Rect2f rect(Vec2f canvas, Rect2f table_area, bool vs_ai);
    // "res", "r_home" and "r_again" for a panel rectangle.
    static std::map<std::string, Rect2f> controls(Rect2f panel);
    static void draw(Canvas& c, const std::map<std::string, Rect2f>& rects, const Texts& t, bool home_pressed,
                     bool again_pressed);
};
