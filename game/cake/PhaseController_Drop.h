#pragma once
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "game/cake/PhaseController.h"

class DropController;

// The drop phase: hands start and end to its drop rig and reads the rig's progress.
class PhaseController_Drop : public PhaseController {
public:
    PhaseController_Drop() { phase = GamePhase::DropPatty; }
    const char* typeName() const override { return "PhaseController_Drop"; }
    void reflect(engine::Reflector& r) override;

    engine::Ref<DropController> dc;
    engine::Ref<engine::Transform> phaseCamTrans;  // the recorded camera pose for the drop

    void SetCam(float val, float rate) override;
    void OnPhaseStart() override;
    void OnPhaseEnd() override;
    float CalculateProgress() override;
};
