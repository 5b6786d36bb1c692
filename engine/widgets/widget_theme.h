#pragma once
// How widgets look. A widget draws its boxes through BoxLook objects and takes fonts and colours from the
// nearest WidgetTheme: its own, an ancestor widget's, else the global theme. The engine's default is a
// plain flat look; the UI kit installs its own look (gem buttons, palette, theme fonts) over it.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/canvas.h"
#include "engine/control.h"
#include "engine/core/geom.h"

class Font;

// A box that draws itself into a rectangle, with margins for the content inside it.
class BoxLook {
public:
    virtual ~BoxLook() = default;
    virtual void draw(Canvas& canvas, Rect2f r) const = 0;
    // Content margins: left, top, right, bottom.
    virtual std::array<float, 4> margins() const { return {0, 0, 0, 0}; }
    // How far the content moves when drawn in this look (a pressed button's label sits lower).
    virtual Vec2f content_offset() const { return {0, 0}; }
    Rect2f content_rect(Rect2f r) const;
};

// A flat box of the canvas with fixed margins.
class FlatLook : public BoxLook {
public:
    FlatLook() = default;
    explicit FlatLook(BoxStyle s, float margin = 0) : style(s) { pad.fill(margin); }
    void draw(Canvas& canvas, Rect2f r) const override;
    std::array<float, 4> margins() const override { return pad; }
    Vec2f content_offset() const override { return offset; }

    BoxStyle style;
    std::array<float, 4> pad{0, 0, 0, 0};
    Vec2f offset{0, 0};
    bool pill = false;  // every corner's radius is half the shorter side of the box drawn
};

enum class ButtonState { NORMAL = 0, HOVER = 1, PRESSED = 2, HOVER_PRESSED = 3, DISABLED = 4 };
constexpr int BUTTON_STATE_COUNT = 5;

// The looks of a push button in each state, its focus look and its text colours.
struct ButtonLooks {
    std::array<std::shared_ptr<const BoxLook>, BUTTON_STATE_COUNT> state;
    std::shared_ptr<const BoxLook> focus;
    std::array<Color, BUTTON_STATE_COUNT> text{};
    const BoxLook* get(ButtonState s) const { return state[static_cast<int>(s)].get(); }
};

class WidgetTheme {
public:
    // Fonts: the default one and those of named type variations ("TitleLabel", "NumberLabel").
    std::shared_ptr<Font> font;
    std::map<std::string, std::shared_ptr<Font>> variation_fonts;
    float font_size = 32;

    Color text{0.93f, 0.94f, 0.96f, 1};
    Color muted{0.64f, 0.68f, 0.73f, 1};
    Color placeholder{0.64f, 0.68f, 0.73f, 1};
    Color caret{0.95f, 0.79f, 0.30f, 1};
    Color accent{0.95f, 0.79f, 0.30f, 1};  // check marks, switch on, selected tab line
    Color selection{0.23f, 0.43f, 0.78f, 0.55f};
    Color composition{0.95f, 0.79f, 0.30f, 1};  // underline of the IME pre-edit
    Color backdrop{0.04f, 0.06f, 0.09f, 0.7f};  // behind modal overlays
    Color scrollbar{0.64f, 0.68f, 0.73f, 0.45f};

    ButtonLooks button;
    std::shared_ptr<const BoxLook> focus_ring;  // around any focused control
    std::shared_ptr<const BoxLook> field, field_focus, field_read_only;
    std::shared_ptr<const BoxLook> panel;
    std::shared_ptr<const BoxLook> popup, popup_item_hover;
    std::shared_ptr<const BoxLook> tab, tab_selected;
    std::shared_ptr<const BoxLook> check_box, check_box_on;  // the small square of a check box
    std::shared_ptr<const BoxLook> switch_track, switch_track_on;

    // The font of a variation, else the default font.
    Font* font_for(const std::string& variation) const;
    std::shared_ptr<Font> font_ptr_for(const std::string& variation) const;

    // The engine's plain look (flat boxes, the default font chain).
    static std::shared_ptr<WidgetTheme> plain();
    // The theme used where no widget above sets one. Installing one marks it as configured.
    static std::shared_ptr<WidgetTheme> global();
    static void set_global(std::shared_ptr<WidgetTheme> theme);
    static bool global_configured();
};
