/*
 * Turns mouse, touch, key and gamepad events into presses, and draws push buttons, check boxes and
 * switches. gui_input() keeps the held press in _down, with _touch holding the index of the finger
 * that owns it, or -1 when none does. A completed press goes through activate() to the virtual
 * on_activated(), which emits pressed, after flipping the state for toggles. state() derives the
 * look from these fields at draw time, so the input handlers queue a redraw when they change them.
 * input() and process() drop presses that end elsewhere, without firing.
 */
#include "engine/widgets/button.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas.h"
#include "engine/font.h"
#include "engine/scene_tree.h"

Button::Button(std::string text, std::string name) : Widget(std::move(name)), _text(std::move(text)) {
    set_focusable(FocusMode::ALL);
    set_focus_ring_shown(false);  // drawn with the button's own focus look
}

void Button::set_text(std::string t) {
    if (t == _text) return;
    _text = std::move(t);
    layout_changed();
}

void Button::set_look(ButtonState s, std::shared_ptr<const BoxLook> look) {
    _looks[static_cast<int>(s)] = std::move(look);
    // Margins of the NORMAL look feed minimum_size(), so a new look can move the layout as well as
    // change the picture.
    layout_changed();
}
void Button::set_focus_look(std::shared_ptr<const BoxLook> look) {
    _focus_look = std::move(look);
    // The focus look takes no part in minimum_size(), so a redraw is enough.
    queue_redraw();
}
void Button::set_text_color(ButtonState s, Color c) {
    _text_colors[static_cast<int>(s)] = c;
    queue_redraw();
}
void Button::set_text_color_all(Color c) {
    for (auto& t : _text_colors) t = c;
    queue_redraw();
}

// Falls back from this button's look to the theme's look for the state, then to the theme's NORMAL
// one. A button given only a NORMAL look therefore still hovers in the theme's HOVER look if there
// is one. The result can be null and is borrowed: replacing the look may free it.
const BoxLook* Button::look(ButtonState s) const {
    int i = static_cast<int>(s);
    if (_looks[i]) return _looks[i].get();
    if (const BoxLook* l = theme().button.get(s)) return l;
    return theme().button.get(ButtonState::NORMAL);
}
const BoxLook* Button::focus_look() const {
    if (_focus_look) return _focus_look.get();
    return theme().button.focus ? theme().button.focus.get() : theme().focus_ring.get();
}
Color Button::text_color(ButtonState s) const {
    int i = static_cast<int>(s);
    if (_text_colors[i]) return *_text_colors[i];
    // A theme colour with zero alpha counts as unset. A colour set on the button is used even when
    // fully transparent, because the optional records that it was set.
    return theme().button.text[i].a > 0 ? theme().button.text[i] : theme().text;
}

ButtonState Button::state() const {
    if (disabled()) return ButtonState::DISABLED;
    bool hov = hovered();
    // A press dragged off the button shows PRESSED, and HOVER_PRESSED once the pointer is back
    // over it.
    if (_down) return hov ? ButtonState::HOVER_PRESSED : ButtonState::PRESSED;
    return hov ? ButtonState::HOVER : ButtonState::NORMAL;
}

void Button::activate() {
    if (disabled()) return;
    on_activated();
}

void Button::on_activated() { pressed.emit(); }

void Button::set_disabled(bool on) {
    // gui_input() ignores events while disabled, so it would not see the release that ends a held
    // press.
    if (on) _down = false, _touch = -1;
    Widget::set_disabled(on);
}

Vec2f Button::minimum_size() const {
    // Only the NORMAL look is measured, so the button keeps its size as it is hovered or pressed.
    const BoxLook* l = look(ButtonState::NORMAL);
    std::array<float, 4> m = l ? l->margins() : std::array<float, 4>{0, 0, 0, 0};
    Vec2f in{0, 0};
    if (const Font* f = font()) {
        float fs = font_size();
        in = {_text.empty() ? 0.0f : std::ceil(f->measure(_text, fs)), std::ceil(f->line_height(fs))};
    }
    // Text measuring 40.2 by 19.5 with margins 8, 4, 8, 4 gives 41 + 16 = 57 by 20 + 8 = 28. Empty
    // text still keeps the line height.
    return {in.x + m[0] + m[2], in.y + m[1] + m[3]};
}

