#pragma once
// What the game screen may hold as its current table view: the operations the 2D view and a 3D view
// share, plus the 3D view's own ones, each answered "not offered" by default. Only the 2D view exists in
// this program; the interface keeps the game screen independent of which view draws.
#include <vector>

#include "engine/core/geom.h"
#include "physics/ball_state.h"
#include "physics/vec.h"

class Control;
class TableViewCore;
struct CueRecord;
struct OverlayItem;

class TableViewInterface {
public:
    virtual ~TableViewInterface() = default;

    // The control that shows the view, and the shared camera, conversions and records: m_to_mp,
    // mp_to_view, view_to_mp, _zoom_px, px_scale, set_fit_frame, cue_inset, cue_inset_lr, mag_block_rects,
    // mag_avoid_path, set_cue_view, cue_view, cue_forward_px, zoom_at, aim_lines, aim_line, show_cue,
    // place_cue_mp, main_cue, one_finger_pan, mouse_pan_buttons.
    virtual Control& control() = 0;
    virtual TableViewCore& core() = 0;

    // Operations whose drawing differs between views.
    virtual void set_balls(const std::vector<BallState>& states) = 0;
    virtual void set_aim(bool v, Vec2 ball_pos = {}, Vec2 ghost_pos = {}, Vec2 object_pos = {}) = 0;
    virtual void set_cue(bool v, Vec2 ball_pos = {0, 0}, Vec2 aim_dir = {1, 0}, double gap = 0.024,
                         int design = 0) = 0;
    virtual void set_simple_render(bool on) = 0;
    virtual bool baked_now() const = 0;

    // The 3D view's own operations. A view that offers an overlay is treated as the 3D view: the game
    // screen then hides its 2D overlay and gives the HUD no ball screen points.
    virtual bool offers_overlay() const { return false; }
    virtual void set_overlay(const std::vector<OverlayItem>& items) { (void)items; }
    virtual bool offers_cue_params() const { return false; }
    virtual void set_cue_params(double side, double vert, double elevation_deg) {
        (void)side, (void)vert, (void)elevation_deg;
    }
    virtual bool offers_camera_mode() const { return false; }
    virtual int camera_mode() const { return 0; }
    virtual void set_camera_mode(int mode) { (void)mode; }
    virtual void set_active(bool on) { (void)on; }
    virtual void snap_camera() {}
    virtual void set_follow_id(int id) { (void)id; }
};
