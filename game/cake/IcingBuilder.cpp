#include "game/cake/IcingBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/IcePicker.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/foundation/Pool.h"

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr int ARC_N = IcingFibers::ARC_N;

// A cap ring's copied normals point straight out from the strand's axis, which lights the rounded end
// like a cut face. Pointed away from the end ring's centre instead, the end shades as the dome it is.
void roundCapNormals(IcingFibers& cap, const Vec3& endCentre) {
    for (int i = 0; i < ARC_N; ++i) {
        const Vec3 n = engine::safeNormalize(cap.vertices[i] - endCentre);
        if (n != Vec3(0.0f)) cap.normals[i] = n;
    }
}
}  // namespace

IcingBuilder::IcingBuilder(float travel, float halfWidth) : travelLimit(travel), standardHalfWidth(halfWidth) {
    fibers.reserve(64);

    engine::World* world = engine::World::current();
    engine::GameObject* peel = world->createObject("peel");
    root = peel->transform();
    front = world->createObject("front", peel->transform());
    back = world->createObject("back", peel->transform());

    auto* icing = dynamic_cast<PhaseController_Icing*>(PhaseManager::CurrentPhaseController());
    if (icing && icing->targetChoppedMesh) {
        const engine::Transform* target = icing->targetChoppedMesh->transform();
        peel->transform()->setPositionAndRotation(target->position(), target->rotation());
    }

    auto* renderer = front->addComponent<engine::MeshRenderer>();
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    fiberFrontMesh = std::make_shared<engine::Mesh>();
    fiberFrontMesh->name = "fberFrontMesh";
    renderer->mesh = fiberFrontMesh;
    renderer->setSharedMaterial(IcePicker::currentMat());
    colChannelIndex = IcePicker::currentChannelIndex;
}

IcingBuilder::~IcingBuilder() {
    // A strand dropped with its owner (a level torn down mid-stroke) takes its objects along.
    if (root && root->gameObject()->world()) root->gameObject()->world()->destroy(root->gameObject());
}

IcingFibers* IcingBuilder::lastFiber_0() { return fibers.size() >= 1 ? &fibers[fibers.size() - 1] : nullptr; }
IcingFibers* IcingBuilder::lastFiber_1() { return fibers.size() >= 2 ? &fibers[fibers.size() - 2] : nullptr; }
IcingFibers* IcingBuilder::lastFiber_2() { return fibers.size() >= 3 ? &fibers[fibers.size() - 3] : nullptr; }

void IcingBuilder::AddFiber(const engine::RaycastHit& hit, float halfPeelWidth, const Vec2& uvU, const Vec2& uvD) {
    lastLength = 0.0f;
    // UpdateLastFibers below places the new tip's vertices, unless it finds the tip on the centre of
    // the ring before it: then they stay as made here.
    IcingFibers ring(hit, *root, halfPeelWidth, IcingFibers::Vertices::Later);
    if (fibers.empty() || glm::length(ring.basePoint - fibers.back().basePoint) == 0.0f)
        ring.UpdateAllVerticesWithExtendedElements();
    if (fibers.size() > 1) {
        // Only the vector: the cached unit vector and length stay as constructed until the next SetUpOffset.
        const Vec3 along = engine::safeNormalize(fibers.back().basePoint - fibers[fibers.size() - 2].basePoint);
        ring.upOffset = engine::safeNormalize(glm::cross(along, ring.hitNormal)) * ring.halfPeelWidth;
    }
    fibers.push_back(ring);
    UpdateLastFibers(hit, uvU, uvD);
}

