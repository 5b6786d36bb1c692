#pragma once
// The game screen's settings screen: a full-screen page with a header ("설정", "닫기"), four tab buttons
// on the left and the tab's content on the right. The basic and advanced tabs hold rows (a stepper or an
// on/off switch) that act at once through the game screen's setters and then write the game settings
// file; the sound tab embeds the sound settings page; the info tab shows the notice and the version.
// The static helpers (page frame, rows, steppers, buttons) also build the sound settings page.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "ui/press_guard.h"

class GameMain;
class SoundSettingsPanel;
class ScrollArea;

class SettingsPanel : public Container {
public:
    static constexpr std::array<const char*, 4> TABS{"basic", "advanced", "sound", "info"};
    static constexpr std::array<const char*, 4> TAB_NAMES{"기본", "고급", "♪ 소리", "정보"};
    static constexpr float FS = 32, FS_DESC = 24, FS_TITLE = 44;
    static constexpr float ROW_H = 96, GAP = 16, HEAD_H = 116, TAB_W = 362, TAB_H = 120, VAL_W = 334,
                           CLOSE_W = 240;
    static constexpr int STEP_GUARD_MS = 90;
    // How long a notice stays in the header (a setting that could not be saved).
    static constexpr double NOTICE_SEC = 4.0;
    static constexpr bool RENDER_ROW_ON_PHONE = true;
    // The online settings file that holds the companion's bubble choice.
    static constexpr const char* ONLINE_FILE = "online.cfg";

    // The on/off control of the switch rows: a pill with a knob and the word "켜짐" or "꺼짐".
    class SwitchButton : public Button {
    public:
        SwitchButton();
        bool on = true;
        void set_on(bool v);
        Vec2f minimum_size() const override;

    protected:
        void draw_widget(Canvas& canvas) override;
    };

    // A small drawn icon at the left of a row: "aim", "ghost" or "assist".
    class RowIcon : public Control {
    public:
        explicit RowIcon(std::string kind);
        std::string kind;
        void draw(Canvas& canvas) override;
    };

    struct Row {
        std::string label;
        std::string tab;
        std::string desc;
        std::string icon;
        std::string kind = "step";  // "step" or "switch"
        std::function<std::string()> val;
        std::function<bool()> state;
        std::function<void(int)> step;
        std::function<bool()> on;
        bool num = false;
        // Built controls: the value label (steppers) or the switch, and the row's pair of buttons.
        Label* value = nullptr;
        SwitchButton* sw = nullptr;
        std::array<Button*, 2> btns{nullptr, nullptr};
        Control* box = nullptr;
        // The description line, and what the row says in its place after a press it cannot carry out.
        Label* desc_label = nullptr;
        std::string note;
    };

    struct Chrome {
        Control* bg = nullptr;
        Control* head = nullptr;
        Label* title = nullptr;
        Button* close = nullptr;
        PanelContainer* content = nullptr;
    };

    SettingsPanel();

    GameMain* game = nullptr;
    std::string tab = "basic";
    std::vector<Row> _rows;
    SoundSettingsPanel* sound_page = nullptr;
    PressGuards<int> _step_guard{STEP_GUARD_MS};  // per row
    Signal<> closed;

    void ready() override;
    void process(double dt) override;
    void layout() override;
    // While shown, the page takes the keys that no control took (the table behind it must not aim
    // or fire); Escape and the back key still reach the screen's back chain, which closes it.
    void unhandled_input(InputEvent& ev) override;

    // Builds once (with the game screen set), rebuilds the rows when their labels changed, writes every
    // row's value and enabled state, refreshes the sound page and lays out.
    void refresh();
    void show_tab(const std::string& name);
    void focus_first();
    void _step(int i, int d);
    bool built() const { return _built; }
    // The tab's own button (tests and the gamepad layer's checks).
    Button* tab_button(const std::string& name) const;
    // One line in the header for NOTICE_SEC seconds, in the warning colour: the panel covers the HUD's
    // band, so what its rows and pages could not do is said here.
    void show_notice(const std::string& text);
    const std::string& notice() const { return _notice_text; }
    // What row `label` says under its label in place of its description, until the tab is shown again.
    void note_row(const std::string& label, const std::string& text);

    // ---- helpers shared with the sound settings page ----
    static Chrome make_chrome(Control& host, const std::string& title_text);
    static void layout_chrome(Chrome& c, Vec2f size, float left_w);
    static void style_button(Button& b, float fs = FS, bool selected = false);
    static std::unique_ptr<Button> make_button(const std::string& text, Vec2f minsize);
    static std::unique_ptr<HBox> make_row(const std::string& label, const std::string& desc = "",
                                          const std::string& icon = "");
    // Appends ◀, a value label and ▶ to box; ◀ calls on_step(-1), ▶ on_step(+1).
    static std::array<Control*, 3> add_stepper(HBox& box, std::function<void(int)> on_step);

    // The companion's bubble choice in the online settings file (used where the screen has no corner).
    static bool read_hide_bubbles();
    static bool write_hide_bubbles(bool hide);

private:
    std::vector<Row> _make_rows();
    void _build();
    void _populate();
    void _apply_values();
    bool _hide_bubbles() const;
    void _toggle_bubbles();

    bool _built = false;
    Chrome _chrome;
    std::map<std::string, Button*> _tab_btns;
    std::map<std::string, Control*> _pages;
    std::map<std::string, VBox*> _lists;
    std::vector<std::unique_ptr<Node>> _old_rows;
    Label* _notice = nullptr;
    std::string _notice_text;
    double _notice_t = 0.0;
};
