/*
 * Keeps a tree of named nodes in which each parent owns its children and holds a second list of
 * raw pointers to them in the same order. Changes to the tree go through the add, remove and move
 * methods, which update both lists together; lookups and walks read the raw list. When a subtree
 * joins a scene tree, entry runs through all of it before readiness starts, and leaving runs
 * before the node is detached. Callbacks on these walks may add, remove or destroy nodes, so the
 * walks work on copied child lists and check life tokens, parents and tree pointers again as they
 * go.
 */
#include "engine/node.h"

#include <algorithm>

#include "engine/scene_tree.h"

Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() {
    // Children go first, last child first, so a child never outlives the parent it points at.
    while (!_children.empty()) {
        std::unique_ptr<Node> c = std::move(_children.back());
        // Both lists shrink before the child dies, so code run by its destructor finds neither a
        // stale entry here nor a parent pointer.
        _children.pop_back();
        _child_ptrs.pop_back();
        c->_parent = nullptr;
        c.reset();
    }
}

std::string Node::path() const {
    std::vector<const Node*> chain;
    // Collects names from this node upwards, then writes them in reverse: Hud, Game, root becomes
    // "/root/Game/Hud".
    for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out += '/';
        out += (*it)->_name;
    }
    return out;
}

// Rebuilds the raw list from the owning one. It must follow every insert or erase on _children, or
// child(), index() and the lookups would work with missing or dangling pointers.
void Node::_sync_ptrs() {
    _child_ptrs.clear();
    _child_ptrs.reserve(_children.size());
    for (auto& c : _children) _child_ptrs.push_back(c.get());
}

Node* Node::add_child(std::unique_ptr<Node> child, int index) {
    if (!child) return nullptr;
    Node* c = child.get();
    if (c->_parent) {
        // Already owned elsewhere: refuse rather than double-own.
        (void)child.release();
        return c;
    }
    int n = static_cast<int>(_children.size());
    // With three children, both -1 and 5 become 3, which appends.
    if (index < 0 || index > n) index = n;
    // The parent is set before entry so that enter_tree callbacks can already use parent() and
    // path().
    c->_parent = this;
    _children.insert(_children.begin() + index, std::move(child));
    _sync_ptrs();
    if (_tree) {
        c->_propagate_enter(_tree);
        // An enter callback may have taken the child out again, so readiness starts only if it is
        // still here and inside a tree.
        if (c->_parent == this && c->_tree) c->_propagate_ready();
    }
    return c;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    // Exit runs while the child is still attached, so its callbacks can still reach the parent and
    // the tree.
    if (child->_tree) child->_propagate_exit();
    // exit_tree callbacks may have moved things around: look the child up again.
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& p) { return p.get() == child; });
    if (it == _children.end()) return nullptr;
    std::unique_ptr<Node> out = std::move(*it);
    _children.erase(it);
    _sync_ptrs();
    out->_parent = nullptr;
    return out;
}

void Node::move_child(Node* child, int index) {
    if (!child || child->_parent != this) return;
    auto it = std::find_if(_children.begin(), _children.end(), [&](auto& p) { return p.get() == child; });
    std::unique_ptr<Node> keep = std::move(*it);
    _children.erase(it);
    // The index counts positions after the child has been taken out: in A, B, C, moving A to 1
    // gives B, A, C, and moving it to 2 gives B, C, A. The node never leaves the tree, so no enter
    // or exit callbacks run.
    int n = static_cast<int>(_children.size());
    if (index < 0 || index > n) index = n;
    _children.insert(_children.begin() + index, std::move(keep));
    _sync_ptrs();
    if (_tree) _tree->request_redraw();
}

Node* Node::child(int i) const {
    if (i < 0 || i >= static_cast<int>(_child_ptrs.size())) return nullptr;
    return _child_ptrs[i];
}

