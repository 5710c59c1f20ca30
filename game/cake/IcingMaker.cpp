#include "game/cake/IcingMaker.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/cake/LevelHooks.h"
#include "game/cake/OperationController.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"

using engine::Vec2;
using engine::Vec3;

IcingMaker::IcingMaker(std::shared_ptr<IcingSettings> s, engine::Transform* root)
    : settings(s ? std::move(s) : std::make_shared<IcingSettings>()), ejectRoot(root) {}

void IcingMaker::startStrand(const engine::RaycastHit& hit, float halfWidth, float ringHalfWidth, const Vec2& uvUp,
                             const Vec2& uvDown) {
    icingBuilder = std::make_unique<IcingBuilder>(settings->peelDivisionLength, halfWidth);
    icingBuilder->AddFiber(hit, ringHalfWidth, uvUp, uvDown);
    icingBuilder->AddFiber(hit, ringHalfWidth, uvUp, uvDown);
}

void IcingMaker::IcingUpdate(const engine::RaycastHit& hit, const Vec2& uvUp, const Vec2& uvDown, float brushRad) {
    const float halfWidth = brushRad * 1.07f;
    const float ringHalfWidth = halfWidth * (1.0f + engine::Random::range(-0.05f, 0.05f));

    if (!icingBuilder) {
        startStrand(hit, halfWidth, ringHalfWidth, uvUp, uvDown);
    } else {
        IcingBuilder& b = *icingBuilder;
        bool angleBreak = false;
        const Vec3 travel = b.GetTravelVec();
        if (b.fibers.size() >= 3 && glm::dot(travel, travel) > 0.0f) {
            const Vec3 d = b.root->inverseTransformPoint(hit.point) - b.lastFiber_1()->basePoint;
            angleBreak = engine::angle(travel, d) > settings->angleCutOffLimit ||
                         engine::angle(b.GetTravelVec_1(), d) > settings->angleCutOffLimit;
        }
        const float stretch = b.GetPotentialStrechDistance(hit.point);
        const bool jumpBreak = stretch > IcingBuilder::JUMP_LIMIT;
        const bool countBreak = static_cast<int>(b.fibers.size()) >= settings->fiberCountCutOffLimit;

        if (jumpBreak || angleBreak || countBreak) {
            auto word = [](bool v) { return v ? std::string("True") : std::string("False"); };
            Eject("Jump break " + word(jumpBreak) + ", angle Break " + word(angleBreak) + ", fiber count Break " +
                  word(countBreak));
            startStrand(hit, halfWidth, ringHalfWidth, uvUp, uvDown);
        } else if (stretch > b.travelLimit) {
            b.AddFiber(hit, ringHalfWidth, uvUp, uvDown);  // places the new tip and the ring it leaves
        } else {
            b.UpdateLastFibers(hit, uvUp, uvDown);
        }
    }
    icingBuilder->UpdateFrontMesh(false);
    icingBuilder->needsVisualUpdate = false;
}

void IcingMaker::Eject(std::string_view ejectReason) {
    if (!icingBuilder) return;
    icingBuilder->EjectPeel();
    if (icingBuilder->root) icingBuilder->root->setParent(ejectRoot.get(), true);

    PhaseController* phase = PhaseManager::CurrentPhaseController();
    IcingList* list = phase ? phase->oldIcings() : nullptr;
    if (list) {
        list->push_back(std::move(icingBuilder));
    } else {
        engine::Log::warning("No phase keeps strands; the strand is dropped");
        icingBuilder.reset();
    }
    if (LevelHooks::get().showEjectLog()) engine::Log::info("Ejected: " + std::string(ejectReason));
}

void IcingMaker::EndCurrentIcing(std::string_view ejectReason) {
    if (!PhaseManager::instance) return;
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    if (!phase || !phase->opCon) return;
    phase->opCon->icingMaker().Eject(ejectReason);
}

bool IcingMaker::IsIcingNow() {
    if (!PhaseManager::instance) return false;
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    if (!phase || !phase->opCon || !phase->opCon->hasIcingMaker()) return false;
    return static_cast<bool>(phase->opCon->icingMaker().icingBuilder);
}