void IcingBuilder::UpdateLastFibers(const engine::RaycastHit& hit, const Vec2& uvU, const Vec2& uvD) {
    if (fibers.empty()) return;
    IcingFibers& tip = fibers.back();
    tip.UpdateUV(uvU, uvD);
    if (fibers.size() < 2) return;
    IcingFibers& fixed = fibers[fibers.size() - 2];

    tip.basePoint = root->inverseTransformPoint(hit.point + hit.normal * EXTRUDE_CONST);
    const Vec3 v = tip.basePoint - fixed.basePoint;
    const float length = glm::length(v);
    tip.lastRecordedLength = length;
    if (length == 0.0f) {
        tip.measureReach();  // the centre moved without its vertices
        return;
    }

    const Vec3 along = v / length;
    tip.SetUpOffset(engine::safeNormalize(glm::cross(along, tip.hitNormal)) * tip.halfPeelWidth);
    Vec3 d = along;
    if (fibers.size() >= 3) d = (along + engine::safeNormalize(fixed.basePoint - fibers[fibers.size() - 3].basePoint)) / 2.0f;
    fixed.SetUpOffset(engine::safeNormalize(glm::cross(d, fixed.hitNormal)) * fixed.halfPeelWidth);
    lastLength = length;
    tip.UpdateAllVerticesWithExtendedElements();
    fixed.UpdateAllVerticesWithExtendedElements();
    // A strand whose first step went past the travel limit keeps its first ring on the second, turned
    // the way it was made (sideways from up, not from the path): it takes the second ring's turn.
    if (fibers.size() == 3) {
        IcingFibers& first = fibers.front();
        if (first.basePoint == fixed.basePoint) {
            first.SetUpOffset(engine::safeNormalize(glm::cross(d, first.hitNormal)) * first.halfPeelWidth);
            first.UpdateAllVerticesWithExtendedElements();
        }
    }
}

float IcingBuilder::GetTotalFiberLength() const {
    float total = 0.0f;
    for (const IcingFibers& f : fibers) total += f.lastRecordedLength;
    return total;
}

Vec3 IcingBuilder::GetTravelVec() const {
    if (fibers.size() < 2) return Vec3(0.0f);
    return fibers[fibers.size() - 1].basePoint - fibers[fibers.size() - 2].basePoint;
}

Vec3 IcingBuilder::GetTravelVec_1() const {
    if (fibers.size() < 3) return Vec3(0.0f);
    return fibers[fibers.size() - 2].basePoint - fibers[fibers.size() - 3].basePoint;
}

Vec3 IcingBuilder::GetPotentialTravelVec(const Vec3& p) const {
    if (fibers.size() < 2) return Vec3(0.0f);
    return p - fibers[fibers.size() - 2].basePoint;
}

float IcingBuilder::GetLastInterFiberDistance() const { return glm::length(GetTravelVec()); }

float IcingBuilder::GetPotentialStrechDistance(const Vec3& worldPoint) const {
    if (fibers.size() < 2 || !root) return 0.0f;
    return engine::distance(worldPoint, root->transformPoint(fibers[fibers.size() - 2].basePoint));
}

bool IcingBuilder::WillExceedTravelLimit(const Vec3& w) const { return GetPotentialStrechDistance(w) > travelLimit; }
bool IcingBuilder::WillExceedJumpLimit(const Vec3& w) const { return GetPotentialStrechDistance(w) > JUMP_LIMIT; }

namespace {

// Cap ring i of EDGE_N, counted from the strand's end outward: its scale and how much of the full
// shift beyond the end it takes.
struct CapStep {
    float scale;
    float shift;
};

std::array<CapStep, IcingBuilder::EDGE_N> makeCapSteps() {
    std::array<CapStep, IcingBuilder::EDGE_N> steps{};
    for (int i = 0; i < IcingBuilder::EDGE_N; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(IcingBuilder::EDGE_N);
        float b = a < 0.5f ? std::pow(2.0f * a, 1.35f) : std::pow(2.0f * a - 1.0f, 0.35f) + 1.0f;
        b *= 0.5f;
        steps[i] = {b == 0.0f ? 0.01f : b, 1.0f - a};
    }
    return steps;
}

const std::array<CapStep, IcingBuilder::EDGE_N> kCapSteps = makeCapSteps();

}  // namespace

