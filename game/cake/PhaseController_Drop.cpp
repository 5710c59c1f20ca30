/*
 * Adapts the shared phase flow to a drop rig: the base start runs first and reaches the camera
 * override here, which aims at a recorded pose, and only then does the rig start.
 */
#include "game/cake/PhaseController_Drop.h"

#include "engine/core/Reflect.h"
#include "game/cake/DropController.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/RotationSpeedManager.h"

void PhaseController_Drop::reflect(engine::Reflector& r) {
    PhaseController::reflect(r);
    r.reference("dc", dc);
    r.reference("phaseCamTrans", phaseCamTrans);
}

void PhaseController_Drop::SetCam(float, float rate) {
    if (phaseCamTrans) RotationSpeedManager::SetNewTargets(*phaseCamTrans, rate);
}

void PhaseController_Drop::OnPhaseStart() {
    PhaseController::OnPhaseStart();
    if (dc) dc->OnPhaseStart();
}

void PhaseController_Drop::OnPhaseEnd() {
    MiniCamController::SetState(false);
    if (dc) dc->OnPhaseEnd();
}

// Comes straight from the rig; targetCount plays no part.
float PhaseController_Drop::CalculateProgress() { return dc ? dc->progress : 0.0f; }
