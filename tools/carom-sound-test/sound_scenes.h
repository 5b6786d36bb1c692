#pragma once
// Two diagnostic scenes for the sound effects, each a full-screen control that builds everything
// itself and reads the user arguments:
//   SoundSettingsTest  the sound settings page on its own over a sound bank of its own; "selftest"
//                      checks that volumes survive a save and a reload; "preset" sets five volumes
//                      first; "shot"=path writes a picture of the window and quits.
//   SoundTest          an audition bench: one button per kind of sound, the reference shot played over
//                      the 2D table view, ambience and mute switches, master and shot-speed sliders;
//                      "auto" prints the shot's events and sample picks, plays it and quits; "export"=dir
//                      writes the twelve synthesized sounds as WAV files and quits.
// They print to standard output. A relative path is taken under the working directory.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/args.h"
#include "engine/image.h"
#include "engine/signal.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/widget.h"
#include "physics/shot_result.h"

class SoundBank;
class SoundBankNode;
class SoundSettingsPanel;
class TableView;

// A horizontal slider: a value from lo to hi in steps, set by pointer press or drag and by the left and
// right keys while focused.
class HSlider : public Widget {
public:
    HSlider(double lo, double hi, double step, double value, std::string name = "");
    double value() const { return _value; }
    // Snaps to the step and clamps; changed fires when the value differs and emit is true.
    void set_value(double v, bool emit = true);
    double lo() const { return _lo; }
    double hi() const { return _hi; }
    Signal<double> changed;

    Vec2f minimum_size() const override;
    void gui_input(InputEvent& ev) override;

protected:
    void draw_widget(Canvas& canvas) override;

private:
    void _from_x(float local_x);
    double _lo, _hi, _step, _value;
    bool _drag = false;
};

namespace sound_scenes {
// "master=1.00 music=0.35 ..." in the order of the bank's volume keys.
std::string volume_list(const SoundBank& bank);
// The settings round trip on the user's sound settings file, which is the same afterwards; the banks
// it makes are kept in keep. Answers false when a file could not be written or put back.
bool settings_selftest(SoundBank& scene_bank, std::FILE* out, std::vector<std::unique_ptr<SoundBank>>& keep);
// The scene's screen size follows the window's canvas.
void fill_canvas(class Control& c);
}  // namespace sound_scenes

class SoundSettingsTest : public Widget {
public:
    explicit SoundSettingsTest(Args args);
    ~SoundSettingsTest() override;
    Args args;
    SoundBank* bank() const;
    SoundSettingsPanel* panel() const { return _panel; }
    int exit_code = 0;

    void ready() override;
    void process(double dt) override;

private:
    void _take_shot();
    SoundBankNode* _bank_node = nullptr;
    SoundSettingsPanel* _panel = nullptr;
    std::vector<std::unique_ptr<SoundBank>> _check_banks;
    std::string _shot_path;
    int _shot_frames = -1;
    bool _shot_wanted = false;
    bool _shot_taken = false;
    bool _hooked = false;
    Image _shot_img;
};

class SoundTest : public Widget {
public:
    struct SoundButton {
        const char* label;
        const char* kind;
        double speed;
    };
    static constexpr SoundButton BUTTONS[10] = {
        {"공끼리 약", "ball_ball", 0.4}, {"공끼리 중", "ball_ball", 1.8},
        {"공끼리 강", "ball_ball", 5.0}, {"쿠션 약", "cushion", 0.5},
        {"쿠션 강", "cushion", 3.0},     {"큐 약", "cue_hit", 1.5},
        {"큐 강", "cue_hit", 7.0},       {"미스큐", "miscue", 1.0},
        {"득점", "score", 1.0},          {"실패", "fail", 1.0}};
    static constexpr const char* INFO_START = "소리 시험 · 합성 소리 (녹음 파일 있으면 그것을 씀)";
    static constexpr const char* INFO_DONE = "끝. 다시 들으려면 '샷 재생'";

    explicit SoundTest(Args args);
    Args args;
    SoundBank* bank() const;
    TableView* view() const { return _view; }
    const Label* info() const { return _info; }
    Button* sound_button(int i) const { return _buttons[static_cast<size_t>(i)]; }
    Button* play_button() const { return _play; }
    ToggleButton* ambience_switch() const { return _amb; }
    ToggleButton* mute_switch() const { return _mute; }
    HSlider* master_slider() const { return _master; }
    HSlider* speed_slider() const { return _speed; }
    bool playing() const { return _playing; }
    double playback_time() const { return _t; }
    const ShotResult& shot() const { return _shot; }
    int shown_frame() const { return _frame; }

    void press_sound(int i);
    void start_shot();
    // The automatic run's report and playback; answers the number of sounds played.
    void run_auto(std::FILE* out);

    void ready() override;
    void process(double dt) override;

private:
    SoundBankNode* _bank_node = nullptr;
    TableView* _view = nullptr;
    Label* _info = nullptr;
    std::vector<Button*> _buttons;
    Button* _play = nullptr;
    ToggleButton* _amb = nullptr;
    ToggleButton* _mute = nullptr;
    HSlider* _master = nullptr;
    HSlider* _speed = nullptr;
    Control* _rows = nullptr;
    ShotResult _shot;
    bool _playing = false;
    double _t = 0.0;
    int _frame = 0;
    bool _auto_done = false;
};
