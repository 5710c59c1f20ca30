#pragma once
#include "engine/core/GameObject.h"

// The settings window: sound and haptics switches, the privacy (consent) entry, and a progress reset
// behind a confirmation.
struct SettingsPanel {
    engine::GameObject* root = nullptr;
    engine::GameObject* card = nullptr;

    static SettingsPanel build(engine::GameObject* canvas);
};
