/*
 * Turns each tool hit into painting, piping or pressing of cream, according to the current phase.
 * OnToolUpdate moves the hit into the hit object's local space, builds a stroke frame and
 * dispatches: a cream phase paints, then pipes, then presses nearby strands, while a flattening
 * phase presses strands or baked meshes, then morphs the surface and measures progress. The
 * flatten operations share r_max as the base of their reach and a rate scaled by delta time and
 * turntable speed. Strands are looked up through the current phase on each call.
 */
#include "game/cake/OperationController.h"

#include <array>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/OldIceMesh.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/PhaseReferenceHolder.h"
#include "game/cake/RotationSpeedManager.h"

using engine::Vec3;

namespace {

constexpr float kLargestFloat = 3.4028235e38f;

// The result is the squared distance only for a unit axis. For axis (0,0,1) and offset (3,4,7) the
// cross product is (-4,3,0), giving 25, the square of 5.
float sqrDistanceFromAxis(const Vec3& axis, const Vec3& offset) {
    const Vec3 side = glm::cross(axis, offset);
    return glm::dot(side, side);
}

// Marks the ring's vertices inside the reach: along the unit axis between `below` and `above` (both
// exclusive) from the origin, and closer to the axis than sqrt(`reach`). False when none is. A first
// pass without side effects over all 20 vertices, which the compiler can vectorise.
bool withinReach(const IcingFibers& ring, const Vec3& origin, const Vec3& axis, float below, float above, float reach,
                 std::array<bool, IcingFibers::ARC_N>& reached) {
    // The whole ring first: a ball of vertexReach around its centre.
    const Vec3 c = ring.basePoint - origin;
    const float lc = glm::dot(axis, c);
    // The ball test drops no vertex that could pass, provided vertexReach covers the farthest
    // vertex from basePoint. With reach 0.04 and r 0.1, a centre 0.3 or more from the axis is out,
    // since sqrt(0.04) + 0.1 = 0.3. The early returns leave `reached` unwritten, so callers must
    // not read it after false.
    const float r = ring.vertexReach;
    if (lc + r <= below || lc - r >= above) return false;
    const float side = std::sqrt(reach) + r;
    if (glm::dot(c, c) - lc * lc >= side * side) return false;
    bool any = false;
    for (int i = 0; i < IcingFibers::ARC_N; ++i) {
        const Vec3 d = ring.vertices[i] - origin;
        const float l = glm::dot(axis, d);
        const bool in = l > below && l < above && glm::dot(d, d) - l * l < reach;
        reached[i] = in;
        any |= in;
    }
    return any;
}

IcingList* currentStrands() {
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    return phase ? phase->oldIcings() : nullptr;
}

}  // namespace

// A null settings pointer is replaced by defaults, so the body can dereference it. The reaches are
// computed once here, and later changes to brushRadius leave them as they were. With a radius of
// 0.08, r_max is 0.0064 and standardHalfPeelWidth 0.0856.
OperationController::OperationController(std::shared_ptr<OperationSettings> s, engine::Transform* trash)
    : settings(s ? std::move(s) : std::make_shared<OperationSettings>()), trashRoot(trash) {
    const float radius = settings->brushRadius;
    standardHalfPeelWidth = radius * 1.07f;
    if (PhaseController* phase = PhaseManager::CurrentPhaseController()) morfMeshes = phase->morfMeshes;
    r_max = radius * radius;
    r_min = settings->primaryInnerRad * settings->primaryInnerRad * r_max;
    const float groupReach = radius + 0.87f * PhaseManager::unitLength;
    groupCheckDistance = groupReach * groupReach;
}

// Defined here, where IcingMaker is complete, because the header only forward-declares it and
// unique_ptr needs the full type to delete it.
OperationController::~OperationController() = default;

OperationController* OperationController::instance() {
    PhaseController* phase = PhaseManager::CurrentPhaseController();
    return phase ? phase->opCon.get() : nullptr;
}

IcingMaker& OperationController::icingMaker() {
    if (!_icingMaker) _icingMaker = std::make_unique<IcingMaker>(settings->icingSettings, trashRoot.get());
    return *_icingMaker;
}

