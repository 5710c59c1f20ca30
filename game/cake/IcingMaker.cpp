/*
 * Feeds the tool's hits into one growing strand at a time. Each step starts a strand, extends the
 * current one along a curve from the remembered nozzle pose, or ejects it and starts another at
 * the same hit; the mesh is refreshed afterwards. The remembered pose is in the frame of the
 * strand's own root, so it is renewed when a strand starts and after each walked step. Ejecting
 * leaves the maker without a strand, which is the state that makes a step start one.
 */
#include "game/cake/IcingMaker.h"

#include <algorithm>
#include <cmath>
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
    // Assigning destroys any strand still held, so the caller ejects first.
    icingBuilder = std::make_unique<IcingBuilder>(settings->peelDivisionLength, halfWidth);
    // Two rings at the same hit: one to stay fixed, one as the tip that later steps move.
    icingBuilder->AddFiber(hit, ringHalfWidth, uvUp, uvDown);
    icingBuilder->AddFiber(hit, ringHalfWidth, uvUp, uvDown);
    rememberNozzle(hit);
}

void IcingMaker::rememberNozzle(const engine::RaycastHit& hit) {
    const engine::Transform& frame = *icingBuilder->root;
    lastPoint_ = frame.inverseTransformPoint(hit.point);
    lastNormal_ = engine::safeNormalize(frame.inverseTransformDirection(hit.normal));
}

// A fast nozzle (or a long frame) moves far in one step: one ring at its end would draw the path as
// straight segments that cut into the curved cake and show the strand's inside. The step is walked
// as a curve that leaves and meets the surface tangentially at both ends (a cubic through the two
// hits, shaped by their normals), in pieces no longer than the ring spacing.
void IcingMaker::pipeAlong(const engine::RaycastHit& hit, float ringHalfWidth, const Vec2& uvUp, const Vec2& uvDown) {
    IcingBuilder& b = *icingBuilder;
    const engine::Transform& frame = *b.root;
    const IcingFibers& tip = *b.lastFiber_0();
    // Copied by value, because the loop below moves the tip and adding rings may reallocate their
    // storage.
    const Vec2 fromUp = tip.uv_U, fromDown = tip.uv_D;
    const Vec3 p0 = lastPoint_, n0 = lastNormal_;
    const Vec3 p1 = frame.inverseTransformPoint(hit.point);
    const Vec3 n1 = engine::safeNormalize(frame.inverseTransformDirection(hit.normal));
    const Vec3 w = p1 - p0;
    // c0 is p0 plus a third of w with its part along n0 removed; c1 mirrors this at p1. The
    // normals must be unit length for that. With p0 at the origin, n0 = (0, 1, 0) and p1 = (0.3,
    // -0.03, 0), c0 is (0.1, 0, 0), level with the surface at p0.
    const Vec3 c0 = (2.0f * p0 + p1 - glm::dot(w, n0) * n0) / 3.0f;
    const Vec3 c1 = (2.0f * p1 + p0 + glm::dot(w, n1) * n1) / 3.0f;

    int pieces = 1;
    // A limit of zero or less would break the division, so the step then stays in one piece.
    if (b.travelLimit > 0.0f) {
        // The control polygon is never shorter than the curve; the tolerance keeps a straight step of
        // exactly one spacing in one piece.
        const float length = glm::length(c0 - p0) + glm::length(c1 - c0) + glm::length(p1 - c1);
        // A length of 0.1 at a limit of 0.03 gives 3.33, hence 4 pieces; a resting nozzle gives 0,
        // which the clamp raises to 1.
        const float n = std::ceil(length / b.travelLimit - 1e-3f);
        pieces = std::clamp(static_cast<int>(n), 1, kMaxPiecesPerStep);
    }
    for (int k = 1; k <= pieces; ++k) {
        engine::RaycastHit at = hit;
        Vec2 up = uvUp, down = uvDown;
        // The last piece keeps the real hit unchanged, so the step ends exactly at the nozzle
        // without rounding.
        if (k < pieces) {
            const float t = static_cast<float>(k) / static_cast<float>(pieces);
            const float s = 1.0f - t;
            const Vec3 p = s * s * s * p0 + 3.0f * s * s * t * c0 + 3.0f * s * t * t * c1 + t * t * t * p1;
            at.point = frame.transformPoint(p);
            at.normal = frame.transformDirection(engine::safeNormalize(s * n0 + t * n1));
            up = engine::lerp(fromUp, uvUp, t);
            down = engine::lerp(fromDown, uvDown, t);
        }
        // A ring is added only once the stretch passes the limit; until then the tip is moved, so
        // a slow nozzle does not pile up rings.
        if (b.GetPotentialStrechDistance(at.point) > b.travelLimit)
            b.AddFiber(at, ringHalfWidth, up, down);  // places the new tip and the ring it leaves
        else
            b.UpdateLastFibers(at, up, down);
    }
    rememberNozzle(hit);
}

