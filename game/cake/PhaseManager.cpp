/*
 * Moves a level through its phases and rates the result. On awake it cleans the list, numbers the
 * cake layers, prepares the meshes and starts the first phase; after that each MoveToNextPhase
 * ends the current phase and starts the next, or closes the level after the last. The star
 * functions use the current index and the finished flag to score one layer or the whole cake.
 * EditorInit rebuilds the phase list from child objects.
 */
#include "game/cake/PhaseManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/MeshCollider.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"

void PhaseManager::reflect(engine::Reflector& r) {
    r.enumeration("levelTheme", levelTheme, {Theme::RED, Theme::GREEN, Theme::BLUE, Theme::YELLOW});
    r.asset("sampleMat", sampleMat);
    r.value("baseRotationSpeed", baseRotationSpeed);
    r.value("gridDivisionUnit", gridDivisionUnit);
    r.list("gamePhaseSequence", gamePhaseSequence);
    r.list("meshRoots", meshRoots);
}

PhaseController* PhaseManager::CurrentPhaseController() {
    PhaseManager* m = instance.get();
    // The index is -1 before the first phase and stays on the last one once the level is over, so
    // the last controller is still returned then.
    if (!m || currentPhaseIndex < 0 || currentPhaseIndex >= static_cast<int>(m->gamePhaseSequence.size()))
        return nullptr;
    return m->gamePhaseSequence[currentPhaseIndex].get();
}

GamePhase PhaseManager::phase() {
    PhaseController* c = CurrentPhaseController();
    return c ? c->phase : GamePhase::AddCream;
}

int PhaseManager::gamePhaseCounts() {
    return instance ? static_cast<int>(instance->gamePhaseSequence.size()) : 0;
}

// An empty list counts as finished: 0 equals -1 + 1, so the first MoveToNextPhase completes the
// level.
bool PhaseManager::IsAtLastPhase() { return gamePhaseCounts() == currentPhaseIndex + 1; }

int PhaseManager::paintLayer() { return engine::Layers::nameToLayer(PAINT_LAYER_NAME); }
int PhaseManager::paintLayer2() { return engine::Layers::nameToLayer(PAINT_LAYER2_NAME); }
unsigned PhaseManager::paintLayerMask() { return engine::Layers::maskOf(paintLayer()); }
unsigned PhaseManager::paintLayerMask2() { return engine::Layers::maskOf(paintLayer2()); }

float PhaseManager::GetStarProgress() {
    PhaseController* c = CurrentPhaseController();
    if (!c) return 0.0f;
    if (allPhaseOver || !c->showsLayerMatch()) return GetCakeMatch();
    const PhaseController_Icing* layer = c->layerIcing();
    return layer ? layer->CalculateIcingMatch() : 0.0f;
}

float PhaseManager::GetCakeMatch() {
    PhaseManager* m = instance.get();
    if (!m) return 0.0f;
    const int count = static_cast<int>(m->gamePhaseSequence.size());
    const int last = std::min(allPhaseOver ? count - 1 : currentPhaseIndex, count - 1);
    // Each layer once, in the order its phases come; read every frame, so without a list of its own.
    auto layerAt = [m](int i) -> const PhaseController_Icing* {
        const PhaseController* p = m->gamePhaseSequence[i].get();
        const PhaseController_Icing* icing = p ? p->layerIcing() : nullptr;
        for (int j = 0; icing && j < i; ++j) {
            const PhaseController* q = m->gamePhaseSequence[j].get();
            // A cream phase and its flattening name the same layer; the later one yields null so
            // its vertices are not counted twice.
            if (q && q->layerIcing() == icing) return nullptr;
        }
        return icing;
    };
    // Flattening phases can still point at a switched-off icing phase. Such pre-iced layers are
    // left out once some layer is piped, and count only if none is.
    bool anyPiped = false;
    for (int i = 0; i <= last; ++i)
        if (const PhaseController_Icing* l = layerAt(i); l && l->enabled()) anyPiped = true;
    double weighted = 0.0, weights = 0.0;
    for (int i = 0; i <= last; ++i) {
        const PhaseController_Icing* layer = layerAt(i);
        if (!layer || (anyPiped && !layer->enabled())) continue;
        // Weighted by vertex count: 300 vertices at 0.8 and 100 at 0.4 give 280 / 400 = 0.7. A
        // layer without a target mesh weighs nothing.
        const double w = layer->targetChoppedMesh ? static_cast<double>(layer->targetChoppedMesh->vcolors.size()) : 0.0;
        weighted += w * layer->CalculateIcingMatch();
        weights += w;
    }
    return weights > 0.0 ? static_cast<float>(weighted / weights) : 0.0f;
}

