#pragma once
// The 2D/3D view switch of the game screen. It would swap the screen's table view for a 3D view on
// desktop computers, feed that view every frame and remember the choice in "u10_view.cfg". This
// program has no 3D table view: a request for 3D leaves the game in 2D (is_3d stays false, nothing is
// saved), while the rest of the switch (its guard, its file, its height setting and the overlay items
// a 3D view would draw) works as it would with one. A child of the game screen.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/geom.h"
#include "engine/node.h"
#include "physics/vec.h"
#include "ui/press_guard.h"

class GameMain;

// A ring or a polyline in table metres, handed to a 3D table view's overlay.
struct OverlayItem {
    bool ring_item = false;
    Vec2 ring{0, 0};
    double ring_r = 0.0;
    std::vector<Vec2> pts;
    double w = 0.0;
    Color col{1, 1, 1, 1};
    bool dash = false;
    std::vector<Vec2> hits;
    bool hit_ring = false;
    bool end_dot = false;
};

class GameViewSwitch : public Node {
public:
    static constexpr const char* SAVE_FILE = "u10_view.cfg";
    static constexpr int DEBOUNCE_MS = 400;
    static constexpr double HEIGHT_SAVE_DELAY = 0.6;
    static constexpr const char* QUALITY_NAMES[3] = {"낮음", "보통", "높음"};
    static constexpr const char* NO_3D_TEXT = "3D 보기는 이 빌드에 없어요";

    // What a toggle did: changed the view, was swallowed by the 400 ms guard, or asked for a 3D view
    // that cannot be made.
    enum class Toggle { CHANGED, GUARDED, NO_3D };

    GameViewSwitch() : Node("GameViewSwitch") {}

    GameMain* game = nullptr;
    bool is_3d = false;
    bool allowed = true;
    int quality = 2;
    double view_height = 0.1;
    bool save_height = true;
    bool fps_on = false;
    double last_roll_fps = 0.0;
    // Where the choice is kept ("u10_view.cfg" in the user data folder unless set before setup).
    std::string save_path;

    Toggle toggle();
    // False when 3D was asked for and cannot be made (the view stays 2D, and one line says so).
    bool set_3d(bool on, bool save = true);
    void set_view_height(double h);
    void view_height_nudge(double d) { set_view_height(view_height + d); }
    // The overlay items of this frame: what the screen draws on its 2D overlay, in table metres.
    std::vector<OverlayItem> overlay_items() const;
    bool set_up() const { return _set_up; }
    bool no_saving() const { return _no_save; }

    void ready() override;
    void process(double dt) override;

private:
    void _setup();
    bool _load_3d();
    // False when the file could not be written; that is said in one line and on the HUD's band.
    bool _save();

    bool _set_up = false;
    bool _auto_run = false;
    bool _no_save = false;
    double _height_cd = -1.0;
    PressGuard _toggle_guard{DEBOUNCE_MS};
    int _kept_view_setting = -1;
};
