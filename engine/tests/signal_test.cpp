// Signals: connections tied to a receiver die with it, and emitting works on a copy of the connection
// list, so a slot may disconnect itself, disconnect others, connect more or destroy its own receiver.
#include "engine/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/scene_tree.h"

namespace {

struct Receiver : Trackable {
    int hits = 0;
};

TEST(Signal, ConnectionDiesWithItsReceiver) {
    Signal<int> s;
    int sum = 0;
    auto r = std::make_unique<Receiver>();
    s.connect(r.get(), [&, rp = r.get()](int v) {
        rp->hits++;
        sum += v;
    });
    s.connect([&](int v) { sum += 10 * v; });
    s.emit(1);
    EXPECT_EQ(sum, 11);
    r.reset();
    EXPECT_EQ(s.count(), 1u);
    s.emit(1);  // the dead receiver's slot must not run (it would touch freed memory)
    EXPECT_EQ(sum, 21);
}

// What a slot does to the signal while it is being emitted, and who is called in that same emit.
struct EmitCase {
    const char* what;
    std::vector<std::string> want_first;   // calls in the first emit
    std::vector<std::string> want_second;  // calls in the next emit
};

class SignalDuringEmit : public ::testing::TestWithParam<EmitCase> {};

TEST_P(SignalDuringEmit, SlotsSeeAConsistentList) {
    const EmitCase& c = GetParam();
    Signal<> s;
    std::vector<std::string> calls;
    Signal<>::Id a = 0, b = 0;
    std::string w = c.what;
    a = s.connect([&] {
        calls.push_back("a");
        if (w == "disconnect self") s.disconnect(a);
        if (w == "disconnect next") s.disconnect(b);
        if (w == "connect new") s.connect([&] { calls.push_back("new"); });
        if (w == "clear all") s.clear();
    });
    b = s.connect([&] { calls.push_back("b"); });
    s.emit();
    EXPECT_EQ(calls, c.want_first) << w;
    calls.clear();
    s.emit();
    EXPECT_EQ(calls, c.want_second) << w;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalDuringEmit,
                         ::testing::Values(EmitCase{"nothing", {"a", "b"}, {"a", "b"}},
                                           EmitCase{"disconnect self", {"a", "b"}, {"b"}},
                                           // A slot disconnected during the emit is not called afterwards.
                                           EmitCase{"disconnect next", {"a"}, {"a"}},
                                           // A slot connected during the emit waits for the next one.
                                           EmitCase{"connect new", {"a", "b"}, {"a", "b", "new"}},
                                           EmitCase{"clear all", {"a"}, {}}));

// A node whose slot frees the node itself directly (not queued) in the middle of the emit.
class SelfDestroying : public Node {
public:
    SelfDestroying(std::vector<std::string>* log) : Node("S"), _log(log) {}
    ~SelfDestroying() override { _log->push_back("destroyed"); }
    std::vector<std::string>* _log;
};

TEST(Signal, SlotThatDestroysItsOwnNodeDuringEmit) {
    SceneTree tree;
    std::vector<std::string> log;
    Signal<> pressed;
    Node* n = tree.root()->add_child(std::make_unique<SelfDestroying>(&log));
    pressed.connect(n, [&, n] {
        log.push_back("first");
        tree.root()->remove_child(n).reset();  // gone now
    });
    pressed.connect(n, [&] { log.push_back("second on dead node"); });
    pressed.connect([&] { log.push_back("free slot"); });
    pressed.emit();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "destroyed", "free slot"}));
    EXPECT_EQ(pressed.count(), 1u);
}

TEST(Signal, SlotThatQueuesFreeOfItsNodeRunsAndTheNodeGoesAtFrameEnd) {
    SceneTree tree;
    std::vector<std::string> log;
    Signal<> pressed;
    Node* n = tree.root()->add_child(std::make_unique<SelfDestroying>(&log));
    pressed.connect(n, [&, n] {
        log.push_back("slot");
        n->queue_free();
    });
    pressed.emit();
    pressed.emit();  // the node still lives within the frame, so its slot still runs
    EXPECT_EQ(log, (std::vector<std::string>{"slot", "slot"}));
    tree.step(1.0 / 60);
    EXPECT_EQ(log.back(), "destroyed");
    pressed.emit();
    EXPECT_EQ(log.size(), 3u);
}

// The object that owns the signal is destroyed by one of its slots.
struct Owner : Trackable {
    Signal<int> changed;
};

TEST(Signal, SlotThatDestroysTheSignalsOwnerStopsTheEmit) {
    auto owner = std::make_unique<Owner>();
    std::vector<int> seen;
    owner->changed.connect([&](int v) {
        seen.push_back(v);
        owner.reset();
    });
    owner->changed.connect([&](int v) { seen.push_back(v * 100); });
    owner->changed.emit(7);
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_EQ(owner, nullptr);
}

TEST(Signal, ConnectOnceAndDisconnectAllOfAReceiver) {
    Signal<> s;
    Receiver r1, r2;
    int once = 0, many = 0, other = 0;
    s.connect_once(&r1, [&] { ++once; });
    s.connect(&r1, [&] { ++many; });
    s.connect(&r2, [&] { ++other; });
    s.emit();
    s.emit();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(many, 2);
    s.disconnect_all(&r1);
    s.emit();
    EXPECT_EQ(many, 2);
    EXPECT_EQ(other, 3);
    EXPECT_FALSE(s.disconnect(12345));
}

}  // namespace