void Button::gui_input(InputEvent& ev) {
    if (disabled()) return;
    // Every press ends here. Callers must clear _down and _touch first and return straight after,
    // since the button may be gone.
    auto fire = [&] {
        ev.handled = true;
        // The handler may free this button: nothing of it is touched afterwards.
        auto life = life_token();
        activate();
        (void)life;
    };
    switch (ev.type) {
        case InputType::MOUSE_BUTTON:
            if (ev.button != MouseButton::LEFT) return;
            if (ev.emulated) {  // touches are taken as touches
                // Consumed without acting: the TOUCH case does the press, and one tap must not
                // fire twice.
                ev.handled = true;
                return;
            }
            if (ev.pressed) {
                _down = true;
                ev.handled = true;
                queue_redraw();
            } else if (_down) {
                _down = false;
                queue_redraw();
                // A release off the button cancels the press but is still consumed, as it belongs
                // to a press that began here.
                if (has_point(ev.pos)) fire();
                else ev.handled = true;
            }
            return;
        case InputType::TOUCH:
            if (ev.pressed) {
                // The first finger owns the press. A second one is consumed but neither takes it
                // over nor, when lifted, ends it.
                if (_touch < 0) {
                    _touch = ev.index;
                    _down = true;
                    queue_redraw();
                }
                ev.handled = true;
            } else if (ev.index == _touch) {
                _touch = -1;
                // A mouse release during the touch may already have cleared _down; lifting the
                // finger then fires nothing more.
                bool was = _down;
                _down = false;
                queue_redraw();
                if (was && has_point(ev.pos)) fire();
                else ev.handled = true;
            }
            return;
        case InputType::KEY:
            // Keys fire on the way down and never set _down; skipping echoes makes a held key
            // count once.
            if (ev.pressed && !ev.echo &&
                (ev.key == Key::ENTER || ev.key == Key::KP_ENTER || ev.key == Key::SPACE)) {
                fire();
            }
            return;
        case InputType::PAD_BUTTON:
            if (ev.pressed && ev.button == PadButton::A) fire();
            return;
        default: return;
    }
}

// Releases over the button are left alone here, because gui_input() needs _touch still set to
// recognise its finger and fire.
void Button::input(InputEvent& ev) {
    // Touches are not captured: a finger lifted away from the button ends its press here.
    if (ev.type == InputType::TOUCH && !ev.pressed && ev.index == _touch && !has_point(to_local(ev.pos))) {
        _touch = -1;
        _down = false;
        queue_redraw();
    }
}

// Only mouse presses are checked against the button mask: a press owned by a finger does not
// depend on it.
void Button::process(double) {
    // A press that something else took over (a scroll drag, a release outside the window) ends here.
    if (_down && _touch < 0 && is_inside_tree() && tree()->mouse_button_mask() == 0) {
        _down = false;
        queue_redraw();
    }
}

void Button::draw_text_in(Canvas& canvas, Rect2f r, Color c, int h_align) {
    const Font* f = font();
    if (!f || _text.empty()) return;
    float fs = font_size();
    // The width is kept at 1 or more, since a check box narrower than its square passes a negative
    // one.
    std::string t = f->cut(_text, fs, std::max(r.w, 1.0f));
    float w = f->measure(t, fs);
    float x = r.x;
    if (h_align == 0) x = r.x + (r.w - w) / 2;
    else if (h_align > 0) x = r.x + r.w - w;
    FontMetrics m = f->metrics(fs);
    // Centres the span from ascent to descent on r. With r.y 0, height 40, ascent 15 and descent 5
    // the baseline is 25, and the text covers 10 to 30.
    float y = std::round(r.y + r.h / 2 + (m.ascent - m.descent) / 2);
    canvas.draw_text(*f, {std::round(x), y}, t, fs, c);
}

void Button::draw_widget(Canvas& canvas) {
    ButtonState s = state();
    Rect2f r{0, 0, size().x, size().y};
    const BoxLook* l = look(s);
    if (l) l->draw(canvas, r);
    Rect2f content = l ? l->content_rect(r) : r;
    draw_text_in(canvas, content, text_color(s), _h_align);
    if (has_focus() && !disabled())
        if (const BoxLook* fl = focus_look()) fl->draw(canvas, r);
}

// ---- toggles

void ToggleButton::set_checked(bool on, bool emit) {
    // Returning on an unchanged state lets a toggled handler call set_checked() with the value it
    // received without looping.
    if (_checked == on) return;
    _checked = on;
    queue_redraw();
    if (emit) toggled.emit(on);
}

