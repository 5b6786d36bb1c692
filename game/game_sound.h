#pragma once
// The game screen's sound: the sound bank node that lives and dies with the screen, the music
// player that outlives it, and the few calls the shot road makes on them.
#include <memory>
#include <string>

#include "engine/node.h"

class SoundBank;
struct ShotResult;

// In a scripted self-check run the bank reads and writes TEST_FILE instead of the player's sound
// settings: it starts from the defaults, as the run does with the game settings, and is removed with
// the bank, so the run leaves the player's file as it was and does not depend on it.
class SoundBankNode : public Node {
public:
    static constexpr const char* TEST_FILE = "sound_test_settings.cfg";

    SoundBankNode();
    ~SoundBankNode() override;
    void ready() override;
    SoundBank& bank() { return *_bank; }

private:
    std::unique_ptr<SoundBank> _bank;
    std::string _test_file;  // the run's own sound settings, "" outside a scripted run
};

// The shot road's sounds go through the screen's bank node, which may be missing (then nothing plays);
// the music through the run's one music player, asked by the screen (a node in the tree or not yet).
namespace game_sound {
void restart_shot(SoundBankNode* sound);
void play_until(SoundBankNode* sound, const ShotResult* shot, double t);
void stop_shot(SoundBankNode* sound);
void chime(SoundBankNode* sound, bool scored);
void tick(SoundBankNode* sound);
void want_music(Node& screen, const std::string& track);
void jingle(const Node& screen, const std::string& name);
bool is_persona_name(const std::string& name);
}  // namespace game_sound
