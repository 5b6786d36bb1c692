#pragma once
// The AI's own attempt at a recorded layout in the replay viewer: the strongest AI level chooses a
// shot for the pro's cue ball on a worker thread, and the chosen shot is simulated on the main thread
// once the worker has been joined. The worker gets its own start balls and its own physics
// parameters (held shared and const); it writes only the returned plan, which the main thread reads
// after the join. Stopping sets the brain's cancel flag and joins.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai_brain.h"
#include "ai/shot_plan.h"
#include "engine/core/worker.h"
#include "physics/physics_params.h"
#include "physics/shot_result.h"

struct ProShotRecord;

class ProAiTry {
public:
    static constexpr int LEVEL = AiBrain::MAX;

    ProAiTry() = default;
    ~ProAiTry() { stop(); }
    ProAiTry(const ProAiTry&) = delete;
    ProAiTry& operator=(const ProAiTry&) = delete;

    // The physics of the try: the fast cloth with the simulator's default cushion friction, whatever
    // cushion value the viewer shows. A fresh set for every use.
    static std::shared_ptr<const PhysicsParams> params();

    // Starts a search on the shot's layout with its cue ball; false (nothing done) while one runs.
    bool start(const ProShotRecord& shot);
    // Cancels and joins a running search; busy is false afterwards.
    void stop();
    // Once the worker has finished: joins it, applies the execution error, simulates the shot and
    // returns true when there is a new result. Does nothing while it runs or without one.
    // `no_plan` is set when the search came back empty.
    bool poll(const ProShotRecord& shot, bool* no_plan = nullptr);
    bool running() const { return _worker != nullptr; }
    // Milliseconds since the search started (the clock of the game).
    int64_t elapsed_ms() const;

    // Speed of the cue ball of the plan in m/s (planning curve times the stroke's factor), 0 without one.
    double speed() const;
    // Fullness 0..1 of the cue ball's first hit in a result, -1 when it hit no ball.
    static double first_thickness(const ShotResult& r, int cue_id);
    // "득점", or "놓침 — " with the judge's reason and why; "" without a result.
    std::string result_text(int cue_id) const;
    // The information line of the try: searching, or the plan's numbers with the result.
    std::string info_line(int cue_id) const;

    bool busy = false;
    std::optional<ShotPlan> plan;   // as played
    std::optional<ShotResult> res;  // its simulation
    double thick = -1.0;
    std::optional<ShotPlan> returned;  // as the search returned it (written by the worker)

    void forget() {
        plan.reset();
        res.reset();
        thick = -1.0;
    }

private:
    std::unique_ptr<AiBrain> _brain;
    std::unique_ptr<Worker> _worker;
    int64_t _started_ms = 0;
};