// Closest starts at the largest float and farthest at zero, so that the first positive distance
// compared can replace both. This has to run before each paint pass, or the previous update's
// edges would carry over.
void OperationController::resetBandSearch() {
    closestSqrDist = kLargestFloat;
    farthestSqrDist = 0.0f;
    uvUp = engine::Vec2(0.0f);
    uvDown = engine::Vec2(0.0f);
}

void OperationController::OnToolUpdate(const engine::RaycastHit& hit, const engine::Ray& ray, bool isMain) {
    const engine::Transform* frame = hit.transform();
    if (!frame) return;

    // Only the copy is shifted, so `hit` keeps the true surface point. The default extrusion of
    // -0.02 puts the working point 0.02 behind the surface.
    engine::RaycastHit moved = hit;
    moved.point = hit.point + hit.normal * settings->extrusion;
    const Vec3 P = frame->inverseTransformPoint(moved.point);
    const Vec3 n = engine::safeNormalize(frame->inverseTransformDirection(hit.normal));

    // Stroke frame for the band edges: along the strand being piped once it has three rings, else a
    // horizontal tangent of the surface.
    Vec3 T, F;
    IcingBuilder* strand = _icingMaker ? _icingMaker->icingBuilder.get() : nullptr;
    // The newest ring is skipped: with three rings, `a` is ring 0 and `b` ring 1. Ring points are
    // in the strand root's space, so they go out to world space and then into the hit object's
    // frame.
    if (strand && strand->fibers.size() >= 3 && strand->root) {
        const IcingFibers& a = strand->fibers[strand->fibers.size() - 3];
        const IcingFibers& b = strand->fibers[strand->fibers.size() - 2];
        const engine::Transform& root = *strand->root;
        const Vec3 along = root.transformDirection(engine::safeNormalize(b.basePoint - a.basePoint));
        T = engine::safeNormalize(frame->inverseTransformDirection(along));
        const Vec3 far = a.basePoint - engine::safeNormalize(a.upOffset) * standardHalfPeelWidth * 100.0f;
        F = frame->inverseTransformPoint(root.transformPoint(far));
    } else {
        const Vec3 tangent = engine::safeNormalize(glm::cross(hit.normal, Vec3(0.0f, 1.0f, 0.0f)));
        T = engine::safeNormalize(frame->inverseTransformDirection(tangent));
        const Vec3 S = engine::safeNormalize(glm::cross(n, T));
        F = P - S * standardHalfPeelWidth * 1000.0f;
    }

    resetBandSearch();
    const engine::Ray R{moved.point, ray.direction};

    switch (PhaseManager::phase()) {
        case GamePhase::Flatten: {
            // A hit on an earlier layer first morphs the meshes of the phase its
            // PhaseReferenceHolder refers to. Without that reference the step ends here, before
            // the current layer is smoothed.
            if (!isMain) {
                auto* holder = hit.collider ? hit.collider->gameObject()->getComponent<PhaseReferenceHolder>() : nullptr;
                if (!holder || !holder->phaseRef) {
                    engine::Log::info(hit.collider ? hit.collider->gameObject()->name() : std::string("no collider"));
                    return;
                }
                for (const engine::Ref<MorfMesh>& m : holder->phaseRef->morfMeshes)
                    if (m) m->VertexShiftOperation_Mixed(hit.normal, R, settings->defaultTunnelHeight);
            }
            // On the layer below, the blade still meets the foot of the layer being smoothed that stands
            // on it: that cream is smoothed and counted as from a hit on the layer itself.
            smoothCurrentLayer(*frame, hit.normal, R, n);
            break;
        }
        case GamePhase::AddCream:
            for (const engine::Ref<MorfMesh>& m : morfMeshes)
                if (m) m->VertexPaintOperation_Sphere(P, T, F);
            // Has to follow the paint pass, which finds the band edges uvUp and uvDown handed over
            // here.
            icingMaker().IcingUpdate(moved, uvUp, uvDown, settings->strandBrushRadius());
            if (isMain) FlattenOp_IP(*frame, R, n, 1.0f, 0.125f, 1.0f);
            break;
        case GamePhase::DropPatty:
            break;
    }
}

