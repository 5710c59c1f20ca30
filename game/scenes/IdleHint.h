#pragma once

namespace engine {
class GameObject;
}
class IdleChecker;

// The idle hint's hand and its caption on a cream pill, handed to the idle checker. The caption names
// the action of the phase being played: drag on the cake, or tap to drop the next layer.
void buildIdleHint(engine::GameObject* canvas, IdleChecker* idle);
