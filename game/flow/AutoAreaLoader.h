#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}
class AreaLoader;

// The area browser of the level-selection screen: previous / next area and the reset button.
class AutoAreaLoader : public engine::Component {
public:
    const char* typeName() const override { return "AutoAreaLoader"; }

    int areaIndex = 0;
    engine::Ref<AreaLoader> loaderRef;
    engine::Ref<engine::Button> prevAreaButton, nextAReaButton, resetButton;

    void RefreshLoader();
    void RestartLoader();
    void OnPrev();
    void OnNext();
    // Erases the player's game (not what belongs to the device) and reloads the current scene.
    void Reset();

protected:
    void start() override;
};
