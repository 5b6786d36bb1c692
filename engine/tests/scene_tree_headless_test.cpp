// Frame order of the scene tree: pre-order processing, deferred calls first in first out, frees at the end
// of the frame, scene changes after the frees; lifecycle order; child order and lookup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "engine/canvas_item.h"
#include "engine/scene_tree.h"

namespace {

using Log = std::vector<std::string>;

// A node that writes every callback into a shared log.
class LogNode : public CanvasItem {
public:
    LogNode(std::string name, Log* log) : CanvasItem(std::move(name)), _log(log) {}
    ~LogNode() override { _log->push_back("free " + name()); }
    void enter_tree() override { _log->push_back("enter " + name()); }
    void ready() override { _log->push_back("ready " + name()); }
    void exit_tree() override { _log->push_back("exit " + name()); }
    void process(double) override {
        _log->push_back("process " + name());
        if (on_process) on_process(this);
    }
    void draw(Canvas&) override { _log->push_back("draw " + name()); }
    std::function<void(LogNode*)> on_process;

private:
    Log* _log;
};

class FrameOrder : public ::testing::Test {
protected:
    Log log;
    SceneTree tree;
    LogNode* make(Node* parent, const std::string& name, int index = -1) {
        return static_cast<LogNode*>(parent->add_child(std::make_unique<LogNode>(name, &log), index));
    }
    // Builds root/A(A1, A2(A2a)), root/B.
    LogNode *a, *a1, *a2, *a2a, *b;
    void build() {
        a = make(tree.root(), "A");
        a1 = make(a, "A1");
        a2 = make(a, "A2");
        a2a = make(a2, "A2a");
        b = make(tree.root(), "B");
        log.clear();
    }
    void step() { tree.step(1.0 / 60); }
};

TEST_F(FrameOrder, ProcessRunsPreOrderParentBeforeChildrenInChildOrder) {
    build();
    step();
    EXPECT_EQ(log, (Log{"process A", "process A1", "process A2", "process A2a", "process B"}));
}

TEST_F(FrameOrder, ProcessingThenDeferredFifoThenFreesThenSceneChange) {
    build();
    // During A1's process: queue two deferred calls, free A2, ask for a scene change; a deferred call that
    // queues another runs it in the same flush, after the ones already queued.
    a1->on_process = [&](LogNode*) {
        tree.call_deferred([&] {
            log.push_back("deferred 1");
            tree.call_deferred([&] { log.push_back("deferred 3 (queued by 1)"); });
        });
        tree.call_deferred([&] { log.push_back("deferred 2"); });
        a2->queue_free();
        tree.change_scene(std::make_unique<LogNode>("Next", &log));
        a1->on_process = nullptr;
    };
    step();
    Log want = {"process A", "process A1", "process A2", "process A2a", "process B", "deferred 1",
                "deferred 2", "deferred 3 (queued by 1)",
                // A parent's destructor runs before its children are destroyed.
                "exit A2a", "exit A2", "free A2", "free A2a", "enter Next", "ready Next"};
    EXPECT_EQ(log, want);
}

TEST_F(FrameOrder, QueuedFreeKeepsTheNodeUsableUntilFrameEnd) {
    build();
    b->on_process = [&](LogNode* self) {
        self->queue_free();
        self->queue_free();           // twice is harmless
        self->set_name("B-renamed");  // still alive within this frame
    };
    a->on_process = [&](LogNode*) { EXPECT_NE(tree.root()->find_child("B"), nullptr); };
    step();
    EXPECT_EQ(tree.root()->find_child("B"), nullptr);
    EXPECT_EQ(tree.root()->find_child("B-renamed"), nullptr);
    EXPECT_EQ(log.back(), "free B-renamed");
}

TEST_F(FrameOrder, NodeDeferredCallIsDroppedWhenTheNodeIsFreedFirst) {
    build();
    bool ran = false;
    a2->call_deferred([&] { ran = true; });
    a1->call_deferred([&] { log.push_back("a1 deferred"); });
    // The free happens only at the end of the frame, so both deferred calls still run this frame.
    a2->queue_free();
    step();
    EXPECT_TRUE(ran);
    // A call queued on a node freed before the flush (removed and destroyed directly) is skipped.
    bool ran2 = false;
    a1->call_deferred([&] { ran2 = true; });
    std::unique_ptr<Node> gone = a->remove_child(a1);
    gone.reset();
    step();
    EXPECT_FALSE(ran2);
}

TEST_F(FrameOrder, ChildAddedDuringProcessIsReadyAtOnce) {
    build();
    // A child added under the node being processed comes next in pre-order this very frame; one added under
    // a node already visited waits for the next frame.
    a1->on_process = [&](LogNode*) {
        make(a1, "Mine");
        a1->on_process = nullptr;
    };
    b->on_process = [&](LogNode*) {
        make(a, "Late");
        b->on_process = nullptr;
    };
    step();
    Log first = {"process A",  "process A1",  "enter Mine", "ready Mine", "process Mine",
                 "process A2", "process A2a", "process B",  "enter Late", "ready Late"};
    EXPECT_EQ(log, first);
    log.clear();
    step();
    EXPECT_EQ(log, (Log{"process A", "process A1", "process Mine", "process A2", "process A2a",
                        "process Late", "process B"}));
}

TEST_F(FrameOrder, LifecycleEnterParentFirstReadyChildrenFirstExitChildrenFirst) {
    auto sub = std::make_unique<LogNode>("P", &log);
    sub->add_child(std::make_unique<LogNode>("C1", &log));
    sub->add_child(std::make_unique<LogNode>("C2", &log));
    EXPECT_TRUE(log.empty());  // nothing happens outside a tree
    Node* p = tree.root()->add_child(std::move(sub));
    EXPECT_EQ(log, (Log{"enter P", "enter C1", "enter C2", "ready C1", "ready C2", "ready P"}));
    log.clear();
    auto back = tree.root()->remove_child(p);
    EXPECT_EQ(log, (Log{"exit C2", "exit C1", "exit P"}));
    log.clear();
    // Re-entering calls enter_tree again but ready only once.
    tree.root()->add_child(std::move(back));
    EXPECT_EQ(log, (Log{"enter P", "enter C1", "enter C2"}));
}

TEST_F(FrameOrder, DrawFollowsChildOrderAndSkipsHiddenSubtrees) {
    build();
    RecordingCanvas c;
    c.begin_frame(tree.canvas_size());
    a2->hide();
    tree.root()->move_child(b, 0);
    tree.draw(c);
    EXPECT_EQ(log, (Log{"draw B", "draw A", "draw A1"}));
}

TEST_F(FrameOrder, PauseStopsProcessingExceptProcessAlwaysSubtrees) {
    build();
    a2->set_process_always(true);
    tree.set_paused(true);
    step();
    EXPECT_EQ(log, (Log{"process A2", "process A2a"}));
}

TEST_F(FrameOrder, QuitKeepsTheFirstCodeAndStepReportsIt) {
    build();
    b->on_process = [&](LogNode*) {
        tree.quit(3);
        tree.quit(5);
    };
    EXPECT_FALSE(tree.step(1.0 / 60));
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 3);
}

