/*
 * Smooths a layer of cream and settles how it looks. At the start the base class sets up the
 * tools, baked cream is loaded if the icing phase is switched off, and the base colour is chosen.
 * At the end the remaining roughness is eased out, the strands are merged and the collider changes
 * layer. Strands and cream colours come from the linked icing phase, which keeps owning them.
 */
#include "game/cake/PhaseController_Flattening.h"

#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/Layers.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/ColourAid.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/StrandBatch.h"

using engine::Color;

void PhaseController_Flattening::reflect(engine::Reflector& r) {
    PhaseController::reflect(r);
    r.reference("icingPhaseRef", icingPhaseRef);
}

void PhaseController_Flattening::OnPhaseStart() {
    PhaseController::OnPhaseStart();
    if (needsIceLoading()) loadIceMeshes();
    chooseBaseColour();
    setRoughGlint(1.0f);
}

// The cream's material glints where the cream is still short of its smoothed shell, while it is smoothed.
void PhaseController_Flattening::setRoughGlint(float strength) {
    if (morfMeshes.empty() || !morfMeshes[0]) return;
    auto* renderer = morfMeshes[0]->gameObject()->getComponent<engine::MeshRenderer>();
    // This writes to the shared material, so other renderers using it change too, until OnPhaseEnd
    // puts the value back to 0.
    if (renderer && renderer->sharedMaterial) renderer->sharedMaterial->setFloat("_RoughGlint", strength);
}

void PhaseController_Flattening::loadIceMeshes() {
    const std::string folder = LevelHooks::get().dataFolder();
    const engine::Transform* at = phaseCollider ? phaseCollider->transform() : transform();
    for (int c = 0; c < 4; ++c) {
        const char* letter = channelLetter(static_cast<ColChannel>(c));
        const std::string path = folder + "/p" + std::to_string(phaseSetID) + "_" + letter;
        std::shared_ptr<engine::Mesh> baked = engine::Resources::load<engine::Mesh>(path);
        if (!baked) {
            // An empty entry keeps the index equal to the channel: with no mesh for channel 1,
            // channel 2 still sits at index 2.
            meshList.emplace_back();
            continue;
        }
        engine::GameObject* g = world()->createObject(letter);
        g->transform()->setPositionAndRotation(at->position(), at->rotation());
        g->transform()->setParent(transform(), true);
        // A clone, so changes to this mesh leave the loaded asset as it was.
        std::shared_ptr<engine::Mesh> own = baked->clone();
        auto* renderer = g->addComponent<engine::MeshRenderer>();
        renderer->mesh = own;
        const auto& sample = PhaseManager::instance ? PhaseManager::instance->sampleMat : nullptr;
        std::shared_ptr<engine::Material> mat = sample ? sample->clone() : std::make_shared<engine::Material>();
        if (c < static_cast<int>(icingPhaseRef->cols.size())) mat->setColor(icingPhaseRef->cols[c]);
        // Channel 0 gets pattern 1, the same numbering as the materials made in
        // PhaseController_Icing.
        mat->setFloat(colourAid::PATTERN_PROPERTY, static_cast<float>(c + 1));
        renderer->setSharedMaterial(mat);
        renderer->castShadows = false;
        renderer->receiveShadows = false;
        auto* ice = g->addComponent<OldIceMesh>();
        ice->Init(own);
        meshList.emplace_back(ice);
    }
}

void PhaseController_Flattening::chooseBaseColour() {
    const bool loading = needsIceLoading();
    FlattenPhaseDataLoader* baked = loading ? fdata() : nullptr;
    Color sum(0.0f);
    for (size_t k = 0; k < morfMeshes.size(); ++k) {
        MorfMesh* m = morfMeshes[k].get();
        if (!m) continue;
        // Baked colours go in before the loop below sums the vertices, because they take the place
        // of painting here.
        if (loading && baked && k < baked->meshColKeeps.size()) m->ResetLoadedVcols(baked->meshColKeeps[k].vcols);
        for (const Color& c : m->vcolors) sum += c;
    }
    if (!icingPhaseRef || morfMeshes.empty() || !morfMeshes[0]) return;
    auto* renderer = morfMeshes[0]->gameObject()->getComponent<engine::MeshRenderer>();
    if (!renderer || !renderer->sharedMaterial) return;
    engine::Material& M = *renderer->sharedMaterial;
    const std::vector<Color>& cols = icingPhaseRef->cols;
    const int fixed = icingPhaseRef->defaultColorIndex;
    // A fixed index skips the draw and returns before _Color1 onward are written; an index past
    // the list changes nothing.
    if (fixed >= 0) {
        if (fixed < static_cast<int>(cols.size())) M.setColor("_Color0", cols[fixed]);
        return;
    }
    colList.Clear();
    for (size_t i = 0; i < cols.size(); ++i) {
        // Only four channels are summed, so a fifth colour gets its _Color5 slot but no chance in
        // the draw. Sums of 30 and 10 enter the first two colours with 30 and 10.
        if (i <= 3) colList.Add(cols[i], sum[static_cast<int>(i)]);
        M.setColor("_Color" + std::to_string(i + 1), cols[i]);
    }
    M.setColor("_Color0", colList.Roll());
}

void PhaseController_Flattening::OnPhaseEnd() {
    MiniCamController::SetState(false);
    setRoughGlint(0.0f);
    // The phase counts as smooth a little before every vertex is: the rest follows by itself.
    for (const engine::Ref<MorfMesh>& m : morfMeshes)
        if (m) m->SettleSmoothing(SETTLE_SECONDS);
    if (IcingList* strands = oldIcings()) StrandBatch::merge(*strands);
    // MoveToNextPhase keeps this collider active while later flattening phases run; the second
    // layer lets a mask tell it from the running phase's own.
    if (phaseCollider) phaseCollider->gameObject()->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER2_NAME));
}
