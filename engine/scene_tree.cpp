/*
 * Runs a tree of nodes frame by frame and routes input, focus and drawing through it. step() takes
 * the queued events, sends each through input(), the controls and unhandled_input(), then runs
 * processing, deferred calls, frees and a pending scene change, in that order. draw() and
 * frame_changed() share one walk, the first onto the real canvas, the second into a recording that
 * is compared with the last one drawn. Handlers may free or move nodes while a loop is running, so
 * raw pointers are paired with life tokens, and focus, hover and capture are held the same way.
 */
#include "engine/scene_tree.h"

#include <algorithm>
#include <cstdio>

#include "engine/canvas.h"
#include "engine/canvas_item.h"
#include "engine/control.h"

namespace {
// Deferred calls that keep queueing more calls would stall the frame; past this many in one flush the
// rest waits for the next frame.
constexpr int MAX_DEFERRED_PER_FLUSH = 100000;

// A copy of a node list with one life token per entry, for loops that call handlers which may free
// nodes or change the list. nodes[i] may dangle, so alive(i) has to be asked before it is
// dereferenced.
struct Snapshot {
    std::vector<Node*> nodes;
    std::vector<std::weak_ptr<void>> lives;
    explicit Snapshot(const std::vector<Node*>& v) : nodes(v) {
        lives.reserve(v.size());
        for (Node* n : v) lives.push_back(n->life_token());
    }
    bool alive(size_t i) const { return !lives[i].expired(); }
};
}  // namespace

// Holds the control without owning it. Null stores an empty weak_ptr, which counts as expired, so
// get() gives null both for a cleared reference and for a freed control.
void SceneTree::Ref::set(Control* c) {
    ptr = c;
    life = c ? c->life_token() : std::weak_ptr<void>();
}

SceneTree::SceneTree() : _default_window({1920, 864}) {
    // The window pointer has to be set before canvas_size() is called below. The root has no
    // parent to bring it into the tree, so enter and ready are propagated by hand.
    _window = &_default_window;
    _root = std::make_unique<Node>("root");
    _root->_propagate_enter(this);
    _root->_propagate_ready();
    _last_canvas = canvas_size();
}

SceneTree::~SceneTree() {
    // Exit runs in the destructor's body, while the tree's members still exist, so exit handlers
    // can still reach the tree.
    if (_root && _root->is_inside_tree()) _root->_propagate_exit();
    _root.reset();
}

// Swaps scenes at once. The old scene leaves and is destroyed before the new one enters, and
// _current is null while the old one is being destroyed. A null scene leaves none in place and
// returns null.
Node* SceneTree::set_current_scene(std::unique_ptr<Node> scene) {
    if (_current) {
        std::unique_ptr<Node> old = _root->remove_child(_current);
        _current = nullptr;
        old.reset();
    }
    if (!scene) return nullptr;
    // Set before add_child, so code that runs while the scene enters already finds it through
    // current_scene().
    _current = scene.get();
    _root->add_child(std::move(scene));
    return _current;
}

// Each overload clears what the other one stores, so the last request before the end of the frame
// wins. A null scene is a valid request: the current scene goes and none takes its place.
void SceneTree::change_scene(std::unique_ptr<Node> scene) {
    _scene_factory = nullptr;
    _next_scene = std::move(scene);
    _scene_change = true;
}

void SceneTree::change_scene(std::function<std::unique_ptr<Node>()> factory) {
    _next_scene.reset();
    _scene_factory = std::move(factory);
    _scene_change = true;
}

void SceneTree::call_deferred(std::function<void()> fn) {
    if (fn) _deferred.push_back(std::move(fn));
}

void SceneTree::queue_free(Node* n) {
    if (!n) return;
    // The mark stays on a node that is outside the tree; _node_entered queues it again when it
    // enters.
    n->_queued_free = true;
    if (n == _root.get()) return;  // the root lives as long as the tree
    _free_queue.push_back(n);
}

