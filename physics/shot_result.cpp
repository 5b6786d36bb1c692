#include "physics/shot_result.h"

#include <algorithm>
#include <cmath>

void ShotResult::_take_snapshot(double t, const std::vector<BallPhys>& balls) {
    _slots = static_cast<int>(balls.size());
    if (!_snap_times.empty() && _snap_times.back() == t) {
        // Several events at one instant keep only the state after all of them.
        std::copy(balls.begin(), balls.end(), _snap_balls.end() - _slots);
        return;
    }
    _snap_times.push_back(t);
    _snap_balls.insert(_snap_balls.end(), balls.begin(), balls.end());
}

int ShotResult::_snapshot_index(double t) const {
    if (_snap_times.empty()) return -1;
    auto it = std::upper_bound(_snap_times.begin(), _snap_times.end(), t);
    if (it == _snap_times.begin()) return 0;
    return static_cast<int>(it - _snap_times.begin()) - 1;
}

BallPhys ShotResult::ball_at(int i, double t) const {
    int k = _snapshot_index(t);
    if (k < 0 || i < 0 || i >= _slots) return BallPhys{};
    BallPhys b = _snap_balls[static_cast<size_t>(k) * _slots + i];
    b.evolve(t - _snap_times[k], _cloth);
    return b;
}

std::vector<BallState> ShotResult::state_at(double t) const {
    std::vector<BallState> out;
    if (_snap_times.empty()) return out;
    out.reserve(_slots);
    for (int i = 0; i < _slots; ++i) out.push_back(ball_at(i, t).to_ball_state(Quat()));
    return out;
}

void ShotResult::build_frames(double frame_dt, const std::vector<Quat>& start_orient) {
    // A result without snapshots (rebuilt from frames and events) has nothing to rebuild from:
    // its frames are kept.
    if (_snap_times.empty()) return;
    frames.clear();
    if (!(frame_dt > 0.0)) return;
    std::vector<Quat> q(_slots);
    for (int i = 0; i < _slots && i < static_cast<int>(start_orient.size()); ++i) q[i] = start_orient[i];

    const long nframes = static_cast<long>(std::ceil(duration / frame_dt)) + 1;
    const int sub = std::max(1, static_cast<int>(std::ceil(frame_dt / 0.004)));
    frames.reserve(nframes);

    // Queries run forward in time, so the snapshot is found by walking instead of halving; the
    // choice is the same as ball_at's (the last snapshot at or before the time, else the first).
    size_t cursor = 0;
    auto at = [&](int i, double t) {
        while (cursor + 1 < _snap_times.size() && _snap_times[cursor + 1] <= t) ++cursor;
        BallPhys b = _snap_balls[cursor * _slots + i];
        b.evolve(t - _snap_times[cursor], _cloth);
        return b;
    };

    double prev = 0.0;
    for (long f = 0; f < nframes; ++f) {
        double tf = std::min(static_cast<double>(f) * frame_dt, duration);
        if (f > 0) {
            double h = (tf - prev) / sub;
            if (h > 0.0) {
                for (int s = 0; s < sub; ++s) {
                    double ts = prev + (s + 0.5) * h;
                    for (int i = 0; i < _slots; ++i) {
                        BallPhys b = at(i, ts);
                        double wl = std::sqrt(b.wx * b.wx + b.wy * b.wy + b.wz * b.wz);
                        if (wl > 1e-9) {
                            Quat r = Quat::from_axis_angle(Vec3{b.wx / wl, b.wy / wl, b.wz / wl}, wl * h);
                            q[i] = (r * q[i]).normalized();
                        }
                    }
                }
            }
        }
        ShotFrame fr;
        fr.t = tf;
        fr.balls.reserve(_slots);
        for (int i = 0; i < _slots; ++i) fr.balls.push_back(at(i, tf).to_ball_state(q[i]));
        frames.push_back(std::move(fr));
        prev = tf;
    }
}