// toggled goes out before pressed, so a pressed handler reads the new checked(). The token guards
// the step between them: a toggled handler may delete the button, and pressed with it.
void ToggleButton::on_activated() {
    auto life = life_token();
    set_checked(!_checked, true);
    if (life.expired()) return;
    pressed.emit();
}

CheckBox::CheckBox(std::string text, std::string name) : ToggleButton(std::move(text), std::move(name)) {
    _h_align = -1;
}

Vec2f CheckBox::minimum_size() const {
    const Font* f = font();
    float fs = font_size();
    float box = std::round(fs * 1.1f);
    float tw = f && !_text.empty() ? std::ceil(f->measure(_text, fs)) + fs * 0.5f : 0.0f;
    float h = f ? std::ceil(f->line_height(fs)) : fs;
    return {box + tw + 8, std::max(box, h) + 16};
}

void CheckBox::draw_widget(Canvas& canvas) {
    const WidgetTheme& th = theme();
    float fs = font_size();
    float box = std::round(fs * 1.1f);
    Rect2f b{4, std::round((size().y - box) / 2), box, box};
    float a = disabled() ? 0.45f : 1.0f;
    // The fade covers the square and its mark only. The text is drawn after the pop and shows the
    // disabled state through its own colour.
    canvas.push_modulate({1, 1, 1, a});
    if (const BoxLook* l = _checked ? th.check_box_on.get() : th.check_box.get()) l->draw(canvas, b);
    if (_checked) {
        Color ink = th.check_box_on ? Color{0.1f, 0.07f, 0.02f, 1} : th.accent;
        // Points are fractions of the square, so the mark scales with the font; a square of 20
        // puts its corner at (8.4, 14.4).
        canvas.draw_polyline({{b.x + box * 0.22f, b.y + box * 0.52f},
                              {b.x + box * 0.42f, b.y + box * 0.72f},
                              {b.x + box * 0.78f, b.y + box * 0.3f}},
                             ink, std::max(2.0f, box * 0.12f));
    }
    if (hovered() && !disabled()) canvas.draw_box(b, BoxStyle::outline(th.accent.with_alpha(0.5f), 2, 6));
    canvas.pop_modulate();
    Rect2f tr{b.x + box + fs * 0.5f, 0, size().x - (b.x + box + fs * 0.5f), size().y};
    draw_text_in(canvas, tr, text_color(state()), -1);
    if (has_focus() && !disabled())
        if (const BoxLook* fl = focus_look()) fl->draw(canvas, {0, 0, size().x, size().y});
}

Switch::Switch(std::string text, std::string name) : ToggleButton(std::move(text), std::move(name)) {
    _h_align = -1;
}

Vec2f Switch::minimum_size() const {
    const Font* f = font();
    float fs = font_size();
    float tw = f && !_text.empty() ? std::ceil(f->measure(_text, fs)) + fs * 0.6f : 0.0f;
    float h = f ? std::ceil(f->line_height(fs)) : fs;
    // At font size 20 with text 50 wide: 62 + 40 + 8 = 110. draw_widget() then puts the track at
    // 66 and leaves 54 for the text.
    return {tw + fs * 2.0f + 8, std::max(fs, h) + 16};
}

void Switch::draw_widget(Canvas& canvas) {
    const WidgetTheme& th = theme();
    float fs = font_size();
    float tw = fs * 2.0f, th_h = fs * 1.05f;
    Rect2f track{size().x - tw - 4, std::round((size().y - th_h) / 2), tw, th_h};
    float a = disabled() ? 0.45f : 1.0f;
    canvas.push_modulate({1, 1, 1, a});
    const BoxLook* l = _checked ? th.switch_track_on.get() : th.switch_track.get();
    if (l) l->draw(canvas, track);
    float kr = th_h / 2 - 4;
    // The knob centre stays half a track height from either end. A track 40 by 21 puts it 10.5
    // from the left when off and 29.5 when on.
    float kx = _checked ? track.x + track.w - th_h / 2 : track.x + th_h / 2;
    canvas.draw_circle({kx, track.y + th_h / 2}, kr, _checked ? th.accent : th.text);
    canvas.pop_modulate();
    Rect2f tr{0, 0, track.x - fs * 0.6f, size().y};
    draw_text_in(canvas, tr, text_color(state()), -1);
    if (has_focus() && !disabled())
        if (const BoxLook* fl = focus_look()) fl->draw(canvas, {0, 0, size().x, size().y});
}