void SceneTree::quit(int code) {
    // The first quit decides the exit code: quit(3) followed by quit(0) still exits with 3.
    if (!_quit) _exit_code = code;
    _quit = true;
}

void SceneTree::inject(InputEvent ev) { _input_queue.push_back(std::move(ev)); }

// Null returns to the built-in window. Nodes are notified only if the canvas size differs from the
// last known one, so swapping in a window of equal size stays silent.
void SceneTree::set_window(Window* w) {
    _window = w ? w : &_default_window;
    Vec2f cs = canvas_size();
    if (!(cs == _last_canvas)) {
        _last_canvas = cs;
        notify(Notify::WM_SIZE_CHANGED);
    }
}

Vec2f SceneTree::canvas_size() const { return _window->canvas_size(); }

void SceneTree::notify(int what) {
    // Every notification is news from the window or the device: the picture may have to follow.
    request_redraw();
    if (what == Notify::WM_SIZE_CHANGED) {
        // Kept current here too, so that a later set_window compares with the newest size.
        // Listeners of size_changed run before the nodes get the notification.
        _last_canvas = canvas_size();
        size_changed.emit();
    }
    _root->_propagate_notification(what);
    // Nodes have heard the request by now. One that answered it with its own quit(2) keeps exit
    // code 2, because the first code stands.
    if (what == Notify::WM_CLOSE_REQUEST && _auto_quit) quit(0);
    if (what == Notify::WM_GO_BACK && _quit_on_back) quit(0);
}

bool SceneTree::step(double dt) {
    _rec_now_ok = false;  // what frame_changed() recorded is older than this frame
    _dt = dt;
    _time += dt;
    ++_frames;
    // 1. Input, in arrival order. Events queued while dispatching wait for the next frame.
    std::deque<InputEvent> batch;
    batch.swap(_input_queue);
    if (!batch.empty()) request_redraw();
    for (auto& ev : batch) _dispatch(ev);
    // 2. Processing, pre-order.
    _process_pass(_root.get(), dt);
    // 3. Deferred calls, first in first out.
    _flush_deferred();
    // 4. Frees.
    _flush_frees();
    // 5. Scene change.
    if (_scene_change) _apply_scene_change();
    // A quit requested early in the frame does not cut it short: the remaining passes still run,
    // and then the result is false.
    return !_quit;
}

void SceneTree::_process_pass(Node* root, double dt) {
    // Iterative pre-order walk over snapshots, so nodes added or freed during process() are safe.
    struct Item {
        Node* n;
        std::weak_ptr<void> life;
        bool always;
    };
    std::vector<Item> stack;
    // Each entry carries whether an ancestor is process_always, so that a node deep under such an
    // ancestor keeps running while the tree is paused.
    stack.push_back({root, root->life_token(), false});
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        // Time passes between push and pop: a sibling's process() may have freed this node or
        // taken it out of the tree. The token is tested first because the second test reads the
        // node.
        if (it.life.expired() || it.n->_tree != this) continue;
        Node* n = it.n;
        bool always = it.always || n->_process_always;
        if (n->_processing && (!_paused || always) && n != _root.get()) n->process(dt);
        // process() may have freed or removed its own node. The children are read only after it,
        // so a child added there is still processed in this frame.
        if (it.life.expired() || n->_tree != this) continue;
        const auto& kids = n->_child_ptrs;
        // Pushed last to first, so the first child is popped first. With children A and B the
        // order is A, A's subtree, then B.
        for (auto c = kids.rbegin(); c != kids.rend(); ++c) stack.push_back({*c, (*c)->life_token(), always});
    }
}

void SceneTree::_flush_deferred() {
    int done = 0;
    while (!_deferred.empty()) {
        // Counted before the call is taken out, so the call that goes past the limit stays at the
        // front of the queue for the next frame.
        if (++done > MAX_DEFERRED_PER_FLUSH) {
            std::printf("[엔진] deferred calls keep queueing more; the rest waits for the next frame\n");
            break;
        }
        // Moved out and popped before it runs, so anything fn queues lands behind the calls
        // already waiting.
        std::function<void()> fn = std::move(_deferred.front());
        _deferred.pop_front();
        fn();
    }
}

