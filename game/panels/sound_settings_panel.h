#pragma once
// The sound settings page: the volume of every kind of sound in steps of 10 %, the match-music switch,
// the song playing now with a skip button, and a reset to the defaults. Every volume step plays a
// preview at once and every change is saved at once through the sound bank; the music follows through
// the music player. In the game it is the settings panel's sound tab (embedded, no frame of its own);
// standalone it has its own frame with a title and a close button.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/signal.h"
#include "engine/widgets/button.h"
#include "engine/widgets/containers.h"
#include "engine/widgets/label.h"
#include "game/panels/settings_panel.h"
#include "ui/press_guard.h"

class SoundBank;
class MusicPlayer;

class SoundSettingsPanel : public Container {
public:
    static constexpr double STEP = 0.1;
    struct RowDef {
        const char* key;
        const char* kind;  // "vol", "match", "song", "reset"
        const char* label;
        const char* desc;
    };
    static constexpr std::array<RowDef, 10> ROWS{{
        {"master", "vol", "전체 소리", ""},
        {"music", "vol", "음악", ""},
        {"ball_ball", "vol", "공 소리", "공끼리 부딪히는 소리"},
        {"match", "match", "경기 음악", "한 곡이 끝나면 다른 곡 · 같은 곡 연달아 안 나옴"},
        {"song", "song", "지금 곡", ""},
        {"cushion", "vol", "쿠션 소리", ""},
        {"cue_hit", "vol", "큐 소리", "큐로 치는 소리"},
        {"miscue", "vol", "미스큐 소리", "큐가 미끄러지는 소리"},
        {"alert", "vol", "알림 소리", "득점·실패 알림"},
        {"reset", "reset", "처음 값으로", "모든 소리 크기와 경기 음악을 처음대로"},
    }};
    static constexpr int STEP_GUARD_MS = 90;

    SoundSettingsPanel();

    SoundBank* bank = nullptr;
    bool embedded = false;
    // Per row, in row order: ◀ and ▶ of a stepper, or the row's one button twice.
    std::vector<std::array<Button*, 2>> _btns;
    Signal<> closed;
    // A change that could not be written to the sound settings file (it holds for this run); the line on
    // standard output is printed as well. The settings panel shows it in its header.
    Signal<> save_failed;

    void setup(SoundBank* b);
    void refresh();
    void focus_first();
    std::string match_text() const;
    static double step_volume(double v, int d);
    // The now-playing text of a song: "♪ title · m:ss / m:ss" (whole seconds, cut toward zero).
    static std::string song_text(const std::string& title, double pos, double len);
    // One step of a row's key (either arrow of a stepper).
    void _step(const std::string& key, int d);
    void _reset();
    void _skip();
    void _update_now_playing();

    // Read back by tests.
    const Label* value_label(const std::string& key) const;
    const Label* now_playing_label() const { return _song; }
    const Button* skip_button() const { return _skip_btn; }

    void ready() override;
    void process(double dt) override;
    void layout() override;

private:
    MusicPlayer* _player() const;
    void _save();
    std::map<std::string, Label*> _values;
    Label* _song = nullptr;
    Button* _skip_btn = nullptr;
    double _np_t = 0.0;
    PressGuards<std::string> _step_guard{STEP_GUARD_MS};  // per key
    SettingsPanel::Chrome _chrome;
    bool _has_chrome = false;
    Control* _scroll = nullptr;
};
