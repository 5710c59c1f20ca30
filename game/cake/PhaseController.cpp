/*
 * Runs the life of a phase, which subclasses specialise. Starting builds a fresh operation
 * controller, hands it to the meshes, fires the instance event and then the static one, and
 * finally sets the cameras; progress is read from that controller. Each frame, strands flagged for
 * a visual update get their meshes updated.
 */
#include "game/cake/PhaseController.h"

#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/MeshCollider.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseReferenceHolder.h"
#include "game/cake/RotationSpeedManager.h"

PhaseController::PhaseController() = default;
PhaseController::~PhaseController() = default;

void PhaseController::reflect(engine::Reflector& r) {
    r.enumeration("phase", phase, {GamePhase::AddCream, GamePhase::Flatten, GamePhase::DropPatty});
    r.value("nextPhasePromptLocation", nextPhasePromptLocation);
    r.value("phaseSetID", phaseSetID);
    r.value("phaseCamDefaultPos", phaseCamDefaultPos);
    r.asset("operationSettings", operationSettings);
    r.list("morfMeshes", morfMeshes);
    r.reference("phaseCollider", phaseCollider);
    r.reference("meshRef", meshRef);
    r.value("targetCount", targetCount);
    r.value("defaultTargetFrac", defaultTargetFrac);
    r.value("onPhaseStart", onPhaseStart);
}

void PhaseController::OnPhaseStart() {
    // The phase owns the controller and the meshes get a raw pointer, so a pointer from an earlier
    // start is dead once this assignment replaces it.
    opCon = std::make_unique<OperationController>(operationSettings, transform());
    for (const engine::Ref<MorfMesh>& m : morfMeshes)
        if (m) m->OnPhaseStart(opCon.get(), phase);
    onPhaseStart.invoke();
    onPhaseStart_StaticEvent.invoke(this);
    SetCam(startCamFraction(), 10.0f);
    if (phase != GamePhase::DropPatty) MiniCamController::SetState(true);
}

void PhaseController::OnPhaseEnd() { MiniCamController::SetState(false); }

void PhaseController::SetCam(float val, float rate) { RotationSpeedManager::SetNewTargets(val, rate); }

// Not clamped: progress 30 with targetCount 40 gives 0.75, and 44 gives 1.1. Before the first
// start it is 0.
float PhaseController::CalculateProgress() { return opCon ? opCon->progress / targetCount : 0.0f; }

FlattenPhaseDataLoader* PhaseController::fdata() {
    const std::string folder = LevelHooks::get().dataFolder();
    // The cached asset stays even if phaseSetID changes later, so the ID must be set before the
    // first successful load.
    if (!_fdata && !folder.empty())
        _fdata = engine::Resources::load<FlattenPhaseDataLoader>(folder + "/p" + std::to_string(phaseSetID) + "_fd");
    return _fdata.get();
}

void PhaseController::EditorInit(float divs) {
    for (size_t i = 0; i < morfMeshes.size(); ++i) {
        if (!morfMeshes[i]) continue;
        morfMeshes[i]->RegisterVertices(divs);
        morfMeshes[i]->isPrimaryMesh = i == 0;
    }
    if (!phaseCollider) return;
    engine::GameObject* holderObject = phaseCollider->gameObject();
    auto* holder = holderObject->getComponent<PhaseReferenceHolder>();
    // Reusing an existing holder keeps repeated runs from stacking components.
    if (!holder) holder = holderObject->addComponent<PhaseReferenceHolder>();
    holder->phaseRef = this;
}

void PhaseController::update() {
    // A flattening phase returns its icing phase's list, so strands can still refresh during
    // smoothing.
    IcingList* strands = oldIcings();
    if (!strands) return;
    for (const std::unique_ptr<IcingBuilder>& s : *strands)
        if (s && s->needsVisualUpdate) s->UpdateFiberMesh(true);
}