void SceneTree::_flush_frees() {
    // Frees may queue more frees (exit_tree of a freed node); repeat until none are left.
    for (int round = 0; round < 64 && !_free_queue.empty(); ++round) {
        std::vector<Node*> q;
        q.swap(_free_queue);
        Snapshot snap(q);
        for (size_t i = 0; i < q.size(); ++i) {
            // If a parent and its child were both queued, freeing the parent took the child along,
            // and its token has expired by its turn. A node queued twice in one batch is skipped
            // the same way.
            if (!snap.alive(i)) continue;
            Node* n = q[i];
            if (n->_tree != this || !n->_parent) continue;  // detached meanwhile: its owner decides
            if (n == _current) _current = nullptr;
            std::unique_ptr<Node> owned = n->_parent->remove_child(n);
            owned.reset();
        }
    }
}

void SceneTree::_apply_scene_change() {
    // The request is cleared before any scene code runs, so a change_scene called while the new
    // scene is entering is kept for the next frame.
    _scene_change = false;
    std::unique_ptr<Node> next = std::move(_next_scene);
    // The old scene goes first, so a scene built by a factory never meets the one it replaces.
    set_current_scene(nullptr);
    if (_scene_factory) {
        auto f = std::move(_scene_factory);
        // A moved-from std::function has no specified content, so it is emptied explicitly.
        // Otherwise the next change might take it for a fresh factory.
        _scene_factory = nullptr;
        next = f();
    }
    set_current_scene(std::move(next));
}

void SceneTree::_node_entered(Node* n) {
    request_redraw();
    // Calls stored on the node while it had no tree join the tree's queue now, behind those
    // already waiting.
    if (!n->_pending_deferred.empty()) {
        for (auto& f : n->_pending_deferred) _deferred.push_back(std::move(f));
        n->_pending_deferred.clear();
    }
    if (n->_queued_free) _free_queue.push_back(n);
}

// Drops the tree's own references to a node that is leaving. Hover and capture end without a
// signal; only focus loss is announced.
void SceneTree::_node_exiting(Node* n) {
    request_redraw();
    // If the covering item leaves in the middle of a draw walk, the walk would never meet it and
    // would skip the drawing of the items that remain.
    if (_skip_to == n) _skip_to = nullptr;
    Control* f = _focus.get();
    if (f && (f == n)) {
        // Cleared before the signal, so a listener sees no focus owner and can give the focus to
        // another control.
        _focus.set(nullptr);
        f->focus_exited.emit();
    }
    if (_hover.get() == n) _hover.set(nullptr);
    if (_capture.get() == n) _capture.set(nullptr);
}

// ---- input ----