void OperationController::smoothCurrentLayer(const engine::Transform& frame, const Vec3& hitNormal,
                                             const engine::Ray& R, const Vec3& n) {
    auto* flattening = dynamic_cast<PhaseController_Flattening*>(PhaseManager::CurrentPhaseController());
    const float halfHeight = settings->defaultTunnelHeight / 5.0f;
    if (!flattening || flattening->meshList.empty())
        FlattenOp(frame, R, n, settings->defaultRadMult, halfHeight, 1.0f);
    else
        FlattenOp2(frame, R, n, settings->defaultRadMult, halfHeight);
    engine::Vec2 sum(0.0f);
    for (const engine::Ref<MorfMesh>& m : morfMeshes)
        if (m) sum += m->VertexShiftOperation_Mixed(hitNormal, R, settings->defaultTunnelHeight);
    // The totals are divided once instead of averaging a ratio per mesh: pairs (30, 40) and (10,
    // 60) give 40 / 100 = 0.4. When the second total is zero, progress keeps its previous value.
    if (sum.y > 0.0f) progress = sum.x / sum.y;
}

void OperationController::FlattenOp(const engine::Transform& frame, const engine::Ray& ray, const Vec3& n,
                                    float rayRM, float maxHalfHeight, float FlattenRateMult) {
    IcingList* strands = currentStrands();
    if (!strands) return;
    const Vec3 O = frame.inverseTransformPoint(ray.origin);
    const Vec3 D = engine::safeNormalize(frame.inverseTransformDirection(ray.direction));
    const float dt = engine::Time::deltaTime();
    const float base = settings->flatteningRate * dt * RotationSpeedManager::ChosenRPM();
    const float k = base * FlattenRateMult;
    // The blend rate of the normals leaves out FlattenRateMult. With a flatteningRate of 1.5, a
    // delta of 0.02 and a ChosenRPM of 1, base is 0.03 and kn 0.75, so an edgeScaleFactor of 0.5
    // blends by 0.375.
    const float kn = base * 25.0f;
    const float reach = r_max * rayRM;

    std::array<bool, IcingFibers::ARC_N> reached{};
    for (const std::unique_ptr<IcingBuilder>& strand : *strands) {
        if (!strand) continue;
        for (size_t r = 0; r < strand->fibers.size(); ++r) {
            IcingFibers& ring = strand->fibers[r];
            if (!withinReach(ring, O, D, -maxHalfHeight, maxHalfHeight, reach, reached)) continue;
            const float e = ring.edgeScaleFactor;
            const Vec3 h = ring.hitNormal;
            for (int i = 0; i < IcingFibers::ARC_N; ++i) {
                if (!reached[i]) continue;
                float& H = ring.updatedNormalHeight[i];
                float& B = ring.vTimeBudgetSpent[i];
                // H is the height a vertex may still lose and B the time it has been pressed.
                // While H is positive the vertex moves along both its normal and the ring's hit
                // normal; from there down to -0.5, or when e is not positive, it moves along the
                // hit normal alone. Past either limit it stays put. B is tested before dt is
                // added, so the last step may overrun the budget by up to one frame.
                if (H > 0.0f && e > 0.0f && B <= IcingFibers::ITERATE_TIME_BUDGET) {
                    Vec3& N = ring.normals[i];
                    N = engine::safeNormalize(engine::lerp(N, n, kn * e));
                    ring.vertices[i] -= k * (e * N + h);
                    H -= k * e;
                    strand->ringChanged(r);
                    B += dt;
                } else if (H > -0.5f && B <= IcingFibers::ITERATE_TIME_BUDGET) {
                    ring.vertices[i] -= k * h;
                    H -= k;
                    B += dt;
                } else {
                    continue;
                }
                // withinReach discards whole rings by vertexReach, so the reach has to follow each
                // moved vertex or later passes could miss it.
                ring.widenReach(i);
                strand->noteRingEdited(r);
            }
        }
    }
}

