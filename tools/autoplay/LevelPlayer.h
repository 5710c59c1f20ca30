#pragma once
#include <memory>

#include "engine/core/Ref.h"
#include "tools/autoplay/CakeView.h"
#include "tools/autoplay/PhasePlayer.h"
#include "tools/autoplay/PlayerStyle.h"

namespace engine {
class World;
}
class Finger;
class PhaseController;

// Plays the running level phase by phase: a player for the current phase's kind, made when the phase
// starts, and the continue button pressed once that player has nothing more to gain.
class LevelPlayer {
public:
    explicit LevelPlayer(const PlayerStyle& style = {}) : style_(style) {}

    // One frame of the running level.
    void step(const engine::World& world, Finger& finger);

private:
    PlayerStyle style_;
    engine::Ref<PhaseController> phase_;
    std::unique_ptr<PhasePlayer> player_;
    CakeView view_;
};
