#pragma once
// Result of one simulated shot: events, optional frames, and the snapshots that answer any ball's
// state at any time. A result rebuilt from frames and events only (network) has no snapshots.
#include <vector>

#include "physics/ball_phys.h"
#include "physics/ball_state.h"
#include "physics/cloth_params.h"
#include "physics/shot_event.h"
#include "physics/shot_frame.h"
#include "physics/vec.h"

class BilliardSim;

struct ShotResult {
    std::vector<ShotEvent> events;  // non-decreasing time order, the cue strike first
    std::vector<ShotFrame> frames;  // empty unless asked for
    double duration = 0.0;          // time of the last event, s
    bool miscue = false;
    bool truncated = false;

    // Slot i (position in the simulated ball list) at time t, advanced from the last snapshot
    // at or before t. A result without snapshots answers a default ball.
    BallPhys ball_at(int i, double t) const;
    // Every slot at time t with the identity orientation; empty without snapshots.
    std::vector<BallState> state_at(double t) const;
    // Replace `frames`: one every frame_dt from 0, the last exactly at `duration`, with orientations
    // integrated from start_orient (by slot; identity where missing). Without snapshots the frames
    // are kept as they are.
    void build_frames(double frame_dt, const std::vector<Quat>& start_orient = {});

    ShotResult copy() const { return *this; }

private:
    friend class BilliardSim;
    // Append a snapshot at t; one at the same time as the last replaces it.
    void _take_snapshot(double t, const std::vector<BallPhys>& balls);
    int _snapshot_index(double t) const;

    int _slots = 0;
    std::vector<double> _snap_times;    // ascending
    std::vector<BallPhys> _snap_balls;  // _slots balls per snapshot, slot order
    ClothParams _cloth;
};
