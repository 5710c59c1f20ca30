#pragma once
#include "engine/core/GameObject.h"

// The settings window: sound and haptics switches, the privacy (consent) entry, and a progress reset
// behind a confirmation.
namespace engine {
class Toggle;
}

struct SettingsPanel {
    engine::GameObject* root = nullptr;
    engine::GameObject* card = nullptr;
    engine::Toggle* sound = nullptr;
    engine::Toggle* haptics = nullptr;

    static SettingsPanel build(engine::GameObject* canvas);
};
