#pragma once
#include <algorithm>
#include <array>

#include "engine/math/Math.h"

namespace engine {
struct RaycastHit;
class Transform;
}  // namespace engine

// One cross-section ring of a piped strand: 20 vertices on a lopsided ellipse around a centre just
// above the cake, with the per-vertex bookkeeping the flatten operations use. All positions and
// directions are in the frame of the strand's root.
class IcingFibers {
public:
    static constexpr int ARC_N = 20;
    static constexpr float ITERATE_TIME_BUDGET = 1.0f;
    static constexpr float startAngle = 3.926991f;   // 5/4 pi, vertex 1
    static constexpr float endAngle = -0.7853982f;   // -1/4 pi, vertex 18

    template <class T>
    using PerVertex = std::array<T, ARC_N>;

    float lastRecordedLength = 0.0f;
    engine::Vec3 basePoint{0.0f};
    engine::Vec3 hitNormal{0.0f};
    engine::Vec2 uv_U{0.0f};
    engine::Vec2 uv_D{0.0f};
    float halfPeelWidth = 0.0f;
    engine::Vec3 upOffset{0.0f};
    PerVertex<engine::Vec2> offset2D{};
    PerVertex<engine::Vec3> posOffset{};
    PerVertex<engine::Vec3> vertices{};
    PerVertex<float> vTimeBudgetSpent{};
    PerVertex<engine::Vec3> normals{};
    PerVertex<engine::Vec2> uvs{};
    PerVertex<float> updatedNormalHeight{};
    engine::Vec3 upOffsetNormalized{0.0f};
    engine::Vec3 hitNormalNormalized{0.0f};
    float upOffsetMagnitude = 0.0f;
    engine::Vec3 ellipseDimensions{1.0f, 1.3f, 0.6f};  // sideways, above and below the centre
    float edgeScaleFactor = 1.0f;
    // No vertex lies farther than this from basePoint. Whatever moves vertices widens it, so that the
    // flatten operations can pass over rings out of their reach without looking at the vertices.
    float vertexReach = 0.0f;

    // Whether a new ring places its vertices, or leaves that to a caller that places them next anyway.
    enum class Vertices { Place, Later };

    IcingFibers() = default;
    // An ordinary ring at a ray hit on the cake (world space), in `root`'s frame.
    IcingFibers(const engine::RaycastHit& hit, const engine::Transform& root, float halfPeelWidth,
                Vertices vertices = Vertices::Place);
    IcingFibers(const engine::Vec3& hitPoint, const engine::Vec3& hitNormalWorld, const engine::Transform& root,
                float halfPeelWidth, Vertices vertices = Vertices::Place);
    // A copy of `origin` scaled about its centre and shifted, for the end caps.
    IcingFibers(const IcingFibers& origin, float scaleFactor, const engine::Vec3& coreShift);
    // What every scaled copy of this ring shares: each vertex's offset from the centre at scale 1, as
    // unit vector and length. A copy at scale s puts vertex i at s times that offset.
    struct CapBasis {
        PerVertex<engine::Vec3> offset{};
        PerVertex<engine::Vec3> unit{};
        PerVertex<float> length{};
    };
    CapBasis capBasis() const;
    // Makes this ring a scaled copy of `origin` in place, from the origin's basis (the strand rebuilds
    // its twelve cap rings from two origins every step).
    void copyScaled(const IcingFibers& origin, const CapBasis& basis, float scaleFactor, const engine::Vec3& coreShift);

    void UpdateAllVerticesWithExtendedElements();
    void UpdateFiberAtIndex(int i);
    void SetUpOffset(const engine::Vec3& offset);
    void UpdateUV(const engine::Vec2& uvup, const engine::Vec2& uvdown);
    // After vertex i moved.
    void widenReach(int i) { vertexReach = std::max(vertexReach, glm::length(vertices[i] - basePoint)); }
    void measureReach();

private:
    // Where each vertex sits on the unit circle and along the texture band: the same for every ring.
    struct ArcPoint {
        engine::Vec2 direction;
        float along = 0.0f;
    };
    static const PerVertex<ArcPoint>& arc();
};
