#pragma once
// Three small drawn widgets of the online pages: the top bar's icon, the three aim-assist glyphs of a
// room's settings, and a seat's ball.
#include <array>
#include <string>

#include "engine/core/json.h"
#include "online/online_screen.h"

// The top bar's right-hand icon: "stats" (three bars on a base line) or "gear"; any other kind draws
// nothing. It ignores the pointer, so the button under it takes the press.
class OnlineScreen::Icon : public Widget {
public:
    explicit Icon(std::string kind = "");
    const std::string& kind() const { return _kind; }
    void set_kind(std::string kind);

protected:
    void draw_widget(Canvas& canvas) override;

private:
    std::string _kind;
};

// The room's three aim assists as glyphs: 0 aim line, 1 ghost ball, 2 after-hit line; an assist that is
// off is dimmed and struck through. It passes the pointer on, so a tooltip set on it shows.
class OnlineScreen::AssistIcons : public Widget {
public:
    static constexpr Vec2f LEAST{150, 40};
    AssistIcons();
    std::array<bool, 3> on{true, true, true};
    int only = -1;       // -1: all three; else the one index shown
    bool plain = false;  // no outline box
    // Reads "aim_line", "ghost_ball" and "assist_line" of room settings, each on when missing.
    void set_from(const Json::Value& settings);
    // Centre of glyph i in the widget's coordinates (its share of the width), for a shown index.
    Vec2f glyph_center(int i) const;
    Vec2f minimum_size() const override;

protected:
    void draw_widget(Canvas& canvas) override;
};

// A ball of a seat: a disc with a highlight, or only a ring while the seat is empty.
class OnlineScreen::Ball : public Widget {
public:
    Ball();
    Color col = AppColors::FG;
    bool empty = false;
    float radius() const;

protected:
    void draw_widget(Canvas& canvas) override;
};
