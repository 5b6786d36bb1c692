/*
 * Keeps a control's size and minimum size, announcing changes by signal, and decides where
 * keyboard focus can go. The focus owner and hovered control live in the scene tree, so outside a
 * tree those queries give false and the searches by tree give null. Directional and Tab navigation
 * both gather their candidates afresh from the tree root on each call, so no focus list has to be
 * kept up to date.
 */
#include "engine/control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene_tree.h"

Control::Control(std::string name) : CanvasItem(std::move(name)) {}

Control::~Control() = default;

void Control::set_size(Vec2f s) {
    // Clamping comes before the comparison, so asking for a width of -5 on a control already 0
    // wide counts as no change and emits nothing.
    s.x = std::max(s.x, 0.0f);
    s.y = std::max(s.y, 0.0f);
    if (s == _size) return;
    // Stored before the signal, so handlers of resized read the new size.
    _size = s;
    queue_redraw();
    resized.emit();
}

void Control::set_rect(Rect2f r) {
    set_position({r.x, r.y});
    set_size({r.w, r.h});
}

Rect2f Control::global_rect() const {
    Transform2D t = global_transform();
    // All four corners are needed because rotation can make any of them the extreme: a 100 by 20
    // control turned a quarter turn has bounds 20 wide and 100 high.
    Vec2f p[4] = {t.apply({0, 0}), t.apply({_size.x, 0}), t.apply({_size.x, _size.y}), t.apply({0, _size.y})};
    float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Control::has_point(Vec2f local) const { return Rect2f{0, 0, _size.x, _size.y}.has_point(local); }

void Control::set_custom_minimum_size(Vec2f s) {
    if (s == _custom_min) return;
    _custom_min = s;
    update_minimum_size();
}

Vec2f Control::combined_minimum_size() const {
    Vec2f m = minimum_size();
    return {std::max(m.x, _custom_min.x), std::max(m.y, _custom_min.y)};
}

void Control::update_minimum_size() {
    minimum_size_changed.emit();
    queue_redraw();
}

bool Control::has_focus() const { return tree() && tree()->focus_owner() == this; }

void Control::grab_focus() {
    if (!tree() || _focus_mode == FocusMode::NONE) return;
    tree()->set_focus(this);
}

void Control::release_focus() {
    if (has_focus()) tree()->set_focus(nullptr);
}

bool Control::hovered() const { return tree() && tree()->hovered_control() == this; }

void Control::set_focus_neighbor(Side s, Control* c) {
    auto& n = _neighbors[static_cast<int>(s)];
    n.ptr = c;
    // The token lets focus_neighbor detect a destroyed neighbour without touching its pointer. An
    // empty weak_ptr counts as expired, so a cleared side reads as null.
    n.life = c ? c->life_token() : std::weak_ptr<void>();
}

Control* Control::focus_neighbor(Side s) const {
    auto& n = _neighbors[static_cast<int>(s)];
    return n.life.expired() ? nullptr : n.ptr;
}

bool Control::is_focusable() const { return _focus_mode == FocusMode::ALL && is_visible_in_tree(); }

static void collect_focusable(Node* n, std::vector<Control*>& out) {
    // A hidden node ends the walk for its whole subtree. Parents are added before their children,
    // which gives the Tab order.
    if (!n->visible()) return;
    if (auto* c = dynamic_cast<Control*>(n))
        if (c->focus_mode() == FocusMode::ALL) out.push_back(c);
    for (Node* ch : n->children()) collect_focusable(ch, out);
}

Control* Control::find_focus_neighbor(Side s) const {
    if (Control* c = focus_neighbor(s)) {
        // An explicit neighbour that is hidden or not in mode ALL is passed over, and the search
        // by distance runs instead.
        if (c->is_focusable()) return c;
    }
    if (!tree()) return nullptr;
    std::vector<Control*> all;
    collect_focusable(tree()->root(), all);
    Rect2f me = global_rect();
    Vec2f mc = me.center();
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::infinity();
    for (Control* c : all) {
        if (c == this) continue;
        Rect2f r = c->global_rect();
        Vec2f cc = r.center();
        Vec2f d = cc - mc;
        float along = 0, across = 0;
        switch (s) {
            case Side::LEFT: along = -d.x, across = d.y; break;
            case Side::RIGHT: along = d.x, across = d.y; break;
            case Side::TOP: along = -d.y, across = d.x; break;
            case Side::BOTTOM: along = d.y, across = d.x; break;
        }
        // Centres must lie more than half a unit ahead, which drops controls that are level with
        // this one or behind it.
        if (along <= 0.5f) continue;
        // Prefer controls straight ahead: sideways distance weighs double.
        float score = along + 2.0f * std::fabs(across);
        // A control 100 ahead and 0 aside scores 100 and beats one 60 ahead and 30 aside, which
        // scores 120. On a tie the earlier one in tree order stays.
        if (score < best_score) best_score = score, best = c;
    }
    return best;
}

Control* Control::find_next_focus(bool backward) const {
    if (!tree()) return nullptr;
    std::vector<Control*> all;
    collect_focusable(tree()->root(), all);
    if (all.empty()) return nullptr;
    auto it = std::find(all.begin(), all.end(), this);
    // This control is missing from the list when it is hidden or its mode is not ALL; navigation
    // then enters at the first or last entry.
    if (it == all.end()) return backward ? all.back() : all.front();
    size_t i = static_cast<size_t>(it - all.begin());
    size_t n = all.size();
    // Adding n - 1 steps back without going below zero in unsigned arithmetic: with i = 0 and n =
    // 3 it gives 2.
    size_t j = backward ? (i + n - 1) % n : (i + 1) % n;
    return all[j] == this ? nullptr : all[j];
}