void OperationController::FlattenOp2(const engine::Transform& frame, const engine::Ray& ray, const Vec3& n,
                                     float rayRM, float maxHalfHeight) {
    auto* flattening = dynamic_cast<PhaseController_Flattening*>(PhaseManager::CurrentPhaseController());
    if (!flattening) return;
    const Vec3 O = frame.inverseTransformPoint(ray.origin);
    const Vec3 D = engine::safeNormalize(frame.inverseTransformDirection(ray.direction));
    const float k = settings->flatteningRate * engine::Time::deltaTime() * RotationSpeedManager::ChosenRPM();
    const float reach = r_max * rayRM;
    for (const engine::Ref<OldIceMesh>& ice : flattening->meshList) {
        if (!ice || !ice->m) continue;
        engine::Mesh& mesh = *ice->m;
        // Only the vertices pressed down travel to the GPU; a mesh out of step takes them all.
        const bool inStep = mesh.vertices.size() == ice->vertices.size();
        for (size_t i = 0; i < ice->vertices.size(); ++i) {
            Vec3& v = ice->vertices[i];
            const Vec3 d = v - O;
            if (!(std::abs(glm::dot(D, d)) < maxHalfHeight && sqrDistanceFromAxis(D, d) < reach)) continue;
            // Baked cream has no height or time budget: a vertex goes down by k on each call that
            // finds it within reach. The stored normals are not changed.
            v -= k * n;
            if (!inStep) continue;
            mesh.vertices[i] = v;
            mesh.markChanged(engine::MeshPositions, i, 1);
        }
        if (!inStep) {
            mesh.vertices = ice->vertices;
            mesh.markChanged(engine::MeshPositions);
        }
    }
}

void OperationController::FlattenOp_IP(const engine::Transform& frame, const engine::Ray& ray, const Vec3& n,
                                       float rayRM, float maxHalfHeight, float FlattenRateMult) {
    IcingList* strands = currentStrands();
    if (!strands) return;
    // The strand still being piped is left out of the pressing. _icingMaker is read directly so
    // that this check does not create a maker.
    const IcingBuilder* piped = _icingMaker ? _icingMaker->icingBuilder.get() : nullptr;
    const Vec3 O = frame.inverseTransformPoint(ray.origin);
    const Vec3 A = -n;
    const float dt = engine::Time::deltaTime();
    const float base = settings->flatteningRate * dt * RotationSpeedManager::ChosenRPM();
    const float k = base * FlattenRateMult;
    const float kn = base * 25.0f;
    const float reach = r_max * rayRM;

    std::array<bool, IcingFibers::ARC_N> reached{};
    for (const std::unique_ptr<IcingBuilder>& strand : *strands) {
        if (!strand || strand.get() == piped) continue;
        for (size_t r = 0; r < strand->fibers.size(); ++r) {
            IcingFibers& ring = strand->fibers[r];
            // The axis points against the surface normal, so a maxHalfHeight of 0.125 reaches 0.25
            // outward along the normal but only 0.125 inward.
            if (!withinReach(ring, O, A, -2.0f * maxHalfHeight, maxHalfHeight, reach, reached)) continue;
            const float e = ring.edgeScaleFactor;
            const Vec3 h = ring.hitNormal;
            for (int i = 0; i < IcingFibers::ARC_N; ++i) {
                if (!reached[i]) continue;
                // Pressure fades with the squared distance from the axis: full on it, 0.75 of that
                // at half the reach radius, where f is 0.25, and close to zero at the rim.
                const float f = sqrDistanceFromAxis(A, ring.vertices[i] - O) / reach;
                const float s = k * (1.0f - f) * e;
                float& H = ring.updatedNormalHeight[i];
                float& B = ring.vTimeBudgetSpent[i];
                Vec3& N = ring.normals[i];
                if (H > 0.0f && e > 0.0f && B <= IcingFibers::ITERATE_TIME_BUDGET) {
                    N = engine::safeNormalize(engine::lerp(N, n, kn * e));
                    ring.vertices[i] -= s * (e * N + h);
                    H -= s * e;
                    ring.vertices[i] -= s * h;
                    strand->ringChanged(r);
                    B += dt;
                } else if (H > -0.5f && B <= IcingFibers::ITERATE_TIME_BUDGET) {
                    // The normal still steers this move but is no longer blended. When e is zero,
                    // s is zero too, so the vertex and H stay as they are and only the time budget
                    // runs down.
                    ring.vertices[i] -= s * (e * N + h);
                    H -= s;
                    B += dt;
                } else {
                    continue;
                }
                ring.widenReach(i);
                strand->noteRingEdited(r);
            }
        }
    }
}
