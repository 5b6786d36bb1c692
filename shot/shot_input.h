#pragma once
// The player's shot: aim, tip offset, cue elevation, power bar and stroke kind, with one `changed` event and
// the power curves. Every setter emits `changed` exactly once, also when the value stays the same; a value
// that cannot be placed (not a number, an infinite aim or tip) leaves the field as it was.
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "physics/billiard_const.h"
#include "physics/vec.h"
#include "shot/shot.h"

// A plain list of callbacks without arguments. emit() calls over a copy of the list, so a callback may
// connect or disconnect while it runs. Copying a list gives an empty one: a copied record (an undo snapshot,
// a worker's copy) never notifies the listeners of the live object.
class CallbackList {
public:
    using Fn = std::function<void()>;

    CallbackList() = default;
    CallbackList(const CallbackList&) {}
    CallbackList& operator=(const CallbackList&) { return *this; }

    // Returns an id for disconnect().
    int connect(Fn fn) {
        const int id = ++_last_id;
        _slots.emplace_back(id, std::move(fn));
        return id;
    }
    void disconnect(int id) {
        std::erase_if(_slots, [id](const auto& s) { return s.first == id; });
    }
    void emit() const {
        const auto slots = _slots;
        for (const auto& s : slots)
            if (s.second) s.second();
    }
    int size() const { return static_cast<int>(_slots.size()); }

private:
    std::vector<std::pair<int, Fn>> _slots;
    int _last_id = 0;
};

class ShotInput {
public:
    static constexpr double R = BilliardConst::R;
    static constexpr double ELEV_MAX = 30.0;    // degrees
    static constexpr double POWER_V_MAX = 8.0;  // m/s at planning power 1
    static constexpr double POWER_BAR_MUL = 1.2;
    static constexpr double BAR_V_MAX = POWER_V_MAX * POWER_BAR_MUL;  // 9.6 m/s at bar 1
    static constexpr double POWER_EXP = 2.0;

    // Process-wide: the power bar's curve is linear instead of square. Read by worker threads.
    static inline std::atomic<bool> linear{false};

    double aim_deg = 0.0;        // degrees from +x, kept in [-180, 180)
    double side = 0.0;           // tip offset to the right, ball radii
    double vert = 0.0;           // tip offset upward, ball radii
    double elevation_deg = 0.0;  // 0..ELEV_MAX
    double power = 0.5;          // power bar 0..1
    int stroke = 0;              // StrokeType kind

    CallbackList changed;

    void set_aim_deg(double d);
    // Turns the aim by d degrees, snapped to 0.01.
    void nudge_aim_deg(double d);
    // Aims from the cue ball's centre at a table point; ignored (no event) closer than 4 ball radii.
    void set_aim_point(Vec2 cue, Vec2 point);
    Vec2 aim_dir() const;
    // With do_clamp a tip farther than tip_limit() from the centre is scaled back onto that circle.
    void set_tip(double s, double v, bool do_clamp = true);
    void nudge_tip(double ds, double dv);
    void set_elevation(double d);
    void set_power(double p);
    void set_stroke(int k);

    // The largest tip offset the input keeps: the default miscue limit less 0.01 (0.74).
    static double tip_limit();

    // Strike speed (m/s) of the input's power bar, or of bar value p, with the input's stroke kind.
    double speed() const;
    double speed_at(double p) const;

    // The shot of the input as it stands, struck at speed(), or at speed_at(p). Its direction is aim_dir(),
    // the one the game screen's offline shots have always been struck along.
    Shot shot() const;
    Shot shot_at(double p) const;

    // Power curves; p is clamped to 0..1 (a value that is not a number reads as 0).
    static double speed_for_power(double p);  // planning curve of the AI: 8 p^2
    static double bar_speed(double p);        // the power bar: 9.6 p^2, or 9.6 p when linear
    static double bar_for_speed(double v);    // inverse of bar_speed for 0..9.6 m/s
    static double plan_to_bar(double pp);     // the bar value of the same speed
    static double bar_to_plan(double bp);     // the planning power of the same speed, capped at 1
};
