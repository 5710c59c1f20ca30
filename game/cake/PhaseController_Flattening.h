#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "game/cake/OldIceMesh.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseController_Icing.h"

// A smoothing phase: picks the base colour of the smoothed cream and, on a pre-iced cake (its icing
// phase switched off), loads the baked cream meshes and colours in place of piped strands.
class PhaseController_Flattening : public PhaseController {
public:
    PhaseController_Flattening() { phase = GamePhase::Flatten; }
    const char* typeName() const override { return "PhaseController_Flattening"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<PhaseController_Icing> icingPhaseRef;
    std::vector<engine::Ref<OldIceMesh>> meshList;  // per ColChannel; null where no mesh exists

    static constexpr float SETTLE_SECONDS = 0.6f;  // the cream left rough eases smooth as the phase ends

    bool needsIceLoading() const { return icingPhaseRef && !icingPhaseRef->enabled(); }

    void OnPhaseStart() override;
    void OnPhaseEnd() override;
    IcingList* oldIcings() override { return icingPhaseRef ? icingPhaseRef->oldIcings() : nullptr; }
    const PhaseController_Icing* layerIcing() const override { return icingPhaseRef.get(); }
    bool showsLayerMatch() const override { return phase == GamePhase::Flatten; }

protected:
    float startCamFraction() const override { return needsIceLoading() ? 1.0f : phaseCamDefaultPos; }

private:
    void loadIceMeshes();
    void chooseBaseColour();
    void setRoughGlint(float strength);
};