void IcingMaker::IcingUpdate(const engine::RaycastHit& hit, const Vec2& uvUp, const Vec2& uvDown, float brushRad) {
    const float halfWidth = brushRad * 1.07f;
    // Drawn once per step, so all rings added in one step share a width. A brush radius of 0.1
    // gives 0.107, varied between about 0.102 and 0.112.
    const float ringHalfWidth = halfWidth * (1.0f + engine::Random::range(-0.05f, 0.05f));

    if (!icingBuilder) {
        startStrand(hit, halfWidth, ringHalfWidth, uvUp, uvDown);
    } else {
        IcingBuilder& b = *icingBuilder;
        bool angleBreak = false;
        const Vec3 travel = b.GetTravelVec();
        // The size check also keeps lastFiber_1 from being null below, and a zero travel vector
        // has no direction to measure an angle from.
        if (b.fibers.size() >= 3 && glm::dot(travel, travel) > 0.0f) {
            const Vec3 d = b.root->inverseTransformPoint(hit.point) - b.lastFiber_1()->basePoint;
            // Either of the two travel directions being too far off is enough to break the strand.
            angleBreak = engine::angle(travel, d) > settings->angleCutOffLimit ||
                         engine::angle(b.GetTravelVec_1(), d) > settings->angleCutOffLimit;
        }
        const float stretch = b.GetPotentialStrechDistance(hit.point);
        const bool jumpBreak = stretch > IcingBuilder::JUMP_LIMIT;
        // Tested before the step, which may add several rings, so a strand can run past the limit
        // before it is ejected.
        const bool countBreak = static_cast<int>(b.fibers.size()) >= settings->fiberCountCutOffLimit;

        if (jumpBreak || angleBreak || countBreak) {
            auto word = [](bool v) { return v ? std::string("True") : std::string("False"); };
            Eject("Jump break " + word(jumpBreak) + ", angle Break " + word(angleBreak) + ", fiber count Break " +
                  word(countBreak));
            startStrand(hit, halfWidth, ringHalfWidth, uvUp, uvDown);
        } else {
            pipeAlong(hit, ringHalfWidth, uvUp, uvDown);
        }
    }
    // Both branches above leave a strand in place. The mesh is rewritten here at once, so the
    // pending flag is cleared.
    icingBuilder->UpdateFrontMesh(false);
    icingBuilder->needsVisualUpdate = false;
}

void IcingMaker::Eject(std::string_view ejectReason) {
    if (!icingBuilder) return;
    icingBuilder->EjectPeel();
    // Has to come before the handover, since moving the pointer out leaves icingBuilder null.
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

// Reaches the maker through the current phase, and does nothing while the manager, phase or
// operation controller is absent.
void IcingMaker::EndCurrentIcing(std::string_view ejectReason) {
    if (!PhaseManager::instance) return;
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    if (!phase || !phase->opCon) return;
    phase->opCon->icingMaker().Eject(ejectReason);
}

bool IcingMaker::IsIcingNow() {
    if (!PhaseManager::instance) return false;
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    // Asks whether a maker exists before touching it, so that the query simply answers false
    // without one.
    if (!phase || !phase->opCon || !phase->opCon->hasIcingMaker()) return false;
    return static_cast<bool>(phase->opCon->icingMaker().icingBuilder);
}
