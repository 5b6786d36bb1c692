#pragma once
// The game screen's sound: the sound bank node that lives and dies with the screen, the music
// player that outlives it, and the few calls the shot road makes on them.
#include <memory>
#include <string>

#include "engine/node.h"

class GameMain;
class SoundBank;

class SoundBankNode : public Node {
public:
    SoundBankNode();
    ~SoundBankNode() override;
    void ready() override;
    SoundBank& bank() { return *_bank; }

private:
    std::unique_ptr<SoundBank> _bank;
};

namespace game_sound {
void restart_shot(GameMain& g);
void play_until(GameMain& g, double t);
void stop_shot(GameMain& g);
void chime(GameMain& g, bool scored);
void tick(GameMain& g);
void want_music(GameMain& g, const std::string& track);
void jingle(GameMain& g, const std::string& name);
bool is_persona_name(const std::string& name);
}  // namespace game_sound