void IcingBuilder::GenerateFarEnds(bool startCap) {
    if (fibers.empty()) return;
    const IcingFibers& first = fibers.front();
    const IcingFibers& tip = fibers.back();
    Vec3 s(0.0f), e(0.0f);
    if (fibers.size() >= 2) {
        // Out of the start along the path: past a second ring still on the first, to the next one.
        const IcingFibers& next = fibers.size() >= 3 && fibers[1].basePoint == first.basePoint ? fibers[2] : fibers[1];
        s = engine::safeNormalize(first.basePoint - next.basePoint) * standardHalfWidth;
        e = engine::safeNormalize(tip.basePoint - fibers[fibers.size() - 2].basePoint) * standardHalfWidth;
    }
    if (startCap) {
        const IcingFibers::CapBasis basis = first.capBasis();
        for (int i = 0; i < EDGE_N; ++i) {
            startFibers[i].copyScaled(first, basis, kCapSteps[i].scale, s * kCapSteps[i].shift);
            roundCapNormals(startFibers[i], first.basePoint);
        }
    }
    const IcingFibers::CapBasis basis = tip.capBasis();
    for (int i = 0; i < EDGE_N; ++i) {
        endFibers[EDGE_N - 1 - i].copyScaled(tip, basis, kCapSteps[i].scale, e * kCapSteps[i].shift);
        roundCapNormals(endFibers[EDGE_N - 1 - i], tip.basePoint);
    }
}

const IcingFibers& IcingBuilder::visualRing(size_t k) const {
    if (k < EDGE_N) return startFibers[k];
    k -= EDGE_N;
    return k < fibers.size() ? fibers[k] : endFibers[k - fibers.size()];
}

void IcingBuilder::writeRing(size_t k, const IcingFibers& ring) {
    const size_t base = k * ARC_N;
    engine::Mesh& m = *fiberFrontMesh;
    std::copy(ring.vertices.begin(), ring.vertices.end(), m.vertices.data() + base);
    std::copy(ring.normals.begin(), ring.normals.end(), m.normals.data() + base);
    std::copy(ring.uvs.begin(), ring.uvs.end(), m.uv.data() + base);
}

// The tube's bounds are not kept (nothing reads a mesh's bounds).
void IcingBuilder::markRings(size_t first, size_t end, unsigned channels) {
    fiberFrontMesh->markChanged(channels, first * ARC_N, (end - first) * ARC_N);
}

void IcingBuilder::finishMesh(int ringCount) {
    // The triangle list depends on the ring count only, so only a new ring gap adds triangles.
    engine::Mesh& m = *fiberFrontMesh;
    const size_t quads = ringCount > 1 ? static_cast<size_t>(ringCount - 1) : 0;
    if (quads != builtQuads_ || m.indices.size() != quads * 6 * ARC_N) {
        const size_t from = m.indices.size() == builtQuads_ * 6 * ARC_N ? std::min(builtQuads_, quads) : 0;
        m.indices.resize(quads * 6 * ARC_N);
        for (size_t k = from; k < quads; ++k) {
            const auto a = static_cast<std::uint32_t>(k * ARC_N);
            const auto b = static_cast<std::uint32_t>((k + 1) * ARC_N);
            std::uint32_t* out = &m.indices[k * 6 * ARC_N];
            for (std::uint32_t j = 0; j < ARC_N; ++j) {
                const std::uint32_t jn = (j + 1) % ARC_N;
                *out++ = a + j;
                *out++ = b + jn;
                *out++ = a + jn;
                *out++ = a + j;
                *out++ = b + j;
                *out++ = b + jn;
            }
        }
        builtQuads_ = quads;
        m.markChanged(engine::MeshIndices, from * 6 * ARC_N, m.indices.size() - from * 6 * ARC_N);
    }
}

