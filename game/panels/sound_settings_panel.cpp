/*
 * Builds a scrolling list of sound rows from a fixed table and keeps its labels in step with the
 * sound bank and the music player. `setup` must run first, with `embedded` already chosen, since
 * it creates the controls that the other methods reach through raw pointers. A press on a stepper
 * or on the reset button changes the bank, saves, then rereads the labels from it, so the bank
 * stays the one source of the values. The now-playing line is polled from the music player while
 * the page is visible.
 */
#include "game/panels/sound_settings_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "engine/core/clock.h"
#include "engine/scene_tree.h"
#include "engine/widgets/scroll_area.h"
#include "ui/app_colors.h"
#include "ui/app_fonts.h"
#include "ui/app_space.h"
#include "ui/ui_theme.h"

namespace {

// Cuts to whole seconds, so 125.9 gives "2:05". Negative, NaN and infinite times give "0:00"; they
// are ruled out before the cast, which would be undefined for NaN or infinity.
std::string mmss(double s) {
    const int t = s > 0 && std::isfinite(s) ? static_cast<int>(s) : 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", t / 60, t % 60);
    return buf;
}

}  // namespace

SoundSettingsPanel::SoundSettingsPanel() : Container("SoundSettingsPanel") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_theme(UiTheme::make());
}

double SoundSettingsPanel::step_volume(double v, int d) {
    const double t = v / STEP;
    const double n = d > 0 ? (std::floor(t + 0.001) + 1) * STEP : (std::ceil(t - 0.001) - 1) * STEP;
    return std::clamp(n, 0.0, 1.0);
}

std::string SoundSettingsPanel::song_text(const std::string& title, double pos, double len) {
    return "♪ " + title + " · " + mmss(pos) + " / " + mmss(len);
}

// Null while the page is outside the scene tree, so callers test the result.
MusicPlayer* SoundSettingsPanel::_player() const {
    return is_inside_tree() ? MusicPlayer::get_player(true) : nullptr;
}

void SoundSettingsPanel::ready() {
    if (!embedded) set_mouse_filter(MouseFilter::STOP);
}

// Can be called again: the old children go first, and the pointers to them are cleared before new
// rows are built. `_btns` gets one entry per row, so its indexes match `ROWS`.
void SoundSettingsPanel::setup(SoundBank* b) {
    bank = b;
    while (child_count() > 0) {
        remove_child(child(0));
    }
    _values.clear();
    _btns.clear();
    _song = nullptr;
    _skip_btn = nullptr;
    _has_chrome = false;
    Control* host = this;
    if (!embedded) {
        _chrome = SettingsPanel::make_chrome(*this, "소리");
        _chrome.close->pressed.connect(this, [this] { closed.emit(); });
        _has_chrome = true;
        host = _chrome.content;
    }
    auto sa = std::make_unique<ScrollArea>("Scroll");
    auto margin = std::make_unique<MarginContainer>(AppSpace::GROUP);
    auto list = std::make_unique<VBox>();
    list->set_gap(SettingsPanel::GAP);
    for (const RowDef& def : ROWS) {
        auto row = SettingsPanel::make_row(def.label, def.desc);
        const std::string key = def.key;
        const std::string kind = def.kind;
        if (kind == "vol" || kind == "match") {
            auto parts = SettingsPanel::add_stepper(*row, [this, key](int d) { _step(key, d); });
            auto* l = static_cast<Button*>(parts[0]);
            auto* r = static_cast<Button*>(parts[2]);
            auto* v = static_cast<Label*>(parts[1]);
            if (kind == "vol") AppFonts::as_number(*v);
            _values[key] = v;
            // Links the two arrows to each other, so moving the focus sideways goes between them.
            l->set_focus_neighbor(Side::RIGHT, r);
            r->set_focus_neighbor(Side::LEFT, l);
            _btns.push_back({l, r});
        } else if (kind == "song") {
            auto s = std::make_unique<Label>("", "NowPlaying");
            s->set_font_size(26);
            s->set_color(AppColors::MUTED);
            s->set_align(HAlign::RIGHT, VAlign::CENTER);
            s->set_cut(true);
            s->set_custom_minimum_size({0, SettingsPanel::ROW_H});
            s->set_h_expand(true);
            _song = row->add(std::move(s));
            auto b = SettingsPanel::make_button("곡 넘기기 ▶▶", {250, SettingsPanel::ROW_H});
            b->pressed.connect(this, [this] { _skip(); });
            _skip_btn = row->add(std::move(b));
            _btns.push_back({_skip_btn, _skip_btn});
        } else {
            auto b = SettingsPanel::make_button("되돌리기", {SettingsPanel::VAL_W, SettingsPanel::ROW_H});
            b->pressed.connect(this, [this] { _reset(); });
            Button* rb = row->add(std::move(b));
            _btns.push_back({rb, rb});
        }
        list->add(std::move(row));
    }
    margin->add(std::move(list));
    sa->add(std::move(margin));
    _scroll = host->add(std::move(sa));
    refresh();
    call_deferred([this] { layout(); });
}