void SceneTree::_track_state(const InputEvent& ev) {
    // Runs before the event is delivered, so a handler that asks for the held keys, buttons or
    // axes sees this event already counted.
    switch (ev.type) {
        case InputType::MOUSE_BUTTON:
            _mouse_pos = ev.pos;
            if (ev.pressed) _mouse_mask |= MouseButton::mask(ev.button);
            else _mouse_mask &= ~MouseButton::mask(ev.button);
            break;
        case InputType::MOUSE_MOTION: _mouse_pos = ev.pos; break;
        case InputType::KEY: {
            // Keys are stored by physical code, or by key code when the event has no physical one.
            // The search keeps repeated presses from adding a second entry.
            int code = ev.physical ? ev.physical : ev.key;
            auto it = std::find(_keys_down.begin(), _keys_down.end(), code);
            if (ev.pressed && it == _keys_down.end()) _keys_down.push_back(code);
            if (!ev.pressed && it != _keys_down.end()) _keys_down.erase(it);
            break;
        }
        case InputType::PAD_CONNECTION: {
            auto it = std::find(_pads.begin(), _pads.end(), ev.device);
            if (ev.connected && it == _pads.end()) _pads.push_back(ev.device);
            if (!ev.connected && it != _pads.end()) _pads.erase(it);
            // A pad that is unplugged with a button held would otherwise report that button as
            // down forever.
            if (!ev.connected)
                _pad_state.erase(std::remove_if(_pad_state.begin(), _pad_state.end(),
                                                [&](const PadState& p) { return p.device == ev.device; }),
                                 _pad_state.end());
            break;
        }
        case InputType::PAD_BUTTON:
        case InputType::PAD_AXIS: {
            PadState* ps = nullptr;
            for (auto& p : _pad_state)
                if (p.device == ev.device) ps = &p;
            if (!ps) {
                _pad_state.push_back(PadState{ev.device, {}, {}});
                // The pointer is taken after the push, since growing the vector may move its
                // elements. A new entry starts with axes at 0 and buttons up.
                ps = &_pad_state.back();
            }
            if (ev.type == InputType::PAD_BUTTON && ev.button >= 0 && ev.button < 16)
                ps->buttons[ev.button] = ev.pressed;
            if (ev.type == InputType::PAD_AXIS && ev.axis >= 0 && ev.axis < 6)
                ps->axes[ev.axis] = ev.axis_value;
            break;
        }
        default: break;
    }
}

bool SceneTree::is_key_down(int physical) const {
    return std::find(_keys_down.begin(), _keys_down.end(), physical) != _keys_down.end();
}

// Gives 0 for an axis outside 0 to 5 and for a pad that has not sent a button or axis event yet.
float SceneTree::pad_axis(int device, int axis) const {
    if (axis < 0 || axis >= 6) return 0;
    for (auto& p : _pad_state)
        if (p.device == device) return p.axes[axis];
    return 0;
}

bool SceneTree::is_pad_button_down(int device, int button) const {
    if (button < 0 || button >= 16) return false;
    for (auto& p : _pad_state)
        if (p.device == device) return p.buttons[button];
    return false;
}

void SceneTree::_dispatch(InputEvent& ev) {
    _track_state(ev);
    if (ev.type == InputType::PAD_CONNECTION) pad_connection_changed.emit(ev.device, ev.connected);
    // Hover stands still while a press holds the capture, so dragging over other controls does not
    // light them up.
    if (ev.type == InputType::MOUSE_MOTION && !_capture.get()) _update_hover(ev.pos, false);
    _phase_nodes(_root.get(), ev, false);
    if (!ev.handled) _phase_gui(ev);
    if (!ev.handled) _phase_nodes(_root.get(), ev, true);
    // The last button up ends the pointer capture.
    if (ev.type == InputType::MOUSE_BUTTON && !ev.pressed && _mouse_mask == 0) {
        // Runs after delivery, so the release itself still reaches the captured control, and also
        // when the event was handled. With left and right held, letting go of left keeps the
        // capture. Hover is then caught up with the pointer.
        _capture.set(nullptr);
        _update_hover(ev.pos, false);
    }
}

void SceneTree::_phase_nodes(Node* root, InputEvent& ev, bool unhandled) {
    // Reverse pre-order: last child's subtree first, a node after its children (topmost first).
    Snapshot snap(root->_child_ptrs);
    auto life = root->life_token();
    for (size_t i = snap.nodes.size(); i-- > 0;) {
        if (ev.handled) return;
        if (!snap.alive(i) || snap.nodes[i]->_tree != this) continue;
        _phase_nodes(snap.nodes[i], ev, unhandled);
    }
    // A child's handler may have freed this node, so its token is tested before its fields. The
    // tree's own root receives no input calls.
    if (ev.handled || life.expired() || root->_tree != this || root == _root.get()) return;
    if (!root->_input_enabled) return;
    // While paused, a node gets input only if it or an ancestor is process_always. Its children
    // were visited above in any case, so an always-running child of a paused node is still
    // reached.
    if (_paused && !root->_process_always) {
        bool always = false;
        for (Node* p = root->_parent; p; p = p->_parent)
            if (p->_process_always) always = true;
        if (!always) return;
    }
    if (unhandled) root->unhandled_input(ev);
    else root->input(ev);
}