void IcingBuilder::UpdateFrontMesh(bool excludeEnds) {
    if (!fiberFrontMesh) return;
    engine::Mesh& m = *fiberFrontMesh;
    const size_t count = fibers.size();
    if (excludeEnds) {
        const size_t n = count * ARC_N;
        // Smoothing edits a few rings in place; anything else writes them all.
        const bool inPlace = ringsOnlyWritten_.lock() == fiberFrontMesh && m.vertices.size() == n && ringsChanged_ &&
                             changedRings_.size() <= count;
        m.vertices.resize(n);
        m.normals.resize(n);
        m.uv.resize(n);
        if (inPlace) {
            for (size_t k = 0; k < changedRings_.size(); ++k)
                if (changedRings_[k]) {
                    writeRing(k, fibers[k]);
                    markRings(k, k + 1, engine::MeshPositions | engine::MeshNormals);  // smoothing keeps the uvs
                }
        } else {
            for (size_t k = 0; k < count; ++k) writeRing(k, fibers[k]);
            markRings(0, count);
        }
        finishMesh(static_cast<int>(count));
        pipedRingsWritten_ = 0;
        ringsOnlyWritten_ = fiberFrontMesh;
        std::fill(changedRings_.begin(), changedRings_.end(), 0);
        ringsChanged_ = false;
        return;
    }
    ringsOnlyWritten_.reset();
    // Piping changes only the last fixed ring, the tip, the rings a step laid after them (a fast
    // nozzle lays several) and the end cap; the rings before them (the first two among them, so the
    // start cap too) are as the last step left them, unless the strand was rebuilt some other way since.
    const bool piped = pipedRingsWritten_ > 3 && count >= pipedRingsWritten_ &&
                       m.vertices.size() == (pipedRingsWritten_ + 2 * EDGE_N) * ARC_N;
    GenerateFarEnds(!piped);
    const size_t rings = count + 2 * EDGE_N;
    const size_t n = rings * ARC_N;
    m.vertices.resize(n);
    m.normals.resize(n);
    m.uv.resize(n);
    const size_t firstRing = piped ? EDGE_N + pipedRingsWritten_ - 2 : 0;
    for (size_t k = firstRing; k < rings; ++k) writeRing(k, visualRing(k));
    pipedRingsWritten_ = count;
    markRings(firstRing, rings);
    finishMesh(static_cast<int>(rings));
}

void IcingBuilder::ringChanged(size_t k) {
    needsVisualUpdate = true;
    noteRingEdited(k);
}

void IcingBuilder::noteRingEdited(size_t k) {
    if (changedRings_.size() <= k) changedRings_.resize(k + 1, 0);
    changedRings_[k] = 1;
    ringsChanged_ = true;
}

void IcingBuilder::UpdateFiberMesh(bool excludeEnds) {
    UpdateFrontMesh(excludeEnds);
    needsVisualUpdate = false;
}

float IcingBuilder::EjectPeel() {
    GenerateFarEnds();
    std::vector<IcingFibers> all;
    all.reserve(fibers.size() + 2 * EDGE_N);
    all.insert(all.end(), startFibers.begin(), startFibers.end());
    all.insert(all.end(), fibers.begin(), fibers.end());
    all.insert(all.end(), endFibers.begin(), endFibers.end());
    fibers = std::move(all);
    // When piping last wrote the mesh, it already draws these rings, caps included, in this order: only
    // the ends built again need writing, and smoothing may go on rewriting it ring by ring.
    const size_t piped = pipedRingsWritten_;
    if (fiberFrontMesh && piped > 1 && fibers.size() == piped + 2 * EDGE_N &&
        fiberFrontMesh->vertices.size() == fibers.size() * ARC_N) {
        const size_t tail = EDGE_N + piped - 2;
        for (size_t k = 0; k < EDGE_N; ++k) writeRing(k, fibers[k]);
        for (size_t k = tail; k < fibers.size(); ++k) writeRing(k, fibers[k]);
        markRings(0, EDGE_N);
        markRings(tail, fibers.size());
        ringsOnlyWritten_ = fiberFrontMesh;
    }
    pipedRingsWritten_ = 0;
    ejectYpos = root ? root->position().y : 0.0f;
    ejectTime = engine::Time::time();
    return GetTotalFiberLength();
}

void IcingBuilder::UnloadPoolColliders() {
    for (auto it = colliders.rbegin(); it != colliders.rend(); ++it)
        if (*it) Tessarin::Pool::Destroy(it->get(), true);
    colliders.clear();
}

void IcingBuilder::TrashItems() {
    UnloadPoolColliders();
    fiberFrontMesh.reset();
    if (root) root->gameObject()->world()->destroyImmediate(root->gameObject());
}