const Label* SoundSettingsPanel::value_label(const std::string& key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : it->second;
}

// Counts the player's own pool when there is a player, otherwise the pool that is available
// without one. Only two or more songs are called random.
std::string SoundSettingsPanel::match_text() const {
    if (!bank) return "";
    if (!bank->music_in_match) return "끔";
    size_t n = 0;
    if (MusicPlayer* p = _player()) n = p->match_pool.size();
    else n = MusicPlayer::available_match_pool().size();
    return n > 1 ? "여러 곡 무작위" : "켬";
}

void SoundSettingsPanel::refresh() {
    if (!bank) return;
    for (auto& [key, label] : _values) {
        if (key == "match") {
            label->set_text(match_text());
        } else {
            char buf[16];
            // Rounds instead of cutting: 0.29 * 100 falls just below 29 in floating point and
            // would show as 28.
            std::snprintf(buf, sizeof buf, "%d",
                          static_cast<int>(std::lround(bank->get_volume(key) * 100.0)));
            label->set_text(buf);
        }
    }
    _update_now_playing();
}

void SoundSettingsPanel::focus_first() {
    if (_btns.empty() || !_btns[0][0]) return;
    Button* b = _btns[0][0];
    // The focus is taken later, and a new `setup` may have removed the button by then; the life
    // token lets the callback skip it.
    auto life = b->life_token();
    call_deferred([b, life] {
        if (!life.expired()) b->grab_focus();
    });
}

void SoundSettingsPanel::_step(const std::string& key, int d) {
    if (!bank) return;
    if (!_step_guard.take(key, Clock::main().msec())) return;
    if (key == "match") {
        // Either arrow toggles the switch; d is ignored here.
        bank->set_music_in_match(!bank->music_in_match);
    } else {
        // The volume is set before the preview plays. "music" has no branch below, so its step
        // plays no sample.
        bank->set_volume(key, step_volume(bank->get_volume(key), d));
        if (key == "master" || key == "ball_ball")
            bank->play_kind("ball_ball", bank->event_gain("ball_ball", 2.0), 2.0, 0.0);
        else if (key == "cushion") bank->play_kind("cushion", bank->event_gain("cushion", 1.2), 1.2, 0.0);
        else if (key == "cue_hit") bank->play_kind("cue_hit", bank->event_gain("cue_hit", 4.0), 4.0, 0.0);
        else if (key == "miscue") bank->play_kind("miscue", 0.8, 1.0, 0.0);
        else if (key == "alert") bank->play_score();
    }
    _save();
    refresh();
}

void SoundSettingsPanel::_reset() {
    if (!bank) return;
    bank->reset_volumes();
    _save();
    refresh();
}

// Callers check `bank` first. A failed write leaves the changed value in the bank, and the callers
// still refresh.
void SoundSettingsPanel::_save() {
    const int err = bank->save_settings();
    if (err == 0) return;
    std::printf("[소리] %s 저장 실패: %s\n", std::filesystem::path(bank->settings_file()).filename().c_str(),
                std::strerror(err));
    std::fflush(stdout);
    save_failed.emit();
}

void SoundSettingsPanel::_skip() {
    MusicPlayer* p = _player();
    // Starting below zero delays the next polled update to about 0.9 s after a successful skip,
    // instead of 0.5 s.
    if (p && p->skip_match_song()) _np_t = -0.4;
    _update_now_playing();
}

void SoundSettingsPanel::_update_now_playing() {
    MusicPlayer* p = _player();
    if (_song) {
        const std::string title = p ? p->song_name() : std::string();
        if (!title.empty()) {
            // A known title wins; the "off" text appears only when the player is on "match" with
            // match music disabled.
            _song->set_text(song_text(title, p->song_position(), p->song_length()));
        } else if (p && p->current == "match" && !p->in_match) {
            _song->set_text("경기 음악 끔");
        } else {
            _song->set_text("없음");
        }
    }
    if (_skip_btn) _skip_btn->set_disabled(!p || !p->can_skip());
}

void SoundSettingsPanel::process(double dt) {
    Container::process(dt);
    // The timer stands still while the page is hidden, but the base class is still processed.
    if (!_song || !is_visible_in_tree()) return;
    _np_t += dt;
    if (_np_t >= 0.5) {
        _np_t = 0.0;
        _update_now_playing();
    }
}

void SoundSettingsPanel::layout() {
    if (!embedded) {
        if (auto* p = dynamic_cast<Control*>(parent())) {
            const Vec2f ps = p->size();
            // A parent without a real size yet is ignored, and the rectangle is set only when the
            // size differs.
            if (ps.x >= 1 && ps.y >= 1 && !(ps == size())) set_rect({0, 0, ps.x, ps.y});
        }
        if (_has_chrome) SettingsPanel::layout_chrome(_chrome, size(), 0);
        return;
    }
    // Embedded, there is no frame to place the scroll area, so it is stretched over the whole page
    // here.
    if (_scroll) _scroll->set_rect({0, 0, size().x, size().y});
}