Control* SceneTree::_find_control_at(Node* n, Vec2f p, const Transform2D& parent_xf) const {
    if (!n->_visible) return nullptr;
    Transform2D xf = parent_xf;
    auto* ci = dynamic_cast<CanvasItem*>(n);
    // A top-level item starts from the canvas instead of its parent. Nodes that are not canvas
    // items pass the parent's transform on unchanged.
    if (ci) xf = ci->top_level() ? ci->local_transform() : parent_xf * ci->local_transform();
    auto* c = dynamic_cast<Control*>(n);
    Vec2f local{0, 0};
    if (c) {
        // The point is taken into the control's own space: for a control merely offset by (100,
        // 50), canvas point (130, 60) becomes (30, 10).
        local = xf.inverse().apply(p);
        if (c->clip_contents() && !Rect2f{0, 0, c->size().x, c->size().y}.has_point(local)) return nullptr;
    }
    // Later children are drawn on top, so they are asked first, and the node itself last. Without
    // clipping, a child can be hit outside its parent's rectangle. A control with IGNORE is passed
    // over, but its children are not.
    const auto& kids = n->_child_ptrs;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (Control* r = _find_control_at(*it, p, xf)) return r;
    if (c && c->mouse_filter() != MouseFilter::IGNORE && c->has_point(local)) return c;
    return nullptr;
}

Control* SceneTree::control_at(Vec2f p) const { return _find_control_at(_root.get(), p, Transform2D{}); }

void SceneTree::_update_hover(Vec2f p, bool leaving) {
    Control* now = leaving ? nullptr : control_at(p);
    Control* was = _hover.get();
    if (now == was) return;
    _hover.set(now);
    if (was) {
        was->mouse_exited.emit();
        was->queue_redraw();
    }
    // The mouse_exited listeners may have moved the hover or freed the new control; then it gets
    // no mouse_entered from here.
    if (now && _hover.get() == now) {
        now->mouse_entered.emit();
        now->queue_redraw();
    }
}

bool SceneTree::_gui_deliver(Control* c, InputEvent& ev) {
    // Bubbles from c up through parent controls while nobody handles it and the filter passes it on.
    auto life = c->life_token();
    // Each control sees the event in its own space, computed afresh from these canvas values, so
    // nothing accumulates on the way up.
    Vec2f canvas_pos = ev.pos;
    Vec2f canvas_rel = ev.rel;
    bool delivered = false;
    for (Node* n = c; n;) {
        auto* ctl = dynamic_cast<Control*>(n);
        if (!ctl) break;
        if (ctl->mouse_filter() != MouseFilter::IGNORE) {
            Transform2D inv = ctl->global_transform().inverse();
            ev.pos = inv.apply(canvas_pos);
            ev.rel = inv.apply_vector(canvas_rel);
            auto nl = ctl->life_token();
            ctl->gui_input(ev);
            delivered = true;
            if (nl.expired()) break;
            // STOP ends the event even if the control did not handle it, which also keeps it from
            // unhandled_input(). With another filter it goes on to the parent.
            if (!ev.handled && ctl->mouse_filter() == MouseFilter::STOP) ev.handled = true;
            if (ev.handled) break;
        }
        if (ctl->top_level()) break;
        n = ctl->parent();
    }
    // Later steps, unhandled_input() and the hover update in _dispatch, expect canvas coordinates
    // again.
    ev.pos = canvas_pos;
    ev.rel = canvas_rel;
    (void)life;
    return delivered;
}