int PhaseManager::GetProgressStarCount() { return StarsFor(GetStarProgress()); }

int PhaseManager::StarsFor(float p) {
    if (p >= 0.9f) return 3;
    if (p >= 0.65f) return 2;
    if (p >= 0.4f) return 1;
    return 0;
}

void PhaseManager::awake() {
    instance = this;
    // Walks backwards so that erasing does not shift the entries still to be checked.
    for (int i = static_cast<int>(gamePhaseSequence.size()) - 1; i >= 0; --i)
        if (!gamePhaseSequence[i] || !gamePhaseSequence[i]->gameObject()->activeInHierarchy())
            gamePhaseSequence.erase(gamePhaseSequence.begin() + i);
    // Numbered after inactive phases are gone but before switched-off ones are removed: with the
    // first cream phase switched off, cream, flatten, cream, flatten get 1, 1, 2, 2. Removing it
    // first would give its flattening 0 and so another data asset name.
    int layerCounter = 0;
    for (const engine::Ref<PhaseController>& p : gamePhaseSequence) {
        if (p->phase == GamePhase::AddCream) ++layerCounter;
        p->phaseSetID = layerCounter;
    }
    // A switched-off phase never starts, so its collider would stay in the tool's way for good.
    for (int i = static_cast<int>(gamePhaseSequence.size()) - 1; i >= 0; --i) {
        PhaseController* p = gamePhaseSequence[i].get();
        if (p->enabled()) continue;
        if (p->phaseCollider) p->phaseCollider->gameObject()->setActive(false);
        gamePhaseSequence.erase(gamePhaseSequence.begin() + i);
    }

    // Every phase's cream gets its editable copy now, so that all of them go to the GPU with the load
    // rather than in the frame of play that starts their phase.
    for (const engine::Ref<PhaseController>& p : gamePhaseSequence)
        for (const engine::Ref<MorfMesh>& m : p->morfMeshes)
            if (m) m->PrepareMesh();

    allPhaseOver = false;
    // At -1, MoveToNextPhase has no phase to end and steps to index 0.
    currentPhaseIndex = -1;
    unitLength = gridDivisionUnit;
    MoveToNextPhase();
    allPhaseStartTime = engine::Time::time();
}

void PhaseManager::MoveToNextPhase() {
    if (allPhaseOver) return;
    if (currentPhaseIndex >= 0) {
        if (PhaseController* current = CurrentPhaseController()) current->OnPhaseEnd();
    }
    // Fires on the first and last moves too, while the index still names the old phase.
    onPhaseEdges.invoke();
    if (IsAtLastPhase()) {
        // Set before OnAllComplete, so star queries made from there cover the whole cake.
        allPhaseOver = true;
        allPhaseEndTime = engine::Time::time();
        LevelHooks::get().OnAllComplete();
        return;
    }
    ++currentPhaseIndex;
    PhaseController* next = gamePhaseSequence[currentPhaseIndex].get();
    for (int i = 0; i < static_cast<int>(gamePhaseSequence.size()); ++i) {
        PhaseController* p = gamePhaseSequence[i].get();
        if (!p || !p->phaseCollider) continue;
        // For cream, flatten, cream, flatten, the last phase has the colliders of entries 1 and 3
        // active; the second cream has only its own.
        const bool earlierFlatten =
            i < currentPhaseIndex && p->phase == GamePhase::Flatten && next && next->phase == GamePhase::Flatten;
        p->phaseCollider->gameObject()->setActive(i == currentPhaseIndex || earlierFlatten);
    }
    if (next) next->OnPhaseStart();
}

int PhaseManager::GetAllPhaseTotalTime() const {
    if (!allPhaseOver) {
        engine::Log::error("All game phases are not complete!");
        return 0;
    }
    // The cast drops the fraction: 83.9 becomes 83.
    return static_cast<int>(allPhaseEndTime - allPhaseStartTime);
}

void PhaseManager::EditorInit() {
    // meshRoots only carry renderer settings (probes, motion vectors) that this engine does not have.
    gamePhaseSequence.clear();
    for (engine::Transform* child : transform()->children()) {
        auto* controller = child->gameObject()->getComponent<PhaseController>();
        if (!controller) continue;
        if (child->gameObject()->activeSelf()) {
            gamePhaseSequence.push_back(controller);
            controller->EditorInit(gridDivisionUnit);
        }
        // Outside the active check, so inactive phases get a count too: 5000 vertices at 0.99 give
        // 4950, unless vertexCountTaken protects the authored value.
        auto* icing = dynamic_cast<PhaseController_Icing*>(controller);
        if (icing && !icing->vertexCountTaken && icing->targetChoppedMesh)
            icing->targetCount = icing->targetChoppedMesh->vCount * icing->defaultTargetFrac;
    }
}
