#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/Mesh.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/cake/IcingFibers.h"

namespace engine {
struct RaycastHit;
}

// One piped strand of cream: a chain of rings along the nozzle's path and the tube mesh through them,
// closed at both ends by shrinking cap rings. Owns its rings, its mesh and its scene objects.
class IcingBuilder {
public:
    static constexpr float EXTRUDE_CONST = 0.002f;  // ring centres sit this far off the surface
    static constexpr float JUMP_LIMIT = 0.5f;
    static constexpr int colliderInterval = 5;
    static constexpr int EDGE_N = 6;  // rings per end cap

    bool needsVisualUpdate = false;
    float travelLimit = 0.03f;
    engine::Ref<engine::Transform> root;  // "peel": every ring position is in its frame
    engine::Ref<engine::GameObject> front;  // carries the mesh
    engine::Ref<engine::GameObject> back;
    float currentWindValue = 0.0f;
    float currentWindEndTime = 0.0f;
    float ejectYpos = 0.0f;
    float ejectTime = 0.0f;
    float standardHalfWidth = 0.0f;
    std::vector<engine::Ref<engine::GameObject>> colliders;
    int colChannelIndex = 0;
    std::shared_ptr<engine::Mesh> fiberFrontMesh;
    std::vector<IcingFibers> fibers;  // first ring to tip; after ejection the caps too
    std::array<IcingFibers, EDGE_N> startFibers;  // outermost first
    std::array<IcingFibers, EDGE_N> endFibers;    // innermost first
    float lastLength = 0.0f;

    // Made while an icing phase is current: the root takes the pose of its target mesh, the mesh the
    // colour picker's current material.
    IcingBuilder(float travelLimit, float standardHalfWidth);
    ~IcingBuilder();
    IcingBuilder(const IcingBuilder&) = delete;
    IcingBuilder& operator=(const IcingBuilder&) = delete;

    // The tip, the last fixed ring and the one before; null when the strand is shorter.
    IcingFibers* lastFiber_0();
    IcingFibers* lastFiber_1();
    IcingFibers* lastFiber_2();

    void AddFiber(const engine::RaycastHit& hit, float halfPeelWidth, const engine::Vec2& uvU, const engine::Vec2& uvD);
    void UpdateLastFibers(const engine::RaycastHit& hit, const engine::Vec2& uvU, const engine::Vec2& uvD);

    float GetTotalFiberLength() const;
    engine::Vec3 GetTravelVec() const;
    engine::Vec3 GetTravelVec_1() const;
    engine::Vec3 GetPotentialTravelVec(const engine::Vec3& p) const;
    float GetLastInterFiberDistance() const;
    float GetPotentialStrechDistance(const engine::Vec3& worldPoint) const;
    bool WillExceedTravelLimit(const engine::Vec3& worldPoint) const;
    bool WillExceedJumpLimit(const engine::Vec3& worldPoint) const;

    // Freezes the caps into the rings; returns the total length.
    float EjectPeel();
    void UpdateFrontMesh(bool excludeEnds);
    void UpdateFiberMesh(bool excludeEnds);
    // Ring k of `fibers` was edited in place (smoothing): the next visual update rewrites the edited
    // rings alone. An edit that need not show at once is only noted, to travel with the next update.
    void ringChanged(size_t k);
    void noteRingEdited(size_t k);

    void UnloadPoolColliders();
    void TrashItems();

private:
    // Ring k of the piped mesh: the start cap, the rings, then the end cap.
    const IcingFibers& visualRing(size_t k) const;
    void GenerateFarEnds(bool startCap = true);
    void writeRing(size_t k, const IcingFibers& ring);
    // Rings [first, end) of the mesh were rewritten.
    void markRings(size_t first, size_t end,
                   unsigned channels = engine::MeshPositions | engine::MeshNormals | engine::MeshUVs);
    void finishMesh(int ringCount);
    size_t builtQuads_ = 0;  // ring gaps whose triangles the mesh holds
    std::vector<std::uint8_t> changedRings_;  // rings edited in place since the last update
    bool ringsChanged_ = false;
    std::weak_ptr<engine::Mesh> ringsOnlyWritten_;  // the mesh last written as the rings without caps
    size_t pipedRingsWritten_ = 0;  // rings of the strand when the last piping step wrote the mesh
};