void SceneTree::_phase_gui(InputEvent& ev) {
    if (ev.is_pointer()) {
        Control* target = nullptr;
        // Only mouse buttons and motion follow the capture. Other pointer events go to the control
        // under them even during a drag.
        bool mouse_press_or_motion = ev.type == InputType::MOUSE_BUTTON || ev.type == InputType::MOUSE_MOTION;
        if (mouse_press_or_motion && _capture.get()) target = _capture.get();
        else target = control_at(ev.pos);
        if (!target) return;
        if (ev.type == InputType::MOUSE_BUTTON && ev.pressed) {
            _capture.set(target);
            if (target->focus_mode() != FocusMode::NONE) target->grab_focus();
        }
        _gui_deliver(target, ev);
        return;
    }
    bool keyish = ev.type == InputType::KEY || ev.type == InputType::TEXT ||
                  ev.type == InputType::TEXT_EDIT || ev.type == InputType::PAD_BUTTON ||
                  ev.type == InputType::PAD_AXIS;
    if (!keyish) return;
    Control* f = focus_owner();
    if (!f) return;
    auto life = f->life_token();
    f->gui_input(ev);
    // Navigation is a fallback: the focused control sees arrows and Tab first and can keep them by
    // handling the event, as a text field would.
    if (!ev.handled && !life.expired()) _focus_navigation(ev);
}

bool SceneTree::_focus_navigation(InputEvent& ev) {
    Control* f = focus_owner();
    if (!f) return false;
    bool press = ev.pressed && (ev.type == InputType::KEY || ev.type == InputType::PAD_BUTTON);
    if (!press) return false;
    Control* to = nullptr;
    bool nav = true;
    if (ev.type == InputType::KEY) {
        if (ev.key == Key::TAB) to = f->find_next_focus((ev.mods & KeyMod::SHIFT) != 0);
        else if (ev.key == Key::LEFT) to = f->find_focus_neighbor(Side::LEFT);
        else if (ev.key == Key::RIGHT) to = f->find_focus_neighbor(Side::RIGHT);
        else if (ev.key == Key::UP) to = f->find_focus_neighbor(Side::TOP);
        else if (ev.key == Key::DOWN) to = f->find_focus_neighbor(Side::BOTTOM);
        else nav = false;
    } else {
        if (ev.button == PadButton::DPAD_LEFT) to = f->find_focus_neighbor(Side::LEFT);
        else if (ev.button == PadButton::DPAD_RIGHT) to = f->find_focus_neighbor(Side::RIGHT);
        else if (ev.button == PadButton::DPAD_UP) to = f->find_focus_neighbor(Side::TOP);
        else if (ev.button == PadButton::DPAD_DOWN) to = f->find_focus_neighbor(Side::BOTTOM);
        else nav = false;
    }
    if (!nav) return false;
    // With no neighbour in that direction the event stays unhandled and goes on to
    // unhandled_input().
    if (to) {
        set_focus(to);
        ev.handled = true;
    }
    return to != nullptr;
}

Control* SceneTree::focus_owner() const {
    Control* f = _focus.get();
    // A hidden control keeps its place in _focus but gets no keys; once visible again it is the
    // owner again without a new signal.
    if (f && (!f->is_visible_in_tree() || f->tree() != this)) return nullptr;
    return f;
}

void SceneTree::set_focus(Control* c) {
    Control* was = _focus.get();
    if (was == c) return;
    _focus.set(c);
    if (was) {
        was->focus_exited.emit();
        was->queue_redraw();
    }
    // A focus_exited listener may have moved the focus elsewhere. That nested call has sent its
    // own signals, so c must not be announced as focused.
    if (c && _focus.get() == c) {
        c->focus_entered.emit();
        c->queue_redraw();
    }
}

Control* SceneTree::hovered_control() const { return _hover.get(); }

void SceneTree::pointer_left_window() {
    if (!_capture.get()) _update_hover({0, 0}, true);
}

// ---- drawing ----

void SceneTree::draw(Canvas& canvas) {
    _redraw_asked = false;
    _draw_walk(canvas);
    // The commands recorded for this frame by frame_changed() are now the ones on screen.
    if (_rec_now_ok) {
        // The older recording becomes the buffer for the next check, so two recordings are enough.
        std::swap(_rec_now, _rec_drawn);
        _rec_drawn_ok = true;
        _rec_now_ok = false;
    } else {
        // This picture was not recorded, so there is nothing to compare with and the next
        // frame_changed() returns true.
        _rec_drawn_ok = false;
    }
}

