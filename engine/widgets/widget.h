#pragma once
// Base of the retained widgets: a Control that takes its look from the nearest theme, can be disabled,
// carries layout flags for containers and draws the focus ring while it has focus.
#include <memory>
#include <string>

#include "engine/control.h"
#include "engine/widgets/widget_theme.h"

class Font;

class Widget : public Control {
public:
    explicit Widget(std::string name = "");

    // Theme: this widget's own, else the nearest ancestor widget's, else the global theme.
    void set_theme(std::shared_ptr<WidgetTheme> t);
    const std::shared_ptr<WidgetTheme>& own_theme() const { return _theme; }
    const WidgetTheme& theme() const;
    // A type variation picks the variation's font ("TitleLabel", "NumberLabel").
    void set_type_variation(std::string v);
    const std::string& type_variation() const { return _variation; }
    // Font and size: overrides, else the theme's.
    void set_font(std::shared_ptr<Font> f);
    Font* font() const;
    void set_font_size(float s);
    float font_size() const;

    // Layout flags read by containers: take spare width / height (in proportion to stretch).
    bool h_expand() const { return _h_expand; }
    bool v_expand() const { return _v_expand; }
    void set_h_expand(bool on);
    void set_v_expand(bool on);
    float stretch() const { return _stretch; }
    void set_stretch(float s);

    // A disabled widget takes no input and no focus and draws dimmed.
    bool disabled() const { return _disabled; }
    virtual void set_disabled(bool on);
    // Focus with the mode remembered across disabling.
    void set_focusable(FocusMode m);

    // A short text shown beside the pointer once it has rested on this widget (or on a child that has no
    // tooltip of its own) for Tooltip::DELAY seconds. Empty: none.
    void set_tooltip(std::string text);
    const std::string& tooltip() const { return _tooltip; }

    // Whether the theme's focus ring is drawn around this widget while it has focus.
    bool focus_ring_shown() const { return _ring; }
    void set_focus_ring_shown(bool on) { _ring = on; }

    void draw(Canvas& canvas) override;

    // Layout flags of any control (plain controls never expand).
    static bool expands_h(const Control* c);
    static bool expands_v(const Control* c);
    static float stretch_of(const Control* c);

protected:
    // What the widget itself draws; the focus ring follows it.
    virtual void draw_widget(Canvas& canvas) { (void)canvas; }
    void layout_changed();

private:
    std::shared_ptr<WidgetTheme> _theme;
    std::string _variation;
    std::shared_ptr<Font> _font;
    float _font_size = 0;
    bool _h_expand = false, _v_expand = false;
    float _stretch = 1;
    bool _disabled = false;
    bool _ring = true;
    std::string _tooltip;
    FocusMode _focus_wanted = FocusMode::NONE;
};