int Node::index() const {
    if (!_parent) return -1;
    auto& v = _parent->_child_ptrs;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

Node* Node::get_node(std::string_view path) const {
    const Node* cur = this;
    if (!path.empty() && path[0] == '/') {
        while (cur->_parent) cur = cur->_parent;
        path.remove_prefix(1);
        // The first component names the top node itself.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        if (first != cur->_name) return nullptr;
        if (slash == std::string_view::npos) return const_cast<Node*>(cur);
        path.remove_prefix(slash + 1);
    }
    // Walks one component at a time; "../B" goes to the parent, then to its first child named B.
    // Empty parts are skipped, so "A//B" equals "A/B" and an empty path gives this node. Stepping
    // above the top or missing a name makes cur null, which ends the walk.
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            cur = cur->_parent;
        } else {
            const Node* next = nullptr;
            for (Node* c : cur->_child_ptrs)
                if (c->_name == part) {
                    next = c;
                    break;
                }
            cur = next;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(cur);
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    for (Node* c : _child_ptrs)
        if (c->_name == name) return c;
    // Each child's subtree is searched to its full depth before the next child's, so A/C/X is
    // found before B/X.
    if (recursive)
        for (Node* c : _child_ptrs)
            if (Node* r = c->find_child(name, true)) return r;
    return nullptr;
}

bool Node::is_ancestor_of(const Node* n) const {
    for (const Node* p = n ? n->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

void Node::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    _on_visibility_changed();
    if (_tree) {
        _tree->request_redraw();
        // Comes last because a notified node may destroy this one.
        _propagate_notification(Notify::VISIBILITY_CHANGED);
    }
}

bool Node::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->_parent)
        if (!n->_visible) return false;
    return _tree != nullptr;
}

void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->queue_free(this);
}

void Node::call_deferred(std::function<void()> fn) {
    if (!fn) return;
    std::weak_ptr<void> life = life_token();
    auto guarded = [life, fn = std::move(fn)]() {
        // The token is tested when the call runs, not when it is queued, so fn never runs on a
        // node destroyed in between.
        if (!life.expired()) fn();
    };
    if (_tree) _tree->call_deferred(std::move(guarded));
    else _pending_deferred.push_back(std::move(guarded));
}

void Node::_propagate_enter(SceneTree* t) {
    _tree = t;
    t->_node_entered(this);
    enter_tree();
    tree_entered.emit();
    std::vector<Node*> kids = _child_ptrs;
    auto life = life_token();
    for (Node* c : kids) {
        if (life.expired()) return;
        // A child added during enter_tree() was already entered by add_child, which saw _tree set;
        // the check keeps it from entering twice.
        if (c->_parent == this && !c->_tree) c->_propagate_enter(t);
    }
}

void Node::_propagate_ready() {
    auto life = life_token();
    std::vector<Node*> kids = _child_ptrs;
    std::vector<std::weak_ptr<void>> lives;
    lives.reserve(kids.size());
    for (Node* c : kids) lives.push_back(c->life_token());
    for (size_t i = 0; i < kids.size(); ++i) {
        if (life.expired()) return;
        if (!lives[i].expired() && kids[i]->_parent == this && kids[i]->_tree) kids[i]->_propagate_ready();
    }
    if (life.expired() || !_tree || _ready_done) return;
    // Set before ready() so that a nested pass cannot run it again. Leaving the tree does not
    // clear it, so a node that returns is not made ready a second time.
    _ready_done = true;
    ready();
    if (!life.expired()) ready_signal.emit();
}

void Node::_propagate_exit() {
    auto life = life_token();
    std::vector<Node*> kids = _child_ptrs;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if (life.expired()) return;
        if ((*it)->_parent == this && (*it)->_tree) (*it)->_propagate_exit();
    }
    // A child's callback may already have taken this node out of the tree; then its own exit has
    // run.
    if (!_tree) return;
    tree_exiting.emit();
    exit_tree();
    // exit_tree() can itself trigger a nested exit that clears _tree, hence the second test.
    if (_tree) _tree->_node_exiting(this);
    _tree = nullptr;
}

void Node::_propagate_notification(int what) {
    auto life = life_token();
    notification(what);
    std::vector<Node*> kids = _child_ptrs;
    std::vector<std::weak_ptr<void>> lives;
    for (Node* c : kids) lives.push_back(c->life_token());
    for (size_t i = 0; i < kids.size(); ++i) {
        if (life.expired()) return;
        if (!lives[i].expired() && kids[i]->_parent == this) kids[i]->_propagate_notification(what);
    }
}