void SceneTree::_draw_walk(Canvas& canvas) {
    _skip_to = canvas_cover();
    _draw_item(_root.get(), canvas, Transform2D{}, Color{1, 1, 1, 1});
    _skip_to = nullptr;
}

bool SceneTree::frame_changed() {
    if (!_rec_now) _rec_now = std::make_unique<RecordingCanvas>();
    _rec_now->begin_frame(canvas_size());
    // Keeps _draw_item from clearing the items' redraw marks, which belong to the real draw. The
    // items' draw() does run here, so it may run twice in one frame.
    _recording_walk = true;
    _draw_walk(*_rec_now);
    _recording_walk = false;
    _rec_now_ok = true;
    // _rec_drawn is null until a recorded frame has been drawn; the _rec_drawn_ok test in front
    // keeps it from being dereferenced.
    return _redraw_asked || !_rec_drawn_ok || !_rec_now->same_frame(*_rec_drawn);
}

CanvasItem* SceneTree::canvas_cover() const { return _find_cover(_root.get(), nullptr); }

CanvasItem* SceneTree::_find_cover(Node* n, CanvasItem* found) const {
    // Pre-order over what is drawn: the last item that covers wins. An item under a clipping control or
    // drawn translucent covers nothing.
    if (!n->_visible) return found;
    if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
        // modulate also tints the children, so a translucent item rules out its whole subtree.
        // self_modulate tints the item alone, so its children can still cover.
        if (ci->modulate().a < 1.0f) return found;
        if (ci->self_modulate().a >= 1.0f && ci->covers_canvas()) found = ci;
        if (auto* ctl = dynamic_cast<Control*>(ci); ctl && ctl->clip_contents()) return found;
    }
    for (Node* c : n->_child_ptrs) found = _find_cover(c, found);
    return found;
}

void SceneTree::_draw_item(Node* n, Canvas& canvas, const Transform2D& xf, Color mod) {
    if (!n->_visible) return;
    auto* ci = dynamic_cast<CanvasItem*>(n);
    if (!ci) {
        for (Node* c : n->_child_ptrs) _draw_item(c, canvas, xf, mod);
        return;
    }
    if (ci == _skip_to) _skip_to = nullptr;
    Transform2D local = ci->local_transform();
    Transform2D mine = ci->top_level() ? local : xf * local;
    // The canvas multiplies onto its base (the surface mapping); push the step from its current transform.
    Transform2D step =
        ci->top_level() ? canvas.transform().inverse() * canvas.base_transform() * local : local;
    // For a top-level item the inverse cancels what the parents pushed, leaving base * local; for
    // the others the local transform is simply added.
    canvas.push_transform(step);
    canvas.push_modulate(ci->modulate());
    auto* ctl = dynamic_cast<Control*>(ci);
    bool clip = ctl && ctl->clip_contents();
    if (clip) canvas.push_clip({0, 0, ctl->size().x, ctl->size().y});
    Color self = ci->self_modulate();
    bool self_tint = !(self == Color{1, 1, 1, 1});
    if (self_tint) canvas.push_modulate(self);
    // Items before the cover are not drawn, but their transforms, tints and clips are still
    // pushed, because the cover may sit below them and needs that state.
    if (!_skip_to) ci->draw(canvas);
    if (self_tint) canvas.pop_modulate();
    if (!_recording_walk) ci->_clear_redraw();
    // Copied so that a draw() which adds a child to n does not disturb the loop.
    std::vector<Node*> kids = n->_child_ptrs;
    for (Node* c : kids) _draw_item(c, canvas, mine, mod * ci->modulate());
    if (clip) canvas.pop_clip();
    canvas.pop_modulate();
    canvas.pop_transform();
}
