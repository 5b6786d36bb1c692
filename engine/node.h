#pragma once
// The scene tree's node: a name, a parent, ordered owned children (child order is draw order), lifecycle
// callbacks and lookup by name or path.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input_event.h"
#include "engine/signal.h"

class SceneTree;

// Notifications sent to every node of the tree (Node::notification).
namespace Notify {
constexpr int WM_CLOSE_REQUEST =
    1;                         // the window's close button; the tree quits afterwards unless auto-quit is off
constexpr int WM_GO_BACK = 2;  // the device's back action (Escape on desktop is a key, not this)
constexpr int WM_SIZE_CHANGED = 3;  // window or canvas size changed (after the fit policy ran)
constexpr int WM_FOCUS_IN = 4, WM_FOCUS_OUT = 5;
constexpr int APP_PAUSED = 6, APP_RESUMED = 7;
constexpr int VISIBILITY_CHANGED =
    8;  // a node inside the tree was shown or hidden: told to it and its subtree
}  // namespace Notify

class Node : public Trackable {
public:
    explicit Node(std::string name = "");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Lifecycle (override in subclasses). enter_tree runs parent first; ready runs once, children first, on
    // the first entry; exit_tree runs children first when the node leaves the tree (removed or freed).
    virtual void enter_tree() {}
    virtual void ready() {}
    virtual void exit_tree() {}
    // Per frame, pre-order (parent before its children, children in order). dt in seconds.
    virtual void process(double dt) { (void)dt; }
    // Phase 1 of input: every node, reverse pre-order (last drawn / topmost first).
    virtual void input(InputEvent& ev) { (void)ev; }
    // Phase 3 of input: what no node and no control took, same order as phase 1.
    virtual void unhandled_input(InputEvent& ev) { (void)ev; }
    virtual void notification(int what) { (void)what; }

    // Name and place.
    const std::string& name() const { return _name; }
    void set_name(std::string n) { _name = std::move(n); }
    Node* parent() const { return _parent; }
    // The path from the root, "/root/Game/Hud".
    std::string path() const;

    // Children. add_child takes ownership; index -1 appends, else inserts before that position (clamped).
    Node* add_child(std::unique_ptr<Node> child, int index = -1);
    template <class T>
    T* add(std::unique_ptr<T> child, int index = -1) {
        T* p = child.get();
        add_child(std::unique_ptr<Node>(std::move(child)), index);
        return p;
    }
    template <class T, class... A>
    T* add_new(A&&... a) {
        return add(std::make_unique<T>(std::forward<A>(a)...));
    }
    // Detaches a direct child (exit_tree runs if inside the tree) and hands it back; null if not a child.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves a direct child to index (clamped; -1 = last).
    void move_child(Node* child, int index);
    int child_count() const { return static_cast<int>(_children.size()); }
    Node* child(int i) const;
    const std::vector<Node*>& children() const { return _child_ptrs; }
    int index() const;  // position among the parent's children, -1 without a parent

    // Lookup. get_node takes a relative path "A/B", ".." for the parent, or an absolute one "/root/A".
    Node* get_node(std::string_view path) const;
    // A node with this name below: direct children first, then each child's subtree in order; direct
    // children only when !recursive.
    Node* find_child(std::string_view name, bool recursive = true) const;
    template <class T>
    T* find(std::string_view name, bool recursive = true) const {
        return dynamic_cast<T*>(find_child(name, recursive));
    }
    template <class T>
    T* get(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    bool is_ancestor_of(const Node* n) const;

    // Tree membership.
    bool is_inside_tree() const { return _tree != nullptr; }
    SceneTree* tree() const { return _tree; }
    bool is_ready() const { return _ready_done; }

    // Visibility: hidden nodes and their subtrees are not drawn and take no pointer input; they still
    // process.
    bool visible() const { return _visible; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;

    // Processing switches: a node with processing off gets no process(); one with process_always keeps
    // processing while the tree is paused.
    bool processing() const { return _processing; }
    void set_processing(bool on) { _processing = on; }
    bool process_always() const { return _process_always; }
    void set_process_always(bool on) { _process_always = on; }
    bool input_enabled() const { return _input_enabled; }
    void set_input_enabled(bool on) { _input_enabled = on; }

    // Freed at the end of the current frame (after deferred calls). Safe to call twice. Outside a tree the
    // node is freed by the next tree it would enter, or with its parent.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // Runs fn after this frame's processing, unless this node has been destroyed by then. Outside a tree
    // the call waits until the node enters one.
    void call_deferred(std::function<void()> fn);

    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> ready_signal;

    // Internal: used by SceneTree.
    void _propagate_enter(SceneTree* t);
    void _propagate_ready();
    void _propagate_exit();
    void _propagate_notification(int what);
    virtual void _on_visibility_changed() {}

private:
    friend class SceneTree;
    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<Node*> _child_ptrs;
    std::vector<std::function<void()>> _pending_deferred;
    bool _visible = true;
    bool _processing = true;
    bool _process_always = false;
    bool _input_enabled = true;
    bool _ready_done = false;
    bool _queued_free = false;
    void _sync_ptrs();
};
