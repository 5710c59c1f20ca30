#pragma once
#include "engine/core/GameObject.h"

// The settings window: sound, haptics and colour aid switches, the privacy (consent) entry, and a progress reset
// behind a confirmation.
namespace engine {
class Button;
class Toggle;
}

struct SettingsPanel {
    engine::GameObject* root = nullptr;
    engine::GameObject* card = nullptr;
    engine::Toggle* sound = nullptr;
    engine::Toggle* haptics = nullptr;
    engine::Toggle* colourAid = nullptr;  // a pattern on each cream colour
    // "Erase" in the reset confirmation; the scene binds it to the area browser's reset.
    engine::Button* erase = nullptr;

    static SettingsPanel build(engine::GameObject* canvas);
};
