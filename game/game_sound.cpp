#include "game/game_sound.h"

#include <filesystem>

#include "ai/ai_players.h"
#include "audio/music_player.h"
#include "audio/sound_bank.h"
#include "engine/core/paths.h"
#include "engine/scene_tree.h"
#include "game/screen_hooks.h"

namespace {

// Drives the run's one music player every frame; created under the root on first use, so it
// keeps playing across screen changes.
class MusicDriver : public Node {
public:
    MusicDriver() : Node("MusicDriver") { set_process_always(true); }
    void process(double dt) override {
        if (MusicPlayer* p = MusicPlayer::instance()) p->update(dt);
    }
};

void ensure_driver(Node& from) {
    SceneTree* t = from.tree();
    if (!t || !t->root()) return;
    if (t->root()->find_child("MusicDriver", false)) return;
    t->call_deferred([t] {
        if (!t->root()->find_child("MusicDriver", false))
            t->root()->add_child(std::make_unique<MusicDriver>());
    });
}

}  // namespace

SoundBankNode::SoundBankNode() : Node("SoundBank"), _bank(std::make_unique<SoundBank>()) {}

SoundBankNode::~SoundBankNode() {
    if (_bank) _bank->stop_all();
    if (!_test_file.empty()) {
        std::error_code ec;
        std::filesystem::remove(_test_file, ec);
    }
}

void SoundBankNode::ready() {
    if (ScreenHooks::self_check() && _test_file.empty()) {
        // As with the game settings, the run starts from the defaults and saves to a file of its own.
        _test_file = Paths::user_file(TEST_FILE);
        std::error_code ec;
        std::filesystem::remove(_test_file, ec);
        _bank->settings_path = _test_file;
    }
    _bank->build();
    _bank->set_music_player(MusicPlayer::get_player(true));
}

namespace game_sound {

void restart_shot(SoundBankNode* sound) {
    // The next play_until starts the new result from its first event.
    if (sound) sound->bank().stop_shot();
}

void play_until(SoundBankNode* sound, const ShotResult* shot, double t) {
    if (sound && shot) sound->bank().play_shot(shot, t);
}

void stop_shot(SoundBankNode* sound) {
    if (sound) sound->bank().stop_shot();
}

void chime(SoundBankNode* sound, bool scored) {
    if (!sound) return;
    if (scored) sound->bank().play_score();
    else sound->bank().play_fail();
}

void tick(SoundBankNode* sound) {
    if (sound) sound->bank().play_kind("ball_ball", 0.25, 0.6);
}

void want_music(Node& screen, const std::string& track) {
    ensure_driver(screen);
    MusicPlayer::want(screen.is_inside_tree(), track);
}

void jingle(const Node& screen, const std::string& name) {
    MusicPlayer::jingle(screen.is_inside_tree(), name);
}

bool is_persona_name(const std::string& name) { return AiPlayers::is_ai_name(name); }

}  // namespace game_sound
