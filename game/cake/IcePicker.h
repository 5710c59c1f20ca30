#pragma once
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/cake/GamePhase.h"

namespace engine {
class Button;
class Image;
class Transform;
}  // namespace engine
class PhaseController;
class PhaseController_Icing;

// The row of colour buttons of a cream phase; keeps the chosen colour, which is also the vertex-colour
// channel that the tool paints.
class IcePicker : public engine::Component {
public:
    const char* typeName() const override { return "IcePicker"; }
    void reflect(engine::Reflector& r) override;

    static inline engine::Ref<IcePicker> instance;
    static inline int currentChannelIndex = 0;

    engine::Ref<engine::GameObject> moduleObject;
    std::vector<engine::Ref<engine::Button>> buttons;
    std::vector<engine::Ref<engine::Image>> buttonImages;
    // The colour aid's pattern over each swatch, same order; shown while the aid is on.
    std::vector<engine::Ref<engine::Image>> patternImages;
    engine::Ref<engine::Transform> marker;
    engine::Ref<PhaseController_Icing> icingPhase;

    static ColChannel currentChannel() { return static_cast<ColChannel>(currentChannelIndex); }
    // The chosen colour's material, or null without a picker or an icing phase.
    static std::shared_ptr<engine::Material> currentMat();

    void MakeChoice(int i);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void update() override;

private:
    void onPhaseStart(PhaseController* phase);
    void showPatterns(bool on);
    bool patternsShown_ = false;
    int subscription_ = -1;
};
