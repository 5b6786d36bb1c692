#pragma once
// The scene tree: owns the root, runs frames and dispatches input.
//
// One frame (SceneTree::step): queued input events (real and injected alike, in arrival order) -> process()
// pre-order -> deferred calls FIFO (calls queued meanwhile run in the same flush) -> queued frees ->
// scene change -> (the platform then calls draw()).
//
// Redraw: a platform may leave a frame undrawn when the picture would not change. frame_changed() tells it:
// a redraw was asked for (a CanvasItem's queue_redraw, a node entering, leaving, moving or changing its
// visibility, input, a notification such as a resize, request_redraw), or the tree, drawn into a
// recording, gives other commands than when it was last drawn. So a node that draws from state it does not
// watch is still redrawn when its picture changes; a node that draws outside the canvas's commands (GL of
// its own, a texture whose pixels change) asks for its redraw itself.
// An item that covers the whole canvas opaquely (CanvasItem::covers_canvas) hides what comes before it in
// draw order: that is neither drawn nor recorded.
//
// Input dispatch of one event: (1) input() on every node, topmost first; (2) gui: pointer events to the
// topmost visible control under the pointer that claims it (mouse capture from a press until the last
// button is released), key/text/pad events to the focused control; focus navigation with Tab/arrows/D-pad
// while a control has focus; (3) unhandled_input() on every node, topmost first. ev.handled stops it.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geom.h"
#include "engine/input_event.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "engine/transform2d.h"
#include "engine/window.h"

class Canvas;
class CanvasItem;
class RecordingCanvas;
class Control;
class Platform;

class SceneTree : public Trackable {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The root node ("root"), always inside the tree. The current scene is one child of it.
    Node* root() const { return _root.get(); }
    Node* current_scene() const { return _current; }
    // Puts a scene under the root at once, freeing the current one (before the first frame or from a deferred
    // call; during a frame use change_scene, which waits for the frame's end).
    Node* set_current_scene(std::unique_ptr<Node> scene);
    // Replaces the current scene at the end of this frame (the old one is freed first, then the new enters).
    void change_scene(std::unique_ptr<Node> scene);
    // Same, building the scene when the change happens.
    void change_scene(std::function<std::unique_ptr<Node>()> factory);

    // Runs fn after this frame's process pass (or at the end of the current flush), first in first out.
    void call_deferred(std::function<void()> fn);
    // Frees n at the end of the frame (Node::queue_free calls this).
    void queue_free(Node* n);

    // Ends the run: the platform stops after the current frame and the program exits with code.
    void quit(int code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }
    // Whether the window's close request quits at once (true) or only notifies the nodes (false).
    void set_auto_accept_quit(bool on) { _auto_quit = on; }
    bool auto_accept_quit() const { return _auto_quit; }
    // The device's back action quits by default; the game screen turns that off while it lives.
    void set_quit_on_go_back(bool on) { _quit_on_back = on; }
    bool quit_on_go_back() const { return _quit_on_back; }

    // Synthetic and real input take the same road: queued, dispatched at the start of the next step.
    void inject(InputEvent ev);
    std::size_t queued_input() const { return _input_queue.size(); }

    // One frame of dt seconds. Returns false once quit was requested.
    bool step(double dt);
    // Draws the tree onto the canvas (between the platform's begin and end of frame). Clears the redraw
    // request; requests made while drawing hold for the next frame.
    void draw(Canvas& canvas);
    // Asks for the next frame to be drawn (a frame grab, a picture that changed outside the canvas).
    void request_redraw() { _redraw_asked = true; }
    bool redraw_requested() const { return _redraw_asked; }
    // Whether drawing now would change the picture last drawn by draw(): a redraw was asked for, or the
    // tree's commands, recorded now, differ from those of the last frame drawn after such a check. Called
    // once a frame, after step() and before draw().
    bool frame_changed();
    // The last item in draw order that covers the canvas now, or null (everything before it is left out).
    CanvasItem* canvas_cover() const;
    std::uint64_t frame_count() const { return _frames; }
    // Time of the frame being run (the dt given to step) and the sum of all frames.
    double frame_dt() const { return _dt; }
    double time() const { return _time; }

    // Pause: only nodes with process_always keep their process() while paused (input still flows).
    void set_paused(bool on) { _paused = on; }
    bool paused() const { return _paused; }