TEST_F(FrameOrder, CloseRequestQuitsOnlyWhenAutoAcceptIsOn) {
    tree.set_auto_accept_quit(false);
    tree.notify(Notify::WM_CLOSE_REQUEST);
    EXPECT_FALSE(tree.quit_requested());
    tree.set_auto_accept_quit(true);
    tree.notify(Notify::WM_CLOSE_REQUEST);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 0);
}

TEST_F(FrameOrder, ChangeSceneWithFactoryBuildsAfterTheOldSceneIsFreed) {
    tree.set_current_scene(std::make_unique<LogNode>("Old", &log));
    log.clear();
    tree.change_scene([&]() -> std::unique_ptr<Node> {
        log.push_back("build New");
        return std::make_unique<LogNode>("New", &log);
    });
    step();
    EXPECT_EQ(log, (Log{"process Old", "exit Old", "free Old", "build New", "enter New", "ready New"}));
    EXPECT_EQ(tree.current_scene()->name(), "New");
}

// Child order and lookup.
TEST(NodeTree, InsertAtIndexMoveAndLookupByNameAndPath) {
    SceneTree tree;
    Node* scene = tree.set_current_scene(std::make_unique<Node>("Game"));
    Node* hud = scene->add_new<Node>("Hud");
    Node* table = scene->add_child(std::make_unique<Node>("TableView"), 0);
    Node* over = scene->add_child(std::make_unique<Node>("Overlay"), 1);
    Node* deep = hud->add_new<Node>("Band");
    struct Case {
        const char* what;
        int index;
        Node* node;
    };
    for (const Case& c : {Case{"TableView", 0, table}, Case{"Overlay", 1, over}, Case{"Hud", 2, hud}}) {
        EXPECT_EQ(scene->child(c.index), c.node) << c.what;
        EXPECT_EQ(c.node->index(), c.index) << c.what;
    }
    // Indices past the end append; -1 appends.
    Node* last = scene->add_child(std::make_unique<Node>("Last"), 99);
    EXPECT_EQ(last->index(), 3);
    scene->move_child(last, 0);
    EXPECT_EQ(scene->child(0), last);
    EXPECT_EQ(table->index(), 1);
    scene->move_child(last, -1);
    EXPECT_EQ(scene->child(3), last);

    struct PathCase {
        const Node* from;
        const char* path;
        const Node* want;
    };
    const PathCase paths[] = {
        {scene, "Hud/Band", deep},          {deep, "..", hud},        {deep, "../../TableView", table},
        {deep, "/root/Game/Overlay", over}, {scene, "Nope", nullptr}, {scene, "Hud/Nope", nullptr},
        {deep, "/other/Game", nullptr},     {scene, ".", scene},
    };
    for (auto& p : paths) EXPECT_EQ(p.from->get_node(p.path), p.want) << p.path;
    EXPECT_EQ(scene->find_child("Band"), deep);
    EXPECT_EQ(scene->find_child("Band", false), nullptr);
    EXPECT_EQ(deep->path(), "/root/Game/Hud/Band");
    EXPECT_TRUE(scene->is_ancestor_of(deep));
    EXPECT_FALSE(deep->is_ancestor_of(scene));
}

}  // namespace