    // The window and canvas. Without a platform the tree has a fixed 1920 x 864 window.
    Window* window() const { return _window; }
    void set_window(Window* w);
    Vec2f canvas_size() const;
    // Tells every node (Notify::*); WM_SIZE_CHANGED also emits size_changed.
    void notify(int what);
    Signal<> size_changed;
    // Emitted for every gamepad connection event before dispatch.
    Signal<int, bool> pad_connection_changed;

    // Focus and hover.
    Control* focus_owner() const;
    void set_focus(Control* c);  // null clears
    Control* hovered_control() const;
    // The pointer left the window: hover ends (unless a press holds the capture).
    void pointer_left_window();
    // The control that would take a pointer event at this canvas point, or null.
    Control* control_at(Vec2f canvas_point) const;

    // Input state as seen through dispatched events.
    Vec2f mouse_position() const { return _mouse_pos; }
    int mouse_button_mask() const { return _mouse_mask; }
    bool is_key_down(int physical) const;
    float pad_axis(int device, int axis) const;
    bool is_pad_button_down(int device, int button) const;
    std::vector<int> connected_pads() const { return _pads; }

    // The platform running this tree (vsync, renderer identity, read-back), or null without one.
    Platform* platform() const { return _platform; }
    void set_platform(Platform* p) { _platform = p; }

    // Clipboard and IME position, served by the platform (empty / no-op without one).
    std::function<std::string()> get_clipboard;
    std::function<void(const std::string&)> set_clipboard;
    std::function<void(bool on, Rect2f caret_rect)> text_input_hint;

    // Internal hooks used by Node.
    void _node_entered(Node* n);
    void _node_exiting(Node* n);
    void _dispatch(InputEvent& ev);

private:
    std::unique_ptr<Node> _root;
    Node* _current = nullptr;
    std::deque<InputEvent> _input_queue;
    std::deque<std::function<void()>> _deferred;
    std::vector<Node*> _free_queue;
    std::function<std::unique_ptr<Node>()> _scene_factory;
    std::unique_ptr<Node> _next_scene;
    bool _scene_change = false;
    bool _quit = false;
    int _exit_code = 0;
    bool _auto_quit = true;
    bool _quit_on_back = true;
    bool _paused = false;
    std::uint64_t _frames = 0;
    double _dt = 0, _time = 0;
    FixedWindow _default_window;
    Window* _window = nullptr;
    Platform* _platform = nullptr;
    Vec2f _last_canvas{0, 0};
    // Focus / hover / capture are held with liveness tokens so a freed control is never touched.
    struct Ref {
        Control* ptr = nullptr;
        std::weak_ptr<void> life;
        Control* get() const { return life.expired() ? nullptr : ptr; }
        void set(Control* c);
    };
    Ref _focus, _hover, _capture;
    Vec2f _mouse_pos{0, 0};
    int _mouse_mask = 0;
    std::vector<int> _keys_down;
    struct PadState {
        int device;
        float axes[6];
        bool buttons[16];
    };
    std::vector<PadState> _pad_state;
    std::vector<int> _pads;

    void _track_state(const InputEvent& ev);
    void _process_pass(Node* n, double dt);
    void _flush_deferred();
    void _flush_frees();
    void _apply_scene_change();
    void _phase_nodes(Node* n, InputEvent& ev, bool unhandled);
    void _phase_gui(InputEvent& ev);
    bool _gui_deliver(Control* c, InputEvent& ev);
    void _update_hover(Vec2f canvas_point, bool leaving);
    bool _focus_navigation(InputEvent& ev);
    Control* _find_control_at(Node* n, Vec2f canvas_point, const Transform2D& parent_xf) const;
    // Draws n's subtree. Items before `_skip_to` (the cover) in draw order are walked but not drawn.
    void _draw_item(Node* n, Canvas& canvas, const Transform2D& xf, Color mod);
    void _draw_walk(Canvas& canvas);
    CanvasItem* _find_cover(Node* n, CanvasItem* found) const;

    bool _redraw_asked = true;
    CanvasItem* _skip_to = nullptr;
    bool _recording_walk = false;
    // The recording made by frame_changed() this frame, and the one of the frame last drawn.
    std::unique_ptr<RecordingCanvas> _rec_now, _rec_drawn;
    bool _rec_now_ok = false;
    bool _rec_drawn_ok = false;
};
